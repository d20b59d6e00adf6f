/*
 * Checks the report of the self-test as data: its JSON form, its time stamps and the entries that
 * Selbsttest::Pruefe makes from single checks. A check is a function that returns its message or
 * throws; Pruefe turns either outcome into an entry with name, result, message and duration.
 * Writing and reading are tested against each other and against fixed texts, so an error made
 * alike in both directions is noticed as well. Tests that convert to local time set the zone of
 * the process first.
 */
#include "../TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Diagnose/Selbsttest.h>
#include <Ordavin.Kern/Diagnose/SelbsttestFehler.h>
#include <Ordavin.Kern/Diagnose/SelbsttestJson.h>
#include <Ordavin.Kern/Gdt/GdtAuftrag.h>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <time.h>

namespace {

using namespace Ordavin::Kern::Diagnose;
using namespace std::chrono;
using Velmora::Core::Instant;

// A file that cannot be opened gives an empty string without any failure, so the caller has to
// check for that.
std::string Datei(const std::string& name) {
    std::ifstream datei(std::string(ORDAVIN_TESTDATEN) + "/selbsttest/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

/// The process's time zone for one test.
class Zeitzone {
public:
    // The member is initialised before the body runs, so tzset() already sees the new value of TZ.
    explicit Zeitzone(const char* zone) : tz_("TZ", zone) { ::tzset(); }
    ~Zeitzone() { ::tzset(); }

private:
    Ordavin::Kern::Test::Umgebungsvariable tz_;
};

// The parts are read as UTC. Local time comes in only when a test passes the result to
// SelbsttestZeit::Ortszeit.
Instant Moment(year_month_day tag, hours h, minutes m, seconds s, microseconds us = {}) {
    return Instant(sys_days(tag) + h + m + s + us);
}

TEST(SelbsttestBericht, DerBerichtIstBytegenauDieHandgeschriebeneVorlage) {
    // Must stand before the call of Ortszeit, which takes the offset from the zone of the process.
    const Zeitzone berlin("Europe/Berlin");
    SelbsttestBericht bericht;
    // Berlin is one hour ahead of UTC in January, so 09:30 here stands for 10:30 local time with
    // the offset +01:00.
    bericht.Zeit = SelbsttestZeit::Ortszeit(Moment(year{2026} / January / 15, 9h, 30min, 0s, 123456us));
    bericht.Ok = false;
    bericht.Pruefungen = {
        {"GDT (CP437 lesen, 6310 schreiben)", false, "SelbsttestFehler: Patient's Text + mehr", 12},
        {"MongoDB (BsonDocument)", false, "übersprungen: ORDAVIN_SELBSTTEST_MONGO ist nicht gesetzt", 0},
    };
    const std::string vorlage = Datei("bericht.json");
    // Stops the test when the template is missing, so that the comparisons below do not report a
    // misleading difference.
    ASSERT_FALSE(vorlage.empty());
    EXPECT_EQ(Selbsttest::AlsJson(bericht), vorlage);
    // Reading the same text has to give an equal report, which also covers the characters written
    // as escapes.
    EXPECT_EQ(SelbsttestJson::Lesen(vorlage), bericht);
}

TEST(SelbsttestBericht, DieZeitTraegtIhrenVersatzUndHoechstensSiebenStellen) {
    const Zeitzone berlin("Europe/Berlin");
    struct Fall {
        SelbsttestZeit zeit;
        const char* text;
    };
    // The cases cover summer time (10:00 UTC is 12:00 at +02:00), a change of date through the
    // offset, a zero offset and a negative one with half an hour: -210 minutes is -03:30 and turns
    // 12:00 into 08:30. Zeros at the end of the fraction are dropped, so 500000 microseconds
    // become ".5", and a whole second has no fraction at all.
    const Fall faelle[] = {
        {SelbsttestZeit::Ortszeit(Moment(year{2026} / July / 1, 10h, 0min, 5s)), "2026-07-01T12:00:05+02:00"},
        {SelbsttestZeit::Ortszeit(Moment(year{2026} / December / 8, 23h, 59min, 59s, 500000us)),
         "2026-12-09T00:59:59.5+01:00"},
        {SelbsttestZeit{Instant{}, minutes(0)}, "1970-01-01T00:00:00+00:00"},
        {SelbsttestZeit{Moment(year{2026} / March / 1, 12h, 0min, 0s, 10us), minutes(-210)},
         "2026-03-01T08:30:00.00001-03:30"},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(fall.zeit.Text(), fall.text);
        // Instant and offset are compared separately, because the same instant can be written with
        // different offsets and the report has to keep the one it was given.
        const auto gelesen = SelbsttestZeit::AusText(fall.text);
        ASSERT_TRUE(gelesen) << fall.text;
        EXPECT_EQ(gelesen->Zeitpunkt, fall.zeit.Zeitpunkt) << fall.text;
        EXPECT_EQ(gelesen->Versatz, fall.zeit.Versatz) << fall.text;
    }
    // Refused are "Z" in place of an offset, a missing offset, a point without digits, month 13
    // and a blank instead of the "T".
    for (const char* falsch : {"2026-07-01T12:00:05Z", "2026-07-01T12:00:05", "2026-07-01T12:00:05.+02:00",
                               "2026-13-01T12:00:05+02:00", "2026-07-01 12:00:05+02:00"})
        EXPECT_FALSE(SelbsttestZeit::AusText(falsch)) << falsch;
}

TEST(SelbsttestBericht, LesenNimmtNurDieGenauenNamenUndUebergehtUnbekannte) {
    // "version" and "ok" differ from the real names only in case and carry other values, so a
    // reader that ignored case could pick up the wrong ones. "Neu" is an unknown field, and the
    // null in "Meldung" has to arrive as an empty text.
    const auto bericht = SelbsttestJson::Lesen(
        R"({"version": "9", "Version": "2.0", "Zeit": "2026-01-01T00:00:00+00:00", "Neu": [1], "Ok": true,
            "Pruefungen": [{"Name": "A", "ok": false, "Ok": true, "Meldung": null, "Millisekunden": 7}]})");
    ASSERT_TRUE(bericht);
    EXPECT_EQ(bericht->Version, "2.0");
    EXPECT_TRUE(bericht->Ok);
    ASSERT_EQ(bericht->Pruefungen.size(), 1u);
    EXPECT_EQ(bericht->Pruefungen[0], (SelbsttestPruefung{"A", true, "", 7}));
    // "null" is valid JSON but holds no report, hence the empty optional.
    EXPECT_EQ(SelbsttestJson::Lesen("null"), std::nullopt);
}

TEST(Selbsttest, DieJsonPruefungZaehltDasPlusInDerZeitAlsEscape) {
    // "+00:00" is written "\u002B00:00" like every "+" in the program's JSON: 275 characters, not 270.
    EXPECT_EQ(Selbsttest::JsonPruefen(), "275 Zeichen hin und zurück");
}

// On success the message is exactly what the check returned. On failure the type name without its
// namespaces and a colon come before the text of the exception, also for types of the standard
// library.
TEST(Selbsttest, EinePruefungNenntDenKurzenTypnamenUndDieMeldung) {
    struct Fall {
        const char* name;
        std::function<std::string()> pruefung;
        bool ok;
        std::string meldung;
    };
    const Fall faelle[] = {
        {"gelingt", [] { return std::string("alles gut"); }, true, "alles gut"},
        {"eigener Fehler", []() -> std::string { throw SelbsttestFehler("6310 falsch geschrieben"); }, false,
         "SelbsttestFehler: 6310 falsch geschrieben"},
        {"Fehler eines Bauteils",
         []() -> std::string { throw Ordavin::Kern::Gdt::GdtFehler("Die GDT-Datei ist leer."); }, false,
         "GdtFehler: Die GDT-Datei ist leer."},
        {"Fehler der Bibliothek", []() -> std::string { throw std::invalid_argument("Port fehlt"); }, false,
         "invalid_argument: Port fehlt"},
        // The database client's English goes to the log; the report says what the program says everywhere.
        {"Fehler der Datenbank",
         []() -> std::string {
             throw Ordavin::Kern::Datenbank::MongoFehler(MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_SOCKET,
                                                         "Failed to send \"insert\" command with database");
         },
         false, "MongoFehler: Die Verbindung zur Datenbank ist abgebrochen. Bitte noch einmal versuchen."},
    };
    for (const auto& fall : faelle) {
        // The exception must not leave Pruefe; otherwise the first failing case would end the
        // test, and in the program one failing check would end the whole report.
        const auto eintrag = Selbsttest::Pruefe(fall.name, fall.pruefung);
        EXPECT_EQ(eintrag.Name, fall.name);
        EXPECT_EQ(eintrag.Ok, fall.ok) << fall.name;
        EXPECT_EQ(eintrag.Meldung, fall.meldung) << fall.name;
    }
}

// Shows that the duration is also measured when the check ends with an exception. sleep_for waits
// at least the given time, so 400 is a firm lower bound; the upper one leaves a second for a busy
// machine.
TEST(Selbsttest, EinePruefungDieNachEinerWeileScheitertZaehltDieseZeit) {
    const auto eintrag = Selbsttest::Pruefe("langsam", []() -> std::string {
        std::this_thread::sleep_for(milliseconds(400));
        throw SelbsttestFehler("zu spät");
    });
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_EQ(eintrag.Meldung, "SelbsttestFehler: zu spät");
    EXPECT_GE(eintrag.Millisekunden, 400);
    EXPECT_LT(eintrag.Millisekunden, 1400);
}

} // namespace
