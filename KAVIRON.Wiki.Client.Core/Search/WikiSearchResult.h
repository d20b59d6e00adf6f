#pragma once

#include "WikiSearchEnums.h"
#include "WikiSearchKey.h"

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// One reason why a hit matched.
struct WikiSearchFinding {
    WikiSearchFindingKind Kind = WikiSearchFindingKind::Name;
    std::string Label;
    std::optional<std::string> Value;
    /// Language tag of the value, for HTML.
    std::optional<std::string> ValueLang;

    /// The label alone when the value is none or blank, else label, ": " and value.
    std::string Text() const;

    bool operator==(const WikiSearchFinding&) const = default;
};

/// A place of a hit's subject in a book.
struct WikiSearchPath {
    std::string BookId;
    /// The list id of the book entry.
    std::optional<std::string> EntryId;
    /// The readable path.
    std::string Text;

    bool operator==(const WikiSearchPath&) const = default;
};

/// The failure of one shelf during a search.
struct WikiSearchError {
    /// The shelf's display name.
    std::string Source;
    std::string Message;

    bool operator==(const WikiSearchError&) const = default;
};

struct WikiSearchHit {
    WikiSearchKey Key;
    /// None for a book entry without article.
    std::optional<std::string> ArticleId;
    WikiSearchCategory Category = WikiSearchCategory::Names;
    std::string Title;
    std::string Subtitle;
    std::string KindLabel;
    std::vector<WikiSearchFinding> Findings;
    /// For text hits: an HTML snippet with the matched words marked.
    std::optional<std::string> SnippetHtml;
    std::int32_t NameRank = 0;
    float Score = 0;
    std::vector<WikiSearchPath> Paths;
    std::optional<std::string> TitleLang;
    std::optional<std::string> SubtitleLang;

    bool operator==(const WikiSearchHit&) const = default;
};

/// Counts per category always show what they are, like other lists.
template <typename V> void PrintValue(std::string& out, const std::map<WikiSearchCategory, V>&) {
    out += "Liste";
}

struct WikiSearchResult {
    /// Hits per searched category before paging.
    std::map<WikiSearchCategory, std::int32_t> Counts;
    /// The requested page.
    std::vector<WikiSearchHit> Hits;
    /// The keys of all hits in result order, unpaged; only when asked for.
    std::optional<std::vector<WikiSearchKey>> Keys;
    std::vector<WikiSearchError> Errors;
    /// Shown to the user above the list.
    std::optional<std::string> Notice;

    /// No counts, hits, keys or errors; only the notice.
    static WikiSearchResult Empty(std::optional<std::string> notice);

    bool operator==(const WikiSearchResult&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchFinding> {
    using F = KAVIRON::Wiki::Client::Core::Search::WikiSearchFinding;
    static constexpr std::string_view Name = "WikiSearchFinding";
    static constexpr auto Members =
        std::tuple{Member("Kind", &F::Kind), Member("Label", &F::Label), Member("Value", &F::Value),
                   Member("ValueLang", &F::ValueLang), Derived("Text", &F::Text)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchPath> {
    using P = KAVIRON::Wiki::Client::Core::Search::WikiSearchPath;
    static constexpr std::string_view Name = "WikiSearchPath";
    static constexpr auto Members =
        std::tuple{Member("BookId", &P::BookId), Member("EntryId", &P::EntryId), Member("Text", &P::Text)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchError> {
    using E = KAVIRON::Wiki::Client::Core::Search::WikiSearchError;
    static constexpr std::string_view Name = "WikiSearchError";
    static constexpr auto Members = std::tuple{Member("Source", &E::Source), Member("Message", &E::Message)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchHit> {
    using H = KAVIRON::Wiki::Client::Core::Search::WikiSearchHit;
    static constexpr std::string_view Name = "WikiSearchHit";
    static constexpr auto Members = std::tuple{
        Member("Key", &H::Key),
        Member("ArticleId", &H::ArticleId),
        Member("Category", &H::Category),
        Member("Title", &H::Title),
        Member("Subtitle", &H::Subtitle),
        Member("KindLabel", &H::KindLabel),
        Member("Findings", &H::Findings),
        Member("SnippetHtml", &H::SnippetHtml),
        Member("NameRank", &H::NameRank),
        Member("Score", &H::Score),
        Member("Paths", &H::Paths),
        Member("TitleLang", &H::TitleLang),
        Member("SubtitleLang", &H::SubtitleLang),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchResult> {
    using R = KAVIRON::Wiki::Client::Core::Search::WikiSearchResult;
    static constexpr std::string_view Name = "WikiSearchResult";
    static constexpr auto Members =
        std::tuple{Member("Counts", &R::Counts), Member("Hits", &R::Hits), Member("Keys", &R::Keys),
                   Member("Errors", &R::Errors), Member("Notice", &R::Notice)};
};

} // namespace Velmora::Core
