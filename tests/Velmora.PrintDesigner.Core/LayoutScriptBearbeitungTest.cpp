/*
 * Exercises the editing operations on a layout script: bringing it into the designer shape,
 * adding, deleting and moving rows, columns and blocks, changing settings, and producing labels.
 * Documents come from JSON through Lies or are built by Entwurf, are changed through
 * LayoutScriptBearbeitung, and are then compared as the compact structure text of Aufbau or as
 * serialised JSON. In that shape a root column holds items with rows, a row holds column slots,
 * and a slot holds a column of block items. Node pointers are compared as well, because callers
 * keep them across edits.
 */
#include "LayoutTestSupport.h"

#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <Velmora.PrintDesigner.Core/ZahlMitEinerStelle.h>
#include <gtest/gtest.h>

using namespace Velmora::PrintDesigner::Core;
using namespace Velmora::PrintDesigner::Core::Dsl;
using enum LayoutCommandType;
using LayoutTest::Aufbau;

namespace {

// Wraps the nodes in the document object the reader expects, so a test writes just the list; an
// empty string gives an empty list.
LayoutScriptDocument Lies(std::string_view nodes) {
    return LayoutScriptJsonSerializer::Deserialize("{\"Nodes\":[" + std::string(nodes) + "]}");
}

/// A designer document of one row with the given columns; each column holds text blocks named by its
/// letters ("ab" gives the blocks a and b).
struct Entwurf {
    LayoutScriptDocument document;
    // Edits document in place, which is why document is declared before it.
    LayoutScriptBearbeitung b{document};
    LayoutScriptNodePtr zeile;
    std::vector<LayoutScriptNodePtr> spalten;
    // Runs on across the columns: with {"abc", "d"} index 3 is d. The list is filled once and not
    // updated by later moves or deletions, so an index keeps naming the same block.
    std::vector<LayoutScriptNodePtr> bloecke;

    explicit Entwurf(std::vector<std::string> spaltenInhalt) {
        zeile = b.ZeileHinzufuegen();
        for (std::size_t i = 0; i < spaltenInhalt.size(); ++i) {
            // The new row brings its first column with it; the entries after the first add one
            // each.
            auto spalte = i == 0 ? LayoutScriptBearbeitung::Spalten(zeile)[0] : b.SpalteHinzufuegen(zeile);
            spalten.push_back(spalte);
            for (const char c : spaltenInhalt[i]) {
                auto block = b.BlockHinzufuegen(spalte, Text);
                LayoutScriptBearbeitung::Inhalt(block)->TextValue = std::string(1, c);
                // A new text block carries these three defaults. Without them it consists of its
                // text alone, which keeps the serialised comparisons short.
                LayoutScriptBearbeitung::Entfernen(block, AlignLeft);
                LayoutScriptBearbeitung::Entfernen(block, FontColor);
                LayoutScriptBearbeitung::Entfernen(block, FontSize);
                bloecke.push_back(block);
            }
        }
    }

    /// The texts of the blocks column by column: "ab|c".
    std::string Texte() {
        std::string out;
        for (const auto& spalte : LayoutScriptBearbeitung::Spalten(zeile)) {
            // The bar is written once some text precedes it: an empty last column shows as
            // "abcd|", while an empty first column leaves no mark.
            if (!out.empty())
                out += "|";
            for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalte))
                out += LayoutScriptBearbeitung::Inhalt(block)->TextValue.value_or("?");
        }
        return out;
    }
};

} // namespace

TEST(LayoutScriptBearbeitung, NormalisingBringsAnyScriptIntoTheDesignerShape) {
    // Loose nodes at the top are gathered into one item, so bold and text become
    // Column[Item[Bold,Text]]. A loose node in a row gets a RelativeItem around it, and a slot
    // without content gets an empty Column. A fixed width that is missing, 0 or -2 becomes 50,
    // while 30 stays.
    const struct {
        const char* nodes;
        const char* aufbau;
    } faelle[] = {
        {"", ""},
        {R"({"Type":"text","TextValue":"x"})", R"(Column[Item[Text:"x"]])"},
        {R"({"Type":"bold"},{"Type":"text"})", "Column[Item[Bold,Text]]"},
        {R"({"Type":"row"})", "Column[Item[Row]]"},
        {R"({"Type":"column","Children":[{"Type":"text"},{"Type":"item"}]})", "Column[Item[Text],Item]"},
        {R"({"Type":"column","Children":[{"Type":"item","Children":[{"Type":"row","Children":[{"Type":"text"}]}]}]})",
         "Column[Item[Row[RelativeItem[Text]]]]"},
        {R"({"Type":"column","Children":[{"Type":"row","Children":[{"Type":"bold"},{"Type":"autoItem"},)"
         R"({"Type":"constantItem","NumberValue":0,"Children":[{"Type":"text"}]},{"Type":"constantItem"},)"
         R"({"Type":"constantItem","NumberValue":-2},{"Type":"constantItem","NumberValue":30,"Children":[{"Type":"padding"}]}]}]})",
         "Column[Item[Row[RelativeItem[Bold,Column],AutoItem[Column],ConstantItem=50[Text],ConstantItem=50["
         "Column],"
         "ConstantItem=50[Column],ConstantItem=30[Padding,Column]]]]"},
        // Deeper levels are normalised too: a row inside a block.
        {R"({"Type":"column","Children":[{"Type":"item","Children":[{"Type":"row","Children":[{"Type":"relativeItem",)"
         R"("Children":[{"Type":"column","Children":[{"Type":"row","Children":[{"Type":"line"}]}]}]}]}]}]})",
         "Column[Item[Row[RelativeItem[Column[Item[Row[RelativeItem[Line]]]]]]]]"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.nodes);
        auto document = Lies(fall.nodes);
        LayoutScriptBearbeitung b(document);
        b.Normalisieren();
        EXPECT_EQ(Aufbau(document.Nodes), fall.aufbau);
        // Normalising twice must equal normalising once. The root is compared by pointer too,
        // since a rebuilt but equal tree would leave callers holding nodes that are no longer in
        // the document.
        const auto einmal = LayoutScriptJsonSerializer::Serialize(document, false);
        const auto wurzel = document.Nodes.empty() ? nullptr : document.Nodes[0];
        b.Normalisieren();
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(document, false), einmal);
        if (wurzel) {
            EXPECT_EQ(document.Nodes[0], wurzel);
        }
    }
}

TEST(LayoutScriptBearbeitung, AScriptIsEmptyUntilItHasARow) {
    LayoutScriptDocument document;
    LayoutScriptBearbeitung b(document);
    EXPECT_EQ(b.Skript(), "");
    // Asking for the root is enough to put a column into the document, yet the script text stays
    // empty because that column has no row.
    const auto wurzel = b.Wurzel();
    EXPECT_EQ(wurzel->Type, Column);
    EXPECT_EQ(document.Nodes.size(), 1u);
    EXPECT_EQ(b.Skript(), "");

    const auto zeile = b.ZeileHinzufuegen();
    EXPECT_EQ(Aufbau(document.Nodes), "Column[Item[Row[RelativeItem[Column]]]]");
    // The script text is the indented form of the serialised document, not the compact one.
    EXPECT_EQ(b.Skript(), LayoutScriptJsonSerializer::Serialize(document, true));
    EXPECT_TRUE(b.IstZeile(zeile));
    EXPECT_FALSE(b.IstBlock(zeile));
    EXPECT_EQ(b.SpalteHinzufuegen(zeile)->Type, RelativeItem);
    // The argument here is a column, not a row: the call returns nullptr and the structure checked
    // next shows that nothing was added.
    EXPECT_EQ(b.SpalteHinzufuegen(LayoutScriptBearbeitung::Spalten(zeile)[0]), nullptr);
    EXPECT_EQ(Aufbau(document.Nodes), "Column[Item[Row[RelativeItem[Column],RelativeItem[Column]]]]");

    b.AllesLeeren();
    EXPECT_TRUE(document.Nodes.empty());
}

TEST(LayoutScriptBearbeitung, NewBlocksGetTheirContentAndDefaults) {
    // Bold is a setting and not content, so asking for a Bold block gives the same block as Text.
    // The name is stored as the text of a Baustein. An image starts without one, which is why its
    // preview ends after the colon.
    const struct {
        LayoutCommandType typ;
        std::optional<std::string> name;
        const char* aufbau;
        const char* art;
        const char* vorschau;
    } faelle[] = {
        {Text, std::nullopt, R"(Item[AlignLeft,FontColor:"#000000",FontSize=10,Text:"Text"])", "Text",
         "Text"},
        {Bold, std::nullopt, R"(Item[AlignLeft,FontColor:"#000000",FontSize=10,Text:"Text"])", "Text",
         "Text"},
        {Image, std::nullopt, "Item[Height=50,Image]", "Bild", "Bild: "},
        {Line, std::nullopt, "Item[Line=1]", "Linie", "Linie 1 pt"},
        {Baustein, "Briefkopf", R"(Item[Baustein:"Briefkopf"])", "Baustein", "Baustein: Briefkopf"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.aufbau);
        LayoutScriptDocument document;
        LayoutScriptBearbeitung b(document);
        const auto spalte = LayoutScriptBearbeitung::Spalten(b.ZeileHinzufuegen())[0];
        const auto block = b.BlockHinzufuegen(spalte, fall.typ, fall.name);
        EXPECT_EQ(Aufbau({block}), fall.aufbau);
        // The block handed back must be the very node that was inserted, not a copy, or later
        // edits through it would miss the document.
        EXPECT_EQ(LayoutScriptBearbeitung::Bloecke(spalte), LayoutScriptNodeList{block});
        EXPECT_TRUE(b.IstBlock(block));
        EXPECT_EQ(b.SpalteVon(block), spalte);
        EXPECT_EQ(LayoutScriptBearbeitung::Art(block), fall.art);
        EXPECT_EQ(LayoutScriptBearbeitung::Vorschau(block), fall.vorschau);
    }
}

TEST(LayoutScriptBearbeitung, ChoosingAnAlignmentReplacesTheGroupBeforeTheContent) {
    LayoutScriptDocument document;
    LayoutScriptBearbeitung b(document);
    const auto block = b.BlockHinzufuegen(LayoutScriptBearbeitung::Spalten(b.ZeileHinzufuegen())[0], Text);
    // Every member of the group is removed before the new one goes in directly in front of the
    // content. AlignLeft stood first, so AlignCenter does not take its place but lands behind
    // FontSize.
    const auto mitte =
        LayoutScriptBearbeitung::SetzeEine(block, AlignCenter, LayoutScriptBearbeitung::Ausrichtungen());
    EXPECT_EQ(mitte->Type, AlignCenter);
    EXPECT_EQ(Aufbau({block}), R"(Item[FontColor:"#000000",FontSize=10,AlignCenter,Text:"Text"])");
    // Choosing the value that is already set must not add a second one or change the order.
    EXPECT_EQ(LayoutScriptBearbeitung::SetzeEine(block, AlignCenter, LayoutScriptBearbeitung::Ausrichtungen())
                  ->Type,
              AlignCenter);
    EXPECT_EQ(Aufbau({block}), R"(Item[FontColor:"#000000",FontSize=10,AlignCenter,Text:"Text"])");

    // The page rules form a group of their own: SkipOnce replaces ShowOnce and leaves the
    // alignment alone.
    EXPECT_EQ(LayoutScriptBearbeitung::SetzeSeitenregel(block, ShowOnce)->Type, ShowOnce);
    EXPECT_EQ(LayoutScriptBearbeitung::SetzeSeitenregel(block, SkipOnce)->Type, SkipOnce);
    EXPECT_EQ(Aufbau({block}), R"(Item[FontColor:"#000000",FontSize=10,AlignCenter,SkipOnce,Text:"Text"])");
    // Bold is no page rule. The call then sets nothing and returns nullptr, but the rule that was
    // there is removed all the same; this is how a block gets rid of its rule.
    EXPECT_EQ(LayoutScriptBearbeitung::SetzeSeitenregel(block, Bold), nullptr);
    EXPECT_FALSE(LayoutScriptBearbeitung::Hat(block, SkipOnce));

    EXPECT_TRUE(LayoutScriptBearbeitung::Hat(block, FontSize));
    EXPECT_EQ(LayoutScriptBearbeitung::Zahl(block, FontSize), 10.0);
    // A setting that is absent reads as no number, or as an empty text in the case of Text, so
    // callers need not ask Hat first.
    EXPECT_EQ(LayoutScriptBearbeitung::Zahl(block, Padding), std::nullopt);
    EXPECT_EQ(LayoutScriptBearbeitung::Text(block, FontColor), "#000000");
    EXPECT_EQ(LayoutScriptBearbeitung::Text(block, FontFamily), "");
    LayoutScriptBearbeitung::Entfernen(block, FontColor);
    EXPECT_EQ(Aufbau({block}), R"(Item[FontSize=10,AlignCenter,Text:"Text"])");
    // Without content a new setting goes to the end.
    const auto leer = LayoutScriptNode::Neu(Item);
    LayoutScriptBearbeitung::Einstellung(leer, Bold);
    LayoutScriptBearbeitung::Einstellung(leer, Italic);
    EXPECT_EQ(Aufbau({leer}), "Item[Bold,Italic]");
}

TEST(LayoutScriptBearbeitung, DeletingSelectsTheNextSiblingAndKeepsTheLastColumn) {
    {
        // The selection goes to the following sibling, else to the previous one, else to nothing.
        // Deleting b from "abc" selects c, deleting c then selects a, and deleting a leaves
        // nullptr.
        Entwurf e({"abc"});
        LayoutScriptNodePtr naechste;
        EXPECT_EQ(e.b.Loeschen(e.bloecke[1], naechste), std::nullopt);
        EXPECT_EQ(naechste, e.bloecke[2]);
        EXPECT_EQ(e.Texte(), "ac");
        EXPECT_EQ(e.b.Loeschen(e.bloecke[2], naechste), std::nullopt);
        EXPECT_EQ(naechste, e.bloecke[0]);
        EXPECT_EQ(e.b.Loeschen(e.bloecke[0], naechste), std::nullopt);
        EXPECT_EQ(naechste, nullptr);
        EXPECT_EQ(e.Texte(), "");
    }
    {
        Entwurf e({"a"});
        const auto vorher = LayoutScriptJsonSerializer::Serialize(e.document, false);
        // Starts with a node in it, so the nullptr expected below proves that a refused deletion
        // clears the selection instead of leaving it untouched.
        LayoutScriptNodePtr naechste = e.zeile;
        // The result is the message for the user; std::nullopt means there is nothing to report. A
        // row keeps at least one column, so its last one can go only together with the row.
        EXPECT_EQ(e.b.Loeschen(e.spalten[0], naechste),
                  "Die letzte Spalte kann nicht gelöscht werden. Bitte die ganze Zeile löschen.");
        EXPECT_EQ(naechste, nullptr);
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(e.document, false), vorher);
        EXPECT_EQ(e.b.Loeschen(e.zeile, naechste), std::nullopt);
        EXPECT_EQ(Aufbau(e.document.Nodes), "Column");
        EXPECT_EQ(e.b.Skript(), "");
        // Deleting the root gives no message either, but the root stays in the document.
        EXPECT_EQ(e.b.Loeschen(e.b.Wurzel(), naechste), std::nullopt);
        EXPECT_EQ(e.document.Nodes.size(), 1u);
    }
    {
        Entwurf e({"a", "b"});
        LayoutScriptNodePtr naechste;
        // With a second column present the first may go, together with the block in it.
        EXPECT_EQ(e.b.Loeschen(e.spalten[0], naechste), std::nullopt);
        EXPECT_EQ(naechste, e.spalten[1]);
        EXPECT_EQ(e.Texte(), "b");
    }
}

// The steps run one after the other on the same document, so each row of the table starts from the
// texts of the row before it.
TEST(LayoutScriptBearbeitung, MovingAmongSiblings) {
    Entwurf e({"abc"});
    const auto zweite = e.b.ZeileHinzufuegen();
    const struct {
        // The sign of the direction counts, not its size: -3 takes a from the last place in "bca"
        // to the middle, "bac", and not to the front. A direction of 0 reports success and changes
        // nothing. At an edge, and for the root, which has no siblings, the result is false.
        LayoutScriptNodePtr node;
        int richtung;
        bool bewegt;
        const char* texte;
    } schritte[] = {
        {e.bloecke[0], -1, false, "abc"}, {e.bloecke[2], 1, false, "abc"}, {e.bloecke[0], 1, true, "bac"},
        {e.bloecke[0], 7, true, "bca"},   {e.bloecke[0], 0, true, "bca"},  {e.bloecke[0], -3, true, "bac"},
        {e.b.Wurzel(), 1, false, "bac"},
    };
    for (const auto& schritt : schritte) {
        EXPECT_EQ(e.b.Verschieben(schritt.node, schritt.richtung), schritt.bewegt);
        EXPECT_EQ(e.Texte(), schritt.texte);
    }
    // Rows follow the same rule as blocks: the first cannot go up and the last cannot go down.
    EXPECT_FALSE(e.b.Verschieben(e.zeile, -1));
    EXPECT_FALSE(e.b.Verschieben(zweite, 1));
    EXPECT_TRUE(e.b.Verschieben(zweite, -1));
    EXPECT_EQ(e.b.Wurzel()->Children[0], zweite);
}

TEST(LayoutScriptBearbeitung, MovingABlockToAColumn) {
    // The index is the place in the target column. It is brought into range, so 99 means the end
    // and -4 the front, and without an index the block goes to the end. Moving d to index 1 of
    // "abc" gives "adbc|".
    const struct {
        std::size_t block;
        std::size_t ziel;
        std::optional<int> index;
        const char* texte;
    } faelle[] = {
        {2, 0, 0, "cab|d"},  {0, 0, 99, "bca|d"}, {0, 0, std::nullopt, "bca|d"}, {1, 1, 0, "ac|bd"},
        {1, 1, -4, "ac|bd"}, {3, 0, 1, "adbc|"},  {3, 0, std::nullopt, "abcd|"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.texte);
        // Each case starts from a fresh document, because the moves would otherwise build on one
        // another.
        Entwurf e({"abc", "d"});
        EXPECT_TRUE(e.b.BlockVerschieben(e.bloecke[fall.block], e.spalten[fall.ziel], fall.index));
        EXPECT_EQ(e.Texte(), fall.texte);
    }
    Entwurf e({"ab", "c"});
    // Refused in turn: a row in place of a block, a block as the target, and no target. The texts
    // must come out unchanged.
    EXPECT_FALSE(e.b.BlockVerschieben(e.zeile, e.spalten[1]));
    EXPECT_FALSE(e.b.BlockVerschieben(e.bloecke[0], e.bloecke[2]));
    EXPECT_FALSE(e.b.BlockVerschieben(e.bloecke[0], nullptr));
    EXPECT_EQ(e.Texte(), "ab|c");
}

TEST(LayoutScriptBearbeitung, ABlockIsNeverMovedIntoAColumnInsideItself) {
    // A block that holds a row of its own: moving it into that row's column would cut it out of the
    // document with everything in it.
    Entwurf e({"ab"});
    const auto aussen = e.bloecke[0];
    // Replaces the text of block a with a row, so that the block holds a column slot of its own.
    aussen->Children = {LayoutScriptNode::Neu(Row)};
    const auto innen = LayoutScriptNode::Neu(RelativeItem);
    aussen->Children[0]->Children.push_back(innen);
    e.b.Normalisieren();
    // Taken after normalising, which may itself fill in the new slot; any difference found later
    // would then come from the move.
    const auto vorher = LayoutScriptJsonSerializer::Serialize(e.document, false);
    EXPECT_FALSE(e.b.BlockVerschieben(aussen, innen, 0));
    EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(e.document, false), vorher);
}

TEST(LayoutScriptBearbeitung, AColumnHoldingContentDirectlyGetsItAsItsFirstBlock) {
    // The first slot holds its text directly, with no column in between, and has a setting behind
    // the text; the second holds just a setting.
    auto document = Lies(
        R"({"Type":"column","Children":[{"Type":"item","Children":[{"Type":"row","Children":[)"
        R"({"Type":"relativeItem","Children":[{"Type":"bold"},{"Type":"text","TextValue":"t"},)"
        R"({"Type":"padding","NumberValue":2}]},{"Type":"autoItem","Children":[{"Type":"bold"}]}]}]}]})");
    LayoutScriptBearbeitung b(document);
    const auto zeile = b.Wurzel()->Children[0];
    const auto spalten = LayoutScriptBearbeitung::Spalten(zeile);
    // The direct content may not be lost when a block is added. It is wrapped as the first item,
    // with Padding moved in front of the text, and the line follows as the second item.
    const auto block = b.BlockHinzufuegen(spalten[0], Line);
    EXPECT_EQ(Aufbau({spalten[0]}), R"(RelativeItem[Column[Item[Bold,Padding=2,Text:"t"],Item[Line=1]]])");
    // Normalising already gave the modifier-only slot its empty column.
    EXPECT_EQ(Aufbau({spalten[1]}), "AutoItem[Bold,Column]");
    EXPECT_TRUE(b.BlockVerschieben(block, spalten[1]));
    EXPECT_EQ(Aufbau({spalten[1]}), "AutoItem[Bold,Column[Item[Line=1]]]");
    // A slot with only modifiers gets its column after them.
    const auto nackt = LayoutScriptNode::Neu(AutoItem);
    nackt->Children.push_back(LayoutScriptNode::Neu(Italic));
    // The slot is not part of the document, and adding a block to it works all the same.
    b.BlockHinzufuegen(nackt, Image);
    EXPECT_EQ(Aufbau({nackt}), "AutoItem[Italic,Column[Item[Height=50,Image]]]");
}

TEST(LayoutScriptBearbeitung, ColumnKindWidthAndLineThickness) {
    const auto spalte = LayoutScriptNode::Neu(ConstantItem);
    spalte->NumberValue = 30;
    LayoutScriptDocument document;
    LayoutScriptBearbeitung b(document);
    // A change of kind drops the old width. Going back to a fixed column therefore gives the
    // default of 50 and not the earlier 30.
    b.SetzeSpaltenart(spalte, RelativeItem);
    EXPECT_EQ(spalte->Type, RelativeItem);
    EXPECT_EQ(spalte->NumberValue, std::nullopt);
    EXPECT_EQ(LayoutScriptBearbeitung::Spaltenbreite(spalte), "Flexibel");
    b.SetzeSpaltenart(spalte, ConstantItem);
    EXPECT_EQ(spalte->NumberValue, 50.0);
    EXPECT_EQ(LayoutScriptBearbeitung::Spaltenbreite(spalte), "Fest 50 mm");
    // Text is not a kind of column, so the slot stays as it is. The call with a text node below is
    // the reverse case: a node that is no column is not turned into one.
    b.SetzeSpaltenart(spalte, Text);
    EXPECT_EQ(spalte->Type, ConstantItem);
    b.SetzeSpaltenart(spalte, AutoItem);
    EXPECT_EQ(LayoutScriptBearbeitung::Spaltenbreite(spalte), "Wie Inhalt");
    const auto text = LayoutScriptNode::Neu(Text);
    b.SetzeSpaltenart(text, AutoItem);
    EXPECT_EQ(text->Type, Text);

    // No input gives the defaults, 50 for a width and 1 for a line. Other input is raised to a
    // minimum of 1 or 0.1 and is not rounded: 0.3 becomes a width of 1 but stays a thickness of
    // 0.3, and 120.25 is kept for both.
    const struct {
        std::optional<double> eingabe;
        double breite;
        double staerke;
    } faelle[] = {
        {0.3, 1, 0.3}, {std::nullopt, 50, 1}, {0.05, 1, 0.1}, {-5, 1, 0.1}, {120.25, 120.25, 120.25}};
    for (const auto& fall : faelle) {
        // At this point spalte is an AutoItem and text a Text node: both setters store the number
        // without looking at the type.
        LayoutScriptBearbeitung::SetzeSpaltenbreite(spalte, fall.eingabe);
        EXPECT_EQ(spalte->NumberValue, fall.breite);
        LayoutScriptBearbeitung::SetzeLinienstaerke(text, fall.eingabe);
        EXPECT_EQ(text->NumberValue, fall.staerke);
    }
    spalte->Type = ConstantItem;
    spalte->NumberValue = 42.25;
    // The label rounds a half upwards, 42.25 to 42,3, while the stored value keeps its decimals.
    // With no value stored the label shows the default of 50.
    EXPECT_EQ(LayoutScriptBearbeitung::Spaltenbreite(spalte), "Fest 42,3 mm");
    spalte->NumberValue.reset();
    EXPECT_EQ(LayoutScriptBearbeitung::Spaltenbreite(spalte), "Fest 50 mm");
}

TEST(LayoutScriptBearbeitung, LabelsAndPreviewsOfBlocks) {
    // Each kind of line break becomes one space, with \r\n counting as one break. A text of
    // blanks, including the no-break space, counts as empty. An image with bytes shows as
    // uploaded, one without shows its name. A line without a number shows as 1 pt. A block with
    // nothing but settings is labelled Text and has an empty preview.
    const struct {
        const char* block;
        const char* art;
        const char* vorschau;
    } faelle[] = {
        {R"({"Type":"item","Children":[{"Type":"text","TextValue":"Zeile 1\r\nZeile 2\nZeile 3\rEnde"}]})",
         "Text", "Zeile 1 Zeile 2 Zeile 3 Ende"},
        {R"({"Type":"item","Children":[{"Type":"bold"},{"Type":"text","TextValue":" \t\u00A0"}]})", "Text",
         "(leerer Text)"},
        {R"({"Type":"item","Children":[{"Type":"text"}]})", "Text", "(leerer Text)"},
        {R"({"Type":"item","Children":[{"Type":"image","ByteValue":"AQI="}]})", "Bild", "Bild (hochgeladen)"},
        {R"({"Type":"item","Children":[{"Type":"image","TextValue":"Logo"}]})", "Bild", "Bild: Logo"},
        {R"({"Type":"item","Children":[{"Type":"line","NumberValue":0.5}]})", "Linie", "Linie 0,5 pt"},
        {R"({"Type":"item","Children":[{"Type":"line"}]})", "Linie", "Linie 1 pt"},
        {R"({"Type":"item","Children":[{"Type":"baustein","TextValue":"Fuss"}]})", "Baustein",
         "Baustein: Fuss"},
        {R"({"Type":"item","Children":[{"Type":"row"}]})", "Zeile", ""},
        {R"({"Type":"item","Children":[{"Type":"column"}]})", "Spalte", ""},
        {R"({"Type":"item","Children":[{"Type":"bold"}]})", "Text", ""},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.block);
        // Read but not normalised, so the labels must cope with nodes that lack a value or have no
        // content.
        const auto document = Lies(fall.block);
        ASSERT_EQ(document.Nodes.size(), 1u);
        EXPECT_EQ(LayoutScriptBearbeitung::Art(document.Nodes[0]), fall.art);
        EXPECT_EQ(LayoutScriptBearbeitung::Vorschau(document.Nodes[0]), fall.vorschau);
    }
}

TEST(LayoutScriptBearbeitung, NumbersShowWithAtMostOneDecimalInGerman) {
    // Halves go away from zero: 0.25 gives 0,3 and -2.25 gives -2,3. 0.35 gives 0,4 although its
    // binary value lies just below, so the rounding must follow the decimal digits. A carry may
    // add a place, as from 99.95 to 100. A result of zero has no minus sign, and large values are
    // written out with neither exponent nor grouping.
    const struct {
        double wert;
        const char* text;
    } faelle[] = {{0, "0"},
                  {1, "1"},
                  {0.5, "0,5"},
                  {0.05, "0,1"},
                  {0.25, "0,3"},
                  {0.35, "0,4"},
                  {0.04, "0"},
                  {1.96, "2"},
                  {99.95, "100"},
                  {9.96, "10"},
                  {1234.56, "1234,6"},
                  {-2.25, "-2,3"},
                  {-0.04, "0"},
                  {1e20, "100000000000000000000"},
                  {1.5e-7, "0"},
                  {123456789012345.67, "123456789012346"}};
    for (const auto& fall : faelle)
        EXPECT_EQ(ZahlMitEinerStelle(fall.wert), fall.text) << fall.wert;
}

TEST(LayoutScriptBearbeitung, FindingNodesAndTheirPlaces) {
    Entwurf e({"ab", "c"});
    EXPECT_EQ(e.b.Finde(e.bloecke[1]->NodeId), e.bloecke[1]);
    // A blank or empty id finds nothing, just like an id that no node has.
    EXPECT_EQ(e.b.Finde(" \t"), nullptr);
    EXPECT_EQ(e.b.Finde(""), nullptr);
    EXPECT_EQ(e.b.Finde("0123"), nullptr);
    const auto text = LayoutScriptBearbeitung::Inhalt(e.bloecke[2]);
    EXPECT_EQ(e.b.Eltern(text), e.bloecke[2]);
    EXPECT_EQ(e.b.Eltern(e.b.Wurzel()), nullptr);
    // The search for the row starts at the node itself and climbs, so it works from the text deep
    // inside a block as well as from the row; from the root there is none.
    EXPECT_EQ(e.b.ZeileVon(text), e.zeile);
    EXPECT_EQ(e.b.ZeileVon(e.zeile), e.zeile);
    EXPECT_EQ(e.b.ZeileVon(e.b.Wurzel()), nullptr);
    EXPECT_EQ(e.b.SpalteVon(e.bloecke[2]), e.spalten[1]);
    // Unlike ZeileVon this does not climb: it wants the block itself, and the text inside one
    // gives nullptr.
    EXPECT_EQ(e.b.SpalteVon(text), nullptr);
    EXPECT_TRUE(e.b.IstBlock(e.bloecke[0]));
    EXPECT_FALSE(e.b.IstBlock(text));
    EXPECT_FALSE(e.b.IstZeile(e.bloecke[0]));
    // Asking a block for columns or a row for blocks gives an empty list, so callers can loop over
    // the result without checking the type first.
    EXPECT_TRUE(LayoutScriptBearbeitung::Spalten(e.bloecke[0]).empty());
    EXPECT_TRUE(LayoutScriptBearbeitung::Bloecke(e.zeile).empty());
}
