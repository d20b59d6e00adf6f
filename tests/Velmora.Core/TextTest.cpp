#include <Velmora.Core/Text.h>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace Text = Velmora::Core::Text;

TEST(Text, CountsAndCutsInUtf16UnitsWithoutSplittingPairs) {
    const std::string text = "a😀bä"; // 1 + 2 + 1 + 1 code units
    EXPECT_EQ(Text::Utf16Length(text), 5u);
    EXPECT_EQ(Text::Utf16Left(text, 1), "a");
    EXPECT_EQ(Text::Utf16Left(text, 2), "a") << "half a pair is left out";
    EXPECT_EQ(Text::Utf16Left(text, 3), "a😀");
    EXPECT_EQ(Text::Utf16Left(text, 99), text);
    EXPECT_EQ(Text::Utf16Mid(text, 1, 3), "😀b");
    EXPECT_EQ(Text::Utf16Mid(text, 2, 2), "b") << "a pair split at the start is skipped";
    EXPECT_EQ(Text::Utf16Mid(text, 4, 10), "ä");
    EXPECT_EQ(Text::Utf16Mid(text, 9, 1), "");
    EXPECT_THROW(Text::Utf16Length("a\xc3"), Text::InvalidUtf8);
}

TEST(Text, CutsUtf8BytesOnlyAtCharacterBoundaries) {
    EXPECT_EQ(Text::CutUtf8Bytes("aä", 2), "a");
    EXPECT_EQ(Text::CutUtf8Bytes("aä", 3), "aä");
    EXPECT_EQ(Text::CutUtf8Bytes("😀😀", 7), "😀");
    EXPECT_EQ(Text::CutUtf8Bytes("abc", 0), "");
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(Text::Trim("\t\u00A0 x y \u3000\r\n"), "x y");
    EXPECT_EQ(Text::Trim("   "), "");
    EXPECT_EQ(Text::Trim("ä"), "ä");
    EXPECT_THROW(Text::Trim(" M\xFCller "), Text::InvalidUtf8);
    // Blank is what trims to nothing, told from the first character that is no white space.
    for (const std::string_view text : {"", "   ", "\t\u00A0\u3000\r\n", "x", " \u3000ä ", "\u2028y"})
        EXPECT_EQ(Text::IsBlank(text), Text::Trim(text).empty()) << text;
    // Every ASCII character, inside a text and at both ends of it.
    for (int ascii = 0; ascii < 128; ++ascii) {
        const std::string character(1, static_cast<char>(ascii));
        const auto text = character + "x" + character;
        EXPECT_EQ(Text::Trim(text), Text::IsBlank(character) ? "x" : text) << ascii;
    }
}

TEST(Text, BytesThatAreNoUtf8AreTrimmedAndShownWithoutFailing) {
    EXPECT_EQ(Text::TrimBytes("\t M\xFCller\u00A0"), "M\xFCller");
    EXPECT_EQ(Text::TrimBytes("\xFF \xC3"), "\xFF \xC3");
    EXPECT_EQ(Text::TrimBytes(" \t "), "");
    EXPECT_EQ(Text::ToValidUtf8("M\xFCller"), "M\uFFFDller");
    EXPECT_EQ(Text::ToValidUtf8("a\xC3"), "a\uFFFD") << "a sequence cut off at the end";
    EXPECT_EQ(Text::ToValidUtf8("Grüße 😀"), "Grüße 😀");
}

TEST(Text, AsciiCaseHelpers) {
    EXPECT_TRUE(Text::EqualsIgnoreAsciiCase("ReZePt", "rezept"));
    EXPECT_FALSE(Text::EqualsIgnoreAsciiCase("rezepte", "rezept"));
    EXPECT_EQ(Text::AsciiLower("GDT-Datei Ä"), "gdt-datei Ä");
    EXPECT_TRUE(Text::IsValidUtf8("Grüße"));
    EXPECT_FALSE(Text::IsValidUtf8("\xc3\x28"));
    // Texts are read eight bytes at a time and then byte by byte: a high byte counts wherever it sits.
    EXPECT_TRUE(Text::IsAscii(""));
    EXPECT_TRUE(Text::IsAscii(std::string("plain ascii text\x7F\0", 18)));
    for (const std::size_t at : {0, 6, 7, 8, 15, 16, 20}) {
        std::string text(21, 'a');
        text[at] = '\x80';
        EXPECT_FALSE(Text::IsAscii(text)) << at;
    }
}

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
    EXPECT_EQ(Text::ToUtf16("aä😀"), std::u16string(u"aä😀"));
    EXPECT_EQ(Text::FromUtf16(u"aä😀"), "aä😀");
    EXPECT_EQ(Text::FromUtf16(std::u16string(1, u'\xD83D') + u"x"), "\uFFFDx")
        << "a lone surrogate cannot be UTF-8";
    EXPECT_THROW(Text::ToUtf16("a\xC3"), Text::InvalidUtf8);
}

TEST(Text, ReadsEachIllFormedUtf8PartAsOneReplacementCharacter) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"Grüße", "Grüße"},
        {"a\xC3", "a\uFFFD"},
        {"\xC3\x28", "\uFFFD("},
        {"\xFFx\xFE", "\uFFFDx\uFFFD"},
        // A surrogate encoded on its own is no UTF-8: each byte is its own ill-formed part.
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        // A truncated sequence is one part.
        {"\xF0\x9F\x98", "\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::ToValidUtf8(c.bytes), c.text);
        EXPECT_TRUE(Text::IsValidUtf8(Text::ToValidUtf8(c.bytes)));
    }
}
