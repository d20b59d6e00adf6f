// Ranked page queries of the search engine against bare SQLite FTS5 on the same index file, in the same
// process and the same transaction mode: each bare query runs in its own read transaction as each engine
// query does, on prepared statements, with the MATCH expression made before the clock runs.
//   bare page:     "SELECT rowid, bm25(...) ... MATCH ?1 ORDER BY bm25(...) LIMIT 10"
//   bare snippets: the page, then for the page's rows which fields matched and snippet() of those fields
//                  only, and highlight() of a field whose snippet holds no marked match: the statements
//                  the engine sends, no more and no less
// The shelf's shape: five weighted fields, prefix indexes 2 and 3, CJK separation, texts not stored;
// 10,000 and 100,000 documents. A round runs every query of a fixed list on both sides, taking turns;
// the round's figure is each side's p50 over the queries. scripts/bench prints the table.
//   build-bench/bench/velmora_search_query_bench
// Kinds: 0 a page of a whole word, 1 the same with snippets of the matched fields, 2 a two-letter prefix.
#include "ShelfCorpus.h"
#include "SideBySide.h"

#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <Velmora.Search/SqliteConnectionPool.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Search;

constexpr int PageSize = 10;
constexpr int SnippetTokens = 12;
constexpr const char* DocumentType = "wiki";

/// Whole words of the vocabulary, each in about 1.6 % of the documents' texts.
std::vector<std::string> WordQueries() {
    const auto& words = ShelfCorpus::Words();
    std::vector<std::string> queries;
    for (std::size_t i = 0; i < 50; ++i)
        queries.push_back(words[(i * 97) % words.size()]);
    return queries;
}

/// The first two letters of every syllable: each starts about one word in twenty.
std::vector<std::string> PrefixQueries() {
    std::vector<std::string> queries;
    for (const char* syllable : ShelfCorpus::Syllables)
        queries.push_back(std::string(syllable, 2));
    return queries;
}

/// One index file per corpus size, with the engine and a bare connection over it, built once.
class Index {
public:
    explicit Index(std::size_t count)
        : path_((fs::temp_directory_path() /
                 ("velmora-query-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".db"))
                    .string()) {
        Build(count);
        engine_ =
            Builders::SearcherBuilder().WithDatabaseFile(path_).WithDefaultDocumentType(DocumentType).Build();
        if (sqlite3_open_v2(path_.c_str(), &bare_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the index file");
        const std::string table = "documents_wiki_fts";
        const std::string score = "bm25(" + table + ", 5, 3, 3, 2, 1)";
        statement_ = Prepare("SELECT rowid, " + score + " FROM " + table + " WHERE " + table +
                             " MATCH ?1 ORDER BY " + score + " LIMIT " + std::to_string(PageSize));
        // Which fields matched, and a snippet only of those: a field's own bm25 is below zero when it
        // holds a match.
        const std::size_t fields = ShelfCorpus::FieldNames.size();
        const std::string rowsOfPage = " FROM " + table + " WHERE " + table + " MATCH ?1 AND +" + table +
                                       ".rowid IN (SELECT value FROM json_each(?2))";
        std::string snippets = "SELECT " + table + ".rowid";
        for (std::size_t f = 0; f < fields; ++f) {
            std::string matched = "(bm25(" + table;
            for (std::size_t g = 0; g < fields; ++g)
                matched += g == f ? ", 1" : ", 0";
            matched += ") < 0)";
            snippets += ", " + matched + ", CASE WHEN " + matched + " THEN snippet(" + table + ", " +
                        std::to_string(f) + ", ?3, ?4, ?5, " + std::to_string(SnippetTokens) + ") END";
        }
        snippets_ = Prepare(snippets + rowsOfPage);
        for (std::size_t f = 0; f < fields; ++f)
            highlights_.push_back(Prepare("SELECT " + table + ".rowid, highlight(" + table + ", " +
                                          std::to_string(f) + ", ?3, ?4)" + rowsOfPage));
        begin_ = Prepare("BEGIN DEFERRED");
        rollback_ = Prepare("ROLLBACK");
        // Both sides start with the file's pages in the cache.
        for (const auto& queries : {WordQueries(), PrefixQueries()})
            for (const auto& query : queries) {
                Engine(query, true);
                Bare(Expression(query), true);
            }
    }
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    ~Index() {
        for (auto* statement : {statement_, snippets_, begin_, rollback_})
            sqlite3_finalize(statement);
        for (auto* statement : highlights_)
            sqlite3_finalize(statement);
        sqlite3_close_v2(bare_);
        engine_->Dispose();
        engine_.reset();
        for (const char* suffix : {"", "-journal"})
            fs::remove(path_ + suffix);
    }

    std::size_t Engine(const std::string& query, bool snippets) const {
        auto builder = engine_->Find();
        builder.Match(query).Take(PageSize);
        if (snippets)
            builder.WithSnippets();
        const auto hits = builder.Run();
        benchmark::DoNotOptimize(hits.data());
        return hits.size();
    }

    /// The same MATCH expression as the engine's, made before the clock runs.
    std::string Expression(const std::string& query) const {
        return engine_->Find().Match(query).CreatePlan()->MatchExpression;
    }

    /// The page in a read transaction of its own, and with `snippets` those of its rows' matched fields.
    std::size_t Bare(const std::string& expression, bool snippets) const {
        Step(begin_);
        sqlite3_bind_text(statement_, 1, expression.c_str(), static_cast<int>(expression.size()),
                          SQLITE_STATIC);
        std::string ids = "[";
        double sum = 0;
        std::size_t rows = 0;
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            const auto id = sqlite3_column_int64(statement_, 0);
            sum += static_cast<double>(id) + sqlite3_column_double(statement_, 1);
            ids += (rows++ > 0 ? "," : "") + std::to_string(id);
        }
        sqlite3_reset(statement_);
        if (snippets && rows > 0) {
            ids += "]";
            sqlite3_bind_text(snippets_, 1, expression.c_str(), static_cast<int>(expression.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(snippets_, 2, ids.c_str(), static_cast<int>(ids.size()), SQLITE_STATIC);
            sqlite3_bind_text(snippets_, 3, "\uFDD0", -1, SQLITE_STATIC);
            sqlite3_bind_text(snippets_, 4, "\uFDD1", -1, SQLITE_STATIC);
            sqlite3_bind_text(snippets_, 5, "\u2026", -1, SQLITE_STATIC);
            // Per field, the rows whose snippet holds no marked match: their window comes from highlight().
            std::vector<std::string> unmarked(ShelfCorpus::FieldNames.size());
            while (sqlite3_step(snippets_) == SQLITE_ROW)
                for (std::size_t f = 0; f < ShelfCorpus::FieldNames.size(); ++f) {
                    const int column = static_cast<int>(2 * f + 1);
                    if (sqlite3_column_int64(snippets_, column) == 0)
                        continue;
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(snippets_, column + 1));
                    sum += sqlite3_column_bytes(snippets_, column + 1);
                    if (text == nullptr || std::string_view(text).find("\uFDD0") == std::string_view::npos)
                        unmarked[f] += (unmarked[f].empty() ? "[" : ",") +
                                       std::to_string(sqlite3_column_int64(snippets_, 0));
                }
            sqlite3_reset(snippets_);
            for (std::size_t f = 0; f < unmarked.size(); ++f) {
                if (unmarked[f].empty())
                    continue;
                unmarked[f] += "]";
                auto* highlight = highlights_[f];
                sqlite3_bind_text(highlight, 1, expression.c_str(), static_cast<int>(expression.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(highlight, 2, unmarked[f].c_str(), static_cast<int>(unmarked[f].size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(highlight, 3, "\uFDD0", -1, SQLITE_STATIC);
                sqlite3_bind_text(highlight, 4, "\uFDD1", -1, SQLITE_STATIC);
                while (sqlite3_step(highlight) == SQLITE_ROW)
                    sum += sqlite3_column_bytes(highlight, 1);
                sqlite3_reset(highlight);
            }
        }
        Step(rollback_);
        benchmark::DoNotOptimize(sum);
        return rows;
    }

private:
    void Build(std::size_t count) {
        fs::remove(path_);
        Builders::IndexWriterBuilder builder;
        builder.WithDatabaseFile(path_)
            .WithStemming(false)
            .WithDiacriticsRemoval(DiacriticsRemoval::Full)
            .WithPrefixIndex({2, 3})
            .WithCjkSeparation(true)
            .WithApplicationSchema("bench")
            .WithDocumentType(DocumentType)
            .WithDefaultDocumentType(DocumentType);
        for (std::size_t f = 0; f < ShelfCorpus::FieldNames.size(); ++f)
            builder.WithField(ShelfCorpus::FieldNames[f])
                .WithWeight(ShelfCorpus::FieldWeights[f])
                .NotStored();
        auto writer = builder.Build();
        const auto& documents = ShelfCorpus::Documents(count);
        {
            auto batch = writer->BeginBatch();
            for (std::size_t i = 0; i < count; ++i) {
                auto document = writer->NewDocument();
                for (std::size_t f = 0; f < ShelfCorpus::FieldNames.size(); ++f)
                    document.SetField(ShelfCorpus::FieldNames[f], documents[i].Texts[f]);
                document.SetField("lang", "de")
                    .SetField("langs", std::vector<std::string>{"de"})
                    .SetField("id", static_cast<std::int64_t>(i))
                    .WithKey(documents[i].Key)
                    .Upsert();
            }
            batch.Commit();
        }
        writer->Optimize();
        writer->Commit();
        writer->Dispose();
    }

    sqlite3_stmt* Prepare(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(bare_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(bare_));
        return statement;
    }
    static void Step(sqlite3_stmt* statement) {
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }

    std::string path_;
    std::shared_ptr<SearchEngine> engine_;
    sqlite3* bare_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    sqlite3_stmt* snippets_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    std::vector<sqlite3_stmt*> highlights_;
};

Index& IndexOf(std::size_t count) {
    // The indexes' engines close pooled connections when they go at exit, so the pool must outlive them:
    // made first, it is destroyed last.
    SqliteConnectionPool::Shared();
    static std::map<std::size_t, std::unique_ptr<Index>> indexes;
    auto& index = indexes[count];
    if (!index)
        index = std::make_unique<Index>(count);
    return *index;
}

const std::vector<std::string>& QueriesOf(int kind) {
    static const auto words = WordQueries();
    static const auto prefixes = PrefixQueries();
    return kind == 2 ? prefixes : words;
}

// Arguments: number of documents, kind of query.
void PageQuery(benchmark::State& state) {
    const auto& index = IndexOf(static_cast<std::size_t>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    const bool snippets = kind == 1;
    const auto& queries = QueriesOf(kind);
    std::vector<std::string> expressions;
    for (const auto& query : queries)
        expressions.push_back(index.Expression(query));
    static std::size_t round = 0;
    for (auto _ : state) {
        std::vector<double> ours;
        std::vector<double> bare;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            const auto engine = [&] {
                ours.push_back(SideBySide::Seconds([&] { index.Engine(queries[q], snippets); }));
            };
            const auto plain = [&] {
                bare.push_back(SideBySide::Seconds([&] { index.Bare(expressions[q], snippets); }));
            };
            if ((round + q) % 2 == 0) {
                engine();
                plain();
            } else {
                plain();
                engine();
            }
        }
        ++round;
        SideBySide::Report(state, SideBySide::Median(ours), SideBySide::Median(bare));
    }
}

} // namespace

BENCHMARK(PageQuery)
    ->ArgNames({"documents", "kind"})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Args({10'000, 2})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({100'000, 2})
    ->Iterations(1)
    ->Repetitions(9)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
