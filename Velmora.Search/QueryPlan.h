#pragma once

#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/ReaderSchema.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Search {

/// A built query, frozen: the FTS5 expression and the page, score and snippet settings. Plans never
/// change, so a builder may go on or run again while an earlier plan still runs. Equal plans have
/// equal values and the same schema object.
struct QueryPlan {
    /// The schema the plan was built against.
    std::shared_ptr<const ReaderSchema> Schema;
    /// The rendered query tree; bound as the MATCH parameter, never written into SQL.
    std::string MatchExpression;
    /// Every column that a field filter of the tree uses.
    NameSet FilterColumns;
    std::int32_t Skip = 0;
    std::int32_t Take = 10;
    /// Lowest score returned; 0 or less means no limit.
    float MinScore = 0;
    bool Snippets = false;
    /// The fields to make snippets for; none means all columns.
    std::optional<std::vector<std::string>> SnippetFields;
    std::int32_t SnippetTokens = 12;
    /// The token count of the longest phrase, so that a snippet window can hold any matched phrase.
    std::int32_t MaxPhraseTokens = 1;

    bool operator==(const QueryPlan&) const = default;
};

/// A plan bound to the schema that is current when it runs.
struct BoundQuery {
    QueryPlan Plan;
    std::shared_ptr<const ReaderSchema> Schema;
    /// One flag per column of Schema; none when the plan wants no snippets.
    std::optional<std::vector<bool>> SnippetColumns;

    bool operator==(const BoundQuery&) const = default;
};

} // namespace Velmora::Search
