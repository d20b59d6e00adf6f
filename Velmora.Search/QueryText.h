#pragma once

#include "Velmora.Core/Record.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Search {

/// One word of user input as the query sees it: its tokens, and whether it had to be cut.
struct QueryTerm {
    /// At least one; each in NFC.
    std::vector<std::string> Tokens;
    /// The word was longer than 256 UTF-16 code units and was cut.
    bool Truncated = false;
    /// The cut fell between two token characters.
    bool CutInsideToken = false;

    bool operator==(const QueryTerm&) const = default;
};

// Cuts user input into terms and tokens exactly as the index cuts its text, and writes them as FTS5
// phrases. A token holds only letters, digits and the like, and a phrase quotes it, so nothing a user
// types can act as FTS5 query syntax (operators, column filters, NEAR, parentheses, "*" or "^").
namespace QueryText {

/// Input beyond this many UTF-16 code units is not read.
inline constexpr std::size_t MaxInputUnits = 16384;
inline constexpr std::size_t MaxTerms = 32;
inline constexpr std::size_t MaxTermUnits = 256;

/// The white-space separated words of the text that hold tokens: at most 32, each cut to 256 UTF-16
/// code units, from the first 16,384 code units of the text.
std::vector<QueryTerm> TokenizeTerms(std::string_view text, bool cjkSeparation);
/// The tokens of one word: runs of token characters, each CJK ideograph on its own when asked.
/// Bytes that are no UTF-8 separate tokens and are dropped.
std::vector<std::string> Tokenize(std::string_view span, bool cjkSeparation);
/// Whether cutting the text at UTF-16 code unit `index` splits a token.
bool IsCutInsideToken(std::string_view span, std::size_t index, bool cjkSeparation);
/// «"a b"», with "*" after it for a prefix; a double quote inside a token is doubled.
std::string RenderPhrase(const std::vector<std::string>& tokens, bool prefix);

} // namespace QueryText

} // namespace Velmora::Search

template <> struct Velmora::Core::RecordDescription<Velmora::Search::QueryTerm> {
    using T = Velmora::Search::QueryTerm;
    static constexpr std::string_view Name = "QueryTerm";
    static constexpr auto Members =
        std::tuple{Member("Tokens", &T::Tokens), Member("Truncated", &T::Truncated),
                   Member("CutInsideToken", &T::CutInsideToken)};
};
