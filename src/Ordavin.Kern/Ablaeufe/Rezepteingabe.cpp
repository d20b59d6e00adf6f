/*
 * Checks what the editor holds and builds the record to store from it, without touching a database
 * or the input itself. `Pruefen` belongs before `Zusammenbauen`: a dose count that is too large
 * gives a message in the first, but would silently become none in the second.
 */
#include "Rezepteingabe.h"

#include <cstdint>
#include <limits>

namespace Ordavin::Kern::Ablaeufe {
namespace {

using Velmora::Core::Dezimal;

/// The whole number of daily doses, cut towards zero; none for no count, for less than one, and for a
/// count that a record cannot hold.
std::optional<std::int32_t> GanzeTagesdosen(const std::optional<Dezimal>& anzahl) {
    if (!anzahl || *anzahl < Dezimal(1))
        return std::nullopt;
    // Taking off the remainder cuts the decimals: 7.5 - 0.5 gives 7. The limit is checked before
    // the cast, so the number fits.
    const Dezimal ganz = (*anzahl - *anzahl % Dezimal(1)).Normalized();
    if (ganz > Dezimal(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(ganz.Mantissa());
}

// Compares with 2147483648, not with the maximum 2147483647, because decimals are cut:
// 2147483647.5 still becomes a count that fits. The sum is formed in 64 bits, as it would overflow
// in 32.
bool ZuVieleTagesdosen(const std::optional<Dezimal>& anzahl) {
    return anzahl && *anzahl >= Dezimal(std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
}

std::optional<std::string> OhneLeeres(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

// Gathers every objection at once instead of stopping at the first; an empty list means there is
// none.
std::vector<std::string> Pruefen(const Rezepteingabe& eingabe) {
    std::vector<std::string> texte;
    if (eingabe.Positionen.empty())
        texte.emplace_back(
            "Das Rezept hat noch keine Arznei. Bitte oben in der Bibliothek suchen und übernehmen.");
    if (eingabe.Mengefehler)
        texte.push_back(*eingabe.Mengefehler);
    if (!eingabe.Behandler)
        texte.emplace_back(eingabe.Behandlerzahl == 0 ? "Bitte zuerst einen Behandler anlegen."
                                                      : "Bitte den Behandler wählen.");
    // A count beyond what the record holds would come back as some other number.
    if (ZuVieleTagesdosen(eingabe.AnzahlTagesdosen))
        texte.emplace_back("Die Anzahl der Tagesdosen ist zu groß.");
    return texte;
}

Modell::Rezept Zusammenbauen(const Rezepteingabe& eingabe) {
    auto rezept = eingabe.Rezept;
    // Only a record never stored takes the patient from the request; a stored one keeps its own.
    if (!rezept.Id)
        rezept.Patient = eingabe.AuftragsPatient;
    // Id and name are set or cleared together, so no name stays behind from an earlier choice.
    rezept.BehandlerId = eingabe.Behandler ? eingabe.Behandler->Id : std::nullopt;
    rezept.BehandlerName = eingabe.Behandler ? std::optional(eingabe.Behandler->Name) : std::nullopt;
    rezept.Darreichungsform = eingabe.Darreichungsform;
    rezept.Positionen = eingabe.Positionen;
    rezept.Rezepturen = eingabe.Rezepturen;
    rezept.AnzahlTagesdosen = GanzeTagesdosen(eingabe.AnzahlTagesdosen);
    rezept.Einnahmehinweis = OhneLeeres(eingabe.Einnahmehinweis);
    rezept.Zubereitungshinweis = OhneLeeres(eingabe.Zubereitungshinweis);
    return rezept;
}

// A record without an id is never unchanged, even if nobody typed anything, since it still has to
// be stored.
bool Unveraendert(const Rezepteingabe& eingabe) {
    return !eingabe.Geaendert && eingabe.Rezept.Id;
}

} // namespace Ordavin::Kern::Ablaeufe
