#pragma once

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Velmora.Core/Dezimal.h>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Ablaeufe {

/// What the prescription editor holds at the moment it checks, builds or saves a prescription. The rules
/// that turn it into a record live here once, whoever asks.
struct Rezepteingabe {
    /// The working prescription: as loaded, or as the last save stored it.
    Modell::Rezept Rezept;
    /// The patient of the practice system's request, taken while the prescription was never stored.
    Modell::PatientDaten AuftragsPatient;
    std::optional<Modell::Behandler> Behandler;
    /// How many practitioners there are to choose from.
    std::size_t Behandlerzahl = 0;
    Modell::Darreichungsform Darreichungsform = Modell::Darreichungsform::Granulat;
    std::vector<Modell::Position> Positionen;
    /// The text of the first line whose amount cannot be read, as the line gives it.
    std::optional<std::string> Mengefehler;
    std::vector<Modell::RezepturVerweis> Rezepturen;
    std::optional<Velmora::Core::Dezimal> AnzahlTagesdosen;
    /// The notes as typed, trimmed; blank for none.
    std::string Einnahmehinweis;
    std::string Zubereitungshinweis;
    /// Whether anything was changed since the prescription was loaded or stored.
    bool Geaendert = false;
};

/// The texts that keep the prescription from being stored, in the order the hint card shows them; empty
/// when it may be stored.
std::vector<std::string> Pruefen(const Rezepteingabe& eingabe);

/// The record to store, print or send: the working prescription with the editor's state in it.
Modell::Rezept Zusammenbauen(const Rezepteingabe& eingabe);

/// A stored prescription without any change is not stored again, nor filed or answered anew.
bool Unveraendert(const Rezepteingabe& eingabe);

} // namespace Ordavin::Kern::Ablaeufe
