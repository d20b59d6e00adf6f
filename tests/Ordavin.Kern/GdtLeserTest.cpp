/*
 * Feeds hand-built GDT files to GdtLeser::Lesen and compares the resulting request, its hints and
 * its errors. Z builds one line, Anfrage puts lines together into an acceptable request whose tail
 * a test can replace, and Fehler turns a thrown GdtFehler into its text. The tests draw the line
 * between two outcomes: a file without a usable record or patient name is refused with an
 * exception, while lesser flaws are read around and, in many cases, reported in Hinweise. Hints
 * are compared as whole lists, so their order matters and an extra one fails the test.
 */
#include <Ordavin.Kern/Gdt/GdtLeser.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Gdt;
using namespace std::chrono;

namespace {

// One line with its length prefix (the whole line in bytes, CR LF included).
std::string Z(std::string_view kennung, std::string_view inhalt) {
    char laenge[8];
    // The 9 is three length digits, four for the id and two for CR LF, so the id must have four
    // characters. Z("3000", "4711") has 4 + 9 = 13 bytes and becomes "01330004711" plus CR LF.
    std::snprintf(laenge, sizeof laenge, "%03zu", inhalt.size() + 9);
    return std::string(laenge) + std::string(kennung) + std::string(inhalt) + "\r\n";
}

// The default tail holds the patient number and the birth date, whose absence would each raise a
// hint. A test that passes its own tail must bring both or expect those hints. The default strings
// live until the call's full expression ends, so the view stays valid in here.
std::string Anfrage(std::string_view rest = Z("3000", "4711") + Z("3103", "01051970")) {
    return Z("8000", "6302") + Z("8315", "ORDAVIN") + Z("8316", "PRAXIS") + Z("9218", "02.10") +
           Z("3101", "Muster") + Z("3102", "Eva") + std::string(rest);
}

GdtAuftrag Lesen(std::string_view bytes, GdtZeichensatz eingestellt = GdtZeichensatz::Cp437) {
    return GdtLeser::Lesen(bytes, eingestellt);
}

// Returns a marker text when nothing is thrown, so that a missing error shows up as a readable
// mismatch. Other exception types pass through and fail the test.
std::string Fehler(std::string_view bytes) {
    try {
        Lesen(bytes);
    } catch (const GdtFehler& f) {
        return f.what();
    }
    return "kein Fehler";
}

const std::string FehltLaenge =
    "Die Zeilen der GDT-Datei haben keine Längenangabe; die Datei wurde trotzdem gelesen.";
const std::string FehltNummer =
    "Die Patientennummer (Feld 3000) fehlt; Rezepte werden über Name und Geburtsdatum zugeordnet.";
const std::string FehltGeburt = "Das Geburtsdatum (Feld 3103) fehlt oder ist kein gültiges Datum.";

} // namespace

TEST(GdtLeser, LiestEineVollstaendigeAnfrage) {
    // The number has blanks around it that must be trimmed, the two dates come in different
    // spellings, and field 3106 carries postcode and town together.
    const auto a =
        Lesen(Anfrage(Z("3000", " 4711 ") + Z("3103", "01.05.1970") + Z("3104", "Dr.") + Z("3110", "w") +
                      Z("3106", "12345 Berlin") + Z("3107", "Hauptstr. 1") + Z("3626", "030 123") +
                      Z("8402", "TCMREZ") + Z("6200", "16122026") + Z("6201", "0930")));
    EXPECT_EQ(a.Satzart, GdtSatzart::NeueUntersuchung);
    EXPECT_EQ(a.Patient.Nummer, "4711");
    EXPECT_EQ(a.Patient.Nachname, "Muster");
    EXPECT_EQ(a.Patient.Vorname, "Eva");
    EXPECT_EQ(a.Patient.Titel, "Dr.");
    EXPECT_EQ(a.Patient.Geburtsdatum, 1970y / May / 1d);
    EXPECT_EQ(a.Patient.Geschlecht, Ordavin::Kern::Modell::Geschlecht::Weiblich);
    EXPECT_EQ(a.Patient.Postleitzahl, "12345");
    EXPECT_EQ(a.Patient.Ort, "Berlin");
    EXPECT_EQ(a.Patient.Strasse, "Hauptstr. 1");
    EXPECT_EQ(a.Patient.Telefon, "030 123");
    EXPECT_EQ(a.Version, "02.10");
    EXPECT_EQ(a.Zeichensatz, GdtZeichensatz::Cp437);
    EXPECT_EQ(a.EmpfaengerId, "ORDAVIN");
    EXPECT_EQ(a.AbsenderId, "PRAXIS");
    EXPECT_EQ(a.Kennfeld, "TCMREZ");
    EXPECT_EQ(a.Datum, 2026y / December / 16d);
    EXPECT_EQ(a.Uhrzeit, Velmora::Core::TimeOfDay(9, 30, 0));
    EXPECT_EQ(a.UhrzeitRoh, "0930");
    // front() on an empty list would be undefined, but gtest evaluates the streamed message only
    // after a failure, and then there is at least one hint.
    EXPECT_TRUE(a.Hinweise.empty()) << a.Hinweise.front();
}

TEST(GdtLeser, Fehlermeldungen) {
    const std::string leer =
        "Die GDT-Datei des Praxissystems ist leer. Bitte das Rezept im Praxissystem noch einmal "
        "aufrufen.";
    EXPECT_EQ(Fehler(""), leer);
    // Blanks, tabs and line ends alone count as an empty file, not as unreadable lines.
    EXPECT_EQ(Fehler(" \t\r\n \r\n"), leer);
    // Each record type is named once, in order of appearance: 6310, 6200, 6310 is reported as
    // "6310, 6200".
    EXPECT_EQ(
        Fehler(Z("8000", "6310") + Z("3101", "A") + Z("8000", "6200") + Z("8000", "6310")),
        "Das Praxissystem hat die Satzart 6310, 6200 geschickt. Ordavin erwartet 6302 (neues Rezept), 6311 "
        "(Rezept zeigen) oder 6301 (Stammdaten). Bitte die GDT-Einstellung im Praxissystem prüfen.");
    EXPECT_EQ(Fehler("Hallo Welt\r\n"),
              "Die GDT-Datei des Praxissystems enthält keinen lesbaren Satz. Bitte die "
              "GDT-Einstellung im Praxissystem prüfen.");
    const std::string ohneName = "In der GDT-Datei fehlt der Name des Patienten (Feld 3101). Bitte die "
                                 "GDT-Einstellung im Praxissystem prüfen.";
    // The name line has no content, and its prefix 015 does not fit its nine bytes. No name comes
    // out of it, so the whole record is refused.
    EXPECT_EQ(Fehler(Z("8000", "6302") + "0153101\r\n" + Z("3000", "1")), ohneName);
}

TEST(GdtLeser, ToleranteZeilen) {
    // Without length prefixes, with a hint.
    auto a = Lesen("80006302\r\n3101Muster\r\n30001\r\n310301011970\r\n");
    EXPECT_EQ(a.Patient.Nachname, "Muster");
    EXPECT_EQ(a.Hinweise, std::vector<std::string>{FehltLaenge});

    // Wrong length prefixes are read all the same; unreadable lines are counted once.
    a = Lesen("01380006302\r\n9993101Muster\r\nabcdefgh\r\n12\r\n" + Z("3000", "1") + Z("3103", "01011970"));
    EXPECT_EQ(a.Patient.Nachname, "Muster");
    // The two counted lines are "abcdefgh", which has no numeric id, and "12", which is too short
    // for one. The wrong prefix 999 is neither counted nor mentioned.
    EXPECT_EQ(a.Hinweise,
              std::vector<std::string>{"2 Zeile(n) der GDT-Datei waren nicht lesbar und wurden übergangen."});

    // Several records: the first accepted one is read.
    a = Lesen(Z("8000", "6310") + Z("3101", "Alt") + Anfrage());
    // The name in the skipped 6310 record must not leak into the request.
    EXPECT_EQ(a.Patient.Nachname, "Muster");
    EXPECT_EQ(a.Hinweise, std::vector<std::string>{
                              "Die Datei enthält 2 Sätze; gelesen wurde der erste mit Satzart 6302."});

    // Only the first field of an id counts, even when it is blank.
    a = Lesen(Anfrage(Z("3000", " ") + Z("3000", "4711") + Z("3103", "01011970")));
    // The second 3000 line with "4711" is not used as a substitute; the blank first one makes the
    // number missing.
    EXPECT_EQ(a.Patient.Nummer, std::nullopt);
    EXPECT_EQ(a.Hinweise, std::vector<std::string>{FehltNummer});
}

TEST(GdtLeser, DatumUndUhrzeit) {
    // Eight digits may be either year first or day first, and only one reading makes a date here:
    // "19700501" can't have month 70, and "31121999" can't have month 19. A malformed or
    // impossible date gives two hints, first what is wrong and then that the date is missing. All
    // zeros count as no entry and give just the second.
    const struct {
        const char* wert;
        std::optional<year_month_day> datum;
        std::vector<std::string> hinweise;
    } geburt[] = {
        {"01.05.1970", 1970y / May / 1d, {}},
        {"19700501", 1970y / May / 1d, {}},
        {"31121999", 1999y / December / 31d, {}},
        {"00000000", std::nullopt, {FehltGeburt}},
        {"1.5.70", std::nullopt, {"Feld 3103 enthält kein Datum („1.5.70“).", FehltGeburt}},
        {"01011849", std::nullopt, {"Feld 3103 enthält kein gültiges Datum („01011849“).", FehltGeburt}},
        {"31021970", std::nullopt, {"Feld 3103 enthält kein gültiges Datum („31021970“).", FehltGeburt}},
    };
    for (const auto& f : geburt) {
        const auto a = Lesen(Anfrage(Z("3000", "1") + Z("3103", f.wert)));
        EXPECT_EQ(a.Patient.Geburtsdatum, f.datum) << f.wert;
        EXPECT_EQ(a.Hinweise, f.hinweise) << f.wert;
    }

    // The request date falls back to 8432 but is always named 6200 in hints.
    auto a = Lesen(
        Anfrage(Z("3000", "1") + Z("3103", "01011970") + Z("8432", "2026.12.16") + Z("8439", "093015")));
    EXPECT_EQ(a.Datum, 2026y / December / 16d);
    // Six digits carry seconds, whereas the four of "0930" mean second zero.
    EXPECT_EQ(a.Uhrzeit, Velmora::Core::TimeOfDay(9, 30, 15));
    a = Lesen(Anfrage(Z("3000", "1") + Z("3103", "01011970") + Z("6200", "161226")));
    EXPECT_EQ(a.Hinweise, std::vector<std::string>{"Feld 6200 enthält kein Datum („161226“)."});

    // One case for each limit: too few digits, hour 24, minute 60, second 60. The time stays
    // empty, but the raw text is kept and no hint is raised, unlike with dates.
    for (const char* zeit : {"093", "2400", "0960", "12:00:60"}) {
        a = Lesen(Anfrage(Z("3000", "1") + Z("3103", "01011970") + Z("6201", zeit)));
        EXPECT_EQ(a.Uhrzeit, std::nullopt) << zeit;
        EXPECT_EQ(a.UhrzeitRoh, zeit);
        EXPECT_TRUE(a.Hinweise.empty()) << zeit;
    }
}

TEST(GdtLeser, WohnortUndGeschlecht) {
    // Four or five digits in front of a town are split off as the postcode; three are not, and
    // "123 Berlin" stays whole. A separate postcode in 3112 or town in 3113 wins over 3106. Digits
    // with no town after them yield no postcode.
    const struct {
        std::string felder;
        std::optional<std::string> plz;
        std::optional<std::string> ort;
    } faelle[] = {
        {Z("3106", "12345 Berlin"), "12345", "Berlin"},
        {Z("3106", "1010 Wien"), "1010", "Wien"},
        {Z("3106", "Berlin"), std::nullopt, "Berlin"},
        {Z("3106", "123 Berlin"), std::nullopt, "123 Berlin"},
        {Z("3106", "12345 Berlin") + Z("3112", "54321"), "54321", "Berlin"},
        {Z("3106", "12345 ") + Z("3113", "Potsdam"), std::nullopt, "Potsdam"},
    };
    for (const auto& f : faelle) {
        const auto a = Lesen(Anfrage(Z("3000", "1") + Z("3103", "01011970") + f.felder));
        EXPECT_EQ(a.Patient.Postleitzahl, f.plz) << f.felder;
        EXPECT_EQ(a.Patient.Ort, f.ort) << f.felder;
    }
    using Ordavin::Kern::Modell::Geschlecht;
    // Letters count in either case, and 1 and 2 stand for male and female. An unknown value
    // becomes Unbekannt instead of an error.
    const std::pair<const char*, Geschlecht> geschlechter[] = {
        {"m", Geschlecht::Maennlich}, {"M", Geschlecht::Maennlich}, {"1", Geschlecht::Maennlich},
        {"W", Geschlecht::Weiblich},  {"2", Geschlecht::Weiblich},  {"d", Geschlecht::Divers},
        {"X", Geschlecht::Unbekannt}};
    for (const auto& [wert, geschlecht] : geschlechter)
        EXPECT_EQ(Lesen(Anfrage(Z("3000", "1") + Z("3103", "01011970") + Z("3110", wert))).Patient.Geschlecht,
                  geschlecht)
            << wert;
}

TEST(GdtLeser, ErkenntDenZeichensatz) {
    // The fields in extra come before the name. The default name is spelt in code page 437, where
    // 0x81 is "ü".
    const auto basis = [](std::string_view extra, std::string_view name = "M\x81ller") {
        return Z("8000", "6302") + std::string(extra) + Z("3101", name) + Z("3000", "1") +
               Z("3103", "01011970");
    };
    // Without field 9206, valid UTF-8 with an umlaut is taken as UTF-8 whatever is configured, and
    // a plain ASCII file comes out as code page 437 even when UTF-8 is configured. An announced
    // "1" or "2" overrides the setting, while the "4" in the last row leaves it in force.
    const struct {
        std::string datei;
        GdtZeichensatz eingestellt;
        GdtZeichensatz erkannt;
        const char* nachname;
    } faelle[] = {
        {basis("", "Müller"), GdtZeichensatz::Cp437, GdtZeichensatz::Utf8, "Müller"},
        {basis("", "Mueller"), GdtZeichensatz::Utf8, GdtZeichensatz::Cp437, "Mueller"},
        {basis(Z("9206", "2")), GdtZeichensatz::Iso88591, GdtZeichensatz::Cp437, "Müller"},
        {basis(Z("9206", "1"), "M}ller"), GdtZeichensatz::Cp437, GdtZeichensatz::SiebenBit, "Müller"},
        {basis(Z("9206", "3") + Z("9218", "03.50"), "M\xFCller"), GdtZeichensatz::Cp437,
         GdtZeichensatz::Iso885915, "Müller"},
        {basis(Z("9206", "3") + Z("9218", "02.10"), "M\xFCller"), GdtZeichensatz::Cp437,
         GdtZeichensatz::Iso88591, "Müller"},
        {basis(Z("9206", "3") + Z("9218", "02.10"), "\xA4"), GdtZeichensatz::Iso885915,
         GdtZeichensatz::Iso885915, "€"},
        {basis(Z("0001", "3.5"), "\xA4"), GdtZeichensatz::Cp437, GdtZeichensatz::Iso885915, "€"},
        {basis(Z("9206", "4") + Z("9218", "03.50")), GdtZeichensatz::Cp437, GdtZeichensatz::Cp437, "Müller"},
    };
    // The value "3" needs the version to settle it: 03.50 means ISO 8859-15 and 02.10 means ISO
    // 8859-1, unless ISO 8859-15 is the configured set. Version 3.5 in field 0001 is enough even
    // without 9206. The byte 0xA4 proves the choice, as it reads as the euro only in ISO 8859-15.
    for (const auto& f : faelle) {
        const auto a = Lesen(f.datei, f.eingestellt);
        EXPECT_EQ(a.Zeichensatz, f.erkannt) << f.nachname;
        EXPECT_EQ(a.Patient.Nachname, f.nachname);
    }
    // A byte-order mark in front is dropped.
    EXPECT_EQ(Lesen("\xEF\xBB\xBF" + basis("", "Müller")).Patient.Nachname, "Müller");
}
