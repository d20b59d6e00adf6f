#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace Velmora::Search {

/// A failure reported by SQLite. Connections run with extended result codes, so the extended code is
/// the exact one (776 for a hot journal a read-only connection cannot roll back) and the primary
/// code is its low byte.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int extendedCode, const std::string& message);

    /// The error of a call that returned `resultCode`, with the connection's message and exact code.
    static SqliteError FromConnection(sqlite3* db, int resultCode);

    int PrimaryCode() const { return extendedCode_ & 0xFF; }
    int ExtendedCode() const { return extendedCode_; }

private:
    int extendedCode_;
};

} // namespace Velmora::Search
