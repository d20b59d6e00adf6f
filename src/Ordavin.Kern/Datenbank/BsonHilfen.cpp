/*
 * Reads single members from BSON documents by name and appends members to them. The readers look a
 * name up with Suchen, check the stored type and return nothing, false or an empty list when the
 * member is missing or does not fit; Dezimal alone also throws on numbers without a decimal
 * equivalent. The writers named Mit append through Geschrieben, which turns a refused append into
 * an exception, and return the document so that calls can be chained. Values read are copied out,
 * so they outlive the source document.
 */
#include "BsonHilfen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace Ordavin::Kern::Datenbank::BsonHilfen {
namespace {

using Velmora::Core::DezimalFehler;

// libbson declares its iterator 128-byte aligned on the typedef, which a template argument drops:
// std::optional<bson_iter_t> would hold it 8-byte aligned. The derived type keeps the alignment, and
// its address converts to the iterator pointer that libbson's functions take.
struct alignas(bson_iter_t) Fund : bson_iter_t {};

// The iterator points into the bytes of d and is valid only while d lives unchanged. Names match
// exactly, including case.
std::optional<Fund> Suchen(const bson_t& d, std::string_view n) {
    Fund it;
    if (!bson_iter_init_find_w_len(&it, &d, n.data(), static_cast<int>(n.size())))
        return std::nullopt;
    return it;
}

// Copies the bytes out of the parent. If libbson finds the length inconsistent it returns nullptr,
// and the BsonDokument constructor throws.
BsonDokument DokumentVon(const bson_iter_t& it) {
    std::uint32_t laenge = 0;
    const std::uint8_t* daten = nullptr;
    bson_iter_document(&it, &laenge, &daten);
    return BsonDokument(bson_new_from_data(daten, laenge));
}

// Double to an integer type: truncated toward zero and held to the type's range; NaN has no
// direction and counts as 0. The upper bound is compared as the power of two just above the
// maximum, which a double holds exactly.
template <typename I> I GanzzahlAusDouble(double wert) {
    // NaN must be caught first, since both range comparisons below are false for it and casting it
    // to an integer is undefined.
    if (std::isnan(wert))
        return 0;
    // For 32 bits this is 2147483648.0: a value of 2147483647.9 is still below it and truncates to
    // the maximum, while 2147483648.0 is held to it. For 64 bits the maximum itself would round up
    // when converted to double, so it could not serve as a bound.
    constexpr double grenze = -static_cast<double>(std::numeric_limits<I>::min());
    if (wert >= grenze)
        return std::numeric_limits<I>::max();
    if (wert <= -grenze)
        return std::numeric_limits<I>::min();
    return static_cast<I>(wert);
}

// Fixed-width digits only: "2024-5-1" is no date, and neither is "+024".
std::optional<int> Ziffern(std::string_view text, std::size_t ab, std::size_t anzahl) {
    int wert = 0;
    for (std::size_t i = ab; i < ab + anzahl; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        wert = wert * 10 + (text[i] - '0');
    }
    return wert;
}

bool IstHexziffer(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

[[noreturn]] void Ueberlauf() {
    throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
}

// libbson's append functions report a document that would grow beyond its size limit by returning
// false; unchecked, the member would be missing without notice.
void Geschrieben(bool ok) {
    if (!ok)
        throw std::length_error("BSON-Dokument zu groß");
}

} // namespace

std::optional<std::string> Text(const bson_t& d, std::string_view n) {
    const auto it = Suchen(d, n);
    if (!it || !BSON_ITER_HOLDS_UTF8(&*it))
        return std::nullopt;
    std::uint32_t laenge = 0;
    const char* text = bson_iter_utf8(&*it, &laenge);
    // Built with the stored length, so a text containing null characters is not cut short.
    return std::string(text, laenge);
}

// Integers and doubles are treated differently when too large: an Int64 of 4294967297 gives 1,
// while the same number as a double gives 2147483647.
std::optional<std::int32_t> Ganzzahl(const bson_t& d, std::string_view n) {
    const auto it = Suchen(d, n);
    if (!it)
        return std::nullopt;
    switch (bson_iter_type(&*it)) {
    case BSON_TYPE_INT32:
        return bson_iter_int32(&*it);
    case BSON_TYPE_INT64:
        // The low 32 bits, without a range test: what the stored form has always meant.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bson_iter_int64(&*it)));
    case BSON_TYPE_DOUBLE:
        return GanzzahlAusDouble<std::int32_t>(bson_iter_double(&*it));
    default:
        return std::nullopt;
    }
}

// Accepts the three numeric types because a number may have been stored in a narrower or floating
// form; a Decimal128 counts as unexpected and gives nothing.
std::optional<std::int64_t> Lang(const bson_t& d, std::string_view n) {
    const auto it = Suchen(d, n);
    if (!it)
        return std::nullopt;
    switch (bson_iter_type(&*it)) {
    case BSON_TYPE_INT64:
        return bson_iter_int64(&*it);
    case BSON_TYPE_INT32:
        return bson_iter_int32(&*it);
    case BSON_TYPE_DOUBLE:
        return GanzzahlAusDouble<std::int64_t>(bson_iter_double(&*it));
    default:
        return std::nullopt;
    }
}

std::optional<Velmora::Core::Dezimal> Dezimal(const bson_t& d, std::string_view n) {
    using Velmora::Core::Dezimal;
    const auto it = Suchen(d, n);
    if (!it)
        return std::nullopt;
    switch (bson_iter_type(&*it)) {
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t wert;
        bson_iter_decimal128(&*it, &wert);
        char text[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&wert, text);
        const std::string_view t = text;
        // NaN and the infinities have no decimal; everything else is a number the parser knows
        // and reports as an overflow when it exceeds the decimal's range.
        if (t.find_first_of("NI") != std::string_view::npos)
            Ueberlauf();
        return Dezimal::Parse(t);
    }
    case BSON_TYPE_INT32:
        return Dezimal(bson_iter_int32(&*it));
    case BSON_TYPE_INT64:
        return Dezimal(bson_iter_int64(&*it));
    case BSON_TYPE_DOUBLE: {
        const double wert = bson_iter_double(&*it);
        // Infinity and NaN as a double throw just as they do in Decimal128, so the outcome does
        // not depend on the stored type.
        if (!std::isfinite(wert))
            Ueberlauf();
        return Dezimal::FromDouble(wert, 15);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::chrono::year_month_day> Tag(const bson_t& d, std::string_view n) {
    const auto text = Text(d, n);
    // The length test comes before the index accesses and also secures the fixed positions that
    // Ziffern reads.
    if (!text || text->size() != 10 || (*text)[4] != '-' || (*text)[7] != '-')
        return std::nullopt;
    const auto jahr = Ziffern(*text, 0, 4);
    const auto monat = Ziffern(*text, 5, 2);
    const auto tag = Ziffern(*text, 8, 2);
    if (!jahr || !monat || !tag || *jahr < 1)
        return std::nullopt;
    const std::chrono::year_month_day datum{std::chrono::year{*jahr},
                                            std::chrono::month{static_cast<unsigned>(*monat)},
                                            std::chrono::day{static_cast<unsigned>(*tag)}};
    // The digits alone allow dates such as "2023-02-29" or month 13; the calendar check turns them
    // away.
    if (!datum.ok())
        return std::nullopt;
    return datum;
}

std::optional<Velmora::Core::TimeOfDay> Zeit(const bson_t& d, std::string_view n) {
    const auto text = Text(d, n);
    if (!text || text->size() != 8 || (*text)[2] != ':' || (*text)[5] != ':')
        return std::nullopt;
    const auto stunde = Ziffern(*text, 0, 2);
    const auto minute = Ziffern(*text, 3, 2);
    const auto sekunde = Ziffern(*text, 6, 2);
    // Neither "24:00:00" nor a leap second such as "23:59:60" is accepted.
    if (!stunde || !minute || !sekunde || *stunde > 23 || *minute > 59 || *sekunde > 59)
        return std::nullopt;
    return Velmora::Core::TimeOfDay(*stunde, *minute, *sekunde);
}

std::optional<Velmora::Core::Instant> Zeitpunkt(const bson_t& d, std::string_view n) {
    using namespace std::chrono;
    const auto it = Suchen(d, n);
    if (!it || !BSON_ITER_HOLDS_DATE_TIME(&*it))
        return std::nullopt;
    // The calendar range of stored dates: 0001-01-01 up to the last millisecond of 9999.
    constexpr sys_time<milliseconds> erster{sys_days{year{1} / 1 / 1}};
    constexpr sys_time<milliseconds> letzter{sys_days{year{10000} / 1 / 1} - milliseconds{1}};
    const sys_time<milliseconds> wert{milliseconds{bson_iter_date_time(&*it)}};
    // The range test must come before the conversion: a stored 64-bit count of milliseconds far
    // outside the calendar would overflow when multiplied by 1000.
    if (wert < erster || wert > letzter)
        return std::nullopt;
    return time_point_cast<microseconds>(wert);
}

std::vector<BsonDokument> Liste(const bson_t& d, std::string_view n) {
    std::vector<BsonDokument> dokumente;
    const auto it = Suchen(d, n);
    bson_iter_t element;
    if (!it || !BSON_ITER_HOLDS_ARRAY(&*it) || !bson_iter_recurse(&*it, &element))
        return dokumente;
    // Elements that are not documents are skipped, so the result can be shorter than the stored
    // array and positions need not agree.
    while (bson_iter_next(&element))
        if (BSON_ITER_HOLDS_DOCUMENT(&element))
            dokumente.push_back(DokumentVon(element));
    return dokumente;
}

std::optional<BsonDokument> Unterdokument(const bson_t& d, std::string_view n) {
    const auto it = Suchen(d, n);
    if (!it || !BSON_ITER_HOLDS_DOCUMENT(&*it))
        return std::nullopt;
    return DokumentVon(*it);
}

// Only a BSON boolean can give true; a stored number 1 or the text "true" reads as false.
bool Flagge(const bson_t& d, std::string_view n) {
    const auto it = Suchen(d, n);
    return it && BSON_ITER_HOLDS_BOOL(&*it) && bson_iter_bool(&*it);
}

// The binary subtype is dropped. Binary data of length zero gives an empty vector, which differs
// from an absent member.
std::optional<std::vector<std::uint8_t>> Bytes(const bson_t& d, std::string_view n) {
    const auto it = Suchen(d, n);
    if (!it || !BSON_ITER_HOLDS_BINARY(&*it))
        return std::nullopt;
    bson_subtype_t art;
    std::uint32_t laenge = 0;
    const std::uint8_t* daten = nullptr;
    bson_iter_binary(&*it, &art, &laenge, &daten);
    return std::vector<std::uint8_t>(daten, daten + laenge);
}

std::optional<std::string> Kennung(const bson_t& d) {
    const auto it = Suchen(d, "_id");
    if (!it)
        return std::nullopt;
    if (BSON_ITER_HOLDS_OID(&*it)) {
        // An ObjectId takes 24 hex digits plus the terminating null.
        char text[25];
        bson_oid_to_string(bson_iter_oid(&*it), text);
        return std::string(text);
    }
    return Text(d, "_id");
}

// Counterpart of Kennung: a 24-digit hex text becomes an ObjectId again, and anything else stays
// text, so a lookup compares with the type that was stored. A text id that happens to have this
// form is treated as an ObjectId as well.
Kennungswert KennungWert(std::string_view id) {
    if (id.size() == 24 && std::all_of(id.begin(), id.end(), IstHexziffer)) {
        // libbson needs a null-terminated string here, which a string_view does not promise.
        const std::string text(id);
        bson_oid_t oid;
        bson_oid_init_from_string(&oid, text.c_str());
        return {oid};
    }
    return {std::string(id)};
}

BsonDokument& Mit(BsonDokument& d, std::string_view n, const Kennungswert& wert) {
    const int laenge = static_cast<int>(n.size());
    if (const auto* oid = std::get_if<bson_oid_t>(&wert.Wert))
        Geschrieben(bson_append_oid(d.get(), n.data(), laenge, oid));
    else {
        const auto& text = std::get<std::string>(wert.Wert);
        Geschrieben(bson_append_utf8(d.get(), n.data(), laenge, text.data(), static_cast<int>(text.size())));
    }
    return d;
}

BsonDokument& Mit(BsonDokument& d, std::string_view n, const BsonDokument& unter) {
    // An empty subdocument is left out altogether, so a reader finds the member absent and not
    // empty.
    if (!bson_empty(unter.get()))
        Geschrieben(bson_append_document(d.get(), n.data(), static_cast<int>(n.size()), unter.get()));
    return d;
}

BsonDokument& Mit(BsonDokument& d, std::string_view n, const std::optional<BsonDokument>& unter) {
    return unter ? Mit(d, n, *unter) : d;
}

BsonDokument& Mit(BsonDokument& d, std::string_view n, const std::vector<BsonDokument>& werte) {
    if (werte.empty())
        return d;
    bson_t feld;
    Geschrieben(bson_append_array_begin(d.get(), n.data(), static_cast<int>(n.size()), &feld));
    // BSON arrays are documents whose keys are the indexes "0", "1", "2" and so on. Empty
    // documents are written here too, so the elements keep their positions.
    for (std::size_t i = 0; i < werte.size(); ++i) {
        char puffer[16];
        const char* schluessel = nullptr;
        // schluessel may point into puffer or to a constant text of libbson, so the key has to be
        // read through it and not from puffer.
        const auto laenge =
            bson_uint32_to_string(static_cast<std::uint32_t>(i), &schluessel, puffer, sizeof puffer);
        Geschrieben(bson_append_document(&feld, schluessel, static_cast<int>(laenge), werte[i].get()));
    }
    Geschrieben(bson_append_array_end(d.get(), &feld));
    return d;
}

// Reports each pair of name and number once for the life of the process; the same number under
// another name is reported separately.
void UnbekannteZahlMelden(std::string_view n, std::int32_t zahl) {
    // A list of many documents of a newer version would otherwise repeat the same line for each.
    static std::mutex sperre;
    static std::set<std::pair<std::string, std::int32_t>> gemeldet;
    {
        const std::lock_guard halten(sperre);
        // The insertion is both test and entry, so of two threads with the same pair only one goes
        // on. The lock ends with this block, before the message is put together and passed on.
        if (!gemeldet.emplace(std::string(n), zahl).second)
            return;
    }
    Warnung("Unbekannter Wert " + std::to_string(zahl) + " in \"" + std::string(n) +
            "\"; er bleibt beim Speichern erhalten.");
}

} // namespace Ordavin::Kern::Datenbank::BsonHilfen
