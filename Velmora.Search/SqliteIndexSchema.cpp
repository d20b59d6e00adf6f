/*
 * Checks the names of document types and fields and builds from them the table and index names
 * that go into SQL. FtsTableName and DataTableName first pass the type through
 * NormalizeDocumentType, so blank text and "default" lead to the same tables and an invalid type
 * throws before a name is built. DocumentTypeFromFtsTable reads a type back out of a table name,
 * so it and FtsTableName must follow the same pattern.
 */
#include "Velmora.Search/SqliteIndexSchema.h"

#include "Velmora.Core/Text.h"
#include "Velmora.Search/UsageErrors.h"

namespace Velmora::Search::SqliteIndexSchema {

namespace {

bool IsIdentifierStart(char c) {
    return Core::Text::IsAsciiLetter(c) || c == '_';
}
bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

[[noreturn]] void NotAnIdentifier(const std::string& argumentName) {
    throw ArgumentError("'" + argumentName + "' must match [A-Za-z_][A-Za-z0-9_]*.", argumentName);
}

// A name that is no UTF-8 cannot be trimmed; it is no identifier either, and the caller learns that
// instead of a text error.
void RequireUtf8(std::string_view value, const std::string& argumentName) {
    if (!Core::Text::IsValidUtf8(value))
        NotAnIdentifier(argumentName);
}

bool IsDefault(std::string_view normalizedType) {
    return NamesEqual(normalizedType, DefaultDocumentType);
}

} // namespace

bool IsIdentifier(std::string_view value) {
    // The empty test comes first because front() must not be called on an empty view. "_a1"
    // passes, "1a" fails at its first character and "a-b" fails in the loop.
    if (value.empty() || !IsIdentifierStart(value.front()))
        return false;
    for (const char c : value)
        if (!IsIdentifierPart(c))
            return false;
    return true;
}

std::string ValidateIdentifier(std::string_view value, const std::string& argumentName) {
    if (!IsIdentifier(value))
        NotAnIdentifier(argumentName);
    return std::string(value);
}

std::string NormalizeDocumentType(std::string_view documentType) {
    RequireUtf8(documentType, "documentType");
    if (IsBlank(documentType))
        return std::string(DefaultDocumentType);
    // Only outer white space is forgiven: " article " becomes "article", while "my type" still
    // throws for its inner space.
    return ValidateIdentifier(Core::Text::Trim(documentType), "documentType");
}

std::string DocumentTypeAsGiven(std::string_view documentType) {
    RequireUtf8(documentType, "documentType");
    return IsBlank(documentType) ? std::string(DefaultDocumentType)
                                 : ValidateIdentifier(documentType, "documentType");
}

std::string ValidateFieldName(std::string_view fieldName) {
    RequireUtf8(fieldName, "fieldName");
    if (IsBlank(fieldName))
        throw BlankArgument("fieldName");
    return ValidateIdentifier(Core::Text::Trim(fieldName), "fieldName");
}

std::string ValidateSearchableFieldName(std::string_view fieldName, std::string_view documentType) {
    std::string name = ValidateFieldName(fieldName);
    if (NamesEqual(name, "rank") || NamesEqual(name, "rowid"))
        throw ArgumentError("The field name '" + name +
                                "' is reserved by SQLite FTS5 (rank and rowid cannot be searchable fields).",
                            "fieldName");
    // An FTS5 table has a hidden column named after the table itself, so a field of that name
    // would clash. For the type "article" the refused name is "documents_article_fts".
    if (NamesEqual(name, FtsTableName(documentType)))
        throw ArgumentError(
            "The field name '" + name +
                "' is the name of the full text table of its document type and is reserved by "
                "SQLite FTS5.",
            "fieldName");
    return name;
}

std::string FtsTableName(std::string_view documentType) {
    const std::string type = NormalizeDocumentType(documentType);
    return IsDefault(type) ? "documents_fts" : "documents_" + type + "_fts";
}

std::string DataTableName(std::string_view documentType) {
    const std::string type = NormalizeDocumentType(documentType);
    return IsDefault(type) ? "documents" : "documents_" + type + "_data";
}

std::string KeyIndexName(std::string_view dataTableName) {
    return "ix_" + std::string(dataTableName) + "_doc_key";
}

std::string QuoteIdentifier(std::string_view identifier) {
    if (IsBlank(identifier))
        throw BlankArgument("identifier");
    std::string quoted = "\"";
    for (const char c : identifier) {
        // A quote inside would end the identifier early, so a"b comes out as "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> DocumentTypeFromFtsTable(std::string_view tableName) {
    if (NamesEqual(tableName, "documents_fts"))
        return std::string(DefaultDocumentType);
    constexpr std::string_view prefix = "documents_";
    constexpr std::string_view suffix = "_fts";
    // Prefix and suffix take 14 characters, so a name needs at least 15 to hold a type, as
    // "documents_x_fts" does. The test also keeps the subtractions below from wrapping around.
    if (tableName.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    if (!NamesEqual(tableName.substr(0, prefix.size()), prefix) ||
        !NamesEqual(tableName.substr(tableName.size() - suffix.size()), suffix))
        return std::nullopt;
    const auto type = tableName.substr(prefix.size(), tableName.size() - prefix.size() - suffix.size());
    if (!IsIdentifier(type))
        return std::nullopt;
    return std::string(type);
}

std::vector<std::string> OwnTableNames(std::string_view documentType) {
    const std::string fts = FtsTableName(documentType);
    std::vector<std::string> names{fts, DataTableName(documentType)};
    // Shadow names extend the full-text name, not the data table's: for "article" they run from
    // "documents_article_fts_data" to "documents_article_fts_config", beside the data table
    // "documents_article_data".
    for (const auto suffix : ShadowSuffixes)
        names.push_back(fts + "_" + std::string(suffix));
    return names;
}

NameSet SearchTableNames(const std::vector<std::string>& documentTypes) {
    // The meta table belongs to no single type, so it goes in first and is there even for an empty
    // list.
    NameSet names{std::string(MetaTable)};
    for (const auto& type : documentTypes)
        for (auto& name : OwnTableNames(type))
            names.insert(std::move(name));
    return names;
}

} // namespace Velmora::Search::SqliteIndexSchema
