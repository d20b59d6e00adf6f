/*
 * Prepares SQL through SQLite's C interface, binds values, steps through rows and reads columns,
 * with failures to prepare, bind or step thrown as SqliteError. A run keeps one order: bind, call
 * Step until it gives false, read columns after each true, then Reset before binding again, since
 * SQLite refuses a bind in mid-run. Binding by name looks the position up through Index each time;
 * binding by position skips that. The connection is borrowed and must outlive the statement.
 */
#include "Velmora.Search/SqliteStatement.h"

#include "Velmora.Search/SqliteError.h"

#include <climits>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>

namespace Velmora::Search {

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, bool persistent) : db_(db) {
    // SQLite takes the length as an int, and a larger size could turn negative in the cast, which
    // means "read up to the NUL byte".
    if (sql.size() > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("SQL text too long");
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &raw, nullptr);
    // Owned before either check, so no throw below can leave the statement without an owner.
    statement_.reset(raw);
    if (rc != SQLITE_OK)
        throw SqliteError::FromConnection(db, rc);
    // SQLite reports success but gives no statement for text that is empty or holds only comments.
    if (!statement_)
        throw SqliteError(SQLITE_MISUSE, "the SQL text holds no statement");
}

int SqliteStatement::Index(std::string_view name) const {
    // The copy supplies the closing NUL byte that a view need not have. SQLite counts positions
    // from 1, so 0 means not found.
    const std::string key(name);
    const int index = sqlite3_bind_parameter_index(statement_.get(), key.c_str());
    if (index == 0)
        throw std::logic_error("statement has no parameter " + key);
    return index;
}

namespace {

void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK)
        throw SqliteError::FromConnection(db, rc);
}

} // namespace

SqliteStatement& SqliteStatement::Bind(std::string_view name, std::string_view text) {
    Check(db_, sqlite3_bind_text64(statement_.get(), Index(name), text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, std::int64_t value) {
    Check(db_, sqlite3_bind_int64(statement_.get(), Index(name), value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, double value) {
    Check(db_, sqlite3_bind_double(statement_.get(), Index(name), value));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(std::string_view name) {
    Check(db_, sqlite3_bind_null(statement_.get(), Index(name)));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(std::string_view name, const std::optional<std::string>& text) {
    // The explicit view selects the text overload; a plain std::string would convert equally well
    // to this one and be ambiguous.
    return text ? Bind(name, std::string_view(*text)) : BindNull(name);
}

int SqliteStatement::ParameterIndex(std::string_view name) const {
    return Index(name);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(db_, sqlite3_bind_int64(statement_.get(), index, value));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    Check(db_, sqlite3_bind_null(statement_.get(), index));
    return *this;
}

SqliteStatement& SqliteStatement::BindUncopied(int index, std::string_view text) {
    // An empty view may carry no pointer, which SQLite would take for NULL instead of an empty text.
    const char* data = text.empty() ? "" : text.data();
    Check(db_, sqlite3_bind_text64(statement_.get(), index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

// A text such as "a", NUL, "b" goes to the overload above with its length of 3, since -1 would end
// it after "a".
SqliteStatement& SqliteStatement::BindUncopied(int index, const std::string& text) {
    // A length of -1 means "up to the NUL byte", which is the whole text only when it holds no NUL itself.
    if (text.size() > static_cast<std::size_t>(INT_MAX) || std::memchr(text.data(), 0, text.size()))
        return BindUncopied(index, std::string_view(text));
    Check(db_, sqlite3_bind_text(statement_.get(), index, text.c_str(), -1, SQLITE_STATIC));
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteError::FromConnection(db_, rc);
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

void SqliteStatement::Reset() {
    // The result of reset repeats the last step's error, which Step has already reported.
    sqlite3_reset(statement_.get());
    // sqlite3_reset keeps the bindings, so they are cleared separately; this also drops the
    // pointers that BindUncopied handed over.
    sqlite3_clear_bindings(statement_.get());
}

bool SqliteStatement::HasParameter(std::string_view name) const {
    return sqlite3_bind_parameter_index(statement_.get(), std::string(name).c_str()) != 0;
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(statement_.get());
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int64(int column) const {
    // NULL reads as 0 here, so a caller that must tell the two apart asks IsNull first.
    return sqlite3_column_int64(statement_.get(), column);
}

double SqliteStatement::Double(int column) const {
    return sqlite3_column_double(statement_.get(), column);
}

std::optional<std::string> SqliteStatement::Text(int column) const {
    const auto text = TextView(column);
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

std::optional<std::string_view> SqliteStatement::TextView(int column) const {
    if (IsNull(column))
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    // Called after sqlite3_column_text, which may convert the value, so that the count fits the
    // converted form: the number 42 gives "42" and 2 bytes.
    const int bytes = sqlite3_column_bytes(statement_.get(), column);
    return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

} // namespace Velmora::Search
