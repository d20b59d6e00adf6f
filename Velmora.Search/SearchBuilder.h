#pragma once

#include "Velmora.Search/QueryNode.h"
#include "Velmora.Search/QueryPlan.h"
#include "Velmora.Search/ReaderSchema.h"
#include "Velmora.Search/SearchResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Search {

class SearchEngine;

/// Builds one query for SearchEngine::Find: clauses of user text, restricted to fields, grouped with
/// AND and OR, with page, score and snippet settings. Every call but CreatePlan and Run returns the
/// same builder. User text becomes quoted phrases and field names must be columns of the index, so the
/// FTS5 expression never holds anything but what the builder wrote. A builder belongs to one thread
/// at a time; it holds its engine alive.
class SearchBuilder {
public:
    static constexpr std::int32_t MaxDepth = 64;
    /// FTS5's expression parser has a stack of 100 entries; this bound leaves it room for the rest.
    static constexpr std::int32_t MaxParserStack = 95;
    static constexpr std::int32_t DefaultTake = 10;
    static constexpr std::int32_t DefaultSnippetTokens = 12;

    /// Adds the words of the text as one clause: each word a prefix phrase of its tokens, several
    /// words joined by AND. Text without tokens adds nothing and drops a pending field and OR.
    SearchBuilder& Match(std::string_view term);
    /// Restricts the next clause to one field. Throws ArgumentError ("fieldName") for a blank name or one
    /// against the naming rule, InvalidOperation when the index has no such searchable field.
    SearchBuilder& InField(std::string_view fieldName);
    /// The next clause joins the query with OR instead of AND.
    SearchBuilder& Or();
    /// Adds what the callback builds on a fresh builder as one clause; only its tree is used. Throws
    /// ArgumentError ("nestedQuery") without a callback; the callback's errors pass unchanged.
    SearchBuilder& And(const std::function<void(SearchBuilder&)>& nestedQuery);
    /// Page size, stored unchanged (SQLite reads a negative one as no limit).
    SearchBuilder& Take(std::int32_t count);
    SearchBuilder& Skip(std::int32_t count);
    /// Lowest score of a hit; 0 or less means no limit.
    SearchBuilder& MinScore(float score);
    /// Turns snippets on for these fields (none: every field) with about `tokens` tokens each. Throws like
    /// InField for a field that is not a searchable field of the index, and then changes nothing.
    SearchBuilder& WithSnippets(std::optional<std::vector<std::string>> fields = std::nullopt,
                                std::int32_t tokens = DefaultSnippetTokens);
    /// Adds one node as a clause, inside the pending field and joined with the pending operator. Throws
    /// InvalidOperation when the query would nest too deeply for FTS5, and then keeps the earlier query.
    SearchBuilder& Add(QueryNodePtr node);

    /// The frozen query; none when no clause was added.
    std::optional<QueryPlan> CreatePlan() const;
    /// Runs the query now and returns its page, best first; blocks until it has finished. Nothing to
    /// search gives an empty page; a stop requested before it starts throws OperationCanceled.
    std::vector<SearchResult> Run(std::stop_token stop = {}) const;

private:
    friend class SearchEngine;
    SearchBuilder(std::shared_ptr<SearchEngine> engine, std::shared_ptr<const ReaderSchema> schema);

    std::string ResolveField(std::string_view fieldName) const;

    std::shared_ptr<SearchEngine> engine_;
    std::shared_ptr<const ReaderSchema> schema_;
    QueryNodePtr root_;
    std::optional<std::string> pendingField_;
    bool pendingOr_ = false;
    std::int32_t take_ = DefaultTake;
    std::int32_t skip_ = 0;
    float minScore_ = 0;
    bool snippets_ = false;
    std::optional<std::vector<std::string>> snippetFields_;
    std::int32_t snippetTokens_ = DefaultSnippetTokens;
};

} // namespace Velmora::Search
