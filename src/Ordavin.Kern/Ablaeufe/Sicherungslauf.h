#pragma once

#include "RezeptSicherung.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Ablaeufe {

/// Where the saves of one prescription in one editor stand.
enum class Sicherungszustand : std::int32_t {
    /// Nothing saved yet in this editor.
    Bereit,
    /// A save runs, from storing until its boxes are closed.
    Speichert,
    Gespeichert,
    /// The database refused or could not be reached: nothing is stored.
    Gescheitert,
    /// The request went out but the database never confirmed it: the record may be stored or not.
    Ungewiss,
};

/// The saves of one prescription, one at a time. It keeps the id of a record that was never stored across
/// attempts, so that a save after one without answer finds the record that may have arrived instead of
/// storing a second one.
class Sicherungslauf {
public:
    Sicherungszustand Zustand() const { return m_zustand; }
    bool Speichert() const { return m_zustand == Sicherungszustand::Speichert; }

    /// The id to store `rezept` under while it was never stored: chosen on the first attempt and kept for
    /// the next ones; none for a stored record.
    std::optional<std::string> NeueId(const Modell::Rezept& rezept);
    /// Starts a save; false while one runs.
    bool Beginnen();
    /// Ends the running save with its outcome.
    void Beenden(const Sicherungsergebnis& ergebnis);

private:
    Sicherungszustand m_zustand = Sicherungszustand::Bereit;
    std::optional<std::string> m_neueId;
};

} // namespace Ordavin::Kern::Ablaeufe
