/*
 * Turns a name into its display form, its compact Pinyin form and its sort key. SortKey builds on
 * the other two: it puts the text through Display, for a Pinyin name also through PinyinKey, and
 * only then removes marks, lowers the case and cuts the leading punctuation. Display reads the
 * UTF-8 bytes directly, while the two keys work on a UTF-16 copy. Nothing is kept between calls.
 */
#include "NameText.h"

#include "LatinMarks.h"
#include "NameNormalizations.h"
#include "Utf16Text.h"

#include <Velmora.Core/Text.h>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

// Grave, acute, macron, breve and caron. The diaeresis U+0308 is left out on purpose of the Pinyin
// key, where ü must stay distinct from u.
bool IsToneMark(char16_t mark) {
    return mark == 0x0300 || mark == 0x0301 || mark == 0x0304 || mark == 0x0306 || mark == 0x030C;
}

bool IsAnyMark(char16_t) {
    return true;
}

bool IsApostrophe(char16_t c) {
    return c == 0x0027 || c == 0x0060 || c == 0x00B4 || c == 0x02BC || c == 0x2018 || c == 0x2019;
}

bool IsHyphen(char16_t c) {
    return c == 0x002D || c == 0x2010 || c == 0x2011;
}

struct CodePoint {
    UChar32 value;
    std::int32_t next;
};

// Decodes the code point that starts at byte i, which must be below the text's size, and returns
// it with the start of the next one.
CodePoint Next(std::string_view text, std::int32_t i) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // U8_NEXT reports a malformed sequence as a negative value and has moved i by then, so the
    // message uses the position saved before.
    if (c < 0)
        throw Velmora::Core::Text::InvalidUtf8("Ungültige UTF-8-Folge an Byte " + std::to_string(at));
    return {c, i};
}

bool IsSpace(UChar32 c) {
    return c < 0x80 ? (c == ' ' || (c >= 0x09 && c <= 0x0D)) : u_isUWhiteSpace(c);
}

// Already in display form: no white space but single blanks between content.
bool IsDisplayForm(std::string_view text) {
    bool previousBlank = true; // a blank at the very start is refused like a double one
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const auto c = Next(text, i);
        if (IsSpace(c.value)) {
            if (c.value != ' ' || previousBlank)
                return false;
            previousBlank = true;
        } else {
            previousBlank = false;
        }
        i = c.next;
    }
    // A blank at the end leaves the flag set, so such a text is refused too.
    return !previousBlank;
}

std::u16string WithoutSharpS(std::u16string text) {
    if (text.find(u'ß') == std::u16string::npos)
        return text;
    std::u16string out;
    out.reserve(text.size() + 4);
    for (const char16_t c : text) {
        if (c == u'ß')
            out += u"ss";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

std::string NameText::Display(std::string_view text) {
    if (text.empty() || IsDisplayForm(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const auto c = Next(text, i);
        if (IsSpace(c.value)) {
            // The blank is only noted here and written before the next content, which makes it
            // vanish at both ends: " A  B " gives "A B".
            pendingBlank = !out.empty();
        } else {
            if (pendingBlank)
                out.push_back(' ');
            pendingBlank = false;
            out.append(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(c.next - i)));
        }
        i = c.next;
    }
    return out;
}

std::string NameText::PinyinKey(std::string_view text) {
    const std::u16string lowered = Utf16Text::Lower(Utf16Text::FromUtf8(text));
    const std::u16string toneless = LatinMarks::Remove(lowered, IsToneMark);
    std::u16string out;
    out.reserve(toneless.size());
    for (const char16_t c : toneless)
        if (!Utf16Text::IsWhiteSpace(c) && !IsApostrophe(c) && !IsHyphen(c))
            out.push_back(c);
    return Utf16Text::ToUtf8(out);
}

std::string NameText::SortKey(std::string_view text, std::string_view normalization) {
    std::u16string s;
    if (NameNormalizations::Of(normalization) == NameNormalizations::Pinyin) {
        s = Utf16Text::FromUtf8(PinyinKey(Display(text)));
        for (auto& c : s)
            if (c == u'ü')
                c = u'u';
    } else {
        s = Utf16Text::FromUtf8(Display(text));
    }
    if (s.empty())
        return {};
    // Lower-casing comes before the ß step, because it turns the capital ẞ into ß and both then
    // end as "ss".
    s = WithoutSharpS(Utf16Text::Lower(LatinMarks::Remove(s, IsAnyMark)));
    // Only the leading run goes: "(Der) Tee" sorts as "der) tee". A text made up of nothing but
    // these characters gives an empty key.
    std::size_t start = 0;
    while (start < s.size() &&
           (s[start] == u'"' || s[start] == u'\'' || s[start] == u'(' || s[start] == u' '))
        ++start;
    return Utf16Text::ToUtf8(std::u16string_view(s).substr(start));
}

} // namespace KAVIRON::Wiki::Contracts::Names
