/*
 * Checks how the search_meta table of an index file is turned into an IndexMeta and back. The
 * fixture holds one library connection to a temporary file, while the tests arrange the table
 * through short-lived raw connections to that file and then call Read. The reading tests go from
 * the version row over the option rows to the JSON rows of the document types, and fix which bad
 * values are refused and which fall back to a default. The writing test replaces existing rows,
 * compares the table as a whole and finally reads it back.
 */
#include "IndexFiles.h"

#include <Velmora.Search/IndexMeta.h>
#include <Velmora.Search/SearchIndexException.h>
#include <Velmora.Search/SqliteError.h>

using namespace Velmora::Search;
using namespace IndexFiles;

namespace {

// GoogleTest makes a new fixture object for each test, so each one starts with its own folder and
// a file without tables.
class IndexMetaFile : public ::testing::Test {
protected:
    IndexMetaFile() : path_(folder_.File("index.db")), connection_(Connect()) {}

    // Uses path_, which must therefore be set before this runs. The file is created if it is
    // missing.
    SqliteConnection Connect() {
        return SqliteConnection::Open(
            SqliteConnectionSettings{path_, SqliteOpenMode::ReadWriteCreate, false});
    }
    /// A metadata table holding exactly these rows.
    void Rows(const std::vector<std::pair<std::string, std::string>>& rows) {
        // A connection of its own, closed when this method returns. Each statement commits by
        // itself, so the rows are in the file before the test calls Read.
        RawDb db(path_);
        // The key column is not unique here, so a test can store the same key twice. Dropping the
        // old table lets one test call this again for each of its cases.
        db.Exec("DROP TABLE IF EXISTS search_meta; CREATE TABLE search_meta (key TEXT, value TEXT);");
        for (const auto& [key, value] : rows) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db.Handle(), "INSERT INTO search_meta VALUES (?, ?)", -1, &statement, nullptr);
            // Bound values need no quoting, so JSON and odd texts arrive unchanged.
            // SQLITE_TRANSIENT makes SQLite take its own copy.
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
    }
    // Empty when the file has no search_meta table; bad content is reported by exceptions instead.
    std::optional<IndexMeta> Read() { return IndexMeta::Read(connection_, path_); }

    // The order of these members matters. The folder must exist before the path is formed, and the
    // path before the connection opens; on destruction the connection closes before the folder is
    // deleted.
    TempFolder folder_;
    std::string path_;
    SqliteConnection connection_;
};

// This one is the whole message, while the next is just its beginning: the text of the cause
// follows it.
const std::string NoVersion = "The table 'search_meta' contains no valid schema version.";
const std::string Invalid = "The table 'search_meta' contains invalid values: ";

} // namespace

TEST_F(IndexMetaFile, WithoutTheTableTheFileIsVersion1) {
    // The temporary connection closes at the end of the statement, so the new table is in the file
    // when Read looks.
    RawDb(path_).Exec("CREATE TABLE other (x);");
    EXPECT_FALSE(Read());
}

TEST_F(IndexMetaFile, SchemaVersionTexts) {
    // Only ASCII digits count, with no sign, space or point, and the number must be at least 1.
    // Leading zeros are allowed, 99999999999 is above the int32 limit of 2147483647, and the last
    // text is an Arabic-Indic digit two.
    const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
        {"2", 2},
        {"0002", 2},
        {"1", 1},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {" 2", std::nullopt},
        {"2.0", std::nullopt},
        {"", std::nullopt},
        {"99999999999", std::nullopt},
        {"٢", std::nullopt},
    };
    for (const auto& [text, version] : cases) {
        Rows({{"schema_version", text}});
        if (version) {
            EXPECT_EQ(Read()->SchemaVersion, *version) << text;
        } else {
            EXPECT_EQ(MessageOf<SearchIndexFormatException>([&] { Read(); }), NoVersion) << text;
        }
    }
    // A missing version row gives the same error as a malformed one.
    Rows({{"stemming", "true"}});
    EXPECT_EQ(MessageOf<SearchIndexFormatException>([&] { Read(); }), NoVersion);
}

TEST_F(IndexMetaFile, NewerVersionIsRefusedBeforeAnyOtherRowIsLookedAt) {
    // At version 2 a value like stemming "yes" would be an error of its own. Getting the version
    // exception shows that the version is judged first, and its key is found in any case.
    Rows({{"Schema_Version", "3"}, {"stemming", "yes"}, {"prefix", "99"}, {"doctype.a-b", "{"}});
    try {
        Read();
        ADD_FAILURE();
    } catch (const SearchIndexVersionException& error) {
        EXPECT_EQ(error.IndexVersion(), 3);
        EXPECT_EQ(error.SupportedVersion(), 2);
        EXPECT_EQ(error.DatabasePath(), path_);
    }
}

TEST_F(IndexMetaFile, OnlyTheVersionGivesTheDefaults) {
    Rows({{"SCHEMA_VERSION", "2"}});
    const auto meta = Read();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->Options, IndexOptions::Default());
    EXPECT_FALSE(meta->ApplicationSchema);
    EXPECT_FALSE(meta->WriterVersion);
    EXPECT_TRUE(meta->DocumentTypes.empty());
}

TEST_F(IndexMetaFile, OptionRowsAreRead) {
    // Boolean texts are trimmed and ignore case, and the prefix "3  2 2" becomes {2, 3}. The
    // application schema keeps its spaces, as it is an opaque tag, and unknown keys are passed
    // over.
    Rows({{"schema_version", "2"},
          {"stemming", " FALSE "},
          {"remove_diacritics", "1"},
          {"prefix", "3  2 2"},
          {"cjk_separation", "True"},
          {"application_schema", " shelf v7 "},
          {"writer_version", "9.9"},
          {"unrelated", "kept"},
          {"remove_diacritics", "0"}}); // a later row wins
    const auto meta = Read();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->Options, IndexOptions(false, DiacriticsRemoval::None, {2, 3}, true));
    EXPECT_EQ(meta->ApplicationSchema, " shelf v7 ");
    EXPECT_EQ(meta->WriterVersion, "9.9");
}

TEST_F(IndexMetaFile, MalformedValuesAreInvalidValuesWithTheCauseInside) {
    // Each pair is read together with a valid version row, so the pair alone causes the error. For
    // "doctype.my-type" it is the hyphen in the name: the value null is accepted for a valid name,
    // as the document type test shows.
    const std::pair<std::string, std::string> cases[] = {
        {"stemming", "1"},
        {"stemming", "yes"},
        {"cjk_separation", ""},
        {"remove_diacritics", "3"},
        {"remove_diacritics", "x"},
        {"prefix", "25"},
        {"prefix", "2,3"},
        {"prefix", "1 2 3 4 5 6 7 8 9"},
        {"doctype.my-type", "null"},
        {"doctype.a", "{"},
        {"doctype.a", "[]"},
        {"doctype.a", "{\"fields\":[{\"name\":\"bad name\"}]}"},
        {"doctype.a", "{\"fields\":[null]}"},
        {"doctype.a", "{\"fields\":[{\"weight\":\"heavy\"}]}"},
    };
    for (const auto& [key, value] : cases) {
        Rows({{"schema_version", "2"}, {key, value}});
        try {
            Read();
            ADD_FAILURE() << key << "=" << value;
        } catch (const SearchIndexFormatException& error) {
            const std::string message = error.what();
            // With start position 0, rfind can match only at the beginning, so this asks whether
            // the message starts with the prefix.
            EXPECT_EQ(message.rfind(Invalid, 0), 0u) << message;
            EXPECT_GT(message.size(), Invalid.size()) << message;
            // Has to stop the test here, because rethrowing a null exception pointer is undefined.
            ASSERT_TRUE(error.Inner()) << key << "=" << value;
            try {
                std::rethrow_exception(error.Inner());
            } catch (const std::exception& cause) {
                EXPECT_EQ(message, Invalid + cause.what());
            }
        }
    }
    // The loop compares a message only with its own cause. These two checks fix the actual
    // wording.
    Rows({{"schema_version", "2"}, {"stemming", "yes"}});
    EXPECT_EQ(MessageOf<SearchIndexFormatException>([&] { Read(); }),
              Invalid + "String 'yes' was not recognized as a valid Boolean.");
    Rows({{"schema_version", "2"}, {"remove_diacritics", "3"}});
    EXPECT_EQ(MessageOf<SearchIndexFormatException>([&] { Read(); }), Invalid + "Unknown diacritics mode.");
}

TEST_F(IndexMetaFile, DocumentTypeRows) {
    // Five document type rows give four types, since two of them name the article type.
    Rows(
        {{"schema_version", "2"},
         {"doctype.", "{\"fields\":[{\"name\":\"x\",\"weight\":2}]}"},
         {"DocType.Article", "{\"fields\":[{\"name\":\" title \",\"weight\":-2},{\"name\":\"\",\"weight\":3},"
                             "{\"Name\":\"body\",\"Weight\":\"2.5\"},{\"name\":null},{\"name\":\"n\","
                             "\"weight\":1e39}],\"other\":1}"},
         {"doctype.empty", "null"},
         {"doctype.nofields", "{\"FIELDS\":null}"},
         {"doctype. article", "{\"fields\":[{\"name\":\"later\"}]}"}});
    const auto meta = Read();
    ASSERT_TRUE(meta);
    ASSERT_EQ(meta->DocumentTypes.size(), 4u);
    // A key that ends right after "doctype." stands for the default document type.
    EXPECT_EQ(meta->DocumentTypes.at("default"), (std::vector<FieldConfig>{Field("x", 2)}));
    // "doctype. article" names the same type after trimming and comes later: it wins.
    EXPECT_EQ(meta->DocumentTypes.at("ARTICLE"), (std::vector<FieldConfig>{Field("later")}));
    // A null value or a null field list is a type without fields, not an error.
    EXPECT_TRUE(meta->DocumentTypes.at("empty").empty());
    EXPECT_TRUE(meta->DocumentTypes.at("nofields").empty());

    // The article row again, this time without a later row that replaces it, so that its fields
    // can be seen.
    Rows(
        {{"schema_version", "2"},
         {"doctype.Article", "{\"fields\":[{\"name\":\" title \",\"weight\":-2},{\"name\":\"\",\"weight\":3},"
                             "{\"Name\":\"body\",\"Weight\":\"2.5\"},{\"name\":\"n\",\"weight\":1e39}]}"}});
    // " title " is trimmed and its weight -2 becomes 1; the entry with the empty name is dropped;
    // "Name" and "Weight" are found despite their case and the text "2.5" is read as a number;
    // 1e39 exceeds the float limit of about 3.4e38 and becomes 1.
    EXPECT_EQ(Read()->DocumentTypes.at("article"),
              (std::vector<FieldConfig>{Field("title", 1), Field("body", 2.5f), Field("n", 1)}));
}

TEST_F(IndexMetaFile, UnreadableTableIsAnUnexpectedLayout) {
    // The table is found although its name differs in case, but it lacks the key and value
    // columns, so the query itself fails and the SQLite error becomes the inner exception.
    RawDb(path_).Exec("CREATE TABLE Search_Meta (k TEXT, v TEXT);");
    try {
        Read();
        ADD_FAILURE();
    } catch (const SearchIndexFormatException& error) {
        EXPECT_STREQ(error.what(), "The table 'search_meta' has an unexpected layout.");
        EXPECT_EQ(error.DatabasePath(), path_);
        EXPECT_THROW(std::rethrow_exception(error.Inner()), SqliteError);
    }
}

TEST_F(IndexMetaFile, WriteReplacesOnlyItsOwnRows) {
    IndexMeta meta;
    meta.Options = IndexOptions(false, DiacriticsRemoval::Full, {2, 3}, true);
    meta.ApplicationSchema = "shelf";
    meta.WriterVersion = "1.0.0";
    // "b" is added before "A", yet the rows are expected with A first: they follow the sorted
    // names, not the order of insertion.
    meta.DocumentTypes.emplace("b", std::vector<FieldConfig>{Field("names", 5), Field("text", 0.5f)});
    meta.DocumentTypes.emplace("A", std::vector<FieldConfig>{Field("x")});
    RawDb(path_).Exec("CREATE TABLE search_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                      "INSERT INTO search_meta VALUES ('Tokenizer', 'old'), ('doctype.gone', '{}'),"
                      " ('DOCTYPE.Gone2', '{}'), ('foreign', 'mine');");
    meta.Write(connection_);
    // The rows in the order Write makes them, with the foreign row put last. The old Tokenizer row
    // and both old document type rows must be gone, whatever the case of their keys.
    const std::vector<std::string> expected{
        "schema_version|2",
        "tokenizer|unicode61 remove_diacritics 2",
        "stemming|false",
        "remove_diacritics|2",
        "prefix|2 3",
        "cjk_separation|true",
        "application_schema|shelf",
        "writer_version|1.0.0",
        "doctype.A|{\"fields\":[{\"name\":\"x\",\"weight\":1}]}",
        "doctype.b|{\"fields\":[{\"name\":\"names\",\"weight\":5},{\"name\":\"text\",\"weight\":0.5}]}",
        "foreign|mine",
    };
    RawDb db(path_);
    auto rows = db.Rows("SELECT key, value FROM search_meta ORDER BY rowid");
    // The foreign row keeps its rowid 4 and the new rows get higher ones, so it is read first. It
    // is moved to the end to match the list above.
    std::vector<std::string> ours(rows.begin() + 1, rows.end());
    EXPECT_EQ(rows.front(), "foreign|mine");
    ours.push_back(rows.front());
    EXPECT_EQ(ours, expected);

    // Writing again gives the same rows; without the application schema its row goes.
    meta.Write(connection_);
    // SQLite's default collation and std::sort both compare bytes. Sorting the joined texts gives
    // the same order as sorting by key because no key here is the beginning of another.
    EXPECT_EQ(db.Rows("SELECT key, value FROM search_meta ORDER BY key"), [&] {
        auto sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());
    // Without a value the row has to be deleted; otherwise the old "shelf" would be read back as
    // if it were still set.
    meta.ApplicationSchema.reset();
    meta.Write(connection_);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM search_meta WHERE key = 'application_schema'"), "0");

    const auto back = Read();
    EXPECT_EQ(back->Options, meta.Options);
    EXPECT_EQ(back->DocumentTypes, meta.DocumentTypes);
    EXPECT_EQ(back->WriterVersion, "1.0.0");
}

TEST(IndexMeta, CurrentWriterVersionHasNoBuildMetadata) {
    const auto& version = IndexMeta::CurrentWriterVersion();
    ASSERT_TRUE(version);
    // In semantic versioning a "+" starts the build metadata, so its absence shows that this part
    // was cut off.
    EXPECT_EQ(version->find('+'), std::string::npos);
    EXPECT_FALSE(version->empty());
}
