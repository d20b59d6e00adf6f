/*
 * Walks UTF-8 text character by character and asks the derived class's Byte about each one, so
 * Kodieren and KodierenStreng differ only in what happens when it has no answer.
 */
#include "EinzelbyteKodierung.h"

#include <unicode/utf8.h>

namespace Ordavin::Kern::Gdt {
namespace {

// Strict: none at the first character without a byte; otherwise such a character becomes "?".
template <typename ByteVon>
std::optional<std::string> Umwandeln(std::string_view text, bool streng, const ByteVon& byteVon) {
    std::string bytes;
    bytes.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto laenge = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < laenge;) {
        UChar32 c = 0;
        // U8_NEXT moves i past the sequence and sets c negative for a broken one, so the loop
        // advances on bad input too.
        U8_NEXT(s, i, laenge, c);
        const auto b = byteVon(c);
        if (!b && streng)
            return std::nullopt;
        bytes += b.value_or('?');
    }
    return bytes;
}

} // namespace

std::string EinzelbyteKodierung::Kodieren(std::string_view text) const {
    // Dereferencing needs no check because the lenient walk has no path that returns none.
    return *Umwandeln(text, false, [this](std::int32_t c) { return Byte(c); });
}

std::optional<std::string> EinzelbyteKodierung::KodierenStreng(std::string_view text) const {
    return Umwandeln(text, true, [this](std::int32_t c) { return Byte(c); });
}

} // namespace Ordavin::Kern::Gdt
