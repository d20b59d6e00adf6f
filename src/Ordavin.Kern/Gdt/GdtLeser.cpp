/*
 * Reads the bytes of a GDT request file into a GdtAuftrag. Lesen first settles the character set
 * on the raw bytes, then decodes them, cuts the text into fields and groups these into records,
 * each starting at a field 8000. The first record of an accepted type supplies all values; the
 * others are only counted. Oddities that still allow reading are collected in one list of hints
 * passed through the helpers, while a file without usable content or patient name ends in a
 * GdtFehler.
 */
#include "GdtLeser.h"

#include "GdtKodierung.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace Ordavin::Kern::Gdt {
namespace {

namespace Text = Velmora::Core::Text;
using namespace std::chrono;

// One line of the file. FeldAus guarantees that Kennung is four digits; Inhalt is still untrimmed,
// and the readers of a field trim it themselves.
struct Feld {
    std::string Kennung;
    std::string Inhalt;
};
using Satz = std::vector<Feld>;

std::string Anfuehrung(std::string_view text) {
    return "„" + std::string(text) + "“";
}

bool IstZiffer(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty text as well, so callers check the length themselves.
bool NurZiffern(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IstZiffer);
}

// Lines cut at CR and LF in any combination; empty pieces dropped.
std::vector<std::string_view> Zeilen(std::string_view text) {
    // The pieces are views into `text`, which must outlive them.
    std::vector<std::string_view> zeilen;
    while (!text.empty()) {
        const auto ende = text.find_first_of("\r\n");
        const auto zeile = text.substr(0, ende);
        // A CR LF pair yields an empty piece between its two characters, which is dropped here.
        if (!zeile.empty())
            zeilen.push_back(zeile);
        if (ende == std::string_view::npos)
            break;
        text.remove_prefix(ende + 1);
    }
    return zeilen;
}

// Whether the lines lack the three-digit length prefix, judged by the first line with content.
bool OhneLaenge(const std::vector<std::string_view>& zeilen) {
    std::string_view erste;
    for (const auto z : zeilen)
        if (!Text::Trim(z).empty()) {
            erste = z;
            break;
        }
    // With a prefix the id stands at positions 3 to 6, as in "01380006302"; without one the line
    // is "80006302". A first line that fits neither form, or no line at all, counts as prefixed.
    if (Text::Utf16Length(erste) >= 7 && Text::Utf16Mid(erste, 3, 4) == "8000")
        return false;
    return Text::Utf16Length(erste) >= 4 && erste.starts_with("8000");
}

// Positions are counted in characters, not bytes: a line may carry non-ASCII content.
std::optional<Feld> FeldAus(std::string_view zeile, bool ohneLaenge) {
    const auto laenge = Text::Utf16Length(zeile);
    if (ohneLaenge) {
        // Four leading digits are four bytes, so cutting by bytes is exact in this branch.
        if (laenge < 4 || !NurZiffern(zeile.substr(0, 4)))
            return std::nullopt;
        return Feld{std::string(zeile.substr(0, 4)), std::string(zeile.substr(4))};
    }
    if (laenge < 7)
        return std::nullopt;
    const auto kennung = Text::Utf16Mid(zeile, 3, 4);
    // The size in bytes rules out multi-byte characters in the id. The three characters before it
    // are skipped without comparing them with the real length: "0153101Müller" gives id 3101 and
    // content "Müller".
    if (kennung.size() != 4 || !NurZiffern(kennung))
        return std::nullopt;
    return Feld{std::string(kennung), std::string(Text::Utf16Mid(zeile, 7, laenge))};
}

// The ISO 8859-1 reading used for detection: one character per byte.
std::string AlsLatin1(std::string_view bytes) {
    // ISO 8859-1 byte values equal their code points, so this reading cannot fail, and ids, digits
    // and versions in ASCII come out right before the real set is known.
    std::string text;
    for (const char b : bytes)
        Text::AppendUtf8(text, static_cast<unsigned char>(b));
    return text;
}

// Picks the set in order of evidence: valid UTF-8 with non-ASCII bytes wins over whatever the file
// announces, then field 9206 counts, then the GDT version, and last the configured set.
GdtZeichensatz Erkennen(std::string_view bytes, GdtZeichensatz eingestellt) {
    // A pure ASCII file is valid UTF-8 too but proves nothing, so at least one high byte is
    // required.
    const bool hochBytes = std::any_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) != 0; });
    if (hochBytes && Text::IsValidUtf8(bytes))
        return GdtZeichensatz::Utf8;

    const auto text = AlsLatin1(bytes);
    const auto zeilen = Zeilen(text);
    const bool ohneLaenge = OhneLaenge(zeilen);
    std::optional<std::string> angesagt;
    bool gdt35 = false;
    for (const auto zeile : zeilen) {
        const auto feld = FeldAus(zeile, ohneLaenge);
        if (!feld)
            continue;
        // The first 9206 decides. Even a blank one counts as an announcement, which keeps the
        // version rule below from applying.
        if (feld->Kennung == "9206" && !angesagt)
            angesagt = std::string(Text::Trim(feld->Inhalt));
        if (feld->Kennung == "0001" || feld->Kennung == "9218") {
            auto version = Text::Trim(feld->Inhalt);
            // Leading zeros go first, so "03.50" becomes "3.50" and counts as 3.5, while "02.10"
            // does not. For a text of zeros alone, min limits the cut to its length.
            version.remove_prefix(std::min(version.find_first_not_of('0'), version.size()));
            if (version.size() > 2 && version.starts_with("3.") && version[2] == '5')
                gdt35 = true;
        }
    }

    // An announced value other than 1, 2 or 3 leaves the configured set. "3" stands for both ISO
    // sets: with version 03.50 it means ISO 8859-15, with 02.10 it means ISO 8859-1 unless ISO
    // 8859-15 is configured.
    GdtZeichensatz ergebnis = eingestellt;
    if (angesagt == "1")
        ergebnis = GdtZeichensatz::SiebenBit;
    else if (angesagt == "2")
        ergebnis = GdtZeichensatz::Cp437;
    else if (angesagt == "3")
        ergebnis = gdt35 || eingestellt == GdtZeichensatz::Iso885915 ? GdtZeichensatz::Iso885915
                                                                     : GdtZeichensatz::Iso88591;
    else if (!angesagt && gdt35)
        ergebnis = GdtZeichensatz::Iso885915;
    // A file that is not valid UTF-8 is never read as UTF-8, whatever is configured.
    return ergebnis == GdtZeichensatz::Utf8 ? GdtZeichensatz::Cp437 : ergebnis;
}

// Returns the fields in file order, on which the grouping into records and the choice of the first
// matching field depend. Blank lines are removed beforehand so that they do not count as
// unreadable.
std::vector<Feld> Zerlegen(std::string_view text, std::vector<std::string>& hinweise) {
    std::vector<std::string_view> zeilen;
    for (const auto z : Zeilen(text))
        if (!Text::Trim(z).empty())
            zeilen.push_back(z);
    const bool ohneLaenge = OhneLaenge(zeilen);
    if (ohneLaenge)
        hinweise.emplace_back(
            "Die Zeilen der GDT-Datei haben keine Längenangabe; die Datei wurde trotzdem gelesen.");
    std::vector<Feld> felder;
    int uebergangen = 0;
    for (const auto zeile : zeilen) {
        if (auto feld = FeldAus(zeile, ohneLaenge))
            felder.push_back(std::move(*feld));
        else
            ++uebergangen;
    }
    if (uebergangen > 0)
        hinweise.push_back(std::to_string(uebergangen) +
                           " Zeile(n) der GDT-Datei waren nicht lesbar und wurden übergangen.");
    return felder;
}

// The first field of that id, trimmed; none when missing or blank. Later fields are never looked at.
std::optional<std::string> Wert(const Satz& satz, std::string_view kennung) {
    for (const auto& feld : satz)
        if (feld.Kennung == kennung) {
            const auto wert = Text::Trim(feld.Inhalt);
            if (wert.empty())
                return std::nullopt;
            return std::string(wert);
        }
    return std::nullopt;
}

// Empty when the record has no field 8000, which can only happen to the first one, made of fields
// ahead of any 8000.
std::string Satzart(const Satz& satz) {
    for (const auto& feld : satz)
        if (feld.Kennung == "8000")
            return std::string(Text::Trim(feld.Inhalt));
    return {};
}

struct Wohnort {
    std::optional<std::string> Postleitzahl;
    std::optional<std::string> Ort;
};

Wohnort WohnortAus(const std::optional<std::string>& text) {
    if (!text)
        return {};
    const auto blank = text->find(' ');
    // Splits off a postal code of four or five digits: "70173 Stuttgart" gives both parts, while
    // "Bad Homburg" or a lone "70173" stays whole as the place.
    if ((blank == 4 || blank == 5) && NurZiffern(std::string_view(*text).substr(0, blank))) {
        const auto ort = Text::Trim(std::string_view(*text).substr(blank + 1));
        return {text->substr(0, blank), ort.empty() ? std::nullopt : std::optional<std::string>(ort)};
    }
    return {std::nullopt, *text};
}

// Letter case is ignored; a missing or unlisted value becomes Unbekannt without a hint.
Modell::Geschlecht Geschlechtswert(const std::optional<std::string>& wert) {
    const auto w = wert ? Text::AsciiLower(*wert) : std::string();
    if (w == "1" || w == "m")
        return Modell::Geschlecht::Maennlich;
    if (w == "2" || w == "w")
        return Modell::Geschlecht::Weiblich;
    if (w == "d")
        return Modell::Geschlecht::Divers;
    return Modell::Geschlecht::Unbekannt;
}

// Dropping everything but digits makes separators irrelevant: "24.12.1980" and "24121980" read
// alike.
std::string Ziffern(std::string_view text) {
    std::string ziffern;
    std::copy_if(text.begin(), text.end(), std::back_inserter(ziffern), IstZiffer);
    return ziffern;
}

// Expects digits only and does not guard against overflow; the callers here pass at most four
// digits.
int Zahl(std::string_view ziffern) {
    int n = 0;
    for (const char c : ziffern)
        n = n * 10 + (c - '0');
    return n;
}

std::optional<year_month_day> DatumAus(const std::optional<std::string>& text, std::string_view feldname,
                                       std::vector<std::string>& hinweise) {
    if (!text)
        return std::nullopt;
    const auto ziffern = Ziffern(*text);
    if (ziffern.size() != 8) {
        hinweise.push_back("Feld " + std::string(feldname) + " enthält kein Datum (" + Anfuehrung(*text) +
                           ").");
        return std::nullopt;
    }
    const auto gueltig = [](int j, int m, int t) -> std::optional<year_month_day> {
        const year_month_day d{year(j), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(t))};
        // d.ok() rejects days such as 31 February. The lower limit of 1850 also separates the two
        // digit orders: "20011224" read day first would be 20 January 1224, so it falls through to
        // 24 December 2001.
        if (m < 1 || m > 12 || t < 1 || !d.ok() || j < 1850)
            return std::nullopt;
        return d;
    };
    const std::string_view z = ziffern;
    // Day first is tried before year first, so a text valid in both orders is taken as day, month,
    // year.
    if (auto d = gueltig(Zahl(z.substr(4, 4)), Zahl(z.substr(2, 2)), Zahl(z.substr(0, 2))))
        return d;
    if (auto d = gueltig(Zahl(z.substr(0, 4)), Zahl(z.substr(4, 2)), Zahl(z.substr(6, 2))))
        return d;
    // All zeros count as "no date given" and raise no complaint here.
    if (ziffern != "00000000")
        hinweise.push_back("Feld " + std::string(feldname) + " enthält kein gültiges Datum (" +
                           Anfuehrung(*text) + ").");
    return std::nullopt;
}

// Accepts hours and minutes, with or without seconds: "09:05" gives 9:05:00, but "9:05" has three
// digits and gives none. No hint is added for a bad time.
std::optional<Velmora::Core::TimeOfDay> UhrzeitAus(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto ziffern = Ziffern(*text);
    if (ziffern.size() != 4 && ziffern.size() != 6)
        return std::nullopt;
    const std::string_view z = ziffern;
    const int stunden = Zahl(z.substr(0, 2));
    const int minuten = Zahl(z.substr(2, 2));
    const int sekunden = ziffern.size() == 6 ? Zahl(z.substr(4, 2)) : 0;
    if (stunden >= 24 || minuten >= 60 || sekunden >= 60)
        return std::nullopt;
    return Velmora::Core::TimeOfDay(stunden, minuten, sekunden);
}

// Takes the second value only when the first is absent.
std::optional<std::string> Erstes(std::optional<std::string> a, std::optional<std::string> b) {
    return a ? std::move(a) : std::move(b);
}

} // namespace

GdtAuftrag GdtLeser::Lesen(std::string_view bytes, GdtZeichensatz eingestellt) {
    // all_of is also true for zero bytes, so a completely empty file gets the same message.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char b) { return b == '\t' || b == '\n' || b == '\r' || b == ' '; }))
        throw GdtFehler(
            "Die GDT-Datei des Praxissystems ist leer. Bitte das Rezept im Praxissystem noch einmal "
            "aufrufen.");

    const auto zeichensatz = Erkennen(bytes, eingestellt);
    auto text = GdtKodierungen::Kodierung(zeichensatz).Dekodieren(bytes);
    // A byte-order mark left in place would shift every position in the first line by one:
    // "01380006302" would yield id 3800 instead of 8000.
    while (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);

    std::vector<std::string> hinweise;
    std::vector<Satz> saetze;
    for (auto& feld : Zerlegen(text, hinweise)) {
        // Fields ahead of the first 8000 still get a record, so back() below is valid.
        if (feld.Kennung == "8000" || saetze.empty())
            saetze.emplace_back();
        saetze.back().push_back(std::move(feld));
    }

    const auto gewaehlt = std::find_if(saetze.begin(), saetze.end(), [](const Satz& s) {
        const auto art = Satzart(s);
        return art == "6301" || art == "6302" || art == "6311";
    });
    // Two different messages follow: one when no record type could be read at all, and one naming
    // each type found once, in file order.
    if (gewaehlt == saetze.end()) {
        std::vector<std::string> arten;
        for (const auto& s : saetze) {
            auto art = Satzart(s);
            if (!art.empty() && std::find(arten.begin(), arten.end(), art) == arten.end())
                arten.push_back(std::move(art));
        }
        if (arten.empty())
            throw GdtFehler(
                "Die GDT-Datei des Praxissystems enthält keinen lesbaren Satz. Bitte die GDT-Einstellung "
                "im Praxissystem prüfen.");
        std::string liste;
        for (const auto& art : arten)
            liste += (liste.empty() ? "" : ", ") + art;
        throw GdtFehler("Das Praxissystem hat die Satzart " + liste +
                        " geschickt. Ordavin erwartet 6302 (neues Rezept), 6311 (Rezept zeigen) oder 6301 "
                        "(Stammdaten). Bitte die GDT-Einstellung im Praxissystem prüfen.");
    }
    // A reference into `saetze`, which must not change from here on.
    const Satz& satz = *gewaehlt;
    const auto satzart = Satzart(satz);
    if (saetze.size() > 1)
        hinweise.push_back("Die Datei enthält " + std::to_string(saetze.size()) +
                           " Sätze; gelesen wurde der erste mit Satzart " + satzart + ".");

    // Field 3106 may hold postal code and place together. It only fills gaps: 3112 and 3113 each
    // take precedence on their own, so a 3112 can be combined with the place from 3106.
    const auto wohnort = WohnortAus(Wert(satz, "3106"));
    Modell::PatientDaten patient;
    patient.Nummer = Wert(satz, "3000");
    patient.Namenszusatz = Wert(satz, "3100");
    patient.Nachname = Wert(satz, "3101").value_or("");
    patient.Vorname = Wert(satz, "3102");
    patient.Geburtsdatum = DatumAus(Wert(satz, "3103"), "3103", hinweise);
    patient.Titel = Wert(satz, "3104");
    patient.Strasse = Wert(satz, "3107");
    patient.Postleitzahl = Erstes(Wert(satz, "3112"), wohnort.Postleitzahl);
    patient.Ort = Erstes(Wert(satz, "3113"), wohnort.Ort);
    patient.Geschlecht = Geschlechtswert(Wert(satz, "3110"));
    patient.Telefon = Wert(satz, "3626");

    // The family name is the only patient value whose absence rejects the file; a missing number
    // or birth date just adds a hint.
    if (patient.Nachname.empty())
        throw GdtFehler(
            "In der GDT-Datei fehlt der Name des Patienten (Feld 3101). Bitte die GDT-Einstellung im "
            "Praxissystem prüfen.");
    if (!patient.Nummer)
        hinweise.emplace_back(
            "Die Patientennummer (Feld 3000) fehlt; Rezepte werden über Name und Geburtsdatum zugeordnet.");
    if (!patient.Geburtsdatum)
        hinweise.emplace_back("Das Geburtsdatum (Feld 3103) fehlt oder ist kein gültiges Datum.");

    // Wert gives none for a blank field, so a blank 6200 falls back to 8432. The choice goes by
    // presence, not validity: an unreadable 6200 is not replaced by 8432.
    const auto datumText = Erstes(Wert(satz, "6200"), Wert(satz, "8432"));
    const auto zeitText = Erstes(Wert(satz, "6201"), Wert(satz, "8439"));

    GdtAuftrag auftrag;
    // The search above let through only the three numbers the enumeration defines, so the cast
    // gives a named value.
    auftrag.Satzart = static_cast<GdtSatzart>(Zahl(satzart));
    auftrag.Patient = std::move(patient);
    auftrag.Version = Erstes(Wert(satz, "9218"), Wert(satz, "0001"));
    auftrag.Zeichensatz = zeichensatz;
    auftrag.EmpfaengerId = Wert(satz, "8315");
    auftrag.AbsenderId = Wert(satz, "8316");
    auftrag.Kennfeld = Wert(satz, "8402");
    // This may still add a hint, so it must run before the list is moved into the result.
    auftrag.Datum = DatumAus(datumText, "6200", hinweise);
    auftrag.Uhrzeit = UhrzeitAus(zeitText);
    // Kept even when UhrzeitAus gives none, so the caller can still see what the file said.
    auftrag.UhrzeitRoh = zeitText;
    auftrag.Hinweise = std::move(hinweise);
    return auftrag;
}

} // namespace Ordavin::Kern::Gdt
