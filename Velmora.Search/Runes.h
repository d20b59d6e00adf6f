#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Walks UTF-8 text character by character the way the index and the query side read it: a byte
// sequence that is no UTF-8 is one invalid rune, and every position is known both in bytes and in
// UTF-16 code units, the unit in which the search engine's limits and positions are counted.
namespace Velmora::Search::Runes {

inline constexpr char32_t Invalid = 0xFFFFFFFF;
inline constexpr char32_t ZeroWidthSpace = 0x200B;

struct Rune {
    /// Invalid for a byte sequence that is no UTF-8.
    char32_t Value;
    std::size_t Begin;
    std::size_t End;

    /// UTF-16 code units: two beyond the Basic Multilingual Plane; an invalid sequence counts as the
    /// one unpaired surrogate it stands for.
    std::size_t Units() const { return Value != Invalid && Value > 0xFFFF ? 2 : 1; }
};

/// The rune that starts at byte `offset` (which must lie inside the text).
Rune Next(std::string_view text, std::size_t offset);
/// The Unicode White_Space property; false for an invalid rune.
bool IsWhiteSpace(char32_t rune);
/// NFC; ASCII text and text already in NFC come back unchanged without a new normalisation.
std::string Nfc(std::string text);

} // namespace Velmora::Search::Runes
