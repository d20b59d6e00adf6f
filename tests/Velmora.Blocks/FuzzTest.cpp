/*
 * Feeds BlockSerializer with random texts and checks that reading and writing them neither throws
 * nor keeps changing the result. DocumentGenerator builds JSON-like text by recursion from
 * Document through Block, Member, Value and Object, and draws its choices from one seeded engine.
 * CheckOne takes one text, reads it, writes it and repeats the round trip until the output must
 * stand still. The test at the end passes each generated document to CheckOne as it is, damaged
 * once and damaged twice, and adds a string of raw bytes.
 */
#include "BlockTestSupport.h"

#include <Beschaedigung.h>
#include <Velmora.Core/JsonReader.h>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace Velmora::Blocks;

namespace {

// Random documents that look like block documents often enough to reach every reader: the real kinds
// and member names, GUID keys, numbers at the edges of their types, enumeration names, nesting.
class DocumentGenerator {
public:
    // The same seed replays the same documents within one build. The standard fixes the engine's
    // numbers but not how uniform_int_distribution maps them, so another standard library may give
    // other documents for the same seed.
    explicit DocumentGenerator(std::uint32_t seed) : random_(seed) {}

    std::string Document() {
        std::string out = "[";
        // Gives 0 to 6 entries, so the empty list "[]" occurs in about one document in seven.
        const auto count = Below(7);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                out += ", ";
            // One entry in eight is an arbitrary value where a block object belongs, so the reader
            // also meets null, numbers and arrays at the top level.
            out += Below(8) == 0 ? Value(2) : Block();
        }
        return out + "]";
    }

    /// The text cut short, a few bytes changed, inserted or removed.
    std::string Damaged(std::string text) {
        // JSON punctuation and number characters, which break the structure, plus bytes that break
        // the encoding: 0xFF occurs nowhere in UTF-8, and 0xC3 or 0x80 alone is an incomplete
        // sequence.
        static constexpr std::string_view Noise = "[]{}\",:\\ 0-.eE\xff\xc3\x80nt";
        // The callback draws from this generator's own engine, so the damage is repeatable from
        // the same seed as the documents.
        return Testhilfe::Beschaedigt(
            std::move(text), [this](std::size_t n) { return Below(n); }, Noise);
    }

    std::string Bytes() {
        // The length is 0 to 39 bytes, and each byte may take any value including NUL, so the text
        // need not be JSON or even UTF-8.
        std::string out(Below(40), '\0');
        for (auto& c : out)
            c = static_cast<char>(Below(256));
        return out;
    }

private:
    std::size_t Below(std::size_t n) {
        // For n = 0 the upper bound n - 1 would wrap round to the largest size_t, so zero is
        // answered without a draw.
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }

    template <std::size_t N> std::string_view Pick(const std::array<std::string_view, N>& pool) {
        return pool[Below(N)];
    }

    std::string Block() {
        static constexpr std::array<std::string_view, 24> Kinds{
            "Text",     "Heading", "Video",          "Image",      "ImageText",    "Gallery",
            "List",     "Form",    "DataDefinition", "Link",       "Table",        "ComparisonTable",
            "InfoCard", "Divider", "Spacer",         "Attachment", "Html",         "Button",
            "Quiz",     "text",    "Unknown",        "",           "MediaGallery", "Html "};
        std::string out = "{";
        const auto members = Below(6);
        // The loop below runs members + 1 times, and exactly one pass writes the kind. With
        // members = 3 and kindAt = 1 the order is member, BlockType, member, member, so a reader
        // cannot count on the kind coming first.
        const auto kindAt = Below(members + 1);
        for (std::size_t i = 0; i <= members; ++i) {
            if (i > 0)
                out += ", ";
            // One kind in ten is an arbitrary value, which may be no string at all. The pool
            // itself holds near misses such as "text" and "Html ", which differ from other entries
            // by case or a trailing blank.
            if (i == kindAt)
                out +=
                    "\"BlockType\": " + (Below(10) == 0 ? Value(1) : "\"" + std::string(Pick(Kinds)) + "\"");
            else
                out += Member(3);
        }
        return out + "}";
    }

    // Names are drawn independently, so an object can hold the same name twice, and a name is not
    // matched to a fitting value type. The depth is passed on unchanged; Value is what lowers it.
    std::string Member(int depth) {
        static constexpr std::array<std::string_view, 40> Names{
            "Id",           "Order",        "Content",     "Style",         "Text",
            "Level",        "SectionKey",   "Items",       "SubItems",      "LinkItem",
            "Title",        "KeepTitle",    "Type",        "Latitude",      "Coordinates",
            "MapHeight",    "ShowMap",      "Rows",        "Columns",       "Cells",
            "DecimalValue", "IntegerValue", "StringValue", "LinkItemValue", "SelectionItems",
            "Values",       "Html",         "ImageData",   "Data",          "Alignment",
            "Width",        "Height",       "FileSize",    "Groups",        "Definitions",
            "LeftItems",    "RightItems",   "ListStyle",   "IsChecked",     "Fremd"};
        return "\"" + std::string(Pick(Names)) + "\": " + Value(depth);
    }

    std::string Value(int depth) {
        // Several entries lie just outside an integer type: 2147483648 is one more than a signed
        // 32-bit integer holds, and 4294967297 is 2^32 + 1, which would turn into 1 if cut to 32
        // bits. 1e400 is too large for a double, and 1e-400 too small.
        static constexpr std::array<std::string_view, 16> Numbers{"0",
                                                                  "-0",
                                                                  "7",
                                                                  "1.5",
                                                                  "2.50",
                                                                  "-3E+2",
                                                                  "1e400",
                                                                  "1e-400",
                                                                  "2147483648",
                                                                  "-2147483649",
                                                                  "9223372036854775808",
                                                                  "79228162514264337593543950336",
                                                                  "4294967297",
                                                                  "1.0",
                                                                  "300",
                                                                  "12"};
        // These go between quotes without escaping, so an entry must already be valid inside a
        // JSON string; that is why the backslashes are doubled. The last literal is split because
        // the "e" would otherwise be read as a further hex digit of \x9f.
        static constexpr std::array<std::string_view, 20> Strings{"",
                                                                  "3",
                                                                  "+4",
                                                                  " 5",
                                                                  "Quote",
                                                                  "lowerAPLHA",
                                                                  "DecimalNumer",
                                                                  "Zitat",
                                                                  "right",
                                                                  "Coordinates",
                                                                  "00000000-0000-0000-0000-00000000000A",
                                                                  "00000000-0000-0000-0000-00000000000a",
                                                                  "AQID",
                                                                  "AQI",
                                                                  "\\u00e4\\n",
                                                                  "\\uD83D\\uDE00",
                                                                  "<p>&amp;</p>",
                                                                  "1.5E3",
                                                                  "Infinity",
                                                                  "Gr\xc3\xb6\xc3\x9f"
                                                                  "e"};
        // At depth 0 only choices 0 to 5 remain, all of them scalars, and this ends the recursion.
        // A block's member starts at depth 3, and each array or object inside it goes on with
        // depth - 1.
        const auto choice = Below(depth > 0 ? 9 : 6);
        switch (choice) {
        case 0:
            return "null";
        case 1:
            return Below(2) == 0 ? "true" : "false";
        case 2:
        case 3:
            return std::string(Pick(Numbers));
        case 4:
        case 5:
            return "\"" + std::string(Pick(Strings)) + "\"";
        case 6:
        case 7: {
            std::string out = "[";
            // The text starts as "[", so a size above 1 means that an element is already there and
            // a comma is due.
            for (auto n = Below(4); n > 0; --n)
                out += (out.size() > 1 ? ", " : "") + (Below(2) == 0 ? Value(depth - 1) : Object(depth - 1));
            return out + "]";
        }
        default:
            return Object(depth - 1);
        }
    }

    std::string Object(int depth) {
        std::string out = "{";
        for (auto n = Below(4); n > 0; --n) {
            if (out.size() > 1)
                out += ", ";
            // The long prefix has 35 characters and the added letter completes a 36-character
            // GUID; the short one gives a key such as "0000a". With just three letters to choose
            // from, the same key can come twice in one object.
            if (Below(4) == 0) // a cell key, or a name that only looks like one
                out += "\"" + std::string(Below(2) == 0 ? "00000000-0000-0000-0000-00000000000" : "0000") +
                       static_cast<char>('a' + Below(3)) + "\": " + Value(depth);
            else
                out += Member(depth);
        }
        return out + "}";
    }

    // Every draw advances this engine, so adding or removing a single draw changes all documents
    // that follow.
    std::mt19937 random_;
};

// Whatever the text, reading gives blocks and never fails, and what is read can be written. Writing and
// reading again settles within three rounds: an unknown block whose only fault was its "Id" or "Order"
// is written with sound ones and becomes known in the second round, its null texts are left out and come
// back as empty texts in the third, and from then on nothing changes.
void CheckOne(const std::string& text) {
    BlockList blocks;
    // A failed ASSERT leaves this function only, not the test that called it; the caller has to
    // ask HasFatalFailure.
    ASSERT_NO_THROW(blocks = BlockSerializer::Deserialize(text)) << text;
    for (const auto& block : blocks)
        ASSERT_NE(block, nullptr) << text;

    std::string first;
    ASSERT_NO_THROW(first = BlockSerializer::Serialize(blocks)) << text;
    // Deserialize is expected to accept any text and so would not reveal malformed output; the
    // JSON reader is asked directly.
    ASSERT_NO_THROW(Velmora::Core::ReadJson(first)) << first;
    const auto again = BlockSerializer::Deserialize(first);
    // A round trip may change what a block contains but must not lose or add one.
    ASSERT_EQ(again.size(), blocks.size()) << text;
    const auto second = BlockSerializer::Serialize(again);
    const auto third = BlockSerializer::Serialize(BlockSerializer::Deserialize(second));
    const auto fourth = BlockSerializer::Serialize(BlockSerializer::Deserialize(third));
    // The first and second texts may still differ for the reasons given above, so the comparison
    // starts with the third.
    ASSERT_EQ(third, fourth) << text;
}

} // namespace

TEST(BlockFuzz, RandomAndDamagedDocumentsGiveBlocksAndWarningsAndNeverFail) {
    BlockTest::WarningRecorder warnings; // whatever is reported; only that reading survives matters
    DocumentGenerator generate(20250612);
    std::size_t withBlocks = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto document = generate.Document();
        CheckOne(document);
        CheckOne(generate.Damaged(document));
        CheckOne(generate.Damaged(generate.Damaged(document)));
        CheckOne(generate.Bytes());
        // Counts the undamaged documents that gave at least one block.
        withBlocks += BlockSerializer::Deserialize(document).empty() ? 0 : 1;
        warnings.Take();
        if (HasFatalFailure())
            return;
    }
    // Without this bound the loop would also pass if every document were unreadable and gave an
    // empty list. As about one in seven is "[]" by design, roughly 857 of the 1000 is the most to
    // expect, and 650 leaves room below that.
    EXPECT_GT(withBlocks, 650u) << "the generator mostly writes readable documents";
}
