#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

namespace Velmora::Selbstupdate {

/// A stop token that fires after a time limit, or earlier when an outer token fires.
class Frist {
public:
    explicit Frist(std::chrono::milliseconds dauer, std::stop_token aussen = {});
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
