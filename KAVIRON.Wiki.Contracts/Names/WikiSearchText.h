#pragma once

#include "WikiSearchWord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// The normalised forms on which the library's search rests: search keys of names, folded words with
/// their positions, compact forms for ranking and the further written forms that the full-text index
/// stores. Queries and indexed names go through the same operations, so both are folded alike.
///
/// Characters, positions and lengths are UTF-16 code units; lower-casing is the invariant simple
/// mapping; white space is the Unicode White_Space property. Everything is a pure function; the only
/// state is a fold table built once.
class WikiSearchText {
public:
    /// Decides for one character whether a form builder leaves it out.
    using StripCharacter = bool (*)(char16_t c);

    /// One folded character and, for "ß" without keep-sharp-s, the extra "s".
    struct FoldedCharacter {
        char16_t Folded = 0;
        std::optional<char16_t> Extra;

        bool operator==(const FoldedCharacter&) const = default;
    };

    /// Queries are cut to this many UTF-16 code units.
    static constexpr std::size_t MaxQueryLength = 200;

    // The search key, words and forms.

    /// One compact key per name by its system's normalisation ("none", "pinyin", "hanzi", "code",
    /// otherwise "text"); the empty text for a blank name.
    static std::string Key(std::string_view text, std::string_view normalization);
    /// The words in text order. A CJK character or CJK pair is a word of its own, unfolded.
    static std::vector<WikiSearchWord> Words(std::string_view text);
    /// The folded words joined by one blank.
    static std::string WordKey(std::string_view text);
    /// The compact forms of a display text (0 to 2), each with its word starts.
    static std::vector<WikiSearchForm> BuildForms(std::string_view display, std::string_view normalization);
    /// Further written forms of a name for the full-text index; never the display form itself and never
    /// two forms with the same word key.
    static std::vector<std::string> IndexForms(std::string_view text, std::string_view normalization);
    /// Trimmed and cut to 200 code units (never inside a surrogate pair), then trimmed again.
    static std::string Clip(std::string_view text);
    /// A CJK character, or at least two letters or digits.
    static bool CountsAsSearch(std::string_view text);
    /// Each word cut at apostrophes and hyphens, with at most `maxSplits` splits into syllables.
    static std::vector<WikiSearchPinyinWord> PinyinWords(std::string_view text, std::int32_t maxSplits);
    /// Up to `maxCount` combinations of the words' splits, the last word changing fastest; a word
    /// without splits stands as its folded text.
    static std::vector<std::vector<std::string>>
    SyllableSequences(const std::vector<WikiSearchPinyinWord>& words, std::int32_t maxCount);

    // Building blocks.

    static FoldedCharacter FoldChar(char16_t c, bool keepSharpS);
    /// Marks dropped, every other character folded, "ß" as "ss".
    static std::string FoldDisplay(std::string_view text);
    /// Marks dropped, surrogate pairs lower-cased as one code point, every other character folded
    /// with "ß" kept.
    static std::string FoldWord(std::string_view text);
    static std::string Strip(std::string_view text, StripCharacter strip);
    /// A base letter with its marks written as the precomposed letter where there is one.
    static std::string Composed(std::string_view text);
    static bool HasUmlaut(std::string_view text);
    static std::string WithUmlautPairs(std::string_view text);
    static std::string WithoutSharpS(std::string_view text);
    /// `separator` between a digit and a letter that stand side by side: "LU7" gives "LU 7".
    static std::string SplitDigits(std::string_view text, char16_t separator);
    /// The form of a folded text without the stripped characters, with the positions where words begin.
    static WikiSearchForm Build(std::string_view folded, StripCharacter strip, bool splitDigits);
    /// Adds a form unless its key is empty or already in the list.
    static void AddForm(std::vector<WikiSearchForm>& forms, WikiSearchForm form);
    /// The Pinyin forms of a display text: syllable starts inside words, and a second form with "v"
    /// where the name has "ü".
    static void AddPinyinForms(std::vector<WikiSearchForm>& forms, std::string_view display);

    // Character classes, each of one UTF-16 code unit unless it says otherwise.

    static bool IsCjk(char16_t c);
    static bool IsCjkPair(char16_t high, char16_t low);
    /// White space, apostrophes and hyphens, which join or separate the parts of a name.
    static bool IsJoiner(char16_t c);
    static bool IsWordChar(char16_t c);
    /// General category Lu, Ll, Lt, Lm, Lo, Nd, Nl, No, Co or Cn, of a code point.
    static bool IsWordCategory(char32_t codePoint);
    /// General category Lu, Ll, Lt, Lm, Lo or Nd.
    static bool IsLetterOrDigit(char16_t c);
};

} // namespace KAVIRON::Wiki::Contracts::Names
