/*
 * Converts between UTF-8 and UTF-16 through the core library, and adds white-space tests,
 * lower-casing and a unit count on top of ICU. The functions share no state.
 */
#include "Utf16Text.h"

#include <Velmora.Core/Text.h>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace KAVIRON::Wiki::Contracts::Names::Utf16Text {

std::u16string FromUtf8(std::string_view text) {
    return Velmora::Core::Text::ToUtf16(text);
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    Velmora::Core::Text::AppendUtf8(out, text);
}

std::string ToUtf8(std::u16string_view text) {
    return Velmora::Core::Text::FromUtf16(text);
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
        // Moves i past a whole surrogate pair. A lone surrogate comes back as itself, has no lower
        // case and is copied unchanged.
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

// Continuation bytes are skipped, and a lead byte from 0xF0 on starts a four-byte character, which
// needs a surrogate pair. "aß" has three bytes and counts 2. The input isn't checked.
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
