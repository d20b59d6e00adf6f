/*
 * Judges from SQLite's own schema tables whether a document type's pair of tables, full text and
 * data, is present and usable. DetectDocumentTypes turns table names into candidate types and
 * hands each new one to InspectDocumentType, which looks up both tables and then checks their
 * columns. Nothing is cached, so each call reads the catalog afresh. The lookups are separate
 * statements, so they see one consistent schema only if the caller holds a transaction around
 * them.
 */
#include "Velmora.Search/SqliteCatalog.h"

#include "Velmora.Core/Text.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/SqliteIndexSchema.h"

#include <algorithm>

namespace Velmora::Search::SqliteCatalog {

namespace {

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    return Core::Text::AsciiLower(text).find(Core::Text::AsciiLower(part)) != std::string::npos;
}

} // namespace

std::optional<CatalogTable> FindTable(const SqliteConnection& connection, std::string_view name) {
    // NOCASE folds ASCII letters only, as SQLite itself does for table names, so at most one row
    // can match. Virtual tables are also listed with type 'table'.
    auto statement = connection.Prepare(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = @name COLLATE NOCASE LIMIT 1");
    statement.Bind("@name", name);
    if (!statement.Step())
        return std::nullopt;
    return CatalogTable{statement.Text(0).value_or(""), statement.Text(1).value_or("")};
}

std::vector<std::string> TableNames(const SqliteConnection& connection) {
    auto statement = connection.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::vector<std::string> names;
    while (statement.Step())
        names.push_back(statement.Text(0).value_or(""));
    return names;
}

std::vector<CatalogColumn> Columns(const SqliteConnection& connection, std::string_view table) {
    auto statement =
        connection.Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(@table) ORDER BY cid");
    statement.Bind("@table", table);
    std::vector<CatalogColumn> columns;
    while (statement.Step())
        columns.push_back(CatalogColumn{statement.Text(0).value_or(""), statement.Text(1).value_or(""),
                                        static_cast<std::int32_t>(statement.Int64(3)),
                                        statement.Int64(2) != 0});
    return columns;
}

DocumentTypeInspection InspectDocumentType(const SqliteConnection& connection,
                                           std::string_view documentType) {
    const std::string ftsName = SqliteIndexSchema::FtsTableName(documentType);
    const std::string dataName = SqliteIndexSchema::DataTableName(documentType);
    const auto fts = FindTable(connection, ftsName);
    const auto data = FindTable(connection, dataName);

    const auto conflict = [](std::string message) {
        return DocumentTypeInspection{std::nullopt, std::move(message), DocumentTablesState::Conflict};
    };
    // The default result means Missing, without a message; one table without the other is a
    // conflict below.
    if (!fts && !data)
        return {};
    if (!fts)
        return conflict("table '" + data->Name + "' exists without its full text table '" + ftsName +
                        "' (foreign table?)");
    if (!data)
        return conflict("table '" + fts->Name + "' exists without its data table '" + dataName +
                        "' (foreign table?)");
    if (!ContainsIgnoreCase(fts->Sql, "VIRTUAL") || !ContainsIgnoreCase(fts->Sql, "fts5"))
        return conflict("table '" + fts->Name + "' is not an FTS5 table (foreign table?)");

    const auto dataColumns = Columns(connection, data->Name);
    const auto has = [&](std::string_view name) {
        return std::any_of(dataColumns.begin(), dataColumns.end(),
                           [&](const CatalogColumn& c) { return NamesEqual(c.Name, name); });
    };
    // SQLite counts key positions from 1 and gives 0 to columns outside the key. With PRIMARY KEY
    // (lang, doc_id), doc_id has position 2 and the table is refused.
    const bool idIsKey = std::any_of(dataColumns.begin(), dataColumns.end(), [](const CatalogColumn& c) {
        return NamesEqual(c.Name, "doc_id") && c.PrimaryKeyPosition == 1;
    });
    if (!idIsKey || !has("data"))
        return conflict("table '" + data->Name +
                        "' has no (doc_id INTEGER PRIMARY KEY, data) layout (foreign table?)");

    // A missing doc_key column is no conflict, it only clears HasKeyColumn. The type keeps the
    // caller's spelling, the table names that of the file.
    DocumentTables tables{std::string(documentType), fts->Name, data->Name, fts->Sql, {}, has("doc_key")};
    for (const auto& column : Columns(connection, fts->Name))
        tables.Columns.push_back(column.Name);
    return {std::move(tables), std::nullopt, DocumentTablesState::Valid};
}

std::vector<DocumentTables> DetectDocumentTypes(const SqliteConnection& connection) {
    std::vector<DocumentTables> found;
    NameSet seen;
    for (const auto& table : TableNames(connection)) {
        const auto type = SqliteIndexSchema::DocumentTypeFromFtsTable(table);
        // The type counts as seen before it is inspected, so one that ends in a conflict is not
        // tried again.
        if (!type || !seen.insert(*type).second)
            continue;
        auto inspection = InspectDocumentType(connection, *type);
        // Conflicts are dropped here along with their messages; call InspectDocumentType to learn
        // the reason.
        if (inspection.State == DocumentTablesState::Valid)
            found.push_back(std::move(*inspection.Tables));
    }
    return found;
}

} // namespace Velmora::Search::SqliteCatalog
