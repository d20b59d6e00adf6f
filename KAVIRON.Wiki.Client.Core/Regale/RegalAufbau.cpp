/*
 * Compares the schema of an open database with a fixed list of permitted objects and throws at the
 * first deviation. Pruefen walks sqlite_schema once, judges each object by type, name and partly
 * its SQL text, and notes the shelf tables it meets. Only then does it look for missing tables and
 * compare columns through PruefeSpalten. This order decides the message: a database with foreign
 * objects is reported as no shelf file, while an empty one counts as damaged.
 */
#include "RegalAufbau.h"

#include "KAVIRON.Wiki.Client.Core/Search/WikiSearchSchema.h"
#include "RegalException.h"

#include <Velmora.Core/Text.h>
#include <Velmora.Search/SqliteIndexSchema.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

namespace {

using Velmora::Search::SqliteConnection;

struct Spalte {
    std::string Name;
    std::string Typ;
    bool NichtNull;
    int Schluessel;
};

/// The columns of each shelf table as the writer creates them.
const std::map<std::string, std::vector<Spalte>, std::less<>>& Erwartet() {
    // Key columns stand with NichtNull false because SQLite reports "notnull" as 0 for a primary
    // key declared without NOT NULL. A change to the CREATE TABLE texts in RegalDatei must be
    // repeated here.
    static const std::map<std::string, std::vector<Spalte>, std::less<>> tabellen = {
        {"regal_meta", {{"key", "TEXT", false, 1}, {"value", "TEXT", true, 0}}},
        {"regal_books", {{"id", "TEXT", false, 1}, {"sort", "INTEGER", true, 0}, {"json", "TEXT", true, 0}}},
        {"regal_articles",
         {{"dokument_id", "INTEGER", false, 1},
          {"kind", "TEXT", false, 0},
          {"title", "TEXT", false, 0},
          {"json", "TEXT", true, 0},
          {"article_id", "TEXT", false, 0}}},
        {"regal_names",
         {{"dokument_id", "INTEGER", false, 1},
          {"kind", "TEXT", false, 0},
          {"title", "TEXT", false, 0},
          {"json", "TEXT", true, 0},
          {"article_id", "TEXT", false, 0}}},
        {"regal_assets",
         {{"id", "TEXT", false, 1}, {"content_type", "TEXT", true, 0}, {"data", "BLOB", true, 0}}},
    };
    return tabellen;
}

/// Tables of the older layout may lack this last column.
bool DarFehlen(std::string_view tabelle, std::string_view spalte) {
    return spalte == "article_id" && (tabelle == "regal_articles" || tabelle == "regal_names");
}

[[noreturn]] void Fremd() {
    throw RegalException(RegalException::KeineRegalausgabe);
}

void PruefeSpalten(const SqliteConnection& verbindung, const std::string& tabelle,
                   const std::vector<Spalte>& erwartet) {
    // table_xinfo also lists generated and hidden columns, which a shelf table never has.
    auto abfrage = verbindung.Prepare("SELECT name, type, \"notnull\", pk, hidden, dflt_value IS NULL "
                                      "FROM pragma_table_xinfo($a)");
    abfrage.Bind("$a", std::string_view(tabelle));
    std::size_t index = 0;
    while (abfrage.Step()) {
        if (index >= erwartet.size())
            Fremd();
        // Rows are compared by position, so the right columns in another order are refused too.
        const auto& spalte = erwartet[index++];
        // Names must match exactly, while types may differ in ASCII case. The last two tests
        // refuse hidden or generated columns and any column with a default value.
        if (abfrage.Text(0).value_or("") != spalte.Name ||
            !Velmora::Core::Text::EqualsIgnoreAsciiCase(abfrage.Text(1).value_or(""), spalte.Typ) ||
            (abfrage.Int64(2) != 0) != spalte.NichtNull || abfrage.Int64(3) != spalte.Schluessel ||
            abfrage.Int64(4) != 0 || abfrage.Int64(5) != 1)
            Fremd();
    }
    // Just one column may be lacking, and it must be the last: regal_articles passes with 4 of its
    // 5 columns, but not with 3.
    if (index < erwartet.size() &&
        !(index + 1 == erwartet.size() && DarFehlen(tabelle, erwartet.back().Name)))
        Fremd();
}

bool IstVolltextTabelle(std::string_view sql) {
    const auto klein = Velmora::Core::Text::AsciiLower(sql);
    return klein.starts_with("create virtual table") && klein.find("using fts5") != std::string::npos;
}

} // namespace

void RegalAufbau::Pruefen(const SqliteConnection& verbindung) {
    namespace Index = Velmora::Search::SqliteIndexSchema;
    const std::string typ(Search::WikiSearchSchema::DocumentType);
    const auto suchTabellen = Index::SearchTableNames({typ});
    const auto volltext = Index::FtsTableName(typ);
    const auto schluesselIndex = Index::KeyIndexName(Index::DataTableName(typ));
    // SQLite makes the first two for ANALYZE and the third for AUTOINCREMENT, so they can appear
    // without being part of the shelf layout.
    static const std::set<std::string, std::less<>> statistik = {"sqlite_stat1", "sqlite_stat4",
                                                                 "sqlite_sequence"};

    std::set<std::string, std::less<>> regalTabellen;
    auto abfrage = verbindung.Prepare("SELECT type, name, sql FROM sqlite_schema");
    while (abfrage.Step()) {
        const auto art = abfrage.Text(0).value_or("");
        const auto name = abfrage.Text(1).value_or("");
        const auto sql = abfrage.Text(2).value_or("");
        if (art == "table") {
            if (Erwartet().contains(name)) {
                // Virtual tables also have the type "table" in sqlite_schema, so only the SQL text
                // shows that a shelf name belongs to an ordinary one.
                if (!Velmora::Core::Text::AsciiLower(sql).starts_with("create table "))
                    Fremd();
                regalTabellen.insert(name);
            } else if (Velmora::Search::NamesEqual(name, volltext)) {
                if (!IstVolltextTabelle(sql))
                    Fremd();
            } else if (!suchTabellen.contains(name) && !statistik.contains(name)) {
                Fremd();
            }
        } else if (art == "index") {
            // SQLite creates the "sqlite_autoindex_" entries itself for keys such as the TEXT
            // primary key of regal_meta, and reserves the "sqlite_" prefix for its own objects.
            if (!name.starts_with("sqlite_autoindex_") && !Velmora::Search::NamesEqual(name, schluesselIndex))
                Fremd();
        } else {
            // The remaining types are views and triggers.
            Fremd();
        }
    }
    for (const auto& [tabelle, spalten] : Erwartet()) {
        if (!regalTabellen.contains(tabelle))
            throw RegalException(RegalException::Beschaedigt);
        PruefeSpalten(verbindung, tabelle, spalten);
    }
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
