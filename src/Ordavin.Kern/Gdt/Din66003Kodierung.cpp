/*
 * Turns text into 7-bit bytes and back through one pair of tables: Byte looks up a character for
 * the encoding done in the base class, and Dekodieren looks up a byte for reading.
 */
#include "Din66003Kodierung.h"

#include <Velmora.Core/Text.h>
#include <array>

namespace Ordavin::Kern::Gdt {
namespace {

// The two arrays pair up by index, so they must change together: Ä at index 1 belongs to 0x5B.
constexpr std::array<char32_t, 8> Zeichen = {U'§', U'Ä', U'Ö', U'Ü', U'ä', U'ö', U'ü', U'ß'};
constexpr std::array<unsigned char, 8> Bytes = {0x40, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D, 0x7E};

} // namespace

const Din66003Kodierung& Din66003Kodierung::Instanz() {
    static const Din66003Kodierung instanz;
    return instanz;
}

std::optional<char> Din66003Kodierung::Byte(std::int32_t zeichen) const {
    for (std::size_t i = 0; i < Zeichen.size(); ++i)
        if (static_cast<char32_t>(zeichen) == Zeichen[i])
            return static_cast<char>(Bytes[i]);
    if (zeichen >= 0 && zeichen < 0x80) {
        for (const auto b : Bytes)
            if (zeichen == b)
                return std::nullopt; // these ASCII places belong to the German letters
        return static_cast<char>(zeichen);
    }
    // A character such as é ends here, and so does the negative value that stands for broken
    // UTF-8.
    return std::nullopt;
}

std::string Din66003Kodierung::Dekodieren(std::string_view bytes) const {
    std::string text;
    for (const char roh : bytes) {
        const auto b = static_cast<unsigned char>(roh);
        // The set has seven bits, so a higher byte carries no character and reads as "?".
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
