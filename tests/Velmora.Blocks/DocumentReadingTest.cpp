/*
 * Feeds small JSON texts to BlockSerializer::Deserialize and checks two results side by side: the
 * blocks that come back and the warnings raised on the way. Malformed JSON loses the whole
 * document, while a well-formed element that cannot be understood becomes an UnknownBlock and
 * leaves its neighbours alone. Warnings travel through one handler that BlockSerializer holds, so
 * a WarningRecorder has to be alive before the reading starts. The last tests write blocks back
 * and check that number, order and null entries hold.
 */
#include "BlockTestSupport.h"

#include <Velmora.Blocks/UnknownBlock.h>
#include <gtest/gtest.h>

using namespace Velmora::Blocks;
using BlockTest::DocumentWarning;
using BlockTest::NotRead;
using BlockTest::NotSupported;
using BlockTest::Unreadable;
using BlockTest::WarningRecorder;

namespace {

// Each block as its kind; an unknown one with its reason.
std::vector<std::string> Summary(const BlockList& blocks) {
    // Expects a list without null entries, because each pointer is dereferenced. Lists from
    // Deserialize meet this, as null elements are dropped there.
    std::vector<std::string> summary;
    for (const auto& block : blocks) {
        // The cast is tried first because an unknown block's BlockType says just "Unknown" and
        // would hide the reason. A missing reason shows as "Unknown()".
        if (const auto* unknown = dynamic_cast<const UnknownBlock*>(block.get()))
            summary.push_back("Unknown(" + unknown->Reason.value_or("") + ")");
        else
            summary.emplace_back(block->BlockType());
    }
    return summary;
}

} // namespace

TEST(BlockDocumentReading, EdgeCasesAndTheWarningsTheyRaise) {
    // Failures come in three sizes. Broken syntax gives no blocks and ends with DocumentWarning,
    // even if earlier elements were already read and reported. An unreadable element turns into an
    // unknown block whose reason names the path, as in $.Items[1].LinkItem.MapHeight, where index
    // 1 shows that the null entry before it is counted. An enumeration value that is no member
    // costs nothing but that value: the block stays and gets the default.
    const struct {
        const char* what;
        std::string text;
        // Empty for a blank text as well as for a broken one; the warnings column tells the two
        // apart.
        std::vector<std::string> blocks;
        // Compared in the order of reporting, so a warning about an element has to stand before
        // the one about the document. A lone surrogate in a kind's name appears here as U+FFFD,
        // the replacement character.
        std::vector<std::string> warnings;
    } cases[] = {
        {"empty text", "", {}, {}},
        {"white space", " \t\r\n ", {}, {}},
        {"white space beyond JSON's four", "\u00A0\u2003\v", {}, {}},
        {"the literal null", " null ", {}, {}},
        {"an empty array", "[ ]", {}, {}},
        {"an object instead of an array", R"({"BlockType": "Text"})", {}, {DocumentWarning}},
        {"a number instead of an array", "42", {}, {DocumentWarning}},
        {"an unclosed array", R"([{"BlockType": "Text"})", {}, {DocumentWarning}},
        {"a trailing comma", R"([{"BlockType": "Text"},])", {}, {DocumentWarning}},
        {"a comment", "[/* x */]", {}, {DocumentWarning}},
        {"text after the array", "[] []", {}, {DocumentWarning}},
        {"text after null", "null x", {}, {DocumentWarning}},
        {"a missing comma", R"([{"BlockType": "Text"} {"BlockType": "Text"}])", {}, {DocumentWarning}},
        {"invalid UTF-8 in a block",
         "[{\"BlockType\": \"Text\", \"Content\": \"\xff\"}]",
         {},
         {DocumentWarning}},
        {"a failure after a block: what it reported stays reported",
         R"([{"BlockType": "Quiz"}, {"BlockType": ])",
         {},
         {NotSupported("Quiz", "Unbekannter Blocktyp"), DocumentWarning}},
        {"null elements are dropped silently", R"([null, {"BlockType": "Text"}, null])", {"Text"}, {}},
        {"an element that is no object",
         "[42]",
         {"Unknown(Kein JSON-Objekt)"},
         {NotRead("Kein JSON-Objekt")}},
        {"an array element", "[[]]", {"Unknown(Kein JSON-Objekt)"}, {NotRead("Kein JSON-Objekt")}},
        {"the kind's name in lower case",
         R"([{"blocktype": "Text"}])",
         {"Unknown(BlockType fehlt)"},
         {NotRead("BlockType fehlt")}},
        {"a kind that is a number",
         R"([{"BlockType": 1}])",
         {"Unknown(BlockType fehlt)"},
         {NotRead("BlockType fehlt")}},
        {"a kind that is null",
         R"([{"BlockType": null}])",
         {"Unknown(BlockType fehlt)"},
         {NotRead("BlockType fehlt")}},
        {"a kind in lower case",
         R"([{"BlockType": "text"}])",
         {"Unknown(Unbekannter Blocktyp)"},
         {NotSupported("text", "Unbekannter Blocktyp")}},
        {"a kind with white space",
         R"([{"BlockType": " Text"}])",
         {"Unknown(Unbekannter Blocktyp)"},
         {NotSupported(" Text", "Unbekannter Blocktyp")}},
        {"the class name instead of the kind",
         R"([{"BlockType": "MediaGallery"}])",
         {"Unknown(Unbekannter Blocktyp)"},
         {NotSupported("MediaGallery", "Unbekannter Blocktyp")}},
        {"the kind of the unknown block",
         R"([{"BlockType": "Unknown"}])",
         {"Unknown(Unbekannter Blocktyp)"},
         {NotSupported("Unknown", "Unbekannter Blocktyp")}},
        {"the kind after the members", R"([{"Content": "a", "BlockType": "Text"}])", {"Text"}, {}},
        {"the last of two kinds decides",
         R"([{"BlockType": "Quiz", "BlockType": "Heading"}])",
         {"Heading"},
         {}},
        {"an escaped kind", R"([{"BlockType": "T\u0065xt"}])", {"Text"}, {}},
        {"an escaped member name",
         R"([{"BlockType": "Heading", "\u004Cevel": 1.5}])",
         {"Unknown(Der Wert ist keine ganze Zahl im 32-Bit-Bereich (Pfad: $.Level))"},
         {Unreadable("Heading")}},
        {"an unreadable member of a known kind",
         R"([{"BlockType": "Text", "Order": 1.5, "Id": "x"}])",
         {"Unknown(Der Wert ist keine ganze Zahl im 32-Bit-Bereich (Pfad: $.Order))"},
         {Unreadable("Text")}},
        {"an unreadable nested member",
         R"([{"BlockType": "List", "Items": [null, {"LinkItem": {"MapHeight": true}}]}])",
         {"Unknown(Der Wert ist keine ganze Zahl im 32-Bit-Bereich (Pfad: $.Items[1].LinkItem.MapHeight))"},
         {Unreadable("List")}},
        {"a failure stays in its block",
         R"([{"BlockType": "Spacer", "Height": "hoch"}, {"BlockType": "Divider"}])",
         {"Unknown(Der Wert ist keine ganze Zahl im 32-Bit-Bereich (Pfad: $.Height))", "Divider"},
         {Unreadable("Spacer")}},
        // An escaped surrogate without its partner is no character: that block alone is lost.
        {"a lone surrogate escape in a block's text",
         R"([{"BlockType": "Heading", "Content": "a"}, {"BlockType": "Text", "Content": "x\ud800y"},)"
         R"( {"BlockType": "Divider"}])",
         {"Heading", "Unknown(Escape eines einzelnen Surrogats)", "Divider"},
         {Unreadable("Text")}},
        {"a low half alone, in a nested member",
         R"([{"BlockType": "List", "Items": [{"Text": "\uDC00"}]}, {"BlockType": "Text"}])",
         {"Unknown(Escape eines einzelnen Surrogats)", "Text"},
         {Unreadable("List")}},
        {"a high half followed by no low half",
         R"([{"BlockType": "Text", "Content": "\ud800\u0041"}, {"BlockType": "Text"}])",
         {"Unknown(Escape eines einzelnen Surrogats)", "Text"},
         {Unreadable("Text")}},
        {"a lone surrogate escape in the kind",
         R"([{"BlockType": "Text\ud800"}, {"BlockType": "Text"}])",
         {"Unknown(Escape eines einzelnen Surrogats)", "Text"},
         {Unreadable("Text\uFFFD")}},
        {"a lone surrogate escape in an element that is no object",
         R"(["\ud800", {"BlockType": "Text"}])",
         {"Unknown(Escape eines einzelnen Surrogats)", "Text"},
         {NotRead("Escape eines einzelnen Surrogats")}},
        {"a surrogate pair is one character",
         R"([{"BlockType": "Text", "Content": "\ud83d\ude00"}])",
         {"Text"},
         {}},
        {"a lone surrogate escape beside malformed JSON: the document fails",
         R"([{"BlockType": "Text", "Content": "\ud800"}, {"BlockType": ])",
         {},
         {Unreadable("Text"), DocumentWarning}},
        {"an enumeration name that is no member",
         R"([{"BlockType": "Text", "Style": "Zitat"}])",
         {"Text"},
         {"Unbekannter Wert 'Zitat' für TextStyle - Standardwert verwendet"}},
        {"an enumeration number that is no member",
         R"([{"BlockType": "Text", "Style": 7}])",
         {"Text"},
         {"Unbekannter Zahlenwert für TextStyle - Standardwert verwendet"}},
    };
    for (const auto& c : cases) {
        // Made inside the loop: its constructor installs the handler, and its destructor removes
        // it before the next row installs its own. No warning can leak from one row into another.
        WarningRecorder warnings;
        EXPECT_EQ(Summary(BlockSerializer::Deserialize(c.text)), c.blocks) << c.what;
        EXPECT_EQ(warnings.Take(), c.warnings) << c.what;
    }
}

TEST(BlockDocumentReading, ReadingTakesTheTextWithoutAnyHandlerInstalled) {
    // Removed explicitly, so the test does not depend on what ran before it. Both a failed
    // document and an unknown kind would raise a warning, and reading must cope with having
    // nowhere to send it.
    BlockSerializer::SetWarningHandler(nullptr);
    EXPECT_TRUE(BlockSerializer::Deserialize("{").empty());
    // The unknown kind still counts as a block, whether or not its warning is heard.
    EXPECT_EQ(BlockSerializer::Deserialize(R"([{"BlockType": "Quiz"}])").size(), 1u);
}

TEST(BlockDocumentReading, TheFailuresComeWithTheWarningsThatNeedThem) {
    WarningRecorder warnings;
    // The returned blocks are ignored, since the interest is in the failure object passed along
    // with the warning.
    BlockSerializer::Deserialize(R"([{"BlockType": "Heading", "Level": "zwei"}])");
    // Failures leaves the record in place, unlike Take. It holds one entry per warning, so a
    // single element also proves that a single warning came.
    EXPECT_EQ(warnings.Failures(),
              std::vector<std::string>{"Der Wert ist keine ganze Zahl im 32-Bit-Bereich (Pfad: $.Level)"});
    // Called for its side effect: Take empties the failure texts too, so the next count covers the
    // second reading alone.
    warnings.Take();
    BlockSerializer::Deserialize("[{");
    // The size is asserted because the next line indexes the first entry. The text itself is not
    // pinned, just that there is one.
    ASSERT_EQ(warnings.Failures().size(), 1u);
    EXPECT_FALSE(warnings.Failures()[0].empty()) << "the reader's own message";
}

TEST(BlockDocumentReading, WritingBackKeepsNumberAndOrderOfTheBlocks) {
    // Five elements give four blocks: the null disappears, while the number 7 is kept as an
    // unknown block between Divider and Quiz.
    const std::string text = R"([{"BlockType": "Divider", "Id": "1"}, null, 7,
                                 {"BlockType": "Quiz", "Id": "3"},
                                 {"BlockType": "Spacer", "Id": "4", "Order": -2}])";
    const auto blocks = BlockSerializer::Deserialize(text);
    // Reads the written text again, so a block lost or moved in either direction shifts the
    // indexes checked below.
    const auto again = BlockSerializer::Deserialize(BlockSerializer::Serialize(blocks));
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0]->Id, "1");
    EXPECT_EQ(again[1]->BlockType(), "Unknown");
    // An unknown kind still exposes its Id, although its other members are not interpreted.
    EXPECT_EQ(again[2]->Id, "3");
    // Order is carried as data: the last block keeps -2 although it stands at index 3, so nothing
    // renumbers the list by position.
    EXPECT_EQ(again[3]->Order, -2);
}

TEST(BlockDocumentReading, AListWithANullEntryIsWrittenWithNull) {
    BlockList blocks;
    // Reading drops null elements, so the empty pointer has to be put in by hand. Writing keeps
    // its place as null instead of skipping it or dereferencing it.
    blocks.push_back(nullptr);
    // Documents are written with CRLF and two spaces of indentation, unlike the one-line form of
    // Compact. An empty list stays on one line.
    EXPECT_EQ(BlockSerializer::Serialize(blocks), "[\r\n  null\r\n]");
    EXPECT_EQ(BlockSerializer::Serialize({}), "[]");
}
