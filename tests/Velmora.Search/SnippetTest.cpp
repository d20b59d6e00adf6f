/*
 * Checks the way from a match to an HTML snippet, first in its parts and then on real index files.
 * SnippetWindow cuts marked text down to a number of tokens, and SnippetHtml escapes text and
 * turns the marks into HTML. The fixture tests look at the snippets and matched fields of hits
 * from an engine; they must write the index and then open the engine before they search.
 */
#include "SearchFiles.h"

#include <Velmora.Search/SearchFieldJsonContext.h>
#include <Velmora.Search/SnippetHtml.h>
#include <Velmora.Search/SnippetWindow.h>
#include <Velmora.Search/UsageErrors.h>
#include <map>

using namespace Velmora::Search;
using namespace IndexFiles;
using namespace SearchFiles;

namespace {

// Noncharacters serve as the opening and closing mark. Prepare turns U+FDD0 in a text into a
// space, so prepared text does not bring such a mark along.
const std::string M = "\uFDD0";
const std::string C = "\uFDD1";
const std::string E = "\u2026";

using Snippets = std::map<std::string, std::string>;

// Copying into a std::map makes the comparison exact, including the case of the names, which the
// hit's own lookup ignores.
Snippets SnippetsOf(const SearchResult& hit) {
    return {hit.Snippets().begin(), hit.Snippets().end()};
}

} // namespace

TEST(SnippetWindow, CutCentresTheFirstMatchAndClosesWhatItOpens) {
    struct Case {
        std::string text;
        int tokens;
        std::optional<std::string> window;
    };
    // With 3 tokens, the match cc gets one neighbour on each side: bb cc dd. At the start or end
    // of the text the window shifts to stay full, and the ellipsis is left out on the side where
    // nothing was cut. Without a marked token there is no window.
    const Case cases[] = {
        {"aa bb " + M + "cc" + C + " dd ee ff", 3, E + "bb " + M + "cc" + C + " dd" + E},
        {M + "aa" + C + " bb cc dd ee ff", 3, M + "aa" + C + " bb cc" + E},
        {"aa bb cc dd ee " + M + "ff" + C, 3, E + "dd ee " + M + "ff" + C},
        // A marked run longer than the window keeps its beginning and is closed before the ellipsis.
        {M + "aa bb cc" + C + " dd", 2, M + "aa bb" + C + E},
        {"aa " + M + "bb cc dd", 2, E + M + "bb cc" + C + E},
        // At least one token.
        {"aa " + M + "bb" + C + " cc", 0, E + M + "bb" + C + E},
        {"aa " + M + "bb" + C + " cc " + M + "dd" + C + " ee", 5,
         "aa " + M + "bb" + C + " cc " + M + "dd" + C + " ee"},
        // A close mark without an open one is dropped.
        {"aa" + C + " " + M + "bb" + C + " cc", 5, "aa " + M + "bb" + C + " cc"},
        {"aa bb", 3, std::nullopt},
        {"aa " + M + C, 3, std::nullopt},
        {"", 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetWindow::Cut(c.text, c.tokens), c.window) << c.text;
}

TEST(SnippetWindow, TokenSpansCountUtf16CodeUnits) {
    // U+20000 takes two UTF-16 units, so the second token covers units 3 to 6 and d starts at 7.
    // Counting bytes or code points would give other spans.
    EXPECT_EQ(SnippetWindow::Tokenize("ab \U00020000c,d"), (std::vector<TokenSpan>{{0, 2}, {3, 6}, {7, 8}}));
    // Each mark takes one unit and belongs to no token. The invalid byte also counts as one unit
    // and separates b from c.
    EXPECT_EQ(SnippetWindow::Tokenize(M + "a" + C +
                                      "b\xFF"
                                      "c"),
              (std::vector<TokenSpan>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_TRUE(SnippetWindow::Tokenize(" -- ").empty());
}

TEST(SnippetHtml, EscapesTextJoinsAdjacentMarksAndDropsZeroWidthSpaces) {
    // Marks are joined when only a zero-width space lies between them; an ordinary space keeps
    // them apart. Control characters become spaces, except tab, line feed and carriage return.
    const std::pair<std::string, std::string> cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's>", "it&#39;s&gt;"},
        {M + "中" + C + "\u200B" + M + "文" + C + "\u200B字", "<mark>中文</mark>字"},
        {"x\u200By", "xy"},
        {std::string("a\x01\tb\nc\rd\x1F", 9) + std::string(1, '\0'), "a \tb\nc\rd  "},
        {M + "a" + C + " " + M + "b" + C, "<mark>a</mark> <mark>b</mark>"},
        {"Äpfel", "Äpfel"},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(SnippetHtml::Format(text), html) << text;
}

namespace {

class Snippet : public ::testing::Test {
protected:
    Snippet() : path_(folder_.File("search.db")) {}

    // Runs a search for ginseng, with the rest of the query set up by the test. engine_ must be
    // open by then, as it is null until a test assigns it.
    std::vector<SearchResult> Run(const std::function<void(SearchBuilder&)>& configure) {
        auto builder = engine_->Find();
        builder.Match("ginseng");
        configure(builder);
        return builder.Run();
    }

    // The order of these members matters: path_ is made from folder_, and engine_ is destroyed
    // first, so it lets go of the index before the folder goes away.
    TempFolder folder_;
    std::string path_;
    std::shared_ptr<SearchEngine> engine_;
};

} // namespace

TEST_F(Snippet, WantedFieldsThatMatchedGetMarkedSnippetsAndEveryMatchedFieldIsListed) {
    WriteIndex(path_,
               {{"both", "Radix Ginseng", "the root of ginseng & <more>"}, {"body", "Other", "ginseng tea"}});
    engine_ = OpenEngine(path_);

    const auto all = Run([](SearchBuilder& b) { b.WithSnippets(); });
    // The checks below address hits by position. The first document matches in the title, with
    // weight 5, as well as in the body.
    ASSERT_EQ(Keys(all), (std::vector<std::string>{"both", "body"}));
    EXPECT_EQ(SnippetsOf(all[0]),
              (Snippets{{"title", "Radix <mark>Ginseng</mark>"},
                        {"body", "the root of <mark>ginseng</mark> &amp; &lt;more&gt;"}}));
    EXPECT_EQ(all[0].MatchedFields(), (std::vector<std::string>{"title", "body"}));
    EXPECT_EQ(SnippetsOf(all[1]), (Snippets{{"body", "<mark>ginseng</mark> tea"}}));
    EXPECT_EQ(all[1].MatchedFields(), std::vector<std::string>{"body"});
    // Snippet names compare without regard to case.
    EXPECT_EQ(all[0].Snippets().count("TITLE"), 1u);
    EXPECT_EQ(all[0].Key(), "both");
    EXPECT_EQ(all[0].Get("title", SearchFieldJsonContext::String()), "Radix Ginseng");

    // The list limits the snippets but not MatchedFields, which still names body. The second hit
    // matched only in its body and so gets no snippet.
    const auto titleOnly = Run([](SearchBuilder& b) { b.WithSnippets(std::vector<std::string>{"Title"}); });
    EXPECT_EQ(SnippetsOf(titleOnly[0]), (Snippets{{"title", "Radix <mark>Ginseng</mark>"}}));
    EXPECT_EQ(titleOnly[0].MatchedFields(), (std::vector<std::string>{"title", "body"}));
    EXPECT_TRUE(titleOnly[1].Snippets().empty());

    // An empty list asks for no snippets but still reports the matched fields; leaving out
    // WithSnippets, as below, reports neither.
    const auto none = Run([](SearchBuilder& b) { b.WithSnippets(std::vector<std::string>{}); });
    EXPECT_TRUE(none[0].Snippets().empty());
    EXPECT_EQ(none[0].MatchedFields(), (std::vector<std::string>{"title", "body"}));

    const auto off = Run([](SearchBuilder&) {});
    EXPECT_TRUE(off[0].MatchedFields().empty());
}

TEST_F(Snippet, LongFieldsAreCutToTheTokenCountAroundTheMatch) {
    std::string body;
    // The match stands after w20 of w0 to w29, so text is cut on both sides and both ellipses must
    // appear.
    for (int i = 0; i < 30; ++i)
        body += "w" + std::to_string(i) + (i == 20 ? " ginseng " : " ");
    WriteIndex(path_, {{"long", "x", body}});
    engine_ = OpenEngine(path_);
    const auto hits = Run([](SearchBuilder& b) { b.WithSnippets(std::vector<std::string>{"body"}, 4); });
    ASSERT_EQ(hits.size(), 1u);
    const std::string snippet = hits[0].Snippets().at("body");
    EXPECT_NE(snippet.find("<mark>ginseng</mark>"), std::string::npos) << snippet;
    EXPECT_TRUE(snippet.starts_with(E)) << snippet;
    EXPECT_TRUE(snippet.ends_with(E)) << snippet;
    // The marked word takes 20 bytes, three short words with spaces about 12 and the two ellipses
    // 6, so about 38 in all. The whole body would be far longer than 60.
    EXPECT_LT(snippet.size(), 60u) << snippet;
}

TEST_F(Snippet, IdeographsMarkedOneByOneBecomeOneMark) {
    // With CJK separation each ideograph is a token of its own and is marked alone. The result
    // must show one mark and no trace of the separating zero-width spaces.
    WriteIndex(path_, {{"cjk", "中文字典", ""}}, true);
    engine_ = OpenEngine(path_);
    auto builder = engine_->Find();
    const auto hits = builder.Match("中文").WithSnippets().Run();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(SnippetsOf(hits[0]), (Snippets{{"title", "<mark>中文</mark>字典"}}));
}

TEST_F(Snippet, ASnippetWithoutMarkIsReplacedByAWindowOfTheHighlightedField) {
    WriteIndex(path_, {{"p", "x", "a0 a1 a2 a3 a4 w1 w2 w3 a5 a6 a7 a8"}});
    engine_ = OpenEngine(path_);
    // A window smaller than the phrase is what makes FTS5's snippet come back without a mark; the
    // builder never lets that happen, so the plan is changed by hand.
    auto plan = *engine_->Find().Match("w1-w2-w3").WithSnippets(std::nullopt, 2).CreatePlan();
    // The hyphenated word is searched as a phrase of three tokens, more than the 2 asked for as
    // the snippet length.
    ASSERT_EQ(plan.MaxPhraseTokens, 3);
    plan.MaxPhraseTokens = 1;
    const auto hits = engine_->Execute(plan);
    ASSERT_EQ(hits.size(), 1u);
    // The replacement window has two tokens, so w3 is cut off and the mark is closed before the
    // ellipsis.
    EXPECT_EQ(SnippetsOf(hits[0]), (Snippets{{"body", E + "<mark>w1 w2</mark>" + E}}));

    // With the window the builder asks for, FTS5's own snippet holds the whole phrase.
    plan.MaxPhraseTokens = 3;
    const auto whole = engine_->Execute(plan);
    EXPECT_NE(whole[0].Snippets().at("body").find("<mark>w1 w2 w3</mark>"), std::string::npos);
}

TEST_F(Snippet, APlanNamingAnUnknownSnippetFieldIsRefused) {
    WriteIndex(path_, {{"a", "ginseng", ""}});
    engine_ = OpenEngine(path_);
    auto plan = *engine_->Find().Match("ginseng").WithSnippets().CreatePlan();
    // The name is put in after the plan was made, so Execute itself has to check it. It refuses
    // the whole search instead of skipping the field.
    plan.SnippetFields = std::vector<std::string>{"nope"};
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { engine_->Execute(plan); }),
              "Field 'nope' is not configured as searchable.");
}
