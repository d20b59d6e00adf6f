#include "Velmora.Search/TextRules.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace Velmora::Search::TextRules {

bool IsCjkIdeograph(char32_t rune) {
    return (rune >= 0x3400 && rune <= 0x4DBF) || (rune >= 0x4E00 && rune <= 0x9FFF) ||
           (rune >= 0xF900 && rune <= 0xFAFF) || (rune >= 0x20000 && rune <= 0x3FFFF);
}

bool IsNoncharacter(char32_t rune) {
    return (rune >= 0xFDD0 && rune <= 0xFDEF) || (rune & 0xFFFE) == 0xFFFE;
}

namespace {

bool IsNewerThanTokenizerTables(char32_t rune) {
    constexpr UVersionInfo tables = {6, 1, 0, 0};
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(rune), age);
    return std::lexicographical_compare(tables, tables + U_MAX_VERSION_LENGTH, age,
                                        age + U_MAX_VERSION_LENGTH);
}

} // namespace

bool IsTokenRune(char32_t rune, bool inToken) {
    // These New Tai Lue and Vedic characters are letters or marks to Unicode but separators to FTS5's
    // unicode61 tokenizer, so they must separate here as well.
    if ((rune >= 0x19B0 && rune <= 0x19C0) || rune == 0x19C8 || rune == 0x19C9 || rune == 0x1CF2 ||
        rune == 0x1CF3)
        return false;
    // The tokenizer's tables stop at Unicode 6.1: it reads every character assigned since then as part of
    // a token, whatever its class, so a later symbol or punctuation mark must join tokens here as well.
    if (IsNewerThanTokenizerTables(rune))
        return !IsNoncharacter(rune);
    switch (u_charType(static_cast<UChar32>(rune))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_PRIVATE_USE_CHAR:
        return true;
    case U_NON_SPACING_MARK:
        return inToken && rune >= 0x0300 && rune <= 0x036F;
    case U_UNASSIGNED:
        return !IsNoncharacter(rune);
    default:
        return false;
    }
}

} // namespace Velmora::Search::TextRules
