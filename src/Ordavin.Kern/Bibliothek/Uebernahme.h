#pragma once

#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <Ordavin.Kern/Modell/Position.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Bibliothek {

/// What one library article or formula contributes to a prescription.
struct Uebernahme {
    /// In recipe order.
    std::vector<Modell::Position> Positionen;
    /// The formula reference, for formula-like articles.
    std::optional<Modell::RezepturVerweis> Rezeptur;
    /// The kind of prescription the article suggests.
    Modell::Rezeptart Rezeptart = Modell::Rezeptart::Neutral;
    /// Why nothing was taken over, or which variant was taken instead.
    std::optional<std::string> Hinweis;
    /// One caution line per taken-over line that has a caution.
    std::vector<std::string> Warnungen;

    bool operator==(const Uebernahme&) const = default;
};

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Bibliothek::Uebernahme> {
    using U = Ordavin::Kern::Bibliothek::Uebernahme;
    static constexpr std::string_view Name = "Uebernahme";
    static constexpr auto Members =
        std::tuple{Member("Positionen", &U::Positionen), Member("Rezeptur", &U::Rezeptur),
                   Member("Rezeptart", &U::Rezeptart), Member("Hinweis", &U::Hinweis),
                   Member("Warnungen", &U::Warnungen)};
};
