/*
 * Checks how Prepare cleans text and puts zero-width spaces beside separators and, if asked,
 * between CJK ideographs, and which code points TextRules assigns to its classes.
 */
#include <Velmora.Search/SearchText.h>
#include <Velmora.Search/TextRules.h>
#include <gtest/gtest.h>

using namespace Velmora::Search;

TEST(SearchText, PrepareIsolatesSeparatorsSeparatesCjkAndCleansText) {
    const std::string zw = "\u200B";
    struct Case {
        std::string text;
        bool cjk;
        std::string prepared;
    };
    // A zero-width space goes only where two characters touch: none is added beside a space or at
    // either end of the text, and two separators in a row get one between them, not two. ASCII
    // punctuation is left alone, a letter with a combining accent is composed, and a noncharacter
    // becomes a space.
    const Case cases[] = {
        {"", false, ""},
        {"plain ascii, text.", false, "plain ascii, text."},
        {"a。b", false, "a" + zw + "。" + zw + "b"},
        {"a 。 b", false, "a 。 b"},
        {"。a", false, "。" + zw + "a"},
        {"a。。b", false, "a" + zw + "。" + zw + "。" + zw + "b"},
        {"Äpfel – Birnen", false, "Äpfel – Birnen"},
        {"x→y", false, "x" + zw + "→" + zw + "y"},
        {"中文", true, "中" + zw + "文"},
        {"中文", false, "中文"},
        {"中文abc", true, "中" + zw + "文" + zw + "abc"},
        {"中 文", true, "中 文"},
        {"e\u0301", false, "é"},
        {"a\uFDD0b", false, "a b"},
        // Bytes that are no UTF-8 (here a surrogate encoded on its own) become U+FFFD, a symbol that is
        // then isolated like any other.
        {"x\xFFy", false, "x" + zw + "\uFFFD" + zw + "y"},
        {"a \xED\xA0\x80 b", false, "a \uFFFD" + zw + "\uFFFD" + zw + "\uFFFD b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchText::Prepare(c.text, c.cjk), c.prepared) << c.text;
}

TEST(TextRules, CharacterClasses) {
    EXPECT_TRUE(TextRules::IsCjkIdeograph(U'中'));
    EXPECT_TRUE(TextRules::IsCjkIdeograph(0x20000));
    EXPECT_FALSE(TextRules::IsCjkIdeograph(U'あ'));
    EXPECT_TRUE(TextRules::IsNoncharacter(0xFDD1));
    // The last two code points of a plane are noncharacters too, not just the block around U+FDD0.
    EXPECT_TRUE(TextRules::IsNoncharacter(0x1FFFE));
    EXPECT_FALSE(TextRules::IsNoncharacter(0xFFFD));
    EXPECT_TRUE(TextRules::IsTokenRune(U'ß', false));
    EXPECT_TRUE(TextRules::IsTokenRune(U'²', false));
    EXPECT_TRUE(TextRules::IsTokenRune(0xE000, false));
    // A combining accent counts only when the second argument is true, and U+0591 does not count
    // even then.
    EXPECT_FALSE(TextRules::IsTokenRune(0x0301, false));
    EXPECT_TRUE(TextRules::IsTokenRune(0x0301, true));
    EXPECT_FALSE(TextRules::IsTokenRune(0x0591, true));
    EXPECT_FALSE(TextRules::IsTokenRune(0x19B0, false));
    EXPECT_FALSE(TextRules::IsTokenRune(U'-', true));
    EXPECT_FALSE(TextRules::IsTokenRune(0xFDD0, false));
}
