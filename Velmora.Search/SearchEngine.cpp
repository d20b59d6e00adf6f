#include "Velmora.Search/SearchEngine.h"

#include "Velmora.Core/JsonReader.h"
#include "Velmora.Search/IndexWriter.h"
#include "Velmora.Search/SearchBuilder.h"
#include "Velmora.Search/SearchIndexException.h"
#include "Velmora.Search/SqliteConnectionPool.h"
#include "Velmora.Search/SqliteConnections.h"
#include "Velmora.Search/SqliteError.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/SqliteStatement.h"
#include "Velmora.Search/SqliteTransaction.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <sqlite3.h>

namespace Velmora::Search {

namespace {

constexpr std::string_view EngineName = "SearchEngine";

std::vector<FieldConfig> ConfiguredFields(const std::vector<FieldConfig>& fields) {
    std::vector<FieldConfig> configured;
    for (const auto& field : fields) {
        if (!field.Searchable)
            continue;
        configured.push_back(FieldConfig{SqliteIndexSchema::ValidateFieldName(field.Name), true,
                                         IndexWriter::ValidateWeight(field.Weight, "fields"), true});
    }
    return configured;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

/// Interrupts the statement running on one connection; runs on the thread that requests the stop.
struct Interrupt {
    sqlite3* Handle;
    void operator()() const noexcept {
        if (Handle)
            sqlite3_interrupt(Handle);
    }
};

/// The stored document: a JSON object, or null for none. Anything else is not a stored document, and
/// the file that holds it is damaged.
SearchResult::FieldMap ParseStoredFields(std::string_view data, std::int64_t id,
                                         const std::string& databasePath) {
    SearchResult::FieldMap fields;
    try {
        auto parsed = Core::ReadJson(data);
        if (parsed.IsNull())
            return fields;
        if (!parsed.IsObject())
            throw Core::JsonReadError("The stored data of a document is not a JSON object", 0);
        for (auto& [name, value] : parsed.members)
            fields.insert_or_assign(std::move(name), std::move(value));
    } catch (const Core::JsonReadError& error) {
        throw SearchIndexFormatException("The stored data of document " + std::to_string(id) +
                                             " in the index file '" + databasePath +
                                             "' is damaged: " + error.what(),
                                         databasePath, std::current_exception());
    }
    return fields;
}

/// Pauses before the next attempt on a busy file; a stop ends the pause at once.
void PauseBeforeRetry(const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, SearchEngine::BusyRetryPause, [] { return false; });
}

/// "WITH page AS (SELECT <F>.rowid AS hit_id, <S> AS hit_score FROM <F>", the ranking both page
/// statements share up to its join.
std::string RankingStart(const ReaderSchema& schema) {
    return "WITH page AS (SELECT " + schema.FtsTable + ".rowid AS hit_id, " + schema.ScoreExpression +
           " AS hit_score FROM " + schema.FtsTable;
}

std::string RankingCondition(const ReaderSchema& schema, const QueryPlan& plan) {
    std::string condition = " WHERE " + schema.FtsTable + " MATCH @query";
    if (plan.MinScore > 0)
        condition += " AND " + schema.ScoreExpression + " >= @minScore";
    return condition + " ORDER BY hit_score DESC, hit_id";
}

std::string KeyColumn(const ReaderSchema& schema) {
    return schema.HasKeyColumn ? schema.DataTable + ".doc_key" : std::string("NULL");
}

bool IsDocumentId(std::int64_t id) {
    return id >= 0 && id <= std::numeric_limits<std::uint32_t>::max();
}

/// The identifier inside FTS5's double quotes.
std::string Unquoted(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::string(quoted);
    std::string name;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        name += quoted[i];
        if (quoted[i] == '"')
            ++i;
    }
    return name;
}

/// SQLite's variable-length integers, as FTS5 writes its sizes; none past the end of the bytes.
class Varints {
public:
    explicit Varints(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint64_t> Next() {
        std::uint64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            if (at_ >= bytes_.size())
                return std::nullopt;
            const auto byte = static_cast<unsigned char>(bytes_[at_++]);
            if (i == 8)
                return (value << 8) | byte;
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                return value;
        }
        return value;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

/// The arguments of the table's tokenizer when it is plain unicode61 (no stemmer, no other options
/// than the folding of diacritics) and the table keeps its own text and every row's size; else none.
std::optional<std::vector<std::string>> PlainTokenizer(std::string_view createSql) {
    std::string lower(createSql);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string_view option : {"content", "columnsize", "detail", "unindexed", "contentless"})
        if (lower.find(option) != std::string::npos)
            return std::nullopt;
    constexpr std::string_view Start = "tokenize='";
    const auto begin = lower.find(Start);
    if (begin == std::string::npos)
        return std::vector<std::string>{};
    const auto end = lower.find('\'', begin + Start.size());
    if (end == std::string::npos)
        return std::nullopt;
    std::vector<std::string> words;
    std::string word;
    for (const char c : lower.substr(begin + Start.size(), end - begin - Start.size())) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    if (words.empty() || words.front() != "unicode61")
        return std::nullopt;
    words.erase(words.begin());
    if (!words.empty() && !(words.size() == 2 && words[0] == "remove_diacritics" && words[1].size() == 1 &&
                            words[1][0] >= '0' && words[1][0] <= '2'))
        return std::nullopt;
    return words;
}

/// FTS5's own interface of the connection, for its tokenizers.
fts5_api* FtsInterface(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

// The query frame comes first: the constructor already loads its schema through the busy retry.

template <typename Query> auto SearchEngine::RunQuery(Query&& query, const std::stop_token& stop) {
    if (stop.stop_requested())
        throw OperationCanceled();
    {
        const std::lock_guard lock(mutex_);
        if (disposed_)
            throw ObjectDisposed(std::string(EngineName));
        ++running_;
    }
    struct Leave {
        SearchEngine& engine;
        ~Leave() {
            bool disposed = false;
            {
                const std::lock_guard lock(engine.mutex_);
                --engine.running_;
                disposed = engine.disposed_;
                if (disposed)
                    engine.queryLeft_.notify_all();
            }
            // The last query of a disposed engine closes what went back to the pool after Dispose.
            if (disposed)
                engine.ClearPool();
        }
    } leave{*this};
    return RetryWhileBusy([&] { return RunPooledQuery(query, stop); }, stop);
}

template <typename Attempt>
auto SearchEngine::RetryWhileBusy(Attempt&& attempt, const std::stop_token& stop) {
    const auto started = std::chrono::steady_clock::now();
    int hotJournalFailures = 0;
    bool recover = false;
    for (;;) {
        try {
            if (recover) {
                SqliteConnections::RecoverHotJournal(settings_, databasePath_);
                recover = false;
            }
            return attempt();
        } catch (const SqliteError& error) {
            if (SqliteConnections::IsBusy(error)) {
                if (std::chrono::steady_clock::now() - started >= BusyLimit)
                    throw;
                const auto inner = std::current_exception();
                ThrowIfStopped(stop, inner);
                PauseBeforeRetry(stop);
                ThrowIfStopped(stop, inner);
                continue;
            }
            if (SqliteConnections::IsReadOnlyRollback(error)) {
                // Two recoveries are tried; the third such failure is final.
                if (++hotJournalFailures > 2)
                    throw SqliteConnections::CreateHotJournalException(databasePath_,
                                                                       std::current_exception());
                recover = true;
                continue;
            }
            throw;
        }
    }
}

template <typename Query> auto SearchEngine::RunPooledQuery(Query& query, const std::stop_token& stop) {
    SqliteConnection connection;
    try {
        connection = SqliteConnection::Open(settings_);
    } catch (const SqliteError& error) {
        if (auto translated = SqliteConnections::TranslateFileError(error, databasePath_))
            throw *translated;
        throw;
    }
    {
        const std::lock_guard lock(mutex_);
        connectionsInUse_.insert(&connection);
    }
    // Leaves the set under the lock before the connection goes back to the pool: Dispose interrupts
    // only what is in the set, and only under the lock.
    struct Release {
        SearchEngine& engine;
        SqliteConnection& connection;
        ~Release() {
            {
                const std::lock_guard lock(engine.mutex_);
                engine.connectionsInUse_.erase(&connection);
            }
            connection.Close();
        }
    } release{*this, connection};
    try {
        // Declared inside the try, the stop callback is gone before the handlers below and the release
        // run; its destructor waits for a callback running on another thread, so no interrupt can reach
        // the connection once it is back in the pool.
        std::optional<std::stop_callback<Interrupt>> interrupt;
        if (stop.stop_possible())
            interrupt.emplace(stop, Interrupt{connection.Handle()});
        ThrowIfStopped(stop, nullptr);
        SqliteTransaction transaction(connection, SqliteTransaction::Mode::Deferred);
        auto result = query(connection);
        transaction.Rollback();
        return result;
    } catch (const SqliteError& error) {
        if (error.PrimaryCode() == SQLITE_INTERRUPT && (stop.stop_requested() || IsDisposed())) {
            ThrowIfStopped(stop, std::current_exception());
            throw;
        }
        if (SqliteConnections::IsParserStackOverflow(error))
            std::throw_with_nested(InvalidOperation("The query is nested too deeply."));
        if (auto translated = SqliteConnections::TranslateFileError(error, databasePath_))
            throw *translated;
        throw;
    }
}

std::shared_ptr<SearchEngine> SearchEngine::Open(std::string databasePath,
                                                 const std::vector<FieldConfig>& fields,
                                                 std::string_view documentType) {
    auto configured = ConfiguredFields(fields);
    auto type = SqliteIndexSchema::NormalizeDocumentType(documentType);
    return std::make_shared<SearchEngine>(Key{}, std::move(databasePath), std::move(configured),
                                          std::move(type));
}

SearchEngine::SearchEngine(Key, std::string databasePath, std::vector<FieldConfig> fields,
                           std::string documentType)
    : databasePath_(std::move(databasePath)), configuredFields_(std::move(fields)),
      documentType_(std::move(documentType)),
      settings_{databasePath_, SqliteOpenMode::ReadOnly, true,
                std::chrono::duration_cast<std::chrono::milliseconds>(StatementBusyWait)} {
    if (!FileExists(databasePath_))
        throw FileNotFound("Search index not found at: " + databasePath_, databasePath_);
    try {
        schema_.store(RetryWhileBusy(
            [this] {
                auto connection = SqliteConnections::Open(settings_, databasePath_);
                try {
                    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Deferred);
                    auto schema =
                        ReaderSchema::Load(connection, databasePath_, documentType_, configuredFields_);
                    transaction.Rollback();
                    connection.Close();
                    return schema;
                } catch (const SqliteError& error) {
                    if (auto translated = SqliteConnections::TranslateFileError(error, databasePath_))
                        throw *translated;
                    throw;
                }
            },
            std::stop_token()));
    } catch (...) {
        ClearPool();
        throw;
    }
}

SearchEngine::~SearchEngine() {
    Dispose();
}

SearchBuilder SearchEngine::Find() {
    {
        const std::lock_guard lock(mutex_);
        if (disposed_)
            throw ObjectDisposed(std::string(EngineName));
    }
    return SearchBuilder(shared_from_this(), schema_.load());
}

bool SearchEngine::IsDisposed() const {
    const std::lock_guard lock(mutex_);
    return disposed_;
}

void SearchEngine::ThrowIfStopped(const std::stop_token& stop, const std::exception_ptr& inner) const {
    if (stop.stop_requested())
        throw OperationCanceled("The search was cancelled.", inner);
    if (IsDisposed())
        throw ObjectDisposed(std::string(EngineName),
                             "The search engine was disposed while the query was running.", inner);
}

void SearchEngine::ClearPool() {
    SqliteConnectionPool::Shared().Clear(settings_.DataSource);
}

std::vector<SearchResult> SearchEngine::Execute(const QueryPlan& plan, std::stop_token stop) {
    const auto self = shared_from_this();
    return RunQuery(
        [&](const SqliteConnection& connection) {
            const auto bound = Bind(plan, connection);
            // An interrupt that lands between two statements is forgotten when the next one starts, so
            // every statement of the query is preceded by a look at the stop.
            ThrowIfStopped(stop, nullptr);
            auto page = ReadPage(connection, bound, stop);
            std::map<std::int64_t, SnippetInfo> snippets;
            if (bound.SnippetColumns && !page.empty()) {
                ThrowIfStopped(stop, nullptr);
                std::vector<std::int64_t> ids;
                ids.reserve(page.size());
                for (const auto& row : page)
                    ids.push_back(row.DocId);
                snippets = ReadSnippets(connection, bound, ids, stop);
            }
            std::vector<SearchResult> results;
            results.reserve(page.size());
            for (auto& row : page) {
                auto result = SearchResult::OverSharedFields(static_cast<std::uint32_t>(row.DocId), row.Score,
                                                             std::move(row.Data), std::move(row.Key));
                const auto found = snippets.find(row.DocId);
                results.push_back(found == snippets.end() ? std::move(result)
                                                          : result.WithSnippets(found->second));
            }
            return results;
        },
        stop);
}

BoundQuery SearchEngine::Bind(const QueryPlan& plan, const SqliteConnection& connection) {
    if (!plan.Schema)
        throw ArgumentError("The plan has no schema.", "plan");
    auto current = schema_.load();
    if (ReaderSchema::ReadCookie(connection) != current->Cookie) {
        current = ReaderSchema::Load(connection, databasePath_, documentType_, configuredFields_);
        schema_.store(current);
    }
    if (plan.Schema != current) {
        const auto missing = [&](const std::string& name) {
            if (current->IndexOfColumn(name) < 0)
                throw SearchIndexSchemaChangedException(
                    "The schema of the index changed while the query was built: field '" + name +
                        "' no longer exists. Build the query again with Find().",
                    databasePath_);
        };
        for (const auto& column : plan.FilterColumns)
            missing(column);
        if (plan.SnippetFields)
            for (const auto& field : *plan.SnippetFields)
                missing(field);
        if (plan.Schema->CjkSeparation != current->CjkSeparation)
            throw SearchIndexSchemaChangedException(
                "The schema of the index changed while the query was built: the "
                "CJK separation option differs. Build the query again with "
                "Find().",
                databasePath_);
    }
    std::optional<std::vector<bool>> snippetColumns;
    if (plan.Snippets) {
        snippetColumns.emplace(current->Columns.size(), !plan.SnippetFields.has_value());
        if (plan.SnippetFields) {
            for (const auto& field : *plan.SnippetFields) {
                // The builder refuses such a field; a plan made by hand gets the same answer here.
                const int index = current->IndexOfColumn(field);
                if (index < 0)
                    throw InvalidOperation("Field '" + field + "' is not configured as searchable.");
                (*snippetColumns)[static_cast<std::size_t>(index)] = true;
            }
        }
    }
    return BoundQuery{plan, std::move(current), std::move(snippetColumns)};
}

std::shared_ptr<const SearchResult::FieldMap> SearchEngine::StoredFields(const SqliteStatement& statement,
                                                                         int column, std::int64_t id) const {
    const auto data = statement.TextView(column);
    if (!data)
        return nullptr;
    if (auto cached = storedFields_.Find(id, *data))
        return cached;
    auto parsed = std::make_shared<const SearchResult::FieldMap>(ParseStoredFields(*data, id, databasePath_));
    storedFields_.Store(id, *data, parsed);
    return parsed;
}

void SearchEngine::AddQueryParameters(SqliteStatement& statement, const BoundQuery& bound) {
    statement.Bind("@query", std::string_view(bound.Plan.MatchExpression));
    if (bound.Plan.MinScore > 0)
        statement.Bind("@minScore", static_cast<double>(bound.Plan.MinScore));
    for (std::size_t i = 0; i < bound.Schema->Weights.size(); ++i)
        statement.Bind("@w" + std::to_string(i), static_cast<double>(bound.Schema->Weights[i]));
}

std::vector<SearchEngine::PageRow> SearchEngine::ReadPage(const SqliteConnection& connection,
                                                          const BoundQuery& bound,
                                                          const std::stop_token& stop) const {
    // A negative page size is SQLite's "no limit", a negative offset none.
    if (bound.Plan.Take >= 0) {
        const std::int64_t skip = std::max<std::int64_t>(bound.Plan.Skip, 0);
        if (auto rows = ReadRankedPage(connection, bound, skip, skip + bound.Plan.Take))
            return std::move(*rows);
        ThrowIfStopped(stop, nullptr);
    }
    return ReadJoinedPage(connection, bound);
}

// Only documents with stored data count. Joining every match with the data table before the ranking
// costs a lookup per match, twice the time of the ranking itself on a large index; so the ranking runs
// first and only the rows up to the end of the page are looked up. When each of them has its data, the
// page is exactly that of the joined ranking; a match without data (a damaged index) sends the query
// to the joined statement.
std::optional<std::vector<SearchEngine::PageRow>>
SearchEngine::ReadRankedPage(const SqliteConnection& connection, const BoundQuery& bound, std::int64_t skip,
                             std::int64_t end) const {
    const auto& schema = *bound.Schema;
    const auto& d = schema.DataTable;
    auto& statement = connection.PrepareKept(
        RankingStart(schema) + RankingCondition(schema, bound.Plan) + " LIMIT @end) SELECT page.hit_id, " +
        "page.hit_score, " + d + ".data, " + KeyColumn(schema) + ", " + d + ".doc_id IS NOT NULL FROM page " +
        "LEFT JOIN " + d + " ON " + d + ".doc_id = page.hit_id ORDER BY page.hit_score DESC, page.hit_id");
    const ResetOnExit reset(statement);
    AddQueryParameters(statement, bound);
    statement.Bind("@end", end);
    std::vector<PageRow> rows;
    for (std::int64_t position = 0; statement.Step(); ++position) {
        if (statement.Int64(4) == 0)
            return std::nullopt;
        const std::int64_t id = statement.Int64(0);
        if (position < skip || !IsDocumentId(id))
            continue;
        rows.push_back(PageRow{id, static_cast<float>(statement.Double(1)), StoredFields(statement, 2, id),
                               statement.Text(3)});
    }
    return rows;
}

std::vector<SearchEngine::PageRow> SearchEngine::ReadJoinedPage(const SqliteConnection& connection,
                                                                const BoundQuery& bound) const {
    const auto& schema = *bound.Schema;
    const auto& f = schema.FtsTable;
    const auto& d = schema.DataTable;
    auto& statement = connection.PrepareKept(
        RankingStart(schema) + " INNER JOIN " + d + " ON " + d + ".doc_id = " + f + ".rowid" +
        RankingCondition(schema, bound.Plan) + " LIMIT @take OFFSET @skip) SELECT page.hit_id, " +
        "page.hit_score, " + d + ".data, " + KeyColumn(schema) + " FROM page INNER JOIN " + d + " ON " + d +
        ".doc_id = page.hit_id ORDER BY page.hit_score DESC, page.hit_id");
    const ResetOnExit reset(statement);
    AddQueryParameters(statement, bound);
    statement.Bind("@take", static_cast<std::int64_t>(bound.Plan.Take));
    statement.Bind("@skip", static_cast<std::int64_t>(bound.Plan.Skip));
    std::vector<PageRow> rows;
    while (statement.Step()) {
        const std::int64_t id = statement.Int64(0);
        if (!IsDocumentId(id))
            continue;
        rows.push_back(PageRow{id, static_cast<float>(statement.Double(1)), StoredFields(statement, 2, id),
                               statement.Text(3)});
    }
    return rows;
}

std::vector<SearchResult> SearchEngine::Documents(std::stop_token stop) {
    const auto self = shared_from_this();
    return RunQuery(
        [&](const SqliteConnection& connection) {
            const auto schema = schema_.load();
            const auto& d = schema->DataTable;
            auto& statement = connection.PrepareKept("SELECT " + d + ".doc_id, " + d + ".data, " +
                                                     KeyColumn(*schema) + " FROM " + d + " WHERE " + d +
                                                     ".data IS NOT NULL ORDER BY " + d + ".doc_id");
            const ResetOnExit reset(statement);
            std::vector<SearchResult> documents;
            while (statement.Step()) {
                const std::int64_t id = statement.Int64(0);
                if (!IsDocumentId(id))
                    continue;
                documents.push_back(SearchResult::OverSharedFields(
                    static_cast<std::uint32_t>(id), 0, StoredFields(statement, 1, id), statement.Text(2)));
            }
            return documents;
        },
        stop);
}

std::vector<SearchEngine::Term> SearchEngine::Terms(const std::vector<std::string>& fields,
                                                    std::stop_token stop) {
    const auto self = shared_from_this();
    return RunQuery(
        [&](const SqliteConnection& connection) {
            const auto schema = schema_.load();
            std::vector<std::string> columns;
            for (const auto& field : fields) {
                const auto column = schema->ResolveColumn(field);
                if (!column)
                    throw InvalidOperation("Field '" + field + "' is not configured as searchable.");
                columns.push_back(*column);
            }
            // The vocabulary table lives in the connection's temporary schema only for this read: the
            // transaction around the query rolls its creation back.
            SqliteStatement(connection.Handle(),
                            "CREATE VIRTUAL TABLE temp.velmora_terms USING fts5vocab(main, " +
                                schema->FtsTable + ", col)")
                .Run();
            SqliteStatement statement(connection.Handle(), "SELECT term, col, doc FROM temp.velmora_terms");
            std::vector<Term> terms;
            while (statement.Step()) {
                const auto column = statement.TextView(1).value_or("");
                if (std::ranges::find(columns, column) == columns.end())
                    continue;
                auto term = statement.Text(0).value_or("");
                if (terms.empty() || terms.back().Text != term)
                    terms.push_back(Term{std::move(term), 0});
                terms.back().Documents += statement.Int64(2);
            }
            return terms;
        },
        stop);
}

std::optional<SearchEngine::RowSizes> SearchEngine::TokenizeFields(const std::vector<std::string>& fields,
                                                                   const TokenSink& token,
                                                                   std::stop_token stop) {
    const auto self = shared_from_this();
    return RunQuery(
        [&](const SqliteConnection& connection) -> std::optional<RowSizes> {
            const auto schema = schema_.load();
            std::vector<int> columns;
            for (const auto& field : fields) {
                const int column = schema->IndexOfColumn(field);
                if (column < 0)
                    throw InvalidOperation("Field '" + field + "' is not configured as searchable.");
                columns.push_back(column);
            }
            const auto table = Unquoted(schema->FtsTable);
            const auto shadow = [&](std::string_view suffix) {
                return SqliteIndexSchema::QuoteIdentifier(table + std::string(suffix));
            };
            SqliteStatement create(connection.Handle(),
                                   "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
            create.BindUncopied(1, table);
            if (!create.Step())
                return std::nullopt;
            const auto arguments = PlainTokenizer(create.TextView(0).value_or(""));
            if (!arguments)
                return std::nullopt;

            // The totals that bm25 averages over: the first row of the index's data.
            RowSizes sizes;
            SqliteStatement averages(connection.Handle(),
                                     "SELECT block FROM " + shadow("_data") + " WHERE id = 1");
            if (!averages.Step())
                return std::nullopt;
            Varints totals(averages.TextView(0).value_or(""));
            const auto rows = totals.Next();
            if (!rows)
                return std::nullopt;
            sizes.Rows = static_cast<std::int64_t>(*rows);
            for (std::size_t column = 0; column < schema->Columns.size(); ++column) {
                const auto total = totals.Next();
                if (!total)
                    return std::nullopt;
                sizes.Tokens += static_cast<std::int64_t>(*total);
            }

            SqliteStatement docsize(connection.Handle(),
                                    "SELECT id, sz FROM " + shadow("_docsize") + " ORDER BY id");
            while (docsize.Step()) {
                Varints each(docsize.TextView(1).value_or(""));
                std::int64_t size = 0;
                for (std::size_t column = 0; column < schema->Columns.size(); ++column) {
                    const auto tokens = each.Next();
                    if (!tokens)
                        return std::nullopt;
                    size += static_cast<std::int64_t>(*tokens);
                }
                sizes.Ids.push_back(docsize.Int64(0));
                sizes.Sizes.push_back(static_cast<std::int32_t>(size));
            }
            ThrowIfStopped(stop, nullptr);

            auto* api = FtsInterface(connection.Handle());
            void* tokenizerData = nullptr;
            fts5_tokenizer tokenizer{};
            if (api == nullptr ||
                api->xFindTokenizer(api, "unicode61", &tokenizerData, &tokenizer) != SQLITE_OK)
                return std::nullopt;
            std::vector<const char*> argv;
            for (const auto& argument : *arguments)
                argv.push_back(argument.c_str());
            Fts5Tokenizer* instance = nullptr;
            if (tokenizer.xCreate(tokenizerData, argv.data(), static_cast<int>(argv.size()), &instance) !=
                SQLITE_OK)
                return std::nullopt;
            const std::unique_ptr<Fts5Tokenizer, void (*)(Fts5Tokenizer*)> owned(instance, tokenizer.xDelete);

            std::string select = "SELECT id";
            for (const int column : columns)
                select += ", c" + std::to_string(column);
            SqliteStatement content(connection.Handle(),
                                    select + " FROM " + shadow("_content") + " ORDER BY id");
            struct Sink {
                const TokenSink* Token;
                std::size_t Row;
                std::size_t Field;
            } sink{&token, 0, 0};
            const auto each = [](void* context, int flags, const char* text, int bytes, int, int) {
                // A token at the place of the one before it adds no place of its own.
                if ((flags & FTS5_TOKEN_COLOCATED) == 0) {
                    const auto& to = *static_cast<Sink*>(context);
                    (*to.Token)(to.Row, to.Field, std::string_view(text, static_cast<std::size_t>(bytes)));
                }
                return SQLITE_OK;
            };
            std::size_t row = 0;
            for (std::int64_t seen = 0; content.Step(); ++seen) {
                if (seen % 4096 == 0)
                    ThrowIfStopped(stop, nullptr);
                const auto id = content.Int64(0);
                while (row < sizes.Ids.size() && sizes.Ids[row] < id)
                    ++row;
                // A text without its size is an index out of step with itself: the caller asks the index.
                if (row == sizes.Ids.size() || sizes.Ids[row] != id)
                    return std::nullopt;
                sink.Row = row;
                for (std::size_t field = 0; field < columns.size(); ++field) {
                    const auto text = content.TextView(static_cast<int>(field) + 1);
                    if (!text || text->empty())
                        continue;
                    sink.Field = field;
                    if (tokenizer.xTokenize(instance, &sink, FTS5_TOKENIZE_DOCUMENT, text->data(),
                                            static_cast<int>(text->size()), each) != SQLITE_OK)
                        return std::nullopt;
                }
            }
            return sizes;
        },
        stop);
}

void SearchEngine::Dispose() {
    {
        std::unique_lock lock(mutex_);
        if (disposed_)
            return;
        disposed_ = true;
        const auto deadline = std::chrono::steady_clock::now() + DisposeWait;
        while (running_ > 0) {
            for (const auto* connection : connectionsInUse_)
                connection->Interrupt();
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                break;
            queryLeft_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                          deadline - now, std::chrono::milliseconds(50)));
        }
    }
    ClearPool();
    storedFields_.Clear();
}

} // namespace Velmora::Search
