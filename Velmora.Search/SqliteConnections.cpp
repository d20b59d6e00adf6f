/*
 * Opens index connections so that a bad file fails at once and not at the first search, and turns
 * SQLite's codes into the engine's exceptions. Open tries OpenOnce; only when that reports a hot
 * journal does it run RecoverHotJournal and try once more. Other failures leave on the first
 * attempt.
 */
#include "Velmora.Search/SqliteConnections.h"

#include "Velmora.Core/Text.h"

#include <sqlite3.h>
#include <system_error>

namespace Velmora::Search::SqliteConnections {

namespace {

// SQLite opens files lazily, so a damaged header or a hot journal shows only when something is
// read. Counting the schema rows forces that read.
constexpr std::string_view OpeningQuery = "SELECT count(*) FROM sqlite_master";

void RunOpeningQuery(const SqliteConnection& connection) {
    connection.Prepare(OpeningQuery).Run();
}

} // namespace

SqliteConnection OpenOnce(const SqliteConnectionSettings& settings, const std::string& databasePath) {
    // Declared outside the try so that the handlers can discard it. Otherwise the destructor would
    // offer a failed connection to the pool when pooling is on.
    SqliteConnection connection;
    try {
        connection = SqliteConnection::Open(settings);
        RunOpeningQuery(connection);
        return connection;
    } catch (const SqliteError& error) {
        connection.Discard();
        if (auto translated = TranslateFileError(error, databasePath))
            throw *translated;
        // Rethrows the original error with its extended code, which Open needs to recognise a hot
        // journal.
        throw;
    } catch (...) {
        connection.Discard();
        throw;
    }
}

SqliteConnection Open(const SqliteConnectionSettings& settings, const std::string& databasePath) {
    try {
        return OpenOnce(settings, databasePath);
    } catch (const SqliteError& error) {
        if (!IsReadOnlyRollback(error))
            throw;
    }
    RecoverHotJournal(settings, databasePath);
    try {
        return OpenOnce(settings, databasePath);
    } catch (const SqliteError& error) {
        // A hot journal can still be found here if another writer was interrupted after the
        // recovery; there is no second recovery.
        if (IsReadOnlyRollback(error))
            throw CreateHotJournalException(databasePath, std::current_exception());
        throw;
    }
}

bool IsBusy(const SqliteError& error) {
    // The primary code covers the extended variants too: 517 & 0xFF is 5, which is busy.
    return error.PrimaryCode() == SQLITE_BUSY || error.PrimaryCode() == SQLITE_LOCKED;
}

bool IsReadOnlyRollback(const SqliteError& error) {
    // Needs the extended code, since 776 & 0xFF is 8, the code shared by all read-only failures.
    return error.ExtendedCode() == SQLITE_READONLY_ROLLBACK;
}

bool IsParserStackOverflow(const std::exception& error) {
    // Matched by message text, which may sit inside a longer one, as SqliteError wraps SQLite's
    // message in its own.
    return Core::Text::AsciiLower(error.what()).find("parser stack overflow") != std::string::npos;
}

std::optional<SearchIndexFormatException> TranslateFileError(const SqliteError& error,
                                                             const std::string& databasePath) {
    if (error.PrimaryCode() == SQLITE_CORRUPT)
        return SearchIndexFormatException("The index file '" + databasePath + "' is damaged.", databasePath,
                                          std::make_exception_ptr(error));
    if (error.PrimaryCode() == SQLITE_NOTADB)
        return CreateNotADatabaseException(error, databasePath);
    return std::nullopt;
}

void RecoverHotJournal(const SqliteConnectionSettings& settings, const std::string& databasePath) {
    auto recovery = settings;
    // ReadWrite without create makes a file that has vanished an error instead of a new empty
    // database.
    recovery.Mode = SqliteOpenMode::ReadWrite;
    recovery.Pooling = false;
    try {
        // A connection that may write rolls the interrupted transaction back while it reads the schema.
        SqliteConnection connection = SqliteConnection::Open(recovery);
        RunOpeningQuery(connection);
        connection.Discard();
    } catch (const SqliteError& error) {
        // Busy or locked may pass, so it keeps its own type and callers can tell it from a journal
        // that cannot be rolled back.
        if (IsBusy(error))
            throw;
        throw CreateHotJournalException(databasePath, std::current_exception());
    } catch (const std::system_error&) {
        throw CreateHotJournalException(databasePath, std::current_exception());
    }
}

SearchIndexException CreateHotJournalException(const std::string& databasePath, std::exception_ptr cause) {
    return SearchIndexException(
        "The index file '" + databasePath +
            "' contains an interrupted write transaction (hot journal) that a read-only connection cannot "
            "roll back. Open the index once with an IndexWriter, or make the file writable.",
        databasePath, std::move(cause));
}

SearchIndexFormatException CreateNotADatabaseException(const SqliteError& error,
                                                       const std::string& databasePath) {
    return SearchIndexFormatException("The file '" + databasePath + "' is a damaged SQLite database.",
                                      databasePath, std::make_exception_ptr(error));
}

std::string ExecutePragma(const SqliteConnection& connection, std::string_view pragma) {
    auto statement = connection.Prepare("PRAGMA " + std::string(pragma));
    if (!statement.Step() || statement.ColumnCount() == 0)
        return {};
    return statement.Text(0).value_or(std::string());
}

} // namespace Velmora::Search::SqliteConnections
