/*
 * Checks strict JSON reading and two values taken from JSON blocks, a key and an order number.
 * ParseElement keeps repeated names, and ToNode then reduces an object to one member per name.
 * BlockKey and OrderOf work directly on parsed elements. The counters handed to BlockKey carry
 * state from one block to the next, so blocks must be fed in document order.
 */
#include <KAVIRON.Wiki.Contracts/Translations/TolerantJson.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationFingerprints.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Translations = KAVIRON::Wiki::Contracts::Translations;
using Translations::TolerantJson;
using Translations::TranslationFingerprints;
using Velmora::Core::JsonValue;

namespace {

std::string Nested(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Turns the outcome into text, so success and a particular failure can be compared alike. Another
// exception type is not caught and would fail the test.
std::string FailureOf(std::string_view text) {
    try {
        TolerantJson::ParseElement(text);
    } catch (const Translations::TolerantJsonError& e) {
        return e.what();
    }
    return "read";
}

} // namespace

TEST(TolerantJson, ParseElementReadsOneStrictValueWithRepeatedNames) {
    EXPECT_EQ(FailureOf("[1] [2]"), "Nach dem JSON-Wert folgt weiterer Inhalt.");
    EXPECT_EQ(FailureOf("{\"a\":1}x"), "Nach dem JSON-Wert folgt weiterer Inhalt.");
    // JSON allows no leading zero, so the number ends after 0 and the 1 counts as further content.
    EXPECT_EQ(FailureOf("01"), "Nach dem JSON-Wert folgt weiterer Inhalt.");
    EXPECT_EQ(FailureOf(" [1] \r\n"), "read");
    EXPECT_EQ(FailureOf(R"({"a":1,"a":2})"), "read");
    EXPECT_EQ(FailureOf(Nested(256)), "read");
    for (const auto* malformed : {"[1,]", "[1] // x", "/* x */ [1]", "{\"a\":}", "[", "", "tru"})
        EXPECT_NE(FailureOf(malformed), "read") << malformed;
    EXPECT_NE(FailureOf(Nested(257)), "read");
    // Too much depth must be reported as something other than trailing content.
    EXPECT_NE(FailureOf(Nested(257)), "Nach dem JSON-Wert folgt weiterer Inhalt.");
}

TEST(TolerantJson, ToNodeKeepsEachNameOnceAtItsFirstPlaceWithTheLastValue) {
    // The repeated a keeps its place ahead of b but takes the later object as its value, and
    // inside that object c is reduced to 3 in the same way.
    const auto node =
        TolerantJson::ToNode(TolerantJson::ParseElement(R"({"a":1,"b":[null,1.50],"a":{"c":2,"c":3}})"));
    ASSERT_TRUE(node);
    ASSERT_EQ(node->members.size(), 2u);
    EXPECT_EQ(node->members[0].first, "a");
    ASSERT_EQ(node->members[0].second.members.size(), 1u);
    EXPECT_EQ(node->members[0].second.members[0].second.text, "3");
    EXPECT_EQ(node->members[1].first, "b");
    EXPECT_TRUE(node->members[1].second.elements[0].IsNull());
    // Number text stays as written, so 1.50 is not shortened.
    EXPECT_EQ(node->members[1].second.elements[1].text, "1.50");
    EXPECT_FALSE(TolerantJson::ToNode(TolerantJson::ParseElement("null")));
}

TEST(TranslationFingerprints, BlockKeysCountRepeatedIdsAndUsePositionsWithoutId) {
    const auto blocks = TolerantJson::ParseElement(
        R"([{"Id":"a"},{"Id":"a"},{"Text":"x"},{"Id":"a"},{"Id":7},{"Id":""},{"Id":"b"},{"Id":null}])");
    // One counter object must serve the whole list, or the second a would not become a#2. An Id
    // that is missing, null, empty or not a string gives @ and the position instead.
    TranslationFingerprints::Counters counters;
    std::vector<std::string> keys;
    for (std::size_t p = 0; p < blocks.elements.size(); ++p)
        keys.push_back(
            TranslationFingerprints::BlockKey(blocks.elements[p], static_cast<std::int32_t>(p), counters));
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "a#2", "@2", "a#3", "@4", "@5", "b", "@7"}));
}

TEST(TranslationFingerprints, OrderOfReadsIntegralNumbersAndPlainSignedDigitTexts) {
    // A value that does not qualify gives 0, not an error. Numbers are judged as written, so 3.0
    // and 1e2 give 0 though both are whole. Out-of-range numbers are not wrapped: 2147483648 would
    // otherwise come out negative. The minimum is spelled as a subtraction because 2147483648
    // alone does not fit a 32-bit int.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"3", 3},          {R"("-2")", -2},
        {R"("+7")", 7},    {"-2147483648", -2147483647 - 1},
        {R"(" 2")", 0},    {R"("2 ")", 0},
        {R"("2.0")", 0},   {R"("+-7")", 0},
        {R"("")", 0},      {"2.5", 0},
        {"3.0", 0},        {"1e2", 0},
        {"4294967296", 0}, {"2147483648", 0},
        {"true", 0},       {"null", 0},
        {"[1]", 0},        {R"("2147483647")", 2147483647},
    };
    for (const auto& [order, value] : cases)
        EXPECT_EQ(TranslationFingerprints::OrderOf(TolerantJson::ParseElement(R"({"Order":)" + order + "}")),
                  value)
            << order;
    EXPECT_EQ(TranslationFingerprints::OrderOf(TolerantJson::ParseElement("{}")), 0);
}
