/*
 * Checks how RegalReader treats shelf files: which it refuses and with what message, which it
 * still opens, and what its queries then return. The fixture writes one good shelf for the whole
 * suite, and many tests copy that file, change the copy with plain SQL and open the result, so the
 * shared file stays as written. The older layout is built table by table instead. Refusals arrive
 * as RegalException with a German text for the user, while some SQLite errors of later queries
 * pass through with their own type.
 */
#include "RegalTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalDatei.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <RegalGenerator.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SqliteConnection.h>
#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/UsageErrors.h>
#include <filesystem>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalDatei;
using KAVIRON::Wiki::Client::Core::Regale::RegalException;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using KAVIRON::Wiki::Contracts::ContractsJsonContext;

// Foreign goes with a manifest of another kind or with schema objects a shelf does not have.
// Damaged goes with content that cannot be read and with missing shelf tables.
constexpr const char* Foreign = "Die Datei ist keine Regalausgabe.";
constexpr const char* Damaged = "Die Regalausgabe ist beschädigt oder unvollständig.";
constexpr const char* NoCatalog = "In der Regalausgabe fehlen die Einstellungen.";

class RegalReaderFiles : public ::testing::Test {
protected:
    // The folder has to exist before the shelf is written, because Good() takes its path from
    // folder_.
    static void SetUpTestSuite() {
        folder_ = new RegalTests::TempFolder();
        TestRegale::Schreiben(TestRegale::Erzeugen(), Good());
    }
    // Deleting the folder object also removes the files, since its destructor clears the
    // directory.
    static void TearDownTestSuite() { delete folder_; }
    static std::string Good() { return folder_->File("gut-1.regal"); }

    /// A copy of the good shelf with the SQL run on it.
    static std::string Changed(const std::string& name, const std::string& sql) {
        const auto path = folder_->File(name);
        // Overwriting lets a name be used again: the copy starts from the good shelf, not from
        // what an earlier call made of it.
        std::filesystem::copy_file(Good(), path, std::filesystem::copy_options::overwrite_existing);
        if (!sql.empty())
            RegalTests::Sql(path, sql);
        return path;
    }

    /// The message of the reader's refusal, with whether an inner error came with it; "" when it opens.
    static std::string Refusal(const std::string& path, bool* withInner = nullptr) {
        // Only RegalException is turned into text. An exception of another type leaves this
        // function and fails the test, so a refusal of the wrong type cannot pass as a message.
        try {
            RegalReader::Oeffnen(path);
        } catch (const RegalException& error) {
            // The flag is written only on a refusal. When the file opens, the caller's variable
            // keeps its former value, so the returned message has to be checked along with it.
            if (withInner)
                *withInner = static_cast<bool>(error.Inner());
            return error.what();
        }
        return "";
    }

    // Static because the suite's set-up and the path helpers are static; the tests share this one
    // folder and therefore need distinct file names.
    static RegalTests::TempFolder* folder_;
};

RegalTests::TempFolder* RegalReaderFiles::folder_ = nullptr;

TEST_F(RegalReaderFiles, FilesThatAreNoShelfOfThisClientAreRefusedWithTheirMessage) {
    struct Case {
        const char* Name;
        std::string Sql;
        std::string Message;
    };
    // Together the rows fix the order of the checks: format tag first, compared with its case,
    // then the version, then the layout. Tag 'kavwiki-buch' with version 2 and an extra table
    // gives Foreign, while the right tag with the same version and table gives the message about
    // format 2. Without a raised version an extra table is Foreign, but a dropped one is Damaged.
    const std::vector<Case> cases = {
        {"no manifest row", "DELETE FROM regal_meta WHERE key = 'manifest'", Foreign},
        {"manifest null", "UPDATE regal_meta SET value = 'null' WHERE key = 'manifest'", Foreign},
        {"another format tag",
         "UPDATE regal_meta SET value = json_set(value, '$.Format', 'kavwiki-buch') WHERE key = 'manifest'",
         Foreign},
        {"format tag in other case",
         "UPDATE regal_meta SET value = json_set(value, '$.Format', 'KAVWIKI-REGAL') WHERE key = 'manifest'",
         Foreign},
        {"newer format",
         "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', 2) WHERE key = 'manifest'",
         "Die Regalausgabe hat das neuere Format 2; bitte die Bibliothek aktualisieren."},
        // What a newer format likely brings fails no layout check before its manifest says what it is.
        {"newer format with one more table",
         "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', 2) WHERE key = 'manifest';"
         "CREATE TABLE regal_bilder (id TEXT)",
         "Die Regalausgabe hat das neuere Format 2; bitte die Bibliothek aktualisieren."},
        {"newer format with one more column",
         "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', 2) WHERE key = 'manifest';"
         "ALTER TABLE regal_books ADD COLUMN farbe TEXT",
         "Die Regalausgabe hat das neuere Format 2; bitte die Bibliothek aktualisieren."},
        {"newer format with one more index",
         "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', 3) WHERE key = 'manifest';"
         "CREATE INDEX ix_titel ON regal_articles (title)",
         "Die Regalausgabe hat das neuere Format 3; bitte die Bibliothek aktualisieren."},
        {"newer format without a shelf table",
         "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', 2) WHERE key = 'manifest';"
         "DROP TABLE regal_assets",
         "Die Regalausgabe hat das neuere Format 2; bitte die Bibliothek aktualisieren."},
        {"newer version of another format with one more table",
         "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', 2, '$.Format', 'kavwiki-buch') "
         "WHERE key = 'manifest'; CREATE TABLE regal_bilder (id TEXT)",
         Foreign},
        {"no catalog row", "DELETE FROM regal_meta WHERE key = 'catalog'", NoCatalog},
        {"catalog null", "UPDATE regal_meta SET value = 'null' WHERE key = 'catalog'", NoCatalog},
        {"manifest is no JSON", "UPDATE regal_meta SET value = '{\"Format\":' WHERE key = 'manifest'",
         Damaged},
        {"catalog of the wrong shape", "UPDATE regal_meta SET value = '[1,2]' WHERE key = 'catalog'",
         Damaged},
        {"foreign table", "CREATE TABLE notizen (text TEXT)", Foreign},
        {"view", "CREATE VIEW alle AS SELECT * FROM regal_articles", Foreign},
        {"trigger", "CREATE TRIGGER t AFTER INSERT ON regal_books BEGIN DELETE FROM regal_articles; END",
         Foreign},
        {"foreign index", "CREATE INDEX ix_titel ON regal_articles (title)", Foreign},
        {"extra column", "ALTER TABLE regal_books ADD COLUMN farbe TEXT", Foreign},
        {"generated column",
         "ALTER TABLE regal_articles ADD COLUMN laenge INTEGER GENERATED ALWAYS AS (length(json)) VIRTUAL",
         Foreign},
        {"missing shelf table", "DROP TABLE regal_assets", Damaged},
    };
    for (const auto& c : cases) {
        // The case name serves as the file name, so the cases do not touch one another's copies.
        const auto path = Changed(std::string(c.Name) + ".regal", c.Sql);
        EXPECT_EQ(Refusal(path), c.Message) << c.Name;
    }
}

TEST_F(RegalReaderFiles, DamagedFilesAreRefusedWithTheSqliteErrorInside) {
    const auto text = folder_->File("text.regal");
    RegalTests::WriteBytes(text, "Dies ist keine Datenbank, sondern ein Brief.\n");
    const auto empty = folder_->File("leer.regal");
    RegalTests::Sql(empty, "PRAGMA user_version = 1");
    const auto truncated = folder_->File("halb.regal");
    const auto bytes = RegalTests::ReadBytes(Good());
    // The front half keeps the SQLite header but loses later pages, so the file looks like a
    // database at first and fails only when its content is read. A file of 8192 bytes, for
    // example, would be cut to 4096.
    RegalTests::WriteBytes(truncated, bytes.substr(0, bytes.size() / 2));

    bool inner = false;
    EXPECT_EQ(Refusal(text, &inner), Damaged);
    EXPECT_TRUE(inner);
    // For a valid database without shelf tables only the message is fixed; whether an inner error
    // comes with it is left open.
    EXPECT_EQ(Refusal(empty), Damaged);
    EXPECT_EQ(Refusal(truncated, &inner), Damaged);
    EXPECT_TRUE(inner);
    // A missing file has a message of its own, which names the file without its folder.
    EXPECT_EQ(Refusal(folder_->File("fehlt-3.regal")), "Die Regaldatei fehlt-3.regal fehlt.");
}

TEST_F(RegalReaderFiles, FilesTheFormatAllowsOpen) {
    // Only a number above 1 counts as newer. Zero and negative versions open like version 1, and
    // the manifest returns the number as stored.
    for (const int version : {1, 0, -1}) {
        const auto path = Changed("version" + std::to_string(version) + ".regal",
                                  "UPDATE regal_meta SET value = json_set(value, '$.FormatVersion', " +
                                      std::to_string(version) + ") WHERE key = 'manifest'");
        EXPECT_EQ(RegalReader::Oeffnen(path)->Manifest().FormatVersion, version);
    }
    // The changelog row is optional, unlike those of the manifest and the catalog: without it the
    // reader returns a default-constructed record and does not refuse the file.
    const auto withoutChanges =
        Changed("ohne-aenderungen.regal", "DELETE FROM regal_meta WHERE key = 'changelog'");
    EXPECT_EQ(RegalReader::Oeffnen(withoutChanges)->Aenderungen(),
              KAVIRON::Wiki::Contracts::Dto::ChangelogDto{});
}

TEST_F(RegalReaderFiles, OlderLayoutTakesArticleIdsFromTheJson) {
    // The layout before the article_id column, made from scratch as an older writer made it.
    const auto path = folder_->File("alt-1.regal");
    const auto content = TestRegale::Erzeugen();
    // Neither a changelog row nor search tables are created, so opening must succeed without both.
    std::string sql =
        "CREATE TABLE regal_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE regal_books (id TEXT PRIMARY KEY, sort INTEGER NOT NULL, json TEXT NOT NULL);"
        "CREATE TABLE regal_articles (dokument_id INTEGER PRIMARY KEY, kind TEXT, title TEXT, json TEXT "
        "NOT NULL);"
        "CREATE TABLE regal_names (dokument_id INTEGER PRIMARY KEY, kind TEXT, title TEXT, json TEXT NOT "
        "NULL);"
        "CREATE TABLE regal_assets (id TEXT PRIMARY KEY, content_type TEXT NOT NULL, data BLOB NOT NULL);";
    // Quoted doubles the single quotes within the JSON, which keeps an apostrophe in a name from
    // ending the SQL literal early.
    sql += "INSERT INTO regal_meta VALUES ('manifest', " +
           RegalTests::Quoted(
               ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), content.Manifest)) +
           "), ('catalog', " +
           RegalTests::Quoted(
               ContractsJsonContext::Write(ContractsJsonContext::WikiCatalog(), content.Katalog)) +
           ");";
    // The kind and title columns stay NULL here although the JSON is complete. A head takes its
    // kind from the column, so it reads as absent below.
    for (const auto& article : content.Artikel)
        sql += "INSERT INTO regal_articles VALUES (" + std::to_string(article.DokumentId) + ", NULL, NULL, " +
               RegalTests::Quoted(ContractsJsonContext::Write(ContractsJsonContext::ArticleDto(), article)) +
               ");";
    // Number 7 is lower than the generated numbers, which start at 1001, so this row becomes the
    // first head. Its members have the wrong JSON types on purpose: a string and a number in place
    // of booleans, an array in place of an object, a number in place of text. It has no id member
    // either.
    sql += "INSERT INTO regal_articles VALUES (7, NULL, NULL, '{\"IsImportant\":\"true\",\"IsCaution\":1,"
           "\"Names\":[1],\"CautionText\":5}');";
    sql += "INSERT INTO regal_names VALUES (8, 'Arzneien', 'Ren Shen', " +
           RegalTests::Quoted(
               ContractsJsonContext::Write(ContractsJsonContext::NameSet(), content.Artikel[0].Names)) +
           ");";
    RegalTests::Sql(path, sql);

    const auto reader = RegalReader::Oeffnen(path);
    // HatSpalte tells the two layouts apart in the open file. The table name with a quote in it
    // would change the statement if it were pasted into the SQL; the answer has to be a plain
    // false, not an error.
    EXPECT_FALSE(reader->HatSpalte("regal_articles", "article_id"));
    EXPECT_TRUE(reader->HatSpalte("regal_articles", "json"));
    EXPECT_FALSE(reader->HatSpalte("regal_articles') WHERE 1 --", "json")) << "a name is only a value";
    const auto heads = reader->ArtikelKoepfe();
    // The extra one is the handwritten row 7. The size is asserted first because the lines below
    // index into the list.
    ASSERT_EQ(heads.size(), content.Artikel.size() + 1);
    // Only JSON true counts as true; a names value that is no object and a caution text that is no
    // text read as nothing.
    EXPECT_EQ(heads[0].DokumentId, 7);
    EXPECT_FALSE(heads[0].ArticleId);
    EXPECT_FALSE(heads[0].IsImportant);
    EXPECT_FALSE(heads[0].IsCaution);
    EXPECT_EQ(heads[0].Names, KAVIRON::Wiki::Contracts::Names::NameSet{});
    EXPECT_FALSE(heads[0].CautionText);
    // With no article_id column, the id comes from the article's JSON. For the row above, which
    // has none there, it stays empty.
    EXPECT_EQ(heads[1].ArticleId, "art-" + std::to_string(TestRegale::Ids::RenShen));
    EXPECT_EQ(heads[1].Names, content.Artikel[0].Names);
    EXPECT_TRUE(heads[1].IsImportant);
    EXPECT_FALSE(heads[1].Kind);

    const auto names = reader->VerweisNamen();
    ASSERT_EQ(names.size(), 1u);
    // The JSON of a name row is a bare name set without an id, so in this layout there is nothing
    // to take an article id from.
    EXPECT_FALSE(names[0].ArticleId);
    EXPECT_EQ(names[0].Kind, "Arzneien");
    EXPECT_EQ(names[0].Names, content.Artikel[0].Names);
    // A table without rows gives an empty list, not an error.
    EXPECT_TRUE(reader->Buecher().empty());
}

TEST_F(RegalReaderFiles, NullRowsAreEmptyEntriesAndLaterQueriesKeepTheReaderUsable) {
    // The text 'null' is valid JSON and satisfies NOT NULL, so the rows can be stored. The broken
    // rows do not prevent opening: the errors appear only when a query reaches them.
    const auto path = Changed("leere-eintraege.regal",
                              "UPDATE regal_books SET json = 'null' WHERE id = 'buch-rezepturen';"
                              "UPDATE regal_articles SET json = 'null' WHERE dokument_id = 1002;"
                              "INSERT INTO regal_names VALUES (5, NULL, NULL, 'null', 'x');"
                              "UPDATE regal_articles SET json = '{kaputt' WHERE dokument_id = 1003;");
    const auto reader = RegalReader::Oeffnen(path);
    // Turns a RegalException into its text and returns an empty string when the query succeeds. A
    // SqliteError is not caught here, so the calls below also prove the type of the exception.
    const auto message = [](const auto& query) {
        try {
            query();
        } catch (const RegalException& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { reader->Buecher(); }), "Ein Eintrag der Regalausgabe ist leer.");
    EXPECT_EQ(message([&] { reader->Artikel(1002); }), "Ein Eintrag der Regalausgabe ist leer.");
    EXPECT_EQ(message([&] { reader->VerweisNamen(); }), "Ein Eintrag der Regalausgabe ist leer.");
    // An entry whose JSON does not read is damaged: the user reads that, not the parser's English.
    EXPECT_EQ(message([&] { reader->Artikel(1003); }), "Die Regalausgabe ist beschädigt oder unvollständig.");
    // SQLite's own error of malformed JSON passes unchanged, and the reader goes on.
    EXPECT_THROW(reader->ArtikelKoepfe(), Velmora::Search::SqliteError);
    // The failed queries must leave nothing behind that blocks the connection; an intact row can
    // still be read.
    EXPECT_TRUE(reader->Artikel(1001));
}

TEST_F(RegalReaderFiles, DisposedReaderRefusesQueriesButKeepsItsMetaRecords) {
    const auto reader = RegalReader::Oeffnen(Good());
    reader->Dispose();
    // The second call must do nothing, so an explicit Dispose may be followed by another one.
    reader->Dispose();
    EXPECT_THROW(reader->ArtikelAnzahl(), Velmora::Search::ObjectDisposed);
    // The manifest was read while opening and is kept in memory, so it needs no connection.
    EXPECT_EQ(reader->Manifest().Code, "test-regal");
    // The engine has a connection of its own and outlives the reader.
    const auto engine = RegalReader::Oeffnen(Good())->Suche();
    EXPECT_FALSE(engine->Find().Match("Ginseng").Run().empty());
    engine->Dispose();
}

TEST_F(RegalReaderFiles, DigestIsTheLowerCaseSha256OfTheBytes) {
    const auto empty = folder_->File("leer.bin");
    RegalTests::WriteBytes(empty, "");
    // The two expected values are the well-known SHA-256 digests of empty input and of the three
    // bytes "abc". An empty file has a digest like any other and is not treated as an error.
    EXPECT_EQ(RegalReader::Sha256(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const auto abc = folder_->File("abc.bin");
    RegalTests::WriteBytes(abc, "abc");
    EXPECT_EQ(RegalReader::Sha256(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RegalConnections, ShelfFilesAreReadDefensivelyWithoutTrustingTheirSchema) {
    RegalTests::TempFolder folder;
    const auto path = folder.File("x.regal");
    // A table of any kind will do: the file only has to exist as a database, because a read-only
    // connection does not create one.
    RegalTests::Sql(path, "CREATE TABLE t (x)");
    const auto connection = Velmora::Search::SqliteConnection::Open(
        RegalDatei::Verbindung(path, Velmora::Search::SqliteOpenMode::ReadOnly));
    // Starting at -1 keeps the test from passing when a call below leaves the variable unset,
    // since neither expected value is -1.
    int defensive = -1;
    int trusted = -1;
    // A value of -1 asks SQLite for the current setting without changing it, so the test sees what
    // the connection set up when it was opened.
    sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
}

} // namespace
