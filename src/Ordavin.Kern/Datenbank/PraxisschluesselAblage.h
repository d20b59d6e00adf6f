#pragma once

#include <Ordavin.Kern/Datenbank/BsonDokument.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Datenbank {

/// Keeps the practice key's check value as one document of the collection "einstellungen". The key
/// itself never enters the database.
class PraxisschluesselAblage {
public:
    explicit PraxisschluesselAblage(MongoSammlung sammlung) : sammlung_(std::move(sammlung)) {}

    static constexpr std::string_view Sammlung = "einstellungen";
    static constexpr std::string_view Kennung = "praxisschluessel";

    /// The filter {"_id": "praxisschluessel"}.
    static BsonDokument Dokument();

    /// The practice-key document, fields in this order: "_id"; "pruefwert" unless empty; "datum"
    /// ("yyyy-MM-dd") and "uhrzeit" ("HH:mm:ss") of the local time; "arbeitsplatz" unless empty.
    static BsonDokument Neu(std::string_view pruefwert, std::string_view arbeitsplatz,
                            std::chrono::local_seconds zeit);

    /// The stored check value; none when there is no document or its "pruefwert" is no text.
    std::optional<std::string> Pruefwert(std::stop_token stop) const;

    /// Stores a check value unless one is stored already (insert only, never replace), and returns the
    /// check value stored afterwards. With the unique _id exactly one of several concurrent callers wins.
    std::string Anlegen(const std::string& pruefwert, std::string_view arbeitsplatz,
                        std::chrono::local_seconds zeit, std::stop_token stop) const;

    /// Replaces the document whatever it held (inserting it when missing).
    void Ersetzen(const std::string& pruefwert, std::string_view arbeitsplatz,
                  std::chrono::local_seconds zeit, std::stop_token stop) const;

private:
    MongoSammlung sammlung_;
};

} // namespace Ordavin::Kern::Datenbank
