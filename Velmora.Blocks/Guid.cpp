/*
 * Makes random identifiers with OpenSSL and converts them to and from text. The bytes are held in
 * text order, byte 0 giving the first two digits, so Parse reads back exactly what ToString
 * writes.
 */
#include "Guid.h"

#include <Velmora.Core/Text.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace Velmora::Blocks {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";

// Text positions of the four hyphens.
constexpr bool IsHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

Guid Guid::New() {
    Guid guid;
    if (RAND_bytes(guid.bytes_.data(), static_cast<int>(guid.bytes_.size())) != 1)
        throw std::runtime_error("Kein Zufall für eine neue GUID");
    // Sets the version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF.
    guid.bytes_[6] = static_cast<std::uint8_t>((guid.bytes_[6] & 0x0F) | 0x40);
    guid.bytes_[8] = static_cast<std::uint8_t>((guid.bytes_[8] & 0x3F) | 0x80);
    return guid;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    Guid guid;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int value = Velmora::Core::Text::HexDigitValue(text[i]);
        if (value < 0)
            return std::nullopt;
        // `digit` counts without the hyphens, the high half coming first: "a7" sets 0xA0, then
        // 0xA7.
        auto& byte = guid.bytes_[digit / 2];
        byte = static_cast<std::uint8_t>(digit % 2 == 0 ? value << 4 : byte | value);
        ++digit;
    }
    return guid;
}

std::string Guid::ToString() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before these bytes land at text positions 8, 13, 18 and 23, where Parse expects
        // them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += HexDigits[bytes_[i] >> 4];
        text += HexDigits[bytes_[i] & 0x0F];
    }
    return text;
}

std::string NewGuidText() {
    return Guid::New().ToString();
}

void PrintValue(std::string& out, const Guid& guid) {
    out += guid.ToString();
}

} // namespace Velmora::Blocks
