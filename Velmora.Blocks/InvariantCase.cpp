/*
 * Maps letter case one code point at a time; both directions share one loop, and the comparison
 * builds on the upper-case form.
 */
#include "InvariantCase.h"

#include <Velmora.Core/Text.h>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Blocks {
namespace {

// One code point gives one code point, so "ß" stays "ß" in upper case and does not equal "SS". The
// byte length may still change.
template <typename Map> std::string MapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const auto start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        Core::Text::AppendUtf8(out, static_cast<char32_t>(c > 0xFFFF ? c : map(c)));
    }
    return out;
}

} // namespace

std::string UpperInvariant(std::string_view text) {
    return MapCase(text, [](UChar32 c) { return u_toupper(c); });
}

std::string LowerInvariant(std::string_view text) {
    return MapCase(text, [](UChar32 c) { return u_tolower(c); });
}

// Upper case makes "σ" and "ς" equal, as both map to "Σ"; their lower-case forms would differ.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return UpperInvariant(a) == UpperInvariant(b);
}

} // namespace Velmora::Blocks
