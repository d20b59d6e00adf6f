/*
 * Edits a layout script as rows, columns and blocks. The root is a Column whose Items are rows; a
 * row can hold a Row whose slots are columns, and a column holds a Column whose Items are blocks.
 * Wurzel brings the document into this shape through Normalisieren, so operations that rely on the
 * shape call it first. Nodes are shared and moved between child lists by identity, so a node the
 * caller holds stays the same object. Adding or moving a block is undone when the result would
 * nest too deeply to be read back.
 */
#include "LayoutScriptBearbeitung.h"

#include "ZahlMitEinerStelle.h"

#include <Velmora.Core/Text.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptBaum.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJson.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <algorithm>

namespace Velmora::PrintDesigner::Core {
namespace {

using Dsl::IstContent;
using Dsl::IstSpaltenart;
using Dsl::LayoutScriptNode;
using Dsl::LayoutScriptBaum::ErstesKind;
using Node = LayoutScriptBearbeitung::Node;
using NodeList = LayoutScriptBearbeitung::NodeList;
using enum Dsl::LayoutCommandType;

// Calls nest from the inside out: Neu(Item, Neu(Row)) is an Item around a Row.
Node Neu(Dsl::LayoutCommandType typ, Node kind = nullptr) {
    auto node = LayoutScriptNode::Neu(typ);
    if (kind)
        node->Children.push_back(std::move(kind));
    return node;
}

bool HatContent(const Node& node) {
    return std::ranges::any_of(node->Children, [](const Node& kind) { return IstContent(kind->Type); });
}

void FuegeVorn(const Node& node, Node neu) {
    node->Children.insert(node->Children.begin(), std::move(neu));
}

} // namespace

namespace {

/// The same nodes as new ones: the copy can be brought into shape without touching the original.
NodeList Kopie(const NodeList& nodes) {
    NodeList kopie;
    kopie.reserve(nodes.size());
    for (const auto& node : nodes) {
        if (!node)
            continue;
        auto neu = LayoutScriptNode::Neu(node->Type);
        // Creating the node drew a fresh id; the original's replaces it, so the copy matches its
        // source node for node.
        neu->NodeId = node->NodeId;
        neu->TextValue = node->TextValue;
        neu->NumberValue = node->NumberValue;
        neu->ByteValue = node->ByteValue;
        neu->Children = Kopie(node->Children);
        kopie.push_back(std::move(neu));
    }
    return kopie;
}

} // namespace

// Measures the tree as it will be after shaping, because the wrappers add levels: a lone Text at
// the top is 1 level deep, but becomes Column, Item, Text and so 3. The shaping runs on a copy and
// leaves the document alone.
bool LayoutScriptBearbeitung::ZuTiefVerschachtelt(const Dsl::LayoutScriptDocument& document) {
    const auto grenze = Dsl::LayoutScriptJson::MaxKnotenebenen();
    // Shaping only ever wraps nodes, so a tree already past the limit stays past it.
    if (Dsl::LayoutScriptJson::Knotenebenen(document.Nodes) > grenze)
        return true;
    Dsl::LayoutScriptDocument geformt;
    geformt.Nodes = Kopie(document.Nodes);
    LayoutScriptBearbeitung(geformt).Normalisieren();
    return Dsl::LayoutScriptJson::Knotenebenen(geformt.Nodes) > grenze;
}

std::string LayoutScriptBearbeitung::Skript() {
    // Fetching the root shapes the document, so asking for the script can change the tree. Without
    // rows the result is an empty string rather than the JSON of an empty Column.
    if (Wurzel()->Children.empty())
        return {};
    return Dsl::LayoutScriptJsonSerializer::Serialize(document_, true);
}

// After Normalisieren the list is either empty or holds a single Column, so the front node is the
// root in both cases.
Node LayoutScriptBearbeitung::Wurzel() {
    Normalisieren();
    if (document_.Nodes.empty())
        document_.Nodes.push_back(Neu(Column));
    return document_.Nodes.front();
}

void LayoutScriptBearbeitung::Normalisieren() {
    auto& nodes = document_.Nodes;
    if (nodes.empty())
        return;
    if (nodes.size() == 1 && nodes.front()->Type == Column) {
        NormalisiereKnoten(nodes.front());
        return;
    }
    // Whatever else stands at the top goes together into one Item and so becomes a single row.
    auto zeile = Neu(Item);
    zeile->Children = std::move(nodes);
    auto wurzel = Neu(Column, std::move(zeile));
    // The list was moved from above, so it is assigned anew rather than appended to.
    nodes = {wurzel};
    NormalisiereKnoten(wurzel);
}

// Works from the top down and inserts missing wrappers; a tree already in shape is left as it is.
void LayoutScriptBearbeitung::NormalisiereKnoten(const Node& node) {
    // Taken by reference: assigning to kind puts the wrapper into the child list, and the
    // recursion below then reaches the wrapped node through it.
    for (auto& kind : node->Children) {
        if (node->Type == Column) {
            if (kind->Type != Item)
                kind = Neu(Item, kind);
        } else if (node->Type == Row) {
            if (!IstSpaltenart(kind->Type))
                kind = Neu(RelativeItem, kind);
            // A fixed column needs a positive width: a missing one, 0 or -5 all become 50.
            if (kind->Type == ConstantItem && (!kind->NumberValue || *kind->NumberValue <= 0))
                kind->NumberValue = 50;
            // Checked after the wrapping, since kind may be the new RelativeItem: a lone modifier
            // under a Row ends up in a column beside an empty Column.
            if (!HatContent(kind))
                kind->Children.push_back(Neu(Column));
        }
        NormalisiereKnoten(kind);
    }
}

Node LayoutScriptBearbeitung::Inhalt(const Node& node) {
    return Dsl::LayoutScriptBaum::Inhalt(node);
}

bool LayoutScriptBearbeitung::IstZeile(const Node& node) {
    const auto wurzel = Wurzel();
    return node && std::ranges::find(wurzel->Children, node) != wurzel->Children.end();
}

bool LayoutScriptBearbeitung::IstBlock(const Node& node) {
    const auto wurzel = Wurzel();
    if (!node || node->Type != Item)
        return false;
    const auto eltern = Eltern(node);
    // Items directly under the root are rows; under another Column they are blocks.
    return eltern && eltern->Type == Column && eltern != wurzel;
}

// Gives an empty list when the row holds something other than a Row. The list is a copy, so adding
// to it does not change the tree, but the nodes in it are the tree's own.
NodeList LayoutScriptBearbeitung::Spalten(const Node& zeile) {
    const auto inhalt = Inhalt(zeile);
    return inhalt && inhalt->Type == Row ? inhalt->Children : NodeList{};
}

NodeList LayoutScriptBearbeitung::Bloecke(const Node& spalte) {
    const auto container = ErstesKind(spalte, Column);
    return container ? container->Children : NodeList{};
}

Node LayoutScriptBearbeitung::Finde(std::string_view id) const {
    // A blank id is turned away first, so it cannot match a node whose own id is blank.
    if (Velmora::Core::Text::TrimBytes(id).empty())
        return nullptr;
    return Dsl::LayoutScriptBaum::Finde(document_.Nodes, id);
}

Node LayoutScriptBearbeitung::Eltern(const Node& node) const {
    return node ? Dsl::LayoutScriptBaum::Eltern(document_.Nodes, node) : nullptr;
}

Node LayoutScriptBearbeitung::ZeileVon(const Node& node) {
    const auto wurzel = Wurzel();
    // Climbs until the parent is the root; a row therefore returns itself, and running out of
    // parents gives null.
    for (auto aktuell = node; aktuell;) {
        const auto eltern = Eltern(aktuell);
        if (eltern == wurzel)
            return aktuell;
        aktuell = eltern;
    }
    return nullptr;
}

// Goes two levels up, from the block to its Column and on to the slot around it, and checks the
// type at both steps.
Node LayoutScriptBearbeitung::SpalteVon(const Node& block) const {
    const auto container = Eltern(block);
    if (!container || container->Type != Column)
        return nullptr;
    const auto spalte = Eltern(container);
    return spalte && IstSpaltenart(spalte->Type) ? spalte : nullptr;
}

Node LayoutScriptBearbeitung::ZeileHinzufuegen() {
    const auto wurzel = Wurzel();
    // The column is created empty; the Normalisieren below gives it the Column that will hold its
    // blocks.
    auto zeile = Neu(Item, Neu(Row, Neu(RelativeItem)));
    wurzel->Children.push_back(zeile);
    Normalisieren();
    return zeile;
}

Node LayoutScriptBearbeitung::SpalteHinzufuegen(const Node& zeile) {
    const auto row = Inhalt(zeile);
    if (!row || row->Type != Row)
        return nullptr;
    auto spalte = Neu(RelativeItem);
    row->Children.push_back(spalte);
    Normalisieren();
    return spalte;
}

Node LayoutScriptBearbeitung::SpaltenContainer(const Node& spalte) {
    if (auto container = ErstesKind(spalte, Column))
        return container;
    if (HatContent(spalte)) {
        // A text placed straight into the column becomes its first block, its modifiers with it.
        auto block = Neu(Item);
        // Two passes put the settings ahead of the content: a column with Text, FontSize becomes a
        // block with FontSize, Text.
        for (const auto& kind : spalte->Children)
            if (!IstContent(kind->Type))
                block->Children.push_back(kind);
        for (const auto& kind : spalte->Children)
            if (IstContent(kind->Type))
                block->Children.push_back(kind);
        // The block already shares these nodes, so clearing the column's list does not destroy
        // them.
        spalte->Children.clear();
        auto container = Neu(Column, std::move(block));
        spalte->Children.push_back(container);
        return container;
    }
    // A column with nothing but settings keeps them; the container is added after them.
    auto container = Neu(Column);
    spalte->Children.push_back(container);
    return container;
}

Node LayoutScriptBearbeitung::BlockHinzufuegen(const Node& spalte, Typ inhalt,
                                               const std::optional<std::string>& name) {
    if (!spalte)
        return nullptr;
    // Copies the list, not the nodes. That is enough to undo SpaltenContainer, which may wrap the
    // column's content but does not alter the wrapped nodes.
    const auto spalteVorher = spalte->Children;
    const auto container = SpaltenContainer(spalte);
    Node content;
    if (inhalt == Image) {
        content = Neu(Image);
    } else if (inhalt == Line) {
        content = Neu(Line);
        content->NumberValue = 1;
    } else if (inhalt == Baustein) {
        content = Neu(Baustein);
        content->TextValue = name;
    } else {
        // Any other type, Column and Row included, becomes a text block. The enumerator is
        // qualified because the member function Text hides it here.
        content = Neu(Typ::Text);
        content->TextValue = "Text";
    }
    auto block = Neu(Item, content);
    if (content->Type == Typ::Text) {
        // Each setting goes in at the front, so the finished order is AlignLeft, FontColor,
        // FontSize, Text.
        if (!Hat(block, FontSize)) {
            FuegeVorn(block, Neu(FontSize));
            block->Children.front()->NumberValue = 10;
        }
        if (!Hat(block, FontColor)) {
            FuegeVorn(block, Neu(FontColor));
            block->Children.front()->TextValue = "#000000";
        }
        if (std::ranges::none_of(Ausrichtungen(), [&](Typ typ) { return Hat(block, typ); }))
            FuegeVorn(block, Neu(AlignLeft));
    } else if (content->Type == Image && !Hat(block, Height)) {
        FuegeVorn(block, Neu(Height));
        block->Children.front()->NumberValue = 50;
    }
    container->Children.push_back(block);
    if (ZuTiefVerschachtelt(document_)) {
        // The block has to come out of the container first: an existing container is also in
        // spalteVorher, so restoring that list alone would leave the block in the tree.
        container->Children.pop_back();
        spalte->Children = spalteVorher;
        return nullptr;
    }
    return block;
}

// Returns a message when the deletion is refused; no message means that it was done or that the
// node has no parent here. The next selection stays null if no sibling remains.
std::optional<std::string> LayoutScriptBearbeitung::Loeschen(const Node& node, Node& naechsteAuswahl) {
    naechsteAuswahl = nullptr;
    Wurzel();
    const auto eltern = Eltern(node);
    if (!eltern)
        return std::nullopt;
    auto& geschwister = eltern->Children;
    if (IstSpaltenart(node->Type) && eltern->Type == Row && geschwister.size() == 1)
        return "Die letzte Spalte kann nicht gelöscht werden. Bitte die ganze Zeile löschen.";
    const auto stelle = static_cast<std::size_t>(std::ranges::find(geschwister, node) - geschwister.begin());
    geschwister.erase(geschwister.begin() + static_cast<std::ptrdiff_t>(stelle));
    // The node that moves up is selected, or else the new last one: in A, B, C, deleting B selects
    // C, and deleting C selects B.
    if (!geschwister.empty())
        naechsteAuswahl = geschwister[std::min(stelle, geschwister.size() - 1)];
    // Taking away a column's last content leaves a gap, which this fills with an empty Column.
    Normalisieren();
    return std::nullopt;
}

void LayoutScriptBearbeitung::AllesLeeren() {
    document_.Nodes.clear();
}

bool LayoutScriptBearbeitung::Verschieben(const Node& node, int richtung) {
    Wurzel();
    const auto eltern = Eltern(node);
    if (!eltern)
        return false;
    auto& geschwister = eltern->Children;
    const auto alt = std::ranges::find(geschwister, node) - geschwister.begin();
    // Each comparison counts as 0 or 1, so a richtung of 5 moves one place on and -3 one place
    // back; 0 keeps the place and still returns true.
    const auto neu = alt + (richtung > 0) - (richtung < 0);
    if (neu < 0 || neu >= static_cast<std::ptrdiff_t>(geschwister.size()))
        return false;
    geschwister.erase(geschwister.begin() + alt);
    // The place counts in the shortened list: moving A on in A, B, C leaves B, C and inserts at 1,
    // giving B, A, C.
    geschwister.insert(geschwister.begin() + neu, node);
    return true;
}

bool LayoutScriptBearbeitung::BlockVerschieben(const Node& block, const Node& zielSpalte,
                                               std::optional<int> index) {
    if (!IstBlock(block) || !zielSpalte || !IstSpaltenart(zielSpalte->Type))
        return false;
    const auto eltern = Eltern(block);
    // A block moved into a column inside itself would leave the document along with everything in it.
    if (!eltern || Dsl::LayoutScriptBaum::Enthaelt(block, zielSpalte))
        return false;
    const auto spalteVorher = zielSpalte->Children;
    const auto container = SpaltenContainer(zielSpalte);
    const auto alt = std::ranges::find(eltern->Children, block) - eltern->Children.begin();
    std::erase(eltern->Children, block);
    auto& ziel = container->Children;
    // The index counts after the block has been taken out, which matters within one column: A
    // moved to 2 in A, B, C gives B, C, A. Values out of range are clamped, and no index means the
    // end.
    const auto stelle = index
                            ? std::clamp<std::ptrdiff_t>(*index, 0, static_cast<std::ptrdiff_t>(ziel.size()))
                            : static_cast<std::ptrdiff_t>(ziel.size());
    ziel.insert(ziel.begin() + stelle, block);
    if (ZuTiefVerschachtelt(document_)) {
        // Undone in reverse: out of the target, then the target column's old list, then back to
        // the old place, which was noted before the removal.
        std::erase(container->Children, block);
        zielSpalte->Children = spalteVorher;
        eltern->Children.insert(eltern->Children.begin() + alt, block);
        return false;
    }
    return true;
}

void LayoutScriptBearbeitung::SetzeSpaltenart(const Node& spalte, Typ art) {
    if (!spalte || !IstSpaltenart(art) || !IstSpaltenart(spalte->Type))
        return;
    // The type changes in place, so the column keeps its identity and blocks. Its width is dropped
    // for the other kinds: 80 switched to flexible and back comes out as 50.
    spalte->Type = art;
    if (art != ConstantItem)
        spalte->NumberValue.reset();
    else if (!spalte->NumberValue)
        spalte->NumberValue = 50;
}

void LayoutScriptBearbeitung::SetzeSpaltenbreite(const Node& spalte, std::optional<double> breite) {
    // Widths below 1 are raised to 1, so 0.4 becomes 1; no value means 50.
    if (spalte)
        spalte->NumberValue = breite ? std::max(*breite, 1.0) : 50.0;
}

void LayoutScriptBearbeitung::SetzeLinienstaerke(const Node& linie, std::optional<double> staerke) {
    // The lower bound is 0.1, and no value means 1, the same default that Vorschau shows.
    if (linie)
        linie->NumberValue = staerke ? std::max(*staerke, 0.1) : 1.0;
}

bool LayoutScriptBearbeitung::Hat(const Node& node, Typ typ) {
    return ErstesKind(node, typ) != nullptr;
}

std::optional<double> LayoutScriptBearbeitung::Zahl(const Node& node, Typ typ) {
    const auto kind = ErstesKind(node, typ);
    return kind ? kind->NumberValue : std::nullopt;
}

std::string LayoutScriptBearbeitung::Text(const Node& node, Typ typ) {
    const auto kind = ErstesKind(node, typ);
    return kind && kind->TextValue ? *kind->TextValue : std::string();
}

Node LayoutScriptBearbeitung::SetzeEine(const Node& node, Typ typ, const std::vector<Typ>& gruppe) {
    if (!node)
        return nullptr;
    // Clears the whole group first, so choosing AlignCenter on AlignLeft, Text leaves AlignCenter,
    // Text. A node of the chosen type goes too if the group contains it, and its value with it.
    std::erase_if(node->Children,
                  [&](const Node& kind) { return std::ranges::find(gruppe, kind->Type) != gruppe.end(); });
    return Einstellung(node, typ);
}

Node LayoutScriptBearbeitung::SetzeSeitenregel(const Node& block, std::optional<Typ> regel) {
    if (!block)
        return nullptr;
    // The two rules exclude each other, so both go before one is set; no rule, or a type other
    // than these two, just clears them.
    Entfernen(block, ShowOnce);
    Entfernen(block, SkipOnce);
    return regel && (*regel == ShowOnce || *regel == SkipOnce) ? Einstellung(block, *regel) : nullptr;
}

// Returns the existing setting with its value, or a new one without a value for the caller to fill
// in.
Node LayoutScriptBearbeitung::Einstellung(const Node& node, Typ typ) {
    if (!node)
        return nullptr;
    if (auto vorhanden = ErstesKind(node, typ))
        return vorhanden;
    auto neu = Neu(typ);
    const auto content =
        std::ranges::find_if(node->Children, [](const Node& kind) { return IstContent(kind->Type); });
    // Settings stand before the content; without content the search gives the end of the list, and
    // the setting is appended.
    node->Children.insert(content, neu);
    return neu;
}

void LayoutScriptBearbeitung::Entfernen(const Node& node, Typ typ) {
    if (node)
        std::erase_if(node->Children, [&](const Node& kind) { return kind->Type == typ; });
}

std::string LayoutScriptBearbeitung::Art(const Node& block) {
    const auto inhalt = Inhalt(block);
    // A block without content is labelled like a text.
    switch (inhalt ? inhalt->Type : Typ::Text) {
    case Column:
        return "Spalte";
    case Row:
        return "Zeile";
    case Image:
        return "Bild";
    case Line:
        return "Linie";
    case Baustein:
        return "Baustein";
    default:
        return "Text";
    }
}

std::string LayoutScriptBearbeitung::Vorschau(const Node& block) {
    const auto inhalt = Inhalt(block);
    if (!inhalt)
        return {};
    const auto text = inhalt->TextValue.value_or("");
    switch (inhalt->Type) {
    case Typ::Text: {
        if (Velmora::Core::Text::TrimBytes(text).empty())
            return "(leerer Text)";
        std::string zeile;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // CR LF counts as one break, so "a\r\nb" becomes "a b"; a lone CR or LF also gives one
            // space.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            zeile += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
        }
        return zeile;
    }
    case Image:
        // Stored image bytes take precedence over the text value, which is shown when there are
        // none.
        return inhalt->ByteValue && !inhalt->ByteValue->empty() ? "Bild (hochgeladen)" : "Bild: " + text;
    case Line:
        return "Linie " + ZahlMitEinerStelle(inhalt->NumberValue.value_or(1)) + " pt";
    case Baustein:
        return "Baustein: " + text;
    default:
        return {};
    }
}

std::string LayoutScriptBearbeitung::Spaltenbreite(const Node& spalte) {
    if (spalte && spalte->Type == ConstantItem)
        return "Fest " + ZahlMitEinerStelle(spalte->NumberValue.value_or(50)) + " mm";
    if (spalte && spalte->Type == AutoItem)
        return "Wie Inhalt";
    // Also the answer for an absent column.
    return "Flexibel";
}

const std::vector<Dsl::LayoutCommandType>& LayoutScriptBearbeitung::Ausrichtungen() {
    static const std::vector<Typ> gruppe{AlignLeft, AlignCenter, AlignRight};
    return gruppe;
}

} // namespace Velmora::PrintDesigner::Core
