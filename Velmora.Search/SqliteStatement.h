#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Velmora::Search {

/// One prepared SQLite statement, finalised when its owner goes. Values enter only through named
/// parameters ("@name"), by name or by the position found for a name; a parameter the statement does
/// not use is an error, so a typo cannot bind nothing silently.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql, bool persistent = false);

    SqliteStatement& Bind(std::string_view name, std::string_view text);
    SqliteStatement& Bind(std::string_view name, std::int64_t value);
    SqliteStatement& Bind(std::string_view name, double value);
    SqliteStatement& BindNull(std::string_view name);
    SqliteStatement& Bind(std::string_view name, const std::optional<std::string>& text);

    /// The position of a named parameter, found once for a statement that runs many times and then
    /// bound by position. Throws std::logic_error when the statement text does not name it.
    int ParameterIndex(std::string_view name) const;
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& BindNull(int index);
    /// Binds the text without copying it: the caller keeps it unchanged until the statement is reset
    /// (Reset clears the bindings), which saves a copy of every text a statement that writes many
    /// documents takes in.
    SqliteStatement& BindUncopied(int index, std::string_view text);
    /// The same for a std::string, which ends in a NUL byte: when the text holds no other, SQLite is
    /// told so and need not copy it to add one when a function reads it (FTS5 reads every text so).
    SqliteStatement& BindUncopied(int index, const std::string& text);

    /// Advances to the next row: true while there is one. Throws SqliteError.
    bool Step();
    /// Runs a statement that yields no rows of interest.
    void Run();
    /// Makes the statement ready to run again; bindings are cleared too.
    void Reset();

    /// Whether the statement text names the parameter; for statements whose text varies with the query.
    bool HasParameter(std::string_view name) const;

    int ColumnCount() const;
    bool IsNull(int column) const;
    std::int64_t Int64(int column) const;
    double Double(int column) const;
    /// The column in its text form (numbers as SQLite writes them); nothing for NULL.
    std::optional<std::string> Text(int column) const;
    /// The same text without a copy; valid until the statement steps, resets or is finalised.
    std::optional<std::string_view> TextView(int column) const;

private:
    int Index(std::string_view name) const;

    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

/// Resets a statement however its run ended, so that a kept statement holds no lock and no stale
/// bindings.
class ResetOnExit {
public:
    explicit ResetOnExit(SqliteStatement& statement) : statement_(statement) {}
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;
    ~ResetOnExit() { statement_.Reset(); }

private:
    SqliteStatement& statement_;
};

} // namespace Velmora::Search
