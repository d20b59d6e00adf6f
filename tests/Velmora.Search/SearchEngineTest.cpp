/*
 * Runs queries through the engine against real index files and checks hits, ranking, paging,
 * errors and the use of pooled connections. Most tests write their own documents, open an engine
 * on the file and compare the keys that come back. The tests for stopping and disposing hold the
 * search statement at a gate, so that the interruption lands while the query is running. Others
 * change the file behind the open engine, with a second writer or a raw connection, to check
 * locking, schema changes and the reuse of parsed fields.
 */
#include "SearchFiles.h"
#include "StatementGate.h"

#include <Velmora.Search/SearchFieldJsonContext.h>
#include <Velmora.Search/SearchIndexException.h>
#include <Velmora.Search/SqliteConnectionPool.h>
#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/StoredFieldsCache.h>
#include <Velmora.Search/UsageErrors.h>
#include <algorithm>
#include <fstream>
#include <future>
#include <set>
#include <thread>

using namespace Velmora::Search;
using namespace IndexFiles;
using namespace SearchFiles;

namespace {

// The constructor only chooses the path. A test writes its documents and assigns engine_ itself,
// and must do so before it calls Find, which dereferences the pointer.
class Engine : public ::testing::Test {
protected:
    Engine() : path_(folder_.File("search.db")) {}

    // The limit of 100 replaces the builder's default page size, so that a small test corpus comes
    // back whole.
    std::vector<std::string> Find(const std::string& text, std::int32_t take = 100) {
        return Keys(engine_->Find().Match(text).Take(take).Run());
    }

    TempFolder folder_;
    std::string path_;
    std::shared_ptr<SearchEngine> engine_;
};

/// What a test compares of an error that crossed the query: its kind, message and inner SQLite code.
struct Failure {
    // One of "canceled", "disposed", "other" or "none", where "none" means that the action
    // returned normally.
    std::string Type;
    std::string Message;
    // The primary SQLite code of the inner error, 0 when there is no inner error, and -1 when the
    // inner error is of another kind.
    int InnerCode = 0;
};

// Turns an exception into a plain value, so that a query on another thread can hand its outcome
// back through a future and the test can compare the parts.
Failure FailureOf(const std::function<void()>& action) {
    // An exception_ptr can only be inspected by throwing it again. A null one throws nothing and
    // falls through to the 0 at the end.
    const auto innerCode = [](const std::exception_ptr& inner) {
        try {
            if (inner)
                std::rethrow_exception(inner);
        } catch (const SqliteError& error) {
            return error.PrimaryCode();
        } catch (...) {
            return -1;
        }
        return 0;
    };
    // The specific handlers stand before the one for std::exception, because handlers are tried in
    // order and the general one would take any error derived from it.
    try {
        action();
    } catch (const OperationCanceled& error) {
        return {"canceled", error.what(), innerCode(error.Inner())};
    } catch (const ObjectDisposed& error) {
        return {"disposed", error.what(), innerCode(error.Inner())};
    } catch (const std::exception& error) {
        return {"other", error.what(), 0};
    }
    return {"none", "", 0};
}

} // namespace

TEST_F(Engine, HostileQueryTextFindsLiteralMatchesOrNothing) {
    WriteIndex(path_, {
                          {"k1", "alpha beta", "near gamma"},
                          {"k2", "secret", "title and or not"},
                          {"k3", "drop table documents", "select star"},
                          {"k4", "alphabet soup", "x"},
                          {"k5", "near alpha beta", "y"},
                          {"k6", "z", "title secret"},
                      });
    engine_ = OpenEngine(path_);
    using Keys = std::vector<std::string>;
    // Expected keys follow from phrases and prefixes. "NEAR(alpha beta)" asks for the phrase "near
    // alpha" and the word "beta", which only k5 has, since k1 holds "near" before "gamma". "alpha"
    // also finds k4 through "alphabet". "alpha OR zzz" needs all three words and finds nothing.
    const std::pair<std::string, Keys> cases[] = {
        // FTS5 would read these as NEAR, a column filter, NOT and OR; here they are words.
        {"NEAR(alpha beta)", {"k5"}},
        {"title:secret", {"k6"}},
        {"alpha NOT beta", {}},
        {"alpha OR zzz", {}},
        {"AND", {"k2"}},
        {"NEAR", {"k1", "k5"}},
        {"near/3 alpha", {}},
        {"{title body}: alpha", {}},
        {"- alpha", {"k1", "k4", "k5"}},
        // Quotes, stars, carets and parentheses are separators.
        {"\"", {}},
        {"\"\"", {}},
        {"\"alpha\"*", {"k1", "k4", "k5"}},
        {"alpha\" OR \"gamma", {}},
        {"*", {}},
        {"^alpha", {"k1", "k4", "k5"}},
        {"((((alpha", {"k1", "k4", "k5"}},
        {"alpha))))", {"k1", "k4", "k5"}},
        {")(", {}},
        {"alpha:beta", {"k1", "k5"}},
        {"'; DROP TABLE documents; --", {"k3"}},
        {std::string("alpha\0beta", 10), {"k1", "k5"}},
        {"alpha\xFF\xFE"
         "beta",
         {"k1", "k5"}},
        {"\xF0\x9F\x98\x80", {}},
        // An unassigned code point is a token that the index never holds.
        {"\u0378", {}},
        {"alpha \u0378", {}},
    };
    for (const auto& [text, keys] : cases) {
        std::vector<std::string> found;
        EXPECT_NO_THROW(found = Find(text)) << text;
        // The expected lists are in key order while hits come in order of score, so the found keys
        // are sorted before the comparison.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, keys) << text;
    }
    // All six rows are still there after the query text that reads like a DROP TABLE statement.
    EXPECT_EQ(RawDb(path_).Scalar("SELECT count(*) FROM documents"), "6");
}

TEST_F(Engine, HitsCarryIdScoreKeyAndStoredFieldsBestFirst) {
    // The word is in the title of "a" and in the body of "b". The title weighs more, so "a" comes
    // first.
    WriteIndex(path_, {{"a", "ginseng", "root"}, {"b", "other", "ginseng"}, {"c", "none", "none"}});
    engine_ = OpenEngine(path_);
    const auto hits = engine_->Find().Match("ginseng").Run();
    ASSERT_EQ(Keys(hits), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(hits[0].Id(), 1u);
    EXPECT_GT(hits[0].Score(), hits[1].Score());
    EXPECT_GT(hits[1].Score(), 0.0f);
    EXPECT_EQ(hits[0].Get("title", SearchFieldJsonContext::String()), "ginseng");
    // The stored field "n" is the position of the document in the written list, counted from 0, so
    // the second document has 1.
    EXPECT_EQ(hits[1].Get("n", SearchFieldJsonContext::Int64()), 1);
    // Snippets and matched fields stay empty because the query did not ask for snippets.
    EXPECT_TRUE(hits[0].Snippets().empty());
    EXPECT_TRUE(hits[0].MatchedFields().empty());
    EXPECT_EQ(engine_->DatabasePath(), path_);
}

TEST_F(Engine, ABuilderKeepsItsEngineAlive) {
    WriteIndex(path_, {{"a", "ginseng", ""}});
    // The pointer returned by OpenEngine is a temporary that is gone after this statement. From
    // here on only the builder can keep the engine alive.
    auto builder = OpenEngine(path_)->Find();
    EXPECT_EQ(Keys(builder.Match("ginseng").Run()), std::vector<std::string>{"a"});
}

TEST_F(Engine, AnExpressionTooDeepForFts5IsANestingError) {
    WriteIndex(path_, {{"a", "ginseng", ""}});
    engine_ = OpenEngine(path_);
    QueryPlan plan;
    plan.Schema = engine_->CurrentSchema();
    // The plan is put together by hand because the builder would refuse such nesting itself. A
    // hundred parentheses overflow the parser of FTS5, and the engine has to translate that error.
    plan.MatchExpression = std::string(100, '(') + "\"ginseng\"" + std::string(100, ')');
    try {
        engine_->Execute(plan);
        ADD_FAILURE() << "no error";
    } catch (const InvalidOperation& error) {
        EXPECT_STREQ(error.what(), "The query is nested too deeply.");
        // The SQLite error travels nested inside the translated one, so the original cause stays
        // available to the caller.
        EXPECT_THROW(std::rethrow_if_nested(error), SqliteError);
    }
}

TEST_F(Engine, QueriesReuseThePooledConnection) {
    WriteIndex(path_, {{"a", "ginseng", ""}});
    engine_ = OpenEngine(path_);
    auto& pool = SqliteConnectionPool::Shared();
    // Opening the engine has already used one connection and returned it to the pool.
    EXPECT_EQ(pool.IdleCount(EngineConnection(path_)), 1u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Find("ginseng").size(), 1u);
        // The count stays at 1 after every query. A query that opened a connection of its own and
        // returned it would raise the count to 2, and one that kept its connection would lower it
        // to 0.
        EXPECT_EQ(pool.IdleCount(EngineConnection(path_)), 1u);
    }
    engine_->Dispose();
    // Disposing the engine also removes its idle connection from the pool, so none stays open on
    // the file.
    EXPECT_EQ(pool.IdleCount(EngineConnection(path_)), 0u);
}

TEST_F(Engine, WeightsComeFromTheMetadataUnlessFieldsOverrideThem) {
    WriteIndex(path_, {{"inTitle", "ginseng", "x"}, {"inBody", "x", "ginseng"}});
    engine_ = OpenEngine(path_);
    // Weights are listed in column order, title before body, as the index recorded them.
    EXPECT_EQ(engine_->CurrentSchema()->Weights, (std::vector<float>{5, 1}));
    EXPECT_EQ(Find("ginseng"), (std::vector<std::string>{"inTitle", "inBody"}));

    // The last configured field of a name wins; fields that are not searchable are ignored.
    const auto overridden = SearchEngine::Open(
        path_, {Field("BODY", 1), Field("body", 10), FieldConfig{"title", false, 99, true}}, "");
    // "BODY" and "body" name the same column, and the later weight of 10 replaces the 1. The title
    // keeps its 5, because the entry with 99 is not searchable. With 10 against 5 the order of the
    // two hits turns round.
    EXPECT_EQ(overridden->CurrentSchema()->Weights, (std::vector<float>{5, 10}));
    EXPECT_EQ(Keys(overridden->Find().Match("ginseng").Run()),
              (std::vector<std::string>{"inBody", "inTitle"}));

    EXPECT_THROW(SearchEngine::Open(path_, {Field("body", -1)}, ""), ArgumentOutOfRange);
    EXPECT_THROW(SearchEngine::Open(path_, {Field("bo dy")}, ""), ArgumentError);
}

TEST_F(Engine, EqualScoresPageByAscendingIdWithoutRepeatsOrGaps) {
    std::vector<Doc> docs;
    for (int i = 0; i < 23; ++i)
        docs.push_back({"d" + std::to_string(i), "same words", "same"});
    // All 23 documents have the same text and therefore the same score, which leaves the id as the
    // only thing that orders them.
    WriteIndex(path_, docs);
    engine_ = OpenEngine(path_);
    std::vector<std::uint32_t> ids;
    // The pages start at 0, 4 and so on up to 28. The page at 20 holds the last three hits, and
    // those at 24 and 28 lie past the end and are empty.
    for (int skip = 0; skip < 30; skip += 4) {
        const auto page = engine_->Find().Match("same").Skip(skip).Take(4).Run();
        EXPECT_EQ(page.size(), static_cast<std::size_t>(std::clamp(23 - skip, 0, 4))) << skip;
        for (const auto& hit : page) {
            EXPECT_EQ(hit.Score(), page.front().Score());
            ids.push_back(hit.Id());
        }
    }
    std::vector<std::uint32_t> expected(23);
    for (std::uint32_t i = 0; i < 23; ++i)
        expected[i] = i + 1;
    // The ids were collected in page order, so equality with 1 to 23 rules out a repeat, a gap and
    // a wrong order at once.
    EXPECT_EQ(ids, expected);
    // A negative page size is no limit; a negative offset none.
    EXPECT_EQ(engine_->Find().Match("same").Take(-1).Skip(-5).Run().size(), 23u);
    EXPECT_TRUE(engine_->Find().Match("same").Take(0).Run().empty());
}

TEST_F(Engine, OnlyDocumentsWithStoredDataCountOnEveryPage) {
    // Scores fall from d1 to d6; d1 and d4 lose their data rows, as in a damaged index.
    std::vector<Doc> docs;
    std::string filler;
    // Every document holds the word once but is longer than the one before, and BM25 ranks a match
    // in a shorter text higher.
    for (int i = 1; i <= 6; ++i) {
        filler += " word";
        docs.push_back({"d" + std::to_string(i), "ginseng" + filler, "herb"});
    }
    WriteIndex(path_, docs);
    engine_ = OpenEngine(path_);
    ASSERT_EQ(Find("ginseng"), (std::vector<std::string>{"d1", "d2", "d3", "d4", "d5", "d6"}));
    // Only the data rows go. The full-text rows of d1 and d4 remain, so both still match and the
    // query has to pass over them.
    RawDb(path_).Exec("DELETE FROM documents WHERE doc_key IN ('d1', 'd4')");
    using Keys = std::vector<std::string>;
    // Skip and Take count only d2, d3, d5 and d6. Skipping 1 and taking 2 gives d3 and d5, where
    // counting the bare matches would have started at d2.
    const std::tuple<int, int, Keys> cases[] = {
        {0, 2, {"d2", "d3"}},
        {1, 2, {"d3", "d5"}},
        {2, 2, {"d5", "d6"}},
        {3, 5, {"d6"}},
        {0, -1, {"d2", "d3", "d5", "d6"}},
        {-4, 1, {"d2"}},
        {4, 1, {}},
    };
    for (const auto& [skip, take, keys] : cases)
        EXPECT_EQ(SearchFiles::Keys(engine_->Find().Match("ginseng").Skip(skip).Take(take).Run()), keys)
            << skip << " " << take;
}

TEST_F(Engine, MinScoreDropsHitsBelowIt) {
    // Rare words in a large enough corpus give scores that differ by the number of occurrences.
    std::vector<Doc> docs;
    // BM25 in FTS5 gives a word found in more than half of the rows a weight close to zero, which
    // would make the scores almost equal. With 200 other rows, the five matches are rare enough to
    // differ clearly.
    for (int i = 0; i < 200; ++i)
        docs.push_back({"filler" + std::to_string(i), "filler words " + std::to_string(i), "common text"});
    for (int i = 1; i <= 5; ++i) {
        std::string body;
        for (int r = 0; r < i; ++r)
            body += "ginseng ";
        docs.push_back({"g" + std::to_string(i), "herb", body + "root of plants and more words"});
    }
    WriteIndex(path_, docs);
    engine_ = OpenEngine(path_);
    const auto all = engine_->Find().Match("ginseng").Run();
    ASSERT_EQ(Keys(all), (std::vector<std::string>{"g5", "g4", "g3", "g2", "g1"}));
    for (std::size_t i = 1; i < all.size(); ++i)
        ASSERT_GT(all[i - 1].Score(), all[i].Score());

    // Halfway between the third and the fourth hit, g3 and g2, so the bound keeps three hits and
    // does not depend on the exact scores.
    const float between = (all[2].Score() + all[3].Score()) / 2;
    EXPECT_EQ(Keys(engine_->Find().Match("ginseng").MinScore(between).Run()),
              (std::vector<std::string>{"g5", "g4", "g3"}));
    // Scores of matches are positive, so twice the best score is above all of them, and a bound of
    // zero or less drops none.
    EXPECT_EQ(Keys(engine_->Find().Match("ginseng").MinScore(all[0].Score() * 2).Run()),
              std::vector<std::string>{});
    EXPECT_EQ(engine_->Find().Match("ginseng").MinScore(0).Run().size(), 5u);
    EXPECT_EQ(engine_->Find().Match("ginseng").MinScore(-1).Run().size(), 5u);
}

TEST_F(Engine, StopBeforeTheStartFailsWithoutAMessageOfItsOwn) {
    WriteIndex(path_, {{"a", "ginseng", ""}});
    engine_ = OpenEngine(path_);
    std::stop_source source;
    source.request_stop();
    const auto plan = *engine_->Find().Match("ginseng").CreatePlan();
    // Three ways into the engine are covered: a query with a clause, a builder without any clause
    // that has nothing to run, and a plan executed directly. Each must notice the stop request.
    for (const auto& action :
         std::vector<std::function<void()>>{[&] { engine_->Find().Match("ginseng").Run(source.get_token()); },
                                            [&] { engine_->Find().Run(source.get_token()); },
                                            [&] { engine_->Execute(plan, source.get_token()); }}) {
        const auto failure = FailureOf(action);
        EXPECT_EQ(failure.Type, "canceled");
        EXPECT_EQ(failure.Message, Velmora::Core::OperationCanceled().what());
        // There is no SQLite error inside, unlike for a statement that was interrupted while it
        // ran.
        EXPECT_EQ(failure.InnerCode, 0);
    }
}

TEST_F(Engine, StopDuringTheStatementInterruptsItWithTheCancellationError) {
    auto& gate = StatementGate::Install();
    std::vector<Doc> docs;
    for (int i = 0; i < 300; ++i)
        docs.push_back({"d" + std::to_string(i), "ginseng " + std::to_string(i), "root"});
    WriteIndex(path_, docs);
    engine_ = OpenEngine(path_);
    // Armed only after the index is written and the engine is open, so that the statement held is
    // the search of this test.
    gate.Arm("WITH page AS");
    std::stop_source source;
    // The query runs on a thread of its own because it blocks at the gate, while this thread has
    // to request the stop and then release it.
    auto query = std::async(std::launch::async, [&] {
        return FailureOf([&] { engine_->Find().Match("ginseng").Run(source.get_token()); });
    });
    // Without this wait the stop could come before the statement starts, and the query would fail
    // with the other message and without an inner code.
    ASSERT_TRUE(gate.WaitUntilHeld(1));
    // The stop callback interrupts the connection before request_stop returns.
    source.request_stop();
    gate.Release();
    const auto failure = query.get();
    // The gate is disarmed before the last Find below, which runs the same kind of statement.
    gate.Disarm();
    EXPECT_EQ(failure.Type, "canceled");
    EXPECT_EQ(failure.Message, "The search was cancelled.");
    EXPECT_EQ(failure.InnerCode, SQLITE_INTERRUPT);
    EXPECT_FALSE(gate.Forced());

    // The interrupted connection went back clean: the next query on the pool succeeds.
    EXPECT_EQ(Find("ginseng", 2).size(), 2u);
}

TEST_F(Engine, DisposeStopsRunningQueriesAndRefusesNewOnes) {
    auto& gate = StatementGate::Install();
    std::vector<Doc> docs;
    for (int i = 0; i < 300; ++i)
        docs.push_back({"d" + std::to_string(i), "ginseng " + std::to_string(i), "root"});
    WriteIndex(path_, docs);
    engine_ = OpenEngine(path_);
    gate.Arm("WITH page AS");
    const auto run = [&] { return FailureOf([&] { engine_->Find().Match("ginseng").Run(); }); };
    // Two queries run at once, so that Dispose has more than one connection to interrupt.
    auto first = std::async(std::launch::async, run);
    auto second = std::async(std::launch::async, run);
    ASSERT_TRUE(gate.WaitUntilHeld(2));
    // Dispose gets its own thread so that this one stays free to release the gate. If Dispose
    // waited for the held queries on this thread, the release would never be reached.
    std::thread disposer([&] { engine_->Dispose(); });
    // Dispose marks the engine disposed and interrupts both connections under one hold of its lock.
    while (FailureOf([&] { engine_->Find(); }).Type != "disposed")
        std::this_thread::yield();
    // Released only after the loop has seen the engine refuse a new query. Earlier, the statements
    // could finish normally before they are interrupted.
    gate.Release();
    const auto failures = std::vector<Failure>{first.get(), second.get()};
    disposer.join();
    gate.Disarm();
    for (const auto& failure : failures) {
        EXPECT_EQ(failure.Type, "disposed");
        EXPECT_EQ(failure.Message, "The search engine was disposed while the query was running.");
        EXPECT_EQ(failure.InnerCode, SQLITE_INTERRUPT);
    }
    EXPECT_FALSE(gate.Forced());
    EXPECT_EQ(FailureOf([&] { engine_->Find(); }).Message, "Cannot access a disposed object: SearchEngine.");
    QueryPlan plan;
    // The schema can still be read after Dispose. It is used here for a plan made by hand, since
    // Find no longer hands out a builder.
    plan.Schema = engine_->CurrentSchema();
    plan.MatchExpression = "\"ginseng\"*";
    EXPECT_EQ(FailureOf([&] { engine_->Execute(plan); }).Type, "disposed");
    // The connections of the two interrupted queries did not return to the pool as idle ones.
    EXPECT_EQ(SqliteConnectionPool::Shared().IdleCount(EngineConnection(path_)), 0u);
    // A second Dispose is allowed and does nothing visible.
    EXPECT_NO_THROW(engine_->Dispose());
}

TEST_F(Engine, QueryWaitsForAWriterThatHoldsTheFileLocked) {
    WriteIndex(path_, {{"a", "ginseng", ""}});
    engine_ = OpenEngine(path_);
    RawDb writer(path_);
    // The exclusive lock keeps every reader out until the commit, two seconds from now; the document
    // written meanwhile shows that the query read the file only after it.
    writer.Exec("BEGIN EXCLUSIVE;"
                "INSERT INTO documents_fts (rowid, title, body) VALUES (50, 'ginseng late', '');"
                "INSERT INTO documents (doc_id, data, doc_key) VALUES (50, '{}', 'late');");
    // The commit comes from a second thread because Find blocks this one. The two threads never
    // use the raw connection at the same time: this one is done with it before the other starts.
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        writer.Exec("COMMIT");
    });
    std::vector<std::string> found;
    EXPECT_NO_THROW(found = Find("ginseng"));
    // Joined before any later check can end the test, because destroying a thread that is still
    // joinable terminates the program.
    committer.join();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a", "late"}));
}

TEST_F(Engine, PlansSurviveSchemaChangesThatKeepTheirFields) {
    WriteIndex(path_, {{"a", "ginseng", "root"}});
    engine_ = OpenEngine(path_);
    // Both builders are filled against the first schema and kept across the rebuilds below. One
    // depends on the field "body", the other on no field.
    auto filtered = engine_->Find();
    filtered.InField("body").Match("root");
    auto plain = engine_->Find();
    plain.Match("ginseng");
    const auto oldSchema = engine_->CurrentSchema();

    // A writer adds a field: the tables are rebuilt, both plans still run against the new schema.
    {
        auto writer = TitleAndBody(path_).WithField("extra").RecreateOnSchemaChange().Build();
        Write(*writer, {{"b", "ginseng", "root"}});
        writer->Dispose();
    }
    // The rebuild dropped the old rows, so only "b" is found. The hit shows that the query read
    // the new tables.
    EXPECT_EQ(Keys(plain.Run()), std::vector<std::string>{"b"});
    EXPECT_EQ(Keys(filtered.Run()), std::vector<std::string>{"b"});
    // The pointers are compared, so this tells that the engine now holds another schema object.
    EXPECT_NE(engine_->CurrentSchema(), oldSchema);
    EXPECT_EQ(engine_->CurrentSchema()->Columns, (std::vector<std::string>{"title", "body", "extra"}));

    // The filtered field goes away: the old plan fails, a new one builds against the new schema.
    {
        auto writer = Builders::IndexWriterBuilder()
                          .WithDatabaseFile(path_)
                          .WithField("title")
                          .RecreateOnSchemaChange()
                          .Build();
        writer->NewDocument().SetField("title", "ginseng").WithKey("c").Upsert();
        writer->Dispose();
    }
    EXPECT_EQ(
        MessageOf<SearchIndexSchemaChangedException>([&] { filtered.Run(); }),
        "The schema of the index changed while the query was built: field 'body' no longer exists. Build "
        "the query again with Find().");
    // The plan without a field filter does not care that "body" is gone and runs against the third
    // version of the index.
    EXPECT_EQ(Keys(plain.Run()), std::vector<std::string>{"c"});
    EXPECT_THROW(engine_->Find().InField("body"), InvalidOperation);

    // A changed CJK option makes every older plan unusable: its words were cut the other way.
    {
        auto writer = Builders::IndexWriterBuilder()
                          .WithDatabaseFile(path_)
                          .WithField("title")
                          .WithCjkSeparation(true)
                          .RecreateOnSchemaChange()
                          .Build();
        // No document is needed here, because the plan is refused for the changed option before
        // any hit could matter.
        writer->Dispose();
    }
    EXPECT_EQ(MessageOf<SearchIndexSchemaChangedException>([&] { plain.Run(); }),
              "The schema of the index changed while the query was built: the CJK separation option differs. "
              "Build the query again with Find().");
}

TEST_F(Engine, OpeningRefusesMissingFilesAndDocumentTypesAndLeavesNoConnection) {
    EXPECT_EQ(MessageOf<FileNotFound>([&] { OpenEngine(folder_.File("none.db")); }),
              "Search index not found at: " + folder_.File("none.db"));
    try {
        // A path that exists but is a folder is reported like a missing file, with the path in the
        // error.
        OpenEngine(folder_.Path().string());
        ADD_FAILURE() << "a folder is no index file";
    } catch (const FileNotFound& error) {
        EXPECT_EQ(error.FileName(), folder_.Path().string());
    }

    WriteIndex(path_, {{"a", "ginseng", ""}});
    // Called twice: first with no table for the type at all, then with a full-text table that
    // lacks its data table, for which the message names both tables.
    const auto other = [&] {
        return Builders::SearcherBuilder().WithDatabaseFile(path_).WithDefaultDocumentType("other").Build();
    };
    EXPECT_EQ(MessageOf<SearchIndexFormatException>(other),
              "Document type 'other' was not found in the index.");
    // A failed open must not leave its connection behind in the pool, where it would keep the file
    // open.
    EXPECT_EQ(SqliteConnectionPool::Shared().IdleCount(EngineConnection(path_)), 0u);

    RawDb(path_).Exec("CREATE TABLE documents_other_fts (x)");
    EXPECT_EQ(
        MessageOf<SearchIndexFormatException>(other),
        "Document type 'other' was not found in the index. (table 'documents_other_fts' exists without its "
        "data table 'documents_other_data' (foreign table?))");

    const std::string notADatabase = folder_.File("text.db");
    // 4096 letters are not a SQLite database, since such a file starts with a fixed header. This
    // is a format error, as the file itself exists.
    std::ofstream(notADatabase) << std::string(4096, 'x');
    EXPECT_THROW(OpenEngine(notADatabase), SearchIndexFormatException);
}

TEST_F(Engine, OlderFilesWithoutKeyColumnAndRowsOutsideTheIdRange) {
    {
        // The block closes the raw connection before the engine opens the file. Ids in hits are
        // unsigned 32-bit numbers, so the rows 4294967296, one above the largest value, and -3
        // match the word but cannot become hits.
        RawDb db(path_);
        db.Exec("CREATE VIRTUAL TABLE documents_fts USING fts5(title);"
                "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                "INSERT INTO documents_fts (rowid, title) VALUES (7, 'ginseng'), (4294967296, 'ginseng'),"
                " (-3, 'ginseng'), (8, 'ginseng ginseng');"
                "INSERT INTO documents VALUES (7, 'null'), (4294967296, '{}'), (-3, '{}'),"
                " (8, '{\"lang\":\"de\",\"lang\":\"en\"}');");
    }
    engine_ = OpenEngine(path_);
    EXPECT_FALSE(engine_->CurrentSchema()->HasKeyColumn);
    EXPECT_FALSE(engine_->CurrentSchema()->CjkSeparation);
    const auto hits = engine_->Find().Match("ginseng").Run();
    ASSERT_EQ(hits.size(), 2u);
    // Row 8 holds the word twice and row 7 once, so 8 comes first although its id is higher.
    EXPECT_EQ(hits[0].Id(), 8u);
    EXPECT_EQ(hits[1].Id(), 7u);
    EXPECT_EQ(hits[0].Key(), std::nullopt);
    // When a name occurs twice in the stored JSON, the last value wins: "de" is replaced by "en".
    EXPECT_EQ(hits[0].Get("lang", SearchFieldJsonContext::String()), "en");
    // Stored JSON null counts as a document without fields and not as damaged data.
    EXPECT_TRUE(hits[1].Fields().empty());

    // Stored data that is not a JSON object, or no JSON at all, is a damaged file, whose error names it.
    for (const std::string data : {"[1]", "{\"title\":\"Ginseng,\"n\":7}", "{\"t\":\"a\x01\"}"}) {
        // The three values are an array, an object with an unclosed string, and a string with a
        // raw control character, which JSON does not allow.
        RawDb(path_).Exec("UPDATE documents SET data = '" + data + "' WHERE doc_id = 8");
        try {
            engine_->Find().Match("ginseng").Run();
            ADD_FAILURE() << "the stored data " << data << " was read";
        } catch (const SearchIndexFormatException& error) {
            EXPECT_EQ(error.DatabasePath(), path_);
            // The reason why the data could not be read is kept as the inner error.
            EXPECT_TRUE(error.Inner() != nullptr);
            EXPECT_TRUE(std::string(error.what())
                            .starts_with("The stored data of document 8 in the index file '" + path_ +
                                         "' is damaged: "))
                << error.what();
        }
    }
}

TEST_F(Engine, StoredDataIsParsedOnceAndAnewWhenTheFileHoldsOtherData) {
    WriteIndex(path_, {{"a", "ginseng", "root"}, {"b", "other", "ginseng"}});
    engine_ = OpenEngine(path_);
    // This result stays alive to the end of the test, so an equal address later means the same
    // object and not memory that was used again.
    const auto first = engine_->Find().Match("ginseng").Run();
    const auto again = engine_->Find().Match("ginseng").Run();
    ASSERT_EQ(Keys(again), (std::vector<std::string>{"a", "b"}));
    // The second query serves the fields parsed by the first.
    EXPECT_EQ(&again[0].Fields(), &first[0].Fields());
    EXPECT_EQ(again[1].Get("n", SearchFieldJsonContext::Int64()), 1);

    // Another process rewrites a document's data while the engine stays open: never the old fields.
    RawDb(path_).Exec("UPDATE documents SET data = '{\"n\":42}' WHERE doc_id = 2");
    const auto changed = engine_->Find().Match("ginseng").Run();
    // Only the data row was rewritten, so document 2 is still the second hit, but its "n" went
    // from 1 to 42 and the field "t" is gone.
    EXPECT_EQ(changed[1].Get("n", SearchFieldJsonContext::Int64()), 42);
    EXPECT_FALSE(changed[1].HasField("t"));
    // The change to document 2 does not cost document 1 its parsed fields.
    EXPECT_EQ(&changed[0].Fields(), &first[0].Fields());
    auto writer = TitleAndBody(path_).Build();
    Write(*writer, {{"a", "ginseng", "root"}, {"c", "x", "y"}});
    writer->Dispose();
    // "a" is again first in the written list, so its "n" is 0 as before. The update below relies
    // on the document having kept the id 1 through this write.
    EXPECT_EQ(engine_->Find().Match("ginseng").Run()[0].Get("n", SearchFieldJsonContext::Int64()), 0);
    RawDb(path_).Exec("UPDATE documents SET data = '{\"n\":7}' WHERE doc_id = 1");
    EXPECT_EQ(engine_->Find().Match("ginseng").Run()[0].Get("n", SearchFieldJsonContext::Int64()), 7);
}

TEST(StoredFieldsCache, EmptiesItselfInsteadOfPassingItsBound) {
    StoredFieldsCache cache;
    const auto fields = std::make_shared<const SearchResult::FieldMap>();
    // Fills the cache exactly to its bound with distinct ids, which must not empty it yet.
    for (std::size_t id = 0; id < StoredFieldsCache::MaxEntries; ++id)
        cache.Store(static_cast<std::int64_t>(id), "{}", fields);
    EXPECT_EQ(cache.Count(), StoredFieldsCache::MaxEntries);
    EXPECT_EQ(cache.Find(0, "{}"), fields);
    // An entry is found only if the stored text is the same character for character. "{ }" is
    // equal JSON but different text, so it misses.
    EXPECT_EQ(cache.Find(0, "{ }"), nullptr);
    // A new text for a known id replaces the entry and adds none, so a full cache stays as it is.
    cache.Store(0, "{\"n\":1}", fields);
    EXPECT_EQ(cache.Count(), StoredFieldsCache::MaxEntries);
    // A new id in a full cache empties it first and is then stored, which leaves a count of 1 and
    // makes the entry for id 1 below a miss.
    cache.Store(-1, "{}", fields);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Find(1, "{}"), nullptr);
}
