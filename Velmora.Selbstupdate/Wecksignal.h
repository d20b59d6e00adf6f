#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>

namespace Velmora::Selbstupdate {

/// A counting signal that ends a wait early: each release lets one wait through.
class Wecksignal {
public:
    void Freigeben();

    /// Takes one release, waiting at most `dauer` for it; false on time-out or when `stop` fired.
    bool Warten(std::chrono::milliseconds dauer, std::stop_token stop);

private:
    std::mutex sperre_;
    std::condition_variable_any bedingung_;
    std::size_t freigaben_ = 0;
};

} // namespace Velmora::Selbstupdate
