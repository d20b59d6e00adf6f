#pragma once

#include "Velmora.Search/SqliteConnectionSettings.h"
#include "Velmora.Search/SqliteHandle.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Velmora::Search {

/// Idle connections kept for reuse, per file, open mode and busy wait, so that a search does not pay
/// for opening the file and reading its schema each time. Safe to use from any thread.
class SqliteConnectionPool {
public:
    explicit SqliteConnectionPool(std::size_t maxIdlePerKey = 16) : maxIdlePerKey_(maxIdlePerKey) {}
    SqliteConnectionPool(const SqliteConnectionPool&) = delete;
    SqliteConnectionPool& operator=(const SqliteConnectionPool&) = delete;

    /// The process-wide pool that pooled connections use.
    static SqliteConnectionPool& Shared();

    /// An idle connection for these settings, or an empty handle.
    SqliteHandle Take(const SqliteConnectionSettings& settings);
    /// Keeps the connection for reuse when it is clean (no open transaction, no running statement)
    /// and there is room; closes it otherwise.
    void Return(const SqliteConnectionSettings& settings, SqliteHandle handle);
    /// Closes every idle connection to the file.
    void Clear(std::string_view dataSource);
    /// Closes every idle connection, whatever its file.
    void ClearAll();
    std::size_t IdleCount(const SqliteConnectionSettings& settings);

private:
    using Key = std::tuple<std::string, SqliteOpenMode, long long>;
    static Key KeyOf(const SqliteConnectionSettings& settings);

    std::size_t maxIdlePerKey_;
    std::mutex mutex_;
    std::map<Key, std::vector<SqliteHandle>> idle_;
};

} // namespace Velmora::Search
