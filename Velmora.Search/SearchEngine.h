#pragma once

#include "Velmora.Search/FieldConfig.h"
#include "Velmora.Search/QueryPlan.h"
#include "Velmora.Search/ReaderSchema.h"
#include "Velmora.Search/SearchResult.h"
#include "Velmora.Search/SqliteConnection.h"
#include "Velmora.Search/SqliteConnectionSettings.h"
#include "Velmora.Search/StoredFieldsCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Search {

class SearchBuilder;

/// The read side of one index file for one document type. Runs ranked, paged FTS5 queries scored by
/// bm25 with per-field weights, each in its own read transaction on a pooled read-only connection,
/// retried while the file is busy, stopped through its stop token or by Dispose. Any number of
/// queries may run at once; the engine's lock guards only its bookkeeping, never a statement.
/// Engines live in a shared_ptr, and every query holds its engine alive until it has left.
class SearchEngine : public std::enable_shared_from_this<SearchEngine> {
public:
    /// One hit of a page as the page statement reads it.
    struct PageRow {
        std::int64_t DocId = 0;
        float Score = 0;
        std::shared_ptr<const SearchResult::FieldMap> Data;
        std::optional<std::string> Key;
    };

    /// How long a query keeps retrying a busy or locked file before the busy error surfaces.
    static constexpr std::chrono::seconds BusyLimit{30};
    /// How long one statement waits for a lock before the engine's retry takes over.
    static constexpr std::chrono::seconds StatementBusyWait{1};
    static constexpr std::chrono::milliseconds BusyRetryPause{100};
    /// How long Dispose waits for running queries to leave.
    static constexpr std::chrono::seconds DisposeWait{5};

    /// Opens the index file read-only and loads the document type's shape. Only the searcher builder
    /// calls this. Fields whose searchable flag is set override the stored weights of their columns.
    /// Throws FileNotFound for a missing file, SearchIndexFormatException for a missing document type,
    /// the connection errors for a damaged file, ArgumentError for a wrong field or document type.
    static std::shared_ptr<SearchEngine>
    Open(std::string databasePath, const std::vector<FieldConfig>& fields, std::string_view documentType);
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;
    ~SearchEngine();

    const std::string& DatabasePath() const { return databasePath_; }
    /// The schema loaded last.
    std::shared_ptr<const ReaderSchema> CurrentSchema() const { return schema_.load(); }

    /// A new query builder on the current schema. Throws ObjectDisposed after Dispose.
    SearchBuilder Find();
    /// Runs the plan and returns its page, best first; blocks until the query has finished. Throws
    /// OperationCanceled when the stop token ends it, ObjectDisposed when Dispose does.
    std::vector<SearchResult> Execute(const QueryPlan& plan, std::stop_token stop = {});
    /// Every document of the type that has stored data, by ascending id, each with the score 0: what a
    /// caller needs to turn ids it ranked itself into results without a query per id.
    std::vector<SearchResult> Documents(std::stop_token stop = {});

    /// One indexed term of the fields asked for, and in how many documents of those fields it stands
    /// (a document that holds it in two of them counts twice).
    struct Term {
        std::string Text;
        std::int64_t Documents = 0;
    };
    /// The terms of the full-text index in the given searchable fields, in the index's order.
    std::vector<Term> Terms(const std::vector<std::string>& fields, std::stop_token stop = {});

    /// What bm25 reads of the index besides a query's own matches: the number of rows and of their
    /// tokens in all columns, and each row's tokens in all columns.
    struct RowSizes {
        std::int64_t Rows = 0;
        std::int64_t Tokens = 0;
        /// The rows' ids, ascending, and each row's tokens at the same place.
        std::vector<std::int64_t> Ids;
        std::vector<std::int32_t> Sizes;
    };
    /// Each token of the given searchable fields, as the index's tokenizer made it from the row's text:
    /// `token(row, field, text)` with the row's place in `Ids` and the field's place in `fields`, in
    /// the order of the text. With the sizes this is all a caller needs to score a query of single
    /// tokens in those fields exactly as bm25 does. None when the index keeps no row sizes or its own
    /// text, or its tokenizer is not plain unicode61 (a stemmer changes what a token matches).
    using TokenSink = std::function<void(std::size_t row, std::size_t field, std::string_view token)>;
    std::optional<RowSizes> TokenizeFields(const std::vector<std::string>& fields, const TokenSink& token,
                                           std::stop_token stop = {});

    /// Interrupts running queries, waits up to 5 seconds for them to leave and closes the idle
    /// connections. Repeatable.
    void Dispose();

    /// "(bm25(<table>, 0, …, 1, …, 0) < 0)": whether a row matched in that column.
    static std::string ColumnMatchedCondition(const ReaderSchema& schema, std::size_t column);
    /// The statement that reads the match flags of all columns and the snippets of the flagged ones
    /// for the rows of a page.
    static std::string BuildSnippetSql(const ReaderSchema& schema, const std::vector<bool>& snippetColumns);

private:
    struct Key {};

public:
    SearchEngine(Key, std::string databasePath, std::vector<FieldConfig> fields, std::string documentType);

private:
    template <typename Query> auto RunQuery(Query&& query, const std::stop_token& stop);
    template <typename Attempt> auto RetryWhileBusy(Attempt&& attempt, const std::stop_token& stop);
    template <typename Query> auto RunPooledQuery(Query& query, const std::stop_token& stop);
    void ThrowIfStopped(const std::stop_token& stop, const std::exception_ptr& inner) const;
    bool IsDisposed() const;
    void ClearPool();

    BoundQuery Bind(const QueryPlan& plan, const SqliteConnection& connection);
    std::vector<PageRow> ReadPage(const SqliteConnection& connection, const BoundQuery& bound,
                                  const std::stop_token& stop) const;
    std::optional<std::vector<PageRow>> ReadRankedPage(const SqliteConnection& connection,
                                                       const BoundQuery& bound, std::int64_t skip,
                                                       std::int64_t end) const;
    std::vector<PageRow> ReadJoinedPage(const SqliteConnection& connection, const BoundQuery& bound) const;
    /// The parsed stored data of a row, from the cache while the file holds the same text.
    std::shared_ptr<const SearchResult::FieldMap> StoredFields(const SqliteStatement& statement, int column,
                                                               std::int64_t id) const;
    static void AddQueryParameters(SqliteStatement& statement, const BoundQuery& bound);
    std::map<std::int64_t, SnippetInfo> ReadSnippets(const SqliteConnection& connection,
                                                     const BoundQuery& bound,
                                                     const std::vector<std::int64_t>& ids,
                                                     const std::stop_token& stop) const;
    static std::vector<std::pair<std::string, std::int64_t>>
    ReadHighlightSnippets(const SqliteConnection& connection, const BoundQuery& bound, std::size_t column,
                          const std::vector<std::int64_t>& ids, std::int32_t tokens);

    std::string databasePath_;
    std::vector<FieldConfig> configuredFields_;
    std::string documentType_;
    SqliteConnectionSettings settings_;

    mutable std::mutex mutex_;
    std::condition_variable queryLeft_;
    std::int32_t running_ = 0;
    bool disposed_ = false;
    std::set<const SqliteConnection*> connectionsInUse_;
    // Replaced without the lock by a query that finds the file's schema changed: readers see the old
    // or a new schema whole, never a mix.
    std::atomic<std::shared_ptr<const ReaderSchema>> schema_;
    mutable StoredFieldsCache storedFields_;
};

} // namespace Velmora::Search
