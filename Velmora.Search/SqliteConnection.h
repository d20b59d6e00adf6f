#pragma once

#include "Velmora.Search/SqliteConnectionSettings.h"
#include "Velmora.Search/SqliteHandle.h"
#include "Velmora.Search/SqliteStatement.h"

#include <string_view>

namespace Velmora::Search {

/// An open SQLite connection. With pooling on, closing hands a clean connection back to the shared
/// pool instead of closing the file; a connection that failed is discarded instead.
class SqliteConnection {
public:
    SqliteConnection() = default;
    SqliteConnection(SqliteConnection&&) noexcept = default;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    ~SqliteConnection() { Close(); }

    /// Opens (or, pooled, reuses) a connection with extended result codes and the busy wait of the
    /// settings. Throws SqliteError.
    static SqliteConnection Open(const SqliteConnectionSettings& settings);

    bool IsOpen() const { return static_cast<bool>(db_); }
    sqlite3* Handle() const { return db_.get(); }
    const SqliteConnectionSettings& Settings() const { return settings_; }

    /// Runs one or more statements without parameters, each to its end. Throws SqliteError.
    void Execute(std::string_view sql) const;
    SqliteStatement Prepare(std::string_view sql) const { return SqliteStatement(db_.get(), sql); }
    /// A statement that the connection keeps for many runs.
    SqliteStatement PreparePersistent(std::string_view sql) const {
        return SqliteStatement(db_.get(), sql, true);
    }

    /// A statement kept on the connection's handle for this text, in the pool too; reset it after each
    /// run (ResetOnExit).
    SqliteStatement& PrepareKept(std::string_view sql) const { return db_.Kept(sql); }
    /// Runs a statement without parameters to its end on a kept statement.
    void ExecuteKept(std::string_view sql) const;

    /// True while an explicit transaction is open; false once SQLite has rolled it back by itself.
    bool InTransaction() const;
    /// Makes the statement running on this connection stop with SQLITE_INTERRUPT; any thread may call it.
    void Interrupt() const;

    /// Closes the connection, or returns it to the pool when it is pooled and clean.
    void Close();
    /// Closes the connection for good, never pooling it.
    void Discard() { db_.reset(); }

private:
    SqliteConnection(SqliteHandle db, SqliteConnectionSettings settings)
        : db_(std::move(db)), settings_(std::move(settings)) {}

    SqliteHandle db_;
    SqliteConnectionSettings settings_;
};

} // namespace Velmora::Search
