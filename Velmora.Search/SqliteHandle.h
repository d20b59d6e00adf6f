#pragma once

#include "Velmora.Search/SqliteStatement.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace Velmora::Search {

/// Sole owner of an open SQLite connection handle and of the statements kept prepared on it. The kept
/// statements travel with the handle through the connection pool, so that a pooled connection parses
/// each shape of query once instead of once per query.
class SqliteHandle {
public:
    /// How many statements a handle keeps; the one used longest ago goes first.
    static constexpr std::size_t KeptLimit = 16;

    SqliteHandle() = default;
    explicit SqliteHandle(sqlite3* db) : db_(db) {}
    SqliteHandle(SqliteHandle&& other) noexcept = default;
    SqliteHandle& operator=(SqliteHandle&& other) noexcept;
    ~SqliteHandle();

    sqlite3* get() const { return db_.get(); }
    explicit operator bool() const { return static_cast<bool>(db_); }
    /// Finalises the kept statements and closes the connection.
    void reset() noexcept;

    /// The statement kept for this SQL text, prepared on first use. The caller resets it after each
    /// run (ResetOnExit), so that it holds no lock and no bindings while the handle waits in the pool,
    /// and is done with it before asking for another: making room finalises the one used longest ago.
    /// Throws SqliteError.
    SqliteStatement& Kept(std::string_view sql) const;

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    std::unique_ptr<sqlite3, Closer> db_;
    // Most recently used last.
    mutable std::vector<std::pair<std::string, std::unique_ptr<SqliteStatement>>> kept_;
};

} // namespace Velmora::Search
