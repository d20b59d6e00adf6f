/*
 * Checks how the program chooses between Qt's standard drawing and the software scene graph, in
 * three steps from pure logic to the real program. Table rows first feed Waehlen with a situation
 * and a canned renderer name. Then GrafikgeraetZugaenglich is pointed at made-up device folders.
 * Last, the program itself runs as a child process on a virtual X display, and its log shows which
 * way it drew.
 */
#include "Ordavin/Grafikwahl.h"

#include "TemporaererOrdner.h"
#include "VirtuellerBildschirm.h"

#include <QProcess>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Ordavin::Grafikwahl;
using Ordavin::Zeichenweg;

// One situation with the expected decision. The name becomes part of the test's name, so it must
// be unique and free of spaces and punctuation.
struct Wahlfall {
    const char* name;
    // In order: the user's two backend settings, empty where unset, and whether a graphics device
    // can be reached.
    Grafikwahl::Lage lage;
    // No value stands for a probe that gets no context at all, which must lead to software
    // drawing.
    std::optional<QString> renderer; // what the probe context would say
    Zeichenweg erwartet;
    bool probe; // whether the decision needs the probe context
};

// GoogleTest finds this by the argument's type and then shows the row's name in its messages
// instead of the raw bytes.
void PrintTo(const Wahlfall& fall, std::ostream* aus) {
    *aus << fall.name;
}

class GrafikwahlFaelle : public testing::TestWithParam<Wahlfall> {};

// The probe is passed as a function, so the test can count its calls: exactly one where the
// decision needs it, none where the settings or the missing device already decide.
TEST_P(GrafikwahlFaelle, WaehltDenZeichenwegUndFragtDieProbeNurWennNoetig) {
    const auto& fall = GetParam();
    int gefragt = 0;
    const auto weg = Grafikwahl::Waehlen(fall.lage, [&] {
        ++gefragt;
        return fall.renderer;
    });
    EXPECT_EQ(weg, fall.erwartet);
    EXPECT_EQ(gefragt, fall.probe ? 1 : 0);
}

// A real card's renderer text that contains "LLVM", as the software rasteriser's does. A search
// for that word alone would send this card to software drawing.
const QString Grafikkarte =
    QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)");
const QString Llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");

// Where no probe is expected, the renderer speaks against the expected result: OhneGeraet has a
// real card's text but expects Software, and NutzerWillOpenGlOhneGeraet has llvmpipe but expects
// Standard. A decision that listened to the probe there would show.
INSTANTIATE_TEST_SUITE_P(
    Lagen, GrafikwahlFaelle,
    testing::Values(
        // The user's variables win, with or without a card.
        Wahlfall{"NutzerWillRhiOhneGeraet",
                 {QStringLiteral("rhi"), {}, false},
                 Grafikkarte,
                 Zeichenweg::Standard,
                 false},
        Wahlfall{"NutzerWillSoftwareMitKarte",
                 {QStringLiteral("software"), {}, true},
                 Grafikkarte,
                 Zeichenweg::Standard,
                 false},
        Wahlfall{"NutzerWillOpenGlOhneGeraet",
                 {{}, QStringLiteral("opengl"), false},
                 Llvmpipe,
                 Zeichenweg::Standard,
                 false},
        // No device: Mesa can only rasterise in software; the devices decide without a probe.
        Wahlfall{"OhneGeraet", {{}, {}, false}, Grafikkarte, Zeichenweg::Software, false},
        // A device, but the display's OpenGL is still the processor's (a remote desktop's X server).
        Wahlfall{"GeraetMitLlvmpipe", {{}, {}, true}, Llvmpipe, Zeichenweg::Software, true},
        Wahlfall{"GeraetMitSoftpipe", {{}, {}, true}, QStringLiteral("softpipe"), Zeichenweg::Software, true},
        Wahlfall{"GeraetMitAltemRasterizer",
                 {{}, {}, true},
                 QStringLiteral("Software Rasterizer"),
                 Zeichenweg::Software,
                 true},
        Wahlfall{"GeraetMitZinkAufLlvmpipe",
                 {{}, {}, true},
                 QStringLiteral("zink (llvmpipe (LLVM 15.0.6, 256 bits))"),
                 Zeichenweg::Software,
                 true},
        Wahlfall{"GeraetOhneKontext", {{}, {}, true}, std::nullopt, Zeichenweg::Software, true},
        // A real card keeps Qt's way, also where its name mentions LLVM.
        Wahlfall{"Grafikkarte", {{}, {}, true}, Grafikkarte, Zeichenweg::Standard, true},
        Wahlfall{"IntelKarte",
                 {{}, {}, true},
                 QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"),
                 Zeichenweg::Standard,
                 true},
        Wahlfall{"VirtuelleKarteMitHostGrafik",
                 {{}, {}, true},
                 QStringLiteral("virgl (AMD Radeon RX 6600)"),
                 Zeichenweg::Standard,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a small device folder for each case. A card node alone can show a picture but is not
// enough; a render node is needed, or Nvidia's own nodes, which lie outside dri.
TEST(Grafikwahl, EinGrafikgeraetIstEinRenderknotenOderNvidiasEigenesGeraet) {
    struct Fall {
        const char* name;
        std::vector<const char*> dateien;
        bool erwartet;
    };
    for (const auto& fall : {Fall{"leer", {}, false}, Fall{"nur Bildschirmknoten", {"dri/card0"}, false},
                             Fall{"Renderknoten", {"dri/card0", "dri/renderD128"}, true},
                             Fall{"Nvidia ohne DRI", {"nvidiactl", "nvidia0"}, true}}) {
        SCOPED_TRACE(fall.name);
        Ordavin::Kern::Test::TemporaererOrdner geraete;
        for (const auto* datei : fall.dateien) {
            // Creates dri where the name has such a part; the stream then leaves an empty file and
            // closes at once. Ordinary files are enough here, so the result rests on names and
            // access, not on real device nodes.
            std::filesystem::create_directories((geraete.Pfad() / datei).parent_path());
            std::ofstream(geraete.Pfad() / datei);
        }
        EXPECT_EQ(Grafikwahl::GrafikgeraetZugaenglich(geraete.Pfad()), fall.erwartet);
    }
    // A device folder that does not exist counts as no device, not as an error.
    EXPECT_FALSE(Grafikwahl::GrafikgeraetZugaenglich("/gibt/es/nicht"));
}

// The real program on a virtual X display, where Mesa has only its software rasteriser (found without a
// graphics device by the devices alone, with one by the probe): Qt's scene graph log (QSG_INFO) names the
// way the first window was drawn.
TEST(Grafikwahl,
     DasProgrammZeichnetAufMesasRasterizerMitDemSoftwareSzenengraphenAusserDerNutzerWillEsAnders) {
    if (!Ordavin::Test::VirtuellerBildschirm::Vorhanden())
        GTEST_SKIP() << "Xvfb fehlt (Debian-Paket xvfb)";
    Ordavin::Test::VirtuellerBildschirm bildschirm(QSize(1600, 1000));
    ASSERT_FALSE(bildschirm.Anzeige().isEmpty()) << "Xvfb ließ sich nicht starten";
    struct Fall {
        const char* name;
        // Null in the first row: nothing is set, and the program decides for itself.
        const char* variable;
        const char* wert;
        bool software;
    };
    for (const auto& fall : {Fall{"von selbst", nullptr, nullptr, true},
                             Fall{"Nutzer will Qt Quicks Standard", "QT_QUICK_BACKEND", "rhi", false},
                             Fall{"Nutzer will OpenGL", "QSG_RHI_BACKEND", "opengl", false},
                             Fall{"Nutzer will Software", "QT_QUICK_BACKEND", "software", true}}) {
        SCOPED_TRACE(fall.name);
        Ordavin::Kern::Test::TemporaererOrdner arbeitsplatz;
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        // Values from the tester's own environment would reach the child process and could decide
        // the case. They must go before the row's variable is set, or that would be removed as
        // well.
        for (const auto* name :
             {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND", "ORDAVIN_BILDREIHE"})
            umgebung.remove(QString::fromLatin1(name));
        if (fall.variable)
            umgebung.insert(QString::fromLatin1(fall.variable), QString::fromLatin1(fall.wert));
        umgebung.insert(QStringLiteral("DISPLAY"), bildschirm.Anzeige());
        umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        umgebung.insert(QStringLiteral("QSG_INFO"), QStringLiteral("1"));
        // Each case gets a fresh temporary folder, so nothing an earlier run stored there can
        // influence the next one.
        umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"),
                        QString::fromStdString(arbeitsplatz.Pfad().string()));
        umgebung.insert(QStringLiteral("ORDAVIN_STARTMESSUNG"),
                        QString::fromStdString((arbeitsplatz.Pfad() / "messung").string()));
        QProcess programm;
        programm.setProcessEnvironment(umgebung);
        // Qt writes its log to standard error; merged, readAll gets it together with the standard
        // output.
        programm.setProcessChannelMode(QProcess::MergedChannels);
        programm.start(QStringLiteral(ORDAVIN_PROGRAMM), {});
        ASSERT_TRUE(programm.waitForStarted(10000));
        // The program has to end by itself within a minute. Otherwise it is killed and waited for,
        // so the QProcess is not destroyed with its child still running.
        if (!programm.waitForFinished(60000)) {
            programm.kill();
            programm.waitForFinished(5000);
            FAIL() << "das Programm endete nicht";
        }
        const auto log = QString::fromUtf8(programm.readAll());
        EXPECT_EQ(programm.exitCode(), 0) << log.toStdString();
        // The two log lines exclude each other, so both are checked: a software case must show the
        // first and lack the second, the others the reverse. A log with neither line fails in each
        // case.
        EXPECT_EQ(log.contains(QStringLiteral("Loading backend software")), fall.software)
            << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("Using QRhi")), !fall.software) << log.toStdString();
    }
}

} // namespace
