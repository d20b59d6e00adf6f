/*
 * Keeps one check value in a single document with a fixed _id, so reads and writes from any
 * workstation meet at the same record. Both ways of writing build the whole document through Neu,
 * which keeps the field order the same whichever was used. Inserting leaves it to the server to
 * refuse a second document with that _id, and turns the refusal into a read of the value already
 * there. Replacing overwrites whatever is stored.
 */
#include "PraxisschluesselAblage.h"

#include <Velmora.Core/Record.h>
#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Datenbank {
namespace {

// The length is passed along because a string_view need not end in a zero byte. An append that
// does not fit returns false and leaves the field out, so it must not pass unnoticed.
void Anhaengen(BsonDokument& dokument, const char* feld, std::string_view wert) {
    if (!bson_append_utf8(dokument.get(), feld, -1, wert.data(), static_cast<int>(wert.size())))
        throw std::length_error("Das Praxisschlüssel-Dokument ist zu groß.");
}

} // namespace

BsonDokument PraxisschluesselAblage::Dokument() {
    BsonDokument filter;
    Anhaengen(filter, "_id", Kennung);
    return filter;
}

BsonDokument PraxisschluesselAblage::Neu(std::string_view pruefwert, std::string_view arbeitsplatz,
                                         std::chrono::local_seconds zeit) {
    // Local midnight of that day; what remains of zeit after it is the time of day.
    const auto tag = std::chrono::floor<std::chrono::days>(zeit);
    BsonDokument dokument;
    Anhaengen(dokument, "_id", Kennung);
    if (!pruefwert.empty())
        Anhaengen(dokument, "pruefwert", pruefwert);
    Anhaengen(dokument, "datum", Velmora::Core::Json::DateText(std::chrono::year_month_day(tag)));
    Anhaengen(dokument, "uhrzeit",
              Velmora::Core::Json::TimeText(
                  Velmora::Core::TimeOfDay(std::chrono::floor<std::chrono::seconds>(zeit - tag))));
    if (!arbeitsplatz.empty())
        Anhaengen(dokument, "arbeitsplatz", arbeitsplatz);
    return dokument;
}

std::optional<std::string> PraxisschluesselAblage::Pruefwert(std::stop_token stop) const {
    const auto dokument = sammlung_.FindenEins(Dokument(), BsonDokument(), stop);
    if (!dokument)
        return std::nullopt;
    bson_iter_t it;
    // A field of another type ends like a missing document: the caller gets no value in either
    // case.
    if (bson_iter_init_find(&it, dokument->get(), "pruefwert") && BSON_ITER_HOLDS_UTF8(&it))
        return std::string(bson_iter_utf8(&it, nullptr));
    return std::nullopt;
}

std::string PraxisschluesselAblage::Anlegen(const std::string& pruefwert, std::string_view arbeitsplatz,
                                            std::chrono::local_seconds zeit, std::stop_token stop) const {
    try {
        sammlung_.Einfuegen(Neu(pruefwert, arbeitsplatz, zeit), stop);
        return pruefwert;
    } catch (const MongoFehler& fehler) {
        // Another workstation was first: its value is the practice's.
        if (fehler.Code() != 11000)
            throw;
        return Pruefwert(stop).value_or(pruefwert);
    }
}

void PraxisschluesselAblage::Ersetzen(const std::string& pruefwert, std::string_view arbeitsplatz,
                                      std::chrono::local_seconds zeit, std::stop_token stop) const {
    // The whole document is exchanged, so a workstation stored earlier does not survive when the
    // new one is empty.
    sammlung_.Ersetzen(Dokument(), Neu(pruefwert, arbeitsplatz, zeit), true, stop);
}

} // namespace Ordavin::Kern::Datenbank
