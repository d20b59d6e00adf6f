/*
 * Follows JSON that cannot become a known kind of block through a full round trip: ReadOne or
 * BlockSerializer::Deserialize turns it into an UnknownBlock, and Compact writes that block out
 * again. The source text stays in RawJson, while Id and Order become fields whose current values
 * replace the source members on writing. Each test that reads a block creates a WarningRecorder
 * before the read, and one of them checks what it recorded.
 */
#include "BlockTestSupport.h"

#include <Velmora.Blocks/UnknownBlock.h>
#include <Velmora.Core/JsonReader.h>
#include <gtest/gtest.h>

using namespace Velmora::Blocks;
using BlockTest::Compact;
using BlockTest::ReadOne;
using BlockTest::WarningRecorder;

namespace {
// The cast to a reference throws std::bad_cast when the block is of another kind, so a wrong kind
// fails the test at once. The result points into the block, so the unique_ptr must outlive it.
const UnknownBlock& AsUnknown(const std::unique_ptr<ContentBlock>& block) {
    return dynamic_cast<const UnknownBlock&>(*block);
}
} // namespace

TEST(UnknownBlocks, KeepTheSourceTextExactlyAsItStood) {
    WarningRecorder quiet;
    // The raw string holds a real line break and indentation, so equality with RawJson proves that
    // the text is not normalized on reading.
    const std::string source = R"({ "BlockType" : "Quiz",
        "a": "\u00e4\/\n",  "n": [1.0e+2, -0, 2.50] })";
    const auto block = ReadOne(source);
    const auto& unknown = AsUnknown(block);
    EXPECT_EQ(unknown.RawJson, source);
    EXPECT_EQ(unknown.OriginalBlockType, "Quiz");
    EXPECT_EQ(unknown.Reason, "Unbekannter Blocktyp");
    EXPECT_EQ(Compact(unknown), R"({"BlockType":"Quiz","a":"\u00E4/\n","n":[1.0e+2,-0,2.50],"Id":")" +
                                    *unknown.Id + R"(","Order":0})")
        << "only white space and the escaping of strings change";
}

// Text is a known kind, yet an escape for half a surrogate pair makes the whole block unknown. The
// damage stays with that one element: the block after it is still read as Text.
TEST(UnknownBlocks, ABlockWithALoneSurrogateEscapeKeepsItsSourceIdAndOrder) {
    WarningRecorder warnings;
    const std::string source =
        R"({"BlockType": "Text", "Content": "Dosis \uD800 mg", "Id": "b7", "Order": 4})";
    const auto blocks =
        BlockSerializer::Deserialize("[" + source + R"(, {"BlockType": "Text", "Content": "z"}])");
    ASSERT_EQ(blocks.size(), 2u);
    const auto& unknown = AsUnknown(blocks[0]);
    EXPECT_EQ(unknown.RawJson, source);
    EXPECT_EQ(unknown.OriginalBlockType, "Text");
    EXPECT_EQ(unknown.Id, "b7");
    EXPECT_EQ(unknown.Order, 4);
    EXPECT_EQ(warnings.Failures(), std::vector<std::string>{"Escape eines einzelnen Surrogats (Pfad: $)"});
    EXPECT_EQ(blocks[1]->BlockType(), "Text");
    // Written back, the escape that stands for no character becomes U+FFFD.
    EXPECT_EQ(Compact(unknown), R"({"BlockType":"Text","Content":"Dosis \uFFFD mg","Id":"b7","Order":4})");
}

// A number or an array has no members that could carry Id and Order, so neither is added on
// writing.
TEST(UnknownBlocks, AValueThatIsNoObjectIsWrittenBackAsItself) {
    WarningRecorder quiet;
    const auto block = ReadOne("42");
    const auto& unknown = AsUnknown(block);
    EXPECT_EQ(unknown.RawJson, "42");
    EXPECT_EQ(unknown.OriginalBlockType, std::nullopt);
    EXPECT_EQ(unknown.Reason, "Kein JSON-Objekt");
    EXPECT_EQ(Compact(unknown), "42");
    // The unique_ptr from ReadOne is a temporary that lives until the end of the full expression,
    // so the reference is still valid inside Compact.
    EXPECT_EQ(Compact(AsUnknown(ReadOne(R"(["a", {"b": null}])"))), R"(["a",{"b":null}])");
}

TEST(UnknownBlocks, IdAndOrderMoveToTheEndWithTheBlocksCurrentValues) {
    WarningRecorder quiet;
    auto block = ReadOne(R"({"Order": 2, "BlockType": "Quiz", "Fragen": [1, "zwei"], "Id": "q-1"})");
    auto& unknown = dynamic_cast<UnknownBlock&>(*block);
    EXPECT_EQ(unknown.Id, "q-1");
    EXPECT_EQ(unknown.Order, 2);
    EXPECT_EQ(Compact(unknown), R"({"BlockType":"Quiz","Fragen":[1,"zwei"],"Id":"q-1","Order":2})");

    // Only Id and Order reach the output. BlockType is still written as Quiz because it comes from
    // RawJson, not from OriginalBlockType.
    unknown.Order = 5;
    unknown.Id = "neu";
    unknown.OriginalBlockType = "Text";
    unknown.Reason = "egal";
    EXPECT_EQ(Compact(unknown), R"({"BlockType":"Quiz","Fragen":[1,"zwei"],"Id":"neu","Order":5})")
        << "kind and reason do not change what is written";
    // An emptied Id is written as null; the member is neither left out nor filled with a new GUID.
    unknown.Id.reset();
    EXPECT_EQ(Compact(unknown), R"({"BlockType":"Quiz","Fragen":[1,"zwei"],"Id":null,"Order":5})");
}

TEST(UnknownBlocks, TakeOnlyAStringIdAndAPlainIntegerOrder) {
    WarningRecorder quiet;
    // With duplicate members the last one decides, even when it is unusable: "a" followed by 3
    // gives a new GUID, not "a". Order must be spelled as an integer within 32 bits, so 1.0 and
    // 1e2 give 0 despite their whole values, and 2147483648, one above the maximum, gives 0 too.
    const struct {
        const char* members;
        std::optional<std::string> id; // none: a new GUID text
        std::int32_t order;
    } cases[] = {
        {R"("Id": "a", "Order": 7)", "a", 7},
        {R"("Id": "a", "Id": "b", "Order": 1, "Order": 9)", "b", 9},
        {R"("Id": "a", "Id": 3, "Order": 9, "Order": "1")", std::nullopt, 0},
        {R"("Id": 17, "Order": "3")", std::nullopt, 0},
        {R"("Id": null, "Order": 1.0)", std::nullopt, 0},
        {R"("Order": 1e2)", std::nullopt, 0},
        {R"("Order": 2147483647)", std::nullopt, 2147483647},
        {R"("Order": -2147483648)", std::nullopt, -2147483648},
        {R"("Order": 2147483648)", std::nullopt, 0},
        {R"("Order": -0)", std::nullopt, 0},
    };
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    for (const auto& c : cases) {
        const auto block = ReadOne(std::string(R"({"BlockType": "Quiz", )") + c.members + "}");
        const auto& unknown = AsUnknown(block);
        if (c.id)
            EXPECT_EQ(unknown.Id, c.id) << c.members;
        else
            EXPECT_TRUE(Guid::Parse(*unknown.Id).has_value()) << c.members << ": a new GUID text";
        EXPECT_EQ(unknown.Order, c.order) << c.members;

        // The tail is built from the block's own values, so a source Order of -0 must come out as
        // 0. The two counts then show that no source member was left further ahead in the text.
        const auto written = Compact(unknown);
        const auto tail = "\"Id\":\"" + *unknown.Id + "\",\"Order\":" + std::to_string(c.order) + "}";
        EXPECT_TRUE(written.ends_with(tail)) << written;
        EXPECT_EQ(count(written, "\"Id\":"), 1u) << written << ": every source Id gives way";
        EXPECT_EQ(count(written, "\"Order\":"), 1u) << written << ": every source Order gives way";
    }
}

// A default block starts from an empty object, so the output consists of just the two appended
// members. Setting OriginalBlockType adds no BlockType member.
TEST(UnknownBlocks, OneMadeInCodeHasOnlyIdAndOrder) {
    UnknownBlock block;
    EXPECT_EQ(block.BlockType(), "Unknown");
    EXPECT_EQ(block.RawJson, "{}");
    block.Id = "x";
    block.OriginalBlockType = "Text";
    EXPECT_EQ(block.BlockType(), "Unknown") << "whatever kind it names";
    EXPECT_EQ(Compact(block), R"({"Id":"x","Order":0})");
}

// The assignment stands outside the expectation, so it has to accept any text; the parse error may
// come only from writing. The samples are empty text, an unclosed object, a trailing comma, a
// comment and two values in a row.
TEST(UnknownBlocks, ASourceTextThatIsNoJsonValueCannotBeWritten) {
    for (const char* raw : {"", "{", "{\"a\":1,}", "// x\n{}", "1 2"}) {
        UnknownBlock block;
        block.RawJson = raw;
        EXPECT_THROW(Compact(block), Velmora::Core::JsonReadError) << raw;
    }
}
