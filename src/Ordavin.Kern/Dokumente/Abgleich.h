#pragma once

#include <Ordavin.Kern/Modell/Position.h>
#include <Velmora.Core/Record.h>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// What the lines of an old free-text prescription became: the positions found in the library and the
/// lines that found no article.
struct Abgleich {
    static constexpr std::string_view NichtGefunden =
        "Diese Zeilen fanden sich nicht in der Bibliothek – bitte oben suchen und übernehmen: ";
    static constexpr std::string_view AlleGefunden =
        "Alle Zeilen des alten Rezepts stehen jetzt als Arzneien aus der "
        "Bibliothek im Rezept. Bitte Mengen prüfen und speichern.";

    /// In line order.
    std::vector<Modell::Position> Positionen;
    /// The cleaned text of every line without article, in line order.
    std::vector<std::string> NichtErkannt;

    bool operator==(const Abgleich&) const = default;

    /// Every line found, and at least one: an empty text is never complete.
    bool Vollstaendig() const { return NichtErkannt.empty() && !Positionen.empty(); }

    /// The one hint the editor shows: the lines not found, or that everything was found.
    std::vector<std::string> Hinweise() const;
};

} // namespace Ordavin::Kern::Dokumente

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Dokumente::Abgleich> {
    using A = Ordavin::Kern::Dokumente::Abgleich;
    static constexpr std::string_view Name = "Abgleich";
    static constexpr auto Members =
        std::tuple{Member("Positionen", &A::Positionen), Member("NichtErkannt", &A::NichtErkannt),
                   Derived("Vollstaendig", &A::Vollstaendig)};
};
