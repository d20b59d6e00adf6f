/*
 * Checks how content blocks are turned into plain text, from single strings up to whole documents.
 * Small helpers in the unnamed namespace build links, entries and blocks, and tables of cases then
 * compare the text that BlockInspector and BlockReferences return with literal expectations. The
 * first tests cover HTML and whitespace handling, the middle ones single blocks, tables and link
 * titles, and the last ones the fragments of a block list with their order, headings and lazy
 * evaluation. A resolver stub stands in for the host wherever a link title may come from outside.
 * The tests share no state; each builds its own blocks or reads its own fixtures.
 */
#include "BlockTestSupport.h"

#include <Velmora.Blocks/BlockInspector.h>
#include <Velmora.Blocks/BlockReferences.h>
#include <Velmora.Blocks/HtmlBlock.h>
#include <Velmora.Blocks/HtmlBlockFillError.h>
#include <Velmora.Blocks/LinkBlocks.h>
#include <Velmora.Blocks/ListBlocks.h>
#include <Velmora.Blocks/MediaBlocks.h>
#include <Velmora.Blocks/SimpleBlocks.h>
#include <Velmora.Blocks/TableBlocks.h>
#include <Velmora.Blocks/UnknownBlock.h>
#include <Velmora.Core/JsonReader.h>
#include <functional>
#include <gtest/gtest.h>
#include <ranges>

using namespace Velmora::Blocks;

namespace {

/// Answers from a fixed function and counts how often it was asked.
class Resolver final : public IBlockReferenceResolver {
public:
    explicit Resolver(std::function<std::optional<std::string>(std::string_view)> answer)
        : answer_(std::move(answer)) {}
    // The stored title passed as second argument is ignored, so an answer can depend only on the
    // target id.
    std::optional<std::string> ResolveTitle(std::string_view targetId,
                                            const std::optional<std::string>&) const override {
        ++calls;
        return answer_(targetId);
    }
    // Mutable because ResolveTitle is const in the interface, yet the lazy-reading test has to see
    // how many calls were made.
    mutable int calls = 0;

private:
    std::function<std::optional<std::string>(std::string_view)> answer_;
};

// Holds just the two compared strings of an extracted fragment, leaving out its block pointer, so
// that whole lists can be compared with literals. The optional heading keeps "no heading" apart
// from an empty one.
struct Fragment {
    std::optional<std::string> heading;
    std::string text;
    bool operator==(const Fragment&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Fragment. Without it a failed comparison would not show the strings readably.
void PrintTo(const Fragment& f, std::ostream* out) {
    *out << "(" << f.heading.value_or("(null)") << " | " << f.text << ")";
}

// Reads the lazy range to its end, so each resolver call happens inside this function and an
// exception from the resolver leaves through it.
std::vector<Fragment> Extract(const BlockList& blocks, const IBlockReferenceResolver* resolver = nullptr) {
    std::vector<Fragment> fragments;
    for (const auto& fragment : BlockInspector::ExtractText(blocks, resolver))
        fragments.push_back({fragment.Heading, fragment.Text});
    return fragments;
}

// Fills every kind of target whatever the type is. A test that gets the phone number for a phone
// link thereby proves that the type chose it, not that it was the only value present.
LinkItem Link(LinkType type, std::optional<std::string> title) {
    LinkItem link;
    link.Type = type;
    link.Title = std::move(title);
    link.TargetId = "artikel-1";
    link.Url = "https://example.org/";
    link.Email = "praxis@example.org";
    link.Phone = "030 123";
    return link;
}

// Sets the link flag and the link together. Cases that need the flag without a link, or a link on
// an entry that has children, set the two members by hand.
template <typename Item> Item Entry(std::string text, std::optional<LinkItem> link = std::nullopt) {
    Item item;
    item.Text = std::move(text);
    if (link) {
        item.IsLink = true;
        item.LinkItem = std::move(link);
    }
    return item;
}

// The block type cannot be deduced from a lambda, so callers name it and may pass a generic
// lambda. The order is stored before the callback runs, which means the callback could still
// overwrite it.
template <typename B>
std::unique_ptr<ContentBlock> Block(std::function<void(B&)> set, std::int32_t order = 0) {
    auto block = std::make_unique<B>();
    block->Order = order;
    set(*block);
    return block;
}

// Normalizes the joined text, so cases built on this helper say nothing about the exact whitespace
// between pieces. The test on unchanged joining calls BlockText directly for that.
std::string Text(const ContentBlock& block) {
    return BlockInspector::Normalize(BlockInspector::BlockText(&block));
}

} // namespace

// Tags are removed before entities are decoded. An escaped p tag therefore survives as visible
// characters, whereas decoding first would turn it into a tag and lose it.
TEST(TextExtraction, HtmlToTextSpacesBlockTagsDropsOthersAndDecodesAfterwards) {
    // Tag names have to match as a whole and without regard to case: param, header and h7 vanish
    // without a space although they begin like p, h and h6, while BR and Hr do separate words. A
    // less-than sign followed by a space opens no tag. Entities that are unknown or name an
    // invalid code point, such as the surrogate D800, stay as written. Script content remains
    // here, unlike in the document variant tested next.
    const struct {
        std::string html;
        std::string text;
    } cases[] = {
        {"<p>Hello</p><p>World</p>", "Hello World"},
        {"a<br/>b", "a b"},
        {"a<BR>b<Hr class='x'>c", "a b c"},
        {"<b>bold</b>text", "boldtext"},
        {"<param>a<header>b</header><pre>c</pre>", "ab c"},
        {"a<h7>b</h7>c<h6>d</h6>", "abc d"},
        {"x &amp; y &nbsp; z", "x & y z"},
        {"&lt;p&gt;", "<p>"},
        {"&#60;b&#x3E; &unbekannt; &#xD800;", "<b> &unbekannt; &#xD800;"},
        {"<script>var a;</script>text", "var a;text"},
        {"<!-- c -->text", "text"},
        {"1 < 2", "1 < 2"},
        {"a <x y> b", "a b"},
        {"a <x\ny> b", "a b"},
        {"<td>a</td><td>b</td>", "a b"},
        {"\u00A0a\u2003\n b\u3000", "a b"},
        {"", ""},
        {" \n\t", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockInspector::HtmlToText(c.html), c.text) << c.html;
    // Normalize trims both ends and collapses inner runs to one space, and it counts the no-break
    // space as whitespace, so a string of nothing else becomes empty.
    EXPECT_EQ(BlockInspector::Normalize(""), "");
    EXPECT_EQ(BlockInspector::Normalize(" \u00A0 "), "");
    EXPECT_EQ(BlockInspector::Normalize(" a \t\n b "), "a b");
}

// The document variant drops head, style, script and template together with their content. Its
// flag chooses between one flat line and one line per block.
TEST(TextExtraction, HtmlDocumentsLoseHiddenContentAndCanKeepTheirLines) {
    // Hidden content ends only at the matching end tag: a style end tag inside a script does not
    // close it, so b is dropped too and only c remains. Without an end tag just the opening tag
    // goes and the text stays. Line breaks in the source count as plain spaces, so c and d share a
    // line, but a decoded character 10 does break the line. Lines left blank are omitted, even
    // when they held a no-break space.
    const struct {
        std::string html;
        std::string flat;
        std::string lines;
    } cases[] = {
        {"<script>var a;</script>text", "text", "text"},
        {"<h1>T</h1>\n\n<p>a   b</p><!-- c -->", "T a b", "T\na b"},
        {"<HEAD><Title>t</TITLE></head><p>x</p>", "x", "x"},
        {"<style type='a'>p{}</style ><template>t</template>y", "y", "y"},
        {"<script>a</style>b</script>c", "c", "c"},
        {"<script>a", "a", "a"},
        {"<!-- a", "<!-- a", "<!-- a"},
        {"<scripts>a</scripts>", "a", "a"},
        {"<p>a<br>b</p>\n<div> <span>c</span>\nd </div>", "a b c d", "a\nb\nc d"},
        {"<li>a&#10;b</li>", "a b", "a\nb"},
        {"<p> </p><p>&nbsp;</p>", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockInspector::HtmlDocumentToText(c.html, false), c.flat) << c.html;
        EXPECT_EQ(BlockInspector::HtmlDocumentToText(c.html, true), c.lines) << c.html;
    }
}

// Each case leaves null entries among the items where the kind allows them, since a null entry
// must be skipped without disturbing the pieces around it.
TEST(TextExtraction, EachBlockKindGivesItsPiecesInOrder) {
    const struct {
        std::unique_ptr<ContentBlock> block;
        std::string text;
    } cases[] = {
        {Block<HeadingBlock>([](auto& b) { b.Text = " Titel "; }), "Titel"},
        {Block<TextBlock>([](auto& b) { b.Content = "<div>x</div>y"; }), "x y"},
        {Block<TextBlock>([](auto& b) {
             // With the code style the content is literal text, so its tags must come through
             // instead of being stripped as in the case before.
             b.Content = "<div>x</div>";
             b.Style = TextStyle::Code;
         }),
         "<div>x</div>"},
        {Block<TextBlock>([](auto& b) { b.Content = std::nullopt; }), ""},
        {Block<ListBlock>([](auto& b) {
             // An item comes before its sub-items. For a link entry the link's title replaces the
             // item text, and as that title is empty the URL takes its place, so "B" does not
             // appear.
             auto a = Entry<ListItem>("A");
             a.SubItems = {{Entry<ListItem>("A1"), std::nullopt, Entry<ListItem>("A2")}};
             b.Items = {{a, std::nullopt, Entry<ListItem>("B", Link(LinkType::External, ""))}};
         }),
         "A A1 A2 https://example.org/"},
        {Block<ListBlock>([](auto& b) {
             auto deep = Entry<ListItem>("3");
             auto middle = Entry<ListItem>("2");
             middle.SubItems = {{deep}};
             auto top = Entry<ListItem>("1");
             top.SubItems = {{middle}};
             // Being a link changes only the item's own piece. Its children are still visited to
             // the full depth, which gives the URL followed by 2 and 3.
             top.IsLink = true;
             top.LinkItem = Link(LinkType::External, "");
             b.Items = {{top}};
         }),
         "https://example.org/ 2 3"},
        {Block<FormBlock>([](auto& b) {
             // The link flag decides even when no link is present: the text "versteckt" is not
             // used as a fallback and only the caption remains. In the next entry a title of
             // blanks counts as missing, so the phone number is shown after the caption.
             auto dose = Entry<FormItem>("versteckt");
             dose.Caption = "Dose";
             dose.IsLink = true;
             dose.LinkItem = std::nullopt;
             auto phone = Entry<FormItem>("", Link(LinkType::Phone, "  "));
             phone.Caption = "Telefon";
             b.Items = {{dose, std::nullopt, phone, Entry<FormItem>("frei")}};
         }),
         "Dose Telefon 030 123 frei"},
        {Block<DataDefinitionBlock>([](auto& b) {
             DataDefinitionGroup group;
             group.Term = "Geschmack";
             // Icon names are set on the term and on the definition to show that they add nothing
             // to the text.
             group.TermIcon = "zunge";
             auto item = Entry<DataDefinitionItem>("scharf");
             item.Icon = "pfeffer";
             group.Definitions = {
                 {item, std::nullopt, Entry<DataDefinitionItem>("x", Link(LinkType::Email, ""))}};
             DataDefinitionGroup empty;
             empty.Definitions = std::nullopt;
             b.Groups = {{group, std::nullopt, empty}};
         }),
         "Geschmack scharf praxis@example.org"},
        {Block<LinkBlock>([](auto& b) {
             // Coordinates have no target text to fall back on, so an empty title yields nothing,
             // but the description is still a piece of its own.
             b.LinkItem = Link(LinkType::Coordinates, "");
             b.LinkItem->Description = "Garten";
         }),
         "Garten"},
        {Block<LinkBlock>([](auto& b) { b.LinkItem = std::nullopt; }), ""},
        {Block<ButtonBlock>([](auto& b) {
             b.LinkItem = Link(LinkType::External, "  Go ");
             b.LinkItem->Description = "mehr";
         }),
         "Go mehr"},
        {Block<ButtonBlock>([](auto& b) { b.LinkItem = Link(LinkType::Phone, ""); }), "030 123"},
        {Block<ButtonBlock>([](auto& b) { b.LinkItem = Link(LinkType::Article, std::nullopt); }), ""},
        {Block<ButtonBlock>([](auto& b) { b.LinkItem = std::nullopt; }), ""},
        {Block<ComparisonTableBlock>([](auto& b) {
             ComparisonTableRow row;
             // Left entries are read before right ones within a row. Here the right entry is a
             // link, so its title "Mail" replaces "x".
             row.LeftItems = {{Entry<ComparisonListItem>("links")}};
             row.RightItems = {{std::nullopt, Entry<ComparisonListItem>("x", Link(LinkType::Email, "Mail"))}};
             ComparisonTableRow empty;
             empty.LeftItems = std::nullopt;
             b.Rows = {{row, std::nullopt, empty}};
         }),
         "links Mail"},
        {Block<ComparisonTableBlock>([](auto& b) { b.Rows = {{ComparisonTableRow{}}}; }), ""},
        {Block<InfoCardBlock>([](auto& b) {
             b.Title = "Achtung";
             // The content is treated as HTML and loses its tags. The image caption in the next
             // case is plain text and keeps them.
             b.Content = "<p>a</p><p>b</p>";
         }),
         "Achtung a b"},
        {Block<ImageBlock>([](auto& b) { b.Caption = "<b>Wurzel</b>"; }), "<b>Wurzel</b>"},
        {Block<ImageTextBlock>([](auto& b) { b.Text = "<p>Blatt</p>&amp;"; }), "Blatt &"},
        {Block<VideoBlock>([](auto& b) { b.Caption = "Film"; }), "Film"},
        {Block<MediaGalleryBlock>([](auto& b) {
             GalleryItem first;
             first.Caption = "Eins";
             GalleryItem second;
             second.Caption = std::nullopt;
             GalleryItem third;
             third.Caption = "Drei";
             b.Items = {{first, std::nullopt, second, third}};
         }),
         "Eins Drei"},
        {Block<AttachmentBlock>([](auto& b) {
             b.FileName = "a.pdf";
             // The address is set to prove that only the file name and the description are read.
             b.FileUrl = "https://example.org/a.pdf";
             b.Description = "Beipackzettel";
         }),
         "a.pdf Beipackzettel"},
        {Block<HtmlBlock>([](auto& b) {
             // Fields are filled before the text is taken. The key "dosis" serves the field
             // "Dosis", so case does not matter, and the value comes out exactly as entered
             // because it is text, not markup: its entity and its tag are both still visible. The
             // date field turns 2024-03-05 into "5. März 2024". The style content and the comment,
             // including the field inside it, disappear.
             b.Html = "<style>p{}</style><p>[[Dosis]] ab [[Beginn:Datum]]</p><!-- [[Dosis]] -->";
             b.Values.Set("dosis", "2 &amp; <b>");
             b.Values.Set("Beginn", "2024-03-05");
         }),
         "2 &amp; <b> ab 5. März 2024"},
        {Block<HtmlBlock>([](auto& b) { b.Html = "<style>p{color:red}</style>"; }), ""},
        {Block<HtmlBlock>([](auto& b) { b.Html = std::nullopt; }), ""},
        {Block<DividerBlock>([](auto&) {}), ""},
        {Block<SpacerBlock>([](auto&) {}), ""},
        {Block<UnknownBlock>([](auto& b) { b.RawJson = R"({"BlockType":"Quiz","Text":"Frage"})"; }), ""},
    };
    // The block type is printed with a failure because the cases have no names of their own.
    for (const auto& c : cases)
        EXPECT_EQ(Text(*c.block), c.text) << c.block->BlockType();
    EXPECT_EQ(BlockInspector::BlockText(nullptr), "");
}

// Calls BlockText without Normalize to fix the raw joining: each piece is kept as it is and
// followed by one space, the last one included.
TEST(TextExtraction, PiecesAreJoinedUnchangedAndRtfDocumentsAreLeftOut) {
    // The file name ends in a space and the joiner adds another, hence two spaces before "c" and
    // one after it.
    EXPECT_EQ(BlockInspector::BlockText(Block<AttachmentBlock>([](auto& b) {
                                            b.FileName = " a  b ";
                                            b.Description = "c";
                                        }).get()),
              " a  b  c ");
    // A piece that starts with the RTF signature after leading whitespace is left out whole, with
    // no space in its place. The same characters later in a piece are ordinary text, so the
    // description stays.
    EXPECT_EQ(BlockInspector::BlockText(Block<AttachmentBlock>([](auto& b) {
                                            b.FileName = "  {\\rtf1 Text}";
                                            b.Description = "x {\\rtf";
                                        }).get()),
              "x {\\rtf ");
    // The signature is matched with its case, so the upper-case form is kept. A piece made only of
    // whitespace is skipped and adds no separator, which leaves a single trailing space.
    EXPECT_EQ(BlockInspector::BlockText(Block<AttachmentBlock>([](auto& b) {
                                            b.FileName = "{\\RTF1}";
                                            b.Description = " \n ";
                                        }).get()),
              "{\\RTF1} ");
}

// The column's type, not the content of the cell, decides which value is read. Text and select
// columns give the string, link columns give the link's title, and number, decimal and icon
// columns give nothing.
TEST(TextExtraction, TableCellsFollowTheColumnsTypes) {
    // The id is left as the column's constructor made it. Cells are stored under that id, so the
    // columns must be created before the rows and copied unchanged into the table.
    const auto column = [](std::string name, TableColumnType type) {
        TableColumn c;
        c.Name = std::move(name);
        c.Type = type;
        return c;
    };
    const auto text = column("Droge", TableColumnType::Text);
    const auto number = column("Menge", TableColumnType::WholeNumber);
    const auto decimal = column("Preis", TableColumnType::DecimalNumer);
    const auto select = column("Form", TableColumnType::Select);
    const auto icon = column("Symbol", TableColumnType::Icon);
    const auto link = column("Quelle", TableColumnType::Link);
    // Fills the string, the integer and by default also the link, so a wrongly chosen value would
    // show up in the result instead of staying empty.
    const auto cell = [](std::optional<std::string> value, std::optional<LinkItem> linkValue = LinkItem{}) {
        TableCell c;
        c.StringValue = std::move(value);
        c.IntegerValue = 7;
        c.LinkItemValue = std::move(linkValue);
        return c;
    };
    TableRow first;
    // The select cell is stored first, yet "Tee" is expected after "Ingwer": cells are read in the
    // order of the table's columns, not in the order they were set.
    first.Cells->Set(select.Id, cell("Tee"));
    first.Cells->Set(text.Id, cell("Ingwer"));
    first.Cells->Set(number.Id, cell("zahl"));
    first.Cells->Set(decimal.Id, cell("dezimal"));
    first.Cells->Set(icon.Id, cell("bild"));
    first.Cells->Set(link.Id, cell("verweis", Link(LinkType::External, "")));
    // No column has this fresh id, so the cell must not appear in the text.
    first.Cells->Set(Guid::New(), cell("ohne Spalte"));
    TableRow second;
    // Three kinds of absence follow: an id with a null cell, a link cell without a link, and a row
    // without any cells. None of them may add text or stop the reading.
    second.Cells->Set(text.Id, std::nullopt);
    second.Cells->Set(link.Id, cell(std::nullopt, std::nullopt));
    TableRow third;
    third.Cells = std::nullopt;

    TableBlock table;
    table.Columns = {{text, std::nullopt, number, decimal, select, icon, link}};
    table.Rows = {{first, std::nullopt, second, third}};
    // The header lists the name of each column, including those whose cells give no text, and
    // comes before the rows.
    EXPECT_EQ(Text(table), "Droge Menge Preis Form Symbol Quelle Ingwer Tee https://example.org/");
    table.ShowHeader = false;
    EXPECT_EQ(Text(table), "Ingwer Tee https://example.org/");
    table.Columns = std::nullopt;
    EXPECT_EQ(Text(table), "") << "cells under no column are never visited";
}

// The two functions rank their sources differently. GetTitle prefers the resolver's answer for an
// article, while GetButtonText prefers a stored title that is not blank and turns to the resolver
// only when there is none.
TEST(TextExtraction, LinkTitlesComeFromTheResolverTheTitleOrTheTarget) {
    const Resolver answersNew([](std::string_view) { return std::string("New"); });
    const Resolver answersBlank([](std::string_view) { return std::string(" "); });
    const Resolver answersNull([](std::string_view) { return std::nullopt; });
    // Applies one change to an otherwise complete link, so that each case differs from the
    // standard link in a single visible point.
    const auto with = [](LinkType type, std::optional<std::string> title, auto change) {
        auto link = Link(type, std::move(title));
        change(link);
        return link;
    };
    const auto same = [](LinkItem&) {};
    // For a stored "Old" and the answer "New", the title is "New" and the button says "Old". The
    // stored title wins in GetTitle too when KeepTitle is set, the target id is blank, or the
    // answer is blank or null. Other link types ignore the resolver and fall back to their own
    // target. GetTitle returns values untrimmed and may return null; GetButtonText trims, so " u "
    // becomes "u" and null becomes empty.
    const struct {
        LinkItem link;
        const IBlockReferenceResolver* resolver;
        std::optional<std::string> title;
        std::string button;
    } cases[] = {
        {Link(LinkType::Article, "Old"), &answersNew, "New", "Old"},
        {Link(LinkType::Article, "Old"), nullptr, "Old", "Old"},
        {with(LinkType::Article, "Old", [](LinkItem& l) { l.KeepTitle = true; }), &answersNew, "Old", "Old"},
        {with(LinkType::Article, "Old", [](LinkItem& l) { l.TargetId = " "; }), &answersNew, "Old", "Old"},
        {Link(LinkType::Article, "Old"), &answersBlank, "Old", "Old"},
        {Link(LinkType::Article, "Old"), &answersNull, "Old", "Old"},
        {Link(LinkType::Article, " "), &answersNew, "New", "New"},
        {Link(LinkType::Article, " "), nullptr, " ", ""},
        {Link(LinkType::Article, std::nullopt), nullptr, std::nullopt, ""},
        {Link(LinkType::External, "  Go "), &answersNew, "  Go ", "Go"},
        {Link(LinkType::External, ""), &answersNew, "https://example.org/", "https://example.org/"},
        {with(LinkType::External, "", [](LinkItem& l) { l.Url = " u "; }), nullptr, " u ", "u"},
        {Link(LinkType::Email, ""), nullptr, "praxis@example.org", "praxis@example.org"},
        {Link(LinkType::Phone, std::nullopt), nullptr, "030 123", "030 123"},
        {Link(LinkType::Coordinates, ""), &answersNew, "", ""},
        {Link(LinkType::Coordinates, "Fundort"), nullptr, "Fundort", "Fundort"},
        {with(LinkType::External, "", [](LinkItem& l) { l.Url = std::nullopt; }), nullptr, std::nullopt, ""},
        {with(LinkType::Email, "", same), &answersNew, "praxis@example.org", "praxis@example.org"},
    };
    for (const auto& c : cases) {
        // The link is printed as a label, since many cases share the same type and title.
        const auto where = Velmora::Core::ToPrintable(c.link);
        EXPECT_EQ(BlockReferences::GetTitle(c.link, c.resolver), c.title) << where;
        EXPECT_EQ(BlockReferences::GetButtonText(c.link, c.resolver), c.button) << where;
    }
}

// A heading block sets the heading for itself and the blocks after it, until the next heading
// block replaces it.
TEST(TextExtraction, FragmentsFollowTheOrderAndCarryTheCurrentHeading) {
    const auto heading = [](std::optional<std::string> text, std::int32_t order) {
        return Block<HeadingBlock>([text](auto& b) { b.Text = text; }, order);
    };
    const auto text = [](std::string content, std::int32_t order) {
        return Block<TextBlock>([content](auto& b) { b.Content = content; }, order);
    };
    BlockList blocks;
    blocks.push_back(text("vorher", -5));
    blocks.push_back(heading("A", 1));
    blocks.push_back(nullptr);
    blocks.push_back(text("t1", 2));
    // An empty heading yields no fragment of its own but still replaces "A", so "t2" carries an
    // empty heading. The null text at order 7 likewise resets the heading to null for "t3".
    blocks.push_back(heading("", 3));
    blocks.push_back(text("t2", 4));
    // The heading is carried as stored, with its blanks and tab, while the fragment's text is
    // normalized to "B".
    blocks.push_back(heading(" B\t ", 5));
    blocks.push_back(Block<DividerBlock>([](auto&) {}, 6));
    blocks.push_back(heading(std::nullopt, 7));
    blocks.push_back(text("t3", 8));
    EXPECT_EQ(Extract(blocks), (std::vector<Fragment>{{std::nullopt, "vorher"},
                                                      {"A", "A"},
                                                      {"A", "t1"},
                                                      {"", "t2"},
                                                      {" B\t ", "B"},
                                                      {std::nullopt, "t3"}}));

    // Blocks of equal order keep their position in the list: Y and Z both have order 1 and stay in
    // that sequence ahead of X. An unstable sort could swap them.
    BlockList equal;
    equal.push_back(text("X", 2));
    equal.push_back(text("Y", 1));
    equal.push_back(text("Z", 1));
    EXPECT_EQ(Extract(equal),
              (std::vector<Fragment>{{std::nullopt, "Y"}, {std::nullopt, "Z"}, {std::nullopt, "X"}}));
    EXPECT_EQ(Extract({}), std::vector<Fragment>{});
}

// Extraction is lazy, so the block list and the resolver have to outlive the range that reads
// them.
TEST(TextExtraction, FragmentsAreComputedOnlyAsTheyAreReadAndAgainForEachReading) {
    Resolver resolver([](std::string_view id) { return "Titel " + std::string(id); });
    const auto linkBlock = [](std::string target, std::int32_t order) {
        return Block<LinkBlock>(
            [target](auto& b) {
                // Writes straight into the link a new LinkBlock already holds. No type is set, so
                // the test relies on the default type being one whose title the resolver supplies.
                b.LinkItem->TargetId = target;
                b.LinkItem->Title = "alt";
            },
            order);
    };
    BlockList blocks;
    blocks.push_back(linkBlock("b", 2));
    blocks.push_back(linkBlock("a", 1));
    blocks.push_back(linkBlock("c", 3));

    const auto fragments = BlockInspector::ExtractText(blocks, &resolver);
    EXPECT_EQ(resolver.calls, 0) << "nothing before the first reading";
    auto it = fragments.begin();
    EXPECT_EQ(it->Text, "Titel a");
    // The fragment points at the caller's block and not at a copy. Order 1 belongs to the second
    // block pushed, hence index 1.
    EXPECT_EQ(it->Block, blocks[1].get()) << "the very block of the input";
    EXPECT_EQ(resolver.calls, 1) << "one block at a time";
    ++it;
    EXPECT_EQ(it->Text, "Titel b");

    std::vector<std::string> texts;
    // Starts a second pass while the first iterator stands at its second element. The full list
    // from "Titel a" on shows that the passes do not share a position.
    for (const auto& fragment : fragments)
        texts.push_back(fragment.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Titel a", "Titel b", "Titel c"}))
        << "a new reading starts over";
    static_assert(std::ranges::input_range<BlockTextFragments>);

    // The return type must be spelled out: a lambda that only throws would deduce void, which does
    // not convert to the optional string the stub expects.
    const Resolver failing([](std::string_view) -> std::optional<std::string> {
        throw std::runtime_error("Bibliothek nicht erreichbar");
    });
    EXPECT_THROW(Extract(blocks, &failing), std::runtime_error) << "the host's failure passes";
}

// The filler's bounds stop a template built to exhaust the program; the article's text is still read: that
// block gives its template's text without the filled fields, and the other blocks follow.
TEST(TextExtraction, ATemplateBeyondTheFillersBoundsGivesItsTextWithoutTheFields) {
    // Exceeds the nesting: 65 lists, each opened inside the one before and never closed, with a
    // field in each. The values are short, so depth alone is what makes this template too much.
    std::string deep = "<p>Hinweis [[Name]]</p>";
    for (int i = 0; i < 65; ++i)
        deep += "<ul><li>[[F" + std::to_string(i) + ":Liste]]";
    deep += "Ende";
    // Exceeds the size with only two nested lists. If each line of a value repeats its list item,
    // 1000 lines for A times 1000 for B times 10000 dots come to ten billion characters.
    const std::string wide = "<p>Gro&szlig;</p><ul><li>[[A:Liste]]<ul><li>[[B:Liste]]" +
                             std::string(10000, '.') + "</li></ul></li></ul>";
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "z\n";

    BlockList blocks;
    blocks.push_back(Block<TextBlock>([](auto& b) { b.Content = "vorher"; }, 1));
    blocks.push_back(Block<HtmlBlock>(
        [&](auto& b) {
            b.Html = deep;
            // "Name" is an ordinary field with a value, yet the expected text is "Hinweis Ende":
            // once filling fails, the fields are dropped for the whole template, not just the
            // lists that went too far.
            b.Values.Set("Name", "Müller");
            for (int i = 0; i < 65; ++i)
                b.Values.Set("F" + std::to_string(i), "x");
        },
        2));
    blocks.push_back(Block<HtmlBlock>(
        [&](auto& b) {
            b.Html = wide;
            b.Values.Set("A", lines);
            b.Values.Set("B", lines);
        },
        3));
    blocks.push_back(Block<TextBlock>([](auto& b) { b.Content = "nachher"; }, 4));

    // The fallback still passes through the usual HTML handling, so the entity becomes ß and the
    // tags are gone. The neighbouring blocks show that extraction carries on after the failure.
    EXPECT_EQ(Extract(blocks), (std::vector<Fragment>{{std::nullopt, "vorher"},
                                                      {std::nullopt, "Hinweis Ende"},
                                                      {std::nullopt, "Groß " + std::string(10000, '.')},
                                                      {std::nullopt, "nachher"}}));
}

// Compares a stored document with a stored list of fragments, so a change to the extraction of any
// kind in it also needs the second fixture updated.
TEST(TextExtraction, TheAllKindsDocumentGivesTheExpectedFragments) {
    const auto blocks = BlockSerializer::Deserialize(BlockTest::Fixture("all-kinds.json"));
    // Asserted rather than expected: if blocks were lost while reading, the comparison below would
    // only produce confusing follow-up failures.
    ASSERT_EQ(blocks.size(), 18u);
    const auto expected = Velmora::Core::ReadJson(BlockTest::Fixture("all-kinds.text.json"));
    std::vector<std::string> want;
    for (const auto& fragment : expected.elements) {
        // The results of Find are dereferenced unchecked, so each entry of the fixture must
        // contain Id, Heading and Text. A JSON null heading is written as "(null)" to keep it
        // distinct from an empty string.
        const auto* heading = fragment.Find("Heading");
        want.push_back(fragment.Find("Id")->text + " | " + (heading->IsNull() ? "(null)" : heading->text) +
                       " | " + fragment.Find("Text")->text);
    }
    std::vector<std::string> got;
    // No resolver is passed, so the expected link texts come from the document alone.
    for (const auto& fragment : BlockInspector::ExtractText(blocks))
        got.push_back(fragment.Block->Id.value_or("(null)") + " | " + fragment.Heading.value_or("(null)") +
                      " | " + fragment.Text);
    EXPECT_EQ(got, want);
}
