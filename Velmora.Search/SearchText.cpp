/*
 * Prepares text for the index by cleaning it, composing it and inserting zero-width spaces where
 * words must be cut. Prepare runs the steps in a fixed order, each on the result of the one
 * before. The steps first look for a character that concerns them and return a plain copy when
 * there is none. The inserted spaces are recognised by the later steps, so a boundary that has one
 * does not get a second.
 */
#include "Velmora.Search/SearchText.h"

#include "Velmora.Core/Text.h"
#include "Velmora.Search/Runes.h"
#include "Velmora.Search/TextRules.h"

#include <algorithm>

namespace Velmora::Search::SearchText {

namespace {

using Runes::Invalid;
using Runes::IsWhiteSpace;
using Runes::Next;
using Runes::ZeroWidthSpace;

/// The last rune written to `out`, or Invalid when there is none.
char32_t LastRune(const std::string& out) {
    if (out.empty())
        return Invalid;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: for "é", stored as C3
    // A9, it moves from A9 to C3 and decodes there.
    std::size_t start = out.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80)
        --start;
    return Next(out, start).Value;
}

} // namespace

std::string Sanitize(std::string_view text) {
    // The first pass only looks for a rune to replace, so the usual clean text is copied in one
    // go.
    bool clean = true;
    for (std::size_t i = 0; i < text.size() && clean;) {
        const auto rune = Next(text, i);
        clean = rune.Value != Invalid && !TextRules::IsNoncharacter(rune.Value);
        i = rune.End;
    }
    if (clean)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const auto rune = Next(text, i);
        if (rune.Value == Invalid)
            Core::Text::AppendUtf8(out, 0xFFFD);
        else if (TextRules::IsNoncharacter(rune.Value))
            out += ' ';
        else
            out.append(text.substr(rune.Begin, rune.End - rune.Begin));
        i = rune.End;
    }
    return out;
}

// The token test is asked as if a word were already open, so a rune that can only continue a word
// is not split from it. ASCII never qualifies, which lets IsolateSeparators copy the ASCII start
// of a text without looking at each rune.
bool MustIsolate(char32_t rune) {
    return rune >= 0x80 && rune != ZeroWidthSpace && !IsWhiteSpace(rune) &&
           !TextRules::IsTokenRune(rune, true);
}

std::string IsolateSeparators(std::string_view text) {
    const auto firstNonAscii =
        std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (firstNonAscii == text.end())
        return std::string(text);
    std::string out(text.begin(), firstNonAscii);
    out.reserve(text.size() + 16);
    // Remembers that the last rune was a separator, so that the next rune gets its space in front.
    // With a dash as separator, "a—b" becomes a, U+200B, dash, U+200B, b.
    bool previousIsolated = false;
    for (std::size_t i = static_cast<std::size_t>(firstNonAscii - text.begin()); i < text.size();) {
        const auto rune = Next(text, i);
        const auto bytes = text.substr(rune.Begin, rune.End - rune.Begin);
        if (rune.Value != Invalid && MustIsolate(rune.Value)) {
            const char32_t before = LastRune(out);
            // Nothing is inserted at the start of the text or after white space, where the word is
            // already cut. Two separators in a row do get a space between them.
            if (!out.empty() && before != ZeroWidthSpace && !IsWhiteSpace(before))
                Core::Text::AppendUtf8(out, ZeroWidthSpace);
            out.append(bytes);
            previousIsolated = true;
        } else {
            if (previousIsolated && !IsWhiteSpace(rune.Value) && rune.Value != ZeroWidthSpace)
                Core::Text::AppendUtf8(out, ZeroWidthSpace);
            out.append(bytes);
            previousIsolated = false;
        }
        i = rune.End;
    }
    return out;
}

std::string SeparateCjk(std::string_view text) {
    // Only an ideograph gets a separator: text without one needs no white-space test per character.
    bool ideographs = false;
    for (std::size_t i = 0; i < text.size() && !ideographs;) {
        const auto rune = Next(text, i);
        ideographs = rune.Value != Invalid && TextRules::IsCjkIdeograph(rune.Value);
        i = rune.End;
    }
    if (!ideographs)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    char32_t previous = Invalid;
    // Kept apart from previous, because Invalid there can also stand for a malformed rune in the
    // middle of the text.
    bool first = true;
    for (std::size_t i = 0; i < text.size();) {
        const auto rune = Next(text, i);
        const auto separates = [](char32_t r) { return IsWhiteSpace(r) || r == ZeroWidthSpace; };
        // One ideograph on either side is enough: "中文a" gets a space after 中 and another after 文,
        // while "ab" stays together.
        if (!first && !separates(previous) && !separates(rune.Value) &&
            ((previous != Invalid && TextRules::IsCjkIdeograph(previous)) ||
             (rune.Value != Invalid && TextRules::IsCjkIdeograph(rune.Value))))
            Core::Text::AppendUtf8(out, ZeroWidthSpace);
        out.append(text.substr(rune.Begin, rune.End - rune.Begin));
        previous = rune.Value;
        first = false;
        i = rune.End;
    }
    return out;
}

std::string Prepare(std::string_view text, bool cjkSeparation) {
    // Plain ASCII is valid, in NFC, holds no separator outside ASCII and no ideograph: every step
    // would give it back unchanged, so it skips the per-character classification.
    if (Core::Text::IsAscii(text))
        return std::string(text);
    // Sanitize goes first so that NFC receives valid UTF-8. NFC goes before the separator steps
    // because it can change what they see: U+037E composes to the ASCII semicolon, which is not
    // isolated.
    std::string prepared = IsolateSeparators(Runes::Nfc(Sanitize(text)));
    return cjkSeparation ? SeparateCjk(prepared) : prepared;
}

// Repeats the ASCII test of Prepare so that such a text keeps its buffer. Otherwise the result is
// built in full before it replaces the text it was read from.
void PrepareInPlace(std::string& text, bool cjkSeparation) {
    if (!Core::Text::IsAscii(text))
        text = Prepare(text, cjkSeparation);
}

} // namespace Velmora::Search::SearchText
