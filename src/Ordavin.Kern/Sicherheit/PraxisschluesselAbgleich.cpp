/*
 * Decides whether a workstation's key is the practice's, sets up the first key and replaces it.
 * Keys are never compared directly: the check value of the local key is held against the one
 * stored in the database. A new key leaves only through the return value while the database
 * receives its check value, so a caller that drops the result loses the key.
 */
#include "PraxisschluesselAbgleich.h"

#include "Praxisschluessel.h"

#include <Velmora.Core/Time.h>

namespace Ordavin::Kern::Sicherheit {
namespace {

// Must stay above the two messages: objects in one source file are initialised in order of
// definition, and both messages append this text.
const std::string Hinweis =
    "Bitte an einem Arbeitsplatz, der schon sendet, den Einrichtungscode holen (Verwaltung › "
    "Einstellungen › Weitere Arbeitsplätze) und ihn an diesem Arbeitsplatz unter Verwaltung › "
    "Einstellungen einfügen.";

} // namespace

const std::string PraxisschluesselAbgleich::FehltMeldung =
    "Diesem Arbeitsplatz fehlt der Praxisschlüssel. Mit ihm öffnen alle Arbeitsplätze die Mail-Kennwörter "
    "der "
    "Praxis. " +
    Hinweis;

const std::string PraxisschluesselAbgleich::AndererMeldung =
    "Dieser Arbeitsplatz hat einen anderen Praxisschlüssel als die übrigen Arbeitsplätze und kann deshalb "
    "die "
    "Mail-Kennwörter der Praxis nicht öffnen. " +
    Hinweis;

PraxisschluesselStand PraxisschluesselAbgleich::Stand(const Datenbank::Datenbank& datenbank,
                                                      const std::optional<std::string>& schluessel,
                                                      std::stop_token stop) {
    const auto gespeichert = datenbank.Praxisschluessel().Pruefwert(stop);
    // Tested before the local key, so a workstation that holds a key also gets NochKeiner while
    // the database has no value.
    if (!gespeichert)
        return PraxisschluesselStand::NochKeiner;
    if (!schluessel)
        return PraxisschluesselStand::Fehlt;
    // A key that is no valid Base64 makes Pruefwert throw SchluesselFehler; it is not reported as
    // Anderer.
    return Praxisschluessel::Pruefwert(*schluessel) == *gespeichert ? PraxisschluesselStand::Passt
                                                                    : PraxisschluesselStand::Anderer;
}

std::pair<std::string, bool>
PraxisschluesselAbgleich::Sicherstellen(const Datenbank::Datenbank& datenbank,
                                        const std::optional<std::string>& schluessel,
                                        const std::string& arbeitsplatz, std::stop_token stop) {
    const auto& ablage = datenbank.Praxisschluessel();
    auto gespeichert = ablage.Pruefwert(stop);
    if (!schluessel) {
        if (gespeichert)
            throw PraxisschluesselFehler(FehltMeldung);
        auto neu = Praxisschluessel::Neu();
        const auto pruefwert = Praxisschluessel::Pruefwert(neu);
        // Two workstations may both have read no value above. The one whose own check value does
        // not come back has lost the race, and its new key is dropped with the exception.
        if (ablage.Anlegen(pruefwert, arbeitsplatz, Velmora::Core::LocalNow(), stop) != pruefwert)
            throw PraxisschluesselFehler(FehltMeldung); // another workstation was first
        return {std::move(neu), true};
    }
    const auto eigener = Praxisschluessel::Pruefwert(*schluessel);
    if (!gespeichert)
        gespeichert = ablage.Anlegen(eigener, arbeitsplatz, Velmora::Core::LocalNow(), stop);
    // Covers both a value read at the start and one that another workstation stored just before
    // Anlegen.
    if (*gespeichert != eigener)
        throw PraxisschluesselFehler(AndererMeldung);
    // False even when this call stored the check value: the flag speaks of a new key, not of a new
    // record.
    return {*schluessel, false};
}

// Workstations still holding the previous key get Anderer from Stand afterwards. Nothing is
// re-encrypted here.
std::string PraxisschluesselAbgleich::Ersetzen(const Datenbank::Datenbank& datenbank,
                                               const std::string& arbeitsplatz, std::stop_token stop) {
    auto neu = Praxisschluessel::Neu();
    datenbank.Praxisschluessel().Ersetzen(Praxisschluessel::Pruefwert(neu), arbeitsplatz,
                                          Velmora::Core::LocalNow(), stop);
    return neu;
}

} // namespace Ordavin::Kern::Sicherheit
