#include "Ordavin/App.h"
#include "TemporaererOrdner.h"
#include "VirtuellerBildschirm.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Ordavin::Test::VirtuellerBildschirm;

/// One start of the program on a screen of one size.
struct Aufnahme {
    const char* name;
    QSize bildschirm;
    // What the first window is: the administration window (no call), the first setup (a call on a
    // workstation that is not set up) or the error window (a call whose request file is missing).
    enum class Start { Verwaltung, Einrichtung, Fehler } start;
    // The size of the pictures: the window's own size, or less where the screen has less room.
    QSize fenster;
};

void PrintTo(const Aufnahme& aufnahme, std::ostream* aus) {
    *aus << aufnahme.name;
}

class Bildreihe : public testing::TestWithParam<Aufnahme> {};

// The pictures go to the build folder for a person to look at; the program itself ends with 1 when a
// button outside the scroll areas does not lie wholly inside its window.
TEST_P(Bildreihe, DasProgrammZeigtJedesFensterGanzHellUndDunkel) {
    const auto& fall = GetParam();
    if (!VirtuellerBildschirm::Vorhanden())
        GTEST_SKIP() << "Xvfb fehlt (Debian-Paket xvfb): keine Bilder unter X";
    VirtuellerBildschirm bildschirm(fall.bildschirm);
    ASSERT_FALSE(bildschirm.Anzeige().isEmpty()) << "Xvfb ließ sich nicht starten";

    Ordavin::Kern::Test::TemporaererOrdner arbeitsplatz;
    QDir ausgabe(QStringLiteral(ORDAVIN_TESTAUSGABE "/bildreihe/") + QString::fromUtf8(fall.name));
    ausgabe.removeRecursively();
    QStringList argumente;
    if (fall.start != Aufnahme::Start::Verwaltung)
        argumente << QStringLiteral("--gdt")
                  << QString::fromStdString((arbeitsplatz.Pfad() / "PVS2TCM.gdt").string());
    if (fall.start == Aufnahme::Start::Fehler)
        std::ofstream(arbeitsplatz.Pfad() / "arbeitsplatz.json")
            << R"({"Format": 1, "Datenbank": {"Server": "127.0.0.1", "Port": 27017, "Datenbankname": "ordavin"}})";

    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("DISPLAY"), bildschirm.Anzeige());
    umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"),
                    QString::fromStdString(arbeitsplatz.Pfad().string()));
    umgebung.insert(QStringLiteral("ORDAVIN_BILDREIHE"), ausgabe.path());
    umgebung.remove(QStringLiteral("ORDAVIN_STARTMESSUNG"));
    QProcess programm;
    programm.setProcessEnvironment(umgebung);
    programm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programm.start(QStringLiteral(ORDAVIN_PROGRAMM), argumente);
    ASSERT_TRUE(programm.waitForStarted(10000));
    if (!programm.waitForFinished(90000)) {
        programm.kill();
        programm.waitForFinished(5000);
        FAIL() << "das Programm endete nicht";
    }
    EXPECT_EQ(programm.exitStatus(), QProcess::NormalExit);
    // A call that could not be opened tells the practice system so; the pictures' own failure is 1.
    EXPECT_EQ(programm.exitCode(),
              fall.start == Aufnahme::Start::Fehler ? Ordavin::App::AufrufNichtGeoeffnet : 0)
        << "ein Bild fehlt oder ein Knopf liegt außerhalb des Fensters";

    const QStringList seiten =
        fall.start == Aufnahme::Start::Verwaltung
            ? QStringList{"1-Rezepte", "2-Versand", "3-Stammdaten", "4-Praxis", "5-Einstellungen", "6-Info"}
            : QStringList{"fenster"};
    for (const auto& seite : seiten) {
        QImage hell(ausgabe.filePath(seite + "-hell.png"));
        QImage dunkel(ausgabe.filePath(seite + "-dunkel.png"));
        SCOPED_TRACE(seite.toStdString());
        ASSERT_FALSE(hell.isNull());
        ASSERT_FALSE(dunkel.isNull());
        if (fall.fenster.isValid()) {
            EXPECT_EQ(hell.width(), fall.fenster.width());
            EXPECT_EQ(hell.height(), fall.fenster.height());
        } else {
            // Sized from its text: the error window fits the screen with room for its frame.
            EXPECT_LE(hell.height(), fall.bildschirm.height() - 40);
        }
        // The background follows the variant.
        const QPoint inhalt(hell.width() - 10, hell.height() - 10);
        EXPECT_GT(qGray(hell.pixel(inhalt)), 128);
        EXPECT_LT(qGray(dunkel.pixel(inhalt)), 128);
    }
}

using Start = Aufnahme::Start;
INSTANTIATE_TEST_SUITE_P(
    Bildschirme, Bildreihe,
    testing::Values(Aufnahme{"verwaltung-1600x1000", {1600, 1000}, Start::Verwaltung, {1280, 800}},
                    Aufnahme{"verwaltung-1366x768", {1366, 768}, Start::Verwaltung, {1280, 728}},
                    Aufnahme{"einrichtung-1600x1000", {1600, 1000}, Start::Einrichtung, {820, 860}},
                    Aufnahme{"einrichtung-1366x768", {1366, 768}, Start::Einrichtung, {820, 728}},
                    Aufnahme{"fehler-1366x768", {1366, 768}, Start::Fehler, {}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
