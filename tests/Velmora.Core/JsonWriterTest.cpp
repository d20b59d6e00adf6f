/*
 * Pins the exact text that the JSON writing functions produce, since a changed escape or digit
 * changes the stored files. Free functions append escaped strings and floating-point numbers to a
 * string the caller owns; JsonWriter adds names, nesting and layout through chained calls, and its
 * result is read with Text or Take. Input that has no JSON form, and calls in an order that would
 * give broken JSON, end in JsonWriteError.
 */
#include <Velmora.Core/JsonWriter.h>
#include <cmath>
#include <gtest/gtest.h>

using Velmora::Core::AppendJsonDouble;
using Velmora::Core::AppendJsonEscaped;
using Velmora::Core::Dezimal;
using Velmora::Core::JsonWriteError;
using Velmora::Core::JsonWriter;

namespace {
std::string Escaped(std::string_view text) {
    std::string out;
    AppendJsonEscaped(out, text);
    return out;
}
std::string DoubleText(double value) {
    std::string out;
    AppendJsonDouble(out, value);
    return out;
}
} // namespace

TEST(JsonWriter, EscapesLikeEveryFileOfTheProgram) {
    const struct {
        std::string_view text;
        std::string_view written;
    } cases[] = {
        {"abc XYZ 019 /:;", "abc XYZ 019 /:;"},
        {"\"", "\\u0022"},
        {"&'+<>`", "\\u0026\\u0027\\u002B\\u003C\\u003E\\u0060"},
        {"a+b/c==", "a\\u002Bb/c=="},
        {"\\", "\\\\"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string_view("\x00\x01\x1f", 3), "\\u0000\\u0001\\u001F"},
        {"\x7f", "\\u007F"},
        {"Größe", "Gr\\u00F6\\u00DFe"},
        {"–", "\\u2013"},
        {"当", "\\u5F53"},
        {"😀", "\\uD83D\\uDE00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Escaped(c.text), c.written) << c.text;
    EXPECT_THROW(Escaped("\xff"), JsonWriteError);
    EXPECT_THROW(Escaped("\xed\xa0\x80"), JsonWriteError) << "an encoded surrogate half is no character";
}

TEST(JsonWriter, EscapesSparinglyOnlyQuoteBackslashControlsAndWhatIsNoAssignedBmpCharacter) {
    // Here the quote takes its short form and assigned characters stay as UTF-8, including the
    // private-use U+E000. The emoji is assigned as well but lies beyond U+FFFF, so it is still
    // escaped as a pair.
    const struct {
        std::string_view text;
        std::string_view written;
    } cases[] = {
        {"abc &'+<>`/", "abc &'+<>`/"},
        {"\"\\", "\\\"\\\\"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string_view("\x00\x1f", 2), "\\u0000\\u001F"},
        // DEL and the C1 controls are controls too; the character after them is not.
        {"\x7f\u0080\u0085\u009F\u00A0", "\\u007F\\u0080\\u0085\\u009F\u00A0"},
        {"Größe – 当 \uE000", "Größe – 当 \uE000"},
        // Unassigned: a gap in the Greek block and a noncharacter.
        {"\u0378\uFDD0\uFFFF", "\\u0378\\uFDD0\\uFFFF"},
        {"😀", "\\uD83D\\uDE00"},
    };
    for (const auto& c : cases) {
        std::string out;
        Velmora::Core::AppendJsonEscapedSparingly(out, c.text);
        EXPECT_EQ(out, c.written) << c.text;
    }
    std::string out;
    EXPECT_THROW(Velmora::Core::AppendJsonEscapedSparingly(out, "\xff"), JsonWriteError);
}

TEST(JsonWriter, WritesDoublesInShortestRoundTripForm) {
    // The rows fix where the notation switches: 123456789012345 is written out but 1e15 gets an
    // exponent, and 0.0001 is written out but 0.00001 does not stay so. Exponents carry a sign and
    // at least two digits. 12345678901234567 lies above 2^53, where doubles are two apart, so the
    // nearest one ends in 8.
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {0.1, "0.1"},
        {10.0, "10"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {1e20, "1E+20"},
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {12345678901234567.0, "1.2345678901234568E+16"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoubleText(c.value), c.written) << c.written;
    std::string single;
    // Widened to double, 12.3f is about 12.30000019, and those extra digits would show up if the
    // value went through AppendJsonDouble.
    Velmora::Core::AppendJsonFloat(single, 12.3f);
    EXPECT_EQ(single, "12.3")
        << "a float is written by its own shortest form, not as the double it widens to";
    EXPECT_THROW(DoubleText(std::nan("")), JsonWriteError);
    EXPECT_THROW(DoubleText(INFINITY), JsonWriteError);
}

TEST(JsonWriter, CompactAndIndentedLayouts) {
    // Taking the writer by value lets both layouts run the same calls, each on its own writer.
    const auto write = [](JsonWriter w) {
        w.BeginObject()
            .Name("A")
            .Int(1)
            .Name("B")
            .BeginArray()
            .String("x")
            .Bool(true)
            .EndArray()
            .Name("C")
            .BeginObject()
            .EndObject()
            .Name("D")
            .Null()
            .Name("E")
            .Decimal(Dezimal::Parse("1.50"))
            .Name("F")
            .BeginArray()
            .EndArray()
            .EndObject();
        return w.Take();
    };
    EXPECT_EQ(write(JsonWriter(JsonWriter::Layout::Compact)),
              R"({"A":1,"B":["x",true],"C":{},"D":null,"E":1.50,"F":[]})");
    // The indented layout uses CRLF and two blanks per level, and empty objects and arrays stay on
    // one line. The decimal keeps its trailing zero in both layouts.
    EXPECT_EQ(write(JsonWriter(JsonWriter::Layout::Indented)),
              "{\r\n  \"A\": 1,\r\n  \"B\": [\r\n    \"x\",\r\n    true\r\n  ],\r\n  \"C\": {},\r\n"
              "  \"D\": null,\r\n  \"E\": 1.50,\r\n  \"F\": []\r\n}");
}

TEST(JsonWriter, RefusesMisnestedOutput) {
    // Three ways to lose the structure: a value in an object without a name before it, an array
    // closed as an object, and a name inside an array.
    EXPECT_THROW(JsonWriter().BeginObject().Int(1), JsonWriteError);
    EXPECT_THROW(JsonWriter().BeginArray().EndObject(), JsonWriteError);
    EXPECT_THROW(JsonWriter().BeginArray().Name("x"), JsonWriteError);
}

TEST(JsonWriter, PassesNumbersThroughInTheirOwnNotation) {
    JsonWriter w;
    // The text is checked against the JSON number grammar and copied unchanged. 1e400 shows that
    // no double is involved, since it is beyond a double's range.
    w.BeginArray().Number("1.50").Number("-2E+3").Number("1e400").Number("0").Number("-0.0e-0").EndArray();
    EXPECT_EQ(w.Text(), "[1.50,-2E+3,1e400,0,-0.0e-0]");
    // The whole argument must be a number, so even the trailing blank in "1 " is refused.
    for (const char* falsch : {"", "01", "1.", ".5", "+1", "1e", "-", "NaN", "1 ", "0x10", "1,5"})
        EXPECT_THROW(JsonWriter().Number(falsch), JsonWriteError) << falsch;
}
