#pragma once

#include "BsonDokument.h"
#include "MongoVerbindung.h"

#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

// The small stores: send history, article notes, practice settings. Last writer wins in the first two.
namespace Ordavin::Kern::Datenbank {

/// The history of prescriptions sent by e-mail, in "versand".
class VersandAblage {
public:
    explicit VersandAblage(MongoSammlung sammlung) : sammlung_(std::move(sammlung)) {}
    const MongoSammlung& Sammlung() const { return sammlung_; }

    Modell::Versandeintrag Hinzufuegen(const Modell::Versandeintrag& eintrag, std::stop_token stop) const;
    /// Newest first.
    std::vector<Modell::Versandeintrag> FuerRezept(const std::string& rezeptId, std::stop_token stop) const;
    std::vector<Modell::Versandeintrag> Neueste(std::int64_t maximal, std::stop_token stop) const;
    void Uebernehmen(const std::vector<Modell::Versandeintrag>& eintraege, std::stop_token stop) const;

private:
    MongoSammlung sammlung_;
};

/// The practice's notes on library articles, in "notizen", one per article (its id is the `_id`).
class NotizAblage {
public:
    explicit NotizAblage(MongoSammlung sammlung) : sammlung_(std::move(sammlung)) {}
    const MongoSammlung& Sammlung() const { return sammlung_; }

    std::optional<Modell::Notiz> Laden(std::int64_t dokumentId, std::stop_token stop) const;
    /// A note whose text is blank removes the stored one; any other is stored with the time of saving.
    void Speichern(const Modell::Notiz& notiz, std::stop_token stop) const;

private:
    MongoSammlung sammlung_;
};

/// The practice settings were written on another workstation since this one read them; nothing was
/// written.
class EinstellungenGeaendertFehler : public std::runtime_error {
public:
    EinstellungenGeaendertFehler()
        : std::runtime_error(
              "Die Einstellungen der Praxis wurden inzwischen an einem anderen Arbeitsplatz "
              "geändert. Bitte die Seite neu laden und die Änderung dann noch einmal machen.") {}
};

/// The practice settings as read, with the version they were stored under (0 before the first versioned
/// write).
struct GeleseneEinstellungen {
    Modell::PraxisEinstellungen Einstellungen;
    std::int64_t Stand = 0;

    bool operator==(const GeleseneEinstellungen&) const = default;
};

/// The practice settings, the document "praxis" in "einstellungen". Every workstation edits the one
/// document, so every write goes through the version check on its "stand": a write never undoes another
/// workstation's change that it did not see.
class EinstellungenAblage {
public:
    explicit EinstellungenAblage(MongoSammlung sammlung) : sammlung_(std::move(sammlung)) {}
    const MongoSammlung& Sammlung() const { return sammlung_; }

    static BsonDokument Praxis();

    /// The defaults until the settings were first saved.
    Modell::PraxisEinstellungen Laden(std::stop_token stop) const;
    GeleseneEinstellungen LadenMitStand(std::stop_token stop) const;
    /// Reads the settings, changes them with `aenderung` and writes them back under the version check;
    /// when another write came in between, it reads and changes them again. The settings as written.
    GeleseneEinstellungen Aendern(const std::function<void(Modell::PraxisEinstellungen&)>& aenderung,
                                  std::stop_token stop) const;
    /// Writes the fields that differ between `geladen` and `bearbeitet` over the settings as stored now;
    /// the others keep what is stored. A field that another workstation has changed since `geladen` to
    /// something else throws `EinstellungenGeaendertFehler`, and nothing is written.
    GeleseneEinstellungen Uebertragen(const Modell::PraxisEinstellungen& geladen,
                                      const Modell::PraxisEinstellungen& bearbeitet,
                                      std::stop_token stop) const;
    /// Replaces all settings.
    void Speichern(const Modell::PraxisEinstellungen& einstellungen, std::stop_token stop) const;

private:
    /// False when the stored version is no longer `stand`.
    bool Schreiben(const Modell::PraxisEinstellungen& einstellungen, std::int64_t stand,
                   std::stop_token stop) const;

    MongoSammlung sammlung_;
};

} // namespace Ordavin::Kern::Datenbank
