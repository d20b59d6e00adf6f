#pragma once

#include "BsonDokument.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PatientDaten.h>
#include <Ordavin.Kern/Modell/Position.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <bson/bson.h>
#include <optional>
#include <string>

// The one definition of how records are stored: every record becomes a BSON document here and
// comes back from one here. Stores pass records and documents through, they never build their own.
// Both directions come from the record's description (Velmora::Core::RecordDescription) and a short
// list of what its stored form has beyond it: another name, a member left out at one value, a
// different default.
//
// Writers leave out what carries nothing (empty texts, false flags, absent values, empty lists, the
// zero instant) unless the stored form always holds the member. Readers never fail on a missing
// member or one of an unexpected type; the record member then takes the stored form's default.
// Only a number without decimal equivalent fails a read (Velmora::Core::DezimalFehler).
namespace Ordavin::Kern::Datenbank::Abbildung {

/// A document holding only `_id` when the id is present, and nothing otherwise.
BsonDokument MitId(const std::optional<std::string>& id);

/// May have no members; the prescription then leaves "patient" out.
BsonDokument ZuBson(const Modell::PatientDaten& patient);
BsonDokument ZuBson(const Modell::Position& position);
BsonDokument ZuBson(const Modell::RezepturVerweis& rezeptur);
BsonDokument ZuBson(const Modell::Rezept& rezept);
BsonDokument ZuBson(const Modell::Behandler& behandler);
BsonDokument ZuBson(const Modell::Empfaenger& empfaenger);
BsonDokument ZuBson(const Modell::Textbaustein& textbaustein);
BsonDokument ZuBson(const Modell::Favorit& favorit);
BsonDokument ZuBson(const Modell::Versandeintrag& eintrag);
BsonDokument ZuBson(const Modell::Drucklayout& layout);
BsonDokument ZuBson(const Modell::Notiz& notiz);
/// The settings document, always with `_id` "praxis".
BsonDokument ZuBson(const Modell::PraxisEinstellungen& einstellungen);
/// Nothing when the practice data has no member to store.
std::optional<BsonDokument> ZuBson(const Modell::Praxisdaten& praxis);

/// Nothing (nullptr) gives a patient with all members absent.
Modell::PatientDaten PatientAusBson(const bson_t* d);
Modell::Position PositionAusBson(const bson_t& d);
Modell::RezepturVerweis RezepturAusBson(const bson_t& d);
Modell::Rezept RezeptAusBson(const bson_t& d);
Modell::Behandler BehandlerAusBson(const bson_t& d);
Modell::Empfaenger EmpfaengerAusBson(const bson_t& d);
Modell::Textbaustein TextbausteinAusBson(const bson_t& d);
Modell::Favorit FavoritAusBson(const bson_t& d);
Modell::Versandeintrag VersandAusBson(const bson_t& d);
Modell::Drucklayout DrucklayoutAusBson(const bson_t& d);
Modell::Notiz NotizAusBson(const bson_t& d);
/// Nothing (nullptr) gives practice data with all members absent.
Modell::Praxisdaten PraxisdatenAusBson(const bson_t* d);
/// Nothing (nullptr), when the settings were never saved, gives the defaults.
Modell::PraxisEinstellungen EinstellungenAusBson(const bson_t* d);

} // namespace Ordavin::Kern::Datenbank::Abbildung
