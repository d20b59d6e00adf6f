#pragma once

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchWord.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// Where a matched word lies in the matched text, in UTF-16 code units.
struct WikiSearchSpan {
    std::int32_t Start = 0;
    std::int32_t Length = 0;

    bool operator==(const WikiSearchSpan&) const = default;
};

/// How well one text matched a query, with the matched words.
struct WikiSearchTextMatch {
    /// Number of matched terms.
    std::int32_t Terms = 0;
    std::vector<WikiSearchSpan> Spans;
    /// Ascending, without repeats.
    std::vector<std::int32_t> WordIndexes;
    /// All words of the matched text.
    std::vector<Contracts::Names::WikiSearchWord> Words;

    static const WikiSearchTextMatch& Empty();

    bool operator==(const WikiSearchTextMatch&) const = default;
};

/// Matches texts word by word against a query, folded the way the index folds them, and cuts the
/// marked snippet of a hit. Made once per query; immutable.
class WikiSearchMatcher {
public:
    /// A phrase is a run of folded words; all but its last must equal the text's words, the last may
    /// begin one.
    using PhraseWords = std::vector<std::string>;

    struct Group {
        /// One entry per term: the phrases of its alternatives.
        std::vector<std::vector<PhraseWords>> Terms;
        std::optional<PhraseWords> Joined;

        bool operator==(const Group&) const = default;
    };

    static WikiSearchMatcher From(const Contracts::Names::WikiSearchIndexQuery& query);

    WikiSearchTextMatch Match(const std::optional<std::string>& text) const;

    /// The HTML snippet of `window` words (at least 1) around the most matches; none without a match.
    static std::optional<std::string> Snippet(std::string_view text, const WikiSearchTextMatch& match,
                                              std::int32_t window);

    static PhraseWords Phrase(std::string_view text);

    const std::vector<Group>& Groups() const { return groups_; }
    std::int32_t TermCount() const { return termCount_; }

private:
    std::vector<Group> groups_;
    std::int32_t termCount_ = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchSpan> {
    using S = KAVIRON::Wiki::Client::Core::Search::WikiSearchSpan;
    static constexpr std::string_view Name = "WikiSearchSpan";
    static constexpr auto Members = std::tuple{Member("Start", &S::Start), Member("Length", &S::Length)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchTextMatch> {
    using M = KAVIRON::Wiki::Client::Core::Search::WikiSearchTextMatch;
    static constexpr std::string_view Name = "WikiSearchTextMatch";
    static constexpr auto Members =
        std::tuple{Member("Terms", &M::Terms), Member("Spans", &M::Spans),
                   Member("WordIndexes", &M::WordIndexes), Member("Words", &M::Words)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchMatcher::Group> {
    using G = KAVIRON::Wiki::Client::Core::Search::WikiSearchMatcher::Group;
    static constexpr std::string_view Name = "Group";
    static constexpr auto Members = std::tuple{Member("Terms", &G::Terms), Member("Joined", &G::Joined)};
};

} // namespace Velmora::Core
