#pragma once

#include <Ordavin.Kern/Modell/Position.h>
#include <Velmora.Core/Record.h>
#include <string>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// What an editing rule leaves of a prescription: its positions and formula references after the edit,
/// and what the user should be told about it.
struct Bearbeitung {
    std::vector<Modell::Position> Positionen;
    std::vector<Modell::RezepturVerweis> Rezepturen;
    /// Each text once, in the order in which it arose.
    std::vector<std::string> Hinweise;

    bool operator==(const Bearbeitung&) const = default;
};

} // namespace Ordavin::Kern::Dokumente

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Dokumente::Bearbeitung> {
    using B = Ordavin::Kern::Dokumente::Bearbeitung;
    static constexpr std::string_view Name = "Bearbeitung";
    static constexpr auto Members =
        std::tuple{Member("Positionen", &B::Positionen), Member("Rezepturen", &B::Rezepturen),
                   Member("Hinweise", &B::Hinweise)};
};
