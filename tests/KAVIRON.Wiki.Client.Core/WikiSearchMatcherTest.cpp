/*
 * Checks how a query is matched against a text, how the matching words are cut out as a marked
 * snippet, and how the best of several text parts is picked. A query string is parsed and made
 * into a matcher; its match carries the number of terms found, the word positions from zero and
 * the character spans. Snippet takes that match together with the text it was made from, so the
 * two must belong together, and its window is counted in words.
 */
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchJump.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchMatcher.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace KAVIRON::Wiki::Client::Core::Search;
using KAVIRON::Wiki::Contracts::Names::WikiSearchIndexQuery;

WikiSearchMatcher MatcherOf(std::string_view query) {
    return WikiSearchMatcher::From(WikiSearchIndexQuery::Parse(query));
}

// Gives the words from the first number up to, but not including, the second: 21 and 33 give w21
// to w32. Since a query word matches as a prefix, "w5" would also hit w50, so the cases ask for
// numbers without such a longer match in their range.
std::string Words(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += (text.empty() ? "w" : " w") + std::to_string(i);
    return text;
}

TEST(WikiSearchMatcherTest, MatchesWordsAndPhrasesByTheirLastWordAsPrefix) {
    struct Case {
        const char* query;
        const char* text;
        int terms;
        std::vector<std::int32_t> indexes;
    };
    // A hyphen makes one term of neighbouring words: "radix-gin" covers words 0 and 1 but counts
    // once, and "radi-ginseng" fails because only the last word may be cut short. Quotes do not
    // bind words, so the quoted query counts two terms.
    const Case cases[] = {
        {"gins", "Radix Ginseng und ginkgo", 1, {1}},
        {"radix-gin", "Radix Ginseng", 1, {0, 1}},
        {"radix-gin", "Radix alba Ginseng", 0, {}},
        {"radi-ginseng", "Radix Ginseng", 0, {}},
        {"gin", "Radix Ginseng und ginkgo", 1, {1, 3}},
        {"ginseng radix", "Radix Ginseng", 2, {0, 1}},
        {"\"radix gin\"", "Radix Ginseng", 2, {0, 1}},
        {"Süßholz", "suessholz und Süßholzwurzel", 1, {2}},
        {"xyz", "Radix Ginseng", 0, {}},
        {"radix", "", 0, {}},
        {"radix", "  --  ", 0, {}},
    };
    for (const auto& c : cases) {
        const auto match = MatcherOf(c.query).Match(std::string(c.text));
        EXPECT_EQ(match.Terms, c.terms) << c.query << " / " << c.text;
        EXPECT_EQ(match.WordIndexes, c.indexes) << c.query << " / " << c.text;
    }
    EXPECT_EQ(MatcherOf("radix").Match(std::nullopt), WikiSearchTextMatch::Empty());
}

TEST(WikiSearchMatcherTest, SpansCountUtf16UnitsAndJoinedPinyinCountsAllTerms) {
    const auto match = MatcherOf("ginseng").Match(std::string("人参 𠀀 Ginseng"));
    ASSERT_EQ(match.Spans.size(), 1u);
    // The two characters and a space take 3 units, the next character is a surrogate pair of 2,
    // and another space makes 6; in UTF-8 bytes the word would start at 12.
    EXPECT_EQ(match.Spans[0], (WikiSearchSpan{6, 7}));

    // "dang gui" also stands written together; the text has only the joined word.
    const auto matcher = MatcherOf("dang gui");
    ASSERT_EQ(matcher.TermCount(), 2);
    // One word of the text satisfies both terms, so a joined spelling does not rank as half a
    // match.
    EXPECT_EQ(matcher.Match(std::string("Danggui wirkt")).Terms, 2);
}

TEST(WikiSearchMatcherTest, SnippetWindowRules) {
    const auto hundred = Words(0, 100);
    const auto snippetFor = [&](const std::string& text, std::string_view query, int window) {
        const auto matcher = MatcherOf(query);
        return WikiSearchMatcher::Snippet(text, matcher.Match(text), window);
    };
    // A match at word 20 starts the window three words earlier.
    EXPECT_EQ(snippetFor(hundred, "w20", 16), "… w17 w18 w19 <mark>w20</mark> " + Words(21, 33) + " …");
    // Near the end the window is pulled back so it stays full, with no trailing ellipsis.
    EXPECT_EQ(snippetFor(hundred, "w98", 16), "… " + Words(84, 98) + " <mark>w98</mark> w99");
    // Only word 0 matches: no leading ellipsis.
    EXPECT_EQ(snippetFor(Words(0, 5), "w0", 2), "<mark>w0</mark> w1 …");
    // Two windows with one match each: the earlier wins; a later one must be strictly better.
    EXPECT_EQ(snippetFor(Words(0, 30), "w5 w25", 4), "… w2 w3 w4 <mark>w5</mark> …");
    // The window for w25 runs from w22 to w25 and holds one match; the one for w26 runs from w23
    // to w26 and holds two, so it beats the earlier windows.
    EXPECT_EQ(snippetFor(Words(0, 30), "w5 w25 w26", 4), "… w23 w24 <mark>w25</mark> <mark>w26</mark> …");
    // Window 0 and negative windows count as one word.
    // (The window still starts three words before the match, so so small a window shows none.)
    EXPECT_EQ(snippetFor(Words(0, 5), "w4", 1), "… w1 …");
    EXPECT_EQ(snippetFor(Words(0, 5), "w4", 0), "… w1 …");
    EXPECT_EQ(snippetFor(Words(0, 5), "w4", -3), "… w1 …");
    // Without a match there is no snippet, not even the start of the text.
    EXPECT_EQ(WikiSearchMatcher::Snippet("abc", WikiSearchTextMatch::Empty(), 16), std::nullopt);
}

TEST(WikiSearchMatcherTest, SnippetEncodesHtmlAndBreaks) {
    // The newline and the tab must each come out as a space, and the characters special to HTML as
    // entities, while the mark tags stay real tags.
    const std::string text = "a<b & \"c'\nd> Ginseng\tz";
    const auto matcher = MatcherOf("ginseng");
    EXPECT_EQ(WikiSearchMatcher::Snippet(text, matcher.Match(text), 16),
              "a&lt;b &amp; &quot;c&#39; d&gt; <mark>Ginseng</mark> z");
    // The character before the match takes two UTF-16 units but four bytes, so mixing up the two
    // counts would put the mark in the wrong place.
    const std::string umlaut = "Die Wurzel von 𠀀 Süßholz heilt";
    const auto sweet = MatcherOf("süßholz");
    EXPECT_EQ(WikiSearchMatcher::Snippet(umlaut, sweet.Match(umlaut), 16),
              "Die Wurzel von 𠀀 <mark>Süßholz</mark> heilt");
}

TEST(WikiSearchJumpTest, BestPartStopsAtTheFirstPartWithEveryTerm) {
    const auto matcher = MatcherOf("radix ginseng");
    const std::vector<WikiSearchTextPart> parts = {
        {WikiSearchTextPartKind::Block, "Radix allein", std::nullopt, std::nullopt},
        {WikiSearchTextPartKind::Caution, "Radix Ginseng Cave", std::nullopt, std::nullopt},
        {WikiSearchTextPartKind::Recipe, "Radix Ginseng Dosierung", std::string("Dosierung"), std::nullopt},
    };
    // The first part holds one term, the second both; the third also holds both but comes too late
    // to replace it.
    const auto best = WikiSearchJump::BestPart(parts, matcher);
    ASSERT_TRUE(best.Found);
    EXPECT_EQ(best.Part->Kind, WikiSearchTextPartKind::Caution);
    EXPECT_EQ(best.Snippet, "<mark>Radix</mark> <mark>Ginseng</mark> Cave");

    // Equal counts: the earlier part stays.
    const auto tie = WikiSearchJump::BestPart({parts[0], parts[2]}, MatcherOf("radix xyz"));
    EXPECT_EQ(tie.Part->Kind, WikiSearchTextPartKind::Block);

    // When no part holds a term, the result carries neither a part nor a snippet.
    const auto none = WikiSearchJump::BestPart(parts, MatcherOf("xyz"));
    EXPECT_FALSE(none.Found);
    EXPECT_FALSE(none.Part);
    EXPECT_FALSE(none.Snippet);
}

} // namespace
