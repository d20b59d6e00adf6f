// The writer's schema check: the configured document types become fixed table schemas, and the
// file is checked against them before anything is written.
#include "Velmora.Core/Text.h"
#include "Velmora.Search/IndexWriter.h"
#include "Velmora.Search/SearchIndexException.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>
#include <map>

namespace Velmora::Search {

namespace {

// An empty list gives an empty string, so a table without columns shows up as "index=()" in a
// difference message.
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i > 0 ? ", " : "") + items[i];
    return text;
}

// Both sides are lowered before the search, so the spelling of keywords in stored SQL does not
// matter. An empty part is found in every text.
bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    return Core::Text::AsciiLower(text).find(Core::Text::AsciiLower(part)) != std::string::npos;
}

// Keeps the order of first insertion and compares the exact text. The linear search suits the
// short message lists it is used for.
void AddOnce(std::vector<std::string>& list, std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

} // namespace

// Derives every table name from the normalized document type, so the names agree with what the
// catalog checks look up later. Throws ArgumentError when no searchable field remains or two
// searchable fields share a name.
IndexWriter::DocumentTypeSchema IndexWriter::BuildDocumentTypeSchema(std::string_view documentType,
                                                                     const std::vector<FieldConfig>& fields) {
    DocumentTypeSchema schema;
    schema.DocumentType = SqliteIndexSchema::NormalizeDocumentType(documentType);
    schema.DataTable = SqliteIndexSchema::DataTableName(schema.DocumentType);
    schema.QuotedFtsTable =
        SqliteIndexSchema::QuoteIdentifier(SqliteIndexSchema::FtsTableName(schema.DocumentType));
    schema.QuotedDataTable = SqliteIndexSchema::QuoteIdentifier(schema.DataTable);
    // A field that is not searchable gets no full-text column. It is skipped before validation, so
    // neither its name nor its weight is checked here, and it cannot count as a duplicate below.
    for (const auto& field : fields) {
        if (!field.Searchable)
            continue;
        auto checked = field;
        checked.Name = SqliteIndexSchema::ValidateSearchableFieldName(field.Name, schema.DocumentType);
        checked.Weight = ValidateWeight(field.Weight, "fields");
        schema.Fields.push_back(std::move(checked));
    }
    if (schema.Fields.empty())
        throw ArgumentError("Document type '" + schema.DocumentType +
                                "' must contain at least one searchable field.",
                            "fields");
    // Compares each pair once with NamesEqual, the comparison FindDifferences also uses for
    // columns. The quadratic cost is small for field lists.
    for (std::size_t i = 0; i < schema.Fields.size(); ++i)
        for (std::size_t j = i + 1; j < schema.Fields.size(); ++j)
            if (NamesEqual(schema.Fields[i].Name, schema.Fields[j].Name))
                throw ArgumentError("Duplicate field '" + schema.Fields[i].Name + "' in document type '" +
                                        schema.DocumentType + "'.",
                                    "fields");
    return schema;
}

// A type with an empty field list is left out, but a type that has fields of which none is
// searchable makes BuildDocumentTypeSchema throw.
std::vector<IndexWriter::DocumentTypeSchema>
IndexWriter::BuildSchemas(const FieldLists& fieldsByDocumentType) {
    if (fieldsByDocumentType.empty())
        throw ArgumentError("At least one document type must be configured.", "fieldsByDocumentType");
    std::vector<DocumentTypeSchema> schemas;
    for (const auto& [type, fields] : fieldsByDocumentType) {
        if (fields.empty())
            continue;
        auto schema = BuildDocumentTypeSchema(type, fields);
        // When two entries name the same type, the later one wins but takes the earlier one's
        // position: for A, B, A the result is the second A followed by B.
        const auto same = std::find_if(schemas.begin(), schemas.end(), [&](const DocumentTypeSchema& s) {
            return NamesEqual(s.DocumentType, schema.DocumentType);
        });
        if (same != schemas.end())
            *same = std::move(schema);
        else
            schemas.push_back(std::move(schema));
    }
    if (schemas.empty())
        throw ArgumentError("At least one document type with searchable fields must be configured.",
                            "fieldsByDocumentType");

    // Different types can still derive the same table name, so each table is claimed by the first
    // type that needs it. This has to follow the merging above, or a type listed twice would
    // collide with itself.
    std::map<std::string, std::string, NameLess> claimedBy;
    for (const auto& schema : schemas)
        for (const auto& table : SqliteIndexSchema::OwnTableNames(schema.DocumentType)) {
            // On a clash emplace inserts nothing and returns the existing entry, which supplies
            // the name of the type that claimed the table first.
            const auto [claim, isNew] = claimedBy.emplace(table, schema.DocumentType);
            if (!isNew)
                throw ArgumentError("The document types '" + claim->second + "' and '" + schema.DocumentType +
                                        "' cannot be used together: both need the table '" + table + "'.",
                                    "fieldsByDocumentType");
        }
    return schemas;
}

// Runs in the order read, compare, refuse or drop, create, record. One transaction spans it all,
// and each refusal throws before Commit is reached. Table changes and the metadata that describes
// them therefore become visible together.
void IndexWriter::InitializeSchema() {
    const std::string& path = settings_.DatabasePath;
    SqliteTransaction transaction(connection_);

    std::optional<IndexMeta> meta = IndexMeta::Read(connection_, path);

    // Runs parallel to schemas_. An entry left empty means the type has no tables yet, and the
    // loop near the end creates them.
    std::vector<std::optional<DocumentTables>> tables(schemas_.size());
    std::vector<std::string> conflicts;
    for (std::size_t i = 0; i < schemas_.size(); ++i) {
        auto inspection = SqliteCatalog::InspectDocumentType(connection_, schemas_[i].DocumentType);
        if (inspection.State == DocumentTablesState::Valid)
            tables[i] = std::move(inspection.Tables);
        else if (inspection.State == DocumentTablesState::Conflict)
            conflicts.push_back(std::move(*inspection.Conflict));
    }
    // Checked before the differences because RecreateOnSchemaChange does not help here:
    // DropSearchTables leaves conflicting tables alone, so creating ours would still fail. All
    // conflicts are reported together.
    if (!conflicts.empty())
        throw SearchIndexSchemaMismatchException(std::move(conflicts), path, false);

    // Types are detected from the tables only when there is no metadata, so meta and detected are
    // never both filled.
    std::vector<DocumentTables> detected;
    if (!meta)
        detected = SqliteCatalog::DetectDocumentTypes(connection_);

    auto differences = FindDifferences(meta, detected, tables);
    if (!differences.empty()) {
        if (!settings_.RecreateOnSchemaChange)
            throw SearchIndexSchemaMismatchException(std::move(differences), path, true);
        // After the drop, the local state must look like that of a file without an index. A stale
        // entry in tables would send a dropped table to EnsureKeyColumn instead of CreateTables,
        // and a stale meta would carry dropped types into the new metadata.
        DropSearchTables(meta, detected, tables);
        meta.reset();
        detected.clear();
        std::fill(tables.begin(), tables.end(), std::nullopt);
    }

    const auto configured = [&](std::string_view type) {
        return std::any_of(schemas_.begin(), schemas_.end(),
                           [&](const DocumentTypeSchema& s) { return NamesEqual(s.DocumentType, type); });
    };
    // Types that the file holds but the configuration does not name. They stay in the index, so
    // their tables must not overlap with those of a configured type. After a rebuild this list is
    // empty.
    std::vector<std::string> otherTypes;
    if (meta) {
        for (const auto& [type, fields] : meta->DocumentTypes)
            if (!configured(type))
                otherTypes.push_back(type);
    } else {
        for (const auto& found : detected)
            if (!configured(found.DocumentType))
                otherTypes.push_back(found.DocumentType);
    }
    if (auto collisions = FindTableNameCollisions(otherTypes); !collisions.empty())
        throw SearchIndexSchemaMismatchException(std::move(collisions), path, false);

    IndexMeta next;
    next.SchemaVersion = IndexMeta::CurrentSchemaVersion;
    next.Options = settings_.Options;
    next.ApplicationSchema = settings_.ApplicationSchema;
    next.WriterVersion = IndexMeta::CurrentWriterVersion();
    // Starting from the stored types keeps the unconfigured ones described. Without this, the
    // rewritten metadata would lose them although their tables remain.
    if (meta)
        next.DocumentTypes = meta->DocumentTypes;
    const auto record = [&](const std::string& type, std::vector<FieldConfig> fields) {
        // The old entry has to go first, because emplace would leave an existing one unchanged and
        // drop the new fields.
        next.DocumentTypes.erase(type);
        next.DocumentTypes.emplace(type, std::move(fields));
    };

    for (const auto& found : detected) {
        if (configured(found.DocumentType))
            continue;
        std::vector<FieldConfig> fields;
        // The tables reveal column names but no field settings, so each column is recorded with
        // weight 1 and both flags set.
        for (const auto& column : found.Columns)
            fields.push_back(FieldConfig{column, true, 1.0f, true});
        record(found.DocumentType, std::move(fields));
        EnsureKeyColumn(found.DataTable, found.HasKeyColumn);
    }
    // Configured types are recorded from the configuration even when their tables already exist.
    // FindDifferences compares field names but not weights, so a changed weight is accepted
    // without a rebuild and is stored here.
    for (std::size_t i = 0; i < schemas_.size(); ++i) {
        if (tables[i])
            EnsureKeyColumn(tables[i]->DataTable, tables[i]->HasKeyColumn);
        else
            CreateTables(schemas_[i]);
        record(schemas_[i].DocumentType, schemas_[i].Fields);
    }

    next.Write(connection_);
    transaction.Commit();

    // Set after the commit and built from the metadata just written, so it also covers types that
    // the file holds but this writer was not configured for.
    std::vector<std::string> types;
    for (const auto& [type, fields] : next.DocumentTypes)
        types.push_back(type);
    searchTableNames_ = SqliteIndexSchema::SearchTableNames(types);
}

// Lists what would require a rebuild; an empty result means the existing tables can be used as
// they are. Index-wide settings come first, then each configured type that has tables. It changes
// nothing, and the caller decides between refusing and dropping.
std::vector<std::string>
IndexWriter::FindDifferences(const std::optional<IndexMeta>& meta,
                             const std::vector<DocumentTables>& detected,
                             const std::vector<std::optional<DocumentTables>>& tables) const {
    const auto& options = settings_.Options;
    const auto& tag = settings_.ApplicationSchema;
    std::vector<std::string> differences;
    if (meta) {
        for (auto& text : options.DescribeDifferences(meta->Options))
            AddOnce(differences, std::move(text));
        // A missing tag and an empty one are different: they are reported as '(none)' and ''.
        if (meta->ApplicationSchema != tag)
            AddOnce(differences, "application schema: index='" + meta->ApplicationSchema.value_or("(none)") +
                                     "', configured='" + tag.value_or("(none)") + "'");
    } else if (!detected.empty()) {
        if (!options.IsVersion1Compatible())
            AddOnce(differences,
                    "the index has schema version 1 (tokenizer 'porter unicode61 remove_diacritics 2', "
                    "no prefix index, no CJK separation), the configured options differ");
        if (tag)
            AddOnce(differences, "application schema: index='(none)', configured='" + *tag + "'");
    }

    const std::string version1Tokenizer = "tokenize='" + IndexOptions::Default().Tokenizer() + "'";
    for (std::size_t i = 0; i < schemas_.size(); ++i) {
        // A type without tables is no difference, so adding a document type to the configuration
        // does not force a rebuild.
        if (!tables[i])
            continue;
        const auto& schema = schemas_[i];
        const auto& columns = tables[i]->Columns;
        std::vector<std::string> names;
        for (const auto& field : schema.Fields)
            names.push_back(field.Name);
        // Order counts as well as names: columns (title, body) against configured (body, title) is
        // a difference. The size test must come first, since std::equal with three iterators would
        // read past the end of a shorter names list.
        const bool sameFields = columns.size() == names.size() &&
                                std::equal(columns.begin(), columns.end(), names.begin(),
                                           [](const auto& a, const auto& b) { return NamesEqual(a, b); });
        if (!sameFields)
            AddOnce(differences, "fields of document type '" + schema.DocumentType + "': index=(" +
                                     Join(columns) + "), configured=(" + Join(names) + ")");
        // Without a metadata entry, nothing records the options the table was built with. It is
        // accepted only if the configured options are version 1 compatible and its own SQL names
        // the default tokenizer.
        const bool described = meta && meta->DocumentTypes.contains(schema.DocumentType);
        if (!described &&
            !(options.IsVersion1Compatible() && ContainsIgnoreCase(tables[i]->FtsSql, version1Tokenizer)))
            AddOnce(differences, "document type '" + schema.DocumentType +
                                     "' has no metadata and was not created with the default options");
    }
    return differences;
}

// Returns at most one message for each pair of an existing and a configured type, since the first
// shared table is enough to refuse the pair.
std::vector<std::string>
IndexWriter::FindTableNameCollisions(const std::vector<std::string>& otherTypes) const {
    std::vector<std::string> collisions;
    for (const auto& other : otherTypes) {
        const auto otherTables = SqliteIndexSchema::OwnTableNames(other);
        const NameSet owned(otherTables.begin(), otherTables.end());
        for (const auto& schema : schemas_) {
            for (const auto& table : SqliteIndexSchema::OwnTableNames(schema.DocumentType)) {
                if (owned.contains(table)) {
                    collisions.push_back("document type '" + schema.DocumentType +
                                         "' cannot be created: its table '" + table +
                                         "' belongs to document type '" + other + "' of the index");
                    break;
                }
            }
        }
    }
    return collisions;
}

// Removes the whole index, including types that are not configured. The names come from the
// metadata, the detected types and the configured types with tables, because a type can be missing
// from any one of these; seen keeps a type from being handled twice.
void IndexWriter::DropSearchTables(const std::optional<IndexMeta>& meta,
                                   const std::vector<DocumentTables>& detected,
                                   const std::vector<std::optional<DocumentTables>>& tables) {
    std::vector<std::string> types;
    NameSet seen;
    const auto add = [&](const std::string& type) {
        if (seen.insert(type).second)
            types.push_back(type);
    };
    if (meta)
        for (const auto& [type, fields] : meta->DocumentTypes)
            add(type);
    for (const auto& found : detected)
        add(found.DocumentType);
    for (std::size_t i = 0; i < schemas_.size(); ++i)
        if (tables[i])
            add(schemas_[i].DocumentType);

    // Only types whose tables are really ours go; a foreign table of the same name is never touched.
    for (const auto& type : types) {
        // Inspected afresh, because a type known only from the metadata has not been compared with
        // its tables yet.
        const auto inspection = SqliteCatalog::InspectDocumentType(connection_, type);
        if (inspection.State != DocumentTablesState::Valid)
            continue;
        connection_.Execute("DROP TABLE " + SqliteIndexSchema::QuoteIdentifier(inspection.Tables->FtsTable) +
                            "; DROP TABLE " +
                            SqliteIndexSchema::QuoteIdentifier(inspection.Tables->DataTable) + ";");
    }
    // IF EXISTS is needed because an index found by detection has no metadata table.
    connection_.Execute("DROP TABLE IF EXISTS " +
                        SqliteIndexSchema::QuoteIdentifier(SqliteIndexSchema::MetaTable));
}

// Creates the full-text table, the data table and the key index in one call. The caller must have
// established that the type has no tables, since none of the statements has IF NOT EXISTS.
void IndexWriter::CreateTables(const DocumentTypeSchema& schema) {
    std::string columns;
    // Each column keeps its trailing comma because the tokenize option always follows: title and
    // body give "title, body, tokenize=...", apart from the quoting.
    for (const auto& field : schema.Fields)
        columns += SqliteIndexSchema::QuoteIdentifier(field.Name) + ", ";
    const auto& options = settings_.Options;
    // The tokenizer and prefix texts are built from checked numbers only, so they are safe to quote here.
    std::string sql = "CREATE VIRTUAL TABLE " + schema.QuotedFtsTable + " USING fts5(" + columns +
                      "tokenize='" + options.Tokenizer() + "'";
    if (!options.PrefixLengths().empty())
        sql += ", prefix='" + options.Prefix() + "'";
    const std::string keyIndex =
        SqliteIndexSchema::QuoteIdentifier(SqliteIndexSchema::KeyIndexName(schema.DataTable));
    // The first characters close the fts5 argument list. doc_id is an INTEGER PRIMARY KEY and thus
    // SQLite's rowid. The partial unique index refuses a second document with the same key, while
    // documents without a key stay out of it and may be numerous.
    sql += "); CREATE TABLE " + schema.QuotedDataTable +
           " (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL, doc_key TEXT); " + "CREATE UNIQUE INDEX " +
           keyIndex + " ON " + schema.QuotedDataTable + " (doc_key) WHERE doc_key IS NOT NULL;";
    connection_.Execute(sql);
}

// Brings an existing data table to the layout that CreateTables gives a new one. Rows already
// present get a NULL key, so they cannot violate the unique index.
void IndexWriter::EnsureKeyColumn(const std::string& dataTable, bool hasKeyColumn) {
    const std::string table = SqliteIndexSchema::QuoteIdentifier(dataTable);
    const std::string keyIndex =
        SqliteIndexSchema::QuoteIdentifier(SqliteIndexSchema::KeyIndexName(dataTable));
    std::string sql;
    // SQLite has no IF NOT EXISTS for ADD COLUMN and fails on a column that exists, so the caller
    // passes what the inspection found. The index statement can be repeated and runs in both
    // cases.
    if (!hasKeyColumn)
        sql = "ALTER TABLE " + table + " ADD COLUMN doc_key TEXT; ";
    sql += "CREATE UNIQUE INDEX IF NOT EXISTS " + keyIndex + " ON " + table +
           " (doc_key) WHERE doc_key IS NOT NULL;";
    connection_.Execute(sql);
}

} // namespace Velmora::Search
