#include "Utf16Text.h"

#include <Velmora.Core/Text.h>

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace KAVIRON::Wiki::Contracts::Names::Utf16Text {

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            out.push_back(static_cast<char16_t>(s[i++]));
            continue;
        }
        UChar32 c = 0;
        const std::int32_t at = i;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            throw Velmora::Core::Text::InvalidUtf8("Ungültige UTF-8-Folge an Byte " + std::to_string(at));
        if (c > 0xFFFF) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        char32_t c = unit;
        if (U16_IS_SURROGATE(unit)) {
            if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
                c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, text[i + 1]));
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        Velmora::Core::Text::AppendUtf8(out, c);
    }
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf8(out, text);
    return out;
}

bool IsWhiteSpace(char16_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(c);
}

std::u16string Lower(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        if (text[static_cast<std::size_t>(i)] < 0x80) {
            const char16_t c = text[static_cast<std::size_t>(i++)];
            out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
            continue;
        }
        UChar32 c = 0;
        U16_NEXT(text.data(), i, length, c);
        const UChar32 lower = u_tolower(c);
        if (lower > 0xFFFF) {
            out.push_back(static_cast<char16_t>(U16_LEAD(lower)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(lower)));
        } else {
            out.push_back(static_cast<char16_t>(lower));
        }
    }
    return out;
}

std::size_t UnitsOfValidUtf8(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace KAVIRON::Wiki::Contracts::Names::Utf16Text
