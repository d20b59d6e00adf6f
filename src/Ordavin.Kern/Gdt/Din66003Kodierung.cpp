#include "Din66003Kodierung.h"

#include <Velmora.Core/Text.h>

#include <array>
#include <unicode/utf8.h>

namespace Ordavin::Kern::Gdt {
namespace {

constexpr std::array<char32_t, 8> Zeichen = {U'§', U'Ä', U'Ö', U'Ü', U'ä', U'ö', U'ü', U'ß'};
constexpr std::array<unsigned char, 8> Bytes = {0x40, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D, 0x7E};

// The byte of one character, or none when the set has no place for it.
std::optional<char> Byte(UChar32 c) {
    for (std::size_t i = 0; i < Zeichen.size(); ++i)
        if (static_cast<char32_t>(c) == Zeichen[i])
            return static_cast<char>(Bytes[i]);
    if (c >= 0 && c < 0x80) {
        for (const auto b : Bytes)
            if (c == b)
                return std::nullopt; // these ASCII places belong to the German letters
        return static_cast<char>(c);
    }
    return std::nullopt;
}

template <typename F> void JedesZeichen(std::string_view text, F f) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto laenge = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < laenge;) {
        UChar32 c = 0;
        U8_NEXT(s, i, laenge, c);
        f(c);
    }
}

} // namespace

const Din66003Kodierung& Din66003Kodierung::Instanz() {
    static const Din66003Kodierung instanz;
    return instanz;
}

std::string Din66003Kodierung::Kodieren(std::string_view text) const {
    std::string bytes;
    JedesZeichen(text, [&](UChar32 c) { bytes += Byte(c).value_or('?'); });
    return bytes;
}

std::optional<std::string> Din66003Kodierung::KodierenStreng(std::string_view text) const {
    std::string bytes;
    bool vollstaendig = true;
    JedesZeichen(text, [&](UChar32 c) {
        const auto b = Byte(c);
        vollstaendig = vollstaendig && b.has_value();
        bytes += b.value_or('?');
    });
    if (!vollstaendig)
        return std::nullopt;
    return bytes;
}

std::string Din66003Kodierung::Dekodieren(std::string_view bytes) const {
    std::string text;
    for (const char roh : bytes) {
        const auto b = static_cast<unsigned char>(roh);
        if (b >= 0x80) {
            text += '?';
            continue;
        }
        char32_t c = b;
        for (std::size_t i = 0; i < Bytes.size(); ++i)
            if (b == Bytes[i])
                c = Zeichen[i];
        Velmora::Core::Text::AppendUtf8(text, c);
    }
    return text;
}

} // namespace Ordavin::Kern::Gdt
