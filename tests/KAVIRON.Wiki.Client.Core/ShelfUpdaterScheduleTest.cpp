/*
 * Checks when the updater's background loop runs its checks, and how disposal and manual checks
 * interact with a running one. Schedule joins a real ShelfUpdater to a manual clock and to
 * QuietService, which counts queries and can hold them. A test starts the loop, waits until it
 * sleeps on the clock, and only then advances the time; advancing earlier would move the start of
 * the wait. Real time is used to bound how long disposal takes and to give other threads a moment
 * to act.
 */
#include "UpdateTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdater.h>
#include <Velmora.Core/Cancellation.h>
#include <gtest/gtest.h>
#include <thread>

using namespace RegalTests;
using namespace std::chrono_literals;

namespace {

/// A service that offers nothing, counts the queries, and can hold a query until it is stopped or let
/// go, or move the clock while it runs, as a long check does.
class QuietService : public Updates::IShelfPackUpdateProvider {
public:
    explicit QuietService(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    KAVIRON::Wiki::Contracts::Regale::ShelfUpdateResponse
    GetUpdates(const KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRequest&, std::stop_token stop) override {
        ++Calls;
        // Exchanging with zero uses the value up, so only one query moves the clock and the
        // following ones take no time. This happens before the lock is taken, so the clock is not
        // moved under it.
        if (const auto by = Lasting.exchange(0ms); by > 0ms)
            clock_->Advance(by);
        std::unique_lock guard(lock_);
        // The wait ends when Holding is cleared or a stop is requested. It returns false only if
        // the stop came while the query was still held, and that becomes the cancellation.
        if (!changed_.wait(guard, stop, [this] { return !Holding; }))
            throw Velmora::Core::OperationCanceled();
        return {};
    }
    Updates::ShelfDownload Download(const KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRelease&, std::int64_t,
                                    const std::optional<std::string>&, std::stop_token) override {
        throw std::logic_error("nothing is offered");
    }

    /// Lets a held query go on.
    void Release() {
        {
            // Changed under the lock so that a query between testing Holding and falling asleep
            // cannot miss the notification. Holding stays false, so later queries pass straight
            // through.
            std::lock_guard guard(lock_);
            Holding = false;
        }
        changed_.notify_all();
    }

    std::atomic<int> Calls = 0;
    /// The next query moves the clock by this much.
    std::atomic<std::chrono::milliseconds> Lasting{0ms};
    std::atomic<bool> Holding = false;

private:
    std::shared_ptr<ManualClock> clock_;
    std::mutex lock_;
    std::condition_variable_any changed_;
};

struct Schedule {
    Schedule() {
        updater = std::make_unique<Updates::ShelfUpdater>(
            std::make_shared<KAVIRON::Wiki::Client::Core::Regale::ShelfStore>(OptionsIn(root.File("daten"))),
            service, Updates::ShelfUpdateOptions{}, log.Sink(), clock);
    }

    /// Waits until the loop has finished `checks` checks and waits for the next tick.
    bool AfterChecks(int checks) {
        // The count must match exactly, and the run must be recorded and finished, since the query
        // is counted before its check ends. The last condition makes sure the loop sleeps again,
        // so the next advance of the clock reaches it.
        return Eventually([&] {
                   const auto status = updater->Status();
                   return service->Calls == checks && status.LastRun && !status.IsRunning &&
                          status.NextRunAt == clock->JetztUtc() + 12h;
               }) &&
               clock->WaitForSleepers(1);
    }

    /// Starts the schedule and lets its first check begin and hold.
    bool InFirstCheck() {
        // Set before the loop starts, so the first query is certain to find it.
        service->Holding = true;
        updater->EnsureStarted();
        if (!clock->WaitForSleepers(1))
            return false;
        // The first check is due 20 seconds after the start; the query then counts itself and
        // stays held.
        clock->Advance(20s);
        return Eventually([&] { return service->Calls == 1; });
    }

    TempFolder root;
    // Declared before the service, whose initializer passes this clock on.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<QuietService> service = std::make_shared<QuietService>(clock);
    LogRecord log;
    // Declared last and so destroyed first, while the log its sink writes to still exists.
    std::unique_ptr<Updates::ShelfUpdater> updater;
};

} // namespace

TEST(ShelfUpdaterSchedule, ChecksTwentySecondsAfterTheStartAndThenEveryTwelveHours) {
    Schedule schedule;
    const auto start = schedule.clock->JetztUtc();
    schedule.updater->EnsureStarted();
    // The second call must not add a loop of its own; two loops would make two queries at the
    // first tick, where one is expected.
    schedule.updater->EnsureStarted();
    ASSERT_TRUE(schedule.clock->WaitForSleepers(1));
    EXPECT_EQ(schedule.updater->Status().NextRunAt, start + 20s);
    schedule.clock->Advance(19s);
    EXPECT_EQ(schedule.service->Calls, 0);
    schedule.clock->Advance(1s);
    ASSERT_TRUE(schedule.AfterChecks(1));
    EXPECT_EQ(schedule.updater->Status().NextRunAt, start + 20s + 12h);
    EXPECT_EQ(schedule.updater->Status().LastRun->Message, "Die Bibliothek ist aktuell.");

    // Stops one second short of the period to show that no check comes early; the next second
    // triggers the second one.
    schedule.clock->Advance(12h - 1s);
    EXPECT_EQ(schedule.service->Calls, 1);
    schedule.clock->Advance(1s);
    ASSERT_TRUE(schedule.AfterChecks(2));
    schedule.clock->Advance(12h);
    ASSERT_TRUE(schedule.AfterChecks(3));
}

// Missed ticks are merged into one. Counted from the first check, the second begins at 12 h and
// ends at 42 h; the ticks at 24 h and 36 h yield a single third check at once, and the fourth
// waits for 48 h.
TEST(ShelfUpdaterSchedule, ACheckLongerThanThePeriodIsFollowedByOneCheckAtOnceNotTwo) {
    Schedule schedule;
    schedule.updater->EnsureStarted();
    ASSERT_TRUE(schedule.clock->WaitForSleepers(1));
    schedule.clock->Advance(20s);
    ASSERT_TRUE(schedule.AfterChecks(1));
    // The second check lasts two and a half periods: ticks at 24 h and 36 h fall during it.
    schedule.service->Lasting = std::chrono::duration_cast<std::chrono::milliseconds>(30h);
    schedule.clock->Advance(12h);
    ASSERT_TRUE(schedule.AfterChecks(3));
    // The rhythm goes on from the start: the next tick is at 48 h, 6 h after the end of the long check.
    schedule.clock->Advance(6h - 1s);
    EXPECT_EQ(schedule.service->Calls, 3);
    schedule.clock->Advance(1s);
    ASSERT_TRUE(Eventually([&] { return schedule.service->Calls == 4; }));
}

TEST(ShelfUpdaterSchedule, DisposingDuringTheFirstDelayEndsTheLoopBeforeAnyCheck) {
    Schedule schedule;
    const auto unstarted = std::chrono::steady_clock::now();
    // A loop that was never started must not make disposal wait.
    schedule.updater->Dispose();
    EXPECT_LT(std::chrono::steady_clock::now() - unstarted, 1s);

    Schedule started;
    started.updater->EnsureStarted();
    ASSERT_TRUE(started.clock->WaitForSleepers(1));
    const auto planned = started.updater->Status().NextRunAt;
    const auto before = std::chrono::steady_clock::now();
    started.updater->Dispose();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(started.service->Calls, 0);
    EXPECT_EQ(started.updater->Status().LastRun, std::nullopt);

    // Starting again after disposal does nothing.
    started.clock->Advance(1s);
    started.updater->EnsureStarted();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(started.updater->Status().NextRunAt, planned);
    EXPECT_EQ(started.service->Calls, 0);
}

TEST(ShelfUpdaterSchedule, DisposingDuringACheckRecordsTheAbortAndReturnsWithinASecond) {
    Schedule schedule;
    ASSERT_TRUE(schedule.InFirstCheck());
    const auto before = std::chrono::steady_clock::now();
    schedule.updater->Dispose();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // Read without waiting, so disposal may return only after the aborted run has been recorded.
    const auto status = schedule.updater->Status();
    ASSERT_TRUE(status.LastRun);
    EXPECT_EQ(status.LastRun->Message, "Abgebrochen.");
    EXPECT_EQ(status.LastRun->Errors,
              std::vector<std::string>{"Abgebrochen; es geht beim nächsten Mal weiter."});
    EXPECT_FALSE(status.IsRunning);
    // A stop is a normal end of the loop, so the message for an unexpected end must not be logged.
    EXPECT_EQ(schedule.log.Count("Die automatische Aktualisierung der Regale ist unerwartet beendet"), 0u);
}

TEST(ShelfUpdaterSchedule, AManualCheckDuringAScheduledOneWaitsForItAndThenRunsItsOwn) {
    Schedule schedule;
    ASSERT_TRUE(schedule.InFirstCheck());
    std::optional<Updates::ShelfUpdateRun> manual;
    std::thread caller([&] { manual = schedule.updater->CheckNow({}); });
    // Gives the manual call time to reach the service if it did not wait its turn; the count of 1
    // shows that only the scheduled query is there.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(schedule.service->Calls, 1);
    schedule.service->Release();
    caller.join();
    // The manual call makes a query of its own instead of taking over the result of the scheduled
    // check.
    EXPECT_EQ(schedule.service->Calls, 2);
    ASSERT_TRUE(manual);
    EXPECT_TRUE(manual->Succeeded());
}
