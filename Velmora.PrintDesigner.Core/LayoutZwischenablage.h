#pragma once

#include <Velmora.Core/Record.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptDocument.h>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace Velmora::PrintDesigner::Core {

/// Copy and paste of blocks, columns, rows and whole layouts between layout scripts. The clipboard text
/// is the envelope as compact JSON; pasting reads it strictly and reports in German what it did.
/// Failures are results, never exceptions; the document is then unchanged.
namespace LayoutZwischenablage {

struct Kopie {
    /// The clipboard text.
    std::string Text;
    Dsl::LayoutKopieArt Art = Dsl::LayoutKopieArt::Block;
    /// What was copied, for the user.
    std::string Beschreibung;

    bool operator==(const Kopie&) const = default;
};

struct Einfuegeergebnis {
    bool Erfolg = false;
    std::string Meldung;
    /// The id of the first pasted node.
    std::optional<std::string> NeueAuswahlId;

    bool operator==(const Einfuegeergebnis&) const = default;
};

/// Where pasted nodes go, found from the selection.
struct Ort {
    Dsl::LayoutScriptNodePtr Zeile;
    Dsl::LayoutScriptNodePtr Row;
    Dsl::LayoutScriptNodePtr Spalte;
    Dsl::LayoutScriptNodePtr SpaltenColumn;
    Dsl::LayoutScriptNodePtr Block;

    /// May give a column slot without children its empty `Column`.
    static Ort Ermittle(const Dsl::LayoutScriptNodePtr& wurzel, const Dsl::LayoutScriptNodePtr& auswahl);
    /// The slot's first `Column`; a slot without any children gets a new one.
    static Dsl::LayoutScriptNodePtr ColumnVon(const Dsl::LayoutScriptNodePtr& spalte);
};

/// The selected block, column or row, else the whole layout; none when there is nothing to copy.
std::optional<Kopie> Kopieren(Dsl::LayoutScriptDocument& document, std::string_view ausgewaehlteId);
/// All rows; none when there are none.
std::optional<Kopie> KopiereLayout(Dsl::LayoutScriptDocument& document);
Einfuegeergebnis Einfuegen(Dsl::LayoutScriptDocument& document, std::string_view ausgewaehlteId,
                           std::string_view text);
/// On success the kind and the nodes, each with a new id; on failure `Block` and an empty list.
bool TryLesen(std::string_view text, Dsl::LayoutKopieArt& art, Dsl::LayoutScriptNodeList& nodes);

Kopie Erstelle(Dsl::LayoutKopieArt art, const Dsl::LayoutScriptNodeList& nodes, std::string beschreibung);
/// "Bild", "Linie", "Baustein" or "Text" by the block's first content.
std::string BlockName(const Dsl::LayoutScriptNodePtr& block);
/// False for a type that names no operation anywhere in the tree; gives every node a new id.
bool Bereinige(const Dsl::LayoutScriptNodePtr& node);

} // namespace LayoutZwischenablage

} // namespace Velmora::PrintDesigner::Core

template <>
struct Velmora::Core::RecordDescription<Velmora::PrintDesigner::Core::LayoutZwischenablage::Kopie> {
    using R = Velmora::PrintDesigner::Core::LayoutZwischenablage::Kopie;
    static constexpr std::string_view Name = "Kopie";
    static constexpr auto Members = std::tuple{
        Member("Text", &R::Text),
        Member("Art", &R::Art),
        Member("Beschreibung", &R::Beschreibung),
    };
};

template <>
struct Velmora::Core::RecordDescription<
    Velmora::PrintDesigner::Core::LayoutZwischenablage::Einfuegeergebnis> {
    using R = Velmora::PrintDesigner::Core::LayoutZwischenablage::Einfuegeergebnis;
    static constexpr std::string_view Name = "Einfuegeergebnis";
    static constexpr auto Members = std::tuple{
        Member("Erfolg", &R::Erfolg),
        Member("Meldung", &R::Meldung),
        Member("NeueAuswahlId", &R::NeueAuswahlId),
    };
};
