// Index build of the writer against a bare SQLite loop that does the same SQL work: the same tables
// (created by the same statements), then in one transaction per document the key lookup, the FTS5 insert
// and the data row, on prepared statements with texts and stored JSON made before the clock runs. The
// writer side is what the library client does: open the writer, one batch of upserts, commit, dispose.
// Both sides take turns in one process, one round per repetition (SideBySide.h); scripts/bench prints
// the table.
//   build-bench/bench/velmora_search_bench
#include "ShelfCorpus.h"
#include "SideBySide.h"

#include <Velmora.Search/IndexWriter.h>
#include <Velmora.Search/SearchJson.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Search;

using ShelfCorpus::FieldNames;

constexpr const char* DocumentType = "article";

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

IndexWriterSettings Settings(const std::string& path, bool prefix) {
    IndexWriterSettings settings;
    settings.DatabasePath = path;
    const auto prefixes = prefix ? std::vector<std::int32_t>{2, 3} : std::vector<std::int32_t>{};
    settings.Options = IndexOptions(false, DiacriticsRemoval::Full, prefixes, true);
    return settings;
}

FieldLists Fields() {
    FieldLists fields{{DocumentType, {}}};
    for (const char* name : FieldNames)
        fields[0].second.push_back(FieldConfig{name, true, 1.0f, false});
    return fields;
}

void Check(sqlite3* db, int rc, int expected = SQLITE_OK) {
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void Exec(sqlite3* db, const std::string& sql) {
    Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
    return statement;
}

/// The statements that create the writer's full-text and data tables, taken from a file it made.
std::vector<std::string> TableStatements(bool prefix) {
    const auto path = FreshFile();
    IndexWriter::DocumentTypeSchema schema;
    {
        IndexWriter writer(Settings(path, prefix), Fields(), DocumentType);
        schema = writer.GetSchema(DocumentType);
    }
    const std::string fts = schema.QuotedFtsTable.substr(1, schema.QuotedFtsTable.size() - 2);
    sqlite3* db = nullptr;
    Check(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* query = Prepare(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND (name = ?1 OR "
                                      "tbl_name = ?2) ORDER BY type DESC, rowid");
    sqlite3_bind_text(query, 1, fts.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 2, schema.DataTable.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> statements;
    while (sqlite3_step(query) == SQLITE_ROW)
        statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    sqlite3_close(db);
    RemoveFile(path);
    return statements;
}

/// The writer as the library client uses it: one batch, every document upserted by key.
void WriterBuild(const std::string& path, const std::vector<ShelfCorpus::Document>& documents, bool prefix) {
    IndexWriter writer(Settings(path, prefix), Fields(), DocumentType);
    auto batch = writer.BeginBatch();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        auto document = writer.NewDocument();
        for (std::size_t f = 0; f < FieldNames.size(); ++f)
            document.SetField(FieldNames[f], documents[i].Texts[f]);
        document.SetField("id", static_cast<std::int64_t>(i)).WithKey(documents[i].Key).Upsert();
    }
    batch.Commit();
    writer.Dispose();
}

/// The same SQL work on bare SQLite: key lookup, FTS5 row, data row; one transaction.
void BareBuild(const std::string& path, const std::vector<ShelfCorpus::Document>& documents,
               const std::vector<std::string>& tables, const std::vector<std::string>& data) {
    const auto schema = IndexWriter::BuildDocumentTypeSchema(DocumentType, Fields()[0].second);
    sqlite3* db = nullptr;
    Check(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    for (const auto& statement : tables)
        Exec(db, statement);
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* find =
        Prepare(db, "SELECT doc_id FROM " + schema.QuotedDataTable + " WHERE doc_key = ?1 LIMIT 1");
    sqlite3_stmt* insertFts =
        Prepare(db, "INSERT INTO " + schema.QuotedFtsTable +
                        " (names, synonyms, keywords, ingredients, text) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* insertData =
        Prepare(db, "INSERT INTO " + schema.QuotedDataTable + " (doc_id, data, doc_key) VALUES (?1, ?2, ?3)");
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto& document = documents[i];
        sqlite3_bind_text(find, 1, document.Key.c_str(), -1, SQLITE_STATIC);
        Check(db, sqlite3_step(find), SQLITE_DONE);
        sqlite3_reset(find);
        for (std::size_t f = 0; f < FieldNames.size(); ++f)
            sqlite3_bind_text(insertFts, static_cast<int>(f + 1), document.Texts[f].c_str(), -1,
                              SQLITE_STATIC);
        Check(db, sqlite3_step(insertFts), SQLITE_DONE);
        sqlite3_reset(insertFts);
        sqlite3_bind_int64(insertData, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(insertData, 2, data[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insertData, 3, document.Key.c_str(), -1, SQLITE_STATIC);
        Check(db, sqlite3_step(insertData), SQLITE_DONE);
        sqlite3_reset(insertData);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(insertFts);
    sqlite3_finalize(insertData);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// Arguments: number of documents, prefix indexes (0 off, 1 with lengths 2 and 3).
void IndexBuild(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const bool prefix = state.range(1) != 0;
    // The corpus may hold more documents, made for a larger case before.
    const auto& corpus = ShelfCorpus::Documents(count);
    const std::vector<ShelfCorpus::Document> documents(corpus.begin(),
                                                       corpus.begin() + static_cast<std::ptrdiff_t>(count));
    const auto tables = TableStatements(prefix);
    std::vector<std::string> data;
    for (std::size_t i = 0; i < count; ++i)
        data.push_back(SearchJson::StoredFields({{"id", FieldValue(static_cast<std::int64_t>(i))}}));
    const auto ours = FreshFile();
    const auto baseline = FreshFile();
    for (auto _ : state)
        SideBySide::Round(
            state, [&] { WriterBuild(ours, documents, prefix); },
            [&] { BareBuild(baseline, documents, tables, data); });
    RemoveFile(ours);
    RemoveFile(baseline);
}

} // namespace

BENCHMARK(IndexBuild)
    ->ArgNames({"documents", "prefix"})
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({10'000, 1})
    ->Args({100'000, 1})
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
