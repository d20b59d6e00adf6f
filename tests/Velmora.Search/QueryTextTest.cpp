#include <Velmora.Search/QueryText.h>
#include <gtest/gtest.h>

using namespace Velmora::Search;

namespace {

using Tokens = std::vector<std::string>;

std::vector<Tokens> TokensOf(const std::vector<QueryTerm>& terms) {
    std::vector<Tokens> tokens;
    for (const auto& term : terms)
        tokens.push_back(term.Tokens);
    return tokens;
}

} // namespace

TEST(QueryText, TermsAreWhiteSpaceRunsWithTokens) {
    struct Case {
        std::string text;
        bool cjk;
        std::vector<Tokens> terms;
    };
    const Case cases[] = {
        {"  a   b  ", false, {{"a"}, {"b"}}},
        {"a-b", false, {{"a", "b"}}},
        {"a,b.c", false, {{"a", "b", "c"}}},
        {"...", false, {}},
        {"", false, {}},
        {"a\u3000b\u00A0c\td\ne", false, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
        // U+200B is no white space: it separates tokens, not terms.
        {"a\u200Bb", false, {{"a", "b"}}},
        {"中文abc", true, {{"中", "文", "abc"}}},
        {"中文abc", false, {{"中文abc"}}},
        {"e\u0301", false, {{"\u00E9"}}},
        // A combining mark cannot start a token.
        {"\u0301e", false, {{"e"}}},
        {"x\u0301\u0301", false, {{"x\u0301\u0301"}}},
        // Operators, column filters and quotes are no tokens; what is left is literal.
        {"NEAR(a b)", false, {{"NEAR", "a"}, {"b"}}},
        {"title:\"x\"*", false, {{"title", "x"}}},
        {"\" OR \"", false, {{"OR"}}},
        // Bytes that are no UTF-8 separate tokens and are dropped.
        {"ab\xFF"
         "cd",
         false,
         {{"ab", "cd"}}},
        {"\xC3", false, {}},
        {std::string("a\0b", 3), false, {{"a", "b"}}},
        // The index's tokenizer knows the characters of Unicode 6.1: a symbol assigned later is a token
        // character to it, so it must not split a word here either, or the word finds nothing.
        {"g\u07FEnd", false, {{"g\u07FEnd"}}},
        {"a\u20BFb a\U0001F641b", false, {{"a\u20BFb"}, {"a\U0001F641b"}}},
        {"a\u20ACb a\U0001F600b", false, {{"a", "b"}, {"a", "b"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokensOf(QueryText::TokenizeTerms(c.text, c.cjk)), c.terms) << c.text;
}

TEST(QueryText, LongInputIsBoundedInTermsAndCodeUnits) {
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "w" + std::to_string(i) + " ";
    const auto terms = QueryText::TokenizeTerms(forty, false);
    ASSERT_EQ(terms.size(), 32u);
    EXPECT_EQ(terms.back().Tokens, Tokens{"w31"});

    // Runs without tokens do not count towards the 32.
    std::string withPunctuation;
    for (int i = 0; i < 40; ++i)
        withPunctuation += "-- w" + std::to_string(i) + " ";
    EXPECT_EQ(QueryText::TokenizeTerms(withPunctuation, false).size(), 32u);

    // A word starting after the first 16,384 code units is not seen; one that straddles the limit is cut.
    const std::string pad(16382, ' ');
    EXPECT_TRUE(QueryText::TokenizeTerms(pad + "  late", false).empty());
    EXPECT_EQ(TokensOf(QueryText::TokenizeTerms(pad + "abcd", false)), std::vector<Tokens>{{"ab"}});
    // A character beyond the BMP that would end after the limit is left out whole.
    EXPECT_EQ(TokensOf(QueryText::TokenizeTerms(pad + "a\U00020000", false)), std::vector<Tokens>{{"a"}});
    EXPECT_EQ(TokensOf(QueryText::TokenizeTerms(std::string(16381, ' ') + "a\U00020000", false)),
              std::vector<Tokens>{{"a\U00020000"}});
}

TEST(QueryText, WordsLongerThan256CodeUnitsAreCut) {
    struct Case {
        std::string text;
        std::string token;
        bool truncated;
        bool cutInside;
    };
    const std::string a256(256, 'a');
    const std::string a255(255, 'a');
    const Case cases[] = {
        {std::string(300, 'a'), a256, true, true},
        {a256, a256, false, false},
        {a256 + "-" + std::string(43, 'b'), a256, true, false},
        {a255 + "-" + std::string(44, 'b'), a255, true, false},
        // The 256th unit would be the first half of a pair: the cut keeps 255 units, between two letters.
        {a255 + "\U00020000" + "bbb", a255, true, true},
        // With CJK separation an ideograph is a token of its own, so a cut before it splits nothing.
        {a256 + "中", a256, true, true},
    };
    for (const auto& c : cases) {
        const auto terms = QueryText::TokenizeTerms(c.text, false);
        ASSERT_EQ(terms.size(), 1u) << c.text.size();
        EXPECT_EQ(terms[0].Tokens, Tokens{c.token}) << c.text.size();
        EXPECT_EQ(terms[0].Truncated, c.truncated) << c.text.size();
        EXPECT_EQ(terms[0].CutInsideToken, c.cutInside) << c.text.size();
    }
    const auto cjk = QueryText::TokenizeTerms(a256 + "中", true);
    ASSERT_EQ(cjk.size(), 1u);
    EXPECT_TRUE(cjk[0].Truncated);
    EXPECT_FALSE(cjk[0].CutInsideToken);
}

TEST(QueryText, CutInsideTokenLooksAtBothSidesInCodeUnits) {
    struct Case {
        std::string text;
        std::size_t index;
        bool cjk;
        bool inside;
    };
    const Case cases[] = {
        {"abc", 1, false, true},
        {"abc", 0, false, false},
        {"abc", 3, false, false},
        {"ab-c", 2, false, false},
        {"a中", 1, true, false},
        {"a中", 1, false, true},
        {"a\U00020000", 1, false, true},
        // Between the halves of a pair there is no character on either side.
        {"a\U00020000", 2, false, false},
        {"\U00020000b", 2, false, true},
        {"a\xFF"
         "b",
         1, false, false},
        {"a\xFF"
         "b",
         2, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryText::IsCutInsideToken(c.text, c.index, c.cjk), c.inside) << c.text << " @" << c.index;
}

TEST(QueryText, PhrasesQuoteTokensAndDoubleQuotes) {
    EXPECT_EQ(QueryText::RenderPhrase({"a", "b"}, true), "\"a b\"*");
    EXPECT_EQ(QueryText::RenderPhrase({"a"}, false), "\"a\"");
    EXPECT_EQ(QueryText::RenderPhrase({"x\"y", "\""}, false), "\"x\"\"y \"\"\"");
}
