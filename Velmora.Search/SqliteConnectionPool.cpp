#include "Velmora.Search/SqliteConnectionPool.h"

#include <sqlite3.h>

namespace Velmora::Search {

namespace {

// FTS5 keeps statements of its own prepared on a connection between queries; only one that is still
// running would carry state into the next user's work.
bool HasRunningStatement(sqlite3* db) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement))
            return true;
    return false;
}

} // namespace

SqliteConnectionPool& SqliteConnectionPool::Shared() {
    static SqliteConnectionPool pool;
    return pool;
}

SqliteConnectionPool::Key SqliteConnectionPool::KeyOf(const SqliteConnectionSettings& settings) {
    return {settings.DataSource, settings.Mode, static_cast<long long>(settings.BusyTimeout.count())};
}

SqliteHandle SqliteConnectionPool::Take(const SqliteConnectionSettings& settings) {
    const std::lock_guard lock(mutex_);
    const auto found = idle_.find(KeyOf(settings));
    if (found == idle_.end() || found->second.empty())
        return {};
    SqliteHandle handle = std::move(found->second.back());
    found->second.pop_back();
    return handle;
}

void SqliteConnectionPool::Return(const SqliteConnectionSettings& settings, SqliteHandle handle) {
    if (!handle)
        return;
    // A connection left inside a transaction or with a statement still running would carry that state
    // into the next user's work.
    if (sqlite3_get_autocommit(handle.get()) == 0 || HasRunningStatement(handle.get()))
        return;
    const std::lock_guard lock(mutex_);
    auto& bucket = idle_[KeyOf(settings)];
    if (bucket.size() < maxIdlePerKey_)
        bucket.push_back(std::move(handle));
}

void SqliteConnectionPool::Clear(std::string_view dataSource) {
    std::vector<SqliteHandle> closing;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end();) {
            if (std::get<0>(it->first) == dataSource) {
                for (auto& handle : it->second)
                    closing.push_back(std::move(handle));
                it = idle_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed outside the lock: closing may flush a file.
}

void SqliteConnectionPool::ClearAll() {
    std::map<Key, std::vector<SqliteHandle>> closing;
    {
        const std::lock_guard lock(mutex_);
        closing.swap(idle_);
    }
    // Closed outside the lock, as above.
}

std::size_t SqliteConnectionPool::IdleCount(const SqliteConnectionSettings& settings) {
    const std::lock_guard lock(mutex_);
    const auto found = idle_.find(KeyOf(settings));
    return found == idle_.end() ? 0 : found->second.size();
}

} // namespace Velmora::Search
