/*
 * Runs the update checks on a background thread, from the first start to the final stop. The loop
 * publishes the next planned time, waits on the updater's clock and calls CheckNow, again and
 * again until its stop token fires. Starting and stopping share a lock and two flags, so that at
 * most one loop is created and none after the stop.
 */
#include "ShelfUpdater.h"

#include <Velmora.Core/Cancellation.h>

namespace KAVIRON::Wiki::Client::Core::Updates {

using Velmora::Selbstupdate::ProtokollEbene;

namespace {

// Rounds up, so 1.2 ms become 2 ms. Rounding down would let the check begin before its tick.
std::chrono::milliseconds Until(Velmora::Core::Instant from, Velmora::Core::Instant to) {
    return std::chrono::ceil<std::chrono::milliseconds>(to - from);
}

} // namespace

void ShelfUpdater::EnsureStarted() {
    const std::lock_guard guard(scheduleLock_);
    if (started_ || disposed_)
        return;
    started_ = true;
    // The loop listens to this source and not to the thread's own token, so a stop must be
    // requested here to end it.
    scheduleStop_.emplace();
    loop_ = std::jthread([this, stop = scheduleStop_->get_token()] {
        // Stopped before it began, it never runs.
        if (!stop.stop_requested())
            RunLoop(stop);
    });
}

void ShelfUpdater::RunLoop(std::stop_token stop) {
    const auto planNext = [this](std::chrono::milliseconds in) {
        const auto next = clock_->JetztUtc() + in;
        SetStatus([next](ShelfUpdaterStatus& status) { status.NextRunAt = next; });
    };
    try {
        planNext(options_.FirstCheckDelay);
        if (!clock_->Warten(options_.FirstCheckDelay, stop))
            return;
        // Runs before the origin is taken, so the length of the first check does not shift the
        // ticks.
        CheckNow(stop);
        // The ticks fall at whole periods after this moment. A check that outlasts a period leaves one
        // tick due, not several: the next check follows at once, and then the rhythm goes on.
        const auto period = std::max(options_.CheckInterval, std::chrono::milliseconds(1));
        const auto origin = clock_->JetztUtc();
        std::int64_t tick = 1;
        planNext(options_.CheckInterval);
        for (;;) {
            const auto due = origin + tick * period;
            const auto now = clock_->JetztUtc();
            if (due > now) {
                if (!clock_->Warten(Until(now, due), stop))
                    return;
            } else if (stop.stop_requested()) {
                return;
            }
            CheckNow(stop);
            planNext(options_.CheckInterval);
            const auto passed = (clock_->JetztUtc() - origin) / period;
            // With a period of 60 minutes, a check begun at tick 1 that ends at minute 210 gives
            // passed = 3, and the tick due at 180 runs at once. If that one ends at minute 215,
            // passed is still 3, so tick 4 follows at 240.
            tick = passed > tick ? passed : tick + 1;
        }
    } catch (const Velmora::Core::OperationCanceled&) {
    } catch (...) {
        // An exception leaving the thread function would end the process. The loop is over after
        // this, and EnsureStarted does not start another because started_ stays true.
        Log(ProtokollEbene::Fehler, "Die automatische Aktualisierung der Regale ist unerwartet beendet",
            std::current_exception());
    }
}

void ShelfUpdater::Dispose() {
    std::optional<std::stop_source> source;
    {
        const std::lock_guard guard(scheduleLock_);
        disposed_ = true;
        source = std::move(scheduleStop_);
        scheduleStop_.reset();
    }
    // Requested outside the lock, because stop callbacks run inside this call.
    if (source)
        source->request_stop();
    // A thread cannot join itself, which would happen if a status handler on the loop's thread
    // called this. Otherwise the loop ends before the cleanup is stopped, so it can start no
    // further install meanwhile.
    if (loop_.joinable() && loop_.get_id() != std::this_thread::get_id())
        loop_.join();
    const std::lock_guard guard(cleanupLock_);
    if (cleanup_.joinable()) {
        cleanup_.request_stop();
        cleanup_.join();
    }
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
