#pragma once

#include <string>
#include <string_view>

// The name and search rules count, cut and classify UTF-16 code units, so they work on a UTF-16 copy of
// a text and hand UTF-8 back. Input must be valid UTF-8; anything else throws
// Velmora::Core::Text::InvalidUtf8, as every text helper of the program does.
namespace KAVIRON::Wiki::Contracts::Names::Utf16Text {

std::u16string FromUtf8(std::string_view text);

/// A surrogate without its partner cannot be written as UTF-8 and becomes U+FFFD; the rules of this
/// library never cut a pair, so this only guards against misuse.
std::string ToUtf8(std::u16string_view text);
void AppendUtf8(std::string& out, std::u16string_view text);

/// True for the characters of the Unicode White_Space property.
bool IsWhiteSpace(char16_t c);

/// Invariant lower-casing: the simple lower-case mapping of every code point, independent of any
/// culture; a surrogate pair is mapped as the one code point it stands for.
std::u16string Lower(std::u16string_view text);

/// Number of UTF-16 code units of a text known to be valid UTF-8, counted from its lead bytes.
std::size_t UnitsOfValidUtf8(std::string_view text);

} // namespace KAVIRON::Wiki::Contracts::Names::Utf16Text
