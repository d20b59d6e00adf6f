#pragma once

#include "WikiSearchIndexTerm.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// What a user typed, as the text of an SQLite FTS5 `MATCH` expression for a shelf's full-text index.
/// Every written alternative is a quoted prefix phrase of folded words, so the expression holds only
/// folded word characters, blanks, double quotes, asterisks, parentheses and the operators AND and OR:
/// typed text can never add operators, columns or syntax of its own. Immutable.
class WikiSearchIndexQuery {
public:
    static constexpr std::size_t MaxTokens = 32;
    static constexpr std::size_t MaxAlternatives = 4;
    static constexpr std::int32_t MaxSplits = 4;
    static constexpr std::size_t MaxSingleLetters = 2;

    /// A term and, for a token of single Pinyin syllables, their syllables written together.
    struct TermAndJoinable {
        WikiSearchIndexTerm Term;
        std::optional<std::string> Joinable;

        bool operator==(const TermAndJoinable&) const = default;
    };

    static const WikiSearchIndexQuery& Empty();

    /// Never fails: bytes that are no UTF-8 read as U+FFFD; `Empty` where nothing is left to search for.
    static WikiSearchIndexQuery Parse(std::string_view text);

    /// The FTS5 `MATCH` expression; the empty text for a query without groups.
    std::string ToString() const;

    /// Single letters are dropped where another token is a search by itself; otherwise only the first
    /// two stay.
    static std::vector<std::string> WithoutSingleLetters(std::vector<std::string> tokens);
    static bool IsSingleLetter(std::string_view token);
    static TermAndJoinable Term(std::string_view token);
    /// The token and its spellings with "ß" for "ss", umlauts for "ae", "oe", "ue" (not in Pinyin) and
    /// "ü" for "v" (only in Pinyin): at most four, the token first.
    static std::vector<std::string> Variants(std::string_view token, bool pinyin);

    /// The kept tokens joined by one blank.
    const std::string& Text() const { return text_; }
    const std::vector<WikiSearchIndexGroup>& Groups() const { return groups_; }
    bool CountsAsSearch() const { return countsAsSearch_; }

    bool operator==(const WikiSearchIndexQuery&) const = default;

private:
    WikiSearchIndexQuery() = default;

    std::string text_;
    std::vector<WikiSearchIndexGroup> groups_;
    bool countsAsSearch_ = false;
};

} // namespace KAVIRON::Wiki::Contracts::Names
