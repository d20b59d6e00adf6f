/*
 * Follows a release through RegalWriter: create the file, write articles and books, then complete
 * it with the manifest, catalog and changelog, which also builds the index. The tests cover the
 * ways this can end, namely completed, stopped by a token or dropped half-way, and look at the
 * file afterwards through RegalReader or directly through SQLite. Nothing can be added after
 * completion. The last two tests leave the shelf aside and check the search schema and the
 * decoding of stored values alone.
 */
#include "RegalTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalWriter.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchSchema.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchStored.h>
#include <RegalGenerator.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/UsageErrors.h>
#include <filesystem>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalException;
using KAVIRON::Wiki::Client::Core::Regale::RegalIoError;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using KAVIRON::Wiki::Client::Core::Regale::RegalWriter;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchDocument;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchDocumentContext;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchKey;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchSchema;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchStored;

/// The keys of all documents of a shelf's index, read straight from its data table.
std::vector<std::string> IndexKeys(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> keys;
    // If the table does not exist, preparing fails and the list stays empty, so an empty result
    // means either no index table or no documents. The sorting allows comparison with a fixed
    // list.
    if (sqlite3_prepare_v2(db, "SELECT doc_key FROM documents_wiki_data ORDER BY doc_key", -1, &statement,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return keys;
}

// Returns the text of any standard exception, or an empty string when nothing was thrown. It says
// nothing about the type, which a test has to check separately.
std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class RegalWriterFiles : public ::testing::Test {
protected:
    RegalWriterFiles() : content_(TestRegale::Erzeugen()), context_(content_.Katalog) {}

    // The default token has no stop source and so cannot ask for a stop; only a test that passes
    // its own token can interrupt completion.
    void Finish(RegalWriter& writer, std::stop_token stop = {}) {
        writer.Abschliessen(content_.Manifest, content_.Katalog, content_.Aenderungen, context_, stop);
    }

    RegalTests::TempFolder folder_;
    // Must stay declared before context_, which is built from this member's catalog; members are
    // initialised in the order of their declaration.
    TestRegale::Inhalt content_;
    WikiSearchDocumentContext context_;
};

TEST_F(RegalWriterFiles, ExistingFilesAreNeverOverwritten) {
    const auto path = folder_.File("da-1.regal");
    // Even a file of zero bytes counts as existing. Its size is checked again below to show that
    // the refused call wrote nothing into it.
    RegalTests::WriteBytes(path, "");
    EXPECT_EQ(Message([&] { RegalWriter::Erstellen(path); }),
              "Die Datei " + path + " gibt es schon; eine Ausgabe wird nie überschrieben.");
    EXPECT_THROW(RegalWriter::Erstellen(path), RegalIoError);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    try {
        // A blank path is a usage error with the parameter's name, not an input/output error, and
        // it is raised before any file is touched.
        RegalWriter::Erstellen("  ");
        ADD_FAILURE();
    } catch (const Velmora::Search::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "pfad");
    }
}

TEST_F(RegalWriterFiles, ReleasesWithOnlyArticlesOrOnlyBooks) {
    const auto articles = folder_.File("artikel-1.regal");
    {
        // The inner block destroys the writer before the file is read, so the checks see only what
        // reached the disk.
        const auto writer = RegalWriter::Erstellen(articles);
        writer->SchreibeArtikel(content_.Artikel[0]);
        Finish(*writer);
    }
    // The one article written has three documents, one for each of its languages.
    EXPECT_EQ(IndexKeys(articles), (std::vector<std::string>{"a:1001:de", "a:1001:en", "a:1001:es"}));

    const auto books = folder_.File("buecher-1.regal");
    {
        const auto writer = RegalWriter::Erstellen(books);
        writer->SchreibeBuch(content_.Buecher[0], 0);
        writer->SchreibeBuch(content_.Buecher[1], 1);
        Finish(*writer);
    }
    // Without any articles the index holds only documents of book entries, with the prefixes "e:"
    // and "l:". The keys are in text order, not in the order of writing.
    EXPECT_EQ(IndexKeys(books), (std::vector<std::string>{"e:9001", "l:k2", "l:r1"}));
    const auto reader = RegalReader::Oeffnen(books);
    EXPECT_EQ(reader->ArtikelAnzahl(), 0);
    EXPECT_EQ(reader->Buecher(), content_.Buecher);
}

TEST_F(RegalWriterFiles, AnEmptyArticleIdIsStoredAsNone) {
    const auto path = folder_.File("ohne-id-1.regal");
    auto article = content_.Artikel[0];
    // Two ways of having no id are tested: an empty string here and an absent value in the second
    // article. Both must give a head without an id.
    article.Id = "";
    auto second = content_.Artikel[1];
    second.Id = std::nullopt;
    {
        const auto writer = RegalWriter::Erstellen(path);
        writer->SchreibeArtikel(article);
        writer->SchreibeArtikel(second);
        Finish(*writer);
    }
    const auto reader = RegalReader::Oeffnen(path);
    EXPECT_TRUE(reader->HatSpalte("regal_articles", "article_id"));
    for (const auto& head : reader->ArtikelKoepfe())
        EXPECT_FALSE(head.ArticleId) << head.DokumentId;
    // Only the column drops the empty id. The article's JSON keeps it, so the full record still
    // reads back with an empty string and equals the one written.
    EXPECT_EQ(reader->Artikel(article.DokumentId), article);
}

TEST_F(RegalWriterFiles, DuplicatesFailWithTheConstraintErrorAndWritingGoesOn) {
    const auto path = folder_.File("doppelt-1.regal");
    const auto writer = RegalWriter::Erstellen(path);
    writer->SchreibeArtikel(content_.Artikel[0]);
    // The failed insert must undo only itself. The count of 2 at the end shows that the first
    // article is still there and that the one written after the error was added.
    EXPECT_THROW(writer->SchreibeArtikel(content_.Artikel[0]), Velmora::Search::SqliteError);
    writer->SchreibeBuch(content_.Buecher[0], 0);
    // The position differs from the first call, so the repeated book id alone causes the failure.
    EXPECT_THROW(writer->SchreibeBuch(content_.Buecher[0], 1), Velmora::Search::SqliteError);
    writer->SchreibeArtikel(content_.Artikel[1]);
    Finish(*writer);
    EXPECT_EQ(RegalReader::Oeffnen(path)->ArtikelAnzahl(), 2);
}

TEST_F(RegalWriterFiles, ACompletedReleaseTakesNothingMore) {
    const auto path = folder_.File("fertig-1.regal");
    const auto writer = RegalWriter::Erstellen(path);
    writer->SchreibeArtikel(content_.Artikel[0]);
    Finish(*writer);
    // All three calls that would change the file share this message, including a second
    // completion.
    const std::string completed = "Die Ausgabe ist schon abgeschlossen.";
    EXPECT_EQ(Message([&] { writer->SchreibeArtikel(content_.Artikel[1]); }), completed);
    EXPECT_EQ(Message([&] { writer->SchreibeBuch(content_.Buecher[0], 0); }), completed);
    EXPECT_EQ(Message([&] { Finish(*writer); }), completed);
    // Dispose is still allowed after completion and must not take back what was written, as the
    // count below confirms.
    writer->Dispose();
    EXPECT_EQ(RegalReader::Oeffnen(path)->ArtikelAnzahl(), 1);
}

TEST_F(RegalWriterFiles, AStopBeforeCompletionLeavesTheRowsCommittedWithoutIndex) {
    const auto path = folder_.File("gestoppt-1.regal");
    std::stop_source stop;
    // The stop is requested before completion starts, so the outcome does not depend on timing.
    stop.request_stop();
    {
        const auto writer = RegalWriter::Erstellen(path);
        writer->SchreibeArtikel(content_.Artikel[0]);
        EXPECT_THROW(Finish(*writer, stop.get_token()), Velmora::Core::OperationCanceled);
    }
    const auto reader = RegalReader::Oeffnen(path);
    // The article and the manifest can be read, so the rows were committed before the stop took
    // effect. Only the index is absent.
    EXPECT_EQ(reader->ArtikelAnzahl(), 1);
    EXPECT_EQ(reader->Manifest().Code, "test-regal");
    // The shelf opens but has no index to search. The type of the error is left open here.
    EXPECT_ANY_THROW(reader->Suche());
}

TEST_F(RegalWriterFiles, AWriterDisposedWhileWritingLeavesEmptyTables) {
    const auto path = folder_.File("abgebrochen-1.regal");
    {
        // Leaving the block destroys the writer without a completion, which discards the rows
        // written so far.
        const auto writer = RegalWriter::Erstellen(path);
        writer->SchreibeArtikel(content_.Artikel[0]);
        writer->SchreibeBuch(content_.Buecher[0], 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    // The file stays on disk, but it has no manifest row and is refused as no shelf. An abandoned
    // release therefore cannot be taken for a finished one.
    EXPECT_EQ(Message([&] { RegalReader::Oeffnen(path); }), "Die Datei ist keine Regalausgabe.");
    EXPECT_TRUE(IndexKeys(path).empty());
}

// A separate index (outside a shelf file) takes the same documents; stored values follow their
// conditions, and a second document with the same key replaces the first.
TEST(WikiSearchSchemaTest, StoredValuesAndReplacementByKey) {
    RegalTests::TempFolder folder;
    const auto path = folder.File("index.db");
    {
        Velmora::Search::Builders::IndexWriterBuilder builder;
        builder.WithDatabaseFile(path);
        const auto writer = WikiSearchSchema::Configure(builder, false).Build();
        WikiSearchDocument article;
        article.Key = WikiSearchKey::Article(7, "de");
        article.Names = "Ren Shen";
        article.ArticleId = "art-7";
        article.Language = "de";
        article.Languages = {"de", "en*"};
        article.Kind = "Arzneien";
        article.DokumentId = 7;
        // The second call below uses the same key with other names. Afterwards a search for "Ren"
        // must find nothing, which shows that the old text has left the index too.
        WikiSearchSchema::Write(*writer, article);
        article.Names = "Gan Cao";
        WikiSearchSchema::Write(*writer, article);

        WikiSearchDocument entry;
        entry.Key = WikiSearchKey::ListEntry("k1");
        entry.Names = "Kapitel Tonika";
        entry.IsEntry = true;
        WikiSearchSchema::Write(*writer, entry);

        // Copied after the names were changed, so it is found under "Gan Cao" as well. Its
        // language stays "de" although its key ends in "en": the stored language comes from the
        // member and is not derived from the key, as a check below relies on.
        WikiSearchDocument draft = article;
        draft.Key = WikiSearchKey::Article(7, "en");
        draft.IsDraft = true;
        draft.IngredientRefs = {"s:Fu Ling"};
        draft.KeywordTerms = {"Erschöpfung"};
        WikiSearchSchema::Write(*writer, draft);

        // A document without a key could not be replaced later, since replacement goes by key.
        // Writing it fails with the parameter name "key".
        WikiSearchDocument withoutKey;
        try {
            WikiSearchSchema::Write(*writer, withoutKey);
            ADD_FAILURE();
        } catch (const Velmora::Search::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "key");
        }
        writer->Dispose();
        // A disposed writer reports its state with an error of its own and does not silently drop
        // the document.
        EXPECT_THROW(WikiSearchSchema::Write(*writer, article), Velmora::Search::ObjectDisposed);
    }
    Velmora::Search::Builders::SearcherBuilder builder;
    builder.WithDatabaseFile(path);
    const auto engine = WikiSearchSchema::Configure(builder).Build();
    EXPECT_TRUE(engine->Find().Match("Ren").Run().empty()) << "the first document was replaced";
    const auto hits = engine->Find().Match("Gan Cao").Run();
    // The two hits are the documents "a:7:de" and "a:7:en". The replaced version adds no third
    // hit.
    ASSERT_EQ(hits.size(), 2u);
    for (const auto& hit : hits) {
        const WikiSearchStored stored(hit);
        std::vector<std::string> names;
        for (const auto& [name, value] : hit.Fields())
            names.push_back(name);
        // Sorted so that the comparison does not depend on the order in which the hit lists its
        // fields.
        std::sort(names.begin(), names.end());
        if (hit.Key() == "a:7:de") {
            // Values that are empty or false are not stored at all: this article has no "draft",
            // "ing" or "kw". The readers of those values must take a missing field as false or as
            // an empty list.
            EXPECT_EQ(names, (std::vector<std::string>{"dok", "id", "kind", "lang", "langs"}));
            EXPECT_FALSE(stored.IsDraft());
            EXPECT_TRUE(stored.IngredientRefs().empty());
        } else {
            EXPECT_EQ(names,
                      (std::vector<std::string>{"dok", "draft", "id", "ing", "kind", "kw", "lang", "langs"}));
            EXPECT_TRUE(stored.IsDraft());
            EXPECT_EQ(stored.Language(), "de");
            EXPECT_EQ(stored.Languages(), (std::vector<std::string>{"de", "en*"}));
            EXPECT_EQ(stored.IngredientRefs(), (std::vector<std::string>{"s:Fu Ling"}));
            EXPECT_EQ(stored.KeywordTerms(), (std::vector<std::string>{"Erschöpfung"}));
        }
    }
    const auto entries = engine->Find().Match("Tonika").Run();
    ASSERT_EQ(entries.size(), 1u);
    std::vector<std::string> names;
    for (const auto& [name, value] : entries[0].Fields())
        names.push_back(name);
    // The entry was written without a language, kind or document number, so the marker is its only
    // stored field.
    EXPECT_EQ(names, (std::vector<std::string>{"entry"}));
    engine->Dispose();
}

TEST(WikiSearchStoredTest, MalformedStoredListsReadAsEmpty) {
    using Velmora::Search::SearchResult;
    // The fields are built by hand to hold shapes the schema would not write: a number within a
    // list of texts, a string that is no valid list, a null within a list, and a number as the
    // language.
    SearchResult::FieldMap fields;
    fields.emplace("ing", Velmora::Core::ReadJson("[\"s:a\", 5]"));
    fields.emplace("kw", Velmora::Core::ReadJson("\"[kaputt\""));
    fields.emplace("langs", Velmora::Core::ReadJson("[\"de\", null, \"en*\"]"));
    fields.emplace("lang", Velmora::Core::ReadJson("5"));
    const SearchResult hit(1, 1.0f, fields, std::string("a:1:de"));
    const WikiSearchStored stored(hit);
    // The number 5 makes the whole list unusable: even the good element "s:a" is dropped.
    EXPECT_TRUE(stored.IngredientRefs().empty());
    EXPECT_TRUE(stored.KeywordTerms().empty());
    // A null is treated more mildly than a wrong type: it is skipped and its neighbours are kept.
    EXPECT_EQ(stored.Languages(), (std::vector<std::string>{"de", "en*"}));
    EXPECT_FALSE(stored.IsDraft());
    // The single text value is stricter than the lists: a number in its place throws and does not
    // read as empty.
    EXPECT_THROW(stored.Language(), Velmora::Search::JsonConversionError);
}

} // namespace
