#pragma once

#include <Velmora.Search/SearchResult.h>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The values a shelf index stores with a hit, read through the engine's JSON forms. Every value is read
/// once and then kept (a failed read is not kept and fails again); malformed stored lists read as empty,
/// never as a failure.
class WikiSearchStored {
public:
    explicit WikiSearchStored(const Velmora::Search::SearchResult& hit) : hit_(hit) {}

    /// The stored "lang"; none when absent. A value of another kind is the engine's read failure.
    std::optional<std::string> Language() const;
    const std::vector<std::string>& Languages() const { return List("langs", languages_); }
    const std::vector<std::string>& IngredientRefs() const { return List("ing", ingredientRefs_); }
    const std::vector<std::string>& KeywordTerms() const { return List("kw", keywordTerms_); }
    /// False without a stored "draft"; a value that is no flag is the engine's read failure.
    bool IsDraft() const;

private:
    const std::vector<std::string>& List(std::string_view name,
                                         std::optional<std::vector<std::string>>& cache) const;

    const Velmora::Search::SearchResult& hit_;
    mutable std::optional<std::vector<std::string>> languages_;
    mutable std::optional<std::vector<std::string>> ingredientRefs_;
    mutable std::optional<std::vector<std::string>> keywordTerms_;
    mutable std::optional<std::optional<std::string>> language_;
    mutable std::optional<bool> draft_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
