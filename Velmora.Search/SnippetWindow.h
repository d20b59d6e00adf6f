#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Search {

/// Where a token lies in a text, in UTF-16 code units; End is exclusive.
struct TokenSpan {
    std::size_t Start = 0;
    std::size_t End = 0;

    bool operator==(const TokenSpan&) const = default;
};

// Cuts a window of tokens around the first match out of a whole highlighted field, for the fields
// where FTS5's own snippet holds no marked match. Matches are marked by U+FDD0 (open) and U+FDD1
// (close), which indexed text never contains.
namespace SnippetWindow {

inline constexpr std::string_view OpenMark = "\uFDD0";
inline constexpr std::string_view CloseMark = "\uFDD1";
inline constexpr std::string_view Ellipsis = "\u2026";

/// The runs of token characters; the marks and every byte that is no UTF-8 separate them.
std::vector<TokenSpan> Tokenize(std::string_view text);
/// About `tokens` tokens around the first marked match, with "…" where text was left out and every
/// mark that the cut opened also closed; none when the text has no mark or no token after it.
std::optional<std::string> Cut(std::string_view text, int tokens);

} // namespace SnippetWindow

} // namespace Velmora::Search
