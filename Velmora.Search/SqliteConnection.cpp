#include "Velmora.Search/SqliteConnection.h"

#include "Velmora.Search/SqliteConnectionPool.h"
#include "Velmora.Search/SqliteError.h"

#include <climits>
#include <sqlite3.h>

namespace Velmora::Search {

namespace {

int OpenFlags(SqliteOpenMode mode) {
    switch (mode) {
    case SqliteOpenMode::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case SqliteOpenMode::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    case SqliteOpenMode::ReadWriteCreate:
        break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

} // namespace

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = std::move(other.db_);
        settings_ = std::move(other.settings_);
    }
    return *this;
}

SqliteConnection SqliteConnection::Open(const SqliteConnectionSettings& settings) {
    if (settings.Pooling) {
        if (SqliteHandle reused = SqliteConnectionPool::Shared().Take(settings))
            return SqliteConnection(std::move(reused), settings);
    }
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_URI the path is taken literally: a "?" or "file:" in it changes nothing.
    const int rc = sqlite3_open_v2(settings.DataSource.c_str(), &raw, OpenFlags(settings.Mode), nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK)
        throw SqliteError::FromConnection(db.get(), rc);
    // Extended codes tell a hot journal (SQLITE_READONLY_ROLLBACK, 776) from any other read-only
    // failure; with them off both read as plain SQLITE_READONLY (8).
    sqlite3_extended_result_codes(db.get(), 1);
    // A file that is only read may come from outside: its schema must not be able to call functions with
    // side effects, and no statement may reach around SQLite into its schema or shadow tables.
    if (settings.Mode == SqliteOpenMode::ReadOnly) {
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    const auto wait = settings.BusyTimeout.count();
    sqlite3_busy_timeout(db.get(), wait > INT_MAX ? INT_MAX : static_cast<int>(wait < 0 ? 0 : wait));
    return SqliteConnection(std::move(db), settings);
}

void SqliteConnection::Execute(std::string_view sql) const {
    while (!sql.empty()) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        if (rc != SQLITE_OK)
            throw SqliteError::FromConnection(db_.get(), rc);
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
        if (raw == nullptr)
            continue; // white space or a comment
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        int step = SQLITE_ROW;
        while (step == SQLITE_ROW)
            step = sqlite3_step(raw);
        if (step != SQLITE_DONE)
            throw SqliteError::FromConnection(db_.get(), step);
    }
}

void SqliteConnection::ExecuteKept(std::string_view sql) const {
    auto& statement = PrepareKept(sql);
    const ResetOnExit reset(statement);
    statement.Run();
}

bool SqliteConnection::InTransaction() const {
    return db_ && sqlite3_get_autocommit(db_.get()) == 0;
}

void SqliteConnection::Interrupt() const {
    if (db_)
        sqlite3_interrupt(db_.get());
}

void SqliteConnection::Close() {
    if (!db_)
        return;
    if (settings_.Pooling)
        SqliteConnectionPool::Shared().Return(settings_, std::move(db_));
    db_.reset();
}

} // namespace Velmora::Search
