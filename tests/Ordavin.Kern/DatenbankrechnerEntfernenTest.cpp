/*
 * Runs the removal of a set-up database server on a machine built under a temporary folder, and
 * checks what it reports, which commands it issues and which files are left. The removal tests
 * share one path: a Probemaschine is filled by Eingerichtet, its command answers or parts are
 * changed, and DatenbankrechnerEinrichtung then carries out the order made by Entfernen. The
 * result is compared through Namen for the steps, Befehle for the commands in their order, and
 * Reste for the disk. One test calls RemoveTree directly, because the removal must not follow
 * symbolic links out of the folders it deletes.
 */
#include "Einrichtungsprobe.h"

#include <Velmora.Core/FolderAt.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Test::Dateischreiben;
using Ordavin::Kern::Test::Dateitext;
using Ordavin::Kern::Test::Probemaschine;
using Ordavin::Kern::Test::TemporaererOrdner;
using namespace std::chrono_literals;

// Reduces the steps to their names, in the order they were reported, so that one vector comparison
// covers both which steps ran and where the run ended.
std::vector<std::string> Namen(const std::vector<DatenbankrechnerSchritt>& schritte) {
    std::vector<std::string> namen;
    for (const auto& s : schritte)
        namen.push_back(s.Name);
    return namen;
}

// The steps of a removal that keeps the data, in running order. Tests compare whole vectors with
// this list, so a renamed or moved step has to be changed here too.
const std::vector<std::string> Vier = {"Dienst anhalten und entfernen", "Firewall-Regel entfernen",
                                       "Nächtliche Sicherung entfernen", "Programm entfernen"};

DatenbankrechnerAuftrag Entfernen(bool mitDaten) {
    DatenbankrechnerAuftrag auftrag;
    auftrag.Aktion = DatenbankrechnerAktion::Entfernen;
    auftrag.MitDaten = mitDaten;
    return auftrag;
}

// What a set-up leaves on the temporary root, enough for the removal to find.
void Eingerichtet(Probemaschine& m) {
    const auto& o = m.Orte;
    Dateischreiben(o.Mongod(), "mongod");
    Dateischreiben(o.Sicherungsprogramm(), "ordavin");
    Dateischreiben(o.Konfiguration(), "cfg");
    Dateischreiben(o.Firewalldatei(), "nft");
    Dateischreiben(fs::path(o.Protokoll()) / "mongod.log", "log");
    Dateischreiben(fs::path(o.Daten()) / "collection-1.wt", "daten");
    Dateischreiben(fs::path(o.Sicherungen()) / "ordavin-2026-03-05-023000.zip", "PK");
    Dateischreiben(o.Sicherungsprotokoll(), "2026-03-05 02:30:04 OK\r\n");
    Dateischreiben(o.Zugangsdatei(), "geschützt");
    // The unit files lie in System.Unitordner and not below Orte.Ordner, which is why Reste has to
    // search both places.
    for (const auto unit : {DatenbankrechnerOrte::Dienstname, DatenbankrechnerOrte::Sicherungstimer,
                            DatenbankrechnerOrte::Sicherungsdienst})
        Dateischreiben(m.System.Unitordner / unit, "[Unit]\n");
}

// Lists what is left below the program root and the unit folder, as paths relative to the
// temporary folder. The two roots themselves are not listed, so an empty result says that nothing
// is in them, not that they are gone.
std::vector<std::string> Reste(const Probemaschine& m) {
    std::vector<std::string> reste;
    for (const auto& wurzel : {fs::path(m.Orte.Ordner), m.System.Unitordner}) {
        // The iterator throws on a folder that does not exist, and in the cases with nothing set
        // up, or everything removed, a missing root is a valid outcome.
        if (!fs::exists(wurzel))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(wurzel))
            reste.push_back(e.path().lexically_relative(m.Ordner.Pfad()).string());
    }
    // Directory iteration has no defined order. Sorting makes the list comparable, and expected
    // lists must be in the same byte order, with capitals before small letters.
    std::sort(reste.begin(), reste.end());
    return reste;
}

} // namespace

TEST(DatenbankrechnerEntfernen, RemovesWhatTheSetUpMadeAndKeepsTheDataUnlessAsked) {
    struct Fall {
        std::string Name;
        bool Eingerichtet;
        bool MitDaten;
        std::vector<std::string> Schritte;
        std::vector<std::string> Reste;
    };
    // Deleting the data is a fifth step after the other four, so it is appended to a copy of Vier.
    const std::vector<std::string> fuenf = [] {
        auto s = Vier;
        s.push_back("Daten und Sicherungen löschen");
        return s;
    }();
    // Sorted as Reste returns it: "zugang.dat" comes last because a small z sorts after the
    // capitals D and S. The log folder is absent on purpose, since it goes even when the data
    // stay.
    const std::vector<std::string> daten = {
        "Ordavin-Datenbank/Daten",
        "Ordavin-Datenbank/Daten/collection-1.wt",
        "Ordavin-Datenbank/Sicherung",
        "Ordavin-Datenbank/Sicherung/ordavin-2026-03-05-023000.zip",
        "Ordavin-Datenbank/Sicherung/protokoll.txt",
        "Ordavin-Datenbank/zugang.dat",
    };
    // The last two cases run the removal on a machine with nothing on it. They expect the same
    // step names and success, so a missing file or folder must count as already removed and not as
    // a failure.
    const std::vector<Fall> faelle = {
        {"after a set-up, without data", true, false, Vier, daten},
        {"after a set-up, with data", true, true, fuenf, {}},
        {"nothing set up, without data", false, false, Vier, {}},
        {"nothing set up, with data", false, true, fuenf, {}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Probemaschine m;
        if (fall.Eingerichtet)
            Eingerichtet(m);
        DatenbankrechnerEinrichtung einrichtung(m.Teile());
        const auto ergebnis = einrichtung.Ausfuehren(Entfernen(fall.MitDaten), m.Programm);
        // A failed ASSERT leaves the whole test function, so the cases after this one do not run.
        // The checks below use EXPECT and let the loop go on.
        ASSERT_TRUE(ergebnis.Ok) << ergebnis.Fehler.value_or("");
        EXPECT_EQ(Namen(ergebnis.Schritte), fall.Schritte);
        for (const auto& s : ergebnis.Schritte)
            EXPECT_TRUE(s.Ok && !s.Meldung) << s.Name;
        // The backup folder is named whenever the data are to stay, even in the case where nothing
        // was set up and the folder does not exist. With the data deleted there is no folder to
        // point to.
        EXPECT_EQ(ergebnis.Sicherungsordner,
                  fall.MitDaten ? std::nullopt : std::optional<std::string>(m.Orte.Sicherungen()));
        EXPECT_EQ(ergebnis.Kennwort, std::nullopt);
        EXPECT_EQ(Reste(m), fall.Reste);
        // The data that stay go to root before the account goes; where there are none, nothing is handed.
        auto erwartet = Dateitext(std::string(ORDAVIN_TESTDATEN) + "/datenbankrechner/befehle-entfernen.txt");
        // One command list serves both values of MitDaten: deleting the data adds no command and
        // does not spare the handing over to root. Only a machine without a set-up drops these six
        // lines.
        if (!fall.Eingerichtet)
            erwartet = Ordavin::Kern::Test::Ersetzt(erwartet,
                                                    "chown -R -h root:root /opt/Ordavin-Datenbank/Daten\n"
                                                    "chmod 0700 /opt/Ordavin-Datenbank/Daten\n"
                                                    "chown -R -h root:root /opt/Ordavin-Datenbank/Protokoll\n"
                                                    "chmod 0700 /opt/Ordavin-Datenbank/Protokoll\n"
                                                    "chown -h root:root /opt/Ordavin-Datenbank\n"
                                                    "chown -h root:root /opt/Ordavin-Datenbank/Programm\n",
                                                    "");
        // The expected text has fixed paths below /opt, while the machine works in a temporary
        // folder, so the recorded commands go through Wie before the comparison.
        EXPECT_EQ(m.Wie(m.Befehle.Text({}), 27018), erwartet);
    }
}

TEST(DatenbankrechnerEntfernen, TakesBackTheFirewallRulesOfTheSetUp) {
    Probemaschine m;
    Eingerichtet(m);
    DatenbankrechnerZugang zugang;
    zugang.Port = 27018;
    // Comes after Eingerichtet, which writes plain text to the same path. The access file now
    // carries port 27018, the port of the rules that are expected to go.
    DatenbankrechnerZugang::Schreiben(
        zugang, m.Orte.Zugangsdatei(),
        Ordavin::Kern::Plattform::Datenschutz(m.System.Rechnerschluessel,
                                              Ordavin::Kern::Plattform::Datenschutz::Bereich::Rechner));
    m.Befehle.Fehlend = {};
    m.Befehle.Antworten["ufw status"] = {"Status: active", 0};
    // Only the second rule may be deleted, as the one for port 22 has nothing to do with the
    // database. The delete command expected below repeats the rule without its "comment" part.
    m.Befehle.Antworten["ufw show added"] = {
        "Added user rules (see 'ufw status' for running firewall):\nufw allow 22/tcp\n"
        "ufw allow proto tcp from 192.168.1.0/24 to any port 27018 comment 'Ordavin Datenbank'",
        0};
    m.Befehle.Antworten["firewall-cmd --state"] = {"running", 0};
    // Both rules have the same source network and differ only in the port, so a match on the
    // network alone would also remove access to port 22. The expected removal quotes the listed
    // rule word for word.
    m.Befehle.Antworten["firewall-cmd --permanent --list-rich-rules"] = {
        "rule family=\"ipv4\" source address=\"192.168.1.0/24\" port port=\"27018\" protocol=\"tcp\" accept\n"
        "rule family=\"ipv4\" source address=\"192.168.1.0/24\" port port=\"22\" protocol=\"tcp\" accept",
        0};
    // The command fails with exit code 1, yet the run is expected to succeed: a table that is
    // already gone is no error.
    m.Befehle.Antworten["nft delete table inet ordavin"] = {"No such file or directory", 1};
    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    const auto ergebnis = einrichtung.Ausfuehren(Entfernen(false), m.Programm);
    ASSERT_TRUE(ergebnis.Ok) << ergebnis.Fehler.value_or("");
    // The order matters as much as the content. The service stops first, its files pass to root
    // while the account still exists, and only then does userdel run; otherwise they would belong
    // to a bare number that a later account could receive. The -h makes chown change a link itself
    // and not its target. firewall-cmd needs the closing --reload because --permanent alone leaves
    // the running rules as they are.
    EXPECT_EQ(
        m.Wie(m.Befehle.Text({}), 27018),
        "systemctl disable --now ordavin-datenbank.service\n"
        "systemctl daemon-reload\n"
        "chown -R -h root:root /opt/Ordavin-Datenbank/Daten\n"
        "chmod 0700 /opt/Ordavin-Datenbank/Daten\n"
        "chown -R -h root:root /opt/Ordavin-Datenbank/Protokoll\n"
        "chmod 0700 /opt/Ordavin-Datenbank/Protokoll\n"
        "chown -h root:root /opt/Ordavin-Datenbank\n"
        "chown -h root:root /opt/Ordavin-Datenbank/Programm\n"
        "userdel ordavin-datenbank\n"
        "nft delete table inet ordavin\n"
        "ufw status\n"
        "ufw show added\n"
        "ufw delete allow proto tcp from 192.168.1.0/24 to any port 27018\n"
        "firewall-cmd --state\n"
        "firewall-cmd --permanent --list-rich-rules\n"
        "firewall-cmd --permanent '--remove-rich-rule=rule family=\"ipv4\" source address=\"192.168.1.0/24\" "
        "port port=\"27018\" protocol=\"tcp\" accept'\n"
        "firewall-cmd --reload\n"
        "systemctl disable --now ordavin-sicherung.timer\n"
        "systemctl daemon-reload\n");
    EXPECT_FALSE(fs::exists(m.Orte.Firewalldatei()));
}

TEST(DatenbankrechnerEntfernen, FailuresEndTheRunAtTheirStep) {
    // Vorbereiten changes the machine or its parts before the run. An empty Fehler means that
    // success is expected, and Versuche is the number of attempts to delete the program folder.
    struct Fall {
        std::string Name;
        std::function<void(Probemaschine&, Einrichtungsteile&, int& versuche)> Vorbereiten;
        std::string Fehler;
        std::vector<std::string> Schritte;
        int Versuche;
    };
    // Makes a preparation in which deleting the program folder fails the first wie_oft times. The
    // path is compared before the counter is raised, so other deletions are not counted. With 20,
    // attempts 1 to 20 throw and attempt 21 deletes; with 21, attempt 21 throws as well and the
    // run gives up. The limit is thus one attempt and 20 repeats.
    const auto busy = [](int wie_oft) {
        return [wie_oft](Probemaschine& m, Einrichtungsteile& t, int& versuche) {
            const auto programm = fs::path(m.Orte.Programmordner());
            t.Loeschen = [programm, wie_oft, &versuche](const fs::path& pfad) {
                if (pfad == programm && ++versuche <= wie_oft)
                    throw std::system_error(EBUSY, std::generic_category(), pfad.string());
                Velmora::Core::RemoveTree(pfad);
            };
        };
    };
    const std::vector<Fall> faelle = {
        {"the data cannot be handed to root: the account stays",
         [](Probemaschine& m, Einrichtungsteile&, int&) {
             // The answer is keyed by the full command line, so it must contain the real temporary
             // path. The step list ends at the first step, which shows that nothing after the
             // failure was started.
             m.Befehle.Antworten["chown -R -h root:root " + m.Orte.Daten()] = {"Operation not permitted", 1};
         },
         "chown meldet Fehler 1: Operation not permitted",
         {"Dienst anhalten und entfernen"},
         0},
        {"the unit list is not reloaded",
         [](Probemaschine& m, Einrichtungsteile&, int&) {
             m.Befehle.Antworten["systemctl daemon-reload"] = {"Failed to reload daemon: Access denied", 1};
         },
         "Der Dienst ließ sich nicht entfernen: Failed to reload daemon: Access denied",
         {"Dienst anhalten und entfernen"},
         0},
        {"a busy program folder 20 times, then free", busy(20), "", Vier, 21},
        {"a busy program folder 21 times", busy(21),
         "Unerwarteter Fehler: " +
             std::string(std::system_error(EBUSY, std::generic_category(), "$PROGRAMM").what()),
         Vier, 21},
        {"a refusal other than by rights is not retried",
         [](Probemaschine& m, Einrichtungsteile& t, int& versuche) {
             const auto programm = fs::path(m.Orte.Programmordner());
             t.Loeschen = [programm, &versuche](const fs::path& pfad) {
                 // The comparison with 0 is true on every call; it only lets the counter rise
                 // within the condition. One attempt is expected, because EROFS, unlike EBUSY,
                 // does not pass by waiting.
                 if (pfad == programm && ++versuche > 0)
                     throw std::system_error(EROFS, std::generic_category(), "nur lesbar");
             };
         },
         "Unerwarteter Fehler: " +
             std::string(std::system_error(EROFS, std::generic_category(), "nur lesbar").what()),
         Vier, 1},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Probemaschine m;
        Eingerichtet(m);
        auto teile = m.Teile();
        // Twenty repeats at the normal pause would slow the test; at 1 ms they cost about 20 ms.
        // It is set before the parts are handed to the object.
        teile.Wiederholpause = 1ms;
        // The deletion function keeps a reference to this counter, so it is declared before the
        // object that uses the function and outlives it.
        int versuche = 0;
        fall.Vorbereiten(m, teile, versuche);
        DatenbankrechnerEinrichtung einrichtung(teile);
        const auto ergebnis = einrichtung.Ausfuehren(Entfernen(false), m.Programm);
        // The temporary path is known only once the machine exists, so the table writes $PROGRAMM
        // and the real folder is put in here.
        const auto fehler = Ordavin::Kern::Test::Ersetzt(fall.Fehler, "$PROGRAMM", m.Orte.Programmordner());
        EXPECT_EQ(ergebnis.Ok, fehler.empty());
        EXPECT_EQ(ergebnis.Fehler, fehler.empty() ? std::nullopt : std::optional(fehler));
        EXPECT_EQ(Namen(ergebnis.Schritte), fall.Schritte);
        EXPECT_EQ(versuche, fall.Versuche);
        if (!fehler.empty()) {
            EXPECT_FALSE(ergebnis.Schritte.back().Ok);
            EXPECT_NE(ergebnis.Schritte.back().Meldung, std::nullopt);
        }
    }
}

// Orders the removal with data, the one that would delete most. The refusal must come before the
// first command, even one that only asks, and mongod stands for the files that must still be
// there.
TEST(DatenbankrechnerEntfernen, AnAccountThatIsNoAdministratorRemovesNothing) {
    Probemaschine m;
    Eingerichtet(m);
    m.Administrator = false;
    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    const auto ergebnis = einrichtung.Ausfuehren(Entfernen(true), m.Programm);
    EXPECT_FALSE(ergebnis.Ok);
    EXPECT_EQ(ergebnis.Fehler, std::string(DatenbankrechnerEinrichtung::KeinAdministrator));
    EXPECT_TRUE(m.Befehle.Zeilen.empty());
    EXPECT_TRUE(fs::exists(m.Orte.Mongod()));
}

TEST(RemoveTree, RemovesLinksAsLinksAndNeverWhatTheyPointTo) {
    TemporaererOrdner ordner;
    const auto draussen = ordner.Pfad() / "draussen";
    Dateischreiben(draussen / "wichtig.txt", "bleibt");
    const auto baum = ordner.Pfad() / "baum";
    Dateischreiben(baum / "a" / "b" / "datei", "x");
    // The links sit at different depths and point to a folder and to a file, so the walk meets
    // them at the top level as well as further down.
    fs::create_directory_symlink(draussen, baum / "a" / "verweis");
    fs::create_directory_symlink(draussen, baum / "a" / "b" / "c");
    fs::create_symlink(draussen / "wichtig.txt", baum / "dateiverweis");
    fs::permissions(baum / "a" / "b", fs::perms::owner_all);

    Velmora::Core::RemoveTree(baum);
    // symlink_status looks at the entry itself. A plain exists follows links and would report a
    // link with a missing target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(baum)));
    EXPECT_EQ(Dateitext(draussen / "wichtig.txt"), "bleibt");

    // A root folder that is itself a link: the link goes, the folder it names stays.
    const auto verweis = ordner.Pfad() / "wurzel";
    fs::create_directory_symlink(draussen, verweis);
    Velmora::Core::RemoveTree(verweis);
    EXPECT_FALSE(fs::exists(fs::symlink_status(verweis)));
    EXPECT_EQ(Dateitext(draussen / "wichtig.txt"), "bleibt");

    // Nothing there, a single file, and a path with a trailing slash.
    EXPECT_NO_THROW(Velmora::Core::RemoveTree(ordner.Pfad() / "fehlt" / "auch"));
    Dateischreiben(ordner.Pfad() / "einzeln", "x");
    Velmora::Core::RemoveTree(ordner.Pfad() / "einzeln");
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "einzeln"));
    Dateischreiben(ordner.Pfad() / "mit" / "strich", "x");
    // With the slash at the end, filename() of the path is empty, so code that splits a path into
    // parent and name would find no name to delete.
    Velmora::Core::RemoveTree(ordner.Pfad().string() + "/mit/");
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "mit"));
}

// Covers a link inside a folder that is deleted and a data folder that is itself a link. In both
// rounds the file outside must keep its text.
TEST(DatenbankrechnerEntfernen, LinksTheServersAccountPutInItsFoldersAreRemovedNotFollowed) {
    for (const bool mitDaten : {false, true}) {
        SCOPED_TRACE(mitDaten ? "with data" : "without data");
        Probemaschine m;
        Eingerichtet(m);
        const auto draussen = m.Ordner.Pfad() / "draussen";
        Dateischreiben(draussen / "etc" / "shadow", "bleibt");
        // The log folder belongs to the server's account, which can put links where its files were.
        fs::create_directory_symlink(draussen / "etc", fs::path(m.Orte.Protokoll()) / "mongod.log.1");
        // The real folder has to go first, because a link cannot be created where an entry already
        // exists.
        fs::remove_all(m.Orte.Daten());
        fs::create_directory_symlink(draussen, m.Orte.Daten());
        DatenbankrechnerEinrichtung einrichtung(m.Teile());
        const auto ergebnis = einrichtung.Ausfuehren(Entfernen(mitDaten), m.Programm);
        ASSERT_TRUE(ergebnis.Ok) << ergebnis.Fehler.value_or("");
        EXPECT_EQ(Dateitext(draussen / "etc" / "shadow"), "bleibt");
        EXPECT_FALSE(fs::exists(fs::symlink_status(m.Orte.Protokoll())));
        // Without data the link stays in place like the folder it replaced; with data the link is
        // deleted, but not its target.
        EXPECT_EQ(fs::exists(fs::symlink_status(m.Orte.Daten())), !mitDaten);
    }
}
