// Ranked page queries of the search engine against the bare SQLite FTS5 statement of the same MATCH
// expression ("… MATCH ? ORDER BY bm25(…) LIMIT 10" on a prepared statement, the expression made before the
// clock runs), in the same run and on the same index file: the shelf's shape (five weighted fields,
// prefix indexes 2 and 3, CJK separation, the texts not stored) with 10,000 and 100,000 documents. Each
// repetition runs one query, the next of a fixed list, so p50 and p95 are over queries. Run by hand from
// a Release build:
//   build-rel/bench/velmora_search_query_bench
// Kinds: 0 a page of a whole word, 1 the same with snippets of every field, 2 a two-letter prefix.
#include "ShelfCorpus.h"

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
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Search;

constexpr int PageSize = 10;
constexpr int Repetitions = 100;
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
        const std::string sql = "SELECT rowid, " + score + " FROM " + table + " WHERE " + table +
                                " MATCH ?1 ORDER BY " + score + " LIMIT " + std::to_string(PageSize);
        if (sqlite3_prepare_v3(bare_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(bare_));
        // Both sides start with the file's pages in the cache.
        for (const auto& queries : {WordQueries(), PrefixQueries()})
            for (const auto& query : queries) {
                Engine(query, false);
                Bare(query);
            }
    }
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    ~Index() {
        sqlite3_finalize(statement_);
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

    std::size_t Bare(const std::string& expression) const {
        sqlite3_reset(statement_);
        sqlite3_bind_text(statement_, 1, expression.c_str(), static_cast<int>(expression.size()),
                          SQLITE_STATIC);
        std::size_t rows = 0;
        double sum = 0;
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            sum += static_cast<double>(sqlite3_column_int64(statement_, 0)) +
                   sqlite3_column_double(statement_, 1);
            ++rows;
        }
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

    std::string path_;
    std::shared_ptr<SearchEngine> engine_;
    sqlite3* bare_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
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

void EngineQuery(benchmark::State& state) {
    const auto& index = IndexOf(static_cast<std::size_t>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    const auto& queries = QueriesOf(kind);
    static std::size_t next = 0;
    const auto& query = queries[next++ % queries.size()];
    for (auto _ : state)
        index.Engine(query, kind == 1);
}

void BareFts5Query(benchmark::State& state) {
    const auto& index = IndexOf(static_cast<std::size_t>(state.range(0)));
    const auto& queries = QueriesOf(static_cast<int>(state.range(1)));
    static std::size_t next = 0;
    const auto expression = index.Expression(queries[next++ % queries.size()]);
    for (auto _ : state)
        index.Bare(expression);
}

double Percentile(const std::vector<double>& values, double share) {
    auto sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

// Arguments: number of documents, kind of query.
void Queries(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("p50", [](const std::vector<double>& v) { return Percentile(v, 0.50); })
        ->ComputeStatistics("p95", [](const std::vector<double>& v) { return Percentile(v, 0.95); })
        ->ReportAggregatesOnly(true);
    for (const int count : {10'000, 100'000})
        for (const int kind : {0, 1, 2})
            benchmark->Args({count, kind});
}

} // namespace

BENCHMARK(EngineQuery)->Apply(Queries);
BENCHMARK(BareFts5Query)->Apply(Queries);

BENCHMARK_MAIN();
