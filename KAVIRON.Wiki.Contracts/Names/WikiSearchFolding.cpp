/*
 * Reduces texts to the folded forms that search compares, and sorts characters into the classes
 * its rules ask for. The SearchFolding functions do the work on UTF-16, and the WikiSearchText
 * functions at the end wrap them for UTF-8 callers. FoldDisplay and FoldWord both rest on
 * FoldChar, which consults a table built on first use and only read from then on. They differ in
 * two points: FoldDisplay writes ß as "ss" and maps single units, while FoldWord keeps ß and
 * lowers surrogate pairs as whole characters.
 */
#include "WikiSearchFolding.h"

#include "LatinMarks.h"
#include "Utf16Text.h"

#include <array>
#include <memory>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

constexpr char16_t FoldFirst = 0x00C0;
constexpr char16_t FoldLast = 0x1EFF;
constexpr char16_t SharpS = 0x00DF;
constexpr char16_t CapitalSharpS = 0x1E9E;

using FoldTable = std::array<char16_t, FoldLast - FoldFirst + 1>; // 0: no entry

bool DropsEveryMark(char16_t) {
    return true;
}
// Lets LatinMarks::Remove keep every mark, so that Composed gets only the joining of letters and
// marks from it.
bool DropsNoMark(char16_t) {
    return false;
}

// The result must fit one unit; a lower-case form beyond U+FFFF leaves the character as it is.
// Halves of surrogate pairs pass unchanged.
char16_t LowerUnit(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    const UChar32 lower = u_tolower(c);
    return lower > 0xFFFF ? c : static_cast<char16_t>(lower);
}

// Every letter of the Latin letter table folds to its lower-case base letter; ß, Æ, Ø, Đ, Ł, Þ and the
// like have no decomposition and keep no entry.
std::unique_ptr<FoldTable> BuildFoldTable() {
    auto table = std::make_unique<FoldTable>();
    table->fill(0);
    const auto fill = [&](char16_t first, char16_t last) {
        for (char16_t c = first; c <= last; ++c) {
            const std::u16string removed = LatinMarks::Remove(std::u16string_view(&c, 1), DropsEveryMark);
            // An entry is made only where removing the marks leaves one different character: Ä
            // gives A and is stored as a. Everything else stays 0 and is merely lower-cased by
            // FoldChar.
            if (removed.size() == 1 && removed[0] != c)
                (*table)[c - FoldFirst] = LowerUnit(removed[0]);
        }
    };
    // The characters between the two ranges belong to the table but keep 0.
    fill(0x00C0, 0x024F);
    fill(0x1E00, 0x1EFF);
    return table;
}

const FoldTable& TheFoldTable() {
    static const std::unique_ptr<FoldTable> table = BuildFoldTable();
    return *table;
}

// Of the number categories only decimal digits count here. IsWordCategory adds letter numbers and
// other numbers for the wider notion of a word.
bool IsLetterOrDigitType(std::int8_t type) {
    switch (type) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
        return true;
    default:
        return false;
    }
}

bool IsUmlaut(char16_t c) {
    return c == u'ä' || c == u'ö' || c == u'ü' || c == u'Ä' || c == u'Ö' || c == u'Ü';
}

// Only the first letter of the pair is a capital, so "ÄRZTE" becomes "AeRZTE". The empty result
// for other characters isn't reached from WithUmlautPairs, which asks IsUmlaut first.
std::u16string_view Umlaut(char16_t c) {
    switch (c) {
    case u'ä':
        return u"ae";
    case u'Ä':
        return u"Ae";
    case u'ö':
        return u"oe";
    case u'Ö':
        return u"Oe";
    case u'ü':
        return u"ue";
    case u'Ü':
        return u"Ue";
    default:
        return {};
    }
}

} // namespace

// Character classes.

bool WikiSearchText::IsCjk(char16_t c) {
    // Covers single units only. Ideographs beyond U+FFFF come as two units and need IsCjkPair.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool WikiSearchText::IsCjkPair(char16_t high, char16_t low) {
    if (!U16_IS_LEAD(high) || !U16_IS_TRAIL(low))
        return false;
    const UChar32 c = U16_GET_SUPPLEMENTARY(high, low);
    return c >= 0x20000 && c <= 0x3FFFF;
}

// The apostrophes and hyphens are the same ones that NameText::PinyinKey leaves out; like there,
// white space is added to them.
bool WikiSearchText::IsJoiner(char16_t c) {
    switch (c) {
    case 0x0027:
    case 0x002D:
    case 0x0060:
    case 0x00B4:
    case 0x02BC:
    case 0x2010:
    case 0x2011:
    case 0x2018:
    case 0x2019:
        return true;
    default:
        return Utf16Text::IsWhiteSpace(c);
    }
}

// Private-use and unassigned code points count as part of a word, so a character unknown to the
// ICU data in use doesn't break a word apart.
bool WikiSearchText::IsWordCategory(char32_t codePoint) {
    switch (u_charType(static_cast<UChar32>(codePoint))) {
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
        return true;
    default:
        return IsLetterOrDigitType(u_charType(static_cast<UChar32>(codePoint)));
    }
}

bool WikiSearchText::IsWordChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    // These characters are refused before ICU is asked, so the answer for them doesn't depend on
    // its character data. Half of a surrogate pair is never a word character by itself.
    if (U16_IS_SURROGATE(c) || (c >= 0x19B0 && c <= 0x19C0) || c == 0x19C8 || c == 0x19C9 || c == 0x1CF2 ||
        c == 0x1CF3)
        return false;
    return IsWordCategory(c);
}

bool WikiSearchText::IsLetterOrDigit(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return IsLetterOrDigitType(u_charType(c));
}

bool SearchFolding::IsDigit(char16_t c) {
    if (c < 0x100)
        return c >= u'0' && c <= u'9';
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

// Folding.

WikiSearchText::FoldedCharacter WikiSearchText::FoldChar(char16_t c, bool keepSharpS) {
    if (c < 0x80)
        return {c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c, std::nullopt};
    char16_t folded = 0;
    if (c >= FoldFirst && c <= FoldLast)
        folded = TheFoldTable()[c - FoldFirst];
    // 0 means that the table has no entry, as for ß or Ø, and also stands for characters outside
    // its range.
    if (folded == 0)
        folded = LowerUnit(c);
    // Tested after lower-casing, so that the capital ẞ, by then ß, is written as two letters too.
    if (folded == SharpS && !keepSharpS)
        return {u's', u's'};
    return {folded, std::nullopt};
}

// The result can be longer than the text: "Größe" becomes "grosse". Positions in it therefore
// don't match those in the original.
std::u16string SearchFolding::FoldDisplay(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 2);
    for (const char16_t c : text) {
        if (LatinMarks::IsCombiningMark(c))
            continue;
        const auto folded = WikiSearchText::FoldChar(c, false);
        out.push_back(folded.Folded);
        if (folded.Extra)
            out.push_back(*folded.Extra);
    }
    return out;
}

// Here "Größe" becomes "große". No character grows, so the result is never longer than the text.
std::u16string SearchFolding::FoldWord(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (LatinMarks::IsCombiningMark(c))
            continue;
        // A pair is lowered as one code point, since its halves have no lower case of their own. A
        // lead without its trail falls through to FoldChar.
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            const UChar32 lower = u_tolower(U16_GET_SUPPLEMENTARY(c, text[i + 1]));
            if (lower > 0xFFFF) {
                out.push_back(static_cast<char16_t>(U16_LEAD(lower)));
                out.push_back(static_cast<char16_t>(U16_TRAIL(lower)));
            } else {
                out.push_back(static_cast<char16_t>(lower));
            }
            ++i;
            continue;
        }
        // With ß kept, FoldChar returns no second letter, so the first one is the whole result.
        out.push_back(WikiSearchText::FoldChar(c, true).Folded);
    }
    return out;
}

// The predicate sees one code unit at a time, and so the halves of a surrogate pair separately.
std::u16string SearchFolding::Strip(std::u16string_view text, WikiSearchText::StripCharacter strip) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text)
        if (!strip(c))
            out.push_back(c);
    return out;
}

// A text without combining marks is copied as it is; the first mark found sends the whole text
// through Remove.
std::u16string SearchFolding::Composed(std::u16string_view text) {
    for (const char16_t c : text)
        if (LatinMarks::IsCombiningMark(c))
            return LatinMarks::Remove(text, DropsNoMark);
    return std::u16string(text);
}

bool SearchFolding::HasUmlaut(std::u16string_view text) {
    bool diaeresis = false;
    for (const char16_t c : text) {
        if (IsUmlaut(c))
            return true;
        diaeresis = diaeresis || c == 0x0308;
    }
    // Composing is worth its cost only when a loose diaeresis was seen. Its letter still has to be
    // checked, as it may sit on an e, which is no umlaut.
    if (!diaeresis)
        return false;
    for (const char16_t c : Composed(text))
        if (IsUmlaut(c))
            return true;
    return false;
}

// Replaces precomposed umlauts only: "Übel" becomes "Uebel", but u followed by U+0308 stays. Such
// a text has to go through Composed first.
std::u16string SearchFolding::WithUmlautPairs(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 4);
    for (const char16_t c : text) {
        if (IsUmlaut(c))
            out += Umlaut(c);
        else
            out.push_back(c);
    }
    return out;
}

// Keeps the case, unlike folding: ß gives "ss" and ẞ gives "SS".
std::u16string SearchFolding::WithoutSharpS(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 4);
    for (const char16_t c : text) {
        if (c == SharpS)
            out += u"ss";
        else if (c == CapitalSharpS)
            out += u"SS";
        else
            out.push_back(c);
    }
    return out;
}

// Puts the separator wherever a letter and a digit touch: "B12a" with "-" becomes "B-12-a". Next
// to a blank or a punctuation mark nothing is added.
std::u16string SearchFolding::SplitDigits(std::u16string_view text, char16_t separator) {
    std::u16string out;
    out.reserve(text.size() + 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        // The last unit has no neighbour, and reading one would go past the end.
        if (i + 1 == text.size())
            break;
        const char16_t a = text[i];
        const char16_t b = text[i + 1];
        if (WikiSearchText::IsLetterOrDigit(a) && WikiSearchText::IsLetterOrDigit(b) &&
            IsDigit(a) != IsDigit(b))
            out.push_back(separator);
    }
    return out;
}

// The UTF-8 faces of the building blocks.

std::string WikiSearchText::FoldDisplay(std::string_view text) {
    // As in the wrappers below, the conversion to UTF-16 comes first, so malformed UTF-8 throws
    // before any rule is applied.
    return Utf16Text::ToUtf8(SearchFolding::FoldDisplay(Utf16Text::FromUtf8(text)));
}

std::string WikiSearchText::FoldWord(std::string_view text) {
    return Utf16Text::ToUtf8(SearchFolding::FoldWord(Utf16Text::FromUtf8(text)));
}

std::string WikiSearchText::Strip(std::string_view text, StripCharacter strip) {
    return Utf16Text::ToUtf8(SearchFolding::Strip(Utf16Text::FromUtf8(text), strip));
}

std::string WikiSearchText::Composed(std::string_view text) {
    return Utf16Text::ToUtf8(SearchFolding::Composed(Utf16Text::FromUtf8(text)));
}

bool WikiSearchText::HasUmlaut(std::string_view text) {
    return SearchFolding::HasUmlaut(Utf16Text::FromUtf8(text));
}

std::string WikiSearchText::WithUmlautPairs(std::string_view text) {
    return Utf16Text::ToUtf8(SearchFolding::WithUmlautPairs(Utf16Text::FromUtf8(text)));
}

std::string WikiSearchText::WithoutSharpS(std::string_view text) {
    return Utf16Text::ToUtf8(SearchFolding::WithoutSharpS(Utf16Text::FromUtf8(text)));
}

std::string WikiSearchText::SplitDigits(std::string_view text, char16_t separator) {
    return Utf16Text::ToUtf8(SearchFolding::SplitDigits(Utf16Text::FromUtf8(text), separator));
}

} // namespace KAVIRON::Wiki::Contracts::Names
