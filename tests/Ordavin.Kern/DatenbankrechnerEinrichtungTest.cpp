#include "Einrichtungsprobe.h"
#include "MongoTestServer.h"
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <gtest/gtest.h>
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

std::string Fixture(const std::string& name) {
    return Dateitext(std::string(ORDAVIN_TESTDATEN) + "/datenbankrechner/" + name);
}

std::vector<std::string> Namen(const std::vector<DatenbankrechnerSchritt>& schritte) {
    std::vector<std::string> namen;
    for (const auto& s : schritte)
        namen.push_back(s.Name);
    return namen;
}

const std::vector<std::string> Erstlauf = {
    "Ordner anlegen",         "Datenbankprogramm übernehmen",       "Dienst einrichten",
    "Dienst starten",         "Benutzer einrichten",                "Zugang geschützt ablegen",
    "Firewall für das Praxisnetz öffnen", "Nächtliche Sicherung einplanen", "Sicherung ausprobieren",
};

// The accounts as the server lists them: name → "role@db" of each role.
std::map<std::string, std::vector<std::string>> Konten(const EigenerServer& server,
                                                       const std::optional<std::string>& benutzer = {},
                                                       const std::optional<std::string>& kennwort = {}) {
    const auto antwort = nlohmann::json::parse(
        server.Befehl(R"({"usersInfo": 1})", benutzer, kennwort).AlsJson());
    std::map<std::string, std::vector<std::string>> konten;
    for (const auto& konto : antwort.at("users")) {
        auto& rollen = konten[konto.at("user").get<std::string>()];
        for (const auto& rolle : konto.at("roles"))
            rollen.push_back(rolle.at("role").get<std::string>() + "@" + rolle.at("db").get<std::string>());
        std::sort(rollen.begin(), rollen.end());
    }
    return konten;
}

bool KannAnmelden(const EigenerServer& server, const std::string& benutzer, const std::string& kennwort) {
    try {
        server.Befehl(R"({"connectionStatus": 1})", benutzer, kennwort);
        return true;
    } catch (const Ordavin::Kern::Datenbank::MongoFehler&) {
        return false;
    }
}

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
    EigenerServer server(m.Ordner.Pfad() / "server", port);
    ASSERT_TRUE(server.Starten(false)) << "scripts/servers/secantusdb serve did not start";
    m.SicherungBeantworten();

    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    const auto ergebnis = einrichtung.Ausfuehren(m.Auftrag(port), m.Programm);
    ASSERT_TRUE(ergebnis.Ok) << ergebnis.Fehler.value_or("");
    EXPECT_EQ(ergebnis.Fehler, std::nullopt);
    EXPECT_EQ(Namen(ergebnis.Schritte), Erstlauf);
    for (const auto& schritt : ergebnis.Schritte)
        EXPECT_TRUE(schritt.Ok && !schritt.Meldung) << schritt.Name;
    EXPECT_EQ(m.Wie(m.Befehle.Text({}), port), Fixture("befehle-erstlauf.txt"));

    // What the machine now holds.
    EXPECT_EQ(Dateitext(m.Orte.Mongod()), Ordavin::Kern::Test::MongodSkript("8.3.17"));
    EXPECT_EQ(Modus(m.Orte.Mongod()), 0755u);
    EXPECT_EQ(m.Wie(Dateitext(m.Orte.Konfiguration()), port), Fixture("mongod-27018.cfg"));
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

    const auto zugang = DatenbankrechnerEinrichtung::ZugangLesen(m.Orte, m.System);
    ASSERT_TRUE(zugang);
    EXPECT_EQ(Modus(m.Orte.Zugangsdatei()), 0600u);
    const std::regex kennwort("[A-Za-z0-9_-]{32}");
    EXPECT_TRUE(std::regex_match(zugang->AdminKennwort, kennwort));
    EXPECT_TRUE(std::regex_match(zugang->Kennwort, kennwort));
    EXPECT_NE(zugang->AdminKennwort, zugang->Kennwort);
    EXPECT_EQ(zugang->Port, port);
    EXPECT_EQ(zugang->AdminBenutzer, "ordavin-admin");
    EXPECT_EQ(zugang->Benutzer, "ordavin");
    EXPECT_EQ(zugang->Datenbankname, "ordavin");
    // Another machine's key does not open it.
    Ordavin::Kern::Plattform::Systemorte fremd = m.System;
    fremd.Rechnerschluessel = m.Ordner.Pfad() / "fremd" / "rechner.schluessel";
    Ordavin::Kern::Plattform::Datenschutz(fremd.Rechnerschluessel, Ordavin::Kern::Plattform::Datenschutz::Bereich::Rechner)
        .Schuetzen(std::vector<std::uint8_t>{1}, Zugangsentropie);
    EXPECT_EQ(DatenbankrechnerEinrichtung::ZugangLesen(m.Orte, fremd), std::nullopt);

    const std::map<std::string, std::vector<std::string>> konten = {
        {"ordavin", {"dbAdmin@ordavin", "readWrite@ordavin"}}, {"ordavin-admin", {"root@admin"}}};
    EXPECT_EQ(Konten(server), konten);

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
    m.Befehle.Zeilen.clear();
    m.Konto = true;
    m.Befehle.Fehlend = {"firewall-cmd"};
    m.Befehle.Antworten["ufw status"] = {"Status: active", 0};
    m.Befehle.Antworten["ufw show added"] = {
        "Added user rules (see 'ufw status' for running firewall):\n"
        "ufw allow 22/tcp\n"
        "ufw allow proto tcp from 192.168.7.0/24 to any port " + std::to_string(port) + " comment 'Ordavin Datenbank'",
        0};
    DatenbankrechnerEinrichtung auffrischen(m.Teile());
    const auto zweiter = auffrischen.Ausfuehren(m.Auftrag(port == 27018 ? 27019 : 27018), m.Programm);
    ASSERT_TRUE(zweiter.Ok) << zweiter.Fehler.value_or("");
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
}
