/*
 * Drives complete runs of the set-up on an imitated machine and compares the result, the step
 * names, the recorded system commands and the files left behind with what is expected. Commands
 * such as systemctl or ufw are answered from tables in the Probemaschine, which can also trigger
 * effects, while the accounts are made on a test server reached through the machine's relayed
 * socket. A case prepares the machine first, then builds the set-up from its parts, runs it and
 * inspects both. Where the cases of a test share one server, the accounts must be dropped between
 * them, or a later case would meet those of an earlier one. Failed runs get special care: what
 * they wrote has to be taken back, and a previous service has to come up again.
 */
#include "Einrichtungsprobe.h"
#include "MongoTestServer.h"
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Test::Dateischreiben;
using Ordavin::Kern::Test::Dateitext;
using Ordavin::Kern::Test::EigenerServer;
using Ordavin::Kern::Test::FreierTestport;
using Ordavin::Kern::Test::Probemaschine;
using Ordavin::Kern::Test::Protokollzeit;
using Ordavin::Kern::Test::TemporaererOrdner;
using namespace std::chrono_literals;

// The stored texts use port 27018 and the folder /opt/Ordavin-Datenbank. Real runs have a free
// port and a temporary place, so generated text goes through m.Wie before it is compared with a
// fixture.
std::string Fixture(const std::string& name) {
    return Dateitext(std::string(ORDAVIN_TESTDATEN) + "/datenbankrechner/" + name);
}

// Leaves out success and message, so a comparison shows which steps ran and in which order.
std::vector<std::string> Namen(const std::vector<DatenbankrechnerSchritt>& schritte) {
    std::vector<std::string> namen;
    for (const auto& s : schritte)
        namen.push_back(s.Name);
    return namen;
}

// The order matters beyond this list: other tests cut it by number, with the first 5 ending at the
// accounts and the first 7 at the firewall. A step added in between shifts those cuts.
const std::vector<std::string> Erstlauf = {
    "Ordner anlegen",
    "Datenbankprogramm übernehmen",
    "Dienst einrichten",
    "Dienst starten",
    "Benutzer einrichten",
    "Zugang geschützt ablegen",
    "Firewall für das Praxisnetz öffnen",
    "Nächtliche Sicherung einplanen",
    "Sicherung ausprobieren",
};

// The accounts as the server lists them: name → "role@db" of each role.
std::map<std::string, std::vector<std::string>> Konten(const EigenerServer& server,
                                                       const std::optional<std::string>& benutzer = {},
                                                       const std::optional<std::string>& kennwort = {}) {
    // Without a login this works as long as the server requires none; once it runs with logins the
    // caller has to pass the administrator.
    const auto antwort =
        nlohmann::json::parse(server.Befehl(R"({"usersInfo": 1})", benutzer, kennwort).AlsJson());
    std::map<std::string, std::vector<std::string>> konten;
    for (const auto& konto : antwort.at("users")) {
        // operator[] makes the entry even when the account has no roles, so such an account shows
        // up with an empty list instead of being missed.
        auto& rollen = konten[konto.at("user").get<std::string>()];
        for (const auto& rolle : konto.at("roles"))
            rollen.push_back(rolle.at("role").get<std::string>() + "@" + rolle.at("db").get<std::string>());
        // Sorted so that the order in which the server lists the roles cannot decide a comparison.
        std::sort(rollen.begin(), rollen.end());
    }
    return konten;
}

// A MongoFehler counts as "cannot log in", whatever its cause; a stopped server gives false as
// well. Other exceptions pass through and fail the test.
bool KannAnmelden(const EigenerServer& server, const std::string& benutzer, const std::string& kennwort) {
    try {
        server.Befehl(R"({"connectionStatus": 1})", benutzer, kennwort);
        return true;
    } catch (const Ordavin::Kern::Datenbank::MongoFehler&) {
        return false;
    }
}

// Follows links and starts from a zeroed struct, so a missing file gives 0, which equals none of
// the expected modes. The mask keeps the setuid, setgid and sticky bits, so those would be noticed
// too.
unsigned Modus(const fs::path& datei) {
    struct stat angaben {};
    ::stat(datei.c_str(), &angaben);
    return angaben.st_mode & 07777;
}

} // namespace

TEST(DatenbankrechnerEinrichtung, FirstRunMakesTheMachineAndARefreshKeepsPortAndPasswords) {
    ORDAVIN_BRAUCHT_MONGO();
    Probemaschine m;
    const auto port = FreierTestport();
    // Started without logins, as the first run has to make the first accounts; for the refresh
    // further down the same server is started again with them.
    EigenerServer server(m.Ordner.Pfad() / "server", port);
    ASSERT_TRUE(server.Starten(false)) << "scripts/servers/secantusdb serve did not start";
    ASSERT_TRUE(m.SockelZu(port)) << "scripts/servers/secantusdb relay did not start";
    // The backup has to really take place here, because archive and log line are examined below;
    // other tests are content with an imitated answer.
    m.SicherungWirklichBeantworten();
    // What the server reads when it starts for the accounts: its sockets, no TCP port.
    std::string erststart;
    // The text is caught at the moment of the start, because the run later writes the
    // configuration with the TCP port to the same path and the first version would be lost.
    m.Befehle.Wirkungen["systemctl start ordavin-datenbank.service"] = [&] {
        erststart = Dateitext(m.Orte.Konfiguration());
    };

    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    const auto ergebnis = einrichtung.Ausfuehren(m.Auftrag(port), m.Programm);
    ASSERT_TRUE(ergebnis.Ok) << ergebnis.Fehler.value_or("");
    EXPECT_EQ(ergebnis.Fehler, std::nullopt);
    EXPECT_EQ(Namen(ergebnis.Schritte), Erstlauf);
    for (const auto& schritt : ergebnis.Schritte)
        EXPECT_TRUE(schritt.Ok && !schritt.Meldung) << schritt.Name;
    // The fixture fixes the whole sequence of commands. One command more, one less or a changed
    // order fails here, even if the machine ends up the same.
    EXPECT_EQ(m.Wie(m.Befehle.Text({}), port), Fixture("befehle-erstlauf.txt"));

    // What the machine now holds.
    EXPECT_EQ(Dateitext(m.Orte.Mongod()), Ordavin::Kern::Test::MongodSkript("8.3.17"));
    EXPECT_EQ(Modus(m.Orte.Mongod()), 0755u);
    EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port), Fixture("mongod-27018.cfg"));
    EXPECT_EQ(m.Wie(erststart, port), Fixture("mongod-27018-nur-sockel.cfg"));
    EXPECT_EQ(m.Wie(Dateitext(m.System.Unitordner / "ordavin-datenbank.service"), port),
              Fixture("ordavin-datenbank.service"));
    EXPECT_EQ(m.Wie(Dateitext(m.System.Unitordner / "ordavin-sicherung.timer"), port),
              Fixture("ordavin-sicherung.timer"));
    EXPECT_EQ(m.Wie(Dateitext(m.System.Unitordner / "ordavin-sicherung.service"), port),
              Fixture("ordavin-sicherung.service"));
    EXPECT_EQ(m.Wie(Dateitext(m.Orte.Firewalldatei()), port), Fixture("firewall-zwei-netze.nft"));
    EXPECT_EQ(Dateitext(m.Orte.Sicherungsprogramm()), Dateitext(m.Programm));
    EXPECT_EQ(Modus(m.Orte.Sicherungsprogramm()), 0755u);
    for (const auto& ordner : {m.Orte.Daten(), m.Orte.Protokoll(), m.Orte.Sicherungen()})
        EXPECT_TRUE(fs::is_directory(ordner)) << ordner;
    // The nightly run tried by the last step left its archive and its line.
    const auto sicherungen = [&] {
        // Counts finished archives: for "name.zip.teil" the extension is ".teil", so an archive
        // still being written is left out.
        std::vector<std::string> namen;
        for (const auto& e : fs::directory_iterator(m.Orte.Sicherungen()))
            if (e.path().extension() == ".zip")
                namen.push_back(e.path().filename().string());
        return namen;
    };
    ASSERT_EQ(sicherungen().size(), 1u);
    // regex_match has to cover the whole log, so this also proves that the first run left exactly
    // one line and that it ends with CRLF.
    EXPECT_TRUE(std::regex_match(
        Dateitext(m.Orte.Sicherungsprotokoll()),
        std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} OK ordavin-[-0-9]+\.zip: \d+ Einträge in )"
                   R"(\d+ Sammlungen, \d+ KB\r\n)")))
        << Dateitext(m.Orte.Sicherungsprotokoll());

    // Reads the access back the way a later run does, with the key of this machine. It is checked
    // before use because a file that cannot be opened gives nullopt.
    const auto zugang = DatenbankrechnerEinrichtung::ZugangLesen(m.Orte, m.System);
    ASSERT_TRUE(zugang);
    EXPECT_EQ(Modus(m.Orte.Zugangsdatei()), 0600u);
    const std::regex kennwort("[A-Za-z0-9_-]{32}");
    EXPECT_TRUE(std::regex_match(zugang->AdminKennwort, kennwort));
    EXPECT_TRUE(std::regex_match(zugang->Kennwort, kennwort));
    // The workstations know the second password, so it must not open the administrator account as
    // well.
    EXPECT_NE(zugang->AdminKennwort, zugang->Kennwort);
    EXPECT_EQ(zugang->Port, port);
    EXPECT_EQ(zugang->AdminBenutzer, "ordavin-admin");
    EXPECT_EQ(zugang->Benutzer, "ordavin");
    EXPECT_EQ(zugang->Datenbankname, "ordavin");
    // Another machine's key does not open it.
    Ordavin::Kern::Plattform::Systemorte fremd = m.System;
    // Only the key's place differs from the real machine. The protected byte below is thrown away;
    // protecting it is there so that the attempt fails on a different key and not on an absent
    // one.
    fremd.Rechnerschluessel = m.Ordner.Pfad() / "fremd" / "rechner.schluessel";
    Ordavin::Kern::Plattform::Datenschutz(fremd.Rechnerschluessel,
                                          Ordavin::Kern::Plattform::Datenschutz::Bereich::Rechner)
        .Schuetzen(std::vector<std::uint8_t>{1}, Zugangsentropie);
    EXPECT_EQ(DatenbankrechnerEinrichtung::ZugangLesen(m.Orte, fremd), std::nullopt);

    // The workstation account has rights on its own database alone, while the administrator has
    // root on admin.
    const std::map<std::string, std::vector<std::string>> konten = {
        {"ordavin", {"dbAdmin@ordavin", "readWrite@ordavin"}}, {"ordavin-admin", {"root@admin"}}};
    EXPECT_EQ(Konten(server), konten);

    // The result is compared as a whole, so a field that changes unexpectedly shows up. The steps
    // are taken over from the result because their names, success and missing messages were
    // checked above; the computer's name is left out when the platform gives an empty one.
    DatenbankrechnerErgebnis erwartet;
    erwartet.Ok = true;
    erwartet.Schritte = ergebnis.Schritte;
    const auto rechner = Ordavin::Kern::Plattform::Rechnername();
    erwartet.Rechner = rechner.empty() ? std::nullopt : std::optional(rechner);
    erwartet.Adressen = {"192.168.1.20", "10.10.3.4"};
    erwartet.Port = port;
    erwartet.Benutzer = "ordavin";
    erwartet.Kennwort = zugang->Kennwort;
    erwartet.Version = "8.3.17";
    erwartet.WarSchonDa = false;
    erwartet.Sicherungsordner = m.Orte.Sicherungen();
    EXPECT_EQ(ergebnis, erwartet);

    // The refresh: the server now requires logins, as the first run's configuration says; the system
    // account exists; ufw is active with the rule of the first run.
    server.Anhalten();
    ASSERT_TRUE(server.Starten(true)) << "scripts/servers/secantusdb serve --auth did not start";
    // Cleared so that the second fixture holds the commands of the refresh alone.
    m.Befehle.Zeilen.clear();
    m.Konto = true;
    // With firewall-cmd missing, ufw is the one front end the refresh meets.
    m.Befehle.Fehlend = {"firewall-cmd"};
    m.Befehle.Antworten["ufw status"] = {"Status: active", 0};
    m.Befehle.Antworten["ufw show added"] = {"Added user rules (see 'ufw status' for running firewall):\n"
                                             "ufw allow 22/tcp\n"
                                             "ufw allow proto tcp from 192.168.7.0/24 to any port " +
                                                 std::to_string(port) + " comment 'Ordavin Datenbank'",
                                             0};
    DatenbankrechnerEinrichtung auffrischen(m.Teile());
    // The job names another port on purpose, 27018 or, if the first run happened to get that one,
    // 27019. The refresh has to keep the port of the first run, since the workstations are set to
    // it.
    const auto zweiter = auffrischen.Ausfuehren(m.Auftrag(port == 27018 ? 27019 : 27018), m.Programm);
    ASSERT_TRUE(zweiter.Ok) << zweiter.Fehler.value_or("");
    // Compared with a first run the service is stopped before its program is replaced, and the
    // fourth step refreshes the service instead of setting it up.
    EXPECT_EQ(Namen(zweiter.Schritte),
              (std::vector<std::string>{"Ordner anlegen", "Dienst anhalten", "Datenbankprogramm übernehmen",
                                        "Dienst auffrischen", "Dienst starten", "Benutzer einrichten",
                                        "Zugang geschützt ablegen", "Firewall für das Praxisnetz öffnen",
                                        "Nächtliche Sicherung einplanen", "Sicherung ausprobieren"}));
    EXPECT_EQ(m.Wie(m.Befehle.Text({}), port), Fixture("befehle-auffrischen.txt"));
    EXPECT_TRUE(zweiter.WarSchonDa);
    EXPECT_EQ(zweiter.Port, port);
    EXPECT_EQ(zweiter.Kennwort, zugang->Kennwort);
    EXPECT_EQ(DatenbankrechnerEinrichtung::ZugangLesen(m.Orte, m.System), zugang);
    EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port), Fixture("mongod-27018.cfg"));
    // The workstations keep their login.
    EXPECT_TRUE(KannAnmelden(server, "ordavin", zugang->Kennwort));
    EXPECT_EQ(Konten(server, zugang->AdminBenutzer, zugang->AdminKennwort), konten);
    // The refresh's try of the nightly run logs in with the kept administrator account.
    const auto protokoll = Dateitext(m.Orte.Sicherungsprotokoll());
    // One line from each run: the refresh appends to the log and does not start it anew.
    EXPECT_EQ(std::count(protokoll.begin(), protokoll.end(), '\n'), 2) << protokoll;
    EXPECT_EQ(protokoll.find("FEHLER"), std::string::npos) << protokoll;
}

namespace {

// One case of the set-up's edge cases: what is changed before the run, and what the run must show.
struct Fall {
    std::string Name;
    std::function<void(Probemaschine&, DatenbankrechnerAuftrag&)> Vorbereiten;
    // nullopt means that the run must succeed; otherwise this is the whole message, in which the
    // root folder and the port may stand as placeholders.
    std::optional<std::string> Fehler;
    // The names in order, with the failed step included; for a failed refresh, the attempt to
    // bring back the old service follows it.
    std::vector<std::string> Schritte;
    // Extra checks on the machine and the result; they run after the common ones and may be left
    // empty.
    std::function<void(Probemaschine&, const DatenbankrechnerErgebnis&)> Pruefen = {};
    // How long the run may wait for the server and for the test backup. One second keeps the cases
    // short that are meant to run into the limit; a case whose answer takes longer has to raise
    // it.
    std::chrono::milliseconds Wartegrenze = 1s;
};

// Plays one case from preparation to checks. With serverport the machine's socket leads to a
// running server on that port; without it a free port is taken on which nobody answers, so such a
// run cannot get past the start of the service.
void Durchspielen(const Fall& fall, const std::optional<std::int32_t>& serverport = {}) {
    SCOPED_TRACE(fall.Name);
    Probemaschine m;
    m.Port = serverport.value_or(FreierTestport());
    if (serverport) {
        // ASSERT leaves this function alone, not the calling test, so the remaining cases are
        // still played.
        ASSERT_TRUE(m.SockelZu(*serverport)) << "scripts/servers/secantusdb relay did not start";
    }
    auto auftrag = m.Auftrag(m.Port);
    // The usual answer for the backup comes before the case's own preparation, so a case can
    // replace or erase it.
    m.SicherungBeantworten();
    fall.Vorbereiten(m, auftrag);
    DatenbankrechnerEinrichtung einrichtung(m.Teile(fall.Wartegrenze));
    const auto ergebnis = einrichtung.Ausfuehren(auftrag, m.Programm);
    // "$ROOT" and "$PORT" in the expected message stand for the run's root folder and port.
    const auto fehler = fall.Fehler ? std::optional(Ordavin::Kern::Test::Ersetzt(
                                          Ordavin::Kern::Test::Ersetzt(*fall.Fehler, "$ROOT", m.Orte.Ordner),
                                          "$PORT", std::to_string(m.Port)))
                                    : std::nullopt;
    EXPECT_EQ(ergebnis.Fehler, fehler);
    EXPECT_EQ(ergebnis.Ok, !fehler);
    EXPECT_EQ(Namen(ergebnis.Schritte), fall.Schritte);
    // A run refused before its first step, as with port 80, has a message but no step to compare.
    if (fehler && !ergebnis.Schritte.empty()) {
        // The failed step ends the set-up and carries the message without the run's prefix, and
        // without what the run adds about the previous service.
        const auto fehlgeschlagen = std::find_if(ergebnis.Schritte.begin(), ergebnis.Schritte.end(),
                                                 [](const auto& s) { return !s.Ok; });
        ASSERT_NE(fehlgeschlagen, ergebnis.Schritte.end());
        const std::string vorsatz = "Unerwarteter Fehler: ";
        // From "Unerwarteter Fehler: useradd: No such file or directory" the step keeps the text
        // from "useradd" on. After that, everything from the first empty line is cut off; without
        // one, find gives npos and the text stays whole.
        const auto ohneVorsatz = fehler->starts_with(vorsatz) ? fehler->substr(vorsatz.size()) : *fehler;
        EXPECT_EQ(fehlgeschlagen->Meldung, ohneVorsatz.substr(0, ohneVorsatz.find("\n\n")));
    }
    if (fall.Pruefen)
        fall.Pruefen(m, ergebnis);
}

// The run fails at "systemctl daemon-reload" of step 4: far enough to see the first steps. The failed run
// takes back what it wrote, so the configuration and the firewall ruleset of that moment are kept beside
// the machine ("….gesehen"); the reload that puts the units back goes through.
void BisZumDienst(Probemaschine& m) {
    // The answer holds for this exact command line, whose output and exit code end up in the run's
    // message.
    m.Befehle.Antworten["systemctl daemon-reload"] = {"kaputt", 1};
    // The lambda remembers by its own flag whether it ran before. The first call copies the files
    // and leaves the failure in place; the second erases the failing answer, so that taking back
    // can finish. It holds the machine by reference and is stored inside that same machine.
    m.Befehle.Wirkungen["systemctl daemon-reload"] = [&m, erster = true]() mutable {
        if (!erster) {
            m.Befehle.Antworten.erase("systemctl daemon-reload");
            return;
        }
        erster = false;
        // copy_file throws when its source is missing. So this also demands that configuration and
        // firewall ruleset are written before the units are reloaded.
        for (const auto& datei : {fs::path(m.Orte.Konfiguration()), fs::path(m.Orte.Firewalldatei())})
            fs::copy_file(datei, m.Ordner.Pfad() / (datei.filename().string() + ".gesehen"),
                          fs::copy_options::overwrite_existing);
    };
}

// Reads a copy made by BisZumDienst, so it is of use only in cases that called that function and
// reached the reload.
std::string Gesehen(const Probemaschine& m, const std::string& name) {
    return Dateitext(m.Ordner.Pfad() / (name + ".gesehen"));
}

// The failed step is the last entry, because the run records it before it ends.
const std::vector<std::string> BisDienst = {"Ordner anlegen", "Datenbankprogramm übernehmen",
                                            "Dienst einrichten"};
// Built from the answer above: program, exit code 1 and output "kaputt". The chmod case below
// follows the same pattern with 2 and "nein".
const std::string DienstFehler = "systemctl meldet Fehler 1: kaputt";

} // namespace

TEST(DatenbankrechnerEinrichtung, EdgeCasesBeforeTheServerRuns) {
    // No server answers in these cases, and each run has to fail at the reload of the units at the
    // latest. Rows that want to show a success, such as a permitted port, therefore expect the
    // reload's error and prove their point by what was written before it.
    const std::vector<Fall> faelle = {
        {"port 80",
         [](Probemaschine&, DatenbankrechnerAuftrag& a) { a.Port = 80; },
         "Port 80 geht nicht. Bitte einen Port zwischen 1024 und 65535 wählen.",
         {},
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // The port is checked before anything happens: no command has run and not even the
             // root folder exists.
             EXPECT_TRUE(m.Befehle.Zeilen.empty());
             EXPECT_FALSE(fs::exists(m.Orte.Ordner));
         }},
        {"port 1024 passes the check",
         [](Probemaschine& m, DatenbankrechnerAuftrag& a) {
             // The lower end of the permitted range; together with 65535 below it shows that both
             // ends belong to it.
             a.Port = 1024;
             BisZumDienst(m);
         },
         DienstFehler, BisDienst,
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // Looked up in the kept copy, because the failed run has removed the configuration
             // itself by now.
             EXPECT_NE(Gesehen(m, "mongod.cfg").find("  port: 1024\r\n"), std::string::npos);
             EXPECT_FALSE(fs::exists(m.Orte.Konfiguration())) << "a failed first run leaves none";
         }},
        {"port 65535 passes the check",
         [](Probemaschine& m, DatenbankrechnerAuftrag& a) {
             a.Port = 65535;
             BisZumDienst(m);
         },
         DienstFehler, BisDienst,
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             EXPECT_NE(Gesehen(m, "mongod.cfg").find("  port: 65535\r\n"), std::string::npos);
             EXPECT_FALSE(fs::exists(m.Orte.Konfiguration())) << "a failed first run leaves none";
         }},
        {"with a service the service is stopped first and refreshed",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // The unit file alone makes the run a refresh; there is neither a program nor an
             // access file here.
             Dateischreiben(m.System.Unitordner / "ordavin-datenbank.service", "[Unit]\n");
             BisZumDienst(m);
         },
         DienstFehler + "\n\nDer Datenbankdienst läuft jetzt nicht (keine Antwort auf Port $PORT). Bitte den "
                        "Support anrufen.",
         {"Ordner anlegen", "Dienst anhalten", "Datenbankprogramm übernehmen", "Dienst auffrischen",
          "Bisherigen Dienst wieder starten"},
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             const auto& z = m.Befehle.Zeilen;
             const auto anhalten = std::find(z.begin(), z.end(), "systemctl stop ordavin-datenbank.service");
             ASSERT_NE(anhalten, z.end());
             // Guards the negative indexes below. The three queries have to come before the stop,
             // as is-active would otherwise report the state the run itself brought about, and a
             // failed run would leave the service down.
             ASSERT_GE(anhalten - z.begin(), 4);
             EXPECT_EQ(anhalten[-4], "chmod 0700 " + m.Orte.Sicherungen()) << "the folders first";
             // Then what the failed run has to restore: the service's state and the firewall table.
             EXPECT_EQ(std::vector<std::string>(anhalten - 3, anhalten),
                       (std::vector<std::string>{"systemctl is-enabled ordavin-datenbank.service",
                                                 "systemctl is-active ordavin-datenbank.service",
                                                 "nft list table inet ordavin"}));
             // The unit has its old content again, although the refresh had already reached the
             // reload.
             EXPECT_EQ(Dateitext(m.System.Unitordner / "ordavin-datenbank.service"), "[Unit]\n");
             // The start is attempted, but nobody listens on the port in this test, hence the
             // message that the service does not run.
             EXPECT_EQ(z.back(), "systemctl start ordavin-datenbank.service") << "then back up";
         }},
        {"not root",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) { m.Administrator = false; },
         "Für diesen Schritt braucht Ordavin Administratorrechte. Bitte bei der Abfrage des Systems das "
         "Kennwort "
         "eines Administrators eingeben.",
         {},
         {}},
        {"root folder is a link",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) {
             fs::create_directories(m.Ordner.Pfad() / "anderswo");
             fs::create_directory_symlink(m.Ordner.Pfad() / "anderswo", m.Orte.Ordner);
         },
         "„$ROOT“ ist eine Verknüpfung auf einen anderen Ort. So wird nichts eingerichtet – bitte den "
         "Support "
         "anrufen.",
         {"Ordner anlegen"},
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // A link in place of the root folder ends the run: nothing is written to its target,
             // and no command such as chown or chmod is run on it.
             EXPECT_TRUE(fs::is_empty(m.Ordner.Pfad() / "anderswo"));
             EXPECT_TRUE(m.Befehle.Zeilen.empty());
         }},
        {"data folder is a link",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // Here the link is the data folder inside a real root folder. In contrast to a linked
             // root it does not end the run, and the file behind it shows whether the target was
             // touched.
             Dateischreiben(m.Ordner.Pfad() / "anderswo" / "bleibt", "x");
             fs::create_directories(m.Orte.Ordner);
             fs::create_directory_symlink(m.Ordner.Pfad() / "anderswo", m.Orte.Daten());
             BisZumDienst(m);
         },
         DienstFehler, BisDienst,
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // The link was replaced by an empty folder of the same name, while its target kept
             // its file.
             EXPECT_FALSE(fs::is_symlink(m.Orte.Daten()));
             EXPECT_TRUE(fs::is_directory(m.Orte.Daten()) && fs::is_empty(m.Orte.Daten()));
             EXPECT_EQ(Dateitext(m.Ordner.Pfad() / "anderswo" / "bleibt"), "x");
         }},
        {"a missing command",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) { m.Befehle.Fehlend.push_back("useradd"); },
         "Unerwarteter Fehler: useradd: No such file or directory",
         {"Ordner anlegen"},
         {}},
        {"a required command fails",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // Answers are found by the full command line, so this one fails while the other chmod
             // calls go through.
             m.Befehle.Antworten["chmod 0750 " + m.Orte.Ordner] = {"nein", 2};
         },
         "chmod meldet Fehler 2: nein",
         {"Ordner anlegen"},
         {}},
        {"package missing",
         [](Probemaschine& m, DatenbankrechnerAuftrag& a) {
             // A path at which no package lies, so the run gets through the folders and stops when
             // it wants to take over the program.
             a.Quellpfad = (m.Ordner.Pfad() / "fehlt.tgz").string();
         },
         "Das MongoDB-Paket fehlt. Bitte den Assistenten noch einmal starten.",
         {"Ordner anlegen", "Datenbankprogramm übernehmen"},
         {}},
        {"package with another digest",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) { m.Paket.Sha256 = std::string(64, 'a'); },
         "Das MongoDB-Paket ist nicht das erwartete (Prüfsumme stimmt nicht). Es wird nicht eingerichtet.",
         {"Ordner anlegen", "Datenbankprogramm übernehmen"},
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // The digest is compared before anything is put in place, so a wrong package leaves
             // no program behind.
             EXPECT_FALSE(fs::exists(m.Orte.Mongod()));
         }},
        {"kept program missing",
         [](Probemaschine&, DatenbankrechnerAuftrag& a) { a.Quelle = MongoQuelle::Behalten; },
         "Das eingerichtete Datenbankprogramm fehlt. Bitte den Support anrufen – die Daten bleiben "
         "unverändert.",
         {"Ordner anlegen", "Datenbankprogramm übernehmen"},
         {}},
        {"installed program outside the installed places",
         [](Probemaschine& m, DatenbankrechnerAuftrag& a) {
             // The program exists, but it lies directly in the machine's folder and not in one of
             // the places named by the message, so it counts as not found.
             Dateischreiben(m.Ordner.Pfad() / "mongod", Ordavin::Kern::Test::MongodSkript("8.2.1"));
             a.Quelle = MongoQuelle::Vorhanden;
             a.Quellpfad = (m.Ordner.Pfad() / "mongod").string();
         },
         "Das vorhandene MongoDB-Programm wurde nicht gefunden (erwartet als „/usr/bin/mongod“ oder "
         "„/opt/…/bin/mongod“).",
         {"Ordner anlegen", "Datenbankprogramm übernehmen"},
         {}},
        {"installed program is copied and asked for its version",
         [](Probemaschine& m, DatenbankrechnerAuftrag& a) {
             // Below the machine's folder this matches the pattern /opt/…/bin/mongod, so it is
             // accepted where the program of the case before was not.
             const auto mongod = m.Ordner.Pfad() / "opt" / "mongodb" / "bin" / "mongod";
             Dateischreiben(mongod, Ordavin::Kern::Test::MongodSkript("8.2.1"));
             // The program is a script that gets asked for its version, so it has to be
             // executable.
             fs::permissions(mongod, static_cast<fs::perms>(0755));
             a.Quelle = MongoQuelle::Vorhanden;
             a.Quellpfad = mongod.string();
             BisZumDienst(m);
         },
         DienstFehler, BisDienst,
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             EXPECT_EQ(Dateitext(m.Orte.Mongod()), Ordavin::Kern::Test::MongodSkript("8.2.1"));
             EXPECT_EQ(Modus(m.Orte.Mongod()), 0755u);
         }},
        {"without a card the firewall admits the private ranges",
         [](Probemaschine& m, DatenbankrechnerAuftrag&) {
             m.Karten.clear();
             BisZumDienst(m);
         },
         DienstFehler, BisDienst,
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // Compared with the copy from the moment of the failure, since a failed first run
             // takes its ruleset away again.
             EXPECT_EQ(m.Wie(Gesehen(m, "firewall.nft"), m.Port), Fixture("firewall-ohne-netz.nft"));
         }},
    };
    // No server port is passed on, so every case gets a free port without a listener.
    for (const auto& fall : faelle)
        Durchspielen(fall);
}

TEST(DatenbankrechnerEinrichtung, AServiceThatDoesNotComeUpEndsTheRunWithTheServerLogOrTheOutput) {
    const std::vector<std::string> bisStart = {"Ordner anlegen", "Datenbankprogramm übernehmen",
                                               "Dienst einrichten", "Dienst starten"};
    // The unit's start fails with an exit code; what it printed is the fallback when no server log
    // explains more.
    const auto startFehlt = [](Probemaschine& m) {
        m.Befehle.Antworten["systemctl start ordavin-datenbank.service"] = {"Job failed. See journalctl -xe.",
                                                                            1};
    };
    const auto logSchreiben = [](Probemaschine& m) {
        // Written as an effect of the start, as a server that breaks off would do. Of the two
        // errors the later one, severity F, must be quoted: not the earlier "Frühere Panne", and
        // not the informational lines behind it.
        m.Befehle.Wirkungen["systemctl start ordavin-datenbank.service"] = [&m] {
            Dateischreiben(
                fs::path(m.Orte.Protokoll()) / "mongod.log",
                R"({"t":{"$date":"2026-03-05T02:30:00.000+01:00"},"s":"E","c":"CONTROL","id":1,"msg":"Frühere Panne"})"
                "\n"
                R"({"t":{"$date":"2026-03-05T02:30:01.000+01:00"},"s":"F","c":"STORAGE","id":2,"msg":"Kein Platz auf dem Datenträger"})"
                "\n"
                R"({"t":{"$date":"2026-03-05T02:30:02.000+01:00"},"s":"I","c":"CONTROL","id":3,"msg":"Beenden"})"
                "\n"
                R"({"t":{"$date":"2026-03-05T02:30:03.000+01:00"},"s":"I","c":"CONTROL","id":4,"msg":"Ende"})"
                "\n");
        };
    };
    // The four rows combine a failed start or a missing answer with a log or none. Without a log a
    // failed start quotes the output of systemctl; a missing answer has nothing to quote, so its
    // message ends right after the port and the full stop with a blank.
    const std::vector<Fall> faelle = {
        {"start fails and the log names the last error",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             startFehlt(m);
             logSchreiben(m);
         },
         "Der Datenbankdienst startet nicht. Meldung der Datenbank: Kein Platz auf dem Datenträger",
         bisStart},
        {"start fails without a log", [&](Probemaschine& m, DatenbankrechnerAuftrag&) { startFehlt(m); },
         "Der Datenbankdienst startet nicht. Job failed. See journalctl -xe.", bisStart},
        {"started but no answer within the wait limit",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) { logSchreiben(m); },
         "Der Datenbankdienst antwortet nicht auf Port $PORT. Meldung der Datenbank: Kein Platz auf dem "
         "Datenträger",
         bisStart},
        {"started but no answer and no log", [](Probemaschine&, DatenbankrechnerAuftrag&) {},
         "Der Datenbankdienst antwortet nicht auf Port $PORT. ", bisStart},
    };
    for (const auto& fall : faelle)
        Durchspielen(fall);
}

// One server without logins serves all the cases, and each run reaches it through the relayed
// socket.
TEST(DatenbankrechnerEinrichtung, EdgeCasesAgainstAServerOfItsOwn) {
    ORDAVIN_BRAUCHT_MONGO();
    TemporaererOrdner ordner;
    EigenerServer server(ordner.Pfad(), FreierTestport());
    ASSERT_TRUE(server.Starten(false)) << "scripts/servers/secantusdb serve did not start";
    const auto port = server.Port();
    // Takes away both accounts the set-up makes, so the next case meets a server that looks new.
    // Without this a run that has no access file would stop because accounts exist.
    const auto neuerServer = [&] {
        for (const auto* name : {"ordavin-admin", "ordavin"}) {
            // Dropping an account that is not there gives an error from the server, which is the
            // normal case before the first run and after cases that failed early.
            try {
                server.Befehl(std::string(R"({"dropUser": ")") + name + "\"}");
            } catch (const Ordavin::Kern::Datenbank::MongoFehler&) {
            }
        }
    };
    // Fixed passwords for the access files that some cases write beforehand, so the checks can log
    // in with known values. They differ so that a mix-up of the two accounts would show.
    const std::string adminKennwort(32, 'A');
    const std::string kennwort(32, 'b');
    const std::vector<std::string> erstlauf = Erstlauf;
    // A first run whose firewall fails: the server never opened its port, it stops, and the run takes
    // its service and files back.
    const auto geschlossen = [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
        const auto& z = m.Befehle.Zeilen;
        // The server would open its TCP port with this restart, which a run takes only after the
        // firewall stands.
        EXPECT_EQ(std::count(z.begin(), z.end(), "systemctl restart ordavin-datenbank.service"), 0);
        EXPECT_EQ(std::count(z.begin(), z.end(),
                             "chown -h root:ordavin-datenbank " + m.Orte.Konfiguration() + ".neu"),
                  1)
            << "only the configuration without a TCP port was written";
        ASSERT_GE(z.size(), 4u);
        // The order of taking back: the service is stopped and disabled, then its firewall table
        // goes, and the reload comes last so that systemd forgets the removed units.
        EXPECT_EQ(std::vector<std::string>(z.end() - 4, z.end()),
                  (std::vector<std::string>{"systemctl stop ordavin-datenbank.service",
                                            "systemctl disable ordavin-datenbank.service",
                                            "nft delete table inet ordavin", "systemctl daemon-reload"}));
        for (const auto& datei : {fs::path(m.Orte.Konfiguration()), fs::path(m.Orte.Firewalldatei()),
                                  m.System.Unitordner / "ordavin-datenbank.service"})
            EXPECT_FALSE(fs::exists(datei)) << datei;
    };

    const std::vector<Fall> faelle = {
        {"the access file's port wins over the job's",
         [&](Probemaschine& m, DatenbankrechnerAuftrag& a) {
             // A port that surely differs from the server's, so it is clear below which of the two
             // the run took.
             a.Port = port == 27018 ? 27019 : 27018;
             DatenbankrechnerZugang zugang;
             zugang.Port = port;
             zugang.AdminKennwort = adminKennwort;
             zugang.Kennwort = kennwort;
             fs::create_directories(m.Orte.Ordner);
             // Written with the key of this machine, since the run could not open the file
             // otherwise.
             DatenbankrechnerZugang::Schreiben(
                 zugang, m.Orte.Zugangsdatei(),
                 Ordavin::Kern::Plattform::Datenschutz(
                     m.System.Rechnerschluessel, Ordavin::Kern::Plattform::Datenschutz::Bereich::Rechner));
         },
         std::nullopt, erstlauf,
         [&](Probemaschine& m, const DatenbankrechnerErgebnis& e) {
             // The access file alone makes this an earlier set-up, although the steps are those of
             // a first run because there is no unit file yet.
             EXPECT_TRUE(e.WarSchonDa);
             EXPECT_EQ(e.Port, port);
             EXPECT_EQ(e.Kennwort, kennwort);
             EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port), Fixture("mongod-27018.cfg"));
             EXPECT_EQ(m.Wie(Dateitext(m.Orte.Firewalldatei()), port), Fixture("firewall-zwei-netze.nft"));
             EXPECT_EQ(DatenbankrechnerEinrichtung::ZugangLesen(m.Orte, m.System)->AdminKennwort,
                       adminKennwort);
             // The server had no accounts, so the run must have made them with the passwords from
             // the file and not with new ones.
             EXPECT_TRUE(KannAnmelden(server, "ordavin-admin", adminKennwort));
             EXPECT_TRUE(KannAnmelden(server, "ordavin", kennwort));
         }},
        {"start reported failed but the port answers",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // systemctl reports a failure, but the server answers. What counts is the answer, so
             // the run goes on to its end.
             m.Befehle.Antworten["systemctl start ordavin-datenbank.service"] = {"Job failed.", 1};
         },
         std::nullopt,
         erstlauf,
         {}},
        {"an existing workstation account is kept",
         [&](Probemaschine&, DatenbankrechnerAuftrag&) {
             // This account has a password and a role that the set-up would not give it, so the
             // check can tell a kept account from a rewritten one.
             server.Befehl(
                 R"({"createUser": "ordavin", "pwd": "vorher", "roles": [{"role": "read", "db": "ordavin"}]})");
         },
         std::nullopt, erstlauf,
         [&](Probemaschine&, const DatenbankrechnerErgebnis&) {
             EXPECT_TRUE(KannAnmelden(server, "ordavin", "vorher"));
             // The role stays at read as well; the run does not raise the rights of an account it
             // finds.
             EXPECT_EQ(Konten(server).at("ordavin"), std::vector<std::string>{"read@ordavin"});
         }},
        {"a failure line in the backup log from before the test does not count",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // One minute old and therefore from before this run's backup test. If it counted, the
             // run would fail with "Alte Panne".
             Dateischreiben(m.Orte.Sicherungsprotokoll(),
                            Protokollzeit(std::chrono::system_clock::now() - 1min) + " FEHLER Alte Panne\n");
             // The archive comes a moment after the start, so the log is looked at first.
             m.Befehle.Wirkungen["systemctl start --no-block ordavin-sicherung.service"] = [&m] {
                 // Plays the backup in the background and finishes after 700 ms, well inside the 5
                 // s of this case. The archive gets its final name by a rename, so the waiting run
                 // cannot see a half-written one. The thread has its own copy of the folder path
                 // and needs nothing of the machine.
                 std::thread([ordner = fs::path(m.Orte.Sicherungen())] {
                     std::this_thread::sleep_for(700ms);
                     Dateischreiben(ordner / "ordavin-2026-03-05-023000.zip.teil", "PK");
                     fs::rename(ordner / "ordavin-2026-03-05-023000.zip.teil",
                                ordner / "ordavin-2026-03-05-023000.zip");
                 }).detach();
             };
         },
         std::nullopt,
         erstlauf,
         {},
         5s},
        {"a failure line of the test backup fails at once",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // The limit of this case is 60 s, while the loop below allows 20 s. So the run has to
             // stop at the failure line and may not wait for an archive until the limit.
             m.SicherungBeantworten("Keine Verbindung zur Datenbank (Port 27018).");
         },
         "Die Sicherung lief nicht durch: Keine Verbindung zur Datenbank (Port 27018).", erstlauf,
         [](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // The accounts exist on the server by now. Without this file a second attempt could
             // not log in and would stop for good.
             EXPECT_TRUE(fs::exists(m.Orte.Zugangsdatei()));
         },
         60s},
        {"no test backup within the wait limit",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // Starting the backup now has no effect: neither an archive nor a log line appears.
             // The run waits the one second of the default limit; the 90 seconds are part of the
             // message's fixed wording.
             m.Befehle.Wirkungen.erase("systemctl start --no-block ordavin-sicherung.service");
         },
         "Die nächtliche Sicherung ließ sich nicht ausprobieren (keine Sicherung nach 90 Sekunden). "
         "Bitte den Support anrufen, damit die Sicherung geprüft wird.",
         erstlauf,
         {}},
        {"ufw without a known subnet admits the private ranges, never everything",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // No network card means no subnet to derive a rule from, and with firewall-cmd
             // missing ufw is left as the front end.
             m.Karten.clear();
             m.Befehle.Fehlend = {"firewall-cmd"};
             m.Befehle.Antworten["ufw status"] = {"Status: active\n\nTo Action From", 0};
         },
         std::nullopt, erstlauf,
         [&](Probemaschine& m, const DatenbankrechnerErgebnis& e) {
             EXPECT_TRUE(e.Adressen.empty());
             const auto text = m.Wie(m.Befehle.Text({}), port);
             const std::string erwartet =
                 "ufw status\n"
                 "ufw show added\n"
                 "ufw allow proto tcp from 10.0.0.0/8 to any port 27018 comment 'Ordavin Datenbank'\n"
                 "ufw allow proto tcp from 172.16.0.0/12 to any port 27018 comment 'Ordavin Datenbank'\n"
                 "ufw allow proto tcp from 192.168.0.0/16 to any port 27018 comment 'Ordavin Datenbank'\n"
                 "firewall-cmd --state\n";
             // The commands must follow one another without a gap. The rules already there are
             // listed before new ones are added, and firewalld is still asked after ufw was
             // served.
             EXPECT_NE(text.find(erwartet), std::string::npos) << text;
             EXPECT_EQ(m.Wie(Dateitext(m.Orte.Firewalldatei()), port), Fixture("firewall-ohne-netz.nft"));
         }},
        {"a refresh with a wrong package brings the previous server back with its folders as they were",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // A unit file and an old program make this a refresh. The wrong digest stops it after
             // the service has been halted, which is the moment when the old server has to come
             // back.
             Dateischreiben(m.System.Unitordner / "ordavin-datenbank.service", "[Unit]\n");
             Dateischreiben(m.Orte.Mongod(), "alt");
             m.Paket.Sha256 = std::string(64, 'a');
             DatenbankrechnerZugang zugang;
             zugang.Port = port;
             zugang.AdminKennwort = adminKennwort;
             zugang.Kennwort = kennwort;
             // The access file tells the run that the server has its accounts. That is why it may
             // come back with its TCP port; the next case differs in lacking this file.
             DatenbankrechnerZugang::Schreiben(
                 zugang, m.Orte.Zugangsdatei(),
                 Ordavin::Kern::Plattform::Datenschutz(
                     m.System.Rechnerschluessel, Ordavin::Kern::Plattform::Datenschutz::Bereich::Rechner));
         },
         "Das MongoDB-Paket ist nicht das erwartete (Prüfsumme stimmt nicht). Es wird nicht eingerichtet.\n\n"
         "Der bisherige Datenbankdienst läuft wieder; die Arbeitsplätze arbeiten weiter wie bisher.",
         {"Ordner anlegen", "Dienst anhalten", "Datenbankprogramm übernehmen",
          "Bisherigen Dienst wieder starten"},
         [&](Probemaschine& m, const DatenbankrechnerErgebnis& e) {
             // The run failed, yet its last step, bringing back the old service, succeeded.
             EXPECT_TRUE(e.Schritte.back().Ok);
             EXPECT_EQ(Dateitext(m.Orte.Mongod()), "alt");
             // The server reads its folders and its whole configuration again, port open.
             const auto text = m.Wie(m.Befehle.Text({}), port);
             // The service account has to get into this folder to read its configuration. Closing
             // it to root alone, even for a moment before a failure, would keep the old server
             // from starting.
             EXPECT_EQ(text.find("chmod 0700 /opt/Ordavin-Datenbank\n"), std::string::npos) << text;
             EXPECT_EQ(text.find("chown -h root:root /opt/Ordavin-Datenbank\n"), std::string::npos) << text;
             EXPECT_NE(text.find("chown -h root:ordavin-datenbank /opt/Ordavin-Datenbank\n"
                                 "chmod 0750 /opt/Ordavin-Datenbank\n"),
                       std::string::npos)
                 << text;
             // Stopped, the service dropped its table; it loads it again at its start.
             EXPECT_TRUE(
                 text.ends_with("systemctl stop ordavin-datenbank.service\n"
                                "nft delete table inet ordavin\n"
                                "chown -h root:ordavin-datenbank /opt/Ordavin-Datenbank/mongod.cfg.neu\n"
                                "systemctl start ordavin-datenbank.service\n"))
                 << text;
             // The configuration is written anew for the kept port and is not the one from a run
             // on the socket alone.
             EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port), Fixture("mongod-27018.cfg"));
         }},
        {"a failed refresh of a server that never got its accounts brings it back without its TCP port",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             Dateischreiben(m.System.Unitordner / "ordavin-datenbank.service", "[Unit]\n");
             Dateischreiben(m.Orte.Mongod(), "alt");
             // The same failure as in the case before, but no access file was written, so the run
             // has to assume a server without accounts.
             m.Paket.Sha256 = std::string(64, 'a');
         },
         "Das MongoDB-Paket ist nicht das erwartete (Prüfsumme stimmt nicht). Es wird nicht eingerichtet.\n\n"
         "Der bisherige Datenbankdienst läuft wieder; die Arbeitsplätze arbeiten weiter wie bisher.",
         {"Ordner anlegen", "Dienst anhalten", "Datenbankprogramm übernehmen",
          "Bisherigen Dienst wieder starten"},
         [&](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             // Without an account any local program could make the first one over the port.
             EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port),
                       Fixture("mongod-27018-nur-sockel.cfg"));
         }},
        {"without nft the firewall fails closed: the server stops and never opens its port",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) { m.Befehle.Fehlend.push_back("nft"); },
         "Die Firewall ließ sich nicht einrichten (nft: No such file or directory). Der Datenbankdienst ist "
         "angehalten, damit er nicht ungeschützt im Netz erreichbar ist. Bitte den Support anrufen.",
         std::vector<std::string>(erstlauf.begin(), erstlauf.begin() + 7), geschlossen},
        {"an active ufw that refuses the rule fails closed as well",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // ufw is active and reachable but refuses the rule for the first network. Although
             // nft works in this case, the run must not settle for half a firewall.
             m.Befehle.Fehlend = {"firewall-cmd"};
             m.Befehle.Antworten["ufw status"] = {"Status: active", 0};
             m.Befehle.Antworten["ufw allow proto tcp from 192.168.1.0/24 to any port " +
                                 std::to_string(port) + " comment 'Ordavin Datenbank'"] = {
                 "ERROR: problem running iptables", 1};
         },
         "Die Firewall ließ sich nicht einrichten (ufw meldet Fehler 1: ERROR: problem running iptables). "
         "Der "
         "Datenbankdienst ist angehalten, damit er nicht ungeschützt im Netz erreichbar ist. Bitte den "
         "Support "
         "anrufen.",
         std::vector<std::string>(erstlauf.begin(), erstlauf.begin() + 7), geschlossen},
        {"firewalld gets rich rules for the subnets, and those of an earlier run go",
         [&](Probemaschine& m, DatenbankrechnerAuftrag&) {
             // The counterpart of the ufw cases: ufw is missing and firewalld reports that it
             // runs.
             m.Befehle.Fehlend = {"ufw"};
             m.Befehle.Antworten["firewall-cmd --state"] = {"running", 0};
             // Two rules of a network the machine is no longer in. The one for the database port
             // comes from an earlier run and goes; the one for port 22 belongs to somebody else
             // and must stay.
             m.Befehle.Antworten["firewall-cmd --permanent --list-rich-rules"] = {
                 "rule family=\"ipv4\" source address=\"192.168.7.0/24\" port port=\"" +
                     std::to_string(port) +
                     "\" protocol=\"tcp\" accept\n"
                     "rule family=\"ipv4\" source address=\"192.168.7.0/24\" port port=\"22\" "
                     "protocol=\"tcp\" accept",
                 0};
         },
         std::nullopt, erstlauf,
         [&](Probemaschine& m, const DatenbankrechnerErgebnis&) {
             const auto text = m.Wie(m.Befehle.Text({}), port);
             // Permanent changes to firewalld take effect with a reload, so that has to come after
             // the old rule is removed and both subnets are added. The old rule must match letter
             // for letter to be removed.
             const std::string erwartet = "ufw status\n"
                                          "firewall-cmd --state\n"
                                          "firewall-cmd --permanent --list-rich-rules\n"
                                          "firewall-cmd --permanent '--remove-rich-rule=rule family=\"ipv4\" "
                                          "source address=\"192.168.7.0/24\" "
                                          "port port=\"27018\" protocol=\"tcp\" accept'\n"
                                          "firewall-cmd --permanent '--add-rich-rule=rule family=\"ipv4\" "
                                          "source address=\"192.168.1.0/24\" "
                                          "port port=\"27018\" protocol=\"tcp\" accept'\n"
                                          "firewall-cmd --permanent '--add-rich-rule=rule family=\"ipv4\" "
                                          "source address=\"10.10.0.0/16\" "
                                          "port port=\"27018\" protocol=\"tcp\" accept'\n"
                                          "firewall-cmd --reload\n";
             EXPECT_NE(text.find(erwartet), std::string::npos) << text;
         }},
    };
    for (const auto& fall : faelle) {
        // Before the run, so that even a case that ended early cannot influence the next one.
        neuerServer();
        const auto anfang = std::chrono::steady_clock::now();
        Durchspielen(fall, port);
        // An upper bound for the whole case, which catches a run that waits for a limit where it
        // should have given up or gone on at once.
        EXPECT_LT(std::chrono::steady_clock::now() - anfang, 20s) << fall.Name;
    }
}

TEST(DatenbankrechnerEinrichtung, AccountsOnTheServerWithoutAnAccessFileStopTheRun) {
    ORDAVIN_BRAUCHT_MONGO();
    // The shared test server, which requires logins and already has accounts, in contrast to the
    // servers the other tests start for themselves.
    const auto angaben = Ordavin::Test::TestAngaben();
    Probemaschine m;
    ASSERT_TRUE(m.SockelZu(angaben.Port)) << "scripts/servers/secantusdb relay did not start";
    m.SicherungBeantworten();
    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    const std::string meldung = "Die Datenbank auf diesem Rechner hat schon Benutzer, aber ihr Zugang fehlt "
                                "(zugang.dat). Bitte den Support anrufen – die Daten bleiben unverändert.";
    try {
        // Einrichten throws, where Ausfuehren turns a failure into a result. The exception is
        // wanted here because it carries the cause, which is examined below.
        einrichtung.Einrichten(m.Auftrag(angaben.Port), m.Programm);
        FAIL() << "the run went through";
    } catch (const DatenbankrechnerFehler& fehler) {
        EXPECT_EQ(fehler.what(), meldung);
        // A server that requires logins refuses the first account as unauthorised (13).
        try {
            // Rethrowing is the way to get at the type of a stored exception. Were the cause
            // something other than a MongoFehler, it would leave the test and fail it.
            std::rethrow_exception(fehler.Ursache());
        } catch (const Ordavin::Kern::Datenbank::MongoFehler& ursache) {
            EXPECT_EQ(ursache.Domaene(), static_cast<std::uint32_t>(MONGOC_ERROR_SERVER));
            EXPECT_EQ(ursache.Code(), 13u);
        }
    }
    const std::vector<std::string> bisBenutzer(Erstlauf.begin(), Erstlauf.begin() + 5);
    // The run ends in the fifth step, with the accounts, before anything is stored or opened in
    // the firewall.
    EXPECT_EQ(Namen(einrichtung.Schritte()), bisBenutzer);
    EXPECT_EQ(einrichtung.Schritte().back().Meldung, meldung);
    // A file written now would hold passwords the server does not know, and a later run would take
    // them for the valid ones.
    EXPECT_FALSE(fs::exists(m.Orte.Zugangsdatei()));
}

namespace {

// The set-up of an earlier run, as a refresh finds it: units, firewall file and configuration with bytes
// of their own, and, when it runs, its service and timer enabled and running with the table its service
// loaded.
void Vorherige(Probemaschine& m, bool laeuft) {
    // Each file has a content the set-up would not write itself, so one that was overwritten and
    // not restored stands out in the comparison.
    Dateischreiben(m.System.Unitordner / "ordavin-datenbank.service", "[Unit]\nDescription=vorher\n");
    Dateischreiben(m.System.Unitordner / "ordavin-sicherung.timer", "[Timer]\n# vorher\n");
    Dateischreiben(m.System.Unitordner / "ordavin-sicherung.service", "[Service]\n# vorher\n");
    Dateischreiben(m.Orte.Firewalldatei(), "table inet ordavin {\n\t# vorher\n}\n");
    Dateischreiben(m.Orte.Konfiguration(), "# vorher\r\n");
    // A mode set on purpose, so that restoring the bytes alone is not enough.
    fs::permissions(m.Orte.Konfiguration(), static_cast<fs::perms>(0640));
    // The pair says whether the unit is enabled and whether it runs. A stopped service has no
    // firewall table, since loading it belongs to its start.
    m.Nachbild.Units["ordavin-datenbank.service"] = {laeuft, laeuft};
    m.Nachbild.Units["ordavin-sicherung.timer"] = {laeuft, laeuft};
    if (laeuft)
        m.Nachbild.Tabelle = "table inet ordavin {\n\t# vorher\n}";
}

// One step longer than a first run because of "Dienst anhalten" in second place. From there on
// every number is one higher: the firewall is step 8 here and step 7 there.
const std::vector<std::string> Auffrischen = {"Ordner anlegen",
                                              "Dienst anhalten",
                                              "Datenbankprogramm übernehmen",
                                              "Dienst auffrischen",
                                              "Dienst starten",
                                              "Benutzer einrichten",
                                              "Zugang geschützt ablegen",
                                              "Firewall für das Praxisnetz öffnen",
                                              "Nächtliche Sicherung einplanen",
                                              "Sicherung ausprobieren"};

// The first anzahl names, followed by dazu if it is given, for the step that brings back the old
// service. anzahl is not checked and must not exceed the length of the list.
std::vector<std::string> Bis(const std::vector<std::string>& schritte, std::size_t anzahl,
                             std::optional<std::string> dazu = {}) {
    std::vector<std::string> namen(schritte.begin(), schritte.begin() + anzahl);
    if (dazu)
        namen.push_back(*dazu);
    return namen;
}

} // namespace

TEST(DatenbankrechnerEinrichtung, AFailedRunLeavesTheMachineAsItFoundIt) {
    ORDAVIN_BRAUCHT_MONGO();
    TemporaererOrdner ordner;
    EigenerServer server(ordner.Pfad(), FreierTestport());
    ASSERT_TRUE(server.Starten(false)) << "scripts/servers/secantusdb serve did not start";
    const auto port = server.Port();
    const std::string wieder = "Bisherigen Dienst wieder starten";
    const std::string laeuftWieder =
        "\n\nDer bisherige Datenbankdienst läuft wieder; die Arbeitsplätze arbeiten weiter wie bisher.";
    // The rule for the second of the machine's two networks; refusing exactly this one leaves a
    // run with the first rule already added.
    const std::string ufwRegel = "allow proto tcp from 10.10.0.0/16 to any port " + std::to_string(port) +
                                 " comment 'Ordavin Datenbank'";
    // A rule from an earlier run for a network the machine is not in now. A refresh removes it, so
    // a failed one has to put it back.
    const std::string alteUfwRegel = "allow proto tcp from 192.168.7.0/24 to any port " +
                                     std::to_string(port) + " comment 'Ordavin Datenbank'";
    const std::string alteReicheRegel =
        "rule family=\"ipv4\" source address=\"192.168.7.0/24\" port port=\"" + std::to_string(port) +
        "\" protocol=\"tcp\" accept";

    // Hides the struct of the same name above for this test. The message is not optional, as every
    // case here has to fail.
    struct Fall {
        std::string Name;
        std::function<void(Probemaschine&)> Vorbereiten;
        std::string Fehler;
        std::vector<std::string> Schritte;
        /// The previous server runs again: it has the configuration of its port, not its old bytes.
        bool LaeuftWieder = false;
    };
    const std::vector<Fall> faelle = {
        {"first run, the units do not reload", [](Probemaschine& m) { BisZumDienst(m); }, DienstFehler,
         BisDienst},
        {"first run, ufw refuses the second network's rule after the first",
         [&](Probemaschine& m) {
             // The rule for the first network is in place when the second is refused. Afterwards
             // the list must hold the foreign rule for port 22 and nothing else.
             m.Nachbild.UfwAktiv = true;
             m.Nachbild.Ufw = {"allow 22/tcp"};
             m.Befehle.Antworten["ufw " + ufwRegel] = {"ERROR: problem running iptables", 1};
         },
         "Die Firewall ließ sich nicht einrichten (ufw meldet Fehler 1: ERROR: problem running iptables). "
         "Der "
         "Datenbankdienst ist angehalten, damit er nicht ungeschützt im Netz erreichbar ist. Bitte den "
         "Support "
         "anrufen.",
         Bis(Erstlauf, 7)},
        {"first run, the test backup fails",
         [](Probemaschine& m) { m.SicherungBeantworten("Keine Verbindung zur Datenbank."); },
         "Die Sicherung lief nicht durch: Keine Verbindung zur Datenbank.", Erstlauf},
        {"refresh of a running server, the timer cannot be enabled; the earlier ufw and firewalld rules "
         "return",
         [&](Probemaschine& m) {
             // Both firewall front ends are active and hold an old rule. The timer is enabled
             // after the firewall step, so by the time it fails the old rules have been exchanged
             // and must all come back.
             Vorherige(m, true);
             m.Nachbild.UfwAktiv = true;
             m.Nachbild.Ufw = {"allow 22/tcp", alteUfwRegel};
             m.Nachbild.FirewalldAktiv = true;
             m.Nachbild.ReicheRegeln = {alteReicheRegel};
             m.Befehle.Antworten["systemctl enable --now ordavin-sicherung.timer"] = {"Unit file is masked.",
                                                                                      1};
         },
         "systemctl meldet Fehler 1: Unit file is masked." + laeuftWieder, Bis(Auffrischen, 9, wieder), true},
        {"refresh of a running server, the test backup fails",
         [](Probemaschine& m) {
             // Fails in the last step, when everything has been exchanged already, so this case
             // has the most to take back.
             Vorherige(m, true);
             m.SicherungBeantworten("Keine Verbindung zur Datenbank.");
         },
         "Die Sicherung lief nicht durch: Keine Verbindung zur Datenbank." + laeuftWieder,
         Bis(Auffrischen, 10, wieder), true},
        {"refresh of a stopped, disabled server, the units do not reload: it stays so, its files as they "
         "were",
         [](Probemaschine& m) {
             // The service was neither running nor enabled, so a failed refresh must not start it:
             // the expected steps end with the fourth, with no restart of the old service behind
             // it.
             Vorherige(m, false);
             BisZumDienst(m);
         },
         DienstFehler, Bis(Auffrischen, 4)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        // The cases share the server, and a run without an access file would stop at accounts left
        // by the case before.
        for (const auto* name : {"ordavin-admin", "ordavin"}) {
            try {
                server.Befehl(std::string(R"({"dropUser": ")") + name + "\"}");
            } catch (const Ordavin::Kern::Datenbank::MongoFehler&) {
            }
        }
        Probemaschine m;
        ASSERT_TRUE(m.SockelZu(port)) << "scripts/servers/secantusdb relay did not start";
        m.SicherungBeantworten();
        // The imitation of units and firewall has to be there before the case fills it with its
        // starting state.
        m.SystemNachbilden();
        fall.Vorbereiten(m);
        // Taken after the preparation and right before the run. A case whose server comes back
        // passes false, because its configuration is written anew and is compared with the fixture
        // below instead.
        const auto vorher = m.Stand(!fall.LaeuftWieder);

        DatenbankrechnerEinrichtung einrichtung(m.Teile());
        const auto ergebnis = einrichtung.Ausfuehren(m.Auftrag(port), m.Programm);
        EXPECT_FALSE(ergebnis.Ok);
        EXPECT_EQ(ergebnis.Fehler, Ordavin::Kern::Test::Ersetzt(fall.Fehler, "$PORT", std::to_string(port)));
        EXPECT_EQ(Namen(ergebnis.Schritte), fall.Schritte);
        // The main check: units and their states, firewall and files equal the state before,
        // although the run got as far as its failing step.
        EXPECT_EQ(m.Stand(!fall.LaeuftWieder), vorher);
        if (fall.LaeuftWieder) {
            EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port), Fixture("mongod-27018.cfg"));
        }
        // The data stay: a later run finds the access of the accounts it made.
        if (fall.Schritte.size() > 7) {
            EXPECT_TRUE(fs::exists(m.Orte.Zugangsdatei()));
        }
    }
}

TEST(DatenbankrechnerEinrichtung, AListenerOfAnotherAccountOnThePortFailsTheRunAndReceivesNothing) {
    ORDAVIN_BRAUCHT_MONGO();
    // A listener of root or of the service's own account could not stand for a stranger, so a
    // second local account is needed, and making one takes root.
    const Ordavin::Kern::Test::Fremdkonto fremd;
    if (!fremd.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    struct Fall {
        std::string Name;
        int Familie;
        bool Auffrischen;
    };
    const std::vector<Fall> faelle = {
        {"127.0.0.1, first run", AF_INET, false},
        {"::1, first run", AF_INET6, false},
        {"127.0.0.1, refresh of a running server", AF_INET, true},
        {"::1, refresh of a running server", AF_INET6, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Probemaschine m;
        // The stranger gets this port, while the real server listens on another one and is reached
        // through the socket for this port.
        const auto port = FreierTestport();
        // The server of the set-up is reachable only through its socket; the port belongs to the stranger.
        EigenerServer server(m.Ordner.Pfad() / "server", FreierTestport());
        ASSERT_TRUE(server.Starten(false)) << "scripts/servers/secantusdb serve did not start";
        ASSERT_TRUE(m.SockelZu(port, server.Port())) << "scripts/servers/secantusdb relay did not start";
        // It listens before the run starts, so the run finds the port taken from the beginning.
        Ordavin::Kern::Test::FremderLauscher lauscher(fremd.Uid(), port, fall.Familie);
        if (!lauscher.Lauscht()) {
            EXPECT_EQ(fall.Familie, AF_INET6) << "no listener on 127.0.0.1";
            std::cout << "[  SKIPPED ] " << fall.Name << ": this machine has no ::1\n";
            continue;
        }
        m.SicherungBeantworten();
        m.SystemNachbilden();
        if (fall.Auffrischen)
            Vorherige(m, true);
        // For a refresh the configuration is left out of the comparison, since the run writes it
        // anew when it tries to bring the old server back.
        const auto vorher = m.Stand(!fall.Auffrischen);

        DatenbankrechnerEinrichtung einrichtung(m.Teile());
        const auto ergebnis = einrichtung.Ausfuehren(m.Auftrag(port), m.Programm);
        // The message names the account that holds the port, so the user knows whose program has
        // to be ended.
        const std::string belegt =
            "Port " + std::to_string(port) + " hält ein Programm des Benutzers „" + fremd.Name() + "“";
        std::string meldung = "Der Datenbankdienst startet nicht. " + belegt +
                              ". Bitte dieses Programm beenden und die Einrichtung noch einmal starten.";
        // The run gets through the accounts and the access file over the socket and fails in the
        // firewall step, after which the TCP port would have been opened.
        auto schritte = Bis(Erstlauf, 7);
        if (fall.Auffrischen) {
            // The previous server comes back, but never onto a port another account holds.
            meldung +=
                "\n\nDer Datenbankdienst läuft jetzt nicht (" + belegt + "). Bitte den Support anrufen.";
            schritte = Bis(Auffrischen, 8, "Bisherigen Dienst wieder starten");
        }
        EXPECT_FALSE(ergebnis.Ok);
        EXPECT_EQ(ergebnis.Fehler, meldung);
        EXPECT_EQ(Namen(ergebnis.Schritte), schritte);
        // Units, their states, the firewall and the files are as the run found them: a first run leaves
        // no service that would come up on its socket alone at the next start of the computer.
        EXPECT_EQ(m.Stand(!fall.Auffrischen), vorher);
        // The restart is what would make the server take the configuration with the TCP port, so
        // its absence shows that the run stopped before it.
        EXPECT_EQ(std::count(m.Befehle.Zeilen.begin(), m.Befehle.Zeilen.end(),
                             "systemctl restart ordavin-datenbank.service"),
                  0)
            << "the server never opened its TCP port";
        // Not one byte may arrive, not even the driver's greeting: the owner of the port has to be
        // found out before a connection is made, as a login sent there would go to the stranger.
        EXPECT_EQ(lauscher.Empfangen(), "") << "the stranger received a byte of the set-up";
    }
}
