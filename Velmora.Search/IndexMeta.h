#pragma once

#include "Velmora.Search/FieldConfig.h"
#include "Velmora.Search/IndexOptions.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/SqliteConnection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Search {

/// The metadata of an index file, kept as key/value rows in the table "search_meta": layout version,
/// tokenizer options, the owning application's schema tag, the writing library's version, and the
/// searchable fields with their weights per document type. A file without the table is an index of
/// schema version 1.
struct IndexMeta {
    static constexpr std::int32_t CurrentSchemaVersion = 2;

    std::int32_t SchemaVersion = CurrentSchemaVersion;
    IndexOptions Options;
    std::optional<std::string> ApplicationSchema;
    std::optional<std::string> WriterVersion;
    /// Searchable fields per document type, in the column order of the type's full-text table.
    std::map<std::string, std::vector<FieldConfig>, NameLess> DocumentTypes;

    /// The library's version text up to the first "+".
    static const std::optional<std::string>& CurrentWriterVersion();

    /// The validated metadata, or nothing when the file has no "search_meta" table. Runs in the
    /// caller's transaction; `databasePath` is used only in the errors.
    static std::optional<IndexMeta> Read(const SqliteConnection& connection, const std::string& databasePath);
    /// Replaces the metadata rows by these values in the caller's transaction; other rows stay.
    void Write(const SqliteConnection& connection) const;

    /// The JSON of one "doctype." row.
    static std::string DocumentTypeJson(const std::vector<FieldConfig>& fields);
};

} // namespace Velmora::Search
