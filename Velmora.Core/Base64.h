#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Base64 of RFC 4648: the standard alphabet with "=" padding, and base64url ("-" and "_") without
// padding. Decoding is strict: every character must belong to the alphabet (no white space), the
// length and padding must be exactly what the encoder writes, and the unused low bits of the last
// character must be zero. So each byte string has exactly one text, and a changed character never
// decodes to the same bytes.
namespace Velmora::Core::Base64 {

std::string Encode(std::span<const std::uint8_t> bytes);
std::string Encode(std::string_view bytes);

/// None for any text that Encode would not have written.
std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);

std::string EncodeUrl(std::span<const std::uint8_t> bytes);
std::string EncodeUrl(std::string_view bytes);

/// None for any text that EncodeUrl would not have written; "=" is rejected.
std::optional<std::vector<std::uint8_t>> DecodeUrl(std::string_view text);

} // namespace Velmora::Core::Base64
