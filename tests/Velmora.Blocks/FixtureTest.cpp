/*
 * Runs the reader and writer over stored documents: one with all kinds, one with unknown and odd
 * elements, and several broken ones. The central check is the round trip, where Deserialize
 * followed by Serialize has to reproduce a stored text exactly. A WarningRecorder captures what is
 * reported and must exist before the reading it observes. The last two tests cover the nesting
 * limit and reading on several threads that share one warning handler.
 */
#include "BlockTestSupport.h"

#include <Velmora.Blocks/HtmlBlock.h>
#include <Velmora.Blocks/LinkBlocks.h>
#include <Velmora.Blocks/ListBlocks.h>
#include <Velmora.Blocks/MediaBlocks.h>
#include <Velmora.Blocks/SimpleBlocks.h>
#include <Velmora.Blocks/TableBlocks.h>
#include <Velmora.Blocks/UnknownBlock.h>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace Velmora::Blocks;
using BlockTest::DocumentWarning;
using BlockTest::Fixture;
using BlockTest::NotRead;
using BlockTest::NotSupported;
using BlockTest::Unreadable;
using BlockTest::WarningRecorder;

TEST(BlockFixtures, AllEighteenKindsReadWithoutWarningAndWriteBackByteForByte) {
    WarningRecorder warnings;
    const auto text = Fixture("all-kinds.json");
    const auto blocks = BlockSerializer::Deserialize(text);
    EXPECT_EQ(warnings.Take(), std::vector<std::string>{});

    // A set drops duplicates, so 18 blocks together with 18 distinct names mean that no kind is
    // repeated or missing.
    std::set<std::string_view> kinds;
    for (const auto& block : blocks)
        kinds.insert(block->BlockType());
    EXPECT_EQ(blocks.size(), 18u);
    EXPECT_EQ(kinds.size(), 18u) << "each kind once";
    EXPECT_FALSE(kinds.contains("Unknown"));

    // The stored file must itself be in the writer's form, including CRLF and indentation. An
    // editor that changes its line endings would break this comparison.
    EXPECT_EQ(BlockSerializer::Serialize(blocks), text);
}

TEST(BlockFixtures, AllKindsHoldWhatTheDocumentSays) {
    const auto blocks = BlockSerializer::Deserialize(Fixture("all-kinds.json"));
    // The blocks below are picked by position, so reordering the stored document means changing
    // the indexes here. A wrong kind at an index makes the reference cast throw std::bad_cast.
    ASSERT_EQ(blocks.size(), 18u);
    const auto& text = dynamic_cast<const TextBlock&>(*blocks[1]);
    EXPECT_EQ(text.Content, "<p>Grüße aus der <b>Apotheke</b>, 1+1=2</p>") << "escapes decoded";
    EXPECT_EQ(text.Style, TextStyle::Quote);

    const auto& image = dynamic_cast<const ImageBlock&>(*blocks[3]);
    EXPECT_EQ(image.ImageData, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

    const auto& gallery = dynamic_cast<const MediaGalleryBlock&>(*blocks[5]);
    ASSERT_EQ(gallery.Items->size(), 3u);
    // Within a gallery a null entry keeps its place as an empty optional, while a null in the
    // document array is dropped.
    EXPECT_FALSE((*gallery.Items)[1].has_value());
    EXPECT_EQ((*gallery.Items)[2]->Data, std::vector<std::uint8_t>{})
        << "the empty string is an empty byte array";

    const auto& list = dynamic_cast<const ListBlock&>(*blocks[6]);
    // The first sub-item of the first list item. Lists and entries are optionals dereferenced
    // without a check, so the stored document must really contain them.
    const auto& second = *(*(*list.Items)[0]->SubItems)[0];
    EXPECT_EQ(second.SubItemStyle, ListStyle::LowerAplha);
    EXPECT_TRUE(second.LinkItem->KeepTitle);
    EXPECT_EQ((*second.SubItems)[0]->SubItemStyle, ListStyle::UpperAplha);

    const auto& form = dynamic_cast<const FormBlock&>(*blocks[7]);
    EXPECT_FALSE((*form.Items)[0]->Caption.has_value());

    const auto& link = dynamic_cast<const LinkBlock&>(*blocks[9]);
    EXPECT_EQ(link.LinkItem->Coordinates(), (std::vector<double>{48.5, 9.25}));

    const auto& table = dynamic_cast<const TableBlock&>(*blocks[10]);
    EXPECT_EQ((*table.Columns)[1]->Type, TableColumnType::DecimalNumer);
    const auto& cells = *(*table.Rows)[0]->Cells;
    // Cells are keyed by Guid. Find gives a null pointer for a missing key, and for a key whose
    // value is null a pointer to an empty optional.
    const auto* amount = cells.Find(*Guid::Parse("00000000-0000-4000-8000-000000000002"));
    ASSERT_NE(amount, nullptr);
    // The trailing zero survives, which a double could not preserve: 2.50 and 2.5 would be the
    // same number.
    EXPECT_EQ((*amount)->DecimalValue.ToString(), "2.50");
    const auto* stray = cells.Find(*Guid::Parse("00000000-0000-4000-8000-0000000000FF"));
    ASSERT_NE(stray, nullptr) << "a cell of no column is kept";
    EXPECT_FALSE(stray->has_value());

    const auto& attachment = dynamic_cast<const AttachmentBlock&>(*blocks[15]);
    // Larger than 4294967295, so a size kept in 32 bits would fail here.
    EXPECT_EQ(attachment.FileSize, 5'000'000'000);

    const auto& html = dynamic_cast<const HtmlBlock&>(*blocks[16]);
    ASSERT_NE(html.Values.Find("DOSIS"), nullptr) << "field names ignore case";
    EXPECT_EQ(*html.Values.Find("DOSIS"), "2 Tabletten");
    // The field exists with a null value, which differs from a field that is absent: Find returns
    // a pointer, and what it points to is nullopt.
    EXPECT_EQ(*html.Values.Find("beginn"), std::nullopt);

    EXPECT_EQ(blocks[17]->Order, -1);
}

TEST(BlockFixtures, UnknownKindsAndOddMembersAreKeptAndReported) {
    WarningRecorder warnings;
    const auto blocks = BlockSerializer::Deserialize(Fixture("unknown-and-odd.json"));
    // Listed in the order of reporting. "Zickzack" concerns one value of a block that is otherwise
    // read, whereas the other entries belong to blocks kept as unknown.
    const std::vector<std::string> expected{
        NotSupported("Quiz", "Unbekannter Blocktyp"),
        NotRead("Kein JSON-Objekt"),
        NotRead("Kein JSON-Objekt"),
        Unreadable("Heading"),
        NotRead("BlockType fehlt"),
        NotSupported("Zukunft", "Unbekannter Blocktyp"),
        NotSupported("MediaGallery", "Unbekannter Blocktyp"),
        NotRead("BlockType fehlt"),
        "Unbekannter Wert 'Zickzack' für DividerStyle - Standardwert verwendet",
        NotSupported("Unknown", "Unbekannter Blocktyp"),
    };
    EXPECT_EQ(warnings.Take(), expected);
    ASSERT_EQ(blocks.size(), 12u) << "null elements are dropped";

    // Source and written form are separate files because writing may change the layout of the
    // source. Reading the written form again must change nothing more.
    const auto written = Fixture("unknown-and-odd.written.json");
    EXPECT_EQ(BlockSerializer::Serialize(blocks), written);
    EXPECT_EQ(BlockSerializer::Serialize(BlockSerializer::Deserialize(written)), written)
        << "the written form reads back to itself";
}

TEST(BlockFixtures, BrokenDocumentsGiveNoBlocksAndOneWarning) {
    const struct {
        const char* file;
        std::vector<std::string> warnings;
    } cases[] = {
        {"broken-object.json", {DocumentWarning}},
        {"broken-unclosed.json", {DocumentWarning}},
        {"broken-trailing-comma.json", {DocumentWarning}},
        {"broken-too-deep.json", {DocumentWarning}},
        {"broken-late.json", {NotSupported("Quiz", "Unbekannter Blocktyp"), DocumentWarning}},
    };
    for (const auto& c : cases) {
        WarningRecorder warnings;
        EXPECT_TRUE(BlockSerializer::Deserialize(Fixture(c.file)).empty()) << c.file;
        EXPECT_EQ(warnings.Take(), c.warnings) << c.file;
    }
}

TEST(BlockFixtures, SixtyFourLevelsAreTheLimitWithTheDocumentArrayCounted) {
    const auto document = [](int levelsInsideTheBlock) {
        // One level goes to the block object itself, the rest to nested arrays. For 63 that is 62
        // arrays plus the object plus the document array, 64 in total; passing 64 gives 65. The
        // argument must be at least 1, or the conversion to size_t would wrap round.
        const auto n = static_cast<std::size_t>(levelsInsideTheBlock - 1);
        return R"([{"BlockType": "Quiz", "Tief": )" + std::string(n, '[') + std::string(n, ']') + "}]";
    };
    WarningRecorder warnings;
    const auto blocks = BlockSerializer::Deserialize(document(63));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NO_THROW(BlockSerializer::Serialize(blocks)) << "the kept source text is written back";
    // Discards the warning about the kind "Quiz", so that the check at the end sees the second
    // document alone.
    warnings.Take();
    EXPECT_TRUE(BlockSerializer::Deserialize(document(64)).empty());
    EXPECT_EQ(warnings.Take(), std::vector<std::string>{DocumentWarning});
}

TEST(BlockFixtures, DocumentsAreReadOnSeveralThreadsAtOnce) {
    const auto text = Fixture("unknown-and-odd.json");
    const auto written = Fixture("unknown-and-odd.written.json");
    WarningRecorder warnings;
    // The threads just count differences, and the main thread judges the total after the joins.
    // The counter is atomic because several threads may raise it at once.
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                if (BlockSerializer::Serialize(BlockSerializer::Deserialize(text)) != written)
                    ++mismatches;
        });
    // Joining has to come before the checks: the threads use local variables by reference, and the
    // warnings are complete only when all have finished.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
    // Four threads read the document 25 times with ten warnings each, 1000 in all. Their order is
    // left open, since threads may interleave.
    EXPECT_EQ(warnings.Take().size(), 4u * 25u * 10u) << "every warning reaches the one handler";
}
