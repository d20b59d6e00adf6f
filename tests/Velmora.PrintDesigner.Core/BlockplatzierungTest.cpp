/*
 * Builds small layouts of rows, columns and one-letter blocks and compares them as strings, to pin
 * down two decisions: which column receives a new block for a given selection, and where one step
 * up or down takes a row, a column or a block. Zeilen builds the document through
 * LayoutScriptBearbeitung and gives it back as text. The case tables hold lambdas instead of
 * nodes, because each case builds its own document and its nodes do not exist yet when the table
 * is set up.
 */
#include "LayoutTestSupport.h"

#include <Velmora.PrintDesigner.Core/Blockplatzierung.h>
#include <functional>
#include <gtest/gtest.h>

using namespace Velmora::PrintDesigner::Core;
using namespace Velmora::PrintDesigner::Core::Dsl;
using enum LayoutCommandType;

namespace {

/// Rows of columns of text blocks named by letters: {{"abc", "d"}, {"e"}} is "abc|d/e".
struct Zeilen {
    LayoutScriptDocument document;
    // Works on document, so document has to be declared, and thereby constructed, before it.
    LayoutScriptBearbeitung b{document};

    explicit Zeilen(const std::vector<std::vector<std::string>>& aufbau) {
        for (const auto& spalten : aufbau) {
            const auto zeile = b.ZeileHinzufuegen();
            for (std::size_t i = 0; i < spalten.size(); ++i) {
                // A new row already holds one column, so the first entry takes that one and the
                // later ones add theirs. Adding a column for i = 0 too would leave an empty one in
                // front.
                const auto spalte =
                    i == 0 ? LayoutScriptBearbeitung::Spalten(zeile)[0] : b.SpalteHinzufuegen(zeile);
                // A new text block starts with the text "Text"; its letter replaces that, so that
                // Block and Texte can tell the blocks apart.
                for (const char c : spalten[i])
                    LayoutScriptBearbeitung::Inhalt(b.BlockHinzufuegen(spalte, Text))->TextValue =
                        std::string(1, c);
            }
        }
    }

    LayoutScriptNodePtr Zeile(std::size_t zeile) { return b.Wurzel()->Children.at(zeile); }
    LayoutScriptNodePtr Spalte(std::size_t zeile, std::size_t spalte) {
        return LayoutScriptBearbeitung::Spalten(Zeile(zeile)).at(spalte);
    }
    // Searches in document order and returns the first block with that letter, or nullptr if there
    // is none. Letters must therefore be unique within a layout.
    LayoutScriptNodePtr Block(char name) {
        for (const auto& zeile : b.Wurzel()->Children)
            for (const auto& spalte : LayoutScriptBearbeitung::Spalten(zeile))
                for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalte))
                    if (LayoutScriptBearbeitung::Inhalt(block)->TextValue == std::string(1, name))
                        return block;
        return nullptr;
    }

    /// The texts again, "abc|d/e"; a new block without text shows as "?".
    std::string Texte() { return LayoutTest::Texte(b); }
};

} // namespace

TEST(Blockplatzierung, ANewBlockGoesIntoTheColumnOfTheChoiceOrANewRow) {
    // Selecting the second column of the first row puts the block behind c, "ab|c?/d". With no
    // selection, or with a node that is not part of the layout, a third row is made for it:
    // "ab|c/d/?".
    const struct {
        const char* name;
        std::function<LayoutScriptNodePtr(Zeilen&)> auswahl;
        std::string danach;
    } faelle[] = {
        {"nichts gewählt", [](Zeilen&) { return nullptr; }, "ab|c/d/?"},
        {"Spalte gewählt", [](Zeilen& z) { return z.Spalte(0, 1); }, "ab|c?/d"},
        {"Block gewählt", [](Zeilen& z) { return z.Block('a'); }, "ab?|c/d"},
        {"Block der zweiten Zeile", [](Zeilen& z) { return z.Block('d'); }, "ab|c/d?"},
        {"Zeile gewählt", [](Zeilen& z) { return z.Zeile(1); }, "ab|c/d?"},
        {"ein Knoten außerhalb des Aufbaus", [](Zeilen&) { return LayoutScriptNode::Neu(Bold); }, "ab|c/d/?"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Zeilen z({{"ab", "c"}, {"d"}});
        const auto spalte = SpalteFuerNeuenBlock(z.b, fall.auswahl(z));
        ASSERT_NE(spalte, nullptr);
        ASSERT_NE(z.b.BlockHinzufuegen(spalte, Text), nullptr);
        // BlockHinzufuegen writes "Text"; the table marks the new block with "?".
        for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalte))
            if (LayoutScriptBearbeitung::Inhalt(block)->TextValue == "Text")
                LayoutScriptBearbeitung::Inhalt(block)->TextValue.reset();
        EXPECT_EQ(z.Texte(), fall.danach);
    }
}

TEST(Blockplatzierung, AnEmptyScriptGetsItsFirstRowForTheFirstBlock) {
    Zeilen z({});
    // There is no row to choose from, so the call itself has to create one; the column it returns
    // is the one that came with that row.
    const auto spalte = SpalteFuerNeuenBlock(z.b, nullptr);
    ASSERT_NE(spalte, nullptr);
    EXPECT_EQ(z.b.Wurzel()->Children.size(), 1U);
    EXPECT_EQ(spalte, z.Spalte(0, 0));
}

TEST(Blockplatzierung, AStepGoesAmongSiblingsAndABlockOnIntoTheNeighbouringColumn) {
    const std::string vorher = "abc|d/e";
    // From "abc|d/e", c with +1 has no sibling below it and becomes the first block of the next
    // column, "ab|cd/e"; d with -1 goes to the end of the previous one, "abcd|/e". A column that
    // loses its last block stays in place. AmRand goes with an unchanged layout.
    const struct {
        const char* name;
        std::function<LayoutScriptNodePtr(Zeilen&)> knoten;
        int schritt;
        Schrittergebnis ergebnis;
        std::string danach;
    } faelle[] = {
        {"Block nach unten", [](Zeilen& z) { return z.Block('a'); }, +1, Schrittergebnis::Verschoben,
         "bac|d/e"},
        {"Block nach oben", [](Zeilen& z) { return z.Block('c'); }, -1, Schrittergebnis::Verschoben,
         "acb|d/e"},
        {"letzter Block der Spalte nach unten: oben in die nächste", [](Zeilen& z) { return z.Block('c'); },
         +1, Schrittergebnis::Verschoben, "ab|cd/e"},
        {"erster Block der Spalte nach oben: ans Ende der vorigen", [](Zeilen& z) { return z.Block('d'); },
         -1, Schrittergebnis::Verschoben, "abcd|/e"},
        {"über die Zeile hinweg nach unten", [](Zeilen& z) { return z.Block('d'); }, +1,
         Schrittergebnis::Verschoben, "abc|/de"},
        {"über die Zeile hinweg nach oben", [](Zeilen& z) { return z.Block('e'); }, -1,
         Schrittergebnis::Verschoben, "abc|de/"},
        {"erster Block des Skripts nach oben", [](Zeilen& z) { return z.Block('a'); }, -1,
         Schrittergebnis::AmRand, vorher},
        {"letzter Block des Skripts nach unten", [](Zeilen& z) { return z.Block('e'); }, +1,
         Schrittergebnis::AmRand, vorher},
        {"Zeile nach unten", [](Zeilen& z) { return z.Zeile(0); }, +1, Schrittergebnis::Verschoben,
         "e/abc|d"},
        {"letzte Zeile nach unten", [](Zeilen& z) { return z.Zeile(1); }, +1, Schrittergebnis::AmRand,
         vorher},
        {"Spalte nach links", [](Zeilen& z) { return z.Spalte(0, 1); }, -1, Schrittergebnis::Verschoben,
         "d|abc/e"},
        // A column at its edge stays in its row: only blocks go on.
        {"einzige Spalte nach oben", [](Zeilen& z) { return z.Spalte(1, 0); }, -1, Schrittergebnis::AmRand,
         vorher},
        {"nichts gewählt", [](Zeilen&) { return nullptr; }, +1, Schrittergebnis::AmRand, vorher},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Zeilen z({{"abc", "d"}, {"e"}});
        // Checks the starting layout first, so that a mistake in building it is not taken for a
        // wrong step.
        ASSERT_EQ(z.Texte(), vorher);
        EXPECT_EQ(Schreiten(z.b, fall.knoten(z), fall.schritt), fall.ergebnis);
        EXPECT_EQ(z.Texte(), fall.danach);
    }
}
