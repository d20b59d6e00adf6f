/*
 * Keeps the outcome of a backup as one document with a fixed _id, so writing replaces the previous
 * outcome and reading finds at most one. The readers in the anonymous namespace are lenient about
 * how a value was stored: a missing field gives a default and several BSON types are converted. A
 * type that cannot be converted throws std::invalid_argument.
 */
#include "Datensicherung.h"

#include <charconv>
#include <stdexcept>

namespace Ordavin::Kern::Sicherung {
namespace {

using Datenbank::BsonDokument;

constexpr const char* Sammlung = "einstellungen";
constexpr const char* Kennung = "sicherung";

BsonDokument Filter() {
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "_id", Kennung);
    return filter;
}

// Being noreturn, it can end the switches below without a return value after it.
[[noreturn]] void FalscherTyp(std::string_view feld) {
    throw std::invalid_argument("Das Feld „" + std::string(feld) +
                                "“ des Sicherungsstands hat den falschen Typ.");
}

// The iterator points into the document's own memory, so the document must outlive it.
std::optional<bson_iter_t> Feld(const bson_t* dokument, const char* name) {
    bson_iter_t it;
    if (bson_iter_init_find(&it, dokument, name))
        return it;
    return std::nullopt;
}

// Only a missing field gives an empty optional. A field that is present but holds BSON null counts
// as a wrong type and throws.
std::optional<std::string> Text(const bson_t* dokument, const char* name) {
    auto it = Feld(dokument, name);
    if (!it)
        return std::nullopt;
    if (!BSON_ITER_HOLDS_UTF8(&*it))
        FalscherTyp(name);
    std::uint32_t laenge = 0;
    const char* text = bson_iter_utf8(&*it, &laenge);
    return std::string(text, laenge);
}

bool Wahrheit(const bson_t* dokument, const char* name) {
    auto it = Feld(dokument, name);
    if (!it)
        return false;
    switch (bson_iter_type(&*it)) {
    case BSON_TYPE_BOOL:
        return bson_iter_bool(&*it);
    case BSON_TYPE_INT32:
        return bson_iter_int32(&*it) != 0;
    case BSON_TYPE_INT64:
        return bson_iter_int64(&*it) != 0;
    case BSON_TYPE_DOUBLE:
        return bson_iter_double(&*it) != 0;
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t wert;
        bson_iter_decimal128(&*it, &wert);
        // Tests only the coefficient, which is the low 64 bits and the lowest 49 bits of the high
        // half. Sign and exponent are ignored, so -0 and 0E+3 are false as well.
        return (wert.low & 0xFFFFFFFFFFFFFFFFull) != 0 || (wert.high & 0x1FFFFFFFFFFFFull) != 0;
    }
    case BSON_TYPE_UTF8: {
        std::uint32_t laenge = 0;
        bson_iter_utf8(&*it, &laenge);
        // Text counts by its length alone: "0" is true, "" is false.
        return laenge != 0;
    }
    default:
        FalscherTyp(name);
    }
}

std::int64_t Zahl(const bson_t* dokument, const char* name) {
    auto it = Feld(dokument, name);
    if (!it)
        return 0;
    switch (bson_iter_type(&*it)) {
    case BSON_TYPE_INT32:
    case BSON_TYPE_INT64:
    case BSON_TYPE_DOUBLE:
    case BSON_TYPE_BOOL:
        // A double loses its fraction, so 3.9 gives 3; true gives 1.
        return bson_iter_as_int64(&*it);
    case BSON_TYPE_UTF8: {
        std::uint32_t laenge = 0;
        const char* text = bson_iter_utf8(&*it, &laenge);
        std::int64_t zahl = 0;
        const auto [ende, fehler] = std::from_chars(text, text + laenge, zahl);
        // The whole text must be one number in range. "12a", " 12", "+12" and an empty text all
        // throw instead of giving a partial value.
        if (fehler != std::errc() || ende != text + laenge)
            throw std::invalid_argument("Das Feld „" + std::string(name) +
                                        "“ des Sicherungsstands ist keine Zahl.");
        return zahl;
    }
    default:
        FalscherTyp(name);
    }
}

} // namespace

void Datensicherung::StandSchreiben(const Datenbank::MongoDatenbank& datenbank, const Sicherungsstand& stand,
                                    std::stop_token stop) {
    // Checked before the database is touched, so a refused state leaves the stored one as it was.
    if (stand.Datum.empty() || stand.Uhrzeit.empty())
        throw std::invalid_argument("Der Sicherungsstand braucht Datum und Uhrzeit.");
    BsonDokument dokument;
    BSON_APPEND_UTF8(dokument.get(), "_id", Kennung);
    BSON_APPEND_UTF8(dokument.get(), "datum", stand.Datum.c_str());
    BSON_APPEND_UTF8(dokument.get(), "uhrzeit", stand.Uhrzeit.c_str());
    BSON_APPEND_BOOL(dokument.get(), "ok", stand.Ok);
    BSON_APPEND_INT64(dokument.get(), "dokumente", stand.Dokumente);
    const auto text = [&](const char* name, const std::optional<std::string>& wert) {
        // Unset values are left out, since Text would refuse a null. The -1 lets the library
        // measure the field name, while the value goes with its explicit length.
        if (wert)
            bson_append_utf8(dokument.get(), name, -1, wert->data(), static_cast<int>(wert->size()));
    };
    text("datei", stand.Datei);
    text("rechner", stand.Rechner);
    text("meldung", stand.Meldung);
    // The whole document is replaced, so a "meldung" from an earlier failure does not linger when
    // the new state has none. Filter and document carry the same _id, which a replacement may not
    // change.
    datenbank.Sammlung(Sammlung).Ersetzen(Filter(), dokument, true, stop);
}

std::optional<Sicherungsstand> Datensicherung::StandLesen(const Datenbank::MongoDatenbank& datenbank,
                                                          std::stop_token stop) {
    const auto gefunden = datenbank.Sammlung(Sammlung).FindenEins(Filter(), BsonDokument(), stop);
    if (!gefunden)
        return std::nullopt;
    // Points into gefunden, which must stay alive until the last field is read.
    const bson_t* d = gefunden->get();
    Sicherungsstand stand;
    // Empty date or time means the field was missing or stored empty; StandSchreiben itself
    // refuses to write either.
    stand.Datum = Text(d, "datum").value_or("");
    stand.Uhrzeit = Text(d, "uhrzeit").value_or("");
    stand.Ok = Wahrheit(d, "ok");
    stand.Datei = Text(d, "datei");
    stand.Rechner = Text(d, "rechner");
    stand.Meldung = Text(d, "meldung");
    stand.Dokumente = Zahl(d, "dokumente");
    return stand;
}

} // namespace Ordavin::Kern::Sicherung
