/*
 * Counts releases under a mutex, so one given before anybody waits is kept for the next wait.
 */
#include "Wecksignal.h"

namespace Velmora::Selbstupdate {

void Wecksignal::Freigeben() {
    {
        std::lock_guard sperre(sperre_);
        ++freigaben_;
    }
    // Notifies after unlocking, so the woken thread does not run straight into a held mutex.
    bedingung_.notify_one();
}

bool Wecksignal::Warten(std::chrono::milliseconds dauer, std::stop_token stop) {
    std::unique_lock sperre(sperre_);
    // Returns the predicate's value even on time-out or stop, so a release that is already there
    // still wins.
    if (!bedingung_.wait_for(sperre, stop, dauer, [this] { return freigaben_ > 0; }))
        return false;
    --freigaben_;
    return true;
}

} // namespace Velmora::Selbstupdate
