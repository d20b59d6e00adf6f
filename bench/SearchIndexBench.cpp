// Index build rate of the writer against a bare SQLite FTS5 insert loop of the same rows, in the same
// run and with the same tokenizer and prefix options. Run by hand:
//   build-rel/bench/velmora_search_bench
// items_per_second is documents per second; the ratio bare/writer is the writer's overhead (keys,
// data table, savepoint per document, text preparation, stored JSON).
#include "ShelfCorpus.h"

#include <Velmora.Search/IndexWriter.h>
#include <array>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Search;

using ShelfCorpus::Documents;
using ShelfCorpus::FieldNames;

std::vector<std::int32_t> Prefixes(bool on) {
    return on ? std::vector<std::int32_t>{2, 3} : std::vector<std::int32_t>{};
}

std::string FreshFile() {
    static int counter = 0;
    const auto path = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(counter++) + ".db");
    fs::remove(path);
    return path.string();
}

void RemoveFile(const std::string& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(path + suffix);
}

/// The writer as the library client uses it: one batch, every document upserted by key.
void WriterBuild(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const bool prefix = state.range(1) != 0;
    const auto& documents = Documents(count);
    FieldLists fields{{"article", {}}};
    for (const char* name : FieldNames)
        fields[0].second.push_back(FieldConfig{name, true, 1.0f, false});
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = FreshFile();
        IndexWriterSettings settings;
        settings.DatabasePath = path;
        settings.Options = IndexOptions(false, DiacriticsRemoval::Full, Prefixes(prefix), true);
        state.ResumeTiming();
        {
            IndexWriter writer(settings, fields, "article");
            auto batch = writer.BeginBatch();
            for (std::size_t i = 0; i < count; ++i) {
                auto document = writer.NewDocument();
                for (std::size_t f = 0; f < FieldNames.size(); ++f)
                    document.SetField(FieldNames[f], documents[i].Texts[f]);
                document.SetField("id", static_cast<std::int64_t>(i)).WithKey(documents[i].Key).Upsert();
            }
            batch.Commit();
        }
        state.PauseTiming();
        RemoveFile(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

/// The same rows into a bare FTS5 table: one transaction, one prepared insert.
void BareFts5Build(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const bool prefix = state.range(1) != 0;
    const auto& documents = Documents(count);
    const IndexOptions options(false, DiacriticsRemoval::Full, Prefixes(prefix), true);
    std::string create =
        "CREATE VIRTUAL TABLE t USING fts5(names, synonyms, keywords, ingredients, text, tokenize='" +
        options.Tokenizer() + "'";
    if (prefix)
        create += ", prefix='" + options.Prefix() + "'";
    create += ")";
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = FreshFile();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t f = 0; f < FieldNames.size(); ++f)
                sqlite3_bind_text(insert, static_cast<int>(f + 1), documents[i].Texts[f].c_str(), -1,
                                  SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        RemoveFile(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// Arguments: number of documents, prefix indexes (0 off, 1 with lengths 2 and 3).
void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const int prefix : {0, 1})
        for (const int count : {10'000, 100'000})
            benchmark->Args({count, prefix});
}

} // namespace

BENCHMARK(WriterBuild)->Apply(Sizes);
BENCHMARK(BareFts5Build)->Apply(Sizes);

BENCHMARK_MAIN();
