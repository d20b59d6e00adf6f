#pragma once

#include <memory>

struct sqlite3;

namespace Velmora::Search {

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};

/// Sole owner of an open SQLite connection handle.
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

} // namespace Velmora::Search
