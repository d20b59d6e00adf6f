/*
 * Checks workstation settings along their whole path: as JSON text, as a file on disk, as a change
 * made under a lock, and as a folder taken over from an older place. The JSON tests compare text
 * and values directly, while the storage tests call ArbeitsplatzSpeicher and then look at the raw
 * bytes and file names it left behind. The storage fixture points ORDAVIN_TESTORDNER at a
 * temporary folder of its own, so calls without a path work there. Voll() and the JSON fixture
 * describe the same settings and have to be changed together.
 */
#include "TemporaererOrdner.h"

#include <Fremdkonto.h>
#include <Gelegtes.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzEinstellungen.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzJson.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Sicherheit/DpapiSchutz.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Ordavin::Kern::Einstellungen::ArbeitsplatzEinstellungen;
using Ordavin::Kern::Einstellungen::ArbeitsplatzJson;
using Ordavin::Kern::Einstellungen::ArbeitsplatzSpeicher;
using Ordavin::Kern::Einstellungen::DatenbankZugang;
using Ordavin::Kern::Einstellungen::GdtEinstellungen;
using Ordavin::Kern::Einstellungen::JsonFormFehler;
using Ordavin::Kern::Gdt::GdtZeichensatz;
using Ordavin::Kern::Sicherheit::DpapiSchutz;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;
namespace fs = std::filesystem;

namespace {

// Returns the bytes untranslated, so comparisons see "\r\n" and a byte order mark as they are. A
// file that cannot be opened throws, which keeps a missing file from passing for an empty one.
std::string Lesen(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    if (!ein)
        throw std::runtime_error("nicht lesbar: " + datei.string());
    return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

// Creates missing parent folders first, so a test can lay down a nested file in one call. An
// existing file is truncated, and the stream closes on return, so the content is there before the
// caller loads it.
void Schreiben(const fs::path& datei, std::string_view inhalt) {
    fs::create_directories(datei.parent_path());
    std::ofstream aus(datei, std::ios::binary);
    aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
}

// Lists one level only, folders included. The set makes comparisons independent of the order in
// which the directory iterator delivers entries.
std::set<std::string> Dateinamen(const fs::path& ordner) {
    std::set<std::string> namen;
    for (const auto& eintrag : fs::directory_iterator(ordner))
        namen.insert(eintrag.path().filename().string());
    return namen;
}

// The value of tests/data/arbeitsplatz-voll.json: every member present, and texts that need each kind
// of escape the file uses.
ArbeitsplatzEinstellungen Voll() {
    ArbeitsplatzEinstellungen e;
    e.Arbeitsplatzname = "Empfang <Süd> & 'Kasse'";
    // The values differ from the defaults, for example 27018 against 27017, Iso885915 against
    // Cp437 and false against true, so a member the reader drops shows as a difference. Only
    // Format keeps its default of 1.
    e.Datenbank =
        DatenbankZugang{"db.praxis.local", 27018, "ordavin", "dpapi:AQIDBA+/vw==", "praxis_mueller"};
    e.Gdt = GdtEinstellungen{"/srv/gdt/ORDV0001.gdt", R"(\\praxis\gdt\KAVI0001.gdt)",
                             GdtZeichensatz::Iso885915, false, "KAVI+1"};
    e.PraxisschluesselGeschuetzt = "dpapi:c2VjcmV0+/8=";
    e.Drucker = "Brother HL-L2350DW – Empfang";
    e.Druckfach = "Fach 1 😀";
    return e;
}

const std::string Fixture = std::string(ORDAVIN_TESTDATEN) + "/arbeitsplatz-voll.json";

} // namespace

TEST(ArbeitsplatzJson, WritesTheFileByteForByteAsTheFixtureAndReadsItBack) {
    // Writing and reading are each held against something fixed. A plain round trip would also
    // succeed if writer and reader shared the same mistake.
    const auto erwartet = Lesen(Fixture);
    EXPECT_EQ(ArbeitsplatzJson::Schreiben(Voll()), erwartet);
    EXPECT_EQ(ArbeitsplatzJson::Lesen(erwartet), Voll());
}

TEST(ArbeitsplatzJson, LeavesOutAbsentValuesButAlwaysWritesFormatPortAndImportdateiLoeschen) {
    // An access that is present but untouched is not the same as none: it must produce a
    // "Datenbank" object with server, port and database name, while its unset user and password
    // stay out of the text.
    auto nurZugang = ArbeitsplatzEinstellungen{};
    nurZugang.Datenbank = DatenbankZugang{};
    auto fremderZeichensatz = ArbeitsplatzEinstellungen{};
    // No enumerator has the value 99, so there is no name to write and the number itself appears
    // in the text. Format 7 shows that the writer passes the stored number on instead of writing a
    // constant 1.
    fremderZeichensatz.Gdt.Zeichensatz = static_cast<GdtZeichensatz>(99);
    fremderZeichensatz.Format = 7;

    const struct {
        const char* name;
        ArbeitsplatzEinstellungen einstellungen;
        std::string text;
    } faelle[] = {
        {"Vorgaben",
         {},
         "{\r\n  \"Format\": 1,\r\n  \"Gdt\": {\r\n    \"Zeichensatz\": \"Cp437\",\r\n"
         "    \"ImportdateiLoeschen\": true,\r\n    \"GdtId\": \"KAVIRON\"\r\n  }\r\n}"},
        {"Zugang mit Vorgaben", nurZugang,
         "{\r\n  \"Format\": 1,\r\n  \"Datenbank\": {\r\n    \"Server\": \"localhost\",\r\n"
         "    \"Port\": 27017,\r\n    \"Datenbankname\": \"ordavin\"\r\n  },\r\n"
         "  \"Gdt\": {\r\n    \"Zeichensatz\": \"Cp437\",\r\n"
         "    \"ImportdateiLoeschen\": true,\r\n    \"GdtId\": \"KAVIRON\"\r\n  }\r\n}"},
        {"Zeichensatz außerhalb der Aufzählung als Zahl", fremderZeichensatz,
         "{\r\n  \"Format\": 7,\r\n  \"Gdt\": {\r\n    \"Zeichensatz\": 99,\r\n"
         "    \"ImportdateiLoeschen\": true,\r\n    \"GdtId\": \"KAVIRON\"\r\n  }\r\n}"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto text = ArbeitsplatzJson::Schreiben(fall.einstellungen);
        EXPECT_EQ(text, fall.text);
        // Reading the text back shows that a left-out member returns as absent, and that 99
        // survives as a number.
        EXPECT_EQ(ArbeitsplatzJson::Lesen(text), fall.einstellungen);
    }
}

TEST(ArbeitsplatzJson, ReadsTolerantlyKeepingDefaultsForWhatIsMissing) {
    // Starts from a default object and applies one change, so each row below states only how its
    // result departs from the defaults.
    const auto mit = [](auto aendern) {
        ArbeitsplatzEinstellungen e;
        aendern(e);
        return e;
    };
    const auto zeichensatz = [&](GdtZeichensatz z) { return mit([z](auto& e) { e.Gdt.Zeichensatz = z; }); };

    const struct {
        const char* name;
        std::string text;
        ArbeitsplatzEinstellungen erwartet;
    } faelle[] = {
        {"null", "null", {}},
        {"leeres Objekt", " {} ", {}},
        {"Datenbank nur mit Server", R"({"Datenbank": {"Server": "db1"}})", mit([](auto& e) {
             e.Datenbank = DatenbankZugang{};
             e.Datenbank->Server = "db1";
         })},
        {"Gdt nur mit Id", R"({"Gdt": {"GdtId": "X"}})", mit([](auto& e) { e.Gdt.GdtId = "X"; })},
        {"Zeichensatz als Zahl", R"({"Gdt": {"Zeichensatz": 3}})", zeichensatz(GdtZeichensatz::Iso88591)},
        {"Zeichensatz klein geschrieben", R"({"Gdt": {"Zeichensatz": "iso88591"}})",
         zeichensatz(GdtZeichensatz::Iso88591)},
        {"Zeichensatz groß geschrieben", R"({"Gdt": {"Zeichensatz": "UTF8"}})",
         zeichensatz(GdtZeichensatz::Utf8)},
        {"unbekannte Zeichensatznummer bleibt", R"({"Gdt": {"Zeichensatz": 9}})",
         zeichensatz(static_cast<GdtZeichensatz>(9))},
        {"Namen mit anderer Schreibung und fremde Mitglieder zählen nicht",
         R"({"format": 5, "drucker": "A", "Neu": {"x": [1, 2]}, "Drucker": "B"})",
         mit([](auto& e) { e.Drucker = "B"; })},
        {"abgeleitete Mitglieder werden übergangen", R"({"Name": "X", "IstEingerichtet": true})", {}},
        {"null bei einzelnen Mitgliedern",
         R"({"Format": null, "Datenbank": null, "Gdt": {"GdtId": null}})",
         {}},
        {"Format wird übernommen, nicht geprüft", R"({"Format": 2})", mit([](auto& e) { e.Format = 2; })},
        {"alle Maskierungen", R"({"Drucker": "a\"b\\c\/d\b\f\n\r\t\u002B\u00fc\ud83d\ude00"})",
         mit([](auto& e) { e.Drucker = "a\"b\\c/d\b\f\n\r\t+ü😀"; })},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(ArbeitsplatzJson::Lesen(fall.text), fall.erwartet);
    }
}

TEST(ArbeitsplatzJson, RejectsTextsThatAreNoSettingsWithoutQuotingThem) {
    const auto voll = Lesen(Fixture);
    // The limits are chosen closely: 2147483648 is one more than a signed 32-bit integer holds,
    // and 1e999 is beyond double. A quoted "3" is refused although the bare number 3 is accepted
    // as a character set. "Geheim" marks the places where a message could repeat the input.
    const std::string texte[] = {
        "",
        "   ",
        voll.substr(0, voll.size() / 2),
        R"({"Datenbank": {"Port": "Geheim"}})",
        R"({"Datenbank": {"Port": 27017.5}})",
        R"({"Datenbank": {"Port": 2147483648}})",
        R"({"Datenbank": {"Port": 1e999}})",
        R"({"Format": "1"})",
        R"({"Gdt": {"Zeichensatz": "Geheim"}})",
        R"({"Gdt": {"Zeichensatz": "3"}})",
        R"({"Gdt": {"Zeichensatz": true}})",
        R"({"Gdt": {"ImportdateiLoeschen": "ja"}})",
        R"({"Gdt": {"ImportdateiLoeschen": 1}})",
        R"({"Datenbank": "Geheim"})",
        R"({"Gdt": []})",
        R"({"Arbeitsplatzname": 5})",
        R"(["Geheim"])",
        R"("Geheim")",
        R"({"PraxisschluesselGeschuetzt": "dpapi:Geheim)",
        R"({"Drucker": "A",})",
        R"({} {})",
    };
    for (const auto& text : texte) {
        SCOPED_TRACE(text);
        try {
            // The exception is caught by hand because its message is examined too. ADD_FAILURE
            // lets the loop go on to the next text, whereas an exception of another type would
            // escape the loop and fail the test.
            ArbeitsplatzJson::Lesen(text);
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const JsonFormFehler& fehler) {
            // Settings can hold protected secrets, so the message must not repeat what was read.
            // For rows without "Geheim" this check cannot fail; there only the exception itself
            // counts.
            EXPECT_EQ(std::string(fehler.what()).find("Geheim"), std::string::npos) << fehler.what();
        }
    }
}

TEST(ArbeitsplatzEinstellungen, NameIsTheTrimmedWorkstationNameElseTheComputersName) {
    const auto rechner = Ordavin::Kern::Plattform::Rechnername();
    // With an empty computer name the first three rows would expect an empty string and could not
    // show the fallback.
    ASSERT_FALSE(rechner.empty());
    // The third row adds a no-break space (U+00A0) and an em space (U+2003), so trimming has to
    // know Unicode white space and not just blanks and tabs. A name that is empty after trimming
    // counts as none.
    const struct {
        const char* name;
        std::optional<std::string> arbeitsplatzname;
        std::string erwartet;
    } faelle[] = {
        {"keiner", std::nullopt, rechner},
        {"leer", "", rechner},
        {"nur Leerraum", " \t\u00A0\u2003", rechner},
        {"mit Leerraum außen", "  Empfang 2\t", "Empfang 2"},
        {"unverändert", "Labor", "Labor"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ArbeitsplatzEinstellungen e;
        e.Arbeitsplatzname = fall.arbeitsplatzname;
        EXPECT_EQ(e.Name(), fall.erwartet);
    }
}

TEST(ArbeitsplatzEinstellungen, PrintableFormShowsDerivedMembersButNoProtectedSecret) {
    const auto text = Velmora::Core::ToPrintable(Voll());
    EXPECT_TRUE(text.starts_with("ArbeitsplatzEinstellungen { Format = 1, Arbeitsplatzname = Empfang <Süd>"));
    EXPECT_TRUE(
        text.ends_with("Druckfach = Fach 1 😀, Name = Empfang <Süd> & 'Kasse', IstEingerichtet = True }"));
    EXPECT_NE(text.find("KennwortGeschuetzt = ***"), std::string::npos);
    EXPECT_NE(text.find("PraxisschluesselGeschuetzt = ***"), std::string::npos);
    // Both protected values in Voll() begin with "dpapi:", so one search covers the password and
    // the practice key, wherever in the text they might appear.
    EXPECT_EQ(text.find("dpapi:"), std::string::npos);
    EXPECT_NE(text.find("Zeichensatz = Iso885915"), std::string::npos);
    EXPECT_TRUE(
        Velmora::Core::ToPrintable(ArbeitsplatzEinstellungen{}).ends_with("IstEingerichtet = False }"));
}

TEST(DatenbankZugang, AngabenCarryTheOpenedPasswordAndKeepDefaultsForTheRest) {
    const TemporaererOrdner ordner;
    // Two key files stand for two users. What one instance protects, the other cannot open, and
    // Angaben then reports no password instead of throwing.
    const DpapiSchutz schutz(ordner.Pfad() / "anna.schluessel");
    const DpapiSchutz fremd(ordner.Pfad() / "bernd.schluessel");
    const DatenbankZugang zugang{"db1", 27019, "praxis", schutz.Schuetzen("Kenn+wort"), "mueller"};

    const auto angaben = zugang.Angaben(schutz);
    EXPECT_EQ(angaben.Server, "db1");
    EXPECT_EQ(angaben.Port, 27019);
    EXPECT_EQ(angaben.Benutzer, "praxis");
    EXPECT_EQ(angaben.Kennwort, "Kenn+wort");
    EXPECT_EQ(angaben.Datenbankname, "mueller");
    // DatenbankZugang has no member for this value. Comparing with a fresh Verbindungsangaben
    // keeps the test valid when that default changes.
    EXPECT_EQ(angaben.Anmeldedatenbank, Ordavin::Kern::Datenbank::Verbindungsangaben{}.Anmeldedatenbank);

    auto ohneKennwort = zugang;
    ohneKennwort.KennwortGeschuetzt.reset();
    EXPECT_EQ(ohneKennwort.Angaben(schutz).Kennwort, std::nullopt);
    // Protected by another user: the password does not open here.
    EXPECT_EQ(zugang.Angaben(fremd).Kennwort, std::nullopt);
}

namespace {

// The order of the two members matters: testordner_ is initialised from ordner_, so the folder has
// to be declared first. Members are destroyed in reverse, so the variable goes before the folder
// it names. GoogleTest builds a new fixture object for each test, which gives each one its own
// folder.
class ArbeitsplatzSpeicherTest : public ::testing::Test {
protected:
    fs::path Datei() const { return ordner_.Pfad() / "arbeitsplatz.json"; }

    TemporaererOrdner ordner_;
    Umgebungsvariable testordner_{"ORDAVIN_TESTORDNER", ordner_.Pfad().string()};
};

// Gives local time as fixed-width text of 8 + 1 + 6 = 15 characters, from the year down to the
// second. Because the largest unit comes first, comparing two stamps as strings orders them by
// time, which the check of the set-aside file name relies on. strftime returns the length without
// the terminator.
std::string Zeitstempel(std::chrono::system_clock::time_point zeit) {
    const auto t = std::chrono::system_clock::to_time_t(zeit);
    std::tm ortszeit{};
    ::localtime_r(&t, &ortszeit);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &ortszeit));
}

} // namespace

TEST_F(ArbeitsplatzSpeicherTest, OrdnerIsTheTestFolderMadeAFullPathAndTakesNothingOver) {
    // An older folder where the user's data would be: it must stay untouched.
    const TemporaererOrdner daten;
    Schreiben(daten.Pfad() / "Ordavin" / "arbeitsplatz.json", "{}");
    const Umgebungsvariable xdg("XDG_DATA_HOME", daten.Pfad().string());

    EXPECT_EQ(ArbeitsplatzSpeicher::Ordner(), ordner_.Pfad());
    {
        // Overrides the fixture's variable for this block only. The changed answer shows that the
        // folder is looked up again on each call while the variable is set, and that a relative
        // value is resolved against the current directory.
        const Umgebungsvariable relativ("ORDAVIN_TESTORDNER", "arbeitsplatz-relativ");
        EXPECT_EQ(ArbeitsplatzSpeicher::Ordner(), fs::current_path() / "arbeitsplatz-relativ");
    }
    // Taking the older folder over would have created "Velmora" beside it. The empty test folder
    // shows in addition that asking for the folder writes nothing into it.
    EXPECT_FALSE(fs::exists(daten.Pfad() / "Velmora"));
    EXPECT_TRUE(fs::is_empty(ordner_.Pfad()));
}

TEST_F(ArbeitsplatzSpeicherTest, WithoutAFileLoadsTheDefaultsAndWritesNothing) {
    // Points at a subfolder that does not exist. The parent being empty at the end therefore
    // proves that loading creates neither a file nor the folder for it.
    const Umgebungsvariable unterordner("ORDAVIN_TESTORDNER", (ordner_.Pfad() / "neu").string());
    const auto e = ArbeitsplatzSpeicher::Laden();
    EXPECT_EQ(e, ArbeitsplatzEinstellungen{});
    // The comparison above would follow any change of the defaults, so the values that matter are
    // pinned here one by one.
    EXPECT_EQ(e.Format, 1);
    EXPECT_FALSE(e.Datenbank);
    EXPECT_EQ(e.Gdt.Zeichensatz, GdtZeichensatz::Cp437);
    EXPECT_TRUE(e.Gdt.ImportdateiLoeschen);
    EXPECT_EQ(e.Gdt.GdtId, "KAVIRON");
    EXPECT_FALSE(e.IstEingerichtet());
    EXPECT_TRUE(fs::is_empty(ordner_.Pfad()));
}

TEST_F(ArbeitsplatzSpeicherTest, SavedSettingsLoadAgainUnchangedFromAFileOnlyTheOwnerCanRead) {
    auto e = ArbeitsplatzSpeicher::Laden();
    e.Datenbank = DatenbankZugang{};
    e.Datenbank->Server = "db1";
    e.Datenbank->KennwortGeschuetzt = "dpapi:AAAA+/==";
    e.Gdt.Zeichensatz = GdtZeichensatz::Utf8;
    e.Drucker = "PDF";
    ArbeitsplatzSpeicher::Speichern(e);
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(), e);
    EXPECT_TRUE(ArbeitsplatzSpeicher::Laden().IstEingerichtet());

    // One member is removed and another added, so the second save has to replace the file as a
    // whole. If old and new content were merged, "PDF" would come back as the printer.
    auto geaendert = e;
    geaendert.Drucker.reset();
    geaendert.Arbeitsplatzname = "Labor";
    ArbeitsplatzSpeicher::Speichern(geaendert);
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(), geaendert);
    EXPECT_EQ(Lesen(Datei()), ArbeitsplatzJson::Schreiben(geaendert));
    EXPECT_EQ(fs::status(Datei()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Neither a ".neu" file nor a lock file remains after Speichern. This differs from Aendern,
    // which leaves "arbeitsplatz.json.sperre" in the folder.
    EXPECT_EQ(Dateinamen(ordner_.Pfad()), std::set<std::string>{"arbeitsplatz.json"});

    // A file of the caller's own, in a folder that does not exist yet.
    const auto eigene = ordner_.Pfad() / "a" / "b" / "eigene.json";
    ArbeitsplatzSpeicher::Speichern(e, eigene);
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(eigene), e);
    // Saving to an explicit path must not touch the default file, which still holds the second
    // version.
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(), geaendert);
}

TEST_F(ArbeitsplatzSpeicherTest, AFailedMoveKeepsTheNeuFileNextToTheUnchangedSettings) {
    // A folder in the settings file's place cannot be replaced by a file, so only the final move fails.
    Schreiben(Datei() / "inhalt.txt", "bleibt");
    EXPECT_THROW(ArbeitsplatzSpeicher::Speichern(Voll()), std::runtime_error);
    const auto neu = ordner_.Pfad() / "arbeitsplatz.json.neu";
    // Speichern writes the complete text under the ".neu" name and only then moves it into place.
    // When the move fails, the caller's settings can still be found there in full.
    ASSERT_TRUE(fs::is_regular_file(neu));
    EXPECT_EQ(Lesen(neu), ArbeitsplatzJson::Schreiben(Voll()));
    EXPECT_EQ(Lesen(Datei() / "inhalt.txt"), "bleibt");

    // The next save replaces the ".neu" file and, once the move succeeds, leaves none behind.
    fs::remove_all(Datei());
    ArbeitsplatzSpeicher::Speichern(ArbeitsplatzEinstellungen{});
    EXPECT_EQ(ArbeitsplatzSpeicher::Laden(), ArbeitsplatzEinstellungen{});
    EXPECT_EQ(Dateinamen(ordner_.Pfad()), std::set<std::string>{"arbeitsplatz.json"});
}

TEST_F(ArbeitsplatzSpeicherTest, SavingAsAnOrdinaryAccountNeverWritesThroughWhatLiesAtTheNeuName) {
    using Ordavin::Test::Gelegtes;
    const Ordavin::Test::GewoehnlichesKonto konto;
    if (!konto.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    const auto draussen = ordner_.Pfad() / "draussen";
    fs::create_directory(draussen);
    struct Fall {
        fs::path datei;
        // Optional, so that the entry can be added and its folder created first; the object is
        // then built in place at the ".neu" name inside that folder.
        std::optional<Gelegtes> gelegt;
    };
    std::vector<Fall> faelle;
    for (const auto art : Gelegtes::Arten) {
        // This reference holds only until the next emplace_back, which may move the elements, so
        // it is not kept beyond one pass. The size is read after the entry was added, so the
        // folders are named platz1, platz2 and so on.
        auto& fall = faelle.emplace_back();
        fall.datei = ordner_.Pfad() / ("platz" + std::to_string(faelle.size())) / "arbeitsplatz.json";
        fs::create_directories(fall.datei.parent_path());
        fall.gelegt.emplace(art, fs::path(fall.datei.string() + ".neu"), draussen);
    }
    // Has to come after all folders and planted entries exist and before the saves run as the
    // other account, which must be able to write into these folders.
    konto.Uebergeben(ordner_.Pfad());

    {
        // Lives for this block only, so the saves run under the ordinary account and the checks
        // further down do not.
        const Ordavin::Test::GewoehnlichesKonto::Rechte rechte(konto);
        for (const auto& fall : faelle)
            EXPECT_NO_THROW(ArbeitsplatzSpeicher::Speichern(Voll(), fall.datei));
    }
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.datei.parent_path().filename().string());
        EXPECT_TRUE(fall.gelegt->DraussenUnberuehrt());
        EXPECT_EQ(Lesen(fall.datei), ArbeitsplatzJson::Schreiben(Voll()));
        // symlink_status does not follow links. With status, a link left in the file's place would
        // be judged by the permissions of its target.
        EXPECT_EQ(fs::symlink_status(fall.datei).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        // A saved file clears the name a failed move would have left its ".neu" file under.
        EXPECT_EQ(Dateinamen(fall.datei.parent_path()), std::set<std::string>{"arbeitsplatz.json"});
    }
}

TEST_F(ArbeitsplatzSpeicherTest, SetsABrokenFileAsideUnderItsNameWithTimeStampAndLoadsTheDefaults) {
    const auto voll = Lesen(Fixture);
    const struct {
        const char* name;
        std::string inhalt;
    } faelle[] = {
        {"leer", ""},
        {"abgeschnitten", voll.substr(0, voll.size() / 2)},
        {"Port als Text", R"({"Datenbank": {"Server": "db1", "Port": "27017"}})"},
        {"Zahl jenseits von double", R"({"Format": 1e999})"},
        {"unbekannter Zeichensatz", R"({"Gdt": {"Zeichensatz": "Latin1"}})"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A folder for each row, so that the single name expected below cannot be a file set aside
        // by an earlier row.
        const TemporaererOrdner ordner;
        const auto datei = ordner.Pfad() / "arbeitsplatz.json";
        Schreiben(datei, fall.inhalt);

        // The two clock readings bracket the moment of renaming. Stamps are only as fine as a
        // second, so in a quick run all three are equal, which is why the comparison below
        // includes both ends.
        const auto vorher = std::chrono::system_clock::now();
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden(datei), ArbeitsplatzEinstellungen{});
        const auto nachher = std::chrono::system_clock::now();

        const auto namen = Dateinamen(ordner.Pfad());
        // Exactly one entry means that the broken file was renamed, not copied, and that no
        // default file was written in its place. The next line also needs the set to be non-empty.
        ASSERT_EQ(namen.size(), 1u);
        const auto& beiseite = *namen.begin();
        const std::string praefix = "arbeitsplatz.json.defekt-";
        ASSERT_TRUE(beiseite.starts_with(praefix)) << beiseite;
        const auto stempel = beiseite.substr(praefix.size());
        EXPECT_TRUE(stempel >= Zeitstempel(vorher) && stempel <= Zeitstempel(nachher)) << stempel;
        // Nothing is lost: the broken file is kept byte for byte.
        EXPECT_EQ(Lesen(ordner.Pfad() / beiseite), fall.inhalt);

        // It is never read again; the next save writes a new file.
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden(datei), ArbeitsplatzEinstellungen{});
        ArbeitsplatzSpeicher::Speichern(Voll(), datei);
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden(datei), Voll());
        // Saving new settings must leave the set-aside file alone, so its content is compared a
        // second time.
        EXPECT_EQ(Lesen(ordner.Pfad() / beiseite), fall.inhalt);
    }
}

TEST_F(ArbeitsplatzSpeicherTest, LoadsReadableFilesInPlaceWithoutChangingThem) {
    // These contents count as readable, so nothing is set aside. The three bytes EF BB BF are
    // skipped, and the lone byte FC, which is not valid UTF-8, becomes U+FFFD in the loaded value
    // only. That literal is split because "d" is a hexadecimal digit and would otherwise be taken
    // into the \xFC escape.
    const struct {
        const char* name;
        std::string inhalt;
        std::optional<std::string> arbeitsplatzname;
    } faelle[] = {
        {"null", "null\r\n", std::nullopt},
        {"Byte-Order-Mark", "\xEF\xBB\xBF{\"Arbeitsplatzname\": \"Empfang\"}", "Empfang"},
        {"Bytes, die kein UTF-8 sind",
         "{\"Arbeitsplatzname\": \"S\xFC"
         "d\"}",
         "S\uFFFDd"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Schreiben(Datei(), fall.inhalt);
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden().Arbeitsplatzname, fall.arbeitsplatzname);
        EXPECT_EQ(Lesen(Datei()), fall.inhalt);
        EXPECT_EQ(Dateinamen(ordner_.Pfad()), std::set<std::string>{"arbeitsplatz.json"});
    }
}

TEST_F(ArbeitsplatzSpeicherTest, AFileThatCannotBeReadReachesTheCaller) {
    // A folder in the file's place is a failure to read, not broken content. It is therefore
    // neither renamed nor answered with defaults; the caller gets the error and the folder stays.
    fs::create_directories(Datei());
    EXPECT_THROW(ArbeitsplatzSpeicher::Laden(), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(Datei()));
    EXPECT_EQ(Dateinamen(ordner_.Pfad()), std::set<std::string>{"arbeitsplatz.json"});
}

TEST_F(ArbeitsplatzSpeicherTest, AChangeStartsFromTheFileAsItIsNowAndWritesOnlyWhatItChanges) {
    auto anderer = Voll();
    anderer.Arbeitsplatzname = "von einem anderen Prozess";
    // The callback is to see nothing when there is no usable file, whether it is absent, broken or
    // a folder. If another writer has saved, it sees that writer's settings. The last row has to
    // leave a valid file behind, because the checks after the loop build on it.
    const struct {
        const char* name;
        std::function<void()> anlegen;
        std::optional<ArbeitsplatzEinstellungen> gesehen;
    } faelle[] = {
        {"keine Datei", [] {}, std::nullopt},
        {"eine kaputte Datei", [&] { Schreiben(Datei(), "{\"Arbeitsplatz"); }, std::nullopt},
        {"ein Ordner an ihrer Stelle", [&] { fs::create_directories(Datei() / "x"); }, std::nullopt},
        {"die Datei eines anderen Schreibers", [&] { ArbeitsplatzSpeicher::Speichern(anderer); }, anderer},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Clears whatever the previous row left, file or folder alike, and does nothing when the
        // path does not exist.
        fs::remove_all(Datei());
        fall.anlegen();
        // Starts with a value on purpose: if the callback were never called, the rows that expect
        // nullopt would fail instead of passing by accident.
        std::optional<ArbeitsplatzEinstellungen> gesehen = ArbeitsplatzEinstellungen{};
        try {
            ArbeitsplatzSpeicher::Aendern([&](const std::optional<ArbeitsplatzEinstellungen>& jetzt) {
                gesehen = jetzt;
                auto neu = jetzt.value_or(ArbeitsplatzEinstellungen{});
                neu.Drucker = "Rezeptdrucker";
                return neu;
            });
        } catch (const std::exception&) {
            // Only a folder in the file's place cannot be replaced.
            EXPECT_TRUE(fs::is_directory(Datei()));
        }
        EXPECT_EQ(gesehen, fall.gesehen);
        if (fs::is_directory(Datei()))
            continue;
        // The expected result is what the callback saw plus the one changed member. In the last
        // row the name from the other writer must therefore survive.
        auto erwartet = fall.gesehen.value_or(ArbeitsplatzEinstellungen{});
        erwartet.Drucker = "Rezeptdrucker";
        EXPECT_EQ(ArbeitsplatzSpeicher::Laden(), erwartet);
    }

    // A change that changes nothing leaves the file as it is.
    const auto vorher = ArbeitsplatzSpeicher::Stand();
    // The callbacks below dereference their argument, so they need the file that the last row
    // left.
    ASSERT_TRUE(vorher);
    const auto gleich = ArbeitsplatzSpeicher::Aendern([](const auto& jetzt) { return *jetzt; });
    EXPECT_EQ(gleich.Stand, vorher);
    EXPECT_EQ(ArbeitsplatzSpeicher::Stand(), vorher);
    // After a real change the result carries the new state of the file and the settings as stored,
    // so a caller can go on with both without loading again.
    const auto anders = ArbeitsplatzSpeicher::Aendern([](const auto& jetzt) {
        auto neu = *jetzt;
        neu.Druckfach = "Fach 2";
        return neu;
    });
    EXPECT_NE(anders.Stand, vorher);
    EXPECT_EQ(anders.Stand, ArbeitsplatzSpeicher::Stand());
    EXPECT_EQ(anders.Einstellungen, ArbeitsplatzSpeicher::Laden());
}

TEST_F(ArbeitsplatzSpeicherTest, ChangesOfSeveralProcessesAtOnceAreAllKept) {
    // Each process adds its letter to the name, again and again, all starting at the same moment; a
    // change made from a file that another process has replaced meanwhile would lose a letter.
    constexpr int Prozesse = 4;
    constexpr int Aenderungen = 25;
    // The pipe serves as a starting gate. No byte is ever written; the children wait for end of
    // file, which comes only once every copy of the write end is closed. That is why each child
    // closes the one it inherited and the parent closes its own after the last fork.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> kinder;
    for (int i = 0; i < Prozesse; ++i) {
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            ::close(start[1]);
            char egal;
            // Returns at the end of the pipe, when the parent lets all go at once.
            while (::read(start[0], &egal, 1) < 0 && errno == EINTR) {
            }
            try {
                for (int n = 0; n < Aenderungen; ++n)
                    ArbeitsplatzSpeicher::Aendern([i](const std::optional<ArbeitsplatzEinstellungen>& jetzt) {
                        auto neu = jetzt.value_or(ArbeitsplatzEinstellungen{});
                        // Child 0 appends "a", child 3 appends "d". Reading, appending and writing
                        // have to form one step under the lock, or two children could start from
                        // the same name and one letter would vanish.
                        neu.Arbeitsplatzname = neu.Arbeitsplatzname.value_or("") + static_cast<char>('a' + i);
                        return neu;
                    });
            } catch (...) {
                // A child must leave through _Exit. Returning would carry on with the test run in
                // a second process and destroy the fixture that the parent still uses.
                std::_Exit(1);
            }
            std::_Exit(0);
        }
        kinder.push_back(kind);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const auto kind : kinder) {
        int status = 0;
        ASSERT_EQ(::waitpid(kind, &status, 0), kind);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto name = ArbeitsplatzSpeicher::Laden().Arbeitsplatzname.value_or("");
    // 4 processes with 25 changes each make 100 letters. Their order depends on who got the lock
    // when, so only the total and the 25 of each letter are checked.
    ASSERT_EQ(name.size(), std::size_t{Prozesse * Aenderungen}) << name;
    for (int i = 0; i < Prozesse; ++i)
        EXPECT_EQ(std::count(name.begin(), name.end(), static_cast<char>('a' + i)), Aenderungen) << name;
    // The lock file stays for the next writer; nothing else is left beside the settings.
    EXPECT_EQ(Dateinamen(ordner_.Pfad()),
              (std::set<std::string>{"arbeitsplatz.json", "arbeitsplatz.json.sperre"}));
}

TEST_F(ArbeitsplatzSpeicherTest, AChangeNeverLocksThroughALinkInTheLockFilesPlace) {
    const auto ziel = ordner_.Pfad() / "anderswo";
    // The link's target does not exist. Opening the lock file through the link in order to create
    // it would make "anderswo" appear, which is checked at the end.
    fs::create_symlink(ziel, ordner_.Pfad() / "arbeitsplatz.json.sperre");
    // Stays false only if the callback never ran, which shows that the lock is taken before any
    // change is computed.
    bool geaendert = false;
    try {
        ArbeitsplatzSpeicher::Aendern([&](const auto& jetzt) {
            geaendert = true;
            return jetzt.value_or(ArbeitsplatzEinstellungen{});
        });
        FAIL() << "keine Ausnahme";
    } catch (const fs::filesystem_error& fehler) {
        EXPECT_EQ(fehler.code(), std::errc::too_many_symbolic_link_levels);
        EXPECT_EQ(fehler.path1(), ordner_.Pfad() / "arbeitsplatz.json.sperre");
    }
    EXPECT_FALSE(geaendert);
    EXPECT_FALSE(fs::exists(ziel));
    EXPECT_FALSE(fs::exists(Datei()));
}

TEST(ArbeitsplatzSpeicherUmzug, TakesTheSettingsAndTheLibraryOverOnlyIntoAFolderWithoutSettings) {
    enum class Bibliothek { Keine, Leer, MitDaten };
    struct Stand {
        // The texts "alt" and "neu" are not valid settings. That they arrive unchanged shows that
        // the move carries the file over without parsing it.
        std::optional<std::string> datei;
        Bibliothek bibliothek;
    };
    using enum Bibliothek;
    // The settings are copied and the library is moved: in the first row the old folder keeps
    // "alt" but ends with no library. The library goes along only if the new folder has none, and
    // even an empty one counts. If the new folder has settings, or the old one has none, both
    // folders stay as they were.
    const struct {
        const char* name;
        Stand altVorher, neuVorher;
        Stand altNachher, neuNachher;
    } faelle[] = {
        {"leerer neuer Ordner", {"alt", MitDaten}, {std::nullopt, Keine}, {"alt", Keine}, {"alt", MitDaten}},
        {"neuer Ordner hat schon Einstellungen",
         {"alt", MitDaten},
         {"neu", Keine},
         {"alt", MitDaten},
         {"neu", Keine}},
        {"neuer Ordner hat nur eine Bibliothek",
         {"alt", MitDaten},
         {std::nullopt, MitDaten},
         {"alt", MitDaten},
         {"alt", MitDaten}},
        {"neuer Ordner hat eine leere Bibliothek",
         {"alt", MitDaten},
         {std::nullopt, Leer},
         {"alt", MitDaten},
         {"alt", Leer}},
        {"alter Ordner ohne Einstellungen",
         {std::nullopt, MitDaten},
         {std::nullopt, Keine},
         {std::nullopt, MitDaten},
         {std::nullopt, Keine}},
        {"alter Ordner ohne Bibliothek",
         {"alt", Keine},
         {std::nullopt, Keine},
         {"alt", Keine},
         {"alt", Keine}},
    };
    // Creates only what the state asks for, so a state with neither file nor library leaves the
    // folder itself missing. The database file holds the path of its own folder, which later tells
    // whose library it is.
    const auto anlegen = [](const fs::path& ordner, const Stand& stand) {
        if (stand.datei)
            Schreiben(ordner / "arbeitsplatz.json", *stand.datei);
        if (stand.bibliothek == Leer)
            fs::create_directories(ordner / "Bibliothek");
        if (stand.bibliothek == MitDaten)
            Schreiben(ordner / "Bibliothek" / "Daten" / "wiki.db", ordner.string());
    };
    const auto pruefen = [](const fs::path& ordner, const Stand& stand) {
        if (stand.datei) {
            EXPECT_EQ(Lesen(ordner / "arbeitsplatz.json"), *stand.datei) << ordner;
        } else {
            EXPECT_FALSE(fs::exists(ordner / "arbeitsplatz.json")) << ordner;
        }
        const auto bibliothek = ordner / "Bibliothek";
        // The existence check has to come first, because is_empty throws for a path that does not
        // exist.
        const auto vorgefunden = !fs::exists(bibliothek) ? Keine : fs::is_empty(bibliothek) ? Leer : MitDaten;
        EXPECT_EQ(vorgefunden, stand.bibliothek) << ordner;
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const TemporaererOrdner wurzel;
        const auto alt = wurzel.Pfad() / "Ordavin";
        const auto neu = wurzel.Pfad() / "Velmora" / "Ordavin";
        anlegen(alt, fall.altVorher);
        anlegen(neu, fall.neuVorher);

        ArbeitsplatzSpeicher::Umziehen(alt, neu);

        pruefen(alt, fall.altNachher);
        pruefen(neu, fall.neuNachher);
        // A library the new folder had is its own, never the old one.
        if (fall.neuVorher.bibliothek == MitDaten) {
            EXPECT_EQ(Lesen(neu / "Bibliothek" / "Daten" / "wiki.db"), neu.string());
        }
        // Checked only where the move created the file. One that was laid down by the test itself
        // has whatever permissions the process gives new files.
        if (fall.neuNachher.datei && !fall.neuVorher.datei) {
            EXPECT_EQ(fs::status(neu / "arbeitsplatz.json").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

TEST(ArbeitsplatzSpeicherUmzug, EndsSilentlyWhenTheNewFolderCannotBeMade) {
    const TemporaererOrdner wurzel;
    const auto alt = wurzel.Pfad() / "Ordavin";
    Schreiben(alt / "arbeitsplatz.json", "{}");
    // A regular file where the parent folder belongs makes it impossible to create
    // "Velmora/Ordavin", whatever rights the test runs with.
    Schreiben(wurzel.Pfad() / "Velmora", "eine Datei, wo der Ordner hin soll");

    EXPECT_NO_THROW(ArbeitsplatzSpeicher::Umziehen(alt, wurzel.Pfad() / "Velmora" / "Ordavin"));
    EXPECT_EQ(Lesen(alt / "arbeitsplatz.json"), "{}");
}

// Runs in a child process: the default folder is kept for the whole process once it is known.
TEST(ArbeitsplatzOrdnerDeathTest, DefaultFolderIsDeterminedOnceAfterTakingTheOlderFolderOver) {
    const TemporaererOrdner daten;
    // A second data folder, used to show that changing XDG_DATA_HOME after the first lookup no
    // longer moves the default folder.
    const TemporaererOrdner spaeter;
    Schreiben(daten.Pfad() / "Ordavin" / "arbeitsplatz.json", R"({"Arbeitsplatzname": "Alt"})");
    Schreiben(daten.Pfad() / "Ordavin" / "Bibliothek" / "wiki.db", "x");
    const auto erwartet = daten.Pfad() / "Velmora" / "Ordavin";

    // The child's environment changes do not reach this process. Ordner() is called first, and the
    // later checks look at what it took over. Each check sets its own bit in the exit code, so a
    // code of 10 would mean that the loaded name (2) and the repeated lookup (8) both failed.
    EXPECT_EXIT(
        {
            ::unsetenv("ORDAVIN_TESTORDNER");
            ::setenv("HOME", daten.Pfad().c_str(), 1);
            ::setenv("XDG_DATA_HOME", daten.Pfad().c_str(), 1);
            int fehler = 0;
            if (ArbeitsplatzSpeicher::Ordner() != erwartet)
                fehler |= 1;
            if (ArbeitsplatzSpeicher::Laden().Arbeitsplatzname != "Alt")
                fehler |= 2;
            if (!fs::exists(erwartet / "Bibliothek" / "wiki.db"))
                fehler |= 4;
            ::setenv("XDG_DATA_HOME", spaeter.Pfad().c_str(), 1);
            if (ArbeitsplatzSpeicher::Ordner() != erwartet)
                fehler |= 8;
            std::_Exit(fehler);
        },
        ::testing::ExitedWithCode(0), "");
}
