/*
 * Pins down how typed text becomes an FTS5 expression. Parse yields groups that must all match,
 * and ToString joins them with AND; within a group the spellings and the joined syllables are
 * alternatives joined with OR. The later tests call WithoutSingleLetters, IsSingleLetter, Variants
 * and Term directly, so that a wrong expression can be traced to a single step.
 */
#include "NamesTestPrinting.h"

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Names = KAVIRON::Wiki::Contracts::Names;
using Names::WikiSearchIndexQuery;
using Texts = std::vector<std::string>;

TEST(WikiSearchIndexQuery, ExpressionsOfTypedTexts) {
    // The outermost parentheses of each expected text are raw string delimiters. Words come out
    // lower-cased and without umlauts but with ß kept, as the tokenizer of the index leaves them:
    // `lv` has the variant `lü`, which is written as `lu`. A token with an inner mark, such as
    // `Xi'an`, becomes a phrase of two words.
    const std::pair<std::string, std::string> cases[] = {
        {"Strasse", R"(("strasse"* OR "straße"*))"},
        {"dang gui", R"((("dang"* AND "gui"*) OR "danggui"*))"},
        {"danggui", R"(("danggui"* OR "dang gui"*))"},
        {"lv Müsli", R"(("lv"* OR "lu"*) AND "musli"*)"},
        {"LU 7", R"("lu"* AND "7"*)"},
        {"Musli", R"("musli"*)"},
        {"a b c d", R"("a"* AND "b"*)"},
        {"dang'gui", R"(("dang gui"* OR "danggui"*))"},
        {"wurzel dang gui shen", R"("wurzel"* AND (("dang"* AND "gui"* AND "shen"*) OR "dangguishen"*))"},
        {"Xi'an", R"(("xi an"* OR "xian"*))"},
        // What a user types is searched for, never read as FTS5 syntax.
        {R"(Straße" OR "Müsli)", R"("straße"* AND "or"* AND "musli"*)"},
        {"name:LU7 NEAR(ab c)", R"("name lu7"* AND "near ab"*)"},
        {"^Stra* -Lu", R"("stra"* AND "lu"*)"},
    };
    for (const auto& [typed, expression] : cases)
        EXPECT_EQ(WikiSearchIndexQuery::Parse(typed).ToString(), expression) << typed;
}

TEST(WikiSearchIndexQuery, BytesThatAreNoUtf8ReadAsReplacementCharacters) {
    // A lone C3 is a lead byte without its successor, and ED A0 80 would encode a surrogate, so
    // each of its three bytes is replaced separately. The literal is split after `\x80` because
    // the `da` of `dang` would otherwise be read as further hex digits.
    const std::pair<std::string, std::string> cases[] = {
        {"M\xC3\xBCsli \xC3", "Müsli \uFFFD"},
        {"Stra\xFFsse", "Stra\uFFFDsse"},
        {"\xED\xA0\x80"
         "dang gui",
         "\uFFFD\uFFFD\uFFFDdang gui"},
    };
    for (const auto& [typed, read] : cases) {
        SCOPED_TRACE(read);
        EXPECT_EQ(WikiSearchIndexQuery::Parse(typed), WikiSearchIndexQuery::Parse(read));
        EXPECT_TRUE(WikiSearchIndexQuery::Parse(typed).CountsAsSearch());
    }
    // The replacement character is no word, so its token leaves no trace in the expression
    // although the parsed query still holds it.
    EXPECT_EQ(WikiSearchIndexQuery::Parse("M\xC3\xBCsli \xC3").ToString(), R"("musli"*)");
}

TEST(WikiSearchIndexQuery, ParseKeepsTokensWithWordsAtMost32AndCutsAt200Characters) {
    for (const auto* nothing : {"", "  ", "- ' ...", "* \"\" ()"}) {
        const auto query = WikiSearchIndexQuery::Parse(nothing);
        EXPECT_EQ(query, WikiSearchIndexQuery::Empty()) << nothing;
        EXPECT_EQ(query.ToString(), "");
        EXPECT_FALSE(query.CountsAsSearch());
    }
    std::string forty;
    for (int i = 1; i <= 40; ++i)
        forty += "w" + std::to_string(i) + " ";
    // Of the words w1 to w40 the first 32 are kept, so the last group holds w32.
    const auto many = WikiSearchIndexQuery::Parse(forty);
    EXPECT_EQ(many.Groups().size(), 32u);
    EXPECT_EQ(many.Groups().back().Terms.front().Text, "w32");

    // 197 letters, a blank and `bc` make exactly 200 characters; `def` falls away before the text
    // is split.
    const auto cut = WikiSearchIndexQuery::Parse(std::string(197, 'x') + " bcdef");
    EXPECT_EQ(cut.Text(), std::string(197, 'x') + " bc");

    // Text follows the kept tokens and not the typed ones. Two single letters are enough for a
    // search, and so is one CJK character, but one digit is not.
    const auto letters = WikiSearchIndexQuery::Parse("a b c d");
    EXPECT_EQ(letters.Text(), "a b");
    EXPECT_TRUE(letters.CountsAsSearch());
    EXPECT_FALSE(WikiSearchIndexQuery::Parse("7").CountsAsSearch());
    EXPECT_TRUE(WikiSearchIndexQuery::Parse("当").CountsAsSearch());
}

// Neighbouring single syllables share one group that carries their joined spelling. A syllable
// standing alone has no joined form, and `Wurzel` is no pinyin, so it keeps a group of its own.
TEST(WikiSearchIndexQuery, SingleSyllablesInARowFormAJoinedGroup) {
    const auto alone = WikiSearchIndexQuery::Parse("dang");
    ASSERT_EQ(alone.Groups().size(), 1u);
    EXPECT_EQ(alone.Groups().front().Joined, std::nullopt);

    const auto run = WikiSearchIndexQuery::Parse("Wurzel dang gui");
    ASSERT_EQ(run.Groups().size(), 2u);
    EXPECT_EQ(run.Groups()[0].Joined, std::nullopt);
    EXPECT_EQ(run.Groups()[1].Joined, "danggui");
    EXPECT_EQ(run.Groups()[1].Terms.size(), 2u);
    EXPECT_TRUE(run.Groups()[1].Terms[0].IsPinyin);
    EXPECT_FALSE(run.Groups()[0].Terms[0].IsPinyin);
}

TEST(WikiSearchIndexQuery, SingleLettersStayOnlyWhereNothingElseIsASearch) {
    // Single letters go once another token is a search by itself, as `LU` is. Otherwise the first
    // two stay; the digit 7 is no letter, so it stays without using up one of the two places.
    const std::pair<Texts, Texts> cases[] = {
        {{"LU", "a"}, {"LU"}},
        {{"a", "b", "c", "d"}, {"a", "b"}},
        {{"7", "a", "b"}, {"7", "a", "b"}},
        {{"7", "a", "b", "c"}, {"7", "a", "b"}},
        {{"Dang", "Gui"}, {"Dang", "Gui"}},
    };
    for (const auto& [tokens, kept] : cases)
        EXPECT_EQ(WikiSearchIndexQuery::WithoutSingleLetters(tokens), kept);
    const std::pair<std::string, bool> letters[] = {
        {"a", true},   {"É", true},   {"ß", true},    {"7", false},
        {"当", false}, {"ab", false}, {"a-b", false}, {"-a-", true},
    };
    for (const auto& [token, single] : letters)
        EXPECT_EQ(WikiSearchIndexQuery::IsSingleLetter(token), single) << token;
}

TEST(WikiSearchIndexQuery, VariantsWriteSharpSUmlautsAndPinyinUmlautsAtMostFourTimes) {
    // The token itself comes first, then the spelling with every pair replaced, then those with
    // one pair replaced, until there are four. `Stressfuesse` has three pairs, so replacing just
    // the last one no longer fits. Pairs are taken from the left without overlap: `sss` gives
    // `ßs`. For pinyin `v` is replaced instead, and `ue` stays.
    const struct {
        std::string token;
        bool pinyin;
        Texts variants;
    } cases[] = {
        {"Strasse", false, {"Strasse", "Straße"}},
        {"Muesli", false, {"Muesli", "Müsli"}},
        {"Masse", false, {"Masse", "Maße"}},
        {"Stressfuesse", false, {"Stressfuesse", "Streßfüße", "Streßfuesse", "Stressfüsse"}},
        {"ss", false, {"ss", "ß"}},
        {"sss", false, {"sss", "ßs"}},
        {"SsOE", false, {"SsOE", "ßÖ", "ßOE", "SsÖ"}},
        {"lv", true, {"lv", "lü"}},
        {"Nue", true, {"Nue"}},
        {"Vv", true, {"Vv", "Üü", "Üv", "Vü"}},
        {"Dang", false, {"Dang"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchIndexQuery::Variants(c.token, c.pinyin), c.variants) << c.token;
}

TEST(WikiSearchIndexQuery, TermsCarryPinyinJoinedAndHyphenatedForms) {
    using Term = WikiSearchIndexQuery::TermAndJoinable;
    // Each expected term lists token, variants and pinyin flag, followed by the spelling used for
    // joining with neighbours. `danggui` already holds two syllables, so it cannot be joined but
    // gains a hyphenated variant.
    const struct {
        std::string token;
        Term term;
    } cases[] = {
        {"Strasse", {{"Strasse", {"Strasse", "Straße"}, false}, std::nullopt}},
        {"Nue", {{"Nue", {"Nue"}, true}, "nue"}},
        {"lv", {{"lv", {"lv", "lü"}, true}, "lü"}},
        {"danggui", {{"danggui", {"danggui", "dang-gui"}, true}, std::nullopt}},
        {"dang'gui", {{"dang'gui", {"dang'gui", "danggui"}, true}, "danggui"}},
        {"dang", {{"dang", {"dang"}, true}, "dang"}},
        {"dang7", {{"dang7", {"dang7"}, false}, std::nullopt}},
        {"当归", {{"当归", {"当归"}, false}, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchIndexQuery::Term(c.token), c.term) << c.token;
}
