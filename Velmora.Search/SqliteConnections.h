#pragma once

#include "Velmora.Search/SearchIndexException.h"
#include "Velmora.Search/SqliteConnection.h"
#include "Velmora.Search/SqliteError.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

// How the engine opens connections to an index file and judges SQLite's errors. Stateless; any
// thread may call it, each call working on a connection of its own.
namespace Velmora::Search::SqliteConnections {

/// Opens the file and runs the opening query; a hot journal that a read-only connection cannot roll
/// back is recovered once through a connection that may write. The caller owns the connection.
SqliteConnection Open(const SqliteConnectionSettings& settings, const std::string& databasePath);

/// One attempt without recovery: a damaged or foreign file fails here, with the engine's error.
SqliteConnection OpenOnce(const SqliteConnectionSettings& settings, const std::string& databasePath);

/// Busy or locked (primary codes 5 and 6).
bool IsBusy(const SqliteError& error);
/// A hot journal a read-only connection cannot roll back (extended code 776).
bool IsReadOnlyRollback(const SqliteError& error);
bool IsParserStackOverflow(const std::exception& error);

/// The engine's error for a damaged file (11) or a file that is no database (26); nothing otherwise.
std::optional<SearchIndexFormatException> TranslateFileError(const SqliteError& error,
                                                             const std::string& databasePath);

/// Rolls an interrupted write transaction back through a connection that may write but not create.
void RecoverHotJournal(const SqliteConnectionSettings& settings, const std::string& databasePath);

SearchIndexException CreateHotJournalException(const std::string& databasePath, std::exception_ptr cause);
SearchIndexFormatException CreateNotADatabaseException(const SqliteError& error,
                                                       const std::string& databasePath);

/// Runs "PRAGMA " + pragma in whatever transaction the connection has open and gives the first
/// column of the first row as text (empty for no row or NULL).
std::string ExecutePragma(const SqliteConnection& connection, std::string_view pragma);

} // namespace Velmora::Search::SqliteConnections
