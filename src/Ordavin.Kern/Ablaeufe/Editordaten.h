#pragma once

#include <Ordavin.Kern/Gdt/GdtAuftrag.h>
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbank {
class Datenbank;
}

namespace Ordavin::Kern::Dokumente {

/// What the prescription editor reads from the practice database when it opens, in the order it reads
/// them. A failure ends the reading; what came before it is kept, and `Fehler` says why.
struct Editordaten {
    std::optional<Modell::PraxisEinstellungen> Einstellungen;
    std::optional<std::vector<Modell::Behandler>> Behandlerliste;
    /// Whether the stored prescription a 6311 request names was looked for.
    bool VorhandenesGelesen = false;
    std::optional<Modell::Rezept> Vorhandenes;
    std::optional<std::vector<Modell::Rezept>> Fruehere;
    std::optional<std::vector<Modell::Favorit>> Favoriten;
    std::optional<std::vector<Modell::Textbaustein>> Textbausteine;
    std::optional<std::string> Fehler;

    /// Reads everything for the request's patient, at most `fruehereHoechstens` earlier prescriptions;
    /// never throws.
    static Editordaten Lesen(const Datenbank::Datenbank& db, const Gdt::GdtAuftrag& auftrag,
                             std::int64_t fruehereHoechstens);
};

} // namespace Ordavin::Kern::Dokumente
