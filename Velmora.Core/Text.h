#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Texts are UTF-8 in every interface. Where the program counts, cuts or indexes characters it means
// UTF-16 code units (the unit its file formats and limits were defined in), so these helpers count in
// those units while never splitting a surrogate pair or a UTF-8 sequence.
namespace Velmora::Core::Text {

class InvalidUtf8 : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

bool IsValidUtf8(std::string_view text);

/// The text with every ill-formed UTF-8 sequence (each maximal ill-formed part) read as U+FFFD: for
/// readers that never fail on what a user typed or a file held, and for showing bytes (a file name,
/// a file written by another program) where a text is needed.
std::string ToValidUtf8(std::string_view text);

/// The text of a file's bytes: UTF-8 unless a byte-order mark at the start names UTF-16 or UTF-32 (big
/// or little endian); the mark itself is dropped, and ill-formed sequences read as U+FFFD. None when
/// the bytes cannot be converted at all.
std::optional<std::string> FromBytesWithByteOrderMark(std::string_view bytes);

/// Number of UTF-16 code units of the UTF-8 text. Throws InvalidUtf8.
std::size_t Utf16Length(std::string_view text);

/// The first `units` UTF-16 code units; a character whose surrogate pair would be split is left out.
std::string_view Utf16Left(std::string_view text, std::size_t units);

/// `count` code units from code unit `start` (both clamped to the text); a pair split at either end
/// is left out.
std::string_view Utf16Mid(std::string_view text, std::size_t start, std::size_t count);

/// The longest prefix of at most `maxBytes` bytes that ends on a whole character.
std::string_view CutUtf8Bytes(std::string_view text, std::size_t maxBytes);

/// True when the text is empty or white space only, as Trim(text).empty(), but stops at the first
/// other character instead of reading the whole text.
bool IsBlank(std::string_view text);

/// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view Trim(std::string_view text);

/// Trim for bytes that need not be UTF-8 (on Linux a file name or an argument is bytes): a sequence
/// that is no UTF-8 counts as a character that is no white space, and nothing throws.
std::string_view TrimBytes(std::string_view bytes);

bool IsAsciiLetter(char c);
/// True when every byte of the text is below 0x80.
bool IsAscii(std::string_view text);
std::string AsciiLower(std::string_view text);
/// The text with every occurrence of `what` replaced by `with`, left to right; a replacement is never
/// searched again. `what` must not be empty.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with);
/// Compares ASCII letters without regard to case; every other byte must be equal.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

/// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The UTF-16 code units of UTF-8 text. Throws InvalidUtf8.
std::u16string ToUtf16(std::string_view text);

/// UTF-8 of UTF-16 code units; a surrogate without its partner becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);
void AppendUtf8(std::string& out, std::u16string_view text);

/// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace Velmora::Core::Text
