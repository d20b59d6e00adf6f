#pragma once

// Holds a chosen statement of any connection at its first progress step until the test releases it,
// so that a test can cancel or dispose while that statement runs, however fast the machine is. SQLite
// installs the progress handler on every connection opened after Install() (an automatic extension).
// A released statement goes on slowly, so that an interrupt meets it still running; one that nothing
// interrupts is aborted after a safety limit, which the test sees as Forced().
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <thread>

class StatementGate {
public:
    static StatementGate& Install() {
        static StatementGate gate;
        static const int registered = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Attach));
        (void)registered;
        return gate;
    }

    /// Statements whose text contains `fragment` are held from now on.
    void Arm(std::string fragment) {
        const std::lock_guard lock(mutex_);
        fragment_ = std::move(fragment);
        held_.clear();
        released_ = false;
        forced_ = false;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }
    bool WaitUntilHeld(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_.size() >= count; });
    }
    void Release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void Disarm() {
        const std::lock_guard lock(mutex_);
        fragment_.clear();
        released_ = true;
        changed_.notify_all();
    }
    bool Forced() {
        const std::lock_guard lock(mutex_);
        return forced_;
    }

private:
    static int Attach(sqlite3* db, char**, const struct sqlite3_api_routines*) {
        sqlite3_progress_handler(db, 20, &Progress, db);
        return SQLITE_OK;
    }

    static bool Runs(sqlite3* db, const std::string& fragment) {
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
            const char* sql = sqlite3_sql(s);
            if (sqlite3_stmt_busy(s) && sql && std::strstr(sql, fragment.c_str()))
                return true;
        }
        return false;
    }

    static int Progress(void* context) {
        auto* db = static_cast<sqlite3*>(context);
        auto& gate = Install();
        std::unique_lock lock(gate.mutex_);
        if (gate.fragment_.empty() || !Runs(db, gate.fragment_))
            return 0;
        if (gate.held_.insert(db).second) {
            gate.changed_.notify_all();
            gate.changed_.wait_until(lock, gate.deadline_, [&] { return gate.released_; });
            return 0;
        }
        if (std::chrono::steady_clock::now() >= gate.deadline_) {
            gate.forced_ = true;
            return 1;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string fragment_;
    std::set<sqlite3*> held_;
    bool released_ = false;
    bool forced_ = false;
    std::chrono::steady_clock::time_point deadline_;
};
