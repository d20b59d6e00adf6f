#pragma once

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <Velmora.Scripting/Parameters.h>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ordavin::Kern::Datenbank {
class Datenbank;
}

namespace Ordavin::Kern::Druck {

/// Names and sizes of the paper formats; a value outside the enumeration counts as A5.
class Papierformate {
public:
    static std::string Name(Modell::Papierformat format);
    /// Width before height, in millimetres.
    static std::pair<float, float> Millimeter(Modell::Papierformat format);
};

/// The values the layout scripts of a prescription read: the groups "Betriebstaette",
/// "Leistungserbringer", "Patient" and "Akte" with every name always present; blank texts are absent.
class Druckvariablen {
public:
    static Velmora::Scripting::Parameters Erstellen(const Modell::Rezept& rezept,
                                                    const std::optional<Modell::Behandler>& behandler,
                                                    const std::optional<Modell::Praxisdaten>& praxis);
    /// The capitals of the words of a name, titles ending in "." left out; none when nothing is left.
    static std::optional<std::string> Initialien(std::string_view name);
    static std::string Anredeformel(const Modell::PatientDaten& patient);
};

/// The print layout chosen for a prescription, with the practice data and all layouts.
struct Druckvorlage {
    /// None stands for the fixed page.
    std::optional<Modell::Drucklayout> Layout;
    Modell::Praxisdaten Praxis;
    std::vector<Modell::Drucklayout> Alle;

    bool operator==(const Druckvorlage&) const = default;

    Modell::Papierformat Format() const { return Layout ? Layout->Format : Modell::Papierformat::A5; }
    bool Querformat() const { return Layout && Layout->Querformat; }
    /// "A5", "A4 quer" and so on.
    std::string FormatName() const;

    /// All print layouts, the practice data and the layout of that id (else the standard one). Without a
    /// database, and when anything fails while loading, the fixed template; a stop request is passed on
    /// as `Velmora::Core::OperationCanceled`.
    static Druckvorlage Laden(const Datenbank::Datenbank* db, const std::optional<std::string>& drucklayoutId,
                              std::stop_token stop);
    /// No layout, no practice data, no layouts.
    static const Druckvorlage& Fest();
    /// The layout with this id, else the first one marked as standard, else none.
    static std::optional<Modell::Drucklayout> Waehle(const std::vector<Modell::Drucklayout>& alle,
                                                     const std::optional<std::string>& id);
};

class Drucklayouts {
public:
    /// A new, unsaved A5 layout with the standard header and footer.
    static Modell::Drucklayout Vorschlag(const std::string& name);
    /// Whether header, footer or background script contains the text, ignoring case.
    static bool Enthaelt(const std::optional<Modell::Drucklayout>& layout, std::string_view text);
    /// Practitioner's name, practice lines and a line, as layout script JSON.
    static std::string StandardKopf();
    /// The patient block, as layout script JSON.
    static std::string StandardFuss();
};

} // namespace Ordavin::Kern::Druck

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Druck::Druckvorlage> {
    using D = Ordavin::Kern::Druck::Druckvorlage;
    static constexpr std::string_view Name = "Druckvorlage";
    static constexpr auto Members = std::tuple{
        Member("Layout", &D::Layout),
        Member("Praxis", &D::Praxis),
        Member("Alle", &D::Alle),
        Derived("Format", &D::Format),
        Derived("Querformat", &D::Querformat),
        Derived("FormatName", &D::FormatName),
    };
};
