/*
 * Pins down the folding of names that the wiki search rests on: comparison keys, words with their
 * source positions, ranking forms with word starts, pinyin syllables and the further spellings for
 * the index. Tables of inputs run through the static methods of WikiSearchText, and the last test
 * checks what WikiSearchName::Of keeps of them. The normalisation given with a name selects the
 * rules. Texts are passed as UTF-8, while positions, starts and the limit of Clip count UTF-16
 * code units, so a character beyond the BMP takes two.
 */
#include "NamesTestPrinting.h"

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchName.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchText.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Names = KAVIRON::Wiki::Contracts::Names;
using Names::WikiSearchForm;
using Names::WikiSearchPinyinWord;
using Names::WikiSearchText;
using Names::WikiSearchWord;

namespace {

// Matches the shape of the predicate that Build takes: it names the characters to leave out, not
// those to keep.
bool IsNotLetterOrDigit(char16_t c) {
    return !WikiSearchText::IsLetterOrDigit(c);
}

} // namespace

TEST(WikiSearchText, KeyFoldsANameByItsNormalisation) {
    // In pinyin `v` stands for ü and folds to `u`. `none` lowers case but keeps umlauts, ß and
    // hyphens, and `code` drops every mark between letters and digits. Normalisation names are
    // compared exactly: with `Pinyin` the pinyin rule for `v` does not apply.
    const struct {
        std::string text;
        std::string normalization;
        std::string key;
    } cases[] = {
        {"Dāng Guī", "pinyin", "danggui"},
        {"lv", "pinyin", "lu"},
        {"Xi'an", "pinyin", "xian"},
        {"LU 7", "code", "lu7"},
        {"Lu.7-a", "code", "lu7a"},
        {"Süßholz-Wurzel", "text", "sussholzwurzel"},
        {"Süßholz-Wurzel", "none", "süßholz-wurzel"},
        {"当 归-片", "hanzi", "当归-片"},
        {"Straße", "text", "strasse"},
        {"STRAẞE", "text", "strasse"},
        {"lv", "Pinyin", "lv"},
        {"lv", "", "lv"},
        {"lv", "latein", "lv"},
        {"Ǣ Ø", "text", "ǣø"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchText::Key(c.text, c.normalization), c.key) << c.text << " / " << c.normalization;
    // The ideographic space U+3000 counts as blank too, so a name made of blanks has an empty key
    // under each of these normalisations.
    for (const auto* normalization : {"none", "pinyin", "hanzi", "code", "text", ""})
        for (const auto* blank : {"", " \t\u3000"})
            EXPECT_EQ(WikiSearchText::Key(blank, normalization), "") << normalization;
}

TEST(WikiSearchText, FoldCharFoldsLatinLettersAndSharpS) {
    using Folded = WikiSearchText::FoldedCharacter;
    // The second character is set when one letter folds to two. The flag keeps sharp s as one
    // letter, and then the capital ẞ is merely lowered to ß.
    EXPECT_EQ(WikiSearchText::FoldChar(u'ẞ', false), (Folded{u's', u's'}));
    EXPECT_EQ(WikiSearchText::FoldChar(u'ẞ', true), (Folded{u'ß', std::nullopt}));
    EXPECT_EQ(WikiSearchText::FoldChar(u'ß', false), (Folded{u's', u's'}));
    const std::pair<char16_t, char16_t> cases[] = {
        {u'A', u'a'}, {u'À', u'a'}, {u'á', u'a'}, {u'Ä', u'a'}, {u'ǖ', u'u'}, {u'ṻ', u'u'}, {u'İ', u'i'},
        {u'Æ', u'æ'}, {u'Ø', u'ø'}, {u'Đ', u'đ'}, {u'Ł', u'ł'}, {u'Þ', u'þ'}, {u'Σ', u'σ'}, {u'-', u'-'},
    };
    for (const auto& [c, folded] : cases)
        EXPECT_EQ(WikiSearchText::FoldChar(c, false), (Folded{folded, std::nullopt})) << static_cast<int>(c);
}

TEST(WikiSearchText, WordsAreFoldedWithTheirSourcePositions) {
    using Words = std::vector<WikiSearchWord>;
    // Each word is given as start, length and folded text, where start and length refer to the
    // source. `u` with a combining diaeresis and `ber` covers 5 code units though its folded text
    // has 4. Every ideograph is a word of its own; the one from extension B has length 2, so the
    // `b` behind it starts at 3.
    const struct {
        std::string what;
        std::string text;
        Words words;
    } cases[] = {
        {"Pinyin and characters",
         "Dāng-guī 当归",
         {{0, 4, "dang"}, {5, 3, "gui"}, {9, 1, "当"}, {10, 1, "归"}}},
        {"sharp s kept", "Straße", {{0, 6, "straße"}}},
        {"leading mark skipped", "\u0301abc", {{1, 3, "abc"}}},
        {"mark inside a word folded away", "u\u0308ber", {{0, 5, "uber"}}},
        {"CJK pair of extension B", "a\U00020000b", {{0, 1, "a"}, {1, 2, "\U00020000"}, {3, 1, "b"}}},
        {"upper case beyond the BMP", "\U00010400x", {{0, 3, "\U00010428x"}}},
        {"New Tai Lue vowel sign parts words", "ab\u19B0cd", {{0, 2, "ab"}, {3, 2, "cd"}}},
        {"Vedic sign parts words", "ab\u1CF2cd", {{0, 2, "ab"}, {3, 2, "cd"}}},
        {"unassigned character inside a word", "a\u0378b", {{0, 3, "a\u0378b"}}},
        {"private use inside a word", "a\uE000b", {{0, 3, "a\uE000b"}}},
        {"apostrophe parts words", "Xi'an", {{0, 2, "xi"}, {3, 2, "an"}}},
        {"modifier apostrophe joins", "Xiʼan", {{0, 5, "xiʼan"}}},
        {"digits", "LU7 №3", {{0, 3, "lu7"}, {5, 1, "3"}}},
        {"nothing", "", {}},
        {"punctuation only", "- ' ...", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchText::Words(c.text), c.words) << c.what;
    // The word key is the folded words joined by single blanks, so hyphen and blank make no
    // difference in it.
    EXPECT_EQ(WikiSearchText::WordKey("Ren-Shen"), "ren shen");
    EXPECT_EQ(WikiSearchText::WordKey("Straße 当归"), "straße 当 归");
}

TEST(WikiSearchText, BuildRecordsWordStartsOfTheKeptCharacters) {
    // The flag decides whether a digit after a letter begins a new word: `lu7` has the starts 0
    // and 2 with it and just 0 without.
    EXPECT_EQ(WikiSearchText::Build("lu7", IsNotLetterOrDigit, true), (WikiSearchForm{"lu7", {0, 2}}));
    EXPECT_EQ(WikiSearchText::Build("lu7", WikiSearchText::IsJoiner, false), (WikiSearchForm{"lu7", {0}}));
    EXPECT_EQ(WikiSearchText::Build("当归", WikiSearchText::IsJoiner, false),
              (WikiSearchForm{"当归", {0, 1}}));
    // The pair takes two code units, so the `b` after it starts at 3 and not at 2.
    EXPECT_EQ(WikiSearchText::Build("a\U00020000b", WikiSearchText::IsJoiner, false),
              (WikiSearchForm{"a\U00020000b", {0, 3}}));
}

TEST(WikiSearchText, BuildFormsGivesTheRankingFormsOfEachNormalisation) {
    using Forms = std::vector<WikiSearchForm>;
    // A second form is added where a spelling differs: `Äpfel-Öl` gives `apfelol` with a start at
    // 5 and `aepfeloel` with a start at 6. In pinyin the starts follow the syllables, so
    // `Dangshen` has one at 4 without any blank. The form with `v` needs a written ü in the name:
    // `lv` alone yields just `lu`, `lv lǘ` yields `lulu` and `lvlv`.
    const struct {
        std::string text;
        std::string normalization;
        Forms forms;
    } cases[] = {
        {"Äpfel-Öl", "text", {{"apfelol", {0, 5}}, {"aepfeloel", {0, 6}}}},
        {"A\u0308pfel", "text", {{"apfel", {0}}, {"aepfel", {0}}}},
        {"Ginseng-Wurzel", "text", {{"ginsengwurzel", {0, 7}}}},
        {"LU7", "code", {{"lu7", {0, 2}}}},
        {"Ren Shen", "none", {{"ren shen", {0, 4}}, {"renshen", {0, 3}}}},
        {"Ren-Shen", "none", {{"ren-shen", {0, 4}}, {"renshen", {0, 3}}}},
        {"Ren", "none", {{"ren", {0}}}},
        {"当归", "hanzi", {{"当归", {0, 1}}}},
        {"Dangshen", "pinyin", {{"dangshen", {0, 4}}}},
        {"Dāng Guī", "pinyin", {{"danggui", {0, 4}}}},
        {"Lǜ Dòu", "pinyin", {{"ludou", {0, 2}}, {"lvdou", {0, 2}}}},
        {"Lu\u0308 Dou", "pinyin", {{"ludou", {0, 2}}, {"lvdou", {0, 2}}}},
        {"lv", "pinyin", {{"lu", {0}}}},
        {"lv lǘ", "pinyin", {{"lulu", {0, 2}}, {"lvlv", {0, 2}}}},
        {"Xi'an", "pinyin", {{"xian", {0, 2}}}},
        {"Ginseng", "pinyin", {{"ginseng", {0}}}},
        {"", "text", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchText::BuildForms(c.text, c.normalization), c.forms)
            << c.text << " / " << c.normalization;
}

TEST(WikiSearchText, IndexFormsAreFurtherWrittenFormsWithNewWordKeys) {
    using Texts = std::vector<std::string>;
    // A spelling is listed when its word key is not there yet, because a repeated one would add
    // nothing to the index. For `Lǜ Dòu` the spelling `lu dou` is therefore left out, being the
    // key of the name itself, while `ludou`, `lvdou` and `lv dou` are new.
    const struct {
        std::string text;
        std::string normalization;
        Texts forms;
    } cases[] = {
        {"Straße", "text", {"Strasse"}},
        {"Süßholz", "text", {"Süssholz", "Suessholz"}},
        {"Müller", "text", {"Mueller"}},
        {"Strasse", "text", {}},
        {"LU7", "code", {"LU 7"}},
        {"LU 7", "code", {}},
        {"Dangshen", "pinyin", {"dang shen"}},
        {"Lǜ Dòu", "pinyin", {"ludou", "lvdou", "lv dou"}},
        {"Ren-Shen", "none", {}},
        {"当归", "hanzi", {}},
        {"  ", "text", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchText::IndexForms(c.text, c.normalization), c.forms)
            << c.text << " / " << c.normalization;
}

TEST(WikiSearchText, PinyinWordsCutWordsAtJoinersAndSplitThem) {
    // Both apostrophes part syllables here, although Words keeps `xiʼan` with the modifier letter
    // as one word. Positions still point into the source, so `an` starts at 3.
    const std::vector<WikiSearchPinyinWord> modifier = {{{0, 2, "xi"}, {{"xi"}}}, {{3, 2, "an"}, {{"an"}}}};
    EXPECT_EQ(WikiSearchText::PinyinWords("Xiʼan", 4), modifier);
    EXPECT_EQ(WikiSearchText::PinyinWords("Xi'an", 4), modifier);
    // A word that cannot be read as pinyin stays in the list with no splits, so that the order of
    // the words is kept.
    const std::vector<WikiSearchPinyinWord> mixed = {{{0, 7, "danggui"}, {{"dang", "gui"}}},
                                                     {{8, 1, "当"}, {}}};
    EXPECT_EQ(WikiSearchText::PinyinWords("Danggui 当", 4), mixed);
    // One split is enough for the answer: `Danggui` has a split of two syllables and `Wurzel` has
    // none, so neither is a single syllable.
    EXPECT_TRUE(WikiSearchText::PinyinWords("Dang", 1).front().IsSingleSyllable());
    EXPECT_FALSE(WikiSearchText::PinyinWords("Danggui", 1).front().IsSingleSyllable());
    EXPECT_FALSE(WikiSearchText::PinyinWords("Wurzel", 1).front().IsSingleSyllable());
}

TEST(WikiSearchText, SyllableSequencesCombineSplitsLastWordFastest) {
    // The words offer 2 and 3 splits, and `ohne` has none and is taken as it stands, which makes 2
    // × 3 = 6 sequences. With a limit of 4 the three endings of `x a` come first, and then just
    // the first one of `xa`.
    const std::vector<WikiSearchPinyinWord> words = {
        {{0, 2, "xa"}, {{"x", "a"}, {"xa"}}},
        {{3, 1, "b"}, {{"b"}, {"c"}, {"d"}}},
        {{5, 3, "ohne"}, {}},
    };
    using Sequences = std::vector<std::vector<std::string>>;
    EXPECT_EQ(
        WikiSearchText::SyllableSequences(words, 4),
        (Sequences{
            {"x", "a", "b", "ohne"}, {"x", "a", "c", "ohne"}, {"x", "a", "d", "ohne"}, {"xa", "b", "ohne"}}));
    EXPECT_EQ(WikiSearchText::SyllableSequences(words, 10).size(), 6u);
    EXPECT_TRUE(WikiSearchText::SyllableSequences({}, 4).empty());
}

TEST(WikiSearchText, ClipTrimsAndCutsWithoutSplittingAPair) {
    // 198 letters leave room for exactly two more code units before the cut at 200.
    const std::string letters(198, 'a');
    EXPECT_EQ(WikiSearchText::Clip(" \t x \u3000"), "x");
    EXPECT_EQ(WikiSearchText::Clip(""), "");
    EXPECT_EQ(WikiSearchText::Clip(std::string(200, 'a') + "b"), std::string(200, 'a'));
    // The 200th character is a blank: cut there and trimmed again, 199 remain.
    EXPECT_EQ(WikiSearchText::Clip(letters + "b " + std::string(100, 'c')), letters + "b");
    // A pair would straddle the cut, so it is left out whole.
    EXPECT_EQ(WikiSearchText::Clip(letters + "b\U00020000" + std::string(99, 'c')), letters + "b");
    // 198 letters and a pair fill the 200 code units exactly, so the pair stays.
    EXPECT_EQ(WikiSearchText::Clip(letters + "\U00020000" + std::string(100, 'c')), letters + "\U00020000");
}

TEST(WikiSearchText, CountsAsSearchWantsACjkCharacterOrTwoLettersOrDigits) {
    // The two letters need not be neighbours, so `a b` counts. Superscript figures are no digits
    // here, and one character beyond the BMP is enough when it is an ideograph.
    const std::pair<std::string, bool> cases[] = {
        {"a", false}, {"7", false}, {"ä", false}, {"a-", false}, {"", false},          {"²³", false},
        {"ab", true}, {"a7", true}, {"LU", true}, {"当", true},  {"\U00020000", true}, {"a b", true},
    };
    for (const auto& [text, counts] : cases)
        EXPECT_EQ(WikiSearchText::CountsAsSearch(text), counts) << text;
}

TEST(WikiSearchText, UmlautSharpSDigitAndRecompositionHelpers) {
    EXPECT_TRUE(WikiSearchText::HasUmlaut("Müsli"));
    EXPECT_TRUE(WikiSearchText::HasUmlaut("Mu\u0308sli"));
    EXPECT_FALSE(WikiSearchText::HasUmlaut("Mu\u0301sli"));
    EXPECT_FALSE(WikiSearchText::HasUmlaut("Musli"));
    // A capital umlaut becomes a capital with a small `e`, so `Ä` gives `Ae`, whereas the capital
    // ẞ becomes `SS`.
    EXPECT_EQ(WikiSearchText::WithUmlautPairs("Äpfel Öl Übel äöü"), "Aepfel Oel Uebel aeoeue");
    EXPECT_EQ(WikiSearchText::WithoutSharpS("Straße GROẞ"), "Strasse GROSS");
    EXPECT_EQ(WikiSearchText::SplitDigits("LU7", u' '), "LU 7");
    EXPECT_EQ(WikiSearchText::SplitDigits("Ma15a", u' '), "Ma 15 a");
    // A blank goes in just where a letter and a digit touch; the hyphen already parts `L-7`, and
    // `²` is no digit.
    EXPECT_EQ(WikiSearchText::SplitDigits("L-7 x²", u' '), "L-7 x²");
    EXPECT_EQ(WikiSearchText::Composed("u\u0308ber"), "über");
    EXPECT_EQ(WikiSearchText::FoldDisplay("Straße À\u0301"), "strasse a");
    // FoldWord keeps ß where FoldDisplay writes `ss`, in step with the tokenizer of the index,
    // which keeps ß as well.
    EXPECT_EQ(WikiSearchText::FoldWord("STRAẞE"), "straße");
}

TEST(WikiSearchName, OfPreparesDisplayNormalisationAndForms) {
    // A blank name gives the shared empty name whatever normalisation was asked for, so `pinyin`
    // is lost here and `text` is reported.
    EXPECT_EQ(Names::WikiSearchName::Of("  ", "pinyin"), Names::WikiSearchName::Empty());
    EXPECT_EQ(Names::WikiSearchName::Empty().Normalization(), "text");
    EXPECT_TRUE(Names::WikiSearchName::Empty().Forms().empty());
    const auto name = Names::WikiSearchName::Of(" Dang   Shen ", "pinyin");
    // Display trims the name and reduces runs of blanks to one, while the forms are built without
    // blanks.
    EXPECT_EQ(name.Display(), "Dang Shen");
    EXPECT_EQ(name.Normalization(), "pinyin");
    EXPECT_EQ(name.Forms(), (std::vector<WikiSearchForm>{{"dangshen", {0, 4}}}));
    // An unknown normalisation, here one with a capital letter, falls back to `text`.
    EXPECT_EQ(Names::WikiSearchName::Of("lv", "Pinyin").Normalization(), "text");
}
