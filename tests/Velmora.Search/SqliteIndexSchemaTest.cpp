/*
 * Pins down the naming rules that tie document types, field names and SQLite table names together.
 * A document type is normalized first, table names are derived from it, and
 * DocumentTypeFromFtsTable goes the opposite way. Identifiers are limited to ASCII letters, digits
 * and underscores, with no leading digit, and are compared without regard to case while their
 * spelling is kept. Breaking input raises ArgumentError, which carries the name of the offending
 * parameter. The functions work on strings alone, so no database is opened.
 */
#include <Velmora.Search/SqliteIndexSchema.h>
#include <Velmora.Search/UsageErrors.h>
#include <gtest/gtest.h>

using namespace Velmora::Search;
namespace Schema = Velmora::Search::SqliteIndexSchema;

// Trimming comes before the pattern check, so outer blanks are accepted while the inner one in "a
// b" is refused. A type of nothing but blanks, tabs included, turns into "default".
TEST(SqliteIndexSchema, DocumentTypesAreTrimmedKeepCaseAndBlankIsDefault) {
    EXPECT_EQ(Schema::NormalizeDocumentType("  Article "), "Article");
    EXPECT_EQ(Schema::NormalizeDocumentType(""), "default");
    EXPECT_EQ(Schema::NormalizeDocumentType(" \t"), "default");
    try {
        Schema::NormalizeDocumentType("my-type");
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "'documentType' must match [A-Za-z_][A-Za-z0-9_]*.");
        EXPECT_EQ(error.ParamName(), "documentType");
    }
    for (const char* bad : {"1a", "a b", "ä", "a.b", "a;DROP"})
        EXPECT_THROW(Schema::ValidateIdentifier(bad, "x"), ArgumentError) << bad;
    for (const char* good : {"a", "_", "A_1", "_9z"})
        EXPECT_EQ(Schema::ValidateIdentifier(good, "x"), good);
}

// The default type uses short names without a type part, in any spelling and for an empty type.
// Other types keep their case: Article gives documents_Article_fts. KeyIndexName takes a data
// table's name, not a type.
TEST(SqliteIndexSchema, TableNamesOfDefaultAndOtherTypes) {
    for (const char* type : {"default", "DEFAULT", "Default", ""}) {
        EXPECT_EQ(Schema::FtsTableName(type), "documents_fts") << type;
        EXPECT_EQ(Schema::DataTableName(type), "documents") << type;
    }
    EXPECT_EQ(Schema::FtsTableName("Article"), "documents_Article_fts");
    EXPECT_EQ(Schema::DataTableName("Article"), "documents_Article_data");
    EXPECT_EQ(Schema::KeyIndexName("documents"), "ix_documents_doc_key");
}

TEST(SqliteIndexSchema, SearchableFieldNamesRefuseWhatFts5Reserves) {
    struct Case {
        std::string field;
        std::string type;
        std::string message;
    };
    // The third case passes an empty type, which counts as default, so DOCUMENTS_FTS collides with
    // documents_fts despite its case. Messages repeat the field as the caller wrote it.
    const Case cases[] = {
        {"rank", "default",
         "The field name 'rank' is reserved by SQLite FTS5 (rank and rowid cannot be searchable fields)."},
        {"RowId", "default",
         "The field name 'RowId' is reserved by SQLite FTS5 (rank and rowid cannot be searchable fields)."},
        {"DOCUMENTS_FTS", "",
         "The field name 'DOCUMENTS_FTS' is the name of the full text table of its document type and is "
         "reserved by SQLite FTS5."},
        {"documents_a_fts", "a",
         "The field name 'documents_a_fts' is the name of the full text table of its document type and is "
         "reserved by SQLite FTS5."},
        {"bad name", "default", "'fieldName' must match [A-Za-z_][A-Za-z0-9_]*."},
    };
    for (const auto& c : cases) {
        try {
            Schema::ValidateSearchableFieldName(c.field, c.type);
            ADD_FAILURE() << c.field;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.ParamName(), "fieldName");
        }
    }
    // The return value is the trimmed name, so callers should go on with it and not with their
    // input.
    EXPECT_EQ(Schema::ValidateSearchableFieldName(" title ", "default"), "title");
    // Another type's full-text table name is an ordinary field name.
    EXPECT_EQ(Schema::ValidateSearchableFieldName("documents_fts", "a"), "documents_fts");
    EXPECT_THROW(Schema::ValidateFieldName("  "), ArgumentError);
}

TEST(SqliteIndexSchema, QuotingDoublesInnerQuotesAndRefusesBlank) {
    EXPECT_EQ(Schema::QuoteIdentifier("documents"), "\"documents\"");
    EXPECT_EQ(Schema::QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    // Doubling the inner quote keeps the whole text inside one identifier, so the semicolon and
    // the DROP after it are part of a name and not a second statement.
    EXPECT_EQ(Schema::QuoteIdentifier("x\"; DROP TABLE t; --"), "\"x\"\"; DROP TABLE t; --\"");
    try {
        Schema::QuoteIdentifier(" ");
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "identifier");
    }
}

TEST(SqliteIndexSchema, DocumentTypeFromFtsTableName) {
    // The prefix and the ending match in any case, and the part between them keeps its spelling.
    // FTS5's side tables, such as documents_Article_fts_config, do not end in _fts and give no
    // type. Neither does documents__fts, whose type part would be empty, nor a-b, which is no
    // identifier.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"documents_fts", "default"},         {"DOCUMENTS_FTS", "default"},
        {"documents_Article_fts", "Article"}, {"DOCUMENTS_x_FTS", "x"},
        {"documents", std::nullopt},          {"documents_Article_data", std::nullopt},
        {"documents_fts_data", std::nullopt}, {"documents_Article_fts_config", std::nullopt},
        {"documents__fts", std::nullopt},     {"documents_a-b_fts", std::nullopt},
    };
    for (const auto& [table, type] : cases)
        EXPECT_EQ(Schema::DocumentTypeFromFtsTable(table), type) << table;
}

TEST(SqliteIndexSchema, OwnTablesOfTypesIgnoreCase) {
    // Seven tables per type: the full-text table, the data table and the five side tables FTS5
    // creates for its index.
    EXPECT_EQ(Schema::OwnTableNames("a"),
              (std::vector<std::string>{"documents_a_fts", "documents_a_data", "documents_a_fts_data",
                                        "documents_a_fts_idx", "documents_a_fts_content",
                                        "documents_a_fts_docsize", "documents_a_fts_config"}));
    const auto names = Schema::SearchTableNames({"default", "A"});
    // One shared search_meta table plus seven for each of the two types makes 15. The set itself
    // compares without case, as the lookups in other spellings show.
    EXPECT_EQ(names.size(), 1u + 7u + 7u);
    EXPECT_TRUE(names.contains("SEARCH_META"));
    EXPECT_TRUE(names.contains("documents_a_fts_docsize"));
    EXPECT_TRUE(names.contains("Documents"));
}
