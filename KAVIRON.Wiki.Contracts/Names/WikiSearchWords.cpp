/*
 * Cuts text into folded words and derives from them the search keys, Pinyin pieces and further
 * index forms of names. The work is done on UTF-16, so that positions count code units, and
 * results are turned back into UTF-8 at the public methods. SearchFolding::Words is the shared
 * scanner: word keys and Pinyin words both come from it. IndexForms sits on top, combining these
 * with the form builders and using word keys to drop duplicates.
 */
#include "LatinMarks.h"
#include "NameNormalizations.h"
#include "NameText.h"
#include "PinyinSyllables.h"
#include "Utf16Text.h"
#include "WikiSearchFolding.h"

#include <Velmora.Core/Text.h>
#include <algorithm>
#include <unicode/utf16.h>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

using Utf16Text::FromUtf8;
using Utf16Text::ToUtf8;

// Strip leaves out the characters for which its predicate is true, hence the negation: letters and
// digits stay.
bool IsNotLetterOrDigit(char16_t c) {
    return !WikiSearchText::IsLetterOrDigit(c);
}
bool IsWhiteSpace(char16_t c) {
    return Utf16Text::IsWhiteSpace(c);
}

// Start and Length still count UTF-16 units of the source, so Length need not equal the byte size
// of the UTF-8 Folded text.
WikiSearchWord ToWord(const SearchFolding::Word& word) {
    return {word.Start, word.Length, ToUtf8(word.Folded)};
}

std::u16string WordKeyOf(std::u16string_view text) {
    std::u16string key;
    for (const auto& word : SearchFolding::Words(text)) {
        if (!key.empty())
            key.push_back(u' ');
        key += word.Folded;
    }
    return key;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// Works on bytes and matches only the precomposed lower-case letter: "lü" becomes "lv". The index
// moves on by one byte less than the letter's length because the loop adds the last one.
std::string WithVForUUmlaut(std::string_view text) {
    constexpr std::string_view UUmlaut = "ü";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, UUmlaut.size()) == UUmlaut) {
            out.push_back('v');
            i += UUmlaut.size() - 1;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

std::vector<std::string> SearchFolding::Tokens(std::string_view text) {
    std::vector<std::string> tokens;
    const std::u16string units = FromUtf8(text);
    std::size_t start = 0;
    // Running one step past the last unit closes a final token that no white space follows.
    // Neighbouring blanks give i == start and therefore no empty token.
    for (std::size_t i = 0; i <= units.size(); ++i) {
        if (i == units.size() || Utf16Text::IsWhiteSpace(units[i])) {
            if (i > start)
                tokens.push_back(ToUtf8(std::u16string_view(units).substr(start, i - start)));
            start = i + 1;
        }
    }
    return tokens;
}

// Keeps at most one word open, marked by start. For "ab中c" the CJK character closes "ab" (start 0,
// length 2), is added itself (2, 1), and "c" opens a new word that is closed at the end (3, 1).
std::vector<SearchFolding::Word> SearchFolding::Words(std::u16string_view text) {
    std::vector<Word> words;
    std::optional<std::size_t> start;
    // Must only be called while start is set. A word that folds to nothing is dropped, but start
    // is reset all the same so that the next word can open.
    const auto close = [&](std::size_t end) {
        std::u16string folded = FoldWord(text.substr(*start, end - *start));
        if (!folded.empty())
            words.push_back({static_cast<std::int32_t>(*start), static_cast<std::int32_t>(end - *start),
                             std::move(folded)});
        start.reset();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        std::size_t step = 1;
        bool cjk = false;
        bool word = false;
        // A surrogate pair is classified as one code point and stepped over as a whole, so no word
        // begins or ends between its halves. A lone surrogate falls through to the single-unit
        // checks below.
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            step = 2;
            cjk = WikiSearchText::IsCjkPair(c, text[i + 1]);
            word = cjk || WikiSearchText::IsWordCategory(
                              static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, text[i + 1])));
        } else if (LatinMarks::IsCombiningMark(c)) {
            // A mark belongs to the word it follows; before any word it is skipped.
            if (!start) {
                ++i;
                continue;
            }
            word = true;
        } else {
            cjk = WikiSearchText::IsCjk(c);
            word = cjk || WikiSearchText::IsWordChar(c);
        }
        // The open word is closed before the CJK word is added, which keeps the list in text
        // order. A CJK word leaves start unset, so a mark right after it is skipped.
        if (start && (!word || cjk))
            close(i);
        if (cjk)
            words.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(step),
                             std::u16string(text.substr(i, step))});
        else if (word && !start)
            start = i;
        i += step;
    }
    if (start)
        close(text.size());
    return words;
}

std::vector<WikiSearchWord> WikiSearchText::Words(std::string_view text) {
    std::vector<WikiSearchWord> words;
    for (const auto& word : SearchFolding::Words(FromUtf8(text)))
        words.push_back(ToWord(word));
    return words;
}

std::string WikiSearchText::WordKey(std::string_view text) {
    return ToUtf8(WordKeyOf(FromUtf8(text)));
}

// The normalisation decides how much is left out: "none" only lower-cases, "hanzi" drops white
// space, "code" keeps only letters and digits, and the rest drop joiners. So "A+B" gives "ab" as a
// code but "a+b" as a text.
std::string WikiSearchText::Key(std::string_view text, std::string_view normalization) {
    const std::string display = NameText::Display(text);
    if (display.empty())
        return {};
    const std::u16string d = FromUtf8(display);
    const auto n = NameNormalizations::Of(normalization);
    if (n == NameNormalizations::None)
        return ToUtf8(Utf16Text::Lower(d));
    if (n == NameNormalizations::Hanzi)
        return ToUtf8(SearchFolding::Strip(SearchFolding::FoldDisplay(d), IsWhiteSpace));
    if (n == NameNormalizations::Code)
        return ToUtf8(SearchFolding::Strip(SearchFolding::FoldDisplay(d), IsNotLetterOrDigit));
    std::u16string key = SearchFolding::Strip(SearchFolding::FoldDisplay(d), IsJoiner);
    // Done after folding, so an upper-case "V" is caught as well. "lv" and "lu" then share the key
    // "lu"; names and queries must both go through this step to meet.
    if (n == NameNormalizations::Pinyin)
        std::replace(key.begin(), key.end(), u'v', u'u');
    return ToUtf8(key);
}

std::vector<WikiSearchPinyinWord> WikiSearchText::PinyinWords(std::string_view text, std::int32_t maxSplits) {
    const std::u16string source = FromUtf8(text);
    std::vector<WikiSearchPinyinWord> result;
    for (const auto& word : SearchFolding::Words(source)) {
        const auto begin = static_cast<std::size_t>(word.Start);
        const auto end = begin + static_cast<std::size_t>(word.Length);
        std::size_t pieceStart = begin;
        // Reads pieceStart by reference, so the loop below must move it on after each call. Empty
        // pieces, from a joiner at the end or two in a row, are not added.
        const auto addPiece = [&](std::size_t pieceEnd) {
            if (pieceEnd == pieceStart)
                return;
            const std::u16string_view piece =
                std::u16string_view(source).substr(pieceStart, pieceEnd - pieceStart);
            WikiSearchPinyinWord entry;
            // An uncut word reuses the fold it already has; a part of a word is folded anew with
            // its own position in the source text.
            entry.Word = pieceStart == begin && pieceEnd == end
                             ? ToWord(word)
                             : WikiSearchWord{static_cast<std::int32_t>(pieceStart),
                                              static_cast<std::int32_t>(piece.size()),
                                              ToUtf8(SearchFolding::FoldWord(piece))};
            // Split gets the source characters, not the folded text, so tone marks and letter case
            // are still present.
            entry.Splits = PinyinSyllables::Split(piece, maxSplits);
            result.push_back(std::move(entry));
        };
        // Inside a word only the modifier letter apostrophe can join; it parts syllables like "Xiʼan".
        for (std::size_t i = begin; i < end; ++i) {
            // For "Xiʼan" the joiner at 2 ends the piece with start 0 and length 2, and the rest
            // becomes the piece with start 3 and length 2.
            if (IsJoiner(source[i])) {
                addPiece(i);
                pieceStart = i + 1;
            }
        }
        addPiece(end);
    }
    return result;
}

std::vector<std::vector<std::string>>
WikiSearchText::SyllableSequences(const std::vector<WikiSearchPinyinWord>& words, std::int32_t maxCount) {
    std::vector<std::vector<std::string>> sequences;
    if (words.empty())
        return sequences;
    // Holds the index of the split in use for each word. Two words with two splits each and a
    // maxCount of 3 give the choices (0,0), (0,1) and (1,0).
    std::vector<std::size_t> chosen(words.size(), 0);
    // A negative maxCount is raised to 0 first; cast directly to an unsigned type it would become
    // a huge limit.
    while (sequences.size() < static_cast<std::size_t>(std::max(maxCount, 0))) {
        auto& sequence = sequences.emplace_back();
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (words[w].Splits.empty())
                sequence.push_back(words[w].Word.Folded);
            else
                for (const auto& syllable : words[w].Splits[chosen[w]])
                    sequence.push_back(syllable);
        }
        // Odometer order: the last word changes fastest.
        std::size_t w = words.size();
        for (; w > 0; --w) {
            // A word without splits counts as one choice, so its index stays 0 and the carry
            // passes on to the word before it.
            const std::size_t choices = std::max<std::size_t>(1, words[w - 1].Splits.size());
            if (chosen[w - 1] + 1 < choices) {
                ++chosen[w - 1];
                break;
            }
            chosen[w - 1] = 0;
        }
        // All indexes have wrapped back to 0, so every combination has been given; going on would
        // repeat them.
        if (w == 0)
            break;
    }
    return sequences;
}

std::vector<std::string> WikiSearchText::IndexForms(std::string_view text, std::string_view normalization) {
    std::vector<std::string> result;
    const std::string display = NameText::Display(text);
    if (display.empty())
        return result;
    // Starting with the display text's own word key keeps out forms that would add nothing to it.
    // Of several forms with the same word key the first one added wins, so the order of the calls
    // to add matters.
    std::vector<std::string> seen{WordKey(display)};
    const auto add = [&](const std::string& form) {
        if (form.empty())
            return;
        std::string key = WordKey(form);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return;
        seen.push_back(std::move(key));
        result.push_back(form);
    };
    const auto n = NameNormalizations::Of(normalization);
    if (n == NameNormalizations::Pinyin) {
        const auto forms = BuildForms(display, NameNormalizations::Pinyin);
        std::vector<std::string> sequences;
        // At most four splits per word and four sequences per name, which bounds the index text of
        // long names with many readings.
        for (const auto& sequence : SyllableSequences(PinyinWords(display, 4), 4))
            sequences.push_back(Joined(sequence, " "));
        if (!forms.empty())
            add(forms[0].Key);
        for (const auto& sequence : sequences)
            add(sequence);
        if (forms.size() > 1)
            add(forms[1].Key);
        // A sequence without "ü" comes back unchanged, and add drops it because its word key has
        // been seen.
        for (const auto& sequence : sequences)
            add(WithVForUUmlaut(sequence));
    } else if (n == NameNormalizations::Code) {
        // "LU7" gives "LU 7", whose word key "lu 7" differs from "lu7". A code with nothing to
        // split is dropped as a repeat.
        add(SplitDigits(display, u' '));
    } else if (n == NameNormalizations::Text) {
        // Word keys keep "ß", so "Straße" and "Strasse" have different keys and the second is
        // added as a form of its own.
        const std::string withoutSharpS = WithoutSharpS(display);
        add(withoutSharpS);
        // Composed runs first so that an umlaut written as a letter plus a mark reaches
        // WithUmlautPairs as one letter. This form builds on the text without "ß", so it carries
        // both changes.
        if (HasUmlaut(display))
            add(WithUmlautPairs(Composed(withoutSharpS)));
    }
    return result;
}

std::string WikiSearchText::Clip(std::string_view text) {
    namespace Text = Velmora::Core::Text;
    // Trimming comes before measuring, so outer blanks do not use up the limit: 5 blanks and 198
    // letters are kept in full. The cut may end on a blank, hence the second trim.
    const std::string_view trimmed = Text::Trim(text);
    if (Text::Utf16Length(trimmed) <= MaxQueryLength)
        return std::string(trimmed);
    // Cutting leaves out a surrogate pair that would be split, so the text may end one unit earlier.
    return std::string(Text::Trim(Text::Utf16Left(trimmed, MaxQueryLength)));
}

// Letters and digits are counted over the whole text and need not be neighbours: "a b" counts, "a"
// does not, and a single "中" does.
bool WikiSearchText::CountsAsSearch(std::string_view text) {
    const std::u16string units = FromUtf8(text);
    int lettersOrDigits = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsCjk(units[i]) || (i + 1 < units.size() && IsCjkPair(units[i], units[i + 1])))
            return true;
        if (IsLetterOrDigit(units[i]) && ++lettersOrDigits >= 2)
            return true;
    }
    return false;
}

} // namespace KAVIRON::Wiki::Contracts::Names
