/*
 * Checks a JSON reader that builds a tree of values from text and reports bad input as
 * JsonReadError. ReadJson must use up the whole text, while ReadJsonAt reads a single value at an
 * offset and moves that offset past it. Values store spans instead of copies of their source, so
 * Source has to be handed the same text that was parsed. Strict JSON is the default, and
 * JsonReadOptions loosens it one switch at a time.
 */
#include <Velmora.Core/JsonReader.h>
#include <gtest/gtest.h>

using Velmora::Core::JsonReadError;
using Velmora::Core::JsonReadOptions;
using Velmora::Core::JsonValue;
using Velmora::Core::ReadJson;

TEST(JsonReader, KeepsRawNumbersMemberOrderDuplicatesAndSpans) {
    const std::string text =
        R"( {"id": 9007199254740993, "menge": 1.50, "e": -2E+3, "a": "x", "a": [true, null, {}]} )";
    const auto v = ReadJson(text);
    ASSERT_TRUE(v.IsObject());
    // Both members named "a" are kept, so the count is five; Find then has to choose between them.
    ASSERT_EQ(v.members.size(), 5u);
    // This number is 2^53 + 1, which a double cannot hold, so it survives only because the reader
    // keeps the digits as text.
    EXPECT_EQ(v.members[0].second.text, "9007199254740993");
    EXPECT_EQ(v.members[1].second.text, "1.50");
    EXPECT_EQ(v.members[2].second.text, "-2E+3");
    EXPECT_EQ(v.members[3].first, "a");
    EXPECT_TRUE(v.Find("a")->IsArray()) << "the later duplicate wins";
    EXPECT_EQ(v.Find("a")->Source(text), "[true, null, {}]");
    // One blank stands on each side of the object, so its span starts at 1 and is two characters
    // shorter than the text.
    EXPECT_EQ(v.Source(text), text.substr(1, text.size() - 2));
    EXPECT_EQ(v.Find("fehlt"), nullptr);
}

TEST(JsonReader, DecodesEscapes) {
    const auto v = ReadJson(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00E4\u20AC", "\uD83D\uDE00", "Größe"])");
    EXPECT_EQ(v.elements[0].text, "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(v.elements[1].text, "ä€");
    EXPECT_EQ(v.elements[2].text, "😀");
    EXPECT_EQ(v.elements[3].text, "Größe");
}

TEST(JsonReader, RejectsWhatIsNotStrictJson) {
    const char* falsch[] = {
        "",    "   ",     "{",           "[1,]",         "{\"a\":1,}", "// x\n1", "/* x */ 1", "01",
        "1.",  ".5",      "-",           "1e",           "+1",         "NaN",     "tru",       "[1] 2",
        "\"a", "\"\\x\"", "\"\\uD83D\"", "\"\\uDE00x\"", "{a:1}",      "['a']",   "\"\t\"",    "\xff",
    };
    for (const char* text : falsch)
        EXPECT_THROW(ReadJson(text), JsonReadError) << text;
}

TEST(JsonReader, DepthLimitAndRelaxedOptions) {
    const auto tief = [](int n) {
        return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']');
    };
    // tief(n) builds n nested arrays, so these two lines pin the default limit: 64 levels pass, 65
    // do not.
    EXPECT_NO_THROW(ReadJson(tief(64)));
    EXPECT_THROW(ReadJson(tief(65)), JsonReadError);

    JsonReadOptions locker;
    locker.allowComments = true;
    locker.allowTrailingCommas = true;
    const auto v = ReadJson("/* Kopf */ {\"a\": [1, 2,], // Rest\n }", locker);
    EXPECT_EQ(v.Find("a")->elements.size(), 2u);
}

TEST(JsonReader, LoneSurrogateEscapesReadAsReplacementCharacterWhenAllowed) {
    JsonReadOptions tolerant;
    tolerant.replaceLoneSurrogates = true;
    const std::pair<const char*, const char*> cases[] = {
        {R"("a\uD800b")", "a\uFFFDb"},
        {R"("\uDC00")", "\uFFFD"},
        {R"("\uDBFF\uD800\uDC00")", "\uFFFD\U00010000"},
        {R"("\uD800\u0041")", "\uFFFDA"},
        {R"("\uD83D\uDE00")", "😀"},
    };
    for (const auto& [json, text] : cases) {
        EXPECT_EQ(ReadJson(json, tolerant).text, text) << json;
        // The last row is a proper pair and is valid in strict mode too, so it is left out of the
        // throwing check.
        if (std::string_view(json) != R"("\uD83D\uDE00")") {
            EXPECT_THROW(ReadJson(json), JsonReadError) << json;
        }
    }
    EXPECT_THROW(ReadJson(R"("\uD800\u12")", tolerant), JsonReadError) << "still no half escape";
}

TEST(JsonReader, ReadsOneValueAtAnOffsetAndLeavesTheRest) {
    const std::string text = R"([ {"a": [1, 2]} , "x" ,)";
    std::size_t offset = 1;
    const auto first = Velmora::Core::ReadJsonAt(text, offset);
    EXPECT_EQ(first.Source(text), R"({"a": [1, 2]})") << "spans count from the start of the whole text";
    EXPECT_EQ(text.substr(offset), R"( , "x" ,)");
    // The reader stops right behind the value and does not step over separators; the caller moves
    // past the comma, and leading blanks are skipped by the reader.
    offset = text.find(',', offset) + 1;
    EXPECT_EQ(Velmora::Core::ReadJsonAt(text, offset).text, "x");
    EXPECT_EQ(text.substr(offset), " ,");

    offset = text.size() - 1;
    EXPECT_THROW(Velmora::Core::ReadJsonAt(text, offset), JsonReadError) << "a comma starts no value";
    std::size_t end = text.size();
    EXPECT_THROW(Velmora::Core::ReadJsonAt(text, end), JsonReadError) << "nothing left to read";

    JsonReadOptions flach;
    // The outermost array already counts as level one, so the inner one exceeds the limit.
    flach.maxDepth = 1;
    std::size_t start = 0;
    EXPECT_THROW(Velmora::Core::ReadJsonAt("[[1]]", start, flach), JsonReadError);

    const std::string kaputt = "[\"ok\", \"\xff\"]";
    std::size_t zweites = kaputt.find(',') + 1;
    EXPECT_THROW(Velmora::Core::ReadJsonAt(kaputt, zweites), JsonReadError) << "invalid UTF-8 in a string";
    std::size_t erstes = 1;
    EXPECT_EQ(Velmora::Core::ReadJsonAt(kaputt, erstes).text, "ok") << "later bytes are not this value's";
}
