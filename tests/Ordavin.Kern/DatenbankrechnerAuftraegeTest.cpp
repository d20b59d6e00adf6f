/*
 * Checks the files through which a user's program and an elevated run exchange a job and its
 * result, and the encrypted file that keeps the database access. A job carries a fresh key from
 * NeuerErgebnisschluessel; Lesen takes the job and deletes its file, ErgebnisSchreiben seals the
 * result's password with that key, and DatenbankrechnerErgebnis::Lesen opens it with the same key.
 * The environment is passed in as a function, so a test can pretend to be started by another user.
 * Everything happens in a TemporaererOrdner, without a database server.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerAuftraege.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerJson.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerZugang.h>
#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Plattform::Datenschutz;
using Ordavin::Kern::Test::TemporaererOrdner;
namespace fs = std::filesystem;

namespace {

// The one message for nearly every refused job: missing, malformed, too long, reached through a
// link or lying in a folder that is not private. Only the JSON text "null" has a message of its
// own.
constexpr std::string_view Unlesbar =
    "Der Auftrag für die Einrichtung ließ sich nicht lesen. Bitte noch einmal starten.";

// Reads byte for byte, so line ends and encrypted bytes stay as they are. A missing file gives an
// empty text, not an error.
std::string Inhalt(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream text;
    text << ein.rdbuf();
    return text.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// next line already finds the full content on disk.
void Schreiben(const fs::path& datei, std::string_view text) {
    std::ofstream(datei, std::ios::binary) << text;
}

// No "PKEXEC_UID": the folder's owner (root started the run by hand) or the caller decides.
std::optional<std::string> OhneUmgebung(std::string_view) {
    return std::nullopt;
}

// Returns the text of a DatenbankrechnerFehler. The text for "no error" equals none of the
// expected messages, so a refusal that did not happen shows up in the comparison; other exception
// types pass through and fail the test.
std::string Meldung(const std::function<void()>& aufruf) {
    try {
        aufruf();
    } catch (const DatenbankrechnerFehler& fehler) {
        return fehler.what();
    }
    return "(kein Fehler)";
}

} // namespace

// Valid JSON of the wrong shape and broken JSON end in different exception types, so a caller has
// to deal with both.
TEST(DatenbankrechnerJson, ReadsJobsByTheTable) {
    struct Fall {
        std::string text;
        // Empty for the JSON text "null", which is valid but holds no job.
        std::optional<DatenbankrechnerAuftrag> erwartet;
    };
    // Starts from a default job and applies one change, so each case also proves that the fields
    // it leaves out keep their defaults.
    const auto mit = [](auto aendern) {
        DatenbankrechnerAuftrag auftrag;
        aendern(auftrag);
        return std::optional(auftrag);
    };
    // An enumeration may come as a name or a number, and a number without a name, such as 7, is
    // kept. Names are case-sensitive: "aktion" counts as unknown and is skipped like "Unbekannt",
    // so that job stays at its defaults. A leading byte order mark is accepted, and null for an
    // optional text leaves it absent.
    const std::vector<Fall> faelle = {
        {R"({"Aktion":"Entfernen"})", mit([](auto& a) { a.Aktion = DatenbankrechnerAktion::Entfernen; })},
        {R"({"Quelle":2})", mit([](auto& a) { a.Quelle = MongoQuelle::Behalten; })},
        {R"({"Quelle":7})", mit([](auto& a) { a.Quelle = static_cast<MongoQuelle>(7); })},
        {R"({"aktion":"Entfernen","Unbekannt":[1]})", mit([](auto&) {})},
        {"\xEF\xBB\xBF{\"Port\":27020,\"Quellpfad\":null}", mit([](auto& a) { a.Port = 27020; })},
        {R"({"Quellpfad":"/tmp/m.zip","MitDaten":true})", mit([](auto& a) {
             a.Quellpfad = "/tmp/m.zip";
             a.MitDaten = true;
         })},
        {"null", std::nullopt},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(DatenbankrechnerJson::Lesen<DatenbankrechnerAuftrag>(fall.text), fall.erwartet)
            << fall.text;

    // An unknown name, a number as text, 2147483648 (one more than a signed 32-bit integer can
    // hold), a fraction, a number for a truth value, and an array where an object belongs. None of
    // them is rounded or converted.
    for (const std::string falsch : {R"({"Quelle":"Fremd"})", R"({"Port":"27018"})", R"({"Port":2147483648})",
                                     R"({"Port":1.5})", R"({"MitDaten":1})", "[]"})
        EXPECT_THROW(DatenbankrechnerJson::Lesen<DatenbankrechnerAuftrag>(falsch),
                     DatenbankrechnerJson::Ungueltig)
            << falsch;
    EXPECT_THROW(DatenbankrechnerJson::Lesen<DatenbankrechnerAuftrag>("{"), nlohmann::json::exception);
}

TEST(DatenbankrechnerJson, WritesIndentedWithCrLfNamesForEnumerationsAndNoAbsentTexts) {
    DatenbankrechnerAuftrag auftrag;
    auftrag.Quelle = MongoQuelle::Behalten;
    // The exact bytes are compared: order of fields, two spaces per level and \r\n at line ends.
    // Quellpfad and Ergebnisschluessel are absent because they hold no value.
    EXPECT_EQ(DatenbankrechnerJson::Text(auftrag),
              "{\r\n  \"Aktion\": \"Einrichten\",\r\n  \"Port\": 27018,\r\n"
              "  \"Quelle\": \"Behalten\",\r\n  \"MitDaten\": false\r\n}");
    auftrag.Quelle = static_cast<MongoQuelle>(7);
    // A value without a name is written as its number. The reader accepts that form, so 7 survives
    // a round trip.
    EXPECT_NE(DatenbankrechnerJson::Text(auftrag).find("\"Quelle\": 7,"), std::string::npos);

    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Fehler = "Kaputt";
    // The step has no message, so its JSON object ends after "Ok". The empty list of addresses is
    // still written, as [].
    ergebnis.Schritte = {{"Ordner anlegen", false, std::nullopt}};
    EXPECT_EQ(DatenbankrechnerJson::Text(ergebnis),
              "{\r\n  \"Ok\": false,\r\n  \"Fehler\": \"Kaputt\",\r\n  \"Schritte\": [\r\n    {\r\n"
              "      \"Name\": \"Ordner anlegen\",\r\n      \"Ok\": false\r\n    }\r\n  ],\r\n"
              "  \"Adressen\": [],\r\n  \"Port\": 0,\r\n  \"WarSchonDa\": false\r\n}");
    const auto zurueck =
        DatenbankrechnerJson::Lesen<DatenbankrechnerErgebnis>(DatenbankrechnerJson::Text(ergebnis));
    EXPECT_EQ(zurueck, ergebnis);
    // A list missing from the text becomes an empty list and not an error.
    EXPECT_EQ(DatenbankrechnerJson::Lesen<DatenbankrechnerErgebnis>("{\"Ok\":true}")->Schritte.size(), 0u);
}

// Every secret contains the word "Geheim", so a single search covers all of them.
TEST(DatenbankrechnerJson, PrintableFormsHideEveryPasswordAndKey) {
    DatenbankrechnerZugang zugang;
    zugang.AdminKennwort = "Admin-Geheim";
    zugang.Kennwort = "Nutzer-Geheim";
    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Kennwort = "Ergebnis-Geheim";
    DatenbankrechnerAuftrag auftrag;
    auftrag.Ergebnisschluessel = "Schluessel-Geheim";
    for (const auto& text : {Velmora::Core::ToPrintable(zugang), Velmora::Core::ToPrintable(ergebnis),
                             Velmora::Core::ToPrintable(auftrag)}) {
        EXPECT_EQ(text.find("Geheim"), std::string::npos) << text;
        // The mask has to be there too: it shows that a password is set, whereas a form that
        // simply dropped the field would hide that.
        EXPECT_NE(text.find("***"), std::string::npos) << text;
    }
    // The JSON forms carry them: the files need them.
    EXPECT_NE(DatenbankrechnerJson::Text(zugang).find("Admin-Geheim"), std::string::npos);
}

// Reading removes the file whether the job was good, empty or broken, so no job can be carried out
// twice.
TEST(DatenbankrechnerAuftraege, AJobReadsOnceAndIsGoneAfterwardsWhateverItHeld) {
    TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "auftrag.json";
    DatenbankrechnerAuftrag auftrag;
    auftrag.Aktion = DatenbankrechnerAktion::Entfernen;
    auftrag.Quellpfad = "/tmp/mongodb.zip";
    // The key travels inside the job; the equality below includes it, so it must come back
    // unchanged.
    auftrag.Ergebnisschluessel = DatenbankrechnerAuftrag::NeuerErgebnisschluessel();
    DatenbankrechnerAuftraege::Schreiben(auftrag, datei);
    EXPECT_EQ(DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung), auftrag);
    EXPECT_FALSE(fs::exists(datei));
    // The second read finds no file and gives the general message.
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung); }), Unlesbar);

    Schreiben(datei, "null");
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung); }),
              "Der Auftrag für die Einrichtung ist leer.");
    EXPECT_FALSE(fs::exists(datei));
    // The first text breaks the JSON syntax, the second has the wrong type for the port. Both
    // types of exception end in the same message.
    for (const std::string falsch : {"{kaputt", R"({"Port":"x"})"}) {
        Schreiben(datei, falsch);
        // Caught here and not through Meldung, because the underlying cause is looked at as well
        // as the text.
        try {
            DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung);
            ADD_FAILURE() << falsch;
        } catch (const DatenbankrechnerFehler& fehler) {
            EXPECT_EQ(fehler.what(), Unlesbar);
            EXPECT_TRUE(fehler.Ursache());
        }
        EXPECT_FALSE(fs::exists(datei)) << falsch;
    }
}

TEST(DatenbankrechnerAuftraege, TheResultFileLiesBesideTheFullPathOfTheJob) {
    EXPECT_EQ(DatenbankrechnerAuftraege::Ergebnisdatei("/tmp/x/auftrag.json"), "/tmp/x/ergebnis.json");
    // A relative path is resolved against the current folder, so the result does not depend on a
    // later change of that folder.
    EXPECT_EQ(DatenbankrechnerAuftraege::Ergebnisdatei("auftrag.json"), fs::current_path() / "ergebnis.json");
    // The root names no file that a result could lie beside.
    EXPECT_THROW(DatenbankrechnerAuftraege::Ergebnisdatei("/"), std::invalid_argument);
}

// The elevated run hands the new password back through a file, sealed with the key from the job,
// so the file alone does not reveal it.
TEST(DatenbankrechnerAuftraege, TheResultPasswordOpensOnlyWithTheJobsKey) {
    TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "ergebnis.json";
    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Ok = true;
    ergebnis.Adressen = {"192.168.1.20"};
    ergebnis.Port = 27018;
    ergebnis.Benutzer = "ordavin";
    ergebnis.Kennwort = "Sehr-Geheim-1";
    const auto schluessel = DatenbankrechnerAuftrag::NeuerErgebnisschluessel();
    DatenbankrechnerAuftraege::ErgebnisSchreiben(ergebnis, datei, schluessel, OhneUmgebung);
    EXPECT_EQ(Inhalt(datei).find("Sehr-Geheim"), std::string::npos);
    // The field is still there, only its value is unreadable.
    EXPECT_NE(Inhalt(datei).find("\"Kennwort\""), std::string::npos);
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(datei, schluessel), ergebnis);
    // With a wrong key, or with none as below, the whole result is refused. The reader does not
    // hand out a result that silently lacks its password.
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(datei, DatenbankrechnerAuftrag::NeuerErgebnisschluessel()),
              std::nullopt);
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(datei, std::nullopt), std::nullopt);

    // Without a key in the job the password is left out, never written in clear.
    DatenbankrechnerAuftraege::ErgebnisSchreiben(ergebnis, datei, std::nullopt, OhneUmgebung);
    EXPECT_EQ(Inhalt(datei).find("Kennwort"), std::string::npos);
    // Everything but the password comes back, and no key is needed when there is nothing sealed.
    auto ohne = ergebnis;
    ohne.Kennwort.reset();
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(datei, std::nullopt), ohne);

    // A result that is null, broken, or has a password the key cannot open is reported as no
    // result.
    for (const std::string text : {"null", "{kaputt", R"({"Kennwort":"AAAA"})"}) {
        Schreiben(datei, text);
        EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(datei, schluessel), std::nullopt) << text;
    }
    // A missing file gives the same answer without an exception, so the caller cannot tell it from
    // a damaged one.
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(ordner.Pfad() / "fehlt.json", schluessel), std::nullopt);
}

// The job's folder lies in the user's domain: the elevated side must neither follow a link the user
// planted nor write into a folder that is not the user's private one.
TEST(DatenbankrechnerAuftraege, TheElevatedSideFollowsNoLinkInTheJobsFolder) {
    TemporaererOrdner ordner;
    // Stands for a place the user wants the elevated run to reach; links in the job's folder will
    // point here.
    const auto fremd = ordner.Pfad() / "fremd";
    const auto auftrag = ordner.Pfad() / "auftrag";
    fs::create_directories(fremd);
    fs::create_directory(auftrag);
    // Both private folders of the same owner: only the link itself tells them apart.
    fs::permissions(fremd, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(auftrag, fs::perms::owner_all, fs::perm_options::replace);
    const auto geheim = fremd / "geheim.txt";
    // This is a valid job. If the reader followed a link to it, reading would succeed and Meldung
    // would return its text for "no error".
    Schreiben(geheim, "{\"Port\":1}");

    // A planted link "ergebnis.json" is removed; its target stays as it was.
    fs::create_symlink(geheim, auftrag / "ergebnis.json");
    DatenbankrechnerAuftraege::ErgebnisSchreiben({}, auftrag / "ergebnis.json", std::nullopt, OhneUmgebung);
    // Writing through the link would have replaced this content with a result.
    EXPECT_EQ(Inhalt(geheim), "{\"Port\":1}");
    EXPECT_FALSE(fs::is_symlink(auftrag / "ergebnis.json"));
    // Only the owner may read the result, even when it holds no password as here.
    EXPECT_EQ(fs::status(auftrag / "ergebnis.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // An empty folder of that name is replaced; one with content is not removed.
    fs::remove(auftrag / "ergebnis.json");
    fs::create_directory(auftrag / "ergebnis.json");
    DatenbankrechnerAuftraege::ErgebnisSchreiben({}, auftrag / "ergebnis.json", std::nullopt, OhneUmgebung);
    EXPECT_TRUE(fs::is_regular_file(auftrag / "ergebnis.json"));
    fs::remove(auftrag / "ergebnis.json");
    fs::create_directories(auftrag / "ergebnis.json" / "inhalt");
    // Removing the name fails because the folder is not empty. The error is a std::system_error
    // here, not the DatenbankrechnerFehler of a refused folder.
    EXPECT_THROW(DatenbankrechnerAuftraege::ErgebnisSchreiben({}, auftrag / "ergebnis.json", std::nullopt,
                                                              OhneUmgebung),
                 std::system_error);
    fs::remove_all(auftrag / "ergebnis.json");

    // "auftrag.json" as a link to a file the user may not read: not read, and only the link goes.
    fs::create_symlink(geheim, auftrag / "auftrag.json");
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(auftrag / "auftrag.json", OhneUmgebung); }),
              Unlesbar);
    // symlink_status looks at the link itself. A plain exists would follow it and say nothing
    // about whether the link is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(auftrag / "auftrag.json")));
    EXPECT_EQ(Inhalt(geheim), "{\"Port\":1}");
    // A second name of such a file is refused as well.
    fs::create_hard_link(geheim, auftrag / "auftrag.json");
    // A hard link is an ordinary file under a second name, so a check for symbolic links alone
    // would let it through.
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(auftrag / "auftrag.json", OhneUmgebung); }),
              Unlesbar);
    EXPECT_EQ(Inhalt(geheim), "{\"Port\":1}");

    // The job's folder swapped for a link: refused, nothing written where it points.
    const auto verweis = ordner.Pfad() / "verweis";
    fs::create_directory_symlink(fremd, verweis);
    // The job behind the link is valid and its folder is private, so the link on the way there is
    // the only reason left to refuse it.
    Schreiben(fremd / "auftrag.json", "{}");
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(verweis / "auftrag.json", OhneUmgebung); }),
              Unlesbar);
    // A refused folder is left untouched: here the job is not deleted, unlike the cases where the
    // folder itself was accepted.
    EXPECT_TRUE(fs::exists(fremd / "auftrag.json"));
    EXPECT_THROW(DatenbankrechnerAuftraege::ErgebnisSchreiben({}, verweis / "ergebnis.json", std::nullopt,
                                                              OhneUmgebung),
                 DatenbankrechnerFehler);
    EXPECT_FALSE(fs::exists(fremd / "ergebnis.json"));
}

TEST(DatenbankrechnerAuftraege, OnlyTheInvokingUsersPrivateFolderIsUsed) {
    TemporaererOrdner ordner;
    const auto auftrag = ordner.Pfad() / "auftrag";
    fs::create_directory(auftrag);
    // Replaces the mode outright, so the starting point does not depend on the umask of the test
    // run.
    fs::permissions(auftrag, fs::perms::owner_all, fs::perm_options::replace);
    const auto datei = auftrag / "auftrag.json";

    // Claims to be started by a user whose id is one above the test's own and who therefore does
    // not own the folder.
    const auto andererBenutzer = [](std::string_view name) -> std::optional<std::string> {
        if (name == "PKEXEC_UID")
            return std::to_string(::geteuid() + 1);
        return std::nullopt;
    };
    Schreiben(datei, "{}");
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(datei, andererBenutzer); }), Unlesbar);
    // Reading and writing apply the same rule to the folder, so a refused job cannot lead to a
    // result there either.
    EXPECT_THROW(DatenbankrechnerAuftraege::ErgebnisSchreiben({}, auftrag / "ergebnis.json", std::nullopt,
                                                              andererBenutzer),
                 DatenbankrechnerFehler);
    // The counterpart: with the owner's id the same folder is accepted, which shows that the
    // refusals above came from the id alone.
    const auto derselbe = [](std::string_view name) -> std::optional<std::string> {
        if (name == "PKEXEC_UID")
            return std::to_string(::geteuid());
        return std::nullopt;
    };
    EXPECT_NO_THROW(
        DatenbankrechnerAuftraege::ErgebnisSchreiben({}, auftrag / "ergebnis.json", std::nullopt, derselbe));

    // Others may look into the folder: not private.
    fs::permissions(auftrag, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    // The mode has gone from 0700 to 0750. The owner still matches and the group cannot write, but
    // being able to look inside is enough for a refusal.
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(datei, derselbe); }), Unlesbar);
    EXPECT_THROW(
        DatenbankrechnerAuftraege::ErgebnisSchreiben({}, auftrag / "ergebnis.json", std::nullopt, derselbe),
        DatenbankrechnerFehler);
}

TEST(DatenbankrechnerZugang, TheAccessFileOpensOnlyUnderThisMachinesKey) {
    TemporaererOrdner ordner;
    // Two key files in separate folders stand for two machines.
    const Datenschutz schutz(ordner.Pfad() / "schutz" / "rechner.schluessel", Datenschutz::Bereich::Rechner);
    const Datenschutz anderer(ordner.Pfad() / "anderer" / "rechner.schluessel",
                              Datenschutz::Bereich::Rechner);
    const auto datei = ordner.Pfad() / "zugang.dat";
    DatenbankrechnerZugang zugang;
    zugang.Port = 27018;
    zugang.AdminKennwort = "Admin-Geheim";
    zugang.Kennwort = "Nutzer-Geheim";

    // No file yet means no access data, not an error.
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(datei, schutz), std::nullopt);
    DatenbankrechnerZugang::Schreiben(zugang, datei, schutz);
    // The file is encrypted and on top of that readable and writable by its owner only.
    EXPECT_EQ(fs::status(datei).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Inhalt(datei).find("Geheim"), std::string::npos);
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(datei, schutz), zugang);
    // The same file under the other key gives an empty result and no exception.
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(datei, anderer), std::nullopt);

    auto beschaedigt = Inhalt(datei);
    // Flips the lowest bit of the middle byte. A single changed bit must make the whole file count
    // as unreadable instead of yielding altered access data.
    beschaedigt[beschaedigt.size() / 2] ^= 0x01;
    Schreiben(ordner.Pfad() / "beschaedigt.dat", beschaedigt);
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(ordner.Pfad() / "beschaedigt.dat", schutz), std::nullopt);

    const std::string null = "null";
    // Sealed with the right key and the entropy that belongs to access files, so decryption
    // succeeds and it is the content "null" that gets refused.
    const auto blob = schutz.Schuetzen(std::vector<std::uint8_t>(null.begin(), null.end()), Zugangsentropie);
    Schreiben(ordner.Pfad() / "null.dat", std::string(blob.begin(), blob.end()));
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(ordner.Pfad() / "null.dat", schutz), std::nullopt);

    // A key file that is not the reader's own protects nothing and is refused.
    if (::geteuid() == 0) {
        // Only root can give a file away, so this part is skipped for other users. It stands last
        // because the key is of no use afterwards; the access file itself is unchanged and could
        // be read before.
        ASSERT_EQ(::chown(schutz.Schluesseldatei().c_str(), 65534, 65534), 0);
        EXPECT_EQ(DatenbankrechnerZugang::Lesen(datei, schutz), std::nullopt);
    }
}

// The job, result and access files are read only up to a limit: the elevated run reads the job from
// the user's folder, and a file of any size there must not make it hold that much memory.
TEST(DatenbankrechnerAuftraege, JobResultAndAccessFilesAreReadOnlyUpToTheirLimit) {
    TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "auftrag.json";
    DatenbankrechnerAuftrag auftrag;
    // A path of 4001 characters makes the job long but still valid.
    auftrag.Quellpfad = "/" + std::string(4000, 'a');
    const auto text = DatenbankrechnerJson::Text(auftrag);
    // Spaces after the closing brace are allowed in JSON. The file has about 24,000 bytes and
    // still has to be read.
    Schreiben(datei, text + std::string(20000, ' '));
    EXPECT_EQ(DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung), auftrag);
    // Valid JSON, but longer than any job: refused with the reader's message.
    Schreiben(datei, text + std::string(64 * 1024, ' '));
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung); }), Unlesbar);
    // A job that is too long is removed as well, so it does not lie in wait for the next run.
    EXPECT_FALSE(fs::exists(datei));
    // A sparse file of a gibibyte is refused after the limit, not read whole.
    Schreiben(datei, "");
    fs::resize_file(datei, std::uintmax_t{1} << 30);
    EXPECT_EQ(Meldung([&] { DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung); }), Unlesbar);
    EXPECT_FALSE(fs::exists(datei));

    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Ok = true;
    // A step's message of 100,000 characters is longer than the job file refused above, so results
    // have a higher limit than jobs.
    ergebnis.Schritte = {{"Ordner anlegen", false, std::string(100000, 'm')}};
    const auto ergebnisdatei = ordner.Pfad() / "ergebnis.json";
    Schreiben(ergebnisdatei, DatenbankrechnerJson::Text(ergebnis));
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(ergebnisdatei, std::nullopt), ergebnis);
    // The padding alone is as long as the limit, so together with the JSON text the file is always
    // over it, whatever value Grenze has.
    Schreiben(ergebnisdatei,
              DatenbankrechnerJson::Text(ergebnis) + std::string(DatenbankrechnerErgebnis::Grenze, ' '));
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(ergebnisdatei, std::nullopt), std::nullopt);
    // A pipe of that name is no result, and reading it does not wait for a writer.
    fs::remove(ergebnisdatei);
    // Opening a pipe for reading normally blocks until someone opens it for writing, so a reader
    // without precautions would hang here.
    ASSERT_EQ(::mkfifo(ergebnisdatei.c_str(), 0600), 0);
    EXPECT_EQ(DatenbankrechnerErgebnis::Lesen(ergebnisdatei, std::nullopt), std::nullopt);

    const Datenschutz schutz(ordner.Pfad() / "schutz" / "rechner.schluessel", Datenschutz::Bereich::Rechner);
    DatenbankrechnerZugang zugang;
    zugang.Kennwort = "Nutzer-Geheim";
    const auto zugangsdatei = ordner.Pfad() / "zugang.dat";
    // The padding goes in before the encryption. The file is therefore genuine, with the right key
    // and entropy, and its length is the only reason to refuse it.
    const auto lang = DatenbankrechnerJson::Text(zugang) + std::string(DatenbankrechnerZugang::Grenze, ' ');
    const auto blob = schutz.Schuetzen(std::vector<std::uint8_t>(lang.begin(), lang.end()), Zugangsentropie);
    Schreiben(zugangsdatei, std::string(blob.begin(), blob.end()));
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(zugangsdatei, schutz), std::nullopt);
    // The same access data without padding replaces the long file and reads back, so its content
    // was not the cause of the refusal.
    DatenbankrechnerZugang::Schreiben(zugang, zugangsdatei, schutz);
    EXPECT_EQ(DatenbankrechnerZugang::Lesen(zugangsdatei, schutz), zugang);
}
