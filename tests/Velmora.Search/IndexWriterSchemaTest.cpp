/*
 * Checks what opening a writer does to the file: it creates the tables of a new index, upgrades a
 * version 1 file in place, accepts a matching schema, and refuses or rebuilds one that differs.
 * Most tests first prepare a file with a writer or with plain SQL, then open a writer on it with
 * other settings, and finally read the tables through a separate raw connection. Refusals are
 * paired with a catalog snapshot where the file must stay unchanged. Differences can be resolved
 * by recreating the search tables, while conflicts with foreign tables cannot, and the two kinds
 * of message differ in their ending.
 */
#include "IndexFiles.h"

#include <Velmora.Search/SearchIndexException.h>
#include <Velmora.Search/UsageErrors.h>
#include <cmath>
#include <fstream>

using namespace Velmora::Search;
using namespace IndexFiles;

namespace {

// Starts with a space because it is appended directly after the full stop that ends the list of
// differences.
const std::string Hint =
    " Use IndexWriterBuilder.RecreateOnSchemaChange() to drop and rebuild the search tables.";
const std::string Mismatch = "The existing search index does not match the configured schema: ";

/// A file written by the first version of the library: no metadata, no key column.
void MakeVersion1(const std::string& path) {
    // The tokenizer clause has to equal the one of the default options, since a version 1 file has
    // no metadata and can only be taken over when the configured options would have produced the
    // same table.
    RawDb(path).Exec(
        "CREATE VIRTUAL TABLE documents_fts USING fts5(title, body, "
        "tokenize='porter unicode61 remove_diacritics 2');"
        "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
        "INSERT INTO documents_fts (rowid, title, body) VALUES (1, 'Ginseng', 'root'), (2, 'Ginger', "
        "'spice');"
        "INSERT INTO documents VALUES (1, '{\"title\":\"Ginseng\"}'), (2, '{\"title\":\"Ginger\"}');");
}

// The writer is a local, so it is gone when the function returns and the caller can open the file
// again. The document is written outside a batch and needs no separate commit.
void WriteOne(const IndexWriterSettings& settings, const FieldLists& fields, const std::string& key) {
    IndexWriter writer(settings, fields, "");
    writer.NewDocument().SetField("title", "Ginseng " + key).SetField("body", "root").WithKey(key).Upsert();
}

} // namespace

TEST(IndexWriterSchema, NewFileGetsTablesKeyIndexAndMetadata) {
    TempFolder folder;
    const auto path = folder.File("sub/dir/search.db");
    auto settings = Settings(path, IndexOptions(false, DiacriticsRemoval::Full, {2, 3}, true));
    settings.Directory = folder.File("sub/dir");
    settings.ApplicationSchema = "shelf-7";
    {
        // The last argument names the type as "article" although it is configured as "Article":
        // document types are matched without regard to case.
        const IndexWriter writer(
            settings, {{"Article", {Field("names", 5, false), Field("text")}}, {"default", {Field("x")}}},
            "article");
        // The set also covers the shadow tables that FTS5 creates beside its virtual table, such
        // as the one ending in _config, and it is asked here in lower case for a type configured
        // as "Article".
        EXPECT_TRUE(writer.SearchTableNames().contains("documents_article_fts_config"));
        EXPECT_TRUE(writer.SearchTableNames().contains("search_meta"));
        EXPECT_FALSE(writer.SearchTableNames().contains("other"));
    }
    RawDb db(path);
    // CJK separation is switched on in the options but leaves no trace in this statement: it
    // changes the text before it is written, not the tokenizer.
    EXPECT_EQ(db.Scalar("SELECT sql FROM sqlite_master WHERE name = 'documents_Article_fts'"),
              "CREATE VIRTUAL TABLE \"documents_Article_fts\" USING fts5(\"names\", \"text\", "
              "tokenize='unicode61 remove_diacritics 2', prefix='2 3')");
    // The index is partial: documents without a key stay out of it, so uniqueness binds keyed
    // documents alone.
    EXPECT_EQ(
        db.Scalar("SELECT sql FROM sqlite_master WHERE name = 'ix_documents_doc_key'"),
        "CREATE UNIQUE INDEX \"ix_documents_doc_key\" ON \"documents\" (doc_key) WHERE doc_key IS NOT NULL");
    // "doctype.Article" sorts before "doctype.default" because SQLite compares bytes by default
    // and capitals come first. The metadata holds name and weight; the false given for "names" is
    // not recorded, so it is no part of the schema that is compared.
    EXPECT_EQ(db.Rows("SELECT key, value FROM search_meta WHERE key LIKE 'doctype.%' ORDER BY key"),
              (std::vector<std::string>{"doctype.Article|{\"fields\":[{\"name\":\"names\",\"weight\":5},{"
                                        "\"name\":\"text\",\"weight\":1}]}",
                                        "doctype.default|{\"fields\":[{\"name\":\"x\",\"weight\":1}]}"}));
    EXPECT_EQ(db.Scalar("SELECT value FROM search_meta WHERE key = 'application_schema'"), "shelf-7");
    EXPECT_EQ(db.Scalar("SELECT value FROM search_meta WHERE key = 'writer_version'"),
              *IndexMeta::CurrentWriterVersion());
}

TEST(IndexWriterSchema, DifferencesRefuseTheFileUnchangedWithTheRecreateHint) {
    struct Case {
        const char* name;
        IndexOptions options;
        std::optional<std::string> tag;
        FieldLists fields;
        std::string difference;
    };
    // Each case departs from the first writer's settings in one point, so exactly one difference
    // is expected. Column order counts as a difference too: (title, body) and (body, title) hold
    // the same fields but do not match.
    const Case cases[] = {
        {"prefix", IndexOptions(true, DiacriticsRemoval::Full, {2}, false), std::nullopt, TitleAndBody(),
         "prefix index: index='', configured='2'"},
        {"stemming", IndexOptions(false, DiacriticsRemoval::Full, {}, false), std::nullopt, TitleAndBody(),
         "stemming: index=on, configured=off"},
        {"tag", IndexOptions(), "v2", TitleAndBody(), "application schema: index='(none)', configured='v2'"},
        {"reordered",
         IndexOptions(),
         std::nullopt,
         {{"default", {Field("body"), Field("title")}}},
         "fields of document type 'default': index=(title, body), configured=(body, title)"},
        {"added field",
         IndexOptions(),
         std::nullopt,
         {{"default", {Field("title"), Field("body"), Field("more")}}},
         "fields of document type 'default': index=(title, body), configured=(title, body, more)"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto path = folder.File("search.db");
        WriteOne(Settings(path), TitleAndBody(), "k1");
        // Taken after the first writer has closed and before the refused one opens, so a later
        // deviation can only come from the refused attempt.
        const auto before = CatalogOf(path);
        auto settings = Settings(path, c.options);
        settings.ApplicationSchema = c.tag;
        try {
            IndexWriter writer(settings, c.fields, "");
            ADD_FAILURE() << c.name;
        } catch (const SearchIndexSchemaMismatchException& error) {
            // The parts join to one sentence and the hint, for example "...configured schema:
            // stemming: index=on, configured=off. Use
            // IndexWriterBuilder.RecreateOnSchemaChange()...".
            EXPECT_EQ(error.what(), Mismatch + c.difference + "." + Hint) << c.name;
            EXPECT_EQ(error.DatabasePath(), path);
        }
        EXPECT_EQ(CatalogOf(path), before) << c.name;

        // Asked to, the writer rebuilds the tables empty instead.
        settings.RecreateOnSchemaChange = true;
        { const IndexWriter writer(settings, c.fields, ""); }
        RawDb db(path);
        // The first writer left one document, so a count of 0 tells a real rebuild from a file
        // that was merely accepted.
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents"), "0") << c.name;
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents_fts"), "0") << c.name;
        { const IndexWriter writer(settings, c.fields, ""); }
    }
}

TEST(IndexWriterSchema, ChangedWeightsOpenAndAreRecorded) {
    TempFolder folder;
    const auto path = folder.File("search.db");
    WriteOne(Settings(path), TitleAndBody(), "k1");
    { const IndexWriter writer(Settings(path), {{"default", {Field("title", 0), Field("body", 7.5f)}}}, ""); }
    // Weights are not part of the FTS5 table definition, so a change needs no rebuild. The new
    // values reach the metadata by opening the writer alone; no document is written in between.
    RawDb db(path);
    EXPECT_EQ(db.Scalar("SELECT value FROM search_meta WHERE key = 'doctype.default'"),
              "{\"fields\":[{\"name\":\"title\",\"weight\":0},{\"name\":\"body\",\"weight\":7.5}]}");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents"), "1");
}

TEST(IndexWriterSchema, Version1FileIsUpgradedInPlace) {
    TempFolder folder;
    const auto path = folder.File("search.db");
    MakeVersion1(path);
    {
        // RecreateOnSchemaChange is not set here: the default options match what version 1 used,
        // so the constructor adds the key column, the index and the metadata without dropping
        // anything.
        IndexWriter writer(Settings(path), TitleAndBody(), "");
        writer.NewDocument().SetField("title", "Licorice").WithKey("k3").Upsert();
    }
    RawDb db(path);
    // The old rows keep their ids and get NULL as key, since version 1 stored none; the new
    // document continues with id 3.
    EXPECT_EQ(db.Rows("SELECT doc_id, doc_key FROM documents ORDER BY doc_id"),
              (std::vector<std::string>{"1|NULL", "2|NULL", "3|k3"}));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'ginseng'"), "1");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'ix_documents_doc_key'"), "1");
    EXPECT_EQ(db.Scalar("SELECT value FROM search_meta WHERE key = 'schema_version'"), "2");
}

TEST(IndexWriterSchema, Version1FileWithOtherOptionsOrATagIsADifference) {
    struct Case {
        IndexOptions options;
        std::optional<std::string> tag;
        std::vector<std::string> differences;
    };
    // Without metadata the options of a version 1 file cannot be listed one by one, so a deviation
    // is reported as a single line that names the fixed version 1 options.
    const std::string version1 =
        "the index has schema version 1 (tokenizer 'porter unicode61 remove_diacritics 2', "
        "no prefix index, no CJK separation), the configured options differ";
    const std::string noMeta =
        "document type 'default' has no metadata and was not created with the default options";
    // The first case yields two lines, one for the options and one for the type that cannot be
    // taken over. The second keeps the default options, so only the tag differs.
    const Case cases[] = {
        {IndexOptions(true, DiacriticsRemoval::Full, {}, true), std::nullopt, {version1, noMeta}},
        {IndexOptions(), "shelf", {"application schema: index='(none)', configured='shelf'"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto path = folder.File("search.db");
        MakeVersion1(path);
        auto settings = Settings(path, c.options);
        settings.ApplicationSchema = c.tag;
        try {
            IndexWriter writer(settings, TitleAndBody(), "");
            ADD_FAILURE();
        } catch (const SearchIndexSchemaMismatchException& error) {
            // The vectors are compared whole, so the order of the differences is checked along
            // with their text.
            EXPECT_EQ(error.Differences(), c.differences);
        }
    }
}

TEST(IndexWriterSchema, ForeignAndBrokenTablesAreConflictsAndTheFileStaysAsItWas) {
    struct Case {
        const char* name;
        std::string sql;
        std::string conflict;
    };
    // In the first case only the data table's name is taken. In the second both names are present
    // and the columns fit, yet the full text table belongs to another module, so matching names
    // alone must not be enough.
    const Case cases[] = {
        {"foreign documents",
         "CREATE TABLE documents (id INTEGER, name TEXT); INSERT INTO documents VALUES (1, 'x');",
         "table 'documents' exists without its full text table 'documents_fts' (foreign table?)"},
        {"FTS4",
         "CREATE VIRTUAL TABLE documents_fts USING fts4(title, body);"
         "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);",
         "table 'documents_fts' is not an FTS5 table (foreign table?)"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto path = folder.File("search.db");
        RawDb(path).Exec(c.sql);
        const auto before = CatalogOf(path);
        // Recreating must not get past a conflict, because it would drop tables that belong to
        // someone else. Both settings therefore have to give the same refusal.
        for (const bool recreate : {false, true}) {
            auto settings = Settings(path);
            settings.RecreateOnSchemaChange = recreate;
            try {
                IndexWriter writer(settings, TitleAndBody(), "");
                ADD_FAILURE() << c.name;
            } catch (const SearchIndexSchemaMismatchException& error) {
                // The message ends after the full stop, without the hint, as recreating would not
                // help here.
                EXPECT_EQ(error.what(), Mismatch + c.conflict + ".") << c.name;
            }
            EXPECT_EQ(CatalogOf(path), before) << c.name;
        }
    }
}

TEST(IndexWriterSchema, RecreateNeverDropsForeignTables) {
    TempFolder folder;
    const auto path = folder.File("search.db");
    WriteOne(Settings(path), TitleAndBody(), "k1");
    RawDb(path).Exec("CREATE TABLE shelf_items (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO shelf_items "
                     "VALUES (1, 'a');");
    // The prefix length 3 differs from the file written above; without a difference the writer
    // would have no reason to rebuild and the test would show nothing.
    auto settings = Settings(path, IndexOptions(true, DiacriticsRemoval::Full, {3}, false));
    settings.RecreateOnSchemaChange = true;
    { const IndexWriter writer(settings, TitleAndBody(), ""); }
    RawDb db(path);
    EXPECT_EQ(db.Scalar("SELECT name FROM shelf_items"), "a");
    // The new prefix in the metadata confirms that the rebuild took place, so the surviving
    // foreign table was really exposed to it.
    EXPECT_EQ(db.Scalar("SELECT value FROM search_meta WHERE key = 'prefix'"), "3");
}

TEST(IndexWriterSchema, AnAdditionalTypeGetsOnlyItsOwnTables) {
    TempFolder folder;
    const auto path = folder.File("search.db");
    WriteOne(Settings(path), TitleAndBody(), "k1");
    { const IndexWriter writer(Settings(path), {{"notes", {Field("text")}}}, "notes"); }
    RawDb db(path);
    // The second writer configures "notes" alone. A type that is in the file but not in the
    // configuration is no difference, and its documents stay.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents"), "1");
    EXPECT_EQ(db.Rows("SELECT key FROM search_meta WHERE key LIKE 'doctype.%' ORDER BY key"),
              (std::vector<std::string>{"doctype.default", "doctype.notes"}));
    // The other type's tables stay when a later writer configures only the first again.
    { const IndexWriter writer(Settings(path), TitleAndBody(), ""); }
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'documents_notes_fts'"), "1");
}

TEST(IndexWriterSchema, TypesThatShareATableAreRefused) {
    TempFolder folder;
    const auto path = folder.File("search.db");
    try {
        // Type 'a' has the full text table documents_a_fts, for which FTS5 creates the shadow
        // table documents_a_fts_data. Type 'a_fts' names its own data table documents_a_fts_data,
        // so both want the same name.
        IndexWriter writer(Settings(path), {{"a", {Field("x")}}, {"a_fts", {Field("y")}}}, "");
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(),
                     "The document types 'a' and 'a_fts' cannot be used together: both need the table "
                     "'documents_a_fts_data'.");
        EXPECT_EQ(error.ParamName(), "fieldsByDocumentType");
    }
    // The clash follows from the configuration alone and is found before the database file is
    // created.
    EXPECT_FALSE(fs::exists(path));

    // The same clash with a type that is already in the index.
    { const IndexWriter writer(Settings(path), {{"a_fts", {Field("y")}}}, ""); }
    const auto before = CatalogOf(path);
    try {
        IndexWriter writer(Settings(path), {{"a", {Field("x")}}}, "");
        ADD_FAILURE();
    } catch (const SearchIndexSchemaMismatchException& error) {
        // One side of the clash is now in the file, so it is reported as a schema mismatch instead
        // of an argument error. It is a conflict, hence no recreate hint.
        EXPECT_EQ(error.what(), Mismatch +
                                    "document type 'a' cannot be created: its table 'documents_a_fts_data' "
                                    "belongs to document type 'a_fts' of the index.");
    }
    EXPECT_EQ(CatalogOf(path), before);
}

TEST(IndexWriterSchema, ConfigurationChecks) {
    struct Case {
        const char* name;
        FieldLists fields;
        std::string message;
        std::string param;
    };
    // In the duplicate case both "Title" and "X" occur twice, ignoring case. The error names the
    // first repeated field in the spelling of its first occurrence, 'Title'.
    const Case cases[] = {
        {"none", {}, "At least one document type must be configured.", "fieldsByDocumentType"},
        {"no fields",
         {{"a", {}}},
         "At least one document type with searchable fields must be configured.",
         "fieldsByDocumentType"},
        {"nothing searchable",
         {{"a", {FieldConfig{"x", false}}}},
         "Document type 'a' must contain at least one searchable field.",
         "fields"},
        {"duplicate",
         {{"a", {Field("Title"), Field("x"), Field("title"), Field("X")}}},
         "Duplicate field 'Title' in document type 'a'.",
         "fields"},
        {"weight",
         {{"a", {Field("x", -0.5f)}}},
         "Weights must be finite and >= 0 (0 = matches in the field add nothing to the score).",
         "fields"},
        {"reserved",
         {{"a", {Field("rowid")}}},
         "The field name 'rowid' is reserved by SQLite FTS5 (rank and rowid cannot be searchable fields).",
         "fieldName"},
    };
    for (const auto& c : cases) {
        try {
            // A static function that needs neither a file nor settings, so these rules can be
            // checked before a database is touched.
            IndexWriter::BuildSchemas(c.fields);
            ADD_FAILURE() << c.name;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.what(), c.message) << c.name;
            EXPECT_EQ(error.ParamName(), c.param) << c.name;
        }
    }
    // Fields that are not searchable are no columns; a later entry of the same type replaces the earlier one.
    const auto schemas = IndexWriter::BuildSchemas({{"a", {Field("x")}},
                                                    {"B", {FieldConfig{"meta", false}, Field("y")}},
                                                    {" A ", {Field("z")}},
                                                    {"c", {}}});
    // Four entries give two schemas: " A " replaces "a", and "c" is skipped because it has no
    // fields. An empty field list is an error only when no configured type has fields.
    ASSERT_EQ(schemas.size(), 2u);
    // Type names are trimmed and compared without case. The later entry gives the spelling and the
    // fields but takes the place of the earlier one, ahead of "B".
    EXPECT_EQ(schemas[0].DocumentType, "A");
    EXPECT_EQ(schemas[0].Fields, std::vector<FieldConfig>{Field("z")});
    EXPECT_EQ(schemas[1].QuotedFtsTable, "\"documents_B_fts\"");
    EXPECT_EQ(schemas[1].QuotedDataTable, "\"documents_B_data\"");
    EXPECT_EQ(schemas[1].Fields, std::vector<FieldConfig>{Field("y")});
}

TEST(IndexWriterSchema, WeightCheck) {
    // Negative zero passes because it compares equal to zero, and there is no upper limit below
    // infinity that 1e30 would hit.
    for (const float good : {0.0f, -0.0f, 1.0f, 1e30f})
        EXPECT_EQ(IndexWriter::ValidateWeight(good, "w"), good);
    // NaN needs a check of its own: it compares false with everything, so a test for weights below
    // zero would let it through.
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY, -0.5f}) {
        try {
            IndexWriter::ValidateWeight(bad, "weight");
            ADD_FAILURE() << bad;
        } catch (const ArgumentOutOfRange& error) {
            // The second argument is used solely to name the parameter in the error, so callers
            // can pass the name their own users know.
            EXPECT_EQ(error.ParamName(), "weight");
        }
    }
}

TEST(IndexWriterSchema, UnreadableMetadataOrNewerVersionRefuseTheFile) {
    TempFolder folder;
    const auto path = folder.File("search.db");
    WriteOne(Settings(path), TitleAndBody(), "k1");
    // The writer records schema version 2, so 3 stands for a file made by a newer one.
    RawDb(path).Exec("UPDATE search_meta SET value = '3' WHERE key = 'schema_version'");
    EXPECT_THROW(IndexWriter(Settings(path), TitleAndBody(), ""), SearchIndexVersionException);
    RawDb(path).Exec("UPDATE search_meta SET value = 'x' WHERE key = 'schema_version'");
    auto settings = Settings(path);
    // Even with recreation allowed, a version that cannot be read is refused: the writer cannot
    // tell what it would be dropping. The document count below confirms that the data is still
    // there.
    settings.RecreateOnSchemaChange = true;
    EXPECT_THROW(IndexWriter(settings, TitleAndBody(), ""), SearchIndexFormatException);
    EXPECT_EQ(RawDb(path).Scalar("SELECT count(*) FROM documents"), "1");
}

TEST(IndexWriterSchema, FileThatIsNoDatabaseFailsAndWriteAheadLogIsSwitchedOn) {
    TempFolder folder;
    const auto text = folder.File("notes.txt");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the writer opens it. The content matters, since SQLite takes an empty file for a
    // new database.
    std::ofstream(text) << std::string(200, 'x');
    EXPECT_EQ(MessageOf<SearchIndexFormatException>([&] { IndexWriter(Settings(text), TitleAndBody(), ""); }),
              "The file '" + text + "' is a damaged SQLite database.");

    auto settings = Settings(folder.File("wal.db"));
    settings.WriteAheadLog = true;
    { const IndexWriter writer(settings, TitleAndBody(), ""); }
    // Write-ahead logging is stored in the database file itself, so a fresh connection reports it
    // after the writer has closed.
    EXPECT_EQ(RawDb(folder.File("wal.db")).Scalar("PRAGMA journal_mode"), "wal");
}
