/*
 * Cuts a marked text down to a window of tokens around its first match. Tokens finds the words
 * with their byte offsets, Cut picks a range of them and copies the bytes between, and Balanced
 * repairs marks that the cut has split. Positions are also counted in UTF-16 units, which Tokenize
 * hands out; Cut itself works on bytes.
 */
#include "Velmora.Search/SnippetWindow.h"

#include "Velmora.Search/Runes.h"
#include "Velmora.Search/TextRules.h"

#include <algorithm>

namespace Velmora::Search::SnippetWindow {

namespace {

/// A token in bytes and in UTF-16 code units.
struct Token {
    // Begin is the first byte and End the one after the last. In "é b" the tokens cover bytes 0 to
    // 2 and 3 to 4, but units 0 to 1 and 2 to 3.
    std::size_t Begin = 0;
    std::size_t End = 0;
    TokenSpan Units;
};

std::vector<Token> Tokens(std::string_view text) {
    std::vector<Token> tokens;
    std::optional<Token> open;
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto rune = Runes::Next(text, i);
        // Whether a token is open is part of the test, since some runes may continue a token but
        // not start one.
        if (rune.Value != Runes::Invalid && TextRules::IsTokenRune(rune.Value, open.has_value())) {
            if (!open)
                open = Token{rune.Begin, rune.Begin, {units, units}};
        } else if (open) {
            open->End = rune.Begin;
            open->Units.End = units;
            tokens.push_back(*open);
            open.reset();
        }
        units += rune.Units();
        i = rune.End;
    }
    // A token that reaches the end of the text has no following rune to close it.
    if (open) {
        open->End = text.size();
        open->Units.End = units;
        tokens.push_back(*open);
    }
    return tokens;
}

// The offset must not exceed the text's size, or substr throws. Near the end the shorter piece
// simply compares unequal.
bool MarkAt(std::string_view text, std::size_t offset, std::string_view mark) {
    return text.substr(offset, mark.size()) == mark;
}

/// The text with a stray open mark inside an open mark, and a close mark without an open one, left out,
/// and a mark still open at the end closed.
std::string Balanced(std::string_view text) {
    std::string out;
    out.reserve(text.size() + CloseMark.size());
    bool inMark = false;
    for (std::size_t i = 0; i < text.size();) {
        if (MarkAt(text, i, OpenMark)) {
            if (!inMark)
                out += OpenMark;
            inMark = true;
            i += OpenMark.size();
        } else if (MarkAt(text, i, CloseMark)) {
            if (inMark)
                out += CloseMark;
            inMark = false;
            i += CloseMark.size();
        } else {
            out += text[i++];
        }
    }
    if (inMark)
        out += CloseMark;
    return out;
}

} // namespace

std::vector<TokenSpan> Tokenize(std::string_view text) {
    std::vector<TokenSpan> spans;
    for (const auto& token : Tokens(text))
        spans.push_back(token.Units);
    return spans;
}

// Gives none when the text has no open mark, no token, or no token after the first open mark.
// Later marks do not affect where the window lies.
std::optional<std::string> Cut(std::string_view text, int tokens) {
    const auto spans = Tokens(text);
    const auto open = text.find(OpenMark);
    if (open == std::string_view::npos || spans.empty())
        return std::nullopt;
    auto close = text.find(CloseMark, open);
    if (close == std::string_view::npos)
        close = text.size();

    const auto count = static_cast<long long>(spans.size());
    long long first = 0;
    while (first < count && spans[static_cast<std::size_t>(first)].Begin <= open)
        ++first;
    if (first == count)
        return std::nullopt;
    // The run extends over the tokens that end before the close mark and holds at least the first
    // one.
    long long last = first;
    while (last + 1 < count && spans[static_cast<std::size_t>(last + 1)].End <= close)
        ++last;

    // Centre the window on the matched run; a run longer than the window keeps its beginning.
    const long long window = std::max(tokens, 1);
    // Half of the spare room goes before the run. With a window of 5 and a match on token 10
    // alone, start is 10 - (5 - 1) / 2 = 8 and the window covers 8 to 12.
    long long start = first - (window - std::min(last - first + 1, window)) / 2;
    // Near the end the window moves back to stay full: of 20 tokens with a match on 19, start goes
    // from 17 to 15. With fewer tokens than the window it turns negative, and the next check sets
    // it to 0.
    if (start + window > count)
        start = count - window;
    if (start < 0)
        start = 0;
    const long long end = std::min(count - 1, start + window - 1);

    // A window that starts at the first token takes the text from its very beginning, so leading
    // punctuation is kept. Otherwise an open mark directly before the token is taken in, or the
    // match would lose its highlight.
    std::size_t from = start == 0 ? 0 : spans[static_cast<std::size_t>(start)].Begin;
    if (from >= OpenMark.size() && MarkAt(text, from - OpenMark.size(), OpenMark))
        from -= OpenMark.size();
    std::size_t to = end == count - 1 ? text.size() : spans[static_cast<std::size_t>(end)].End;
    if (to < text.size() && MarkAt(text, to, CloseMark))
        to += CloseMark.size();

    std::string result;
    if (start > 0)
        result += Ellipsis;
    // The window may begin inside one mark and end inside another, so the piece is balanced before
    // the HTML step sees it.
    result += Balanced(text.substr(from, to - from));
    if (end < count - 1)
        result += Ellipsis;
    return result;
}

} // namespace Velmora::Search::SnippetWindow
