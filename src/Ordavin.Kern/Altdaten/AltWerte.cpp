/*
 * Converts single fields of a PostgreSQL result, which arrive as text, into the numbers, texts and
 * times of the old rows. The column's type, not the look of the text, picks the parser. Numbers
 * from integer, decimal and text columns pass the same 32-bit range check, and a number that
 * cannot be converted throws. Times are lenient instead: whatever cannot be read becomes none.
 * NULL is settled before the type is looked at, as 0 for numbers and none otherwise.
 */
#include "AltWerte.h"

#include <Velmora.Core/Dezimal.h>
#include <charconv>
#include <limits>

namespace Ordavin::Kern::Altdaten {
namespace {

using Velmora::Core::Dezimal;
using Velmora::Core::UInt128;

// Both limits are 64 bits wide, so that `Groesste + 1` below does not overflow.
constexpr std::int64_t Kleinste = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Groesste = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Zuweit(std::string_view text) {
    throw AltwertFehler("Der Wert „" + std::string(text) +
                        "“ passt nicht in eine ganze Zahl von 32 Bit (Sorvenic).");
}

// `text` serves the error message only, which quotes the field as it was stored.
std::int32_t ImBereich(std::int64_t wert, std::string_view text) {
    if (wert < Kleinste || wert > Groesste)
        Zuweit(text);
    return static_cast<std::int32_t>(wert);
}

// The white space an integer text may have around it.
bool Leerraum(char c) {
    // The range covers tab, line feed, vertical tab, form feed and carriage return. Other blanks,
    // such as a non-breaking space, make the text no number.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::int32_t AusGanzzahltext(std::string_view text) {
    auto rest = text;
    while (!rest.empty() && Leerraum(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && Leerraum(rest.back()))
        rest.remove_suffix(1);
    bool negativ = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negativ = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // An empty or blank text throws here, unlike NULL, which counts as 0. A lone sign, "+-3" and
    // "1.5" throw as well.
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        throw AltwertFehler("Der Text „" + std::string(text) + "“ ist keine ganze Zahl (Sorvenic).");
    std::int64_t wert = 0;
    for (const char c : rest) {
        wert = wert * 10 + (c - '0');
        // One more than the largest value is let through because the sign is applied later:
        // 2147483648 is valid with a minus. Without the minus `ImBereich` refuses it. Leaving the
        // loop early also keeps `wert` from overflowing on long texts.
        if (wert > Groesste + 1)
            Zuweit(text);
    }
    return ImBereich(negativ ? -wert : wert, text);
}

std::int32_t AusGanzzahl(std::string_view text) {
    std::int64_t wert = 0;
    const auto* ende = text.data() + text.size();
    const auto [zeiger, fehler] = std::from_chars(text.data(), ende, wert);
    if (fehler != std::errc() || zeiger != ende)
        Zuweit(text); // beyond 64 bits (an oid never is)
    return ImBereich(wert, text);
}

// Decimal and floating values: to the nearest integer, halves to the even neighbour.
std::int32_t AusDezimal(std::string_view text) {
    Dezimal wert;
    try {
        wert = Dezimal::Parse(text);
    } catch (const Velmora::Core::DezimalFehler&) {
        Zuweit(text); // NaN, infinity, or beyond the decimal's range
    }
    UInt128 teiler = 1;
    for (int i = 0; i < wert.Scale(); ++i)
        teiler *= 10;
    // The value is the mantissa divided by ten to the power of the scale. For 2.5 that is 25 and
    // 10: `ganz` is 2 and `rest` 5, exactly half, and since 2 is even it stays 2. For 3.5 the odd
    // 3 goes up to 4.
    UInt128 ganz = wert.Mantissa() / teiler;
    const UInt128 rest = wert.Mantissa() % teiler;
    if (rest * 2 > teiler || (rest * 2 == teiler && ganz % 2 == 1))
        ++ganz;
    // Has to come before the cast, which would cut a larger 128-bit value down to 64 bits and
    // could bring it back into range.
    if (ganz > static_cast<UInt128>(Groesste) + 1)
        Zuweit(text);
    const auto betrag = static_cast<std::int64_t>(ganz);
    return ImBereich(wert.IsNegative() ? -betrag : betrag, text);
}

// Used for the error message only; a type without a name here appears by its number, such as "OID
// 600".
std::string Typname(unsigned typ) {
    switch (typ) {
    case PgErgebnis::Bytea:
        return "bytea";
    case PgErgebnis::Time:
        return "time";
    case PgErgebnis::Timetz:
        return "timetz";
    case PgErgebnis::Interval:
        return "interval";
    case PgErgebnis::Timestamp:
        return "timestamp";
    case PgErgebnis::Timestamptz:
        return "timestamptz";
    case PgErgebnis::Date:
        return "date";
    default:
        return "OID " + std::to_string(typ);
    }
}

// Digits at `text[at]`, exactly `anzahl` of them.
bool Ziffern(std::string_view text, std::size_t at, std::size_t anzahl, int& wert) {
    if (at + anzahl > text.size())
        return false;
    const auto* anfang = text.data() + at;
    const auto [zeiger, fehler] = std::from_chars(anfang, anfang + anzahl, wert);
    return fehler == std::errc() && zeiger == anfang + anzahl;
}

// "yyyy-MM-dd" and, for a timestamp, " HH:mm:ss" with an optional fraction; the ISO form of the
// server's output. Years before 1 ("… BC"), beyond 9999 and "infinity" give none.
std::optional<Velmora::Core::LocalDateTime> AusIsoText(std::string_view text, bool mitUhrzeit) {
    using namespace std::chrono;
    int jahr = 0, monat = 0, tag = 0;
    // The order matters: `Ziffern` vouches for the first four characters only, so the length is
    // tested before `text[4]` and `text[7]` are read.
    if (!Ziffern(text, 0, 4, jahr) || text.size() < 10 || text[4] != '-' || !Ziffern(text, 5, 2, monat) ||
        text[7] != '-' || !Ziffern(text, 8, 2, tag) || jahr < 1)
        return std::nullopt;
    const year_month_day datum{year{jahr}, month{static_cast<unsigned>(monat)},
                               day{static_cast<unsigned>(tag)}};
    // Refuses days the calendar does not have, such as 2023-02-30.
    if (!datum.ok())
        return std::nullopt;
    Velmora::Core::LocalDateTime zeit{
        local_days{datum.year() / datum.month() / datum.day()}.time_since_epoch()};
    // A date has to end after ten characters, so "0044-03-15 BC" gives none instead of a day in
    // the year 44.
    if (!mitUhrzeit)
        return text.size() == 10 ? std::optional(zeit) : std::nullopt;
    int stunde = 0, minute = 0, sekunde = 0;
    if (text.size() < 19 || text[10] != ' ' || !Ziffern(text, 11, 2, stunde) || text[13] != ':' ||
        !Ziffern(text, 14, 2, minute) || text[16] != ':' || !Ziffern(text, 17, 2, sekunde))
        return std::nullopt;
    zeit += hours(stunde) + minutes(minute) + seconds(sekunde);
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        // The fraction is brought to six digits: ".5" gives 5 and is multiplied by ten five times,
        // to 500000 microseconds. Digits after the sixth are dropped, not rounded.
        std::int64_t mikro = 0;
        int stellen = 0;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++stellen)
            if (stellen < 6)
                mikro = mikro * 10 + (text[at] - '0');
        for (; stellen < 6; ++stellen)
            mikro *= 10;
        zeit += microseconds(mikro);
    }
    // Anything left over, such as " BC" or a zone offset, voids the whole value, though date and
    // time were read.
    if (at != text.size())
        return std::nullopt;
    return zeit;
}

} // namespace

std::int32_t AltZahl(const PgErgebnis& ergebnis, int zeile, int spalte) {
    if (ergebnis.IstNull(zeile, spalte))
        return 0;
    const auto text = ergebnis.Wert(zeile, spalte);
    switch (const auto typ = ergebnis.SpaltenTyp(spalte)) {
    case PgErgebnis::Int2:
    case PgErgebnis::Int4:
    case PgErgebnis::Int8:
    case PgErgebnis::Oid:
        return AusGanzzahl(text);
    case PgErgebnis::Numeric:
    case PgErgebnis::Float4:
    case PgErgebnis::Float8:
        return AusDezimal(text);
    case PgErgebnis::Bool:
        // PostgreSQL writes a boolean as "t" or "f" in its text output.
        return text == "t" ? 1 : 0;
    case PgErgebnis::Text:
    case PgErgebnis::Varchar:
    case PgErgebnis::Bpchar:
    case PgErgebnis::Name:
    case PgErgebnis::Char:
    case PgErgebnis::Unbekannt:
        return AusGanzzahltext(text);
    default:
        // Depends on the type of the column alone: any value in it that is not NULL ends up here,
        // whatever it holds.
        throw AltwertUnmoeglich("Ein Wert vom Typ " + Typname(typ) +
                                " lässt sich nicht in eine Zahl umwandeln");
    }
}

// Copies the bytes without decoding or trimming them and whatever the column's type; an empty text
// stays distinct from NULL.
std::optional<std::string> AltText(const PgErgebnis& ergebnis, int zeile, int spalte) {
    if (ergebnis.IstNull(zeile, spalte))
        return std::nullopt;
    return std::string(ergebnis.Wert(zeile, spalte));
}

std::optional<Velmora::Core::LocalDateTime> AltZeit(const PgErgebnis& ergebnis, int zeile, int spalte) {
    if (ergebnis.IstNull(zeile, spalte))
        return std::nullopt;
    switch (ergebnis.SpaltenTyp(spalte)) {
    case PgErgebnis::Timestamp:
        return AusIsoText(ergebnis.Wert(zeile, spalte), true);
    case PgErgebnis::Date:
        return AusIsoText(ergebnis.Wert(zeile, spalte), false);
    // No exception as in `AltZahl`: a column of another type, timestamptz and text included, gives
    // none even where it holds a value.
    default:
        return std::nullopt;
    }
}

} // namespace Ordavin::Kern::Altdaten
