/*
 * Pins down the block model apart from whole documents: the exact JSON of new blocks and items,
 * how their ids are drawn, which members may be left out, and what the writer refuses. Blocks are
 * written through Compact and items through ItemJson, and the text is compared character by
 * character, so a changed default or member order shows up here. Ids are random at construction,
 * which is why the tests set a fixed one before comparing text. The rest covers GUID parsing, the
 * case-blind template values, equality and the printable form.
 */
#include "BlockTestSupport.h"

#include <Velmora.Blocks/BlockJson.h>
#include <Velmora.Blocks/HtmlBlock.h>
#include <Velmora.Blocks/LinkBlocks.h>
#include <Velmora.Blocks/ListBlocks.h>
#include <Velmora.Blocks/MediaBlocks.h>
#include <Velmora.Blocks/SimpleBlocks.h>
#include <Velmora.Blocks/TableBlocks.h>
#include <Velmora.Blocks/UnknownBlock.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace Velmora::Blocks;
using BlockTest::Compact;
using BlockTest::DefaultLink;

namespace {

// Parse returns an optional that is dereferenced unchecked, so this text has to stay a valid GUID.
// GText must spell the same value in lower case, since that is how a Guid is written.
const Guid G = *Guid::Parse("00000000-0000-0000-0000-00000000000a");
const std::string GText = "00000000-0000-0000-0000-00000000000a";

// Writes one item without a block around it. The type of T selects the BlockJson::Write overload,
// and Take hands over the finished text.
template <typename T> std::string ItemJson(const T& item) {
    Velmora::Core::JsonWriter writer;
    BlockJson::Write(writer, item);
    return writer.Take();
}

// Replaces the GUID drawn by the constructor with "B", since a random id could not stand in an
// expected text. Returning the base pointer lets every instantiation fit the same std::function
// type in the case table.
template <typename T> std::unique_ptr<ContentBlock> New() {
    auto block = std::make_unique<T>();
    block->Id = "B";
    return block;
}

} // namespace

TEST(BlockModel, NewBlocksOfEveryKindAreWrittenWithTheirDefaultsInMemberOrder) {
    const struct {
        // A factory rather than a finished block, so the row is built first and the block is
        // constructed inside the loop.
        std::function<std::unique_ptr<ContentBlock>()> make;
        std::string written;
    } cases[] = {
        {New<TextBlock>, R"({"BlockType":"Text","Content":"","Style":"Normal","Id":"B","Order":0})"},
        {New<HeadingBlock>, R"({"BlockType":"Heading","Text":"","Level":2,"Id":"B","Order":0})"},
        {New<VideoBlock>,
         R"({"BlockType":"Video","VideoUrl":"","Caption":"","Alignment":"Center","Width":10,"Id":"B",)"
         R"("Order":0})"},
        {New<ImageBlock>,
         R"({"BlockType":"Image","ImageUrl":"","ImageMimeType":"","Caption":"","Alignment":"Center",)"
         R"("Width":100,"Id":"B","Order":0})"},
        {New<ImageTextBlock>, R"({"BlockType":"ImageText","ImageUrl":"","ImageMimeType":"","Text":"",)"
                              R"("ImagePosition":"Left","ImageWidth":20,"Id":"B","Order":0})"},
        {New<MediaGalleryBlock>, R"({"BlockType":"Gallery","Items":[],"Id":"B","Order":0})"},
        {New<ListBlock>, R"({"BlockType":"List","Items":[],"Style":"Disc","Id":"B","Order":0})"},
        {New<FormBlock>, R"({"BlockType":"Form","Items":[],"Id":"B","Order":0})"},
        {New<DataDefinitionBlock>,
         R"({"BlockType":"DataDefinition","Style":"Normal","Groups":[],"Id":"B","Order":0})"},
        {New<LinkBlock>, R"({"BlockType":"Link","LinkItem":)" + DefaultLink + R"(,"Id":"B","Order":0})"},
        {New<TableBlock>,
         R"({"BlockType":"Table","Columns":[],"Rows":[],"ShowHeader":true,"Id":"B","Order":0})"},
        {New<ComparisonTableBlock>,
         R"({"BlockType":"ComparisonTable","LeftColumnTitle":"Links","RightColumnTitle":"Rechts",)"
         R"("ShowHeader":true,"ListStyle":"Disc","Rows":[],"Id":"B","Order":0})"},
        {New<InfoCardBlock>,
         R"({"BlockType":"InfoCard","Title":"","Content":"","Type":"Info","Id":"B","Order":0})"},
        {New<DividerBlock>, R"({"BlockType":"Divider","Style":"Solid","Id":"B","Order":0})"},
        {New<SpacerBlock>, R"({"BlockType":"Spacer","Height":20,"Id":"B","Order":0})"},
        {New<AttachmentBlock>,
         R"({"BlockType":"Attachment","FileName":"","FileUrl":"","FileType":"","FileSize":0,)"
         R"("Description":"","Id":"B","Order":0})"},
        {New<HtmlBlock>, R"({"BlockType":"Html","Html":"","Id":"B","Order":0})"},
        {New<ButtonBlock>,
         R"({"BlockType":"Button","LinkItem":)" + DefaultLink + R"(,"Alignment":"Left","Id":"B","Order":0})"},
    };
    for (const auto& c : cases) {
        const auto block = c.make();
        // A block's own members come first and the base members Id and Order last, after the
        // leading BlockType. A member inserted elsewhere changes the text and fails here.
        EXPECT_EQ(Compact(*block), c.written);
        // What is written reads back as the same kind, with the same members.
        EXPECT_EQ(Compact(*BlockTest::ReadOne(c.written)), c.written);
    }
}

TEST(BlockModel, NewItemsAreWrittenWithTheirDefaults) {
    // Takes the item by value, so a temporary can be passed and its random Id overwritten.
    // LinkItem, GalleryItem and TableCell write no Id and therefore go straight to ItemJson.
    const auto withId = [](auto item) {
        item.Id = G;
        return ItemJson(item);
    };
    // Opens the object and ends with a comma, so each expectation continues with the second member
    // and has to supply the closing brace itself.
    const std::string id = R"({"Id":")" + GText + R"(",)";
    EXPECT_EQ(ItemJson(LinkItem{}), DefaultLink);
    EXPECT_EQ(ItemJson(GalleryItem{}), R"({"Type":"Image","Url":"","MimeType":"","Caption":""})");
    EXPECT_EQ(withId(ListItem{}), id +
                                      R"("Text":"","Icon":"","SubItems":[],"SubItemStyle":"Circle",)"
                                      R"("IsChecked":false,"IsLink":false,"LinkItem":)" +
                                      DefaultLink + "}");
    EXPECT_EQ(withId(FormItem{}), id + R"("Text":"","IsLink":false,"LinkItem":)" + DefaultLink + "}")
        << "a new caption is null and left out";
    EXPECT_EQ(withId(DataDefinitionGroup{}), id + R"("Term":"","TermIcon":"","Definitions":[]})");
    EXPECT_EQ(withId(DataDefinitionItem{}),
              id + R"("Text":"","Icon":"","IsLink":false,"LinkItem":)" + DefaultLink + "}");
    EXPECT_EQ(withId(TableColumn{}),
              id + R"("Name":"","Type":"Text","Width":0,"SelectionItems":[],"DecimalFormat":"G"})");
    EXPECT_EQ(withId(TableCellSelectionItem{}), id + R"("Text":""})");
    EXPECT_EQ(withId(TableRow{}), id + R"("Cells":{}})");
    EXPECT_EQ(ItemJson(TableCell{}),
              R"({"DecimalValue":0,"IntegerValue":0,"LinkItemValue":)" + DefaultLink + "}");
    EXPECT_EQ(withId(ComparisonTableRow{}), id + R"("LeftItems":[],"RightItems":[]})");
    EXPECT_EQ(withId(ComparisonListItem{}),
              id + R"("Text":"","Icon":"","IsLink":false,"LinkItem":)" + DefaultLink + "}");
}

TEST(BlockModel, EveryNewBlockAndItemDrawsItsOwnGuid) {
    const TextBlock a;
    const TextBlock b;
    // The ids are optional texts and are dereferenced below, so the test must stop here if one is
    // missing.
    ASSERT_TRUE(a.Id && b.Id);
    EXPECT_NE(*a.Id, *b.Id);
    for (const auto& id : {*a.Id, *b.Id}) {
        ASSERT_EQ(id.size(), 36u);
        for (std::size_t i = 0; i < id.size(); ++i) {
            // Hyphens at 8, 13, 18 and 23 split the text into groups of 8, 4, 4, 4 and 12 digits:
            // 32 digits and 4 hyphens make 36 characters. The digits must be lower case.
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(id[i], '-') << id;
            else
                EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
        }
    }
    // Items hold a Guid value instead of text, so two temporaries can be compared directly.
    EXPECT_NE(ListItem{}.Id, ListItem{}.Id);
    EXPECT_NE(TableColumn{}.Id, TableColumn{}.Id);

    // An entry read without "Id" is constructed first, so it gets a new GUID on every reading.
    const auto read = [] {
        const auto block = BlockTest::ReadOne(R"({"BlockType":"List","Items":[{}]})");
        return (*dynamic_cast<const ListBlock&>(*block).Items)[0]->Id;
    };
    EXPECT_NE(read(), read());
}

TEST(BlockModel, GuidTextsAreExactly36CharactersReadInEitherCase) {
    const auto guid = Guid::Parse("ABCDEF01-2345-6789-ABCD-EF0123456789");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->ToString(), "abcdef01-2345-6789-abcd-ef0123456789");
    EXPECT_EQ(Guid::Parse("abcdef01-2345-6789-abcd-ef0123456789"), guid);
    // Length alone does not decide: the braced text, the one with an underscore, the one ending in
    // "g" and the one with a shifted hyphen all have 36 characters and still fail. The others have
    // 0, 35, 37 and 32.
    for (const char* falsch : {
             "",
             "abcdef01-2345-6789-abcd-ef012345678",
             "abcdef01-2345-6789-abcd-ef01234567890",
             "{abcdef01-2345-6789-abcd-ef01234567}",
             "abcdef0123456789abcdef0123456789",
             "abcdef01-2345-6789-abcd_ef0123456789",
             "abcdef01-2345-6789-abcd-ef012345678g",
             "abcdef012-345-6789-abcd-ef0123456789",
         })
        EXPECT_FALSE(Guid::Parse(falsch)) << falsch;
    // Index 14 is the first digit of the third group and holds the version. Index 19 opens the
    // fourth group, where the two variant bits 10 leave only 8, 9, a or b.
    const auto fresh = Guid::New().ToString();
    EXPECT_EQ(fresh[14], '4') << "version 4";
    EXPECT_NE(std::string("89ab").find(fresh[19]), std::string::npos) << "RFC 4122 variant";
}

TEST(BlockModel, OptionalMembersStandWhereTheirOrderSays) {
    HeadingBlock heading;
    heading.Id = "B";
    // Unset, the key is missing from the text of a new heading; once set, it stands between Level
    // and Id.
    heading.SectionKey = "dosis";
    EXPECT_EQ(Compact(heading),
              R"({"BlockType":"Heading","Text":"","Level":2,"SectionKey":"dosis","Id":"B","Order":0})");

    LinkItem link;
    // KeepTitle is absent from a new link's text and appears after Title once set. Coordinates is
    // derived from Latitude and Longitude, so setting those two is enough to change all three
    // members.
    link.KeepTitle = true;
    link.Latitude = 48.5;
    link.Longitude = 9.25;
    const auto written = ItemJson(link);
    EXPECT_TRUE(written.starts_with(R"({"Title":"","KeepTitle":true,"Description":"")")) << written;
    EXPECT_TRUE(written.find(R"("Latitude":48.5,"Longitude":9.25,"Coordinates":[48.5,9.25],)") !=
                std::string::npos)
        << written;

    auto coordinates = link.Coordinates();
    coordinates[0] = 1;
    EXPECT_EQ(link.Latitude, 48.5) << "the pair is a new array, not the item's storage";

    TextBlock text;
    // A reset optional drops its member, whereas the default empty Content is written as "". Null
    // and empty are therefore different states. Order is no optional and is written in any case.
    text.Id.reset();
    text.Content.reset();
    text.Order = 4;
    EXPECT_EQ(Compact(text), R"({"BlockType":"Text","Style":"Normal","Order":4})");
}

TEST(BlockModel, WritingFailsOnWhatJsonCannotHold) {
    LinkBlock link;
    // JSON has no notation for NaN or infinity, so the writer throws instead of producing text
    // that no reader would accept.
    link.LinkItem->Latitude = std::nan("");
    EXPECT_THROW(Compact(link), Velmora::Core::JsonWriteError);
    link.LinkItem->Latitude = INFINITY;
    EXPECT_THROW(Compact(link), Velmora::Core::JsonWriteError);

    // Claims the kind "Text" without being a TextBlock. The writer must go by the C++ type,
    // because it could not find a text block's members in this object.
    struct Fremd final : ContentBlock {
        std::string_view BlockType() const override { return "Text"; }
    };
    EXPECT_THROW(Compact(Fremd{}), UnsupportedBlockType) << "its kind text does not make it a text block";
}

TEST(BlockModel, AnEnumerationValueThatIsNoMemberIsWrittenAsItsDigits) {
    TextBlock text;
    text.Id = "B";
    // The cast produces a value without an enumerator. It is written as the string "7", and
    // reading that back must still give a text block, not an unknown one.
    text.Style = static_cast<TextStyle>(7);
    EXPECT_EQ(Compact(text), R"({"BlockType":"Text","Content":"","Style":"7","Id":"B","Order":0})");
    EXPECT_EQ(BlockTest::ReadOne(Compact(text))->BlockType(), "Text") << "and reads back with a warning";
}

TEST(BlockModel, TemplateValuesIgnoreTheCaseOfTheirNames) {
    HtmlBlock block;
    // Four calls leave three entries: "dosis" meets "Dosis" and replaces its value, while the
    // first spelling and position stay. A key set to nullopt counts as an entry of its own.
    block.Values.Set("Dosis", "1");
    block.Values.Set("Menge", std::nullopt);
    block.Values.Set("dosis", "2");
    block.Values.Set("Größe", "3");
    ASSERT_EQ(block.Values.size(), 3u);
    EXPECT_EQ(block.Values.begin()->first, "Dosis") << "the key as first written";
    EXPECT_EQ(*block.Values.Find("DOSIS"), "2") << "the later value";
    // Case folding reaches beyond ASCII, so Ö matches ö, while ß stands for itself.
    EXPECT_NE(block.Values.Find("GRÖßE"), nullptr);
    EXPECT_EQ(block.Values.Find("GRÖSSE"), nullptr) << "a character maps to one character, never to two";
}

TEST(BlockModel, BlocksAreRecordsWithAPrintableForm) {
    TextBlock a;
    a.Id = "B";
    // The copy shares the Id, which makes the two equal. Two separately constructed blocks would
    // already differ by their GUIDs.
    auto b = a;
    EXPECT_EQ(a, b);
    b.Order = 1;
    EXPECT_NE(a, b) << "the base members count";
    EXPECT_EQ(Velmora::Core::ToPrintable(a),
              "TextBlock { BlockType = Text, Content = , Style = Normal, Id = B, Order = 0 }");
    TableRow row;
    row.Id = G;
    // The cell collection is printed as the bare word Liste, and the Guid in its lower-case text
    // form.
    EXPECT_EQ(Velmora::Core::ToPrintable(row), "TableRow { Id = " + GText + ", Cells = Liste }");
}
