/*
 * Covers copying parts of a layout to a text and pasting that text into another document. Entwurf
 * builds small designer documents from strings such as "ab|c"; Kopieren turns a selection into an
 * envelope, and Einfuegen reads it, picks a place from the selected id and changes the target.
 * Results are compared as row and column texts, and refused pastes by serializing the target
 * before and after. The last tests deal with nesting: a paste or edit that would make the layout
 * too deep to be read again must leave it unchanged.
 */
#include "LayoutTestSupport.h"

#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJson.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>
#include <gtest/gtest.h>
#include <map>

using namespace Velmora::PrintDesigner::Core;
using namespace Velmora::PrintDesigner::Core::Dsl;
using enum LayoutCommandType;
using LayoutTest::Aufbau;

namespace {

/// A designer document: rows of columns of text blocks, each block named by one letter; "ab|c" is a
/// row of two columns, the first holding the blocks a and b.
struct Entwurf {
    // Members are built in the order of their declaration, so document has to stand before b,
    // which is set up on it.
    LayoutScriptDocument document;
    LayoutScriptBearbeitung b{document};
    std::vector<LayoutScriptNodePtr> zeilen;
    // The columns of all rows lie in one flat list: for {"ab|c", "d"} index 0 holds a and b, index
    // 1 holds c and index 2 holds d.
    std::vector<LayoutScriptNodePtr> spalten;
    // A letter used twice would leave only the later block here, so the letters within one draft
    // should differ.
    std::map<char, LayoutScriptNodePtr> block;

    explicit Entwurf(std::vector<std::string> zeilenText) {
        for (const auto& text : zeilenText) {
            const auto zeile = b.ZeileHinzufuegen();
            zeilen.push_back(zeile);
            // A new row already comes with one column, so only a "|" adds further ones.
            auto spalte = LayoutScriptBearbeitung::Spalten(zeile)[0];
            spalten.push_back(spalte);
            for (const char c : text) {
                if (c == '|') {
                    spalte = b.SpalteHinzufuegen(zeile);
                    spalten.push_back(spalte);
                    continue;
                }
                auto neu = b.BlockHinzufuegen(spalte, c == '-' ? Line : Text);
                // Reduces the block to its content node and drops whatever else a new block brings
                // along. This keeps the copied text as short as the exact comparison further down
                // expects.
                neu->Children = {LayoutScriptBearbeitung::Inhalt(neu)};
                neu->Children[0]->TextValue = std::string(1, c);
                block[c] = neu;
            }
        }
    }

    /// Rows separated by "/", columns by "|".
    std::string Texte() { return LayoutTest::Texte(b); }
};

} // namespace

TEST(LayoutZwischenablage, CopyingTakesTheSelectedBlockColumnOrRowElseTheWholeLayout) {
    Entwurf quelle({"ab|c", "d"});
    const auto text = LayoutScriptBearbeitung::Inhalt(quelle.block['a']);
    const auto row = LayoutScriptBearbeitung::Inhalt(quelle.zeilen[0]);
    // Only the id of a row, a column or a block selects that part. An empty, blank or unknown id
    // falls back to the whole layout, and so do the nodes in between: the text inside a block, the
    // Row node, the column inside a slot, and the root. For a layout, the envelope holds one node
    // per row, hence 2.
    const struct {
        std::string id;
        LayoutKopieArt art;
        const char* beschreibung;
        std::size_t nodes;
    } faelle[] = {
        {"", LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
        {"  ", LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
        {"nicht-da", LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
        {quelle.zeilen[1]->NodeId, LayoutKopieArt::Zeile, "Zeile", 1},
        {quelle.spalten[1]->NodeId, LayoutKopieArt::Spalte, "Spalte", 1},
        {quelle.block['b']->NodeId, LayoutKopieArt::Block, "Text", 1},
        {text->NodeId, LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
        {row->NodeId, LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
        {LayoutScriptBearbeitung::Bloecke(quelle.spalten[0]).empty() ? ""
                                                                     : row->Children[0]->Children[0]->NodeId,
         LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
        {quelle.b.Wurzel()->NodeId, LayoutKopieArt::Layout, "Layout (2 Zeilen)", 2},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.id);
        const auto kopie = LayoutZwischenablage::Kopieren(quelle.document, fall.id);
        ASSERT_TRUE(kopie);
        EXPECT_EQ(kopie->Art, fall.art);
        EXPECT_EQ(kopie->Beschreibung, fall.beschreibung);
        // Reading the text back shows that it is a complete envelope. The ids stay out of it, so a
        // paste can't bring in those of the source.
        const auto umschlag = LayoutScriptJson::LeseUmschlag(kopie->Text, LayoutScriptJson::Umschlag());
        ASSERT_TRUE(umschlag);
        EXPECT_EQ(umschlag->Nodes.size(), fall.nodes);
        EXPECT_EQ(kopie->Text.find("NodeId"), std::string::npos);
    }
    EXPECT_EQ(LayoutZwischenablage::Kopieren(quelle.document, quelle.block['b']->NodeId)->Text,
              R"({"velmoraLayout":1,"Art":"block","Nodes":[{"Type":"item","Children":[)"
              R"({"Type":"text","TextValue":"b","Children":[]}]}]})");
    EXPECT_EQ(
        Velmora::Core::ToPrintable(*LayoutZwischenablage::Kopieren(quelle.document, quelle.zeilen[1]->NodeId))
            .substr(0, 14),
        "Kopie { Text =");

    // The name follows the content, so a line block is described as "Linie"; a single row is
    // counted in the singular.
    Entwurf einzeilig({"-"});
    EXPECT_EQ(LayoutZwischenablage::Kopieren(einzeilig.document, einzeilig.block['-']->NodeId)->Beschreibung,
              "Linie");
    EXPECT_EQ(LayoutZwischenablage::KopiereLayout(einzeilig.document)->Beschreibung, "Layout (1 Zeile)");

    LayoutScriptDocument leer;
    EXPECT_EQ(LayoutZwischenablage::Kopieren(leer, ""), std::nullopt);
    // This creates the bare root in the document. A root without rows still counts as nothing to
    // copy, and the attempt must not add a row either.
    LayoutScriptBearbeitung(leer).Wurzel();
    EXPECT_EQ(LayoutZwischenablage::Kopieren(leer, ""), std::nullopt);
    EXPECT_EQ(LayoutZwischenablage::KopiereLayout(leer), std::nullopt);
    EXPECT_TRUE(leer.Nodes[0]->Children.empty());
}

TEST(LayoutZwischenablage, BlockNamesFollowTheContent) {
    const struct {
        LayoutCommandType typ;
        const char* name;
    } faelle[] = {{Image, "Bild"}, {Line, "Linie"}, {Baustein, "Baustein"}, {Text, "Text"}, {Row, "Text"}};
    for (const auto& fall : faelle) {
        const auto block = LayoutScriptNode::Neu(Item);
        // The Bold in front must be skipped when the content is looked up. A Row as content, like
        // a block without any, falls back to "Text".
        block->Children = {LayoutScriptNode::Neu(Bold), LayoutScriptNode::Neu(fall.typ)};
        EXPECT_EQ(LayoutZwischenablage::BlockName(block), fall.name);
    }
    EXPECT_EQ(LayoutZwischenablage::BlockName(LayoutScriptNode::Neu(Item)), "Text");
}

TEST(LayoutZwischenablage, PastingPlacesTheCopyByTheSelection) {
    // What is copied from "ab|c/d/e" and where it lands in "xy|z/w".
    enum class Quelle { BlockA, SpalteC, ZeileD, Layout };
    enum class Auswahl { Nichts, BlockX, TextInY, BlockZ, SpalteZ, ZeileW, RowDerZeileXY, Wurzel, Fremd };
    // A block goes right after the selected block, or after the one that contains the selected
    // text. With a column selected it goes to that column's end, with a row to the end of its
    // first column. A column goes after the selected column or to the end of the selected row.
    // Rows go after the selected row in their copied order. Without a usable selection, everything
    // lands at the end, with blocks and columns in a new row of their own.
    const struct {
        Quelle quelle;
        Auswahl auswahl;
        const char* ergebnis;
        const char* meldung;
    } faelle[] = {
        {Quelle::BlockA, Auswahl::BlockX, "xay|z/w", "Block eingefügt."},
        {Quelle::BlockA, Auswahl::TextInY, "xya|z/w", "Block eingefügt."},
        // A block selected in the second column keeps the paste in that column.
        {Quelle::BlockA, Auswahl::BlockZ, "xy|za/w", "Block eingefügt."},
        {Quelle::BlockA, Auswahl::SpalteZ, "xy|za/w", "Block eingefügt."},
        {Quelle::BlockA, Auswahl::ZeileW, "xy|z/wa", "Block eingefügt."},
        {Quelle::BlockA, Auswahl::RowDerZeileXY, "xya|z/w", "Block eingefügt."},
        {Quelle::BlockA, Auswahl::Nichts, "xy|z/w/a", "Block in einer neuen Zeile eingefügt."},
        {Quelle::BlockA, Auswahl::Wurzel, "xy|z/w/a", "Block in einer neuen Zeile eingefügt."},
        {Quelle::BlockA, Auswahl::Fremd, "xy|z/w/a", "Block in einer neuen Zeile eingefügt."},
        {Quelle::SpalteC, Auswahl::BlockX, "xy|c|z/w", "Spalte eingefügt."},
        {Quelle::SpalteC, Auswahl::SpalteZ, "xy|z|c/w", "Spalte eingefügt."},
        {Quelle::SpalteC, Auswahl::ZeileW, "xy|z/w|c", "Spalte eingefügt."},
        {Quelle::SpalteC, Auswahl::Nichts, "xy|z/w/c", "Spalte in einer neuen Zeile eingefügt."},
        {Quelle::ZeileD, Auswahl::BlockX, "xy|z/d/w", "Zeile eingefügt."},
        {Quelle::ZeileD, Auswahl::Nichts, "xy|z/w/d", "Zeile eingefügt."},
        {Quelle::Layout, Auswahl::ZeileW, "xy|z/w/ab|c/d/e", "3 Zeilen eingefügt."},
        {Quelle::Layout, Auswahl::SpalteZ, "xy|z/ab|c/d/e/w", "3 Zeilen eingefügt."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.ergebnis);
        // Both documents are built anew for each case, since pasting changes the target.
        Entwurf quelle({"ab|c", "d", "e"});
        Entwurf ziel({"xy|z", "w"});
        // The empty id in the last branch makes Kopieren take the whole layout.
        const std::string quellId = fall.quelle == Quelle::BlockA    ? quelle.block['a']->NodeId
                                    : fall.quelle == Quelle::SpalteC ? quelle.spalten[1]->NodeId
                                    : fall.quelle == Quelle::ZeileD  ? quelle.zeilen[1]->NodeId
                                                                     : "";
        const auto kopie = LayoutZwischenablage::Kopieren(quelle.document, quellId);
        ASSERT_TRUE(kopie);
        std::string zielId;
        switch (fall.auswahl) {
        case Auswahl::Nichts:
            break;
        case Auswahl::BlockX:
            zielId = ziel.block['x']->NodeId;
            break;
        case Auswahl::TextInY:
            zielId = LayoutScriptBearbeitung::Inhalt(ziel.block['y'])->NodeId;
            break;
        case Auswahl::BlockZ:
            zielId = ziel.block['z']->NodeId;
            break;
        case Auswahl::SpalteZ:
            zielId = ziel.spalten[1]->NodeId;
            break;
        case Auswahl::ZeileW:
            zielId = ziel.zeilen[1]->NodeId;
            break;
        case Auswahl::RowDerZeileXY:
            zielId = LayoutScriptBearbeitung::Inhalt(ziel.zeilen[0])->NodeId;
            break;
        case Auswahl::Wurzel:
            zielId = ziel.b.Wurzel()->NodeId;
            break;
        case Auswahl::Fremd:
            // This id exists in the source only, so the target can't find it and treats it like no
            // selection.
            zielId = quelle.block['b']->NodeId;
            break;
        }
        const auto ergebnis = LayoutZwischenablage::Einfuegen(ziel.document, zielId, kopie->Text);
        EXPECT_TRUE(ergebnis.Erfolg);
        EXPECT_EQ(ergebnis.Meldung, fall.meldung);
        // For the first case, a is placed between x and y, which turns "xy|z/w" into "xay|z/w".
        EXPECT_EQ(ziel.Texte(), fall.ergebnis);
        // The returned id names the first pasted node, a fresh one, not the copied node.
        ASSERT_TRUE(ergebnis.NeueAuswahlId);
        const auto neu = ziel.b.Finde(*ergebnis.NeueAuswahlId);
        ASSERT_TRUE(neu);
        // The id must be unknown to the source, which shows that the pasted node didn't keep the
        // copied one's id.
        EXPECT_EQ(quelle.b.Finde(*ergebnis.NeueAuswahlId), nullptr);
        if (fall.quelle == Quelle::BlockA) {
            EXPECT_EQ(LayoutScriptBearbeitung::Inhalt(neu)->TextValue, "a");
        }
        if (fall.quelle == Quelle::Layout) {
            EXPECT_TRUE(ziel.b.IstZeile(neu));
        }
    }
}

TEST(LayoutZwischenablage, CountsInTheMessageAndFreshIdsOnEveryPaste) {
    // The null between the two items is skipped and not counted, so the message speaks of two
    // blocks.
    const auto zweiBloecke =
        R"({"velmoraLayout":1,"Art":"block","Nodes":[{"Type":"item","Children":[{"Type":"text","TextValue":"p"}]},)"
        R"(null,{"Type":"item","Children":[{"Type":"text","TextValue":"q"}]}]})";
    Entwurf ziel({"x"});
    const auto erstes = LayoutZwischenablage::Einfuegen(ziel.document, ziel.block['x']->NodeId, zweiBloecke);
    EXPECT_EQ(erstes.Meldung, "2 Blöcke eingefügt.");
    // Both pastes go directly after x, so the second pair pushes the first one back: x, p, q
    // becomes x, p, q, p, q.
    const auto zweites = LayoutZwischenablage::Einfuegen(ziel.document, ziel.block['x']->NodeId, zweiBloecke);
    EXPECT_EQ(ziel.Texte(), "xpqpq");
    EXPECT_NE(erstes.NeueAuswahlId, zweites.NeueAuswahlId);

    // The kind is given as a number here; 1 is read as columns, as the message shows.
    const auto zweiSpalten =
        R"({"velmoraLayout":1,"Art":1,"Nodes":[{"Type":"constantItem","Children":[]},{"Type":"autoItem","NumberValue":3}]})";
    Entwurf leer({});
    // Neither a row nor a root exists yet, so the columns get a new row, and the root is created
    // around it.
    const auto spalten = LayoutZwischenablage::Einfuegen(leer.document, "", zweiSpalten);
    EXPECT_EQ(spalten.Meldung, "2 Spalten in einer neuen Zeile eingefügt.");
    // A column without a width gets one; pasted nodes are not normalised.
    EXPECT_EQ(Aufbau(leer.document.Nodes), "Column[Item[Row[ConstantItem=50,AutoItem=3]]]");
}

TEST(LayoutZwischenablage, PastingIntoAnEmptyDocumentCreatesTheRoot) {
    Entwurf quelle({"a"});
    LayoutScriptDocument leer;
    const auto ergebnis =
        LayoutZwischenablage::Einfuegen(leer, "", LayoutZwischenablage::Kopieren(quelle.document, "")->Text);
    EXPECT_TRUE(ergebnis.Erfolg);
    EXPECT_EQ(ergebnis.Meldung, "Zeile eingefügt.");
    // Read from the outside: root column, row, its Row, the column slot, the column inside it, and
    // then the block with its text. These five levels above a block return in the depth tests
    // below. A layout of one row is also reported as "Zeile".
    EXPECT_EQ(Aufbau(leer.Nodes), R"(Column[Item[Row[RelativeItem[Column[Item[Text:"a"]]]]]])");
}

TEST(LayoutZwischenablage, WhatIsNoCopiedLayoutIsRefusedAndChangesNothing) {
    const std::string kein =
        "In der Zwischenablage liegt kein kopiertes Layout. Wählen Sie im Designer einen Block, "
        "eine Spalte oder eine Zeile und kopieren Sie ihn zuerst.";
    // The marker must appear in its exact spelling here, although LeseUmschlag accepts any letter
    // case. Also refused are versions below 1, unknown kinds such as 4 or "spalten", unknown node
    // types at any depth, and lists that are empty or hold only null. Some texts contain the
    // marker word but are no proper envelope.
    const char* texte[] = {
        "",
        "  \r\n",
        R"({"Art":"block","Nodes":[{"Type":"item"}]})",
        R"({"VELMORALAYOUT":1,"Art":"block","Nodes":[{"Type":"item"}]})",
        R"({"velmoraLayout":1,"Art":"block","Nodes":[{"Type":"item"})",
        R"({"velmoraLayout":1,"Art":"block","Nodes":[]})",
        R"({"velmoraLayout":1,"Art":"block","Nodes":[null]})",
        R"({"velmoraLayout":1,"Art":"block"})",
        R"({"velmoraLayout":0,"Art":"block","Nodes":[{"Type":"item"}]})",
        R"({"velmoraLayout":-1,"Art":"block","Nodes":[{"Type":"item"}]})",
        R"({"velmoraLayout":1,"Art":4,"Nodes":[{"Type":"item"}]})",
        R"({"velmoraLayout":1,"Art":"spalten","Nodes":[{"Type":"item"}]})",
        R"({"velmoraLayout":1,"Art":"block","Nodes":[{"Type":"item","Children":[{"Type":42}]}]})",
        R"({"velmoraLayout":1,"Art":"block","Nodes":[{"Type":"item","Children":[{"Type":"flimmern"}]}]})",
        R"({"velmoraLayout":1,"Art":"block","Nodes":[{"Type":"item"}]} /* velmoraLayout */)",
        R"(["velmoraLayout"])",
        "null velmoraLayout",
    };
    for (const auto* text : texte) {
        SCOPED_TRACE(text);
        Entwurf ziel({"x"});
        const auto vorher = LayoutScriptJsonSerializer::Serialize(ziel.document, false);
        // Both outputs start with values that differ from the expected ones, so the checks show
        // that a failed read resets them to Block and an empty list.
        LayoutKopieArt art = LayoutKopieArt::Layout;
        LayoutScriptNodeList nodes{LayoutScriptNode::Neu(Text)};
        EXPECT_FALSE(LayoutZwischenablage::TryLesen(text, art, nodes));
        EXPECT_EQ(art, LayoutKopieArt::Block);
        EXPECT_TRUE(nodes.empty());
        const auto ergebnis = LayoutZwischenablage::Einfuegen(ziel.document, ziel.block['x']->NodeId, text);
        // The extra parentheses keep the commas of the braced value from splitting the macro's
        // arguments.
        EXPECT_EQ(ergebnis, (LayoutZwischenablage::Einfuegeergebnis{false, kein, std::nullopt}));
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(ziel.document, false), vorher);
    }

    // A text and a modifier at the top, without a root column, form a valid script that the
    // designer can't edit. The envelope pasted here is fine, so the refusal has its own message
    // and is caused by the target alone.
    auto fremd = LayoutScriptJsonSerializer::Deserialize(R"({"Nodes":[{"Type":"text"},{"Type":"bold"}]})");
    const auto vorher = LayoutScriptJsonSerializer::Serialize(fremd, false);
    const auto ergebnis = LayoutZwischenablage::Einfuegen(
        fremd, "", R"({"velmoraLayout":1,"Art":"zeile","Nodes":[{"Type":"item"}]})");
    EXPECT_EQ(ergebnis,
              (LayoutZwischenablage::Einfuegeergebnis{
                  false, "Dieses Layout hat einen Aufbau, in den der Designer nichts einfügen kann.",
                  std::nullopt}));
    EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(fremd, false), vorher);
}

TEST(LayoutZwischenablage, ReadingGivesEveryNodeANewIdAndMendsColumnWidths) {
    Entwurf quelle({"a|b"});
    const auto kopie = LayoutZwischenablage::Kopieren(quelle.document, quelle.zeilen[0]->NodeId);
    LayoutKopieArt art{};
    LayoutScriptNodeList a;
    LayoutScriptNodeList b;
    // The same text is read twice: the trees agree in content, but neither shares its id with the
    // other or with the copied row.
    ASSERT_TRUE(LayoutZwischenablage::TryLesen(kopie->Text, art, a));
    ASSERT_TRUE(LayoutZwischenablage::TryLesen(kopie->Text, art, b));
    EXPECT_EQ(art, LayoutKopieArt::Zeile);
    EXPECT_TRUE(LayoutTest::GleicheListe(a, b));
    EXPECT_NE(a[0]->NodeId, b[0]->NodeId);
    EXPECT_NE(a[0]->NodeId, quelle.zeilen[0]->NodeId);

    const auto spalte = LayoutScriptNode::Neu(ConstantItem);
    // A width of -1 is replaced by 50, while the 12 of the inner column is kept. Every id is
    // replaced, also further down, so the old one is saved before the call.
    spalte->NumberValue = -1;
    const auto kind = LayoutScriptNode::Neu(ConstantItem);
    kind->NumberValue = 12;
    spalte->Children = {kind};
    const auto id = kind->NodeId;
    EXPECT_TRUE(LayoutZwischenablage::Bereinige(spalte));
    EXPECT_EQ(spalte->NumberValue, 50.0);
    EXPECT_EQ(kind->NumberValue, 12.0);
    EXPECT_NE(kind->NodeId, id);
    // A type without a name anywhere below makes Bereinige fail, which is how such envelopes come
    // to be refused.
    kind->Children = {LayoutScriptNode::Neu(LayoutCommandType{77})};
    EXPECT_FALSE(LayoutZwischenablage::Bereinige(spalte));
}

TEST(LayoutZwischenablage, APlaceIsFoundForEverySelection) {
    Entwurf ziel({"xy|z"});
    const auto wurzel = ziel.b.Wurzel();
    const auto row = LayoutScriptBearbeitung::Inhalt(ziel.zeilen[0]);
    const auto container = row->Children[1]->Children[0];
    // The selection is the text inside the block, not the block itself; from there the enclosing
    // block, column and row are all found.
    const auto ort =
        LayoutZwischenablage::Ort::Ermittle(wurzel, LayoutScriptBearbeitung::Inhalt(ziel.block['z']));
    EXPECT_EQ(ort.Zeile, ziel.zeilen[0]);
    EXPECT_EQ(ort.Row, row);
    EXPECT_EQ(ort.Spalte, ziel.spalten[1]);
    EXPECT_EQ(ort.SpaltenColumn, container);
    EXPECT_EQ(ort.Block, ziel.block['z']);

    const auto nichts = LayoutZwischenablage::Ort::Ermittle(wurzel, nullptr);
    EXPECT_FALSE(nichts.Zeile || nichts.Row || nichts.Spalte || nichts.SpaltenColumn || nichts.Block);

    // A first column without children gets its container; one with other children gives none.
    row->Children[0]->Children.clear();
    // With only a row selected, no column counts as selected, but a place for blocks is still
    // offered in the first one. Looking it up changes the document here: the missing inner column
    // is created and hung into the empty slot.
    const auto zeilenOrt = LayoutZwischenablage::Ort::Ermittle(wurzel, ziel.zeilen[0]);
    EXPECT_EQ(zeilenOrt.Spalte, nullptr);
    ASSERT_TRUE(zeilenOrt.SpaltenColumn);
    EXPECT_EQ(row->Children[0]->Children, LayoutScriptNodeList{zeilenOrt.SpaltenColumn});
    row->Children[0]->Children = {LayoutScriptNode::Neu(Text)};
    EXPECT_EQ(LayoutZwischenablage::Ort::Ermittle(wurzel, ziel.zeilen[0]).SpaltenColumn, nullptr);
}

namespace {

/// A block whose text lies `ebenen` levels of nodes below the block itself, the block counted.
LayoutScriptNodePtr TieferBlock(std::size_t ebenen) {
    // The block and the text at the bottom make two levels, so the loop starts at 2 and adds only
    // the items in between. With 4 levels it runs for i = 2 and 3, giving three nested items and
    // the text. Values below 2 still give two levels.
    auto block = LayoutScriptNode::Neu(Item);
    auto unten = block;
    for (std::size_t i = 2; i < ebenen; ++i) {
        auto kind = LayoutScriptNode::Neu(Item);
        unten->Children = {kind};
        unten = kind;
    }
    auto text = LayoutScriptNode::Neu(Text);
    text->TextValue = "t";
    unten->Children = {text};
    return block;
}

} // namespace

// A script nested deeper than the reader takes would open as an empty area and print nothing: the
// designer refuses every edit that would make one, and saving only takes what reads back the same.
TEST(LayoutZwischenablage, NothingIsPastedThatWouldNestTheLayoutTooDeepToOpen) {
    // Each node takes two JSON levels, its object and its Children list, which is written even
    // when empty. The document object and the Nodes list add two more, so 31 nodes need 2 + 2 * 31
    // = 64 levels, and 32 would need 66.
    const auto grenze = LayoutScriptJson::MaxKnotenebenen();
    ASSERT_EQ(grenze, 31u);
    // Root column, row, its Row, the column slot and its column lie above a block.
    for (const auto& [hoehe, erfolg] : {std::pair{grenze - 5, true}, std::pair{grenze - 4, false}}) {
        SCOPED_TRACE(hoehe);
        const auto kopie =
            LayoutZwischenablage::Erstelle(LayoutKopieArt::Block, {TieferBlock(hoehe)}, "Text");
        LayoutKopieArt art{};
        LayoutScriptNodeList gelesen;
        // The copied text is readable in both cases, since 27 levels alone are within the limit.
        // Only the place of the paste makes it too deep.
        ASSERT_TRUE(LayoutZwischenablage::TryLesen(kopie.Text, art, gelesen));
        Entwurf ziel({"xy|z"});
        const auto vorher = LayoutScriptJsonSerializer::Serialize(ziel.document, false);
        const auto ergebnis =
            LayoutZwischenablage::Einfuegen(ziel.document, ziel.block['x']->NodeId, kopie.Text);
        EXPECT_EQ(ergebnis.Erfolg, erfolg) << ergebnis.Meldung;
        const auto text = ziel.b.Skript();
        // This holds after the successful paste and after the refused one: what the designer would
        // save can be opened again.
        EXPECT_TRUE(LayoutScriptJsonSerializer::LiestSichGleich(text));
        if (erfolg) {
            EXPECT_EQ(LayoutScriptJson::Knotenebenen(ziel.document.Nodes), grenze);
            continue;
        }
        EXPECT_EQ(ergebnis.Meldung,
                  "So tief verschachtelt ließe sich das Layout nicht wieder öffnen. Bitte an "
                  "einer weniger tief liegenden Stelle einfügen.");
        EXPECT_EQ(ergebnis.NeueAuswahlId, std::nullopt);
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(ziel.document, false), vorher);
    }

    // The designer wraps every node of a column that is no block into one: a chain of columns nests
    // twice as deep once shaped, and is measured so.
    auto kette = LayoutScriptNode::Neu(Item);
    auto unten = kette;
    for (int i = 0; i < 14; ++i) {
        auto spalte = LayoutScriptNode::Neu(Column);
        unten->Children = {spalte};
        unten = spalte;
    }
    unten->Children = {LayoutScriptNode::Neu(Text)};
    // As it stands, the chain has 16 levels: an item, 14 columns and a text. With five above it
    // that is 21, well within the limit. Once each column's child is wrapped, 14 items are added,
    // and 30 + 5 = 35 exceeds 31. So the refusal below can only come from measuring the shaped
    // form.
    ASSERT_LE(LayoutScriptJson::Knotenebenen({kette}) + 5, grenze);
    {
        Entwurf ziel({"x"});
        const auto vorher = LayoutScriptJsonSerializer::Serialize(ziel.document, false);
        const auto kopie = LayoutZwischenablage::Erstelle(LayoutKopieArt::Block, {kette}, "Text");
        EXPECT_FALSE(
            LayoutZwischenablage::Einfuegen(ziel.document, ziel.block['x']->NodeId, kopie.Text).Erfolg);
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(ziel.document, false), vorher);
    }

    // Adding or moving a block into a column that lies too deep is refused the same way.
    Entwurf ziel({"x|y"});
    // With 25 levels this gives 24 nested items and a text. The loop walks down to the innermost
    // item, which is then turned into an empty column slot.
    auto tief = TieferBlock(grenze - 6);
    auto spalte = tief;
    while (!spalte->Children.empty() && spalte->Children.front()->Type == Item)
        spalte = spalte->Children.front();
    spalte->Type = RelativeItem;
    spalte->Children.clear();
    // The block y lies on level 6, so the chain starts on 7 and the slot ends up on level 30. That
    // can still be read, but its inner column would be on 31 and a block on 32. The nodes are hung
    // in directly, past the checks of the editing methods.
    ziel.block['y']->Children.push_back(tief);
    const auto vorher = LayoutScriptJsonSerializer::Serialize(ziel.document, false);
    EXPECT_EQ(ziel.b.BlockHinzufuegen(spalte, Text), nullptr);
    EXPECT_FALSE(ziel.b.BlockVerschieben(ziel.block['x'], spalte));
    EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(ziel.document, false), vorher);
    EXPECT_TRUE(LayoutScriptJsonSerializer::LiestSichGleich(ziel.b.Skript()));
}

TEST(LayoutScriptJsonSerializer, OnlyATextThatReadsBackTheSameCountsAsReadable) {
    LayoutScriptDocument tief;
    // One level over the limit: writing still works, but reading gives an empty document, so the
    // text doesn't come back the same. Exactly at the limit it does, with or without indentation.
    tief.Nodes = {TieferBlock(LayoutScriptJson::MaxKnotenebenen() + 1)};
    const auto zuTief = LayoutScriptJsonSerializer::Serialize(tief, true);
    EXPECT_FALSE(LayoutScriptJsonSerializer::LiestSichGleich(zuTief));
    EXPECT_TRUE(LayoutScriptJsonSerializer::Deserialize(zuTief).Nodes.empty());
    tief.Nodes = {TieferBlock(LayoutScriptJson::MaxKnotenebenen())};
    EXPECT_TRUE(
        LayoutScriptJsonSerializer::LiestSichGleich(LayoutScriptJsonSerializer::Serialize(tief, true)));
    EXPECT_TRUE(
        LayoutScriptJsonSerializer::LiestSichGleich(LayoutScriptJsonSerializer::Serialize(tief, false)));
    EXPECT_FALSE(LayoutScriptJsonSerializer::LiestSichGleich("{kaputt"));
    // Deserialize turns "null" into an empty document without complaint, yet writing that gives a
    // different text, so it doesn't count as readable.
    EXPECT_FALSE(LayoutScriptJsonSerializer::LiestSichGleich("null"));
}
