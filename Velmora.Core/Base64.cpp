/*
 * Encodes bytes as Base64 text and decodes it strictly, for the standard and the URL alphabet. One
 * encoder and one decoder serve both variants; the public functions choose the alphabet and handle
 * the padding. The decoder's lookup tables are built from the same alphabet strings at compile
 * time, so the two directions cannot drift apart.
 */
#include "Base64.h"

#include <array>

namespace Velmora::Core::Base64 {
namespace {

constexpr std::string_view StandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view UrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::int8_t NoDigit = -1;

// Has an entry for all 256 byte values, so any character can index it once converted to unsigned
// char.
constexpr std::array<std::int8_t, 256> DigitTable(std::string_view alphabet) {
    std::array<std::int8_t, 256> table{};
    table.fill(NoDigit);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto StandardDigits = DigitTable(StandardAlphabet);
constexpr auto UrlDigits = DigitTable(UrlAlphabet);

std::string EncodeWith(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string text;
    // Rounds up to whole groups of four: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four 6-bit digits: "Man" is 0x4D616E, digits 19, 22,
        // 5, 46, text "TWFu".
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += alphabet[(group >> 18) & 0x3F];
        text += alphabet[(group >> 12) & 0x3F];
        text += alphabet[(group >> 6) & 0x3F];
        text += alphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return text;
    // One or two bytes remain, and the missing ones count as zero bits. "M" gives 0x4D0000, digits
    // 19 and 16, so "TQ", padded to "TQ==".
    const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    text += alphabet[(group >> 18) & 0x3F];
    text += alphabet[(group >> 12) & 0x3F];
    if (rest == 2)
        text += alphabet[(group >> 6) & 0x3F];
    if (pad)
        text.append(3 - rest, '=');
    return text;
}

// Decodes unpadded digits; a trailing group of 2 or 3 digits carries 1 or 2 bytes.
std::optional<std::vector<std::uint8_t>> DecodeDigits(std::string_view text,
                                                      const std::array<std::int8_t, 256>& digits) {
    // A single left-over digit carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    std::size_t count = 0;
    for (const char c : text) {
        const auto digit = digits[static_cast<unsigned char>(c)];
        if (digit == NoDigit)
            return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(digit);
        if (++count == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        // Two digits hold 12 bits, of which 8 are data. "TQ" gives 0x4D0 and decodes to 0x4D; "TR"
        // gives 0x4D1 and is refused, since it would be a second text for the same byte.
        if ((group & 0x0F) != 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (count == 3) {
        // Three digits hold 18 bits, of which 16 are data, so the lowest two must be zero.
        if ((group & 0x03) != 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return bytes;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

std::string Encode(std::span<const std::uint8_t> bytes) {
    return EncodeWith(bytes, StandardAlphabet, true);
}

std::string Encode(std::string_view bytes) {
    return Encode(AsBytes(bytes));
}

std::optional<std::vector<std::uint8_t>> Decode(std::string_view text) {
    // With the length a multiple of four, the padding stripped below is exactly what the last
    // group lacks; "TQ=" fails here.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Padding fills the last group only, and only as much as that group lacks; a stray "=" elsewhere
    // is no digit and fails below.
    std::size_t padding = 0;
    // Stops at two: "A===" leaves "A=", and the remaining "=" is then refused as a digit.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    return DecodeDigits(text.substr(0, text.size() - padding), StandardDigits);
}

std::string EncodeUrl(std::span<const std::uint8_t> bytes) {
    return EncodeWith(bytes, UrlAlphabet, false);
}

std::string EncodeUrl(std::string_view bytes) {
    return EncodeUrl(AsBytes(bytes));
}

std::optional<std::vector<std::uint8_t>> DecodeUrl(std::string_view text) {
    return DecodeDigits(text, UrlDigits);
}

} // namespace Velmora::Core::Base64
