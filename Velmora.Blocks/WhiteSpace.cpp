/*
 * Decodes UTF-8 with ICU one code point at a time and tests each against the White_Space property.
 */
#include "WhiteSpace.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Blocks {

bool IsBlank(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT advances i past the whole sequence and sets c negative for ill-formed bytes,
        // which therefore count as content.
        U8_NEXT(s, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return false;
    }
    return true;
}

bool IsBlank(const std::optional<std::string>& text) {
    return !text || IsBlank(std::string_view(*text));
}

std::string_view TrimEnd(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // Byte offset just past the last character that is not white space; it stays 0 for blank text,
    // which gives an empty view.
    std::int32_t end = 0;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            end = i;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

} // namespace Velmora::Blocks
