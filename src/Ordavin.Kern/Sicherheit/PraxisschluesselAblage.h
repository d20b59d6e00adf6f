#pragma once

#include <Ordavin.Kern/Datenbank/BsonDokument.h>

#include <chrono>
#include <string_view>

namespace Ordavin::Kern::Sicherheit {

/// Keeps the practice key's check value as one document of the collection "einstellungen". The key
/// itself never enters the database.
class PraxisschluesselAblage {
public:
    static constexpr std::string_view Sammlung = "einstellungen";
    static constexpr std::string_view Kennung = "praxisschluessel";

    /// The filter {"_id": "praxisschluessel"}.
    static Datenbank::BsonDokument Dokument();

    /// The practice-key document, fields in this order: "_id"; "pruefwert" unless empty; "datum"
    /// ("yyyy-MM-dd") and "uhrzeit" ("HH:mm:ss") of the local time; "arbeitsplatz" unless empty.
    static Datenbank::BsonDokument Neu(std::string_view pruefwert, std::string_view arbeitsplatz,
                                       std::chrono::local_seconds zeit);
};

} // namespace Ordavin::Kern::Sicherheit
