#pragma once

#include "Velmora.Search/NameComparison.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The naming rules of the index tables. Every table and column name that the engine puts into SQL is
// validated by these rules and quoted by QuoteIdentifier; values always travel as parameters.
namespace Velmora::Search::SqliteIndexSchema {

inline constexpr std::string_view DefaultDocumentType = "default";
inline constexpr std::string_view MetaTable = "search_meta";
/// The shadow tables FTS5 keeps for a full-text table, in the order the writer claims them.
inline constexpr std::string_view ShadowSuffixes[] = {"data", "idx", "content", "docsize", "config"};

/// Blank gives "default"; otherwise the trimmed name, which must be an identifier ("documentType").
std::string NormalizeDocumentType(std::string_view documentType);
/// Blank gives "default"; any other name must be an identifier as it stands, untrimmed ("documentType").
std::string DocumentTypeAsGiven(std::string_view documentType);
/// The value unchanged when it matches [A-Za-z_][A-Za-z0-9_]*; else an ArgumentError for argumentName.
std::string ValidateIdentifier(std::string_view value, const std::string& argumentName);
bool IsIdentifier(std::string_view value);
/// The trimmed name; blank or no identifier (bytes that are no UTF-8 included) fails for "fieldName".
std::string ValidateFieldName(std::string_view fieldName);
/// ValidateFieldName, and not a name that FTS5 reserves in the type's full-text table.
std::string ValidateSearchableFieldName(std::string_view fieldName, std::string_view documentType);

std::string FtsTableName(std::string_view documentType);
std::string DataTableName(std::string_view documentType);
std::string KeyIndexName(std::string_view dataTableName);

/// The identifier in double quotes, inner double quotes doubled; blank fails for "identifier".
std::string QuoteIdentifier(std::string_view identifier);

/// The document type a full-text table's name stands for, as spelled in the name, or nothing.
std::optional<std::string> DocumentTypeFromFtsTable(std::string_view tableName);

/// "search_meta" and each type's full-text, data and shadow tables.
NameSet SearchTableNames(const std::vector<std::string>& documentTypes);
/// The tables one document type owns (without "search_meta"), in claiming order: full-text table,
/// data table, then the shadow tables.
std::vector<std::string> OwnTableNames(std::string_view documentType);

} // namespace Velmora::Search::SqliteIndexSchema
