#include "Sicherungslauf.h"

#include <Ordavin.Kern/Datenbank/RezeptAblage.h>
#include <QtGlobal>

namespace Ordavin::Kern::Ablaeufe {

std::optional<std::string> Sicherungslauf::NeueId(const Modell::Rezept& rezept) {
    if (rezept.Id)
        return std::nullopt;
    if (!m_neueId)
        m_neueId = Datenbank::RezeptAblage::NeueId();
    return m_neueId;
}

bool Sicherungslauf::Beginnen() {
    if (Speichert())
        return false;
    m_zustand = Sicherungszustand::Speichert;
    return true;
}

void Sicherungslauf::Beenden(const Sicherungsergebnis& ergebnis) {
    // Only a save that began ends: its outcome would else overwrite a state nobody reached.
    Q_ASSERT(Speichert());
    if (ergebnis.Gespeichert)
        m_zustand = Sicherungszustand::Gespeichert;
    else if (ergebnis.Ungewiss)
        m_zustand = Sicherungszustand::Ungewiss;
    else
        m_zustand = Sicherungszustand::Gescheitert;
}

} // namespace Ordavin::Kern::Ablaeufe
