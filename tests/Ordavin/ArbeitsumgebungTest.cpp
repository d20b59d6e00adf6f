/*
 * Exercises the object that holds a workstation's settings and hands out the database, the
 * library, the print path and the practice key. Most tests drive it through a Probeumgebung, which
 * offers the object, the path of its settings file and a library double; others call Erstellen()
 * with ORDAVIN_TESTORDNER naming a temporary folder. The settings file is the state shared between
 * processes: tests write it directly or through a second environment, then compare what the object
 * returns with what the file holds. The closing tests measure time, because the end of the program
 * must not wait long for a hung call.
 */
#include "Ordavin/App.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Diagnose/Testregal.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <QFutureWatcher>
#include <RegalGenerator.h>
#include <barrier>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Einstellungen::ArbeitsplatzEinstellungen;
using Kern::Einstellungen::ArbeitsplatzSpeicher;
using Kern::Einstellungen::DatenbankZugang;
using namespace std::chrono_literals;

TEST(Arbeitsumgebung, EineUnlesbareEinstellungsdateiHaeltDenStartNichtAufUndWirdBenannt) {
    // Declared before the variable that names it, so the folder object outlives the variable
    // object.
    const Kern::Test::TemporaererOrdner ordner;
    const Kern::Test::Umgebungsvariable testordner("ORDAVIN_TESTORDNER", ordner.Pfad().string());
    const auto datei = ordner.Pfad() / "arbeitsplatz.json";
    // Each case makes the file unreadable in its own way and carries the cause expected in
    // brackets inside the message.
    struct Fall {
        const char* name;
        std::function<void()> anlegen;
        const char* ursache;
    };
    // Not const, because the second case joins only when the test does not run as root. The
    // directory case creates a child "x", which turns the settings path itself into a directory
    // that is not empty.
    std::vector<Fall> faelle = {
        {"ein Ordner an ihrer Stelle", [&] { std::filesystem::create_directories(datei / "x"); },
         "(Pfad ist ein Ordner)"},
    };
    // Without root's rights a file of mode 000 cannot be opened; root reads it all the same.
    if (::geteuid() != 0)
        faelle.push_back({"ohne Leserecht",
                          [&] {
                              // The temporary stream closes at the end of this statement, so the
                              // content is on disk before the rights go. The JSON is well formed,
                              // which leaves the missing right as the only cause of failure.
                              std::ofstream(datei) << R"({"Arbeitsplatzname": "Empfang"})";
                              std::filesystem::permissions(datei, std::filesystem::perms::none);
                          },
                          "(Zugriff verweigert)"});
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The directory case leaves a child behind, which std::filesystem::remove would refuse to
        // delete; remove_all clears both kinds of leftover.
        std::filesystem::remove_all(datei);
        fall.anlegen();
        std::shared_ptr<Arbeitsumgebung> umgebung;
        ASSERT_NO_THROW(umgebung = Arbeitsumgebung::Erstellen());
        // The start falls back to default settings, so a failed read is told apart from a fresh
        // workstation only by Einstellungsfehler().
        EXPECT_EQ(umgebung->Einstellungen(), ArbeitsplatzEinstellungen{});
        ASSERT_TRUE(umgebung->Einstellungsfehler());
        EXPECT_EQ(*umgebung->Einstellungsfehler(),
                  "Die Einstellungen dieses Arbeitsplatzes lassen sich nicht lesen: „" + datei.string() +
                      "“ " + fall.ursache +
                      ". Ordavin startet ohne sie. Bitte die Zugriffsrechte der Datei prüfen; wer jetzt "
                      "Einstellungen speichert, ersetzt die Datei.");
        // Gives the owner full rights again, so that mode 000 does not outlast its case.
        std::filesystem::permissions(datei, std::filesystem::perms::owner_all);
    }

    // A readable file leaves nothing to say.
    std::filesystem::remove_all(datei);
    // Saved without a path, so the file goes to the default place, which Erstellen() reads as
    // well. An access with default values is already enough for IstEingerichtet() to be true.
    ArbeitsplatzSpeicher::Speichern(MitZugang(DatenbankZugang{}));
    const auto umgebung = Arbeitsumgebung::Erstellen();
    EXPECT_TRUE(umgebung->Einstellungen().IstEingerichtet());
    EXPECT_EQ(umgebung->Einstellungsfehler(), std::nullopt);
}

// The constructor itself rejects an empty factory, not the first request for the library. The try
// block is there to compare the text of the exception; FAIL() returns from the test and so does
// not reach the catch.
TEST(Arbeitsumgebung, OhneBibliotheksfabrikIstDieKonstruktionEinArgumentfehler) {
    try {
        Arbeitsumgebung umgebung({}, std::make_shared<Probeschutz>(), nullptr);
        FAIL() << "keine Ausnahme";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "valueFactory");
    }
}

// Sixteen first readers race for a database that is opened on demand. The check needs no server,
// since Datenbank() returns its object without one having answered.
TEST(Arbeitsumgebung, GleichzeitigeErsteLeserErhaltenDasselbeDatenbankobjekt) {
    Probeumgebung probe(MitZugang(Zugang("127.0.0.1", FreierPort())));
    constexpr int Anzahl = 16;
    // The count must equal the number of threads: with fewer arrivals, arrive_and_wait() would
    // block for good.
    std::barrier start(Anzahl);
    std::vector<std::shared_ptr<Kern::Datenbank::Datenbank>> gelesen(Anzahl);
    std::vector<std::thread> leser;
    for (int i = 0; i < Anzahl; ++i)
        leser.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own element of a vector that was sized beforehand, so no
            // lock is needed; the joins below make the writes visible to the test.
            gelesen[i] = probe.umgebung->Datenbank();
        });
    for (auto& t : leser)
        t.join();
    // Checked first, because sixteen null pointers would also be equal to one another.
    ASSERT_NE(gelesen[0], nullptr);
    for (const auto& db : gelesen)
        EXPECT_EQ(db, gelesen[0]);
    EXPECT_EQ(probe.umgebung->Datenbank(), gelesen[0]);
}

// Without an access the answer is null, not an exception, on the first read as well as on a
// repeated one.
TEST(Arbeitsumgebung, OhneZugangGibtEsKeineDatenbank) {
    Probeumgebung probe;
    EXPECT_EQ(probe.umgebung->Datenbank(), nullptr);
    EXPECT_EQ(probe.umgebung->Datenbank(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(probe.datei)) << "Lesen schreibt nichts";
}

// Takes one field of the access at a time: a difference in any of the five, or the loss of the
// whole access, must drop the open database, while an equal access must keep it.
TEST(Arbeitsumgebung, EinGeaenderterZugangOeffnetDieDatenbankNeu) {
    const auto basis = Zugang("127.0.0.1", 27017);
    auto andererServer = basis;
    andererServer.Server = "localhost";
    auto andererPort = basis;
    andererPort.Port = 27018;
    auto andererBenutzer = basis;
    andererBenutzer.Benutzer = "praxis";
    auto anderesKennwort = basis;
    anderesKennwort.KennwortGeschuetzt = "probe:geheim";
    auto andereDatenbank = basis;
    andereDatenbank.Datenbankname = "zweite";

    struct Fall {
        const char* name;
        std::optional<DatenbankZugang> neu;
        // True when the very same database object must still be handed out after the change.
        bool bleibt;
    };
    const std::vector<Fall> faelle{
        {"gleicher Zugang", basis, true},
        {"Server", andererServer, false},
        {"Port", andererPort, false},
        {"Benutzer", andererBenutzer, false},
        {"Kennwort", anderesKennwort, false},
        {"Datenbankname", andereDatenbank, false},
        {"Zugang entfernt", std::nullopt, false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Probeumgebung probe(MitZugang(basis));
        const auto vorher = probe.umgebung->Datenbank();
        ASSERT_NE(vorher, nullptr);
        auto neu = MitZugang(fall.neu);
        // Changed in every case, so even "gleicher Zugang" stores settings that differ from the
        // old ones. That case shows that a new workstation name alone does not reopen the
        // database.
        neu.Arbeitsplatzname = "Empfang";
        probe.umgebung->EinstellungenUebernehmen(neu);
        EXPECT_EQ(probe.umgebung->Einstellungen(), neu);
        // The change must reach both places: the settings held in memory and the file.
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden(probe.datei), neu);
        const auto nachher = probe.umgebung->Datenbank();
        // Three outcomes: the same object, another object, or none. With port 27018 instead of
        // 27017, bleibt is false and neu is set, so another object is expected. As vorher still
        // holds the old one, a new object cannot land on its address and look equal.
        if (fall.bleibt)
            EXPECT_EQ(nachher, vorher);
        else if (fall.neu)
            EXPECT_TRUE(nachher && nachher != vorher);
        else
            EXPECT_EQ(nachher, nullptr);
    }
}

TEST(Arbeitsumgebung, EinFehlgeschlagenesSpeichernLaesstAllesWieEsWar) {
    Probeumgebung probe(MitZugang(Zugang("127.0.0.1", 27017)));
    const auto vorher = probe.umgebung->Datenbank();
    // The settings file cannot be written below a plain file.
    std::ofstream(probe.ordner.Pfad() / "datei") << "x";
    // Takes over the database already open in probe, so the check below can compare identity. The
    // parent of its settings path is a regular file, which makes saving fail even for root.
    Arbeitsumgebung blockiert(
        MitZugang(Zugang("127.0.0.1", 27017)), std::make_shared<Probeschutz>(),
        [] { return std::make_shared<Probebibliothek>(); }, vorher,
        probe.ordner.Pfad() / "datei" / "arbeitsplatz.json");
    // The rejected settings carry no access. Had they been applied before the write failed,
    // IstEingerichtet() would be false and the database gone.
    EXPECT_ANY_THROW(blockiert.EinstellungenUebernehmen(MitZugang(std::nullopt)));
    EXPECT_TRUE(blockiert.Einstellungen().IstEingerichtet());
    EXPECT_EQ(blockiert.Datenbank(), vorher);
}

// Two environments work on one file, and each write must be merged into what the file holds now,
// not replace it with the state held in memory. The practice key written by the other process is
// the value that a careless write would lose.
TEST(Arbeitsumgebung, JederSchreiberAendertNurSeinenTeilUndBehaeltWasEinAndererProzessSchrieb) {
    auto start = MitZugang(Zugang("db.praxis.lan", 27017));
    start.Arbeitsplatzname = "Empfang";
    // schreiben performs the change on the environment; erwartet applies the same change to the
    // settings the test compares with.
    struct Fall {
        const char* name;
        std::function<void(Arbeitsumgebung&)> schreiben;
        std::function<void(ArbeitsplatzEinstellungen&)> erwartet;
    };
    const std::vector<Fall> faelle{
        {"Drucker und Fach",
         [](Arbeitsumgebung& u) {
             u.EinstellungenAendern([](ArbeitsplatzEinstellungen& e) {
                 e.Drucker = "Rezeptdrucker";
                 e.Druckfach = "Fach 2";
             });
         },
         [](ArbeitsplatzEinstellungen& e) {
             e.Drucker = "Rezeptdrucker";
             e.Druckfach = "Fach 2";
         }},
        {"was eine Seite gegen ihren Stand änderte",
         [&](Arbeitsumgebung& u) {
             // The two-argument form gets the state the page started from and the new one. Only
             // Arbeitsplatzname differs between them; the practice key is absent from both, which
             // counts as no change, so the key in the file survives.
             auto neu = start;
             neu.Arbeitsplatzname = "Labor";
             u.EinstellungenUebernehmen(start, neu);
         },
         [](ArbeitsplatzEinstellungen& e) { e.Arbeitsplatzname = "Labor"; }},
        {"eine eben genommene Kopie",
         [](Arbeitsumgebung& u) {
             // This copy is taken before the environment knows of the key. Its empty key field
             // must not be read as a wish to delete the key.
             auto neu = u.Einstellungen();
             neu.Gdt.GdtId = "TCM";
             u.EinstellungenUebernehmen(neu);
         },
         [](ArbeitsplatzEinstellungen& e) { e.Gdt.GdtId = "TCM"; }},
        {"nichts geändert", [&](Arbeitsumgebung& u) { u.EinstellungenUebernehmen(start, start); },
         [](ArbeitsplatzEinstellungen&) {}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Probeumgebung probe(start);
        // The file has to hold the starting state before the second environment changes it, so
        // that both sides begin from the same settings.
        ArbeitsplatzSpeicher::Speichern(start, probe.datei);
        // The other process makes the practice key while this one still holds the settings without it.
        const auto anderer = ZweiterProzess(probe.datei);
        anderer->EinstellungenAendern(
            [](ArbeitsplatzEinstellungen& e) { e.PraxisschluesselGeschuetzt = "probe:schluessel"; });
        // Guards the premise of the case: Einstellungen() returns the held state and does not yet
        // show the key of the other process.
        ASSERT_EQ(probe.umgebung->Einstellungen().PraxisschluesselGeschuetzt, std::nullopt);

        fall.schreiben(*probe.umgebung);

        // The expectation is the sum of three parts: the start, the other process's key and this
        // case's own change. For the first case that means printer "Rezeptdrucker", tray "Fach 2"
        // and key "probe:schluessel" together.
        auto erwartet = start;
        erwartet.PraxisschluesselGeschuetzt = "probe:schluessel";
        fall.erwartet(erwartet);
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden(probe.datei), erwartet);
        EXPECT_EQ(probe.umgebung->Einstellungen(), erwartet);
        // The file holds the protected form and Praxisschluessel() the opened one: here the prefix
        // "probe:" falls away and "schluessel" remains.
        EXPECT_EQ(probe.umgebung->Praxisschluessel(), "schluessel");
        // The other process learns of this change the same way.
        EXPECT_EQ(anderer->Praxisschluessel(), "schluessel");
        anderer->EinstellungenNeuLesen();
        EXPECT_EQ(anderer->Einstellungen(), erwartet);
    }
}

// A key written by another process must count without a restart. Mail dispatch, setup code and
// direct reading are checked, each of them a place where a stale empty key would do harm.
TEST(Arbeitsumgebung, EinSchluesselDenEinAndererProzessAnlegteGiltHierBeimNaechstenGebrauch) {
    const auto start = MitZugang(Zugang("db.praxis.lan", 27017));
    Probeumgebung probe(start);
    ArbeitsplatzSpeicher::Speichern(start, probe.datei);
    std::vector<std::optional<std::string>> versandschluessel;
    // Notes the key each dispatch is built with. The copy for the list is made before the move,
    // which may leave the parameter empty.
    probe.umgebung->VersandErstellen = [&](std::optional<std::string> schluessel) {
        versandschluessel.push_back(schluessel);
        return Kern::Mail::MailVersand(std::move(schluessel));
    };
    EXPECT_EQ(probe.umgebung->Praxisschluessel(), std::nullopt);

    ZweiterProzess(probe.datei)->EinstellungenAendern([](ArbeitsplatzEinstellungen& e) {
        e.PraxisschluesselGeschuetzt = "probe:schluessel";
    });

    (void)probe.umgebung->Versand();
    // Versand() is the first call after the other process wrote, so no earlier call here can have
    // fetched the new key on its behalf.
    EXPECT_EQ(versandschluessel, (std::vector<std::optional<std::string>>{"schluessel"}));
    const auto code = probe.umgebung->EinrichtungscodeErstellen(true);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->Praxisschluessel, "schluessel");
    EXPECT_EQ(probe.umgebung->Praxisschluessel(), "schluessel");

    // Without a file (or with a broken one) there is nothing newer to go by: the settings held stay.
    std::filesystem::remove(probe.datei);
    // The key was taken into the held settings by the calls above, so it is still available once
    // the file is gone.
    EXPECT_EQ(probe.umgebung->Praxisschluessel(), "schluessel");
    std::ofstream(probe.datei) << "{kaputt";
    EXPECT_EQ(probe.umgebung->Praxisschluessel(), "schluessel");
    // A broken file must not reset the settings to defaults either, or the workstation would lose
    // its database access while running.
    EXPECT_TRUE(probe.umgebung->Einstellungen().IstEingerichtet());
}

// A bad server name does not disturb construction; it shows only when the database is opened. The
// failure is not kept as a result: the second read tries and throws again, and corrected settings
// lead to a database without a new environment.
TEST(Arbeitsumgebung, EinUngueltigerServerScheitertBeimOeffnenUndWirdBeimNaechstenLesenWiederVersucht) {
    Probeumgebung probe(MitZugang(Zugang("kein host!", 27017)));
    EXPECT_THROW(probe.umgebung->Datenbank(), std::invalid_argument);
    EXPECT_THROW(probe.umgebung->Datenbank(), std::invalid_argument);
    probe.umgebung->EinstellungenUebernehmen(MitZugang(Zugang("127.0.0.1", 27017)));
    EXPECT_NE(probe.umgebung->Datenbank(), nullptr);
}

// Covers the three states of the stored key: absent, openable, and protected in a way that cannot
// be opened here. The last one yields no key instead of an exception, so for the caller it looks
// the same as an absent one.
TEST(Arbeitsumgebung, DerPraxisschluesselWirdBeiJedemLesenGeoeffnet) {
    struct Fall {
        const char* name;
        std::optional<std::string> gespeichert;
        std::optional<std::string> erwartet;
    };
    const std::vector<Fall> faelle{{"keiner", std::nullopt, std::nullopt},
                                   {"offen", "probe:c2NobMO8c3NlbA==", "c2NobMO8c3NlbA=="},
                                   {"anderer Benutzer", "dpapi:fremd", std::nullopt}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ArbeitsplatzEinstellungen einstellungen;
        einstellungen.PraxisschluesselGeschuetzt = fall.gespeichert;
        Probeumgebung probe(einstellungen);
        EXPECT_EQ(probe.umgebung->Praxisschluessel(), fall.erwartet);
    }
}

// A missing password and one that cannot be opened are different: without a password the code is
// still made and leaves it out, but a password that does not open prevents the code altogether,
// since it would describe an access that does not work.
TEST(Arbeitsumgebung, DerEinrichtungscodeTraegtDenZugangUndNurAufWunschDenPraxisschluessel) {
    auto zugang = Zugang("db.praxis.lan", 27019);
    zugang.Benutzer = "ordavin";
    zugang.Datenbankname = "praxis";
    auto einstellungen = MitZugang(zugang);
    einstellungen.PraxisschluesselGeschuetzt = "probe:schluessel";

    struct Fall {
        const char* name;
        std::optional<std::string> kennwortGeschuetzt;
        bool mitSchluessel;
        // False only for the password that does not open; the two expected values after it are
        // then not looked at.
        bool gibtCode;
        std::optional<std::string> kennwort;
        std::optional<std::string> schluessel;
    };
    const std::vector<Fall> faelle{
        {"mit Schluessel", "probe:pw", true, true, "pw", "schluessel"},
        {"ohne Schluessel", "probe:pw", false, true, "pw", std::nullopt},
        {"ohne Kennwort", std::nullopt, true, true, std::nullopt, "schluessel"},
        {"Kennwort oeffnet nicht", "dpapi:fremd", true, false, std::nullopt, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto e = einstellungen;
        // Works on the copy made for this case. The access is present because MitZugang put it
        // there, so the dereference is valid.
        e.Datenbank->KennwortGeschuetzt = fall.kennwortGeschuetzt;
        Probeumgebung probe(e);
        const auto code = probe.umgebung->EinrichtungscodeErstellen(fall.mitSchluessel);
        // Stops on a wrong outcome before code is used; the case that rightly has no code then
        // leaves through the continue.
        ASSERT_EQ(code.has_value(), fall.gibtCode);
        if (!code)
            continue;
        EXPECT_EQ(code->Server, "db.praxis.lan");
        EXPECT_EQ(code->Port, 27019);
        EXPECT_EQ(code->Datenbankname, "praxis");
        EXPECT_EQ(code->Benutzer, "ordavin");
        EXPECT_EQ(code->Kennwort, fall.kennwort);
        EXPECT_EQ(code->Praxisschluessel, fall.schluessel);
    }
    Probeumgebung ohneZugang;
    // Asking for the key does not help: without an access there is nothing to set up, so no code
    // is made.
    EXPECT_EQ(ohneZugang.umgebung->EinrichtungscodeErstellen(true), std::nullopt);
}

// The three calls treat a missing access differently: ensuring the key throws, asking for its
// state answers with an empty optional, and replacing it returns quietly without writing a
// settings file.
TEST(Arbeitsumgebung, OhneZugangScheitertSicherstellenUndDieAnderenSchluesselwegeTunNichts) {
    Probeumgebung probe;
    try {
        probe.umgebung->PraxisschluesselSicherstellen({});
        FAIL() << "keine Ausnahme";
    } catch (const Kern::Sicherheit::PraxisschluesselFehler& e) {
        // The dialogs catch this one type for every practice-key message.
        EXPECT_EQ(std::string(e.what()), Arbeitsumgebung::NichtVerbundenMeldung);
    }
    EXPECT_EQ(probe.umgebung->PraxisschluesselStand({}), std::nullopt);
    probe.umgebung->PraxisschluesselErsetzen({});
    EXPECT_FALSE(std::filesystem::exists(probe.datei));
}

TEST(Arbeitsumgebung, OhneErreichbarenServerIstDerSchluesselstandUnbekannt) {
    Probeumgebung probe(MitZugang(Zugang("127.0.0.1", FreierPort())));
    // The empty optional stands for "unknown" and is not a PraxisschluesselStand value, so an
    // unreachable server cannot be mistaken for a key that does not match.
    EXPECT_EQ(probe.umgebung->PraxisschluesselStand({}), std::nullopt);
}

// Runs against a real server and follows one key through its life: it is made, found unchanged,
// then replaced. Every step compares the key in memory with the protected form in the settings
// file.
TEST(Arbeitsumgebung, SicherstellenBehaeltDenNeuenSchluesselDerPraxisUndSchreibtImGleichschrittNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    const auto angaben = Ordavin::Test::TestAngaben();
    const auto zugang = TestZugang(angaben);
    if (angaben.Anmeldedatenbank != "admin")
        GTEST_SKIP() << "the workstation settings keep no authentication database";
    Probeumgebung probe(MitZugang(zugang));

    const auto schluessel = probe.umgebung->PraxisschluesselSicherstellen({});
    EXPECT_EQ(probe.umgebung->Praxisschluessel(), schluessel);
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(probe.datei).PraxisschluesselGeschuetzt, "probe:" + schluessel);
    EXPECT_EQ(probe.umgebung->PraxisschluesselStand({}), Kern::Sicherheit::PraxisschluesselStand::Passt);

    // The deleted file serves as a detector: if the second call wrote anything, the file would be
    // back. The call must still return the same key.
    std::filesystem::remove(probe.datei);
    EXPECT_EQ(probe.umgebung->PraxisschluesselSicherstellen({}), schluessel);
    EXPECT_FALSE(std::filesystem::exists(probe.datei)) << "im Gleichschritt wird nichts geschrieben";

    probe.umgebung->PraxisschluesselErsetzen({});
    const auto neu = probe.umgebung->Praxisschluessel();
    ASSERT_TRUE(neu);
    // Replacing must give a different key and store it, even though the settings file was missing
    // just before.
    EXPECT_NE(*neu, schluessel);
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(probe.datei).PraxisschluesselGeschuetzt, "probe:" + *neu);
    // Drops the test database. An error here is swallowed, because tidying up must not decide the
    // result of the test.
    try {
        probe.umgebung->Datenbank()->Verbindung().Befehl(
            angaben.Datenbankname, Kern::Datenbank::BsonDokument::AusJson(R"({"dropDatabase": 1})"), {});
    } catch (...) {
    }
}

// Eight threads start together, and the factory may run only once. Comparing pointers would not
// show a second library built and thrown away, so the counter is checked as well.
TEST(Arbeitsumgebung, DieBibliothekEntstehtEinmalAuchBeiGleichzeitigemLesen) {
    Probeumgebung probe;
    constexpr int Anzahl = 8;
    std::barrier start(Anzahl);
    std::vector<std::thread> leser;
    for (int i = 0; i < Anzahl; ++i)
        leser.emplace_back([&] {
            start.arrive_and_wait();
            EXPECT_EQ(probe.umgebung->Bibliothek(), probe.bibliothek);
        });
    for (auto& t : leser)
        t.join();
    EXPECT_EQ(probe.erstellteBibliotheken, 1);
}

// Only the first future is waited for. That the second is finished too shows that both belong to
// one start; a third request after the end gets a finished future and does not start the library
// again.
TEST(Arbeitsumgebung, JederBibliotheksstartErhaeltDieselbeZukunft) {
    Probeumgebung probe;
    auto erste = probe.umgebung->BibliothekStarten();
    auto zweite = probe.umgebung->BibliothekStarten();
    erste.waitForFinished();
    EXPECT_TRUE(zweite.isFinished()) << "beide warten auf denselben Start";
    EXPECT_EQ(probe.umgebung->BibliothekStarten().isFinished(), true);
    EXPECT_EQ(probe.erstellteBibliotheken, 1);
    EXPECT_EQ(probe.bibliothek->gestartet.load(), 1);
}

// An empty library (loaded, no shelf) that takes every shelf handed to it and notes which.
class EinspielendeBibliothek : public Probebibliothek {
public:
    // Loaded but without a shelf is the state in which the start hands over the test shelf; a
    // library that already has one gets none.
    Kern::Bibliothek::BibliotheksStand Stand() const override {
        Kern::Bibliothek::BibliotheksStand stand;
        stand.Geladen = true;
        return stand;
    }
    // Keeps the paths in the order of the calls and returns an empty optional; the file itself is
    // not opened.
    std::optional<std::string> RegalEinspielen(const std::filesystem::path& datei, std::stop_token) override {
        eingespielt.push_back(datei);
        return std::nullopt;
    }
    std::vector<std::filesystem::path> eingespielt;
};

// Goes through three set-ups on one folder: switch off, switch on with the environment from
// Erstellen(), and switch on with an environment put together by hand around a recording library.
TEST(Arbeitsumgebung, ImTestbetriebBautDerStartDasTestregalInsArbeitsordnerUndSpieltEsEin) {
    const Kern::Test::TemporaererOrdner ordner;
    const Kern::Test::Umgebungsvariable testordner("ORDAVIN_TESTORDNER", ordner.Pfad().string());
    const auto regal = ordner.Pfad() / "Testregal" / "ordavin-test-1.regal";

    // Without ORDAVIN_TESTREGAL nothing is built.
    {
        // Lives only in this block, so it is gone before the value "1" is set for the same name.
        const Kern::Test::Umgebungsvariable aus("ORDAVIN_TESTREGAL", "0");
        const auto umgebung = Arbeitsumgebung::Erstellen();
        umgebung->BibliothekStarten().waitForFinished();
        EXPECT_FALSE(std::filesystem::exists(regal));
    }

    // The program's own work environment builds the test shelf in its workstation folder.
    const Kern::Test::Umgebungsvariable an("ORDAVIN_TESTREGAL", "1");
    {
        const auto umgebung = Arbeitsumgebung::Erstellen();
        EXPECT_EQ(umgebung->Arbeitsordner(), ordner.Pfad());
        umgebung->BibliothekStarten().waitForFinished();
        ASSERT_TRUE(std::filesystem::exists(regal));
        EXPECT_EQ(KAVIRON::Wiki::Client::Core::Regale::RegalReader::Oeffnen(regal.string())->Manifest().Code,
                  "ordavin-test");
        // Waits until the first environment has closed before another one works in the same
        // folder.
        umgebung->Dispose().get();
    }

    // An empty library receives it.
    auto bibliothek = std::make_shared<EinspielendeBibliothek>();
    // The factory captures bibliothek by reference, which holds because that pointer is declared
    // earlier and so outlives the environment.
    Arbeitsumgebung umgebung(
        {}, std::make_shared<Probeschutz>(), [&] { return bibliothek; }, nullptr,
        ordner.Pfad() / "arbeitsplatz.json");
    // The builder gets a folder and a release number and returns the path of the finished file.
    // That path is what the start passes to RegalEinspielen, as the comparison below shows.
    umgebung.TestregalbauerSetzen([](const std::filesystem::path& o, int release) {
        return std::filesystem::path(Kern::Diagnose::Testregal::Bauen(o.string(), release));
    });
    umgebung.BibliothekStarten().waitForFinished();
    EXPECT_EQ(bibliothek->eingespielt, std::vector<std::filesystem::path>{regal});
}

TEST(Arbeitsumgebung, DasSchliessenErzeugtKeineBibliothekUndSperrtDieDatenbank) {
    Probeumgebung probe(MitZugang(Zugang("127.0.0.1", 27017)));
    // A weak pointer, because a shared one held here would keep the database alive and expired()
    // could never become true.
    const std::weak_ptr<Kern::Datenbank::Datenbank> db = probe.umgebung->Datenbank();
    probe.umgebung->Dispose().get();
    // Closing must not ask for the library in the usual way, since that would create one just to
    // close it.
    EXPECT_EQ(probe.erstellteBibliotheken, 0);
    EXPECT_TRUE(db.expired()) << "der Client ist geschlossen";
    EXPECT_THROW(probe.umgebung->Datenbank(), std::logic_error);
}

TEST(Arbeitsumgebung, DasEndeWartetHoechstensDreiSekundenAuchBeiHaengenderDatenbankUndBibliothek) {
    StummerServer stumm;
    Probeumgebung probe(MitZugang(Zugang("127.0.0.1", stumm.Port())));
    probe.bibliothek->haengt = true;
    // Creates the library before the end begins; one that was never requested would not be there
    // to hang.
    ASSERT_EQ(probe.umgebung->Bibliothek(), probe.bibliothek);

    // A call that waits on a server that never answers holds the database while the program ends.
    std::optional<std::optional<Kern::Sicherheit::PraxisschluesselStand>> stand;
    std::thread haengend([&] { stand = probe.umgebung->PraxisschluesselStand({}); });
    // Gives the thread time to get into the call, so that the database is in use when closing
    // starts.
    std::this_thread::sleep_for(300ms);

    const auto anfang = std::chrono::steady_clock::now();
    // False reports that not everything was closed when the time ran out.
    EXPECT_FALSE(App::ArbeitsumgebungSchliessen(*probe.umgebung));
    const auto dauer = std::chrono::steady_clock::now() - anfang;
    // The lower bound shows that the limit was used up, the upper one that database and library
    // share it: two waits of three seconds in a row would take about six.
    EXPECT_GE(dauer, 2900ms);
    EXPECT_LT(dauer, 3500ms);
    {
        // The closing may still be running on another thread, so the flag is read under the
        // library's mutex. It shows that the hanging database did not keep the library from being
        // told to close.
        std::lock_guard sperre(probe.bibliothek->m);
        EXPECT_TRUE(probe.bibliothek->geschlossen);
    }

    // The order matters: the library is released first, then the thread is joined. The join must
    // come before the thread object is destroyed, which would otherwise terminate the program, and
    // it makes stand readable without a lock.
    probe.bibliothek->Loslassen();
    haengend.join();
    // The hung call ended on its own database object, which closed only after it.
    ASSERT_TRUE(stand.has_value());
    EXPECT_EQ(*stand, std::nullopt);
}

// Counterpart to the hanging case: database and library both exist, yet the end takes less than a
// second, so the three seconds are a limit and not a fixed pause.
TEST(Arbeitsumgebung, EinSchnellesEndeWirdNichtAufgehalten) {
    Probeumgebung probe(MitZugang(Zugang("127.0.0.1", 27017)));
    probe.umgebung->Datenbank();
    probe.umgebung->Bibliothek();
    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_TRUE(App::ArbeitsumgebungSchliessen(*probe.umgebung));
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, 1s);
    EXPECT_TRUE(probe.bibliothek->geschlossen);
}

// Uses the library that Erstellen() provides instead of a double, so building, installing,
// searching and closing run together on real files.
TEST(Arbeitsumgebung, DieBibliothekSpieltImTestbetriebDasTestregalEinUndSchliesstRechtzeitig) {
    const Kern::Test::TemporaererOrdner ordner;
    const Kern::Test::Umgebungsvariable testordner("ORDAVIN_TESTORDNER", ordner.Pfad().string());
    const Kern::Test::Umgebungsvariable testregal("ORDAVIN_TESTREGAL", "1");
    auto umgebung = Arbeitsumgebung::Erstellen();
    // Counts the calls of both builders in this test, so a needless second build would show as 2.
    int gebaut = 0;
    umgebung->TestregalbauerSetzen([&](const std::filesystem::path& ort, int ausgabe) {
        ++gebaut;
        TestRegale::Optionen optionen;
        // The number passed in by the start ends up in the shelf title: 1 gives "Testregal
        // (Ausgabe 1)", which is checked below.
        optionen.Nummer = ausgabe;
        std::filesystem::create_directories(ort);
        const auto datei = ort / "test-regal-1.regal";
        std::filesystem::remove(datei);
        TestRegale::Schreiben(TestRegale::Erzeugen(optionen), datei.string());
        return datei;
    });
    umgebung->BibliothekStarten().waitForFinished();
    EXPECT_EQ(gebaut, 1);
    const auto bibliothek = umgebung->Bibliothek();
    EXPECT_TRUE(std::filesystem::is_directory(ordner.Pfad() / "Bibliothek" / "regale"));
    EXPECT_EQ(bibliothek->Stand().Regale, std::vector<std::string>{"Testregal (Ausgabe 1)"});
    const auto treffer = bibliothek->Suchen("ginseng", 5, {});
    // Must stop the test when nothing is found, because front() on an empty vector is undefined.
    ASSERT_FALSE(treffer.empty());
    EXPECT_EQ(treffer.front().DokumentId, TestRegale::Ids::RenShen);

    // A library that already holds a shelf gets no test shelf at the next start.
    auto zweite = Arbeitsumgebung::Erstellen();
    // This builder would raise the counter and return an empty path; the count staying at 1 proves
    // that it was not called.
    zweite->TestregalbauerSetzen([&](const std::filesystem::path&, int) -> std::filesystem::path {
        ++gebaut;
        return {};
    });
    zweite->BibliothekStarten().waitForFinished();
    EXPECT_EQ(gebaut, 1);
    // The second environment sees the shelf installed by the first, since both work in the same
    // folder.
    EXPECT_EQ(zweite->Bibliothek()->Stand().Artikel, bibliothek->Stand().Artikel);

    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_TRUE(App::ArbeitsumgebungSchliessen(*umgebung));
    EXPECT_TRUE(App::ArbeitsumgebungSchliessen(*zweite));
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, 3s);
    // The pointer held here keeps the library object alive after closing, so its state can still
    // be asked for.
    EXPECT_TRUE(bibliothek->Stand().Regale.empty()) << "closed, the library shows no shelf";
}

} // namespace

namespace {

// A printing path that never prints; the work environment only holds it.
class StillerDruckweg : public Ordavin::Kern::Druck::IDruckweg {
public:
    std::vector<Ordavin::Kern::Druck::Drucker> Drucker() override { return {}; }
    Ordavin::Kern::Druck::Druckerfaehigkeiten Faehigkeiten(std::string_view) override { return {}; }
    void Drucken(const Ordavin::Kern::Druck::Druckauftrag&, const Ordavin::Kern::Druck::RezeptDokument&,
                 std::stop_token) override {}
};

// A print path handed in is returned as it is; otherwise one is made at the first request and then
// shared, also when eight threads ask at once.
TEST(Arbeitsumgebung, DerDruckwegEntstehtEinmalUndEinGegebenerErsetztDenDesRechners) {
    auto gegeben = std::make_shared<StillerDruckweg>();
    Ordavin::Tests::Probeumgebung mitWeg({}, nullptr, gegeben);
    EXPECT_EQ(mitWeg.umgebung->Druckweg(), gegeben);

    Ordavin::Tests::Probeumgebung ohneWeg;
    std::vector<std::shared_ptr<Ordavin::Kern::Druck::IDruckweg>> gelesen(8);
    std::vector<std::thread> leser;
    // ziel is a reference, so each thread writes to the vector element itself. The vector does not
    // grow after this, which keeps those references valid.
    for (auto& ziel : gelesen)
        leser.emplace_back([&ohneWeg, &ziel] { ziel = ohneWeg.umgebung->Druckweg(); });
    for (auto& t : leser)
        t.join();
    ASSERT_NE(gelesen[0], nullptr);
    EXPECT_NE(gelesen[0], gegeben);
    for (const auto& weg : gelesen)
        EXPECT_EQ(weg, gelesen[0]);
    EXPECT_EQ(ohneWeg.umgebung->Druckweg(), gelesen[0]);
}

} // namespace
