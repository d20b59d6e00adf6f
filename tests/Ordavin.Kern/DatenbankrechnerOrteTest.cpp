/*
 * Checks what DatenbankrechnerOrte derives from one root folder: the paths below it, the mongod
 * configuration, the systemd units and the nftables rules. The generated texts are compared byte
 * for byte with files in the test data folder, so a deliberate change to a text needs the matching
 * fixture changed too. Input that could not be written into such a text without changing its
 * meaning has to end in std::invalid_argument. The last test writes the units into a temporary
 * root and lets systemd-analyze judge them, which catches mistakes that a fixture would merely
 * repeat.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerOrte.h>
#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <Ordavin.Kern/Plattform/Systemorte.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using Ordavin::Kern::Datenbankrechner::DatenbankrechnerOrte;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the CR bytes that the configuration test depends on. A file that cannot be
// opened is recorded as a failure with its name, but the test goes on with whatever text was read.
std::string Fixture(const std::string& name) {
    std::ifstream datei(std::string(ORDAVIN_TESTDATEN) + "/datenbankrechner/" + name, std::ios::binary);
    EXPECT_TRUE(datei) << name;
    std::ostringstream text;
    text << datei.rdbuf();
    return text.str();
}

// Makes the parent folders first, since an ofstream creates only the file itself. The temporary
// stream is closed at the end of its statement, so the content is on its way to the file before
// the rights change. Callers that need a program pass execute rights; the default is 0600.
void Schreiben(const fs::path& datei, const std::string& text,
               fs::perms rechte = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(datei.parent_path());
    std::ofstream(datei, std::ios::binary) << text;
    fs::permissions(datei, rechte);
}

} // namespace

TEST(DatenbankrechnerOrte, NamesEveryPlaceUnderTheRootWithoutDoubledSeparators) {
    // The same expectations hold with and without a closing slash, so a root typed either way
    // gives identical paths.
    for (const std::string wurzel : {"/opt/Ordavin-Datenbank", "/opt/Ordavin-Datenbank/"}) {
        const DatenbankrechnerOrte orte{wurzel};
        EXPECT_EQ(orte.Programmordner(), "/opt/Ordavin-Datenbank/Programm");
        EXPECT_EQ(orte.Mongod(), "/opt/Ordavin-Datenbank/Programm/mongod");
        EXPECT_EQ(orte.Sicherungsprogrammordner(), "/opt/Ordavin-Datenbank/Programm/Sicherung");
        EXPECT_EQ(orte.Sicherungsprogramm(), "/opt/Ordavin-Datenbank/Programm/Sicherung/ordavin-sicherung");
        EXPECT_EQ(orte.Konfiguration(), "/opt/Ordavin-Datenbank/mongod.cfg");
        EXPECT_EQ(orte.Daten(), "/opt/Ordavin-Datenbank/Daten");
        EXPECT_EQ(orte.Protokoll(), "/opt/Ordavin-Datenbank/Protokoll");
        EXPECT_EQ(orte.Sicherungen(), "/opt/Ordavin-Datenbank/Sicherung");
        EXPECT_EQ(orte.Sicherungsprotokoll(), "/opt/Ordavin-Datenbank/Sicherung/protokoll.txt");
        EXPECT_EQ(orte.Zugangsdatei(), "/opt/Ordavin-Datenbank/zugang.dat");
        EXPECT_EQ(orte.Firewalldatei(), "/opt/Ordavin-Datenbank/firewall.nft");
    }
    // An empty root gives a relative path. A slash put in front regardless would turn it into
    // "/Programm/mongod", a place at the top of the file system.
    EXPECT_EQ(DatenbankrechnerOrte{""}.Mongod(), "Programm/mongod");
}

TEST(DatenbankrechnerOrte, StandardLiesInTheProgramsFolderAndTheSystemPlacesFollowTheTestFolder) {
    using namespace Ordavin::Kern::Plattform;
    EXPECT_EQ(DatenbankrechnerOrte::Standard().Ordner,
              (BekannteOrdner::Pfad(BekannterOrdner::Programme) / "Ordavin-Datenbank").string());
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    // Has to be set before Systemorte::Standard() is called, because the places are worked out
    // from the variable at that moment.
    const Ordavin::Kern::Test::Umgebungsvariable test("ORDAVIN_TESTORDNER", ordner.Pfad().string());
    const auto orte = Systemorte::Standard();
    EXPECT_EQ(orte.Unitordner, ordner.Pfad() / "Systemd");
    EXPECT_EQ(orte.Rechnerschluessel, Datenschutz::StandardSchluesseldatei(Datenschutz::Bereich::Rechner));
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // that the key path starts with the test folder.
    EXPECT_EQ(orte.Rechnerschluessel.string().rfind(ordner.Pfad().string(), 0), 0u);
}

TEST(DatenbankrechnerOrte, WritesTheServerConfigurationLikeTheFixtures) {
    const auto standard = DatenbankrechnerOrte{"/opt/Ordavin-Datenbank"}.KonfigurationText(27018);
    EXPECT_EQ(standard, Fixture("mongod-27018.cfg"));
    std::size_t zeilen = 0;
    // Checks the line ends without the fixture: if both texts had lost their CRs, the comparison
    // above would still succeed. The test for i > 0 keeps a leading LF from reading in front of
    // the string.
    for (std::size_t i = 0; i < standard.size(); ++i)
        if (standard[i] == '\n') {
            ++zeilen;
            EXPECT_TRUE(i > 0 && standard[i - 1] == '\r') << "LF ohne CR an Stelle " << i;
        }
    // The loop would also pass for a text without a single line end, so the number of lines is
    // fixed as well.
    EXPECT_EQ(zeilen, 19u);
    // While the accounts are made, the server's only listening address is a socket in its own folder.
    EXPECT_EQ(DatenbankrechnerOrte{"/opt/Ordavin-Datenbank"}.KonfigurationText(27018, true),
              Fixture("mongod-27018-nur-sockel.cfg"));
    EXPECT_EQ(DatenbankrechnerOrte{"/opt/Ordavin-Datenbank"}.Sockel(27018),
              "/opt/Ordavin-Datenbank/Sockel/mongodb-27018.sock");
    // The apostrophe in the folder name would end a single-quoted YAML value early, so this root
    // shows that the escaping reaches the whole configuration.
    EXPECT_EQ(DatenbankrechnerOrte{"/srv/Praxis's/Ordavin-Datenbank"}.KonfigurationText(27018),
              Fixture("mongod-anfuehrungszeichen.cfg"));
    // In single-quoted YAML only the apostrophe needs doubling and a backslash is an ordinary
    // character. So a'b\c becomes 'a''b\c', with the backslash left single.
    EXPECT_EQ(DatenbankrechnerOrte::Yaml("a'b\\c"), "'a''b\\c'");
}

TEST(DatenbankrechnerOrte, WritesTheUnitsLikeTheFixtures) {
    EXPECT_EQ(DatenbankrechnerOrte{"/opt/Ordavin-Datenbank"}.DienstUnit(),
              Fixture("ordavin-datenbank.service"));
    // Blanks, quotes and the percent sign each have a meaning in a unit file: they separate words,
    // group them and start a specifier.
    EXPECT_EQ(DatenbankrechnerOrte{"/srv/Praxis 100% \"neu\"/Ordavin-Datenbank"}.DienstUnit(),
              Fixture("ordavin-datenbank-sonderzeichen.service"));
    EXPECT_EQ(DatenbankrechnerOrte{"/opt/Ordavin-Datenbank"}.Dienstbefehl(),
              "\"/opt/Ordavin-Datenbank/Programm/mongod\" --config \"/opt/Ordavin-Datenbank/mongod.cfg\"");
    const auto units =
        DatenbankrechnerOrte::SicherungsUnits("/opt/Ordavin-Datenbank/Programm/Sicherung/ordavin-sicherung");
    EXPECT_EQ(units.Timer, Fixture("ordavin-sicherung.timer"));
    EXPECT_EQ(units.Dienst, Fixture("ordavin-sicherung.service"));
    // Unlike in YAML, the backslash is doubled here, because systemd reads escapes inside double
    // quotes. The dollar sign is doubled so that systemd does not take $c for a variable.
    EXPECT_EQ(DatenbankrechnerOrte::UnitWort("a\\b$c"), "\"a\\\\b$$c\"");
    // A line end would start a setting of its own inside the unit.
    EXPECT_THROW(DatenbankrechnerOrte{"/opt/x\nExecStartPost=/bin/evil"}.DienstUnit(), std::invalid_argument);
}

TEST(DatenbankrechnerOrte, WritesTheFirewallRulesetLikeTheFixtures) {
    EXPECT_EQ(DatenbankrechnerOrte::FirewallRegeln(27018, {"192.168.1.0/24", "10.10.0.0/16"}),
              Fixture("firewall-zwei-netze.nft"));
    // An empty list of networks is valid input with a ruleset of its own, not an error.
    EXPECT_EQ(DatenbankrechnerOrte::FirewallRegeln(27018, {}), Fixture("firewall-ohne-netz.nft"));
    // One case each for a missing prefix length, a length above the 32 bits of an IPv4 address,
    // words after the network, an IPv6 network and a missing address. The third matters most:
    // copied unchanged, "accept" would become part of the rule.
    for (const std::string falsch :
         {"192.168.1.0", "192.168.1.0/33", "192.168.1.0/24 accept", "fe80::/64", "/8"})
        EXPECT_THROW(DatenbankrechnerOrte::FirewallRegeln(27018, {falsch}), std::invalid_argument) << falsch;
    // 0 and 65536 lie just outside the valid ports 1 to 65535. They are refused even with no
    // network given, so the port check does not depend on the list.
    EXPECT_THROW(DatenbankrechnerOrte::FirewallRegeln(0, {}), std::invalid_argument);
    EXPECT_THROW(DatenbankrechnerOrte::FirewallRegeln(65536, {}), std::invalid_argument);
}

// systemd reads the generated units inside a stand-in root: the programs they name exist there as
// stand-ins, and the targets they refer to as empty units, so nothing of the machine is read or changed.
TEST(DatenbankrechnerOrte, SystemdAcceptsTheGeneratedUnits) {
    const fs::path analyse = "/usr/bin/systemd-analyze";
    if (!fs::exists(analyse))
        GTEST_SKIP() << "systemd-analyze fehlt auf diesem Rechner (Paket systemd).";
    // systemd refuses quotes and backslashes in a program's path altogether; blanks and "%" it takes.
    for (const std::string wurzel : {"/opt/Ordavin-Datenbank", "/srv/Praxis 100%/Ordavin-Datenbank"}) {
        // Made anew for each root, so the second run cannot find programs or units left by the
        // first.
        Ordavin::Kern::Test::TemporaererOrdner ordner;
        const auto root = ordner.Pfad();
        const DatenbankrechnerOrte orte{wurzel};
        const auto ausfuehrbar = fs::perms::owner_all;
        // substr(1) drops the leading slash. Joining a path with an absolute one discards the left
        // side, so without this the files would be written to the real /opt, /srv and /usr.
        for (const auto& programm : {orte.Mongod(), orte.Sicherungsprogramm(), std::string("/usr/sbin/nft")})
            Schreiben(root / programm.substr(1), "#!/bin/sh\n", ausfuehrbar);
        for (const auto* ziel : {"sysinit.target", "basic.target", "shutdown.target", "network-online.target",
                                 "time-set.target", "time-sync.target", "timers.target", "multi-user.target"})
            Schreiben(root / "usr/lib/systemd/system" / ziel, "[Unit]\n");
        const auto units = root / "etc/systemd/system";
        // The units name the paths without the temporary root, since --root makes systemd-analyze
        // look them up inside it.
        const auto sicherung = DatenbankrechnerOrte::SicherungsUnits(orte.Sicherungsprogramm());
        Schreiben(units / DatenbankrechnerOrte::Dienstname, orte.DienstUnit());
        Schreiben(units / DatenbankrechnerOrte::Sicherungstimer, sicherung.Timer);
        Schreiben(units / DatenbankrechnerOrte::Sicherungsdienst, sicherung.Dienst);

        Ordavin::Kern::Plattform::ProzessLaeufer laeufer;
        // All three units are verified in one call, so their references to each other are resolved
        // too. The time limit keeps a hanging tool from blocking the test run.
        const auto ergebnis = laeufer.Ausfuehren(analyse,
                                                 {"--root=" + root.string(), "verify",
                                                  std::string(DatenbankrechnerOrte::Dienstname),
                                                  std::string(DatenbankrechnerOrte::Sicherungstimer),
                                                  std::string(DatenbankrechnerOrte::Sicherungsdienst)},
                                                 std::chrono::seconds(20));
        EXPECT_EQ(ergebnis.Exitcode, 0) << wurzel << "\n" << ergebnis.Ausgabe;
        // systemd-analyze can print warnings and still return 0, so an empty output is required in
        // addition to the exit code.
        EXPECT_EQ(ergebnis.Ausgabe, "") << wurzel;
    }
}
