#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace Velmora::Selbstupdate {

class Uhr;

/// A stop token that fires after a time limit, or earlier when an outer token fires. The limit runs on
/// `uhr` when one is given (so that a test clock moves it), else on the steady clock.
class Frist {
public:
    explicit Frist(std::chrono::milliseconds dauer, std::stop_token aussen = {},
                   std::shared_ptr<const Uhr> uhr = nullptr);
    Frist(const Frist&) = delete;
    Frist& operator=(const Frist&) = delete;

    std::stop_token Token() const { return quelle_.get_token(); }

private:
    std::stop_source quelle_;
    std::optional<std::stop_callback<std::function<void()>>> weitergabe_;
    // Last, so that it is stopped and joined before the source goes.
    std::jthread waechter_;
};

} // namespace Velmora::Selbstupdate
