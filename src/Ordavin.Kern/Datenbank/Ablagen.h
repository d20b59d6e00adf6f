#pragma once

#include "BsonDokument.h"
#include "MongoVerbindung.h"

#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The small stores: send history, article notes, practice settings. Last writer wins in each.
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

/// The practice settings, the document "praxis" in "einstellungen".
class EinstellungenAblage {
public:
    explicit EinstellungenAblage(MongoSammlung sammlung) : sammlung_(std::move(sammlung)) {}
    const MongoSammlung& Sammlung() const { return sammlung_; }

    static BsonDokument Praxis();

    /// The defaults until the settings were first saved.
    Modell::PraxisEinstellungen Laden(std::stop_token stop) const;
    void Speichern(const Modell::PraxisEinstellungen& einstellungen, std::stop_token stop) const;

private:
    MongoSammlung sammlung_;
};

} // namespace Ordavin::Kern::Datenbank
