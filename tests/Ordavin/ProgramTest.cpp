/*
 * Checks how a command line turns into a start mode and an exit code, first by calling Program
 * directly and then by starting the built program as a child process. The child runs get an
 * environment of their own with ORDAVIN_TESTORDNER set to a temporary folder, and are judged by
 * exit status, exit code, standard error and the files they leave. The last tests cover the German
 * texts of Qt, the version text and the program path, all inside the test process.
 */
#include "Ordavin/Program.h"

#include "Ordavin/Freigabeaktionen.h"
#include "Ordavin/Programminfo.h"
#include "TemporaererOrdner.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace Ordavin;
using Kern::Befehlszeile::Startart;

// The rows also fix which option wins: --sicherung beats a GDT file in the same call, and an
// unknown option falls back to the administration window.
TEST(Program, JedeArtOhneFensterEndetMitIhremCode) {
    struct Fall {
        std::vector<std::string> argumente;
        Startart art;
        // No value means that OhneFenster leaves the start to its caller. For rows with hier set
        // to false the code is not compared.
        std::optional<int> code;
        // The nightly run and the removal work on this computer's places: here only their start mode
        // is read; they run as processes of their own below and in their own tests.
        bool hier = true;
    };
    // The self-test runs as a program of its own (SelbsttestProgrammTest).
    const std::vector<Fall> faelle{
        {{"--sicherung"}, Startart::Sicherung, 1, false},
        {{"--gdt", "a.gdt", "--sicherung"}, Startart::Sicherung, 1, false},
        {{"--datenbankrechner", "fehlt/auftrag.json"}, Startart::Datenbankrechner, 2},
        {{"--datenbankrechner"}, Startart::Datenbankrechner, 2},
        {{"--datenbank-entfernen", "--mit-daten"}, Startart::DatenbankEntfernen, 1, false},
        {{}, Startart::Verwaltung, std::nullopt},
        {{"--gdt", "a.gdt"}, Startart::Dokument, std::nullopt},
        {{"--hilfe"}, Startart::Hilfe, std::nullopt},
        {{"-?"}, Startart::Hilfe, std::nullopt},
        {{"--unbekannt"}, Startart::Verwaltung, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(testing::PrintToString(fall.argumente));
        const auto aufruf = Program::BefehlszeileLesen(fall.argumente);
        EXPECT_EQ(aufruf.Startart, fall.art);
        if (fall.hier) {
            EXPECT_EQ(Program::OhneFenster(aufruf), fall.code);
        }
    }
}

// Each unknown word gives one note of its own, in the order of the command line, whether or not it
// begins with dashes.
TEST(Program, UnbekannteAngabenWerdenZuHinweisenFuerDieVerwaltung) {
    const auto aufruf = Program::BefehlszeileLesen({"--unbekannt", "wort"});
    EXPECT_EQ(aufruf.Startart, Startart::Verwaltung);
    EXPECT_EQ(aufruf.Hinweise,
              (std::vector<std::string>{"Unbekannte Angabe „--unbekannt“", "Unbekannte Angabe „wort“"}));
}

// A relative path is joined to the current directory: from /tmp, praxis/TCM2PVS.gdt becomes
// /tmp/praxis/TCM2PVS.gdt. The test creates no such file, since only the text of the path counts.
TEST(Program, PfadeWerdenVollstaendigUndEinSchraegstrichBeginntEinenPfad) {
    const auto relativ = Program::BefehlszeileLesen({"--gdt", "praxis/TCM2PVS.gdt"});
    EXPECT_EQ(relativ.GdtDatei, (std::filesystem::current_path() / "praxis/TCM2PVS.gdt").string());

    // "/hilfe" is a file at the root here, not an option.
    const auto schraegstrich = Program::BefehlszeileLesen({"/hilfe"});
    EXPECT_EQ(schraegstrich.Startart, Startart::Dokument);
    EXPECT_EQ(schraegstrich.GdtDatei, "/hilfe");
}

// A GDT call gets the same message as a plain start, and both end with 1 instead of an abort
// inside Qt. QT_QPA_PLATFORM has to go as well, because a value such as offscreen would let Qt
// start without a display.
TEST(Program, OhneBildschirmSagtDasProgrammInEinerZeileWasFehlt) {
    struct Fall {
        QStringList argumente;
        QString meldung;
    };
    const std::vector<Fall> faelle{
        {{},
         "Ordavin öffnet Fenster und braucht dafür eine Desktop-Sitzung; hier ist kein Bildschirm "
         "erreichbar.\n"},
        {{"--gdt", "/srv/gdt/PVS2TCM.gdt"},
         "Ordavin öffnet Fenster und braucht dafür eine Desktop-Sitzung; hier ist kein Bildschirm "
         "erreichbar.\n"},
    };
    Kern::Test::TemporaererOrdner arbeitsplatz;
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    // A session without a display, as over ssh: Qt picks its usual platform and finds nothing.
    for (const auto* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ORDAVIN_BILDREIHE"})
        umgebung.remove(QString::fromLatin1(name));
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"),
                    QString::fromStdString(arbeitsplatz.Pfad().string()));
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.argumente.join(' ').toStdString());
        QProcess programm;
        programm.setProcessEnvironment(umgebung);
        programm.start(QStringLiteral(ORDAVIN_PROGRAMM), fall.argumente);
        // This is also false when the program could not be started at all, so the checks below run
        // only on a process that has ended.
        ASSERT_TRUE(programm.waitForFinished(20000));
        // Checked before the code, because after a crash the exit code says nothing. Qt aborts the
        // process when it finds no usable platform.
        EXPECT_EQ(programm.exitStatus(), QProcess::NormalExit) << "kein Abbruch";
        EXPECT_EQ(programm.exitCode(), 1);
        // The whole output is compared, so one extra warning line from Qt would fail the test too.
        EXPECT_EQ(QString::fromUtf8(programm.readAllStandardError()), fall.meldung);
    }
}

// Both runs share one test folder. The backup writes its failure to the log and nothing to
// standard error, and the second run must add no line to that log.
TEST(Program, DieSicherungOhneZugangSchreibtIhreZeileUndEndetMitEins) {
    Kern::Test::TemporaererOrdner testordner;
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"), QString::fromStdString(testordner.Pfad().string()));
    const struct {
        QStringList argumente;
        int code;
    } faelle[] = {{{"--sicherung"}, 1}, {{"--datenbankrechner"}, 2}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.argumente.join(' ').toStdString());
        QProcess programm;
        programm.setProcessEnvironment(umgebung);
        programm.start(QStringLiteral(ORDAVIN_PROGRAMM), fall.argumente);
        ASSERT_TRUE(programm.waitForFinished(20000));
        EXPECT_EQ(programm.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programm.exitCode(), fall.code);
        EXPECT_EQ(programm.readAllStandardError(), QByteArray());
    }
    std::ifstream protokoll(testordner.Pfad() / "Programme" / "Ordavin-Datenbank" / "Sicherung" /
                                "protokoll.txt",
                            std::ios::binary);
    std::string zeile;
    ASSERT_TRUE(std::getline(protokoll, zeile));
    // The first 19 characters differ from run to run and are left out. getline removes only the
    // line feed, so the carriage return at the end shows that the log ends its lines with CR LF.
    EXPECT_EQ(zeile.substr(19),
              " FEHLER Der Zugang zur Datenbank fehlt oder ist nicht lesbar (zugang.dat). Die "
              "Sicherung läuft nur als root.\r");
    EXPECT_FALSE(std::getline(protokoll, zeile));
}

// pkexec passes the caller's user id in PKEXEC_UID; setting that variable is enough here, without
// real root rights. The extra option makes the call one that is refused, with code 2 and a fixed
// message.
TEST(Program, UnterPkexecEndetEineFremdeZeileMitZweiBevorEineDateiGeschriebenWird) {
    Kern::Test::TemporaererOrdner testordner;
    const auto bericht = testordner.Pfad() / "bericht.json";
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"), QString::fromStdString(testordner.Pfad().string()));
    umgebung.insert(QStringLiteral("PKEXEC_UID"), QString::number(::getuid()));
    QProcess programm;
    programm.setProcessEnvironment(umgebung);
    programm.start(QStringLiteral(ORDAVIN_PROGRAMM),
                   {"--datenbankrechner", "--selbsttest", QString::fromStdString(bericht.string())});
    ASSERT_TRUE(programm.waitForFinished(20000));
    EXPECT_EQ(programm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programm.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(programm.readAllStandardError()),
              QString::fromUtf8(Freigabeaktionen::FremderAufruf) + "\n");
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as a written file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(bericht)));
}

TEST(Program, QtsEigeneTexteSindDeutsch) {
    // The default locale belongs to the whole process, so the one in force is kept here and set
    // back at the end for the tests that follow.
    const QLocale vorher;
    {
        QObject besitzer;
        ASSERT_EQ(Program::DeutschEinrichten(besitzer), 2) << "qt6-translations-l10n is installed";
        // Dates, numbers and sizes that Qt writes, whatever the session's language.
        EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
        EXPECT_EQ(QLocale().toString(QDate(2026, 12, 18), QLocale::ShortFormat), QStringLiteral("18.12.26"));
        // The traditional format divides by 1024 but writes kB: 1536 / 1024 = 1.5, with one
        // decimal and the German comma.
        EXPECT_EQ(QLocale().formattedDataSize(1536, 1, QLocale::DataSizeTraditionalFormat),
                  QStringLiteral("1,5 kB"));
        // The texts of Qt's own buttons and of the text fields' context menus.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Speichern"));
        EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Kopieren"));
    }
    // With besitzer destroyed, no translator knows the text any more, and translate() returns its
    // source text.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"))
        << "gone with their owner";
    QLocale::setDefault(vorher);
}

// One to four numeric parts are filled up with zeros, so 7 becomes 7.0.0.0. An empty text, a part
// that is no number or a fifth part gives "unbekannt".
TEST(Programminfo, DieVersionHatVierTeileOderIstUnbekannt) {
    const std::vector<std::pair<std::string, std::string>> faelle{
        {"0.1.0", "0.1.0.0"}, {"2.3.4.5", "2.3.4.5"}, {"7", "7.0.0.0"},
        {"", "unbekannt"},    {"1.x", "unbekannt"},   {"1.2.3.4.5", "unbekannt"}};
    for (const auto& [text, version] : faelle)
        EXPECT_EQ(Programminfo::VersionAus(text), version) << text;
    EXPECT_NE(Programminfo::Version(), "unbekannt");
}

// On Linux /proc/self/exe links to the running executable, which here is the test program itself.
TEST(Programminfo, EinNichtInstalliertesProgrammNenntSichSelbst) {
    EXPECT_EQ(Programminfo::Programmpfad(), std::filesystem::read_symlink("/proc/self/exe").string());
}

} // namespace
