#include "Velmora.Search/SqliteError.h"

#include <sqlite3.h>

namespace Velmora::Search {

namespace {

std::string Describe(int extendedCode, const std::string& message) {
    return "SQLite Error " + std::to_string(extendedCode & 0xFF) + ": '" + message + "'.";
}

} // namespace

SqliteError::SqliteError(int extendedCode, const std::string& message)
    : std::runtime_error(Describe(extendedCode, message)), extendedCode_(extendedCode) {}

SqliteError SqliteError::FromConnection(sqlite3* db, int resultCode) {
    if (db == nullptr)
        return SqliteError(resultCode, sqlite3_errstr(resultCode));
    // The connection's extended code is the precise one as long as it belongs to the failure at hand.
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xFF) != (resultCode & 0xFF))
        return SqliteError(resultCode, sqlite3_errstr(resultCode));
    return SqliteError(code, sqlite3_errmsg(db));
}

} // namespace Velmora::Search
