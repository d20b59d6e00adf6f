#include "CautionRules.h"

#include <Velmora.Core/Text.h>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace KAVIRON::Wiki::Contracts::Dto {
namespace {

// Letters (Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd). A character beyond U+FFFF would be two
// surrogate code units, neither of which is a letter or digit.
bool IsLetterOrDigitUnit(UChar32 c) {
    if (c < 0 || c > 0xFFFF)
        return false;
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
        return true;
    default:
        return false;
    }
}

bool HasLetterOrDigit(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (IsLetterOrDigitUnit(c))
            return true;
    }
    return false;
}

} // namespace

std::optional<std::string> CautionRules::Text(std::optional<std::string_view> text) {
    if (!text || !HasLetterOrDigit(*text))
        return std::nullopt;
    return std::string(Velmora::Core::Text::Trim(*text));
}

} // namespace KAVIRON::Wiki::Contracts::Dto
