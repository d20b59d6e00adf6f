#pragma once

#include "WikiSearchEnums.h"

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// What a caller asks of the library search.
struct WikiSearchRequest {
    std::optional<std::string> Query;
    WikiSearchScope Scope = WikiSearchScope::All;
    /// Catalog language key of the wanted content, also the language of titles.
    std::optional<std::string> Language;
    /// Display profile for title and subtitle.
    std::optional<std::string> Profile;
    /// Article kinds to keep; none or empty keeps all.
    std::optional<std::vector<std::string>> Kinds;
    std::optional<std::vector<std::string>> RecipeTypes;
    /// Keeps only subjects with a place in one of these books.
    std::optional<std::vector<std::string>> BookIds;
    bool IncludeTerms = true;
    bool IncludeEntries = true;
    /// Carried for searchers that show drafts; the shelf search never does.
    bool IncludeDrafts = false;
    /// Pages through this one category only.
    std::optional<WikiSearchCategory> Category;
    /// Hits to skip, only inside `Category`.
    std::int32_t Skip = 0;
    /// Hits per category, clamped to 0…200 by the search.
    std::int32_t Take = 20;
    /// Cap on the whole page when no `Category` is given.
    std::optional<std::int32_t> TotalTake;
    /// Also return the keys of all hits, unpaged.
    bool WithKeys = false;

    bool operator==(const WikiSearchRequest&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest> {
    using R = KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest;
    static constexpr std::string_view Name = "WikiSearchRequest";
    static constexpr auto Members = std::tuple{
        Member("Query", &R::Query),
        Member("Scope", &R::Scope),
        Member("Language", &R::Language),
        Member("Profile", &R::Profile),
        Member("Kinds", &R::Kinds),
        Member("RecipeTypes", &R::RecipeTypes),
        Member("BookIds", &R::BookIds),
        Member("IncludeTerms", &R::IncludeTerms),
        Member("IncludeEntries", &R::IncludeEntries),
        Member("IncludeDrafts", &R::IncludeDrafts),
        Member("Category", &R::Category),
        Member("Skip", &R::Skip),
        Member("Take", &R::Take),
        Member("TotalTake", &R::TotalTake),
        Member("WithKeys", &R::WithKeys),
    };
};
