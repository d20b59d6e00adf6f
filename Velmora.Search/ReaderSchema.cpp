/*
 * Takes a snapshot of one document type's search tables for building and running queries. Load
 * reads the schema cookie, the metadata and the catalog in that order, then derives quoted table
 * names, column weights and the score expression from them. Columns and Weights run in parallel,
 * and the position of a column is also the number of its weight parameter. The lookups at the end
 * map a name in any ASCII case to that position or to the stored spelling.
 */
#include "Velmora.Search/ReaderSchema.h"

#include "Velmora.Search/IndexMeta.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/SearchIndexException.h"
#include "Velmora.Search/SqliteCatalog.h"
#include "Velmora.Search/SqliteIndexSchema.h"

namespace Velmora::Search {

namespace {

float WeightOf(const std::string& column, const std::vector<FieldConfig>& configured,
               const std::vector<FieldConfig>* stored) {
    // Searched from the back, so the last of several configured entries for one column wins.
    // Stored weights come second, and a column found in neither list gets 1.
    for (auto field = configured.rbegin(); field != configured.rend(); ++field)
        if (NamesEqual(field->Name, column))
            return field->Weight;
    if (stored)
        for (const auto& field : *stored)
            if (NamesEqual(field.Name, column))
                return field.Weight;
    return 1.0f;
}

} // namespace

std::int64_t ReaderSchema::ReadCookie(const SqliteConnection& connection) {
    auto& statement = connection.PrepareKept("PRAGMA schema_version");
    // The prepared statement is kept for reuse, so it has to be reset on every way out.
    const ResetOnExit reset(statement);
    return statement.Step() ? statement.Int64(0) : 0;
}

std::shared_ptr<const ReaderSchema> ReaderSchema::Load(const SqliteConnection& connection,
                                                       const std::string& databasePath,
                                                       const std::string& documentType,
                                                       const std::vector<FieldConfig>& configuredFields) {
    auto schema = std::make_shared<ReaderSchema>();
    // Read before the tables are inspected: a schema change in between then leaves an outdated
    // cookie here, not a new cookie beside old columns.
    schema->Cookie = ReadCookie(connection);
    const auto meta = IndexMeta::Read(connection, databasePath);
    auto inspection = SqliteCatalog::InspectDocumentType(connection, documentType);
    if (inspection.State != DocumentTablesState::Valid || !inspection.Tables) {
        std::string message = "Document type '" + documentType + "' was not found in the index.";
        if (inspection.Conflict)
            message += " (" + *inspection.Conflict + ")";
        throw SearchIndexFormatException(message, databasePath);
    }
    auto& tables = *inspection.Tables;
    // Points into meta, which must stay alive and unchanged until the weights are computed.
    const std::vector<FieldConfig>* stored = nullptr;
    if (meta) {
        const auto found = meta->DocumentTypes.find(documentType);
        if (found != meta->DocumentTypes.end())
            stored = &found->second;
    }
    schema->FtsTable = SqliteIndexSchema::QuoteIdentifier(tables.FtsTable);
    schema->DataTable = SqliteIndexSchema::QuoteIdentifier(tables.DataTable);
    schema->Columns = std::move(tables.Columns);
    // SQLite's bm25 gives better matches lower values, so the sign is turned to make higher scores
    // better. Two columns on table T yield -bm25(T, @w0, @w1).
    schema->ScoreExpression = "-bm25(" + schema->FtsTable;
    for (std::size_t i = 0; i < schema->Columns.size(); ++i) {
        schema->Weights.push_back(WeightOf(schema->Columns[i], configuredFields, stored));
        schema->ScoreExpression += ", @w" + std::to_string(i);
    }
    schema->ScoreExpression += ")";
    schema->HasKeyColumn = tables.HasKeyColumn;
    // Without metadata, CJK separation is taken as off.
    schema->CjkSeparation = meta && meta->Options.CjkSeparation();
    return schema;
}

int ReaderSchema::IndexOfColumn(std::string_view name) const {
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (NamesEqual(Columns[i], name))
            return static_cast<int>(i);
    return -1;
}

// Returns the spelling used in the index: asking for "TITLE" gives "Title" if the column is stored
// that way.
std::optional<std::string> ReaderSchema::ResolveColumn(std::string_view name) const {
    const int index = IndexOfColumn(name);
    if (index < 0)
        return std::nullopt;
    return Columns[static_cast<std::size_t>(index)];
}

} // namespace Velmora::Search
