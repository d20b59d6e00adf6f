#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Names {

/// The accented Latin letters: every precomposed character from U+00C0 to U+1EF9 whose canonical
/// decomposition is one ASCII letter followed by one or two combining marks of U+0300–U+036F (488
/// letters). The table is taken from the Unicode data of ICU once, on first use, and never changes.
class LatinMarks {
public:
    /// Answers true for a combining mark (U+0300–U+036F) that is to be removed.
    using DropMark = bool (*)(char16_t mark);

    /// A letter's decomposition: the base letter and its marks in canonical order.
    struct Decomposition {
        char16_t Units[3] = {};
        std::uint8_t Length = 0;

        std::u16string_view Text() const { return {Units, Length}; }
        char16_t Base() const { return Units[0]; }
    };

    /// The decomposition of a letter of the table; nullptr for every other character.
    static const Decomposition* DecompositionOf(char16_t letter);

    /// Removes the combining marks for which `drop` answers true, also from inside the letters of the
    /// table. A base letter and the marks kept for it are written as the precomposed letter where the
    /// table has one, otherwise as they are. A text with no character above U+00BF comes back as it is.
    static std::string Remove(std::string_view text, DropMark drop);
    static std::u16string Remove(std::u16string_view text, DropMark drop);

    static bool IsCombiningMark(char16_t c) { return c >= 0x0300 && c <= 0x036F; }
};

} // namespace KAVIRON::Wiki::Contracts::Names
