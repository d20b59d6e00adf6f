#pragma once

#include <chrono>
#include <string>

namespace Velmora::Search {

enum class SqliteOpenMode {
    ReadWriteCreate,
    ReadWrite,
    ReadOnly,
};

/// How a connection to an index file is opened: the file, the open mode, whether a closed connection
/// goes back to the pool for reuse, and how long a statement keeps retrying on a busy or locked file.
struct SqliteConnectionSettings {
    std::string DataSource;
    SqliteOpenMode Mode = SqliteOpenMode::ReadWriteCreate;
    bool Pooling = false;
    std::chrono::milliseconds BusyTimeout{30000};

    bool operator==(const SqliteConnectionSettings&) const = default;
};

} // namespace Velmora::Search
