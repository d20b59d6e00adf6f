#pragma once

#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptDocument.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::PrintDesigner::Core {

/// The designer's editing model of one layout script: rows of columns of blocks instead of raw nodes.
///
/// The designer shape: one root `Column`; each of its children is a row, an `Item` holding a `Row`;
/// each child of a `Row` is a column slot (`RelativeItem`, `ConstantItem` with its width in mm,
/// `AutoItem`) holding a `Column` whose children are blocks; a block is an `Item` with its modifiers
/// first and one content node last. Operations edit the document in place; nodes are compared by
/// identity. Not thread-safe.
class LayoutScriptBearbeitung {
public:
    using Node = Dsl::LayoutScriptNodePtr;
    using NodeList = Dsl::LayoutScriptNodeList;
    using Typ = Dsl::LayoutCommandType;

    /// Why an edit is refused that would nest the script deeper than it can be read again.
    static constexpr std::string_view ZuTief =
        "So tief verschachtelt ließe sich das Layout nicht wieder öffnen. Bitte an einer weniger tief "
        "liegenden Stelle einfügen.";

    /// Whether the document, brought into the designer shape (which may wrap nodes at every level),
    /// nests deeper than a script can be read again. The document itself is not changed.
    static bool ZuTiefVerschachtelt(const Dsl::LayoutScriptDocument& document);

    /// The document must outlive this object.
    explicit LayoutScriptBearbeitung(Dsl::LayoutScriptDocument& document) : document_(document) {}

    /// Empty while the root column has no rows, else the document as indented JSON.
    std::string Skript();
    /// Normalises and returns the root `Column`, creating it in an empty document.
    Node Wurzel();
    /// Brings the document into the designer shape; a document already in it stays unchanged.
    void Normalisieren();

    static Node Inhalt(const Node& node);
    bool IstZeile(const Node& node);
    bool IstBlock(const Node& node);
    static NodeList Spalten(const Node& zeile);
    static NodeList Bloecke(const Node& spalte);
    Node Finde(std::string_view id) const;
    Node Eltern(const Node& node) const;
    Node ZeileVon(const Node& node);
    Node SpalteVon(const Node& block) const;

    Node ZeileHinzufuegen();
    Node SpalteHinzufuegen(const Node& zeile);
    /// A new block of that content (`Image`, `Line`, `Baustein` with the name, any other a `Text`);
    /// none where it would nest the script too deep (`ZuTief`).
    Node BlockHinzufuegen(const Node& spalte, Typ inhalt,
                          const std::optional<std::string>& name = std::nullopt);
    /// None when removed (`naechsteAuswahl` then names the node to select), else the refusal.
    std::optional<std::string> Loeschen(const Node& node, Node& naechsteAuswahl);
    void AllesLeeren();
    bool Verschieben(const Node& node, int richtung);
    /// False where the move is impossible or would nest the script too deep (`ZuTief`).
    bool BlockVerschieben(const Node& block, const Node& zielSpalte, std::optional<int> index = std::nullopt);
    void SetzeSpaltenart(const Node& spalte, Typ art);

    static void SetzeSpaltenbreite(const Node& spalte, std::optional<double> breite);
    static void SetzeLinienstaerke(const Node& linie, std::optional<double> staerke);
    static bool Hat(const Node& node, Typ typ);
    static std::optional<double> Zahl(const Node& node, Typ typ);
    static std::string Text(const Node& node, Typ typ);
    static Node SetzeEine(const Node& node, Typ typ, const std::vector<Typ>& gruppe);
    static Node SetzeSeitenregel(const Node& block, std::optional<Typ> regel);
    static Node Einstellung(const Node& node, Typ typ);
    static void Entfernen(const Node& node, Typ typ);

    static std::string Art(const Node& block);
    static std::string Vorschau(const Node& block);
    static std::string Spaltenbreite(const Node& spalte);

    /// `AlignLeft`, `AlignCenter`, `AlignRight`.
    static const std::vector<Typ>& Ausrichtungen();

private:
    static Node SpaltenContainer(const Node& spalte);
    static void NormalisiereKnoten(const Node& node);

    Dsl::LayoutScriptDocument& document_;
};

} // namespace Velmora::PrintDesigner::Core
