/*
 * Turns the selected part of a layout script into envelope text and pastes such text back into a
 * script. Copying picks the kind from where the selected node sits under the root and writes the
 * nodes out at once. Pasting first reads and checks the text, then derives a target list and an
 * anchor from the selection, inserts after that anchor and takes the insertion back if the result
 * nests too deep. Nodes are matched in lists by identity, which is how the undo finds exactly what
 * was inserted.
 */
#include "LayoutZwischenablage.h"

#include "LayoutScriptBearbeitung.h"

#include <Velmora.Core/Text.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptBaum.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJson.h>
#include <algorithm>

namespace Velmora::PrintDesigner::Core::LayoutZwischenablage {
namespace {

using Dsl::IstContent;
using Dsl::IstSpaltenart;
using Dsl::LayoutKopieArt;
using Dsl::LayoutScriptNode;
using Node = Dsl::LayoutScriptNodePtr;
using NodeList = Dsl::LayoutScriptNodeList;
using enum Dsl::LayoutCommandType;

constexpr std::string_view KeinLayout =
    "In der Zwischenablage liegt kein kopiertes Layout. Wählen Sie im Designer "
    "einen Block, eine Spalte oder eine Zeile und kopieren Sie ihn zuerst.";
constexpr std::string_view FremderAufbau =
    "Dieses Layout hat einen Aufbau, in den der Designer nichts einfügen kann.";

/// The single root `Column`, or null; `erstellen` gives an empty document one. Nothing is normalised.
Node Wurzel(Dsl::LayoutScriptDocument& document, bool erstellen) {
    // Copying passes false here, so looking at an empty document leaves it empty; only a paste
    // needs a root to insert into.
    if (document.Nodes.empty() && erstellen)
        document.Nodes.push_back(LayoutScriptNode::Neu(Column));
    // Two top-level nodes, or a single one of another type, count as a foreign structure: copying
    // then yields nothing and pasting answers with `FremderAufbau`.
    if (document.Nodes.size() == 1 && document.Nodes.front()->Type == Column)
        return document.Nodes.front();
    return nullptr;
}

/// The node with that id, starting with the root itself; nothing for an empty or blank id.
Node Finde(const Node& wurzel, std::string_view id) {
    if (Velmora::Core::Text::TrimBytes(id).empty())
        return nullptr;
    return Dsl::LayoutScriptBaum::Finde(NodeList{wurzel}, id);
}

/// The nodes from the root down to `ziel`, both included; empty when `ziel` is not under the root.
bool Weg(const Node& node, const Node& ziel, NodeList& weg) {
    // The node is added before its children are searched and taken off again on a dead end, so the
    // list holds just the current path.
    weg.push_back(node);
    if (node == ziel)
        return true;
    for (const auto& kind : node->Children)
        if (Weg(kind, ziel, weg))
            return true;
    weg.pop_back();
    return false;
}

// The children are taken over as the same nodes, so a pasted block keeps its identity and id
// inside a new wrapper.
Node Mit(Dsl::LayoutCommandType typ, NodeList kinder) {
    auto node = LayoutScriptNode::Neu(typ);
    node->Children = std::move(kinder);
    return node;
}

/// A flexible column holding the blocks.
Node NeueSpalte(const NodeList& bloecke) {
    return Mit(RelativeItem, {Mit(Column, bloecke)});
}

/// A row holding the column slots.
Node NeueZeile(const NodeList& spalten) {
    return Mit(Item, {Mit(Row, spalten)});
}

/// Directly after the anchor when it is in the list, else at the end.
void FuegeNachEin(NodeList& liste, const Node& anker, const NodeList& neu) {
    // The step forward must not happen at the end of the list. With A, B and anchor A, the new X,
    // Y give A, X, Y, B.
    auto stelle = anker ? std::ranges::find(liste, anker) : liste.end();
    if (stelle != liste.end())
        ++stelle;
    liste.insert(stelle, neu.begin(), neu.end());
}

/// One word for one, else the count and the plural: "Block", "2 Blöcke".
std::string Anzahl(std::size_t n, std::string_view einzahl, std::string_view mehrzahl) {
    return n == 1 ? std::string(einzahl) : std::to_string(n) + " " + std::string(mehrzahl);
}

bool IstWurzelKind(const Node& wurzel, const Node& node) {
    return std::ranges::find(wurzel->Children, node) != wurzel->Children.end();
}

} // namespace

// Walks the path to the selection and accepts a level only below the one accepted before it; only
// the `Row` is taken wherever it first appears. For root, Item, Row, RelativeItem, Column, Item,
// Text all five fields are filled, and a selected Text leads to its enclosing block. Without a
// selection, or with the root selected, all stay null and pasted nodes become new rows at the end.
Ort Ort::Ermittle(const Node& wurzel, const Node& auswahl) {
    Ort ort;
    if (!auswahl || !wurzel)
        return ort;
    NodeList weg;
    Weg(wurzel, auswahl, weg);
    // Starts at 1 because the root has no parent on the path.
    for (std::size_t i = 1; i < weg.size(); ++i) {
        const auto& node = weg[i];
        const auto& eltern = weg[i - 1];
        if (eltern == wurzel)
            ort.Zeile = node;
        else if (node->Type == Dsl::LayoutCommandType::Row && !ort.Row)
            ort.Row = node;
        else if (IstSpaltenart(node->Type) && ort.Row && eltern == ort.Row)
            ort.Spalte = node;
        else if (node->Type == Column && ort.Spalte && eltern == ort.Spalte)
            ort.SpaltenColumn = node;
        else if (node->Type == Item && ort.SpaltenColumn && eltern == ort.SpaltenColumn)
            ort.Block = node;
    }
    // With the row itself selected, the path ends above its `Row`, so that is looked up below it.
    if (ort.Zeile && !ort.Row)
        ort.Row = Dsl::LayoutScriptBaum::ErstesKind(ort.Zeile, Dsl::LayoutCommandType::Row);
    if (ort.Spalte) {
        // With the slot itself selected, its `Column` is not on the path. `Block` stays null, so
        // pasted blocks go to the end of that column.
        if (!ort.SpaltenColumn)
            ort.SpaltenColumn = ColumnVon(ort.Spalte);
    } else if (ort.Row) {
        // A selected row takes pasted blocks into its first column.
        const auto erste =
            std::ranges::find_if(ort.Row->Children, [](const Node& k) { return IstSpaltenart(k->Type); });
        ort.SpaltenColumn = erste == ort.Row->Children.end() ? nullptr : ColumnVon(*erste);
    }
    return ort;
}

Node Ort::ColumnVon(const Node& spalte) {
    if (auto container = Dsl::LayoutScriptBaum::ErstesKind(spalte, Column))
        return container;
    // A slot that holds something other than a `Column` is left alone; the null sends pasted
    // blocks into a new row.
    if (!spalte->Children.empty())
        return nullptr;
    auto container = LayoutScriptNode::Neu(Column);
    spalte->Children.push_back(container);
    return container;
}

std::optional<Kopie> Kopieren(Dsl::LayoutScriptDocument& document, std::string_view ausgewaehlteId) {
    const auto wurzel = Wurzel(document, false);
    if (!wurzel || wurzel->Children.empty())
        return std::nullopt;
    const auto auswahl = Finde(wurzel, ausgewaehlteId);
    if (!auswahl)
        return KopiereLayout(document);
    // Must come before the block test: a row is an `Item` under a `Column` too, namely the root,
    // and would be copied as a block.
    if (IstWurzelKind(wurzel, auswahl))
        return Erstelle(LayoutKopieArt::Zeile, {auswahl}, "Zeile");
    if (IstSpaltenart(auswahl->Type))
        return Erstelle(LayoutKopieArt::Spalte, {auswahl}, "Spalte");
    if (auswahl->Type == Item) {
        const auto eltern = Dsl::LayoutScriptBaum::Eltern(NodeList{wurzel}, auswahl);
        if (eltern && eltern->Type == Column)
            return Erstelle(LayoutKopieArt::Block, {auswahl}, BlockName(auswahl));
    }
    // Any other selection, such as the root, a `Row` or a block's content node, copies the whole
    // layout.
    return KopiereLayout(document);
}

std::optional<Kopie> KopiereLayout(Dsl::LayoutScriptDocument& document) {
    const auto wurzel = Wurzel(document, false);
    if (!wurzel || wurzel->Children.empty())
        return std::nullopt;
    const auto n = wurzel->Children.size();
    // The rows are written without their root `Column`, so a paste can insert them among the rows
    // of another root.
    return Erstelle(LayoutKopieArt::Layout, wurzel->Children,
                    n == 1 ? "Layout (1 Zeile)" : "Layout (" + std::to_string(n) + " Zeilen)");
}

Kopie Erstelle(LayoutKopieArt art, const NodeList& nodes, std::string beschreibung) {
    Dsl::LayoutUmschlag umschlag;
    umschlag.Art = art;
    umschlag.Nodes = nodes;
    return {Dsl::LayoutScriptJson::Schreibe(umschlag, Dsl::LayoutScriptJson::Umschlag()), art,
            std::move(beschreibung)};
}

std::string BlockName(const Node& block) {
    // The designer's kind label, except that a block never names a row or a column as its kind.
    auto art = LayoutScriptBearbeitung::Art(block);
    return art == "Spalte" || art == "Zeile" ? "Text" : art;
}

bool TryLesen(std::string_view text, LayoutKopieArt& art, NodeList& nodes) {
    art = LayoutKopieArt::Block;
    nodes.clear();
    // Turns away ordinary clipboard text before it is parsed at all.
    if (Velmora::Core::Text::TrimBytes(text).empty() || text.find("velmoraLayout") == std::string_view::npos)
        return false;
    std::optional<Dsl::LayoutUmschlag> umschlag;
    try {
        umschlag = Dsl::LayoutScriptJson::LeseUmschlag(text, Dsl::LayoutScriptJson::Umschlag());
    } catch (const Dsl::LayoutScriptJsonFehler&) {
        return false;
    }
    // Empty entries are already left out while reading.
    if (!umschlag || umschlag->Nodes.empty() || umschlag->Version <= 0 || !Dsl::IstDefiniert(umschlag->Art))
        return false;
    // Works on the freshly read nodes only, so a refusal halfway through has not touched any
    // document.
    for (const auto& node : umschlag->Nodes)
        if (!Bereinige(node))
            return false;
    art = umschlag->Art;
    nodes = std::move(umschlag->Nodes);
    return true;
}

bool Bereinige(const Node& node) {
    if (!Dsl::IstDefiniert(node->Type))
        return false;
    // Null children go first, because the recursion below dereferences each child.
    std::erase(node->Children, nullptr);
    // New ids let the same text be pasted twice without two nodes answering to one id.
    node->NodeId = Dsl::NeueNodeId();
    // Written as a negation so that a missing width, zero, a negative number and NaN all fall back
    // to 50.
    if (node->Type == ConstantItem && !(node->NumberValue && *node->NumberValue > 0))
        node->NumberValue = 50;
    return std::ranges::all_of(node->Children, [](const Node& kind) { return Bereinige(kind); });
}

Einfuegeergebnis Einfuegen(Dsl::LayoutScriptDocument& document, std::string_view ausgewaehlteId,
                           std::string_view text) {
    LayoutKopieArt art{};
    NodeList nodes;
    if (!TryLesen(text, art, nodes))
        return {false, std::string(KeinLayout), std::nullopt};
    // Runs after the text was accepted, so unreadable text does not give an empty document a root.
    const auto wurzel = Wurzel(document, true);
    if (!wurzel)
        return {false, std::string(FremderAufbau), std::nullopt};
    const auto ort = Ort::Ermittle(wurzel, Finde(wurzel, ausgewaehlteId));
    const auto n = nodes.size();
    std::string meldung;
    NodeList* liste = &wurzel->Children;
    Node anker = ort.Zeile;
    // `nodes` stays the pasted content while `neu` is what goes into the list; they differ when a
    // row is wrapped around it.
    NodeList neu = nodes;
    switch (art) {
    case LayoutKopieArt::Block:
        if (ort.SpaltenColumn) {
            liste = &ort.SpaltenColumn->Children;
            anker = ort.Block;
            meldung = Anzahl(n, "Block", "Blöcke") + " eingefügt.";
        } else {
            // The list is still the root's and the anchor the selected row. Two blocks pasted into
            // an empty document become one row with one column holding both.
            neu = {NeueZeile({NeueSpalte(nodes)})};
            meldung = Anzahl(n, "Block", "Blöcke") + " in einer neuen Zeile eingefügt.";
        }
        break;
    case LayoutKopieArt::Spalte:
        if (ort.Row) {
            liste = &ort.Row->Children;
            anker = ort.Spalte;
            meldung = Anzahl(n, "Spalte", "Spalten") + " eingefügt.";
        } else {
            neu = {NeueZeile(nodes)};
            meldung = Anzahl(n, "Spalte", "Spalten") + " in einer neuen Zeile eingefügt.";
        }
        break;
    // Rows and whole layouts are both lists of rows, so they go in alike after the selected row.
    default:
        meldung = Anzahl(n, "Zeile", "Zeilen") + " eingefügt.";
        break;
    }
    FuegeNachEin(*liste, anker, neu);
    // A script nested deeper than the reader takes would open as an empty area: such a paste is undone.
    // The designer brings the layout into its shape after a paste, which may wrap nodes on every level.
    if (LayoutScriptBearbeitung::ZuTiefVerschachtelt(document)) {
        // Removes `neu`, not `nodes`, so that a wrapping row disappears together with its content.
        std::erase_if(*liste, [&](const Node& node) { return std::ranges::find(neu, node) != neu.end(); });
        return {false, std::string(LayoutScriptBearbeitung::ZuTief), std::nullopt};
    }
    // Selects the first pasted node itself, even when a new row was wrapped around it.
    return {true, std::move(meldung), nodes.front()->NodeId};
}

} // namespace Velmora::PrintDesigner::Core::LayoutZwischenablage
