#pragma once

#include <Velmora.Search/SqliteConnection.h>
#include <Velmora.Search/SqliteConnectionSettings.h>
#include <Velmora.Search/SqliteStatement.h>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// Connections to shelf files and the statements run on them.
class RegalDatei {
public:
    /// One statement value: SQL NULL, a number or a text.
    using Wert = std::variant<std::monostate, std::int64_t, std::string>;

    /// The five tables of a shelf file, in the order they are created.
    static constexpr std::array<std::string_view, 5> Tabellen = {
        "CREATE TABLE regal_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE regal_books (id TEXT PRIMARY KEY, sort INTEGER NOT NULL, json TEXT NOT NULL)",
        "CREATE TABLE regal_articles (dokument_id INTEGER PRIMARY KEY, kind TEXT, title TEXT, json TEXT NOT "
        "NULL, article_id TEXT)",
        "CREATE TABLE regal_names (dokument_id INTEGER PRIMARY KEY, kind TEXT, title TEXT, json TEXT NOT "
        "NULL, "
        "article_id TEXT)",
        "CREATE TABLE regal_assets (id TEXT PRIMARY KEY, content_type TEXT NOT NULL, data BLOB NOT NULL)",
    };

    /// The settings of a connection to the shelf file, not yet opened: read-only for reading,
    /// read-write-create for writing, never pooled.
    static Velmora::Search::SqliteConnectionSettings Verbindung(std::string_view pfad,
                                                                Velmora::Search::SqliteOpenMode modus);
    /// Runs each statement in order in whatever transaction the connection has open; the first failure
    /// ends the run with the SQLite error.
    static void Ausfuehren(const Velmora::Search::SqliteConnection& verbindung,
                           std::initializer_list<std::string_view> anweisungen);
    /// Binds the values by position to "$a", "$b", …; none as SQL NULL.
    static void Binden(Velmora::Search::SqliteStatement& anweisung, const std::vector<Wert>& werte);
    /// A text value, or NULL for none.
    static Wert Text(const std::optional<std::string>& text);
};

/// Sets the SQLite library up once in the process, before the first connection to a shelf file.
class SqliteStart {
public:
    static void Sicherstellen();
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
