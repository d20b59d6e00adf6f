#include "Einrichtungsprobe.h"
#include "MongoTestServer.h"
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Datenbankrechner/NaechtlicheSicherung.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Datenbank::BsonDokument;
using Ordavin::Kern::Datenbank::MongoDatenbank;
using Ordavin::Kern::Datenbank::MongoFehler;
using Ordavin::Kern::Sicherung::Datensicherung;
using Ordavin::Kern::Test::Dateischreiben;
using Ordavin::Kern::Test::Dateitext;
using Ordavin::Kern::Test::FreierTestport;
using Ordavin::Kern::Test::TemporaererOrdner;
using namespace std::chrono_literals;

// A database machine on a temporary root whose access file names the shared test server with its root
// account and a fresh database.
struct Nachtmaschine {
    TemporaererOrdner Ordner;
    Nachtlaufteile Teile;
    // Mutable because Stand() is const and still has to work with the database through this
    // member.
    mutable Ordavin::Test::TestDatenbank Db;
    // Empty until ZugangAblegen() runs without a port. As the last member it is destroyed first,
    // while the temporary folder that holds its files still exists.
    std::unique_ptr<Ordavin::Kern::Test::Sockelrelais> Relais;

    Nachtmaschine() {
        Teile.Orte = DatenbankrechnerOrte{(Ordner.Pfad() / "Ordavin-Datenbank").string()};
        Teile.System = {Ordner.Pfad() / "Systemd", Ordner.Pfad() / "schutz" / "rechner.schluessel"};
        // Keeps runs against a silent port short. The time-out test relies on this second when it
        // expects at least 900 ms.
        Teile.Wartezeit = 1s;
        // Archive() walks through this folder, and directory_iterator throws if it is missing, so
        // it has to exist even for runs that write no archive.
        fs::create_directories(Teile.Orte.Sicherungen());
        fs::create_directories(Teile.Orte.Protokoll());
    }

    // Writes the access file that the run reads. Without a port it names the test server and
    // starts the relay to it; with a port no relay is started, so the run meets whatever the test
    // has put there, or nobody. A given password replaces just the administrator's, which allows a
    // failed login against a server that does answer.
    void ZugangAblegen(std::optional<std::int32_t> port = {}, std::optional<std::string> kennwort = {}) {
        const auto& angaben = Db.Angaben();
        DatenbankrechnerZugang zugang;
        zugang.Port = port.value_or(angaben.Port);
        // The run reaches the shared test server through the socket the server would have.
        if (!port) {
            Relais = std::make_unique<Ordavin::Kern::Test::Sockelrelais>(
                Ordner.Pfad() / "relais", Teile.Orte.Sockel(angaben.Port), angaben.Port);
            EXPECT_TRUE(Relais->Gestartet()) << "scripts/servers/secantusdb relay did not start";
        }
        zugang.AdminBenutzer = angaben.Benutzer.value_or("");
        zugang.AdminKennwort = kennwort ? *kennwort : angaben.Kennwort.value_or("");
        zugang.Kennwort = "unbenutzt";
        zugang.Datenbankname = angaben.Datenbankname;
        // The key file is the one named in Teile.System, which the run receives as well, so writer
        // and reader work with the same machine key.
        DatenbankrechnerZugang::Schreiben(
            zugang, Teile.Orte.Zugangsdatei(),
            Ordavin::Kern::Plattform::Datenschutz(Teile.System.Rechnerschluessel,
                                                  Ordavin::Kern::Plattform::Datenschutz::Bereich::Rechner));
    }

    std::vector<std::string> Protokollzeilen() const {
        std::vector<std::string> zeilen;
        const auto text = Dateitext(Teile.Orte.Sicherungsprotokoll());
        // Cuts the text at each CR LF: for "a\r\nb\r\n" the first end is at 1, the next line
        // starts at 3 and the loop stops at 6, the size of the text. A rest without CR LF fails
        // the expectation and is not returned. An empty file gives no lines.
        for (std::size_t von = 0; von < text.size();) {
            const auto bis = text.find("\r\n", von);
            EXPECT_NE(bis, std::string::npos) << "every line ends with CR LF";
            if (bis == std::string::npos)
                break;
            zeilen.push_back(text.substr(von, bis - von));
            von = bis + 2;
        }
        return zeilen;
    }

    std::vector<std::string> Archive() const {
        std::vector<std::string> namen;
        for (const auto& e : fs::directory_iterator(Teile.Orte.Sicherungen()))
            if (e.path().extension() == ".zip")
                namen.push_back(e.path().filename().string());
        // A directory is listed in no fixed order. Sorted by name, archives with the same prefix
        // stand in order of their time, because the name carries year, month, day and time.
        std::sort(namen.begin(), namen.end());
        return namen;
    }

    std::optional<Ordavin::Kern::Sicherung::Sicherungsstand> Stand() const {
        // Reads through the test's own connection and not through the access file, so the state
        // can be checked even after a run that had no access.
        return Datensicherung::StandLesen(MongoDatenbank(Db->Verbindung(), Db.Angaben().Datenbankname), {});
    }
};

// Matches a stamp such as "2020-01-01 02:30:00 " with its trailing blank, 20 characters in all.
const std::regex Zeitstempel(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");

// The line's text after its 19-character time stamp and the blank.
std::string Text(const std::string& zeile) {
    // The flag ties the match to the start of the line; without it regex_search would accept a
    // stamp further back.
    EXPECT_TRUE(std::regex_search(zeile, Zeitstempel, std::regex_constants::match_continuous)) << zeile;
    return zeile.size() > 20 ? zeile.substr(20) : zeile;
}

void Einfuegen(const Nachtmaschine& m, const std::string& sammlung, int anzahl) {
    for (int i = 0; i < anzahl; ++i)
        m.Db->Sammlung(sammlung).Einfuegen(BsonDokument::AusJson(R"({"n": )" + std::to_string(i) + "}"), {});
}

} // namespace

TEST(NaechtlicheSicherung, AFirstRunWritesTheArchiveTheLogLineAndTheState) {
    ORDAVIN_BRAUCHT_MONGO();
    Nachtmaschine m;
    m.ZugangAblegen();
    Einfuegen(m, "rezepte", 3);
    Einfuegen(m, "notizen", 2);

    const auto vorher = std::chrono::system_clock::now();
    // The log goes into the failure message, since the run itself returns no more than a number.
    ASSERT_EQ(NaechtlicheSicherung::Ausfuehren(m.Teile, "1.2.3"), 0)
        << Dateitext(m.Teile.Orte.Sicherungsprotokoll());

    const auto archive = m.Archive();
    ASSERT_EQ(archive.size(), 1u);
    EXPECT_TRUE(std::regex_match(archive[0], std::regex(R"(ordavin-\d{4}-\d{2}-\d{2}-\d{6}\.zip)")))
        << archive[0];
    const fs::path archiv = fs::path(m.Teile.Orte.Sicherungen()) / archive[0];
    // The archive is read back from disk, so the counts below come from what was really stored and
    // not from what the run reported.
    const auto inhalt = Datensicherung::Lesen(archiv);
    EXPECT_EQ(inhalt.Version, "1.2.3");
    EXPECT_EQ(inhalt.Datenbank, m.Db.Angaben().Datenbankname);
    EXPECT_EQ(inhalt.Sammlungen.at("rezepte"), 3);
    EXPECT_EQ(inhalt.Sammlungen.at("notizen"), 2);

    const auto zeilen = m.Protokollzeilen();
    ASSERT_EQ(zeilen.size(), 1u);
    // The expected line is built from the archive's own content and its size on disk. Log and
    // archive thus check each other; the last 0 stands for no deleted archives.
    EXPECT_EQ(Text(zeilen[0]),
              NaechtlicheSicherung::Erfolgstext(archive[0], inhalt.Dokumente(), inhalt.Sammlungen.size(),
                                                fs::file_size(archiv), 0));
    EXPECT_EQ(Text(zeilen[0]).find("alte gelöscht"), std::string::npos);

    // The state carries the start time, which the archive's name shows as well.
    const auto stand = m.Stand();
    ASSERT_TRUE(stand);
    EXPECT_TRUE(stand->Ok);
    EXPECT_EQ(stand->Datei, archive[0]);
    EXPECT_EQ(stand->Dokumente, inhalt.Dokumente());
    // The 3 recipes and 2 notes are the lower bound; other collections in the database would count
    // too.
    EXPECT_GE(stand->Dokumente, 5);
    EXPECT_EQ(stand->Meldung, std::nullopt);
    const auto rechner = Ordavin::Kern::Plattform::Rechnername();
    // A machine without a name leaves the field out instead of storing an empty text.
    EXPECT_EQ(stand->Rechner, rechner.empty() ? std::nullopt : std::optional(rechner));
    // Rebuilds the archive's time from the state: "2026-01-03" and "02:30:05" become
    // "2026-01-03-02:30:05", and without the colons "2026-01-03-023005", the form used in the file
    // name.
    auto stempel = stand->Datum + "-" + stand->Uhrzeit;
    stempel.erase(std::remove(stempel.begin(), stempel.end(), ':'), stempel.end());
    EXPECT_EQ(archive[0], "ordavin-" + stempel + ".zip");
    EXPECT_GE(Ordavin::Kern::Test::Protokollzeit(std::chrono::system_clock::now()).substr(0, 10),
              Ordavin::Kern::Test::Protokollzeit(vorher).substr(0, 10));
}

TEST(NaechtlicheSicherung, FifteenOlderArchivesLeaveFourteenAndTheLineCountsTheTwoDeleted) {
    ORDAVIN_BRAUCHT_MONGO();
    Nachtmaschine m;
    m.ZugangAblegen();
    // With the archive of this run there are 16 nightly ones. 14 are kept, so the two oldest, of
    // January 1 and 2, have to go and January 3 is the first to stay.
    for (int tag = 1; tag <= 15; ++tag) {
        char name[64];
        std::snprintf(name, sizeof name, "ordavin-2020-01-%02d-023000.zip", tag);
        // Two bytes are enough, because old archives are counted and deleted without having to be
        // readable.
        Dateischreiben(fs::path(m.Teile.Orte.Sicherungen()) / name, "PK");
    }
    // Older than most of the others, but its prefix is not that of the nightly run, so it is
    // neither counted nor deleted.
    Dateischreiben(fs::path(m.Teile.Orte.Sicherungen()) / "vonhand-2020-01-01-023000.zip", "PK");

    ASSERT_EQ(NaechtlicheSicherung::Ausfuehren(m.Teile, "1.2.3"), 0);
    const auto archive = m.Archive();
    EXPECT_EQ(archive.size(), 15u); // 14 nightly ones and the one by hand
    EXPECT_EQ(std::count(archive.begin(), archive.end(), "ordavin-2020-01-01-023000.zip"), 0);
    EXPECT_EQ(std::count(archive.begin(), archive.end(), "ordavin-2020-01-02-023000.zip"), 0);
    EXPECT_EQ(std::count(archive.begin(), archive.end(), "ordavin-2020-01-03-023000.zip"), 1);
    const auto zeilen = m.Protokollzeilen();
    ASSERT_EQ(zeilen.size(), 1u);
    EXPECT_TRUE(Text(zeilen[0]).starts_with("OK ordavin-")) << zeilen[0];
    EXPECT_TRUE(Text(zeilen[0]).ends_with(" KB, 2 alte gelöscht")) << zeilen[0];
}

TEST(NaechtlicheSicherung, WithoutAccessFileTheLineAndExitOne) {
    ORDAVIN_BRAUCHT_MONGO();
    {
        SCOPED_TRACE("no access file: the line, no state");
        Nachtmaschine m;
        // An earlier line in the log shows that the run appends to the file and does not start it
        // anew.
        Dateischreiben(m.Teile.Orte.Sicherungsprotokoll(), "2020-01-01 02:30:00 OK alt\r\n");
        EXPECT_EQ(NaechtlicheSicherung::Ausfuehren(m.Teile, "1.2.3"), 1);
        const auto zeilen = m.Protokollzeilen();
        ASSERT_EQ(zeilen.size(), 2u);
        EXPECT_EQ(zeilen[0], "2020-01-01 02:30:00 OK alt");
        EXPECT_EQ(
            Text(zeilen[1]),
            "FEHLER Der Zugang zur Datenbank fehlt oder ist nicht lesbar (zugang.dat). Die Sicherung läuft "
            "nur als root.");
        // Without access the run cannot reach the database, so the log line is its one trace and
        // no state is stored.
        EXPECT_EQ(m.Stand(), std::nullopt);
        EXPECT_TRUE(m.Archive().empty());
    }
}

TEST(NaechtlicheSicherung, NobodyOnThePortGivesTheTimeOutLineAfterTheWait) {
    ORDAVIN_BRAUCHT_MONGO();
    {
        Nachtmaschine m;
        const auto port = FreierTestport();
        m.ZugangAblegen(port);
        // Has to survive: a failed run must not clear away the backups that still exist.
        Dateischreiben(fs::path(m.Teile.Orte.Sicherungen()) / "ordavin-2020-01-01-023000.zip", "PK");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(NaechtlicheSicherung::Ausfuehren(m.Teile, "1.2.3"), 1);
        // Measured against the wait of 1 s set in Nachtmaschine, with 100 ms to spare for timing.
        // A shorter time would mean that the run gave up at the first refused connection.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
        const auto zeilen = m.Protokollzeilen();
        ASSERT_EQ(zeilen.size(), 1u);
        EXPECT_EQ(Text(zeilen[0]), "FEHLER Die Datenbank antwortet nicht (Port " + std::to_string(port) +
                                       "). Läuft der Dienst „Ordavin Datenbank“?");
        // The older archive stays, and no unfinished one is left.
        EXPECT_EQ(m.Archive(), std::vector<std::string>{"ordavin-2020-01-01-023000.zip"});
        for (const auto& e : fs::directory_iterator(m.Teile.Orte.Sicherungen()))
            EXPECT_NE(e.path().extension(), ".teil");
    }
}

TEST(NaechtlicheSicherung, AWrongPasswordGivesTheClientsOwnMessage) {
    ORDAVIN_BRAUCHT_MONGO();
    {
        Nachtmaschine m;
        if (!m.Db.Angaben().Benutzer)
            return; // a server without logins takes any password
        // No port is given, so the relay leads to the real server and the password is the one
        // thing wrong.
        m.ZugangAblegen(std::nullopt, "falsch");
        EXPECT_EQ(NaechtlicheSicherung::Ausfuehren(m.Teile, "1.2.3"), 1);
        const auto zeilen = m.Protokollzeilen();
        ASSERT_EQ(zeilen.size(), 1u);
        EXPECT_TRUE(Text(zeilen[0]).starts_with("FEHLER ")) << zeilen[0];
        // A refused login must not be reported as a server that does not answer, which would send
        // the user looking in the wrong place.
        EXPECT_EQ(Text(zeilen[0]).find("antwortet nicht"), std::string::npos) << zeilen[0];
    }
}

TEST(NaechtlicheSicherung, TheSizeIsWholeKilobytesAndDeletedArchivesAreCounted) {
    struct Fall {
        std::uintmax_t Groesse;
        std::size_t Geloescht;
        std::string Text;
    };
    // The size is divided by 1024 and rounded down: 1023 bytes give 0 KB, and 57343, one byte less
    // than 56 times 1024, gives 55. The part about deleted archives appears only when there are
    // some.
    const std::vector<Fall> faelle = {
        {0, 0, "OK a.zip: 12 Einträge in 3 Sammlungen, 0 KB"},
        {1023, 0, "OK a.zip: 12 Einträge in 3 Sammlungen, 0 KB"},
        {1024, 0, "OK a.zip: 12 Einträge in 3 Sammlungen, 1 KB"},
        {2048, 0, "OK a.zip: 12 Einträge in 3 Sammlungen, 2 KB"},
        {57343, 2, "OK a.zip: 12 Einträge in 3 Sammlungen, 55 KB, 2 alte gelöscht"},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(NaechtlicheSicherung::Erfolgstext("a.zip", 12, 3, fall.Groesse, fall.Geloescht), fall.Text);
}

namespace {

// Sets access and modification time to the given age before now, in whole seconds, so a test can
// have old files at once. A failing ASSERT leaves just this helper; the calling test goes on with
// the failure recorded.
void Alter(const fs::path& datei, std::chrono::hours alter) {
    const auto zeit = std::chrono::system_clock::now() - alter;
    const auto sekunden = std::chrono::duration_cast<std::chrono::seconds>(zeit.time_since_epoch()).count();
    const timespec zeiten[2] = {{sekunden, 0}, {sekunden, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, datei.c_str(), zeiten, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(NaechtlicheSicherung, TheLogRotationDeletesOldServerLogsOnlyAfterTheCommandSucceeded) {
    TemporaererOrdner ordner;
    const DatenbankrechnerOrte orte{(ordner.Pfad() / "Ordavin-Datenbank").string()};
    const fs::path log = orte.Protokoll();
    // Builds the same starting state each time. It is called again below because the first
    // rotation deletes one of the files.
    const auto anlegen = [&] {
        Dateischreiben(log / "mongod.log", "jetzt");
        Dateischreiben(log / "mongod.log.2026-01-01T02-30-00", "alt");
        Dateischreiben(log / "mongod.log.2026-01-03T02-30-00", "fast alt");
        Dateischreiben(log / "anderes.log.1", "fremd");
        // 61 and 59 days lie on either side of the limit, so one file has to go and the other has
        // to stay. The foreign log is older than both, at 90 days, and stays because of its name.
        Alter(log / "mongod.log.2026-01-01T02-30-00", std::chrono::hours(24 * 61));
        Alter(log / "mongod.log.2026-01-03T02-30-00", std::chrono::hours(24 * 59));
        Alter(log / "anderes.log.1", std::chrono::hours(24 * 90));
    };
    const auto da = [&](const std::string& name) { return fs::exists(log / name); };

    anlegen();
    std::vector<std::string> gesendet;
    // The lambda takes the place of the server: it records database and command, and by returning
    // without an exception it reports success.
    NaechtlicheSicherung::ProtokollDrehen(
        [&](std::string_view datenbank, const BsonDokument& befehl) {
            gesendet.push_back(std::string(datenbank) + " " + befehl.AlsJson());
        },
        orte);
    ASSERT_EQ(gesendet.size(), 1u);
    // Canonical extended JSON spells out the type, so this also pins the 1 as a 32-bit integer.
    EXPECT_EQ(gesendet[0], R"(admin { "logRotate" : { "$numberInt" : "1" } })");
    EXPECT_FALSE(da("mongod.log.2026-01-01T02-30-00"));
    EXPECT_TRUE(da("mongod.log.2026-01-03T02-30-00"));
    EXPECT_TRUE(da("mongod.log"));
    EXPECT_TRUE(da("anderes.log.1"));

    // A refusal ends it silently and deletes nothing; a time-out passes on.
    anlegen();
    // An error from the server itself means that nothing was rotated. The 61-day-old file must
    // then stay, although its age alone would have it deleted.
    EXPECT_NO_THROW(NaechtlicheSicherung::ProtokollDrehen(
        [](std::string_view, const BsonDokument&) {
            throw MongoFehler(MONGOC_ERROR_SERVER, 59, "no such command: 'logRotate'");
        },
        orte));
    EXPECT_TRUE(da("mongod.log.2026-01-01T02-30-00"));
    // Here no server was found at all. That error has to reach the caller, who would otherwise
    // take an unreachable database for one that merely refuses the command.
    EXPECT_THROW(NaechtlicheSicherung::ProtokollDrehen(
                     [](std::string_view, const BsonDokument&) {
                         throw MongoFehler(MONGOC_ERROR_SERVER_SELECTION,
                                           MONGOC_ERROR_SERVER_SELECTION_FAILURE,
                                           "No suitable servers found");
                     },
                     orte),
                 MongoFehler);
    EXPECT_TRUE(da("mongod.log.2026-01-01T02-30-00"));
    // Without a log folder the command's success is all there is.
    fs::remove_all(log);
    EXPECT_NO_THROW(
        NaechtlicheSicherung::ProtokollDrehen([](std::string_view, const BsonDokument&) {}, orte));
}

TEST(NaechtlicheSicherung, TheTestServersAnswerToLogRotateEndsTheRotationSilently) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank db;
    TemporaererOrdner ordner;
    const DatenbankrechnerOrte orte{(ordner.Pfad() / "Ordavin-Datenbank").string()};
    Dateischreiben(fs::path(orte.Protokoll()) / "mongod.log.alt", "alt");
    // Beyond the age limit, so its survival shows that the refusal stopped the deletion and not
    // its age.
    Alter(fs::path(orte.Protokoll()) / "mongod.log.alt", std::chrono::hours(24 * 61));
    try {
        // Asks the server directly first: if it accepts the command there is no refusal to
        // observe, and the test is skipped.
        db->Verbindung().Befehl("admin", BsonDokument::AusJson(R"({"logRotate": 1})"), {});
        GTEST_SKIP() << "this server rotates its log; the silent path needs one that refuses";
    } catch (const MongoFehler&) {
    }
    // This overload takes a connection, so here the refusal comes from a real server and not from
    // a lambda.
    EXPECT_NO_THROW(NaechtlicheSicherung::ProtokollDrehen(db->Verbindung(), orte));
    EXPECT_TRUE(fs::exists(fs::path(orte.Protokoll()) / "mongod.log.alt"));
}

TEST(NaechtlicheSicherung, TheLogIsAppendedLineByLineAndAnUnwritableLogIsIgnored) {
    TemporaererOrdner ordner;
    const DatenbankrechnerOrte orte{(ordner.Pfad() / "Ordavin-Datenbank").string()};
    NaechtlicheSicherung::Protokoll(orte, "eins");
    NaechtlicheSicherung::Protokoll(orte, "FEHLER zwei");
    const auto text = Dateitext(orte.Sicherungsprotokoll());
    // regex_match has to cover the whole text, so there are exactly these two lines, in this order
    // and each with CR LF.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} eins\r\n)"
                                                  R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} FEHLER zwei\r\n)")))
        << text;
    // The failure line is what the set-up's check reads.
    EXPECT_EQ(
        DatenbankrechnerEinrichtung::LetzteSicherungsmeldung(orte, std::chrono::system_clock::now() - 5s),
        "zwei");
    fs::remove(orte.Sicherungsprotokoll());
    // A folder in place of the log makes opening it for writing fail, even for root, whom file
    // permissions would not stop.
    fs::create_directory(orte.Sicherungsprotokoll());
    EXPECT_NO_THROW(NaechtlicheSicherung::Protokoll(orte, "drei"));
}

TEST(NaechtlicheSicherung, AListenerOfAnotherAccountOnThePortReceivesNothingOfTheRun) {
    ORDAVIN_BRAUCHT_MONGO();
    // Declared before the listener, so it is destroyed after the listener that runs under its user
    // id.
    const Ordavin::Kern::Test::Fremdkonto fremd;
    if (!fremd.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    Nachtmaschine m;
    const auto port = FreierTestport();
    Ordavin::Kern::Test::FremderLauscher lauscher(fremd.Uid(), port);
    ASSERT_TRUE(lauscher.Lauscht());
    // With the port given there is no relay, so the stranger is the one who listens where the
    // access file points.
    m.ZugangAblegen(port);
    EXPECT_EQ(NaechtlicheSicherung::Ausfuehren(m.Teile, "1.2.3"), 1);
    // Not even the first bytes of a greeting may arrive, let alone the login. It is not enough
    // that the run fails.
    EXPECT_EQ(lauscher.Empfangen(), "") << "the stranger received a byte of the nightly run";
}
