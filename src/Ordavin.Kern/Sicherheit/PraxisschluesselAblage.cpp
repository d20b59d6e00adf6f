/*
 * Builds the BSON filter that finds the practice key's document and the document itself, without
 * touching the database. Both carry the same fixed "_id", so a collection can hold only one such
 * document.
 */
#include "PraxisschluesselAblage.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Sicherheit {
namespace {

void Anhaengen(Datenbank::BsonDokument& dokument, const char* feld, std::string_view wert) {
    // The -1 lets libbson measure the zero-terminated field name; the value brings its own length,
    // since a string_view need not end in a zero.
    if (!bson_append_utf8(dokument.get(), feld, -1, wert.data(), static_cast<int>(wert.size())))
        throw std::length_error("Das Praxisschlüssel-Dokument ist zu groß.");
}

// Written digit by digit, never through the user's locale.
std::string Datum(std::chrono::year_month_day tag) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(tag.year()),
                  static_cast<unsigned>(tag.month()), static_cast<unsigned>(tag.day()));
    return text;
}

std::string Uhrzeit(std::chrono::hh_mm_ss<std::chrono::seconds> zeit) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(zeit.hours().count()),
                  static_cast<int>(zeit.minutes().count()), static_cast<int>(zeit.seconds().count()));
    return text;
}

} // namespace

Datenbank::BsonDokument PraxisschluesselAblage::Dokument() {
    Datenbank::BsonDokument filter;
    Anhaengen(filter, "_id", Kennung);
    return filter;
}

Datenbank::BsonDokument PraxisschluesselAblage::Neu(std::string_view pruefwert, std::string_view arbeitsplatz,
                                                    std::chrono::local_seconds zeit) {
    // Splits the time at midnight: 32707 seconds into the day become "09:05:07". Rounding down
    // keeps the remainder from going negative, even before 1970.
    const auto tag = std::chrono::floor<std::chrono::days>(zeit);
    Datenbank::BsonDokument dokument;
    Anhaengen(dokument, "_id", Kennung);
    // An empty value leaves its field out instead of storing an empty string.
    if (!pruefwert.empty())
        Anhaengen(dokument, "pruefwert", pruefwert);
    Anhaengen(dokument, "datum", Datum(std::chrono::year_month_day(tag)));
    Anhaengen(dokument, "uhrzeit", Uhrzeit(std::chrono::hh_mm_ss(zeit - tag)));
    if (!arbeitsplatz.empty())
        Anhaengen(dokument, "arbeitsplatz", arbeitsplatz);
    return dokument;
}

} // namespace Ordavin::Kern::Sicherheit
