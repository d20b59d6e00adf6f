/*
 * Checks how documents get from the writer into the data table and the full text table, alone and
 * in batches. A document is filled through a chain of calls that ends in Add or Upsert; it goes
 * into the open batch if there is one and is committed by itself otherwise. Results are read
 * through separate connections, which see committed data only, so the same helpers show both what
 * landed and what is still pending. Triggers placed in the database force failures between the two
 * tables, to check that a failed document leaves no half-written rows and that a batch which can
 * no longer keep its promises refuses further work.
 */
#include "IndexFiles.h"

#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/UsageErrors.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

using namespace Velmora::Search;
using namespace IndexFiles;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts in a folder of its own.
// folder_ has to be declared before path_: members are initialized in the order of declaration and
// path_ is computed from the folder.
class Writer : public ::testing::Test {
protected:
    Writer() : path_(folder_.File("search.db")) {}

    // The writer is held by pointer so that a test can keep it across scopes; calling it again
    // would open a second writer on the same file.
    std::unique_ptr<IndexWriter> Open(FieldLists fields = TitleAndBody()) {
        return std::make_unique<IndexWriter>(Settings(path_), fields, "");
    }
    // The body depends on the key alone, so tests can recognize a version of a document by its
    // title. The call joins the batch this thread has open, or commits at once if there is none.
    static void Put(IndexWriter& writer, const std::string& key, const std::string& title) {
        writer.NewDocument()
            .SetField("title", title)
            .SetField("body", "text of " + key)
            .WithKey(key)
            .Upsert();
    }
    // Opens a new connection for each call, so documents of an uncommitted batch do not appear.
    // Results come in key order, not in the order of writing.
    std::vector<std::string> Keys() {
        return RawDb(path_).Rows("SELECT doc_key FROM documents ORDER BY doc_key");
    }
    std::string Scalar(const std::string& sql) { return RawDb(path_).Scalar(sql); }

    TempFolder folder_;
    std::string path_;
};

} // namespace

TEST_F(Writer, UpsertBySameKeyLeavesOneDocumentWithTheSecondContent) {
    auto writer = Open();
    Put(*writer, "k1", "Ginseng");
    Put(*writer, "k2", "Ginger");
    Put(*writer, "k1", "Licorice");
    writer->Dispose();
    RawDb db(path_);
    // The replaced document keeps its doc_id: "k1" stays at 1 after the third write instead of
    // moving to 3, so the rowid that links the two tables stays valid.
    EXPECT_EQ(db.Rows("SELECT doc_id, doc_key, data FROM documents ORDER BY doc_id"),
              (std::vector<std::string>{"1|k1|{\"title\":\"Licorice\",\"body\":\"text of k1\"}",
                                        "2|k2|{\"title\":\"Ginger\",\"body\":\"text of k2\"}"}));
    EXPECT_EQ(db.Rows("SELECT rowid, title FROM documents_fts ORDER BY rowid"),
              (std::vector<std::string>{"1|Licorice", "2|Ginger"}));
    // The words of the first version must leave the index as well, otherwise a search would still
    // find the document by its old title.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'ginseng'"), "0");
}

TEST_F(Writer, SchemaDecidesWhatIsIndexedAndWhatIsStored) {
    // The false for "names" means that the field is indexed but not stored: its text turns up in
    // the full text table and is absent from the stored data.
    auto writer = Open({{"default", {Field("title"), Field("names", 1, false), Field("body")}}});
    writer->NewDocument()
        .SetField("names", "Radix Ginseng")
        .SetField("Title", "written in another case")
        .SetField("lang", "de")
        .SetField("langs", std::vector<std::string>{"de", "en"})
        .SetField("n", 3)
        .SetField("flag", false)
        .SetField("raw", RawJson{"{\"a\":[1,2]}"})
        .SetField("none", nullptr)
        .SetField("text", "Äpfel & <Birnen> 'x' + \"q\" \\ \n 😀")
        .SetField("lang", "en") // replaces the value, keeps its place
        .WithKey("k")
        .Upsert();
    writer->Dispose();
    RawDb db(path_);
    EXPECT_EQ(db.Scalar("SELECT data FROM documents"),
              "{\"Title\":\"written in another case\",\"lang\":\"en\",\"langs\":[\"de\",\"en\"],\"n\":3,"
              "\"flag\":false,\"raw\":{\"a\":[1,2]},\"none\":null,"
              "\"text\":\"Äpfel & <Birnen> 'x' + \\\"q\\\" \\\\ \\n \\uD83D\\uDE00\"}");
    // Field names are matched with their case: "Title" is not the schema's "title", so it is
    // stored but not indexed. Columns without a value hold empty text, since a NULL would turn the
    // whole concatenation into NULL.
    EXPECT_EQ(db.Scalar("SELECT title || '|' || names || '|' || body FROM documents_fts"), "|Radix Ginseng|");
}

TEST_F(Writer, ValuesBecomeSearchText) {
    // A float is written in its own precision, 12.3, and not widened to a double first, which
    // would add stray digits. Raw JSON is reduced to what is worth searching: a string loses its
    // quotes and escapes, null becomes empty, and other values keep their text without the outer
    // spaces.
    const std::pair<FieldValue, std::string> cases[] = {
        {FieldValue(), ""},
        {FieldValue(true), "True"},
        {FieldValue(-42), "-42"},
        {FieldValue(0.5), "0.5"},
        {FieldValue(12.3f), "12.3"},
        {FieldValue("text"), "text"},
        {FieldValue(std::vector<std::string>{"de", "en"}), "de en"},
        {FieldValue(RawJson{"\"quoted \\\"json\\\"\""}), "quoted \"json\""},
        {FieldValue(RawJson{"null"}), ""},
        {FieldValue(RawJson{" [1, 2] "}), "[1, 2]"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IndexWriter::ConvertToSearchText(value), text) << text;
}

TEST_F(Writer, IndexTextIsPreparedWithTheIndexOptions) {
    // Built directly because Open() uses the default options, which have CJK separation off.
    IndexWriter writer(Settings(path_, IndexOptions(false, DiacriticsRemoval::Full, {2, 3}, true)),
                       TitleAndBody(), "");
    writer.NewDocument().SetField("title", "a。b").SetField("body", "中文abc").WithKey("k").Upsert();
    writer.Dispose();
    RawDb db(path_);
    // A zero width space is put at each border next to a CJK character, so "中文abc" becomes three
    // pieces: 中, 文 and abc.
    EXPECT_EQ(db.Scalar("SELECT title FROM documents_fts"), "a\u200B。\u200Bb");
    EXPECT_EQ(db.Scalar("SELECT body FROM documents_fts"), "中\u200B文\u200Babc");
    // The separators go into the index text alone; the stored data has to return what the caller
    // passed in.
    EXPECT_EQ(db.Scalar("SELECT data FROM documents"), "{\"title\":\"a。b\",\"body\":\"中文abc\"}");
    // The tokenizer counts CJK characters as letters, so without the separators "中文abc" would be
    // one token and a search for 文 by itself would find nothing.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH '文'"), "1");
}

// Texts reach SQLite without a copy of their own: one that holds a NUL byte must still arrive whole, and an
// empty one as an empty text, not as NULL.
TEST_F(Writer, TextsArriveWholeWithNulBytesAndEmptyTextsStayTexts) {
    auto writer = Open();
    // The explicit length 12 is needed, 6 + 1 + 5 bytes: built from the bare literal, the string
    // would end at the NUL after "before".
    writer->NewDocument()
        .SetField("title", std::string("before\0after", 12))
        .SetField("body", "")
        .WithKey("k")
        .Upsert();
    writer->Dispose();
    // The cast to BLOB makes length() count bytes. On a text value it stops at the first NUL and
    // would report 6 even if the whole text had arrived.
    EXPECT_EQ(Scalar("SELECT length(CAST(title AS BLOB)) || '|' || typeof(body) || '|' || length(body) FROM "
                     "documents_fts"),
              "12|text|0");
    EXPECT_EQ(Scalar("SELECT data FROM documents"), "{\"title\":\"before\\u0000after\",\"body\":\"\"}");
}

TEST_F(Writer, KeysAddAndUpsertRules) {
    auto writer = Open();
    auto document = writer->NewDocument();
    document.SetField("title", "no key");
    // The refusal leaves the document usable: the same object is added twice below, which gives
    // two separate rows because neither has a key.
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { document.Upsert(); }),
              "Upsert() requires a key. Call WithKey() first.");
    document.Add();
    document.Add();
    writer->NewDocument().SetField("title", "a").WithKey("k").Add();
    EXPECT_EQ(
        MessageOf<InvalidOperation>([&] { writer->NewDocument().SetField("title", "b").WithKey("k").Add(); }),
        "A document with key 'k' already exists in document type 'default'. Use Upsert() to replace it.");
    EXPECT_THROW(writer->NewDocument().WithKey("  "), ArgumentError);
    EXPECT_THROW(writer->NewDocument().SetField("", 1), ArgumentError);
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { writer->NewDocument("other"); }),
              "Unknown document type 'other'. Configure it in IndexWriterBuilder.WithDocumentType() first.");
    // JSON has no form for NaN, so such a value cannot be stored and the document is refused.
    EXPECT_THROW(writer->NewDocument().SetField("title", NAN).WithKey("n").Upsert(), ArgumentError);
    writer->Dispose();
    // count(doc_key) skips NULL: two documents without a key and one with "k" give 3/1, and none
    // of the refused calls left a row.
    EXPECT_EQ(Scalar("SELECT count(*) || '/' || count(doc_key) FROM documents"), "3/1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts"), "3");
}

TEST_F(Writer, BatchIsOneTransactionAndAFailedDocumentLeavesTheRestIntact) {
    auto writer = Open();
    Put(*writer, "before", "x");
    {
        auto batch = writer->BeginBatch();
        Put(*writer, "a", "x");
        // The failed Add is undone by itself. The batch stays open, keeps "a" and accepts "b"
        // afterwards.
        EXPECT_THROW(writer->NewDocument().SetField("title", "dup").WithKey("before").Add(),
                     InvalidOperation);
        Put(*writer, "b", "x");
        // Not yet visible to other connections.
        EXPECT_EQ(Keys(), std::vector<std::string>{"before"});
        batch.Commit();
        EXPECT_TRUE(batch.Completed());
    }
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "before"}));
    // The title is still "x" and not "dup", so the refused document did not touch the full text
    // row of the one that holds the key.
    EXPECT_EQ(Scalar("SELECT title FROM documents_fts WHERE rowid = (SELECT doc_id FROM documents WHERE "
                     "doc_key = 'before')"),
              "x");
}

// Documents of a batch share savepoints by blocks; one that fails after its full-text row was written
// must still leave none of its rows, and the block's other documents must land. Failures sit at the start,
// inside and at the ends of blocks, one of them a replacement of a document written before the batch.
// Blocks end by bytes: every document here carries an eighth of a block in stored data.
TEST_F(Writer, DocumentFailingAfterItsFullTextRowLeavesNoneOfItsRowsAndTheRestOfTheBlockLands) {
    auto writer = Open();
    Put(*writer, "before", "original");
    // ABORT undoes the failing statement but leaves the transaction open, so the writer has to
    // remove the full text row itself. Two triggers are needed because a new document is inserted
    // while a replacement updates the existing row.
    RawDb(path_).Exec(
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON documents WHEN NEW.data LIKE '%refused%' "
        "BEGIN SELECT RAISE(ABORT, 'refused document'); END; "
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON documents WHEN NEW.data LIKE '%refused%' "
        "BEGIN SELECT RAISE(ABORT, 'refused document'); END;");
    constexpr std::size_t block = 8;
    // The field "filler" is not configured, so it is stored without being indexed. Eight of these
    // documents reach the block size in stored data, which places the block borders without
    // writing a large number of documents.
    const std::string filler(IndexWriter::BytesPerBlock / block, 'f');
    const auto put = [&](const std::string& key, const std::string& title) {
        writer->NewDocument()
            .SetField("title", title)
            .SetField("body", "text of " + key)
            .SetField("filler", filler)
            .WithKey(key)
            .Upsert();
    };
    // With block = 8 the values are 0, 1, 7, 6, 7, 8, 11 and 17; the set drops the repeated 7,
    // which leaves seven failures. Of the 26 documents 19 are written.
    const std::set<std::size_t> failing{0, 1, 7, block - 2, block - 1, block, block + 3, 2 * block + 1};
    const std::size_t count = 2 * block + 10;
    std::size_t written = 0;
    {
        auto batch = writer->BeginBatch();
        for (std::size_t i = 0; i < count; ++i) {
            const auto key = "k" + std::to_string(i);
            if (!failing.contains(i)) {
                put(key, "kept");
                ++written;
                continue;
            }
            EXPECT_EQ(MessageOf<SqliteError>([&] { put(key, "refused"); }),
                      "SQLite Error 19: 'refused document'.");
            // Also fails a replacement, through the update trigger, in the middle of the batch.
            // "before" was committed earlier, so its old content has to survive.
            if (i == block) {
                EXPECT_THROW(Put(*writer, "before", "refused"), SqliteError);
            }
        }
        batch.Commit();
    }
    // The one added is "before", written ahead of the batch: 19 + 1 = 20.
    const auto documents = std::to_string(written + 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents"), documents);
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts"), documents);
    // Equal counts could hide rows that do not belong together; the join shows that each document
    // has its full text row under the same id.
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents d JOIN documents_fts f ON f.rowid = d.doc_id"),
              documents);
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'refused'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'kept'"),
              std::to_string(written));
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents WHERE doc_key IN ('k0', 'k1', 'k7', 'k" +
                     std::to_string(block) + "')"),
              "0");
    EXPECT_EQ(Scalar("SELECT title FROM documents_fts WHERE rowid = (SELECT doc_id FROM documents WHERE "
                     "doc_key = 'before')"),
              "original");
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'original'"), "1");
    // The full-text index agrees with its rows.
    EXPECT_NO_THROW(RawDb(path_).Exec("INSERT INTO documents_fts(documents_fts) VALUES ('integrity-check')"));
}

// After a failure the block's earlier documents are read back from the tables. A document that replaces
// one of them and fails after its full-text row must not leave its own texts in what is read back: the
// earlier document keeps its texts and data, whether the block wrote it as a replacement or new.
TEST_F(Writer, DocumentReplacingOneOfItsOwnBlockAndFailingLeavesTheEarlierOneAsItWas) {
    auto writer = Open();
    Put(*writer, "p", "original");
    // An update trigger is enough, as both refused documents replace a row that exists by then.
    RawDb(path_).Exec(
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON documents WHEN NEW.data LIKE '%refused%' "
        "BEGIN SELECT RAISE(ABORT, 'refused document'); END;");
    {
        auto batch = writer->BeginBatch();
        const auto refused = [&](const char* key) {
            EXPECT_EQ(MessageOf<SqliteError>([&] { Put(*writer, key, "refused"); }),
                      "SQLite Error 19: 'refused document'.")
                << key;
        };
        Put(*writer, "a", "first");
        Put(*writer, "p", "changed");
        Put(*writer, "b", "second");
        refused("p"); // replaced by the block
        Put(*writer, "d", "fourth");
        refused("d"); // new in the block
        Put(*writer, "c", "third");
        batch.Commit();
    }
    // "p" keeps id 1 from before the batch, and the others are numbered in the order in which they
    // were written. "c" gets 5 right after "d" with 4, so neither refused attempt used up an id or
    // shifted the later ones.
    EXPECT_EQ(
        RawDb(path_).Rows("SELECT f.rowid, f.title, d.doc_key, d.data FROM documents_fts f JOIN documents d "
                          "ON d.doc_id = f.rowid ORDER BY f.rowid"),
        (std::vector<std::string>{"1|changed|p|{\"title\":\"changed\",\"body\":\"text of p\"}",
                                  "2|first|a|{\"title\":\"first\",\"body\":\"text of a\"}",
                                  "3|second|b|{\"title\":\"second\",\"body\":\"text of b\"}",
                                  "4|fourth|d|{\"title\":\"fourth\",\"body\":\"text of d\"}",
                                  "5|third|c|{\"title\":\"third\",\"body\":\"text of c\"}"}));
    // "original" must be gone too: the block had already replaced it with "changed", and undoing
    // the refused attempt must go back to that state, not to the one before the batch.
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'refused OR original'"),
              "0");
    EXPECT_NO_THROW(RawDb(path_).Exec("INSERT INTO documents_fts(documents_fts) VALUES ('integrity-check')"));
}

namespace {

// "velmora_test_passes()" on every connection opened after it is registered: the first calls pass, every
// later one fails, so that a statement can succeed once and fail when it is run again.
std::atomic<int> passesLeft{0};

// fetch_sub returns the value from before the subtraction. With passesLeft at 1 the first call
// sees 1 and succeeds, the second sees 0 and fails. The length -1 tells SQLite to read the message
// up to its NUL.
void Passes(sqlite3_context* context, int, sqlite3_value**) {
    if (passesLeft.fetch_sub(1) > 0)
        sqlite3_result_int(context, 1);
    else
        sqlite3_result_error(context, "written once only", -1);
}

// Has the signature of an extension entry point, which SQLite calls for each new connection. The
// result code is passed on, so a failed registration makes opening the connection fail.
int RegisterPasses(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(db, "velmora_test_passes", 0, SQLITE_UTF8, nullptr, &Passes, nullptr,
                                   nullptr);
}

} // namespace

// When the block's earlier documents cannot be written again after a failure, the batch no longer holds
// what its caller was told: it is rolled back whole and refuses more work, instead of committing without
// a document that was reported written.
TEST_F(Writer, BlockThatCannotBeWrittenAgainAbortsTheBatchInsteadOfLosingADocument) {
    // Must run before Open(), because connections that are already open do not get the function,
    // and the writer's own connection needs it to run the trigger. The static registers it once
    // per process, and the cast is required by the parameter type of sqlite3_auto_extension.
    static const int registered = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RegisterPasses));
    ASSERT_EQ(registered, SQLITE_OK);
    passesLeft = 1;
    auto writer = Open();
    Put(*writer, "kept", "x");
    // The WHEN clause limits the counted call to the key 'once', so the single pass is not used up
    // by "kept" or "a".
    RawDb(path_).Exec("CREATE TRIGGER once BEFORE INSERT ON documents WHEN NEW.doc_key = 'once' "
                      "BEGIN SELECT velmora_test_passes(); END; "
                      "CREATE TRIGGER refuse BEFORE INSERT ON documents WHEN NEW.data LIKE '%refused%' "
                      "BEGIN SELECT RAISE(ABORT, 'refused document'); END;");
    auto batch = writer->BeginBatch();
    Put(*writer, "a", "x");
    Put(*writer, "once", "x");
    // The refusal of "b" makes the writer undo the block and write "a" and "once" again. "once"
    // has used its pass, so this second write fails and the batch is lost. The caller still gets
    // the error of its own document here; the abort shows from the next call on.
    EXPECT_EQ(MessageOf<SqliteError>([&] { Put(*writer, "b", "refused"); }),
              "SQLite Error 19: 'refused document'.");
    const std::string aborted = "The batch was aborted by SQLite after an error (SQLite Error 1: 'written "
                                "once only'.); all its changes were rolled back. Dispose the batch and "
                                "start a new one.";
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { Put(*writer, "c", "x"); }), aborted);
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { batch.Commit(); }), aborted);
    batch.Dispose();
    // "a" is gone as well although its call succeeded, because the batch is undone as a whole.
    EXPECT_EQ(Keys(), std::vector<std::string>{"kept"});
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts"), "1");
}

TEST_F(Writer, BatchLeftWithoutCommitLeavesTheIndexAsBefore) {
    auto writer = Open();
    Put(*writer, "k1", "old");
    const auto before = RawDb(path_).Rows("SELECT doc_id, doc_key, data FROM documents");
    try {
        // Declared inside the try block, so the exception destroys the batch on its way to the
        // handler. That destruction has to roll back, as nobody calls Dispose().
        auto batch = writer->BeginBatch();
        Put(*writer, "k1", "new");
        Put(*writer, "k2", "added");
        // Optimizing inside a batch must not commit it, or the rollback below could no longer
        // remove "new" and "added".
        writer->Optimize();
        throw std::runtime_error("the caller failed half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(RawDb(path_).Rows("SELECT doc_id, doc_key, data FROM documents"), before);
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 'new OR added'"), "0");
    // The writer goes on with a new batch.
    auto batch = writer->BeginBatch();
    Put(*writer, "k3", "x");
    batch.Commit();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"k1", "k3"}));
}

TEST_F(Writer, BatchAndCommitStateRules) {
    auto writer = Open();
    auto batch = writer->BeginBatch();
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { writer->BeginBatch(); }),
              "A batch is already active on this writer.");
    // The writer's Commit is refused while a batch is open, so that a batch can be ended through
    // its own object alone.
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { writer->Commit(); }),
              "A batch is active. Call IndexBatch.Commit() instead.");
    Put(*writer, "k", "x");
    batch.Commit();
    EXPECT_EQ(
        MessageOf<InvalidOperation>([&] { batch.Commit(); }),
        "The batch is no longer active (already committed or rolled back, or the writer was disposed).");
    // Without a batch, Commit and Optimize are allowed even when there is nothing left to write.
    writer->Commit();
    writer->Optimize();
    EXPECT_EQ(Keys(), std::vector<std::string>{"k"});
}

TEST_F(Writer, DisposeRollsBackTheOpenBatchAndEndsTheWriter) {
    auto writer = Open();
    auto batch = writer->BeginBatch();
    Put(*writer, "k", "x");
    writer->Dispose();
    // Disposing twice has no further effect.
    writer->Dispose();
    EXPECT_EQ(
        MessageOf<InvalidOperation>([&] { batch.Commit(); }),
        "The batch is no longer active (already committed or rolled back, or the writer was disposed).");
    EXPECT_FALSE(batch.Completed());
    // The batch object outlives the writer's transaction here, so its Dispose has to cope with a
    // batch that has already been rolled back.
    batch.Dispose();
    EXPECT_THROW(writer->BeginBatch(), ObjectDisposed);
    EXPECT_THROW(writer->NewDocument(), ObjectDisposed);
    EXPECT_THROW(writer->Optimize(), ObjectDisposed);
    EXPECT_THROW(writer->Commit(), ObjectDisposed);
    EXPECT_TRUE(Keys().empty());
}

TEST_F(Writer, BatchThatSqliteRolledBackRefusesFurtherWork) {
    auto writer = Open();
    Put(*writer, "kept", "x");
    // A trigger that makes SQLite itself roll back the whole transaction, as it may on a full disk.
    RawDb(path_).Exec("CREATE TRIGGER poison BEFORE INSERT ON documents WHEN NEW.data LIKE '%poison%' "
                      "BEGIN SELECT RAISE(ROLLBACK, 'poisoned document'); END;");
    auto batch = writer->BeginBatch();
    Put(*writer, "a", "x");
    EXPECT_THROW(Put(*writer, "b", "poison"), SqliteError);

    const std::string aborted =
        "The batch was aborted by SQLite after an error (SQLite Error 19: 'poisoned "
        "document'.); all its changes were rolled back. Dispose the batch and start a new one.";
    // The steps run on the same aborted batch one after another: a refusal does not clear the
    // state, and each further call gets the same message until the batch is disposed.
    for (const auto& step : std::vector<std::function<void()>>{
             [&] { Put(*writer, "c", "x"); }, [&] { writer->Optimize(); }, [&] { batch.Commit(); }}) {
        try {
            step();
            ADD_FAILURE();
        } catch (const InvalidOperation& error) {
            EXPECT_EQ(error.what(), aborted);
            // rethrow_if_nested throws the SQLite error attached to the refusal. If none were
            // attached it would do nothing and the expectation would fail.
            EXPECT_THROW(std::rethrow_if_nested(error), SqliteError);
        }
    }
    batch.Dispose();
    EXPECT_EQ(Keys(), std::vector<std::string>{"kept"});
    // Disposing the aborted batch frees the writer, and a document outside a batch is committed
    // again as usual.
    Put(*writer, "after", "x");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"after", "kept"}));
}

TEST_F(Writer, AnotherThreadWaitsForTheBatchInsteadOfWritingIntoIt) {
    auto writer = Open();
    auto batch = writer->BeginBatch();
    Put(*writer, "mine", "x");
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        Put(*writer, "theirs", "y");
        otherDone = true;
    });
    // Had the other thread joined the batch, it would be done by now and its document rolled back below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A slow start of the other thread cannot make this fail, since the flag would then simply
    // still be false.
    EXPECT_FALSE(otherDone);
    // Rolls back "mine" and lets the waiting thread go on. The join has to come before the keys
    // are read, or "theirs" might not be committed yet.
    batch.Dispose();
    other.join();
    EXPECT_EQ(Keys(), std::vector<std::string>{"theirs"});
}

TEST_F(Writer, TwoThreadsWritingBatchesAreSerialisedAndLoseNothing) {
    auto writer = Open();
    constexpr int perThread = 200;
    // The prefix and the round are part of each key, such as "a0-17", so no document replaces
    // another and the total must be 2 * 3 * 200 = 1200.
    const auto work = [&](const std::string& prefix) {
        for (int round = 0; round < 3; ++round) {
            // While the other thread has a batch open this call waits. The error about an already
            // active batch is for a second batch on the same thread.
            auto batch = writer->BeginBatch();
            for (int i = 0; i < perThread; ++i)
                Put(*writer, prefix + std::to_string(round) + "-" + std::to_string(i), "t");
            batch.Commit();
        }
    };
    std::thread first(work, "a");
    std::thread second(work, "b");
    first.join();
    second.join();
    writer->Dispose();
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents"), std::to_string(2 * 3 * perThread));
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents_fts"), std::to_string(2 * 3 * perThread));
    EXPECT_EQ(Scalar("SELECT count(*) FROM documents d JOIN documents_fts f ON f.rowid = d.doc_id"),
              std::to_string(2 * 3 * perThread));
}

TEST_F(Writer, StatisticsAreRefreshedOnlyForTheIndexsOwnTables) {
    // The foreign table gets rows and an index of its own, so that an ANALYZE of the whole
    // database would leave an entry for it.
    RawDb(path_).Exec(
        "CREATE TABLE shelf (id INTEGER PRIMARY KEY, name TEXT); CREATE INDEX ix_shelf ON shelf (name);"
        "INSERT INTO shelf (name) VALUES ('a'), ('b');");
    auto writer = Open();
    for (int i = 0; i < 50; ++i)
        Put(*writer, "k" + std::to_string(i), "t");
    writer->Optimize();
    writer->Commit();
    writer->Dispose();
    RawDb db(path_);
    // SQLite creates sqlite_stat1 when ANALYZE runs, and each entry names its table in tbl.
    const auto analysed = db.Rows("SELECT DISTINCT tbl FROM sqlite_stat1 ORDER BY tbl");
    EXPECT_EQ(std::count(analysed.begin(), analysed.end(), "shelf"), 0);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM documents_fts WHERE documents_fts MATCH 't'"), "50");
}

TEST_F(Writer, NamesKeysAndTextsThatAreNoUtf8AreArgumentErrors) {
    auto writer = Open();
    const auto paramOf = [](const std::function<void()>& action) -> std::string {
        try {
            action();
        } catch (const ArgumentError& error) {
            return error.ParamName();
        }
        return "<none>";
    };
    EXPECT_EQ(paramOf([&] { writer->NewDocument("wiki\xff").SetField("title", "x").WithKey("k").Upsert(); }),
              "documentType");
    // 0xC3 opens a sequence of two bytes, and the space after it is no valid second byte.
    EXPECT_EQ(paramOf([&] { writer->NewDocument("\xc3 ").SetField("title", "x").WithKey("k").Upsert(); }),
              "documentType");
    EXPECT_EQ(paramOf([&] { writer->NewDocument().SetField("title\xff", "x"); }), "fieldName");
    // These three bytes would encode the surrogate U+D800, which UTF-8 does not permit although
    // the byte pattern looks regular.
    EXPECT_EQ(paramOf([&] { writer->NewDocument().SetField("\xed\xa0\x80", "x"); }), "fieldName");
    // Ends in the middle of a sequence: the byte that should follow 0xC3 is absent.
    EXPECT_EQ(paramOf([&] { writer->NewDocument().WithKey("k\xc3"); }), "key");
    EXPECT_EQ(paramOf([&] { writer->NewDocument().SetField("title", "Gin\xffseng").WithKey("k").Upsert(); }),
              "value");
    // The refusals left no trace: the same key can be written normally, and it is the one document
    // in the file.
    Put(*writer, "k", "Ginseng");
    writer->Dispose();
    EXPECT_EQ(Keys(), std::vector<std::string>{"k"});
}
