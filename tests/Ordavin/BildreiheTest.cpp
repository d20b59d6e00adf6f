#include "Ordavin/App.h"
#include "TemporaererOrdner.h"
#include "VirtuellerBildschirm.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

/// The pages of a start's pictures.
QStringList Seiten(const Aufnahme& fall) {
    return fall.start == Aufnahme::Start::Verwaltung
               ? QStringList{"1-Rezepte", "2-Versand",       "3-Stammdaten",
                             "4-Praxis",  "5-Einstellungen", "6-Info"}
               : QStringList{"fenster"};
}

/// One run of the program's pictures into `ausgabe` on `bildschirm`, with the variables `zusatz`, on a
/// workstation in the empty folder `arbeitsplatz`.
void Aufnehmen(const Aufnahme& fall, const VirtuellerBildschirm& bildschirm, const QDir& ausgabe,
               const Ordavin::Kern::Test::TemporaererOrdner& arbeitsplatz,
               const QProcessEnvironment& zusatz = {}) {
    QDir(ausgabe).removeRecursively();
    QStringList argumente;
    if (fall.start != Aufnahme::Start::Verwaltung)
        argumente << QStringLiteral("--gdt")
                  << QString::fromStdString((arbeitsplatz.Pfad() / "PVS2TCM.gdt").string());
    if (fall.start == Aufnahme::Start::Fehler)
        std::ofstream(arbeitsplatz.Pfad() / "arbeitsplatz.json")
            << R"({"Format": 1, "Datenbank": {"Server": "127.0.0.1", "Port": 27017, "Datenbankname": "ordavin"}})";

    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    for (const auto* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
        umgebung.remove(QString::fromLatin1(name));
    for (const auto& name : zusatz.keys())
        umgebung.insert(name, zusatz.value(name));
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
}

// The pictures go to the build folder for a person to look at; the program itself ends with 1 when a
// button outside the scroll areas does not lie wholly inside its window.
TEST_P(Bildreihe, DasProgrammZeigtJedesFensterGanzHellUndDunkel) {
    const auto& fall = GetParam();
    if (!VirtuellerBildschirm::Vorhanden())
        GTEST_SKIP() << "Xvfb fehlt (Debian-Paket xvfb): keine Bilder unter X";
    VirtuellerBildschirm bildschirm(fall.bildschirm);
    ASSERT_FALSE(bildschirm.Anzeige().isEmpty()) << "Xvfb ließ sich nicht starten";

    QDir ausgabe(QStringLiteral(ORDAVIN_TESTAUSGABE "/bildreihe/") + QString::fromUtf8(fall.name));
    Ordavin::Kern::Test::TemporaererOrdner arbeitsplatz;
    ASSERT_NO_FATAL_FAILURE(Aufnehmen(fall, bildschirm, ausgabe, arbeitsplatz));

    for (const auto& seite : Seiten(fall)) {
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

/// The largest difference of a colour channel between the two pictures, cell by cell: both reduced to
/// cells of 8 × 8 pixels, where the glyphs' edges, which the two scene graphs smooth differently, average
/// out while a shape or a shadow that one of them leaves out does not.
int GroessterZellunterschied(const QImage& a, const QImage& b) {
    constexpr int zelle = 8;
    const QSize klein(a.width() / zelle, a.height() / zelle);
    const auto verkleinert = [&](const QImage& bild) {
        return bild.convertToFormat(QImage::Format_RGB32)
            .scaled(klein, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage x = verkleinert(a);
    const QImage y = verkleinert(b);
    int groesster = 0;
    for (int zeile = 0; zeile < x.height(); ++zeile)
        for (int spalte = 0; spalte < x.width(); ++spalte) {
            const QRgb p = x.pixel(spalte, zeile);
            const QRgb q = y.pixel(spalte, zeile);
            groesster = std::max({groesster, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
        }
    return groesster;
}

class BildreiheBeiderSzenengraphen : public testing::TestWithParam<Aufnahme> {};

// Where OpenGL is Mesa's software rasteriser (as here) the program draws with Qt Quick's software scene
// graph, on a graphics card with the default one: every window looks the same under both, in the light and
// the dark variant, down to the glyphs' own smoothing. An effect the software scene graph cannot draw
// (shader effects, layer effects, Qt5Compat.GraphicalEffects) would leave its place empty there. The
// default scene graph's pictures lie beside the others for a person to compare.
TEST_P(BildreiheBeiderSzenengraphen, JedesFensterSiehtUnterBeidenGleichAus) {
    const auto& fall = GetParam();
    if (!VirtuellerBildschirm::Vorhanden())
        GTEST_SKIP() << "Xvfb fehlt (Debian-Paket xvfb): keine Bilder unter X";
    VirtuellerBildschirm bildschirm(fall.bildschirm);
    ASSERT_FALSE(bildschirm.Anzeige().isEmpty()) << "Xvfb ließ sich nicht starten";

    const QString name = QString::fromUtf8(fall.name);
    QDir software(QStringLiteral(ORDAVIN_TESTAUSGABE "/bildreihe-software/") + name);
    QDir standard(QStringLiteral(ORDAVIN_TESTAUSGABE "/bildreihe-standard/") + name);
    // The same workstation folder for both, emptied between: the error window names its path.
    Ordavin::Kern::Test::TemporaererOrdner arbeitsplatz;
    ASSERT_NO_FATAL_FAILURE(Aufnehmen(fall, bildschirm, software, arbeitsplatz));
    for (const auto& eintrag : std::filesystem::directory_iterator(arbeitsplatz.Pfad()))
        std::filesystem::remove_all(eintrag.path());
    QProcessEnvironment rhi;
    rhi.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
    ASSERT_NO_FATAL_FAILURE(Aufnehmen(fall, bildschirm, standard, arbeitsplatz, rhi));

    for (const auto& seite : Seiten(fall))
        for (const auto* variante : {"-hell.png", "-dunkel.png"}) {
            const QString datei = seite + QString::fromLatin1(variante);
            SCOPED_TRACE(datei.toStdString());
            const QImage a(software.filePath(datei));
            const QImage b(standard.filePath(datei));
            ASSERT_FALSE(a.isNull());
            ASSERT_EQ(a.size(), b.size());
            EXPECT_LE(GroessterZellunterschied(a, b), 40);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Fenster, BildreiheBeiderSzenengraphen,
    testing::Values(Aufnahme{"verwaltung", {1600, 1000}, Aufnahme::Start::Verwaltung, {1280, 800}},
                    Aufnahme{"einrichtung", {1600, 1000}, Aufnahme::Start::Einrichtung, {820, 860}},
                    Aufnahme{"fehler", {1366, 768}, Aufnahme::Start::Fehler, {}}),
    [](const auto& info) { return std::string(info.param.name); });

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
