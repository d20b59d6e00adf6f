/*
 * Decodes, measures, cuts, trims and converts UTF-8 text, using ICU's macros for single characters
 * and its converter for whole files in UTF-16 or UTF-32. Two decoders carry most of it: a strict
 * one that throws InvalidUtf8 and a lenient one that reports damage as a negative code point.
 * Loops move from character to character through the offset a decoder returns, so cuts fall
 * between characters. The cutting and trimming functions return views into the caller's bytes,
 * which must outlive the result. There is no shared state, and calls may come in any order.
 */
#include "Text.h"

#include <cstdint>
#include <cstring>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace Velmora::Core::Text {
namespace {

// One decoding step: the character and the offset of the first byte after it. `next` lies beyond
// the offset asked for even after damage, which is what lets the loops below end.
struct Decoded {
    UChar32 codePoint;
    std::size_t next;
};

// As DecodeAt, but an ill-formed sequence gives a negative code point instead of throwing.
Decoded DecodeLenientAt(std::string_view text, std::size_t offset) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto i = static_cast<std::int32_t>(offset);
    UChar32 c = 0;
    // The macro reads at `i` without a check of its own, so `offset` must lie inside the text. It
    // moves `i` past the character, or past the ill-formed part, and then leaves `c` negative.
    U8_NEXT(s, i, length, c);
    return {c, static_cast<std::size_t>(i)};
}

Decoded DecodeAt(std::string_view text, std::size_t offset) {
    const auto d = DecodeLenientAt(text, offset);
    if (d.codePoint < 0)
        throw InvalidUtf8("Ungültige UTF-8-Folge an Byte " + std::to_string(offset));
    return d;
}

bool IsWhiteSpace(UChar32 c) {
    // A negative value marks an ill-formed sequence and must not reach ICU as a character; it
    // counts as no white space.
    return c >= 0 && u_isUWhiteSpace(c);
}

// An ASCII byte is a character of its own in every decoding, and its white space (the Unicode property:
// TAB to CR and the blank) is tested here, since trimming passes over the whole text and most texts are
// mostly ASCII.
constexpr bool AsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Answers bytes below 0x80 itself and leaves the rest to `decode`, whose choice decides whether
// damage throws or is passed over. `offset` must be less than the size of the text.
template <typename Decode> Decoded DecodeFast(std::string_view text, std::size_t offset, Decode decode) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80)
        return {byte, offset + 1};
    return decode(text, offset);
}

bool IsWhiteSpaceFast(UChar32 c) {
    return c >= 0 && c < 128 ? AsciiWhiteSpace(static_cast<unsigned char>(c)) : IsWhiteSpace(c);
}

template <typename Decode> std::string_view TrimWhere(std::string_view text, Decode decode) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto d = DecodeFast(text, begin, decode);
        if (!IsWhiteSpaceFast(d.codePoint))
            break;
        begin = d.next;
    }
    // `end` follows the last character that is no white space, so blanks inside the text survive:
    // for " a b " begin is 1, end goes to 2 and then 4, and "a b" remains. A text of white space
    // alone leaves end equal to begin, hence an empty view.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const auto d = DecodeFast(text, i, decode);
        if (!IsWhiteSpaceFast(d.codePoint))
            end = d.next;
        i = d.next;
    }
    return text.substr(begin, end - begin);
}

// Code points above U+FFFF take a surrogate pair in UTF-16.
std::size_t UnitsOf(UChar32 c) {
    return c > 0xFFFF ? 2 : 1;
}

// Byte offset after `units` whole code units from `offset`, never inside a pair.
std::size_t AdvanceUnits(std::string_view text, std::size_t offset, std::size_t units) {
    while (offset < text.size()) {
        const auto d = DecodeAt(text, offset);
        const auto n = UnitsOf(d.codePoint);
        // A pair does not fit into one remaining unit, so the offset stays in front of it and the
        // result covers one unit less than asked.
        if (n > units)
            break;
        units -= n;
        offset = d.next;
    }
    return offset;
}

// Bytes of another Unicode form as UTF-8; damaged sequences become U+FFFD, as a tolerant reader wants.
std::optional<std::string> ToUtf8From(std::string_view bytes, const char* source) {
    UErrorCode status = U_ZERO_ERROR;
    // Two bytes of UTF-16 give at most three of UTF-8 and four of UTF-32 at most four, so twice
    // the input normally suffices at the first try.
    std::string target(bytes.size() * 2 + 16, '\0');
    auto length = ucnv_convert("UTF-8", source, target.data(), static_cast<int32_t>(target.size()),
                               bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow the converter has returned the full length needed. The status must be reset
        // first, because ICU functions do nothing when they are handed a failure.
        status = U_ZERO_ERROR;
        target.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = ucnv_convert("UTF-8", source, target.data(), static_cast<int32_t>(target.size()),
                              bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // Drops the terminator and the unused rest of the buffer.
    target.resize(static_cast<std::size_t>(length));
    return target;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = DecodeLenientAt(text, i);
        if (d.codePoint < 0)
            return false;
        i = d.next;
    }
    return true;
}

// Valid text is copied as it is; otherwise it is rebuilt character by character. The three bytes
// "a", 0xFF, "b" become five, since U+FFFD takes three. U8_NEXT yields no surrogates, so
// AppendUtf8 has nothing to throw about here.
std::string ToValidUtf8(std::string_view text) {
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        AppendUtf8(out, static_cast<char32_t>(c < 0 ? 0xFFFD : c));
    }
    return out;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = DecodeAt(text, i);
        units += UnitsOf(d.codePoint);
        i = d.next;
    }
    return units;
}

std::string_view Utf16Left(std::string_view text, std::size_t units) {
    // Decoding ends with the first character that no longer fits, so damage beyond it goes
    // unnoticed, while damage before it throws InvalidUtf8.
    return text.substr(0, AdvanceUnits(text, 0, units));
}

std::string_view Utf16Mid(std::string_view text, std::size_t start, std::size_t count) {
    // A pair that straddles `start` is skipped whole rather than half-copied.
    std::size_t begin = 0;
    std::size_t skipped = 0;
    while (begin < text.size() && skipped < start) {
        const auto d = DecodeAt(text, begin);
        skipped += UnitsOf(d.codePoint);
        begin = d.next;
    }
    // Units of a straddling pair that lie beyond `start` are charged to `count`, so the end of the
    // range does not move. With an emoji followed by "ab", start 1 and count 2, skipped is 2, lost
    // is 1, count falls to 1 and the result is "a". When `start` is past the end, lost is 0 and
    // the view is empty.
    const std::size_t lost = skipped - std::min(skipped, start);
    count -= std::min(count, lost);
    return text.substr(begin, AdvanceUnits(text, begin, count) - begin);
}

std::string_view CutUtf8Bytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte to be dropped, and exists because the text is longer than
    // `maxBytes`. For "aé" (61 C3 A9) and a limit of 2 it is A9, a continuation byte, so end steps
    // back to 1 and "a" remains.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Reads the text to its end, so an ill-formed sequence throws InvalidUtf8 even in the middle.
std::string_view Trim(std::string_view text) {
    return TrimWhere(text, DecodeAt);
}

bool IsBlank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Damage throws only when nothing but white space precedes it, since the loop ends at the
        // first other character.
        const auto d = DecodeAt(text, i);
        if (!IsWhiteSpace(d.codePoint))
            return false;
        i = d.next;
    }
    return true;
}

std::string_view TrimBytes(std::string_view bytes) {
    return TrimWhere(bytes, DecodeLenientAt);
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAscii(std::string_view text) {
    // Eight bytes at a time: indexing tests every text it writes this way, most of them plain ASCII.
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    std::uint64_t seen = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        // Copying into a word avoids an unaligned read through a cast pointer.
        std::memcpy(&word, text.data() + i, sizeof word);
        seen |= word;
    }
    // The up to seven bytes left over land in the lowest byte of `seen`, whose top bit the mask
    // covers too.
    for (; i < text.size(); ++i)
        seen |= static_cast<unsigned char>(text[i]);
    return (seen & highBits) == 0;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte characters are 0x80 or above and so stay untouched, whatever the locale.
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
    // The search resumes behind the inserted text: replacing "a" by "ab" in "aa" gives "aba",
    // continues at 2 and ends with "abab". Resuming at `pos` would find the new "a" for ever.
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
    return text;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for the whole result, as no UTF-8 character has more UTF-16 units than bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) { // most names are ASCII
            out.push_back(static_cast<char16_t>(text[i++]));
            continue;
        }
        const auto d = DecodeAt(text, i);
        if (d.codePoint > 0xFFFF) {
            // U+1F600 becomes D83D followed by DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(d.codePoint)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(d.codePoint)));
        } else {
            out.push_back(static_cast<char16_t>(d.codePoint));
        }
        i = d.next;
    }
    return out;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        char32_t c = unit;
        if (U16_IS_SURROGATE(unit)) {
            // Only a lead directly followed by a trail is joined, and the extra step then skips
            // the trail. A lone surrogate uses up just itself, so D83D 0041 gives U+FFFD and "A".
            if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
                c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, text[i + 1]));
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        AppendUtf8(out, c);
    }
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf8(out, text);
    return out;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    char buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, 4, static_cast<UChar32>(codePoint), error);
    // Set for surrogates and for values above U+10FFFF; `out` is still unchanged when this throws.
    if (error)
        throw InvalidUtf8("Kein gültiges Unicode-Zeichen");
    out.append(buffer, static_cast<std::size_t>(length));
}

std::optional<std::string> FromBytesWithByteOrderMark(std::string_view bytes) {
    // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
    struct Mark {
        std::string_view bytes;
        const char* encoding;
    };
    // The first two marks need an explicit length, since a view made from a plain literal ends at
    // its first zero byte.
    static constexpr Mark Marks[] = {
        {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
        {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
        {"\xEF\xBB\xBF", nullptr},
        {"\xFE\xFF", "UTF-16BE"},
        {"\xFF\xFE", "UTF-16LE"},
    };
    for (const auto& mark : Marks) {
        if (!bytes.starts_with(mark.bytes))
            continue;
        bytes.remove_prefix(mark.bytes.size());
        // A null encoding stands for UTF-8: the mark is already cut off, and the bytes take the
        // same way as those without a mark.
        if (!mark.encoding)
            break;
        return ToUtf8From(bytes, mark.encoding);
    }
    return ToValidUtf8(bytes);
}

} // namespace Velmora::Core::Text
