/*
 * Opens dialogs through the program's dialog service over a main window fitted to the screen, and
 * checks that they lie inside the working area, frame included. Fenster takes a view model and
 * returns a future while the dialog is still open. The test then waits for the window by its
 * title, checks it, runs the cancel command and waits for the future. That last wait must come
 * before the view model leaves its scope, because the window works with it until then. Both tests
 * run in light and in dark colours.
 */
#include "../Besitzerfenster.h"
#include "../Druckproben.h"
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "Ordavin/Bildschirmplatz.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/DrucklayoutViewModel.h"

#include <QDir>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;

/// The program's main window as big as the administration window, fitted to the screen as the program
/// fits it, with the dialog service of the program.
struct Hauptfenster {
    // The window is declared before the service because the service is built with its address; on
    // destruction the service goes first.
    Probefenster fenster{"import Ordavin\nOFenster { width: 1400; height: 900; title: \"Verwaltung\" }"};
    Dialoge::Dialoge dialoge{&fenster.fenster()};
    Hauptfenster() {
        Bildschirmplatz::Einpassen(fenster.fenster());
        fenster.fenster().show();
    }
};

/// Whether the window and its frame lie inside the working area of its screen.
::testing::AssertionResult AufDemBildschirm(QQuickWindow* fenster) {
    const QRect bereich = fenster->screen()->availableGeometry();
    // The side and bottom borders are taken as half the frame width each, and the rest of the
    // frame height lies on top. For a frame of 16 × 40 that is 8 left, right and below and 32
    // above: the rectangle starts at x - 8, y - 32 and ends 8 below the window.
    const QRect mitRahmen(fenster->x() - Bildschirmplatz::Rahmen.width() / 2,
                          fenster->y() -
                              (Bildschirmplatz::Rahmen.height() - Bildschirmplatz::Rahmen.width() / 2),
                          fenster->width() + Bildschirmplatz::Rahmen.width(),
                          fenster->height() + Bildschirmplatz::Rahmen.height());
    if (bereich.contains(mitRahmen))
        return ::testing::AssertionSuccess();
    // Position and size are given without the frame, so a window can fail by its frame alone
    // although these numbers fit into the area.
    return ::testing::AssertionFailure()
           << fenster->title().toStdString() << " at " << fenster->x() << "," << fenster->y() << " size "
           << fenster->width() << "x" << fenster->height() << " outside " << bereich.width() << "x"
           << bereich.height();
}

void Aufnehmen(QQuickWindow* fenster, const std::string& name) {
    // The condition never holds, so this simply runs the event loop for 150 ms and lets the window
    // finish drawing before it is captured.
    warten([] { return false; }, 150);
    const QImage bild = fenster->grabWindow();
    // A failed ASSERT leaves only this function; the calling test goes on and still closes its
    // dialog.
    ASSERT_FALSE(bild.isNull());
    // The screen size is part of the file name, so the runs on the two screens do not overwrite
    // each other's pictures, for example "rand-druck-1366x768-dunkel.png".
    const QSize bildschirm = fenster->screen()->size();
    const auto datei = QString::fromStdString(
        name + "-" + std::to_string(bildschirm.width()) + "x" + std::to_string(bildschirm.height()) +
        (Themes::Farben::instanz().dunkel() ? "-dunkel" : "-hell") + ".png");
    EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
}

// Returns null when no such window appears, so callers check the result before using it. The extra
// 100 ms let the layout settle before positions are measured.
QQuickWindow* Erwarten(const QString& titel) {
    QQuickWindow* fenster = erwarteFenster(titel);
    if (fenster)
        warten([] { return false; }, 100);
    return fenster;
}

class Bildschirmrand : public ::testing::TestWithParam<bool> {
protected:
    // The colours are one object shared by the whole process, which is why TearDown sets them back
    // to light for whatever runs next.
    void SetUp() override { Themes::Farben::instanz().setDunkel(GetParam()); }
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

// Run on the screen of the tests and again on a 1366 × 768 screen (a ctest of its own).
TEST_P(Bildschirmrand, JederDialogLiegtGanzAufDemBildschirmUndZeigtSeineKnoepfe) {
    Hauptfenster haupt;
    ASSERT_TRUE(AufDemBildschirm(&haupt.fenster.fenster()));

    {
        Probeumgebung probe;
        ViewModels::BehandlerViewModel vm(probe.umgebung, std::nullopt, true);
        auto ergebnis = haupt.dialoge.Fenster(&vm);
        auto* fenster = Erwarten(QStringLiteral("Behandler anlegen"));
        ASSERT_NE(fenster, nullptr);
        EXPECT_TRUE(AufDemBildschirm(fenster));
        EXPECT_TRUE(ganzSichtbar(element(fenster, QStringLiteral("Speichern"))));
        // The place field's watermark is read whole.
        auto* ort = element(fenster, QStringLiteral("Ort"));
        ASSERT_NE(ort, nullptr);
        const auto platzhalter = ort->property("placeholderText").toString();
        // The watermark is found by its text, which equals the field's placeholderText. If nothing
        // matches, the pointer stays null and the assertion below reports it.
        QQuickItem* wasserzeichen = nullptr;
        for (auto* kind : ort->findChildren<QQuickItem*>())
            if (kind->property("text").toString() == platzhalter)
                wasserzeichen = kind;
        ASSERT_NE(wasserzeichen, nullptr);
        // A text that was cut off with an ellipsis can still lie fully on screen, so both this and
        // the visibility are checked.
        EXPECT_FALSE(wasserzeichen->property("truncated").toBool());
        EXPECT_TRUE(textGanzSichtbar(wasserzeichen));
        Aufnehmen(fenster, "rand-behandler");
        vm.abbrechenCommand()->execute();
        ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }));
    }
    {
        Probeumgebung probe({}, nullptr, std::make_shared<Probedruckweg>());
        const auto rezept = Proberezept();
        // The callback captures its own copy of the prescription and returns a future that is
        // already finished, so the dialog never waits for it.
        ViewModels::DruckViewModel vm(
            probe.umgebung, rezept, std::nullopt,
            [rezept]() -> QFuture<std::optional<Kern::Modell::Rezept>> {
                return QtFuture::makeReadyFuture(std::optional(rezept));
            },
            haupt.dialoge, true);
        auto ergebnis = haupt.dialoge.Fenster(&vm);
        auto* fenster = Erwarten(QStringLiteral("Rezept drucken"));
        ASSERT_NE(fenster, nullptr);
        EXPECT_TRUE(AufDemBildschirm(fenster));
        for (const char* knopf : {"pdf", "abbrechen", "drucken"})
            EXPECT_TRUE(ganzSichtbar(element(fenster, QString::fromLatin1(knopf)))) << knopf;
        Aufnehmen(fenster, "rand-druck");
        vm.abbrechenCommand()->execute();
        ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }));
    }
    {
        ViewModels::DrucklayoutViewModel vm(nullptr, haupt.dialoge, std::nullopt);
        auto ergebnis = haupt.dialoge.Fenster(&vm);
        // The title comes from the view model, so the test does not depend on its wording.
        auto* fenster = Erwarten(vm.titel());
        ASSERT_NE(fenster, nullptr);
        EXPECT_TRUE(AufDemBildschirm(fenster));
        for (const char* name :
             {"BereichSeite", "BereichKopf", "BereichFuss", "BereichHintergrund", "Abbrechen", "Speichern"})
            EXPECT_TRUE(ganzSichtbar(element(fenster, QString::fromLatin1(name)))) << name;
        Aufnehmen(fenster, "rand-gestalter");
        vm.abbrechenCommand()->execute();
        ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }));
    }
}

TEST_P(Bildschirmrand, EinDialogDerNachDemOeffnenWaechstRuecktZurueckAufDenBildschirm) {
    Hauptfenster haupt;
    Probeumgebung probe;
    ViewModels::BehandlerViewModel vm(probe.umgebung, std::nullopt, true);
    auto ergebnis = haupt.dialoge.Fenster(&vm);
    auto* fenster = Erwarten(QStringLiteral("Behandler anlegen"));
    ASSERT_NE(fenster, nullptr);
    // As the send dialog does when an error appears: taller, nearer the bottom edge.
    const QRect bereich = fenster->screen()->availableGeometry();
    // Places the middle of the window at the lower edge. In an area with rows 0 to 767, a window
    // 600 high gets y = 767 - 300 = 467 and would reach down to row 1066.
    fenster->setPosition(fenster->x(), bereich.bottom() - fenster->height() / 2);
    fenster->setHeight(fenster->height() - 20);
    // The correction may take some turns of the event loop, so the position is polled for up to
    // two seconds. The message is computed afresh, and only if the check fails.
    EXPECT_TRUE(warten([&] { return bool(AufDemBildschirm(fenster)); }, 2000))
        << AufDemBildschirm(fenster).message();
    vm.abbrechenCommand()->execute();
    ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }));
}

// The parameter is the dark flag; the name function makes the test names end in "Hell" or "Dunkel"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(HellUndDunkel, Bildschirmrand, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Dunkel" : "Hell"); });

} // namespace
