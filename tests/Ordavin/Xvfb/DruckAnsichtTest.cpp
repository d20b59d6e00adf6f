/*
 * Tests the print dialog as a real window, driven by keys and clicks, against a print path that
 * only records its jobs. OffenerDialog opens the dialog, gives the tests access to its elements
 * and closes it again on destruction. The future from Fenster carries the outcome: true after
 * printing, false after cancelling. Printing and preview rendering can be held back, so that the
 * states in between stay long enough to be checked. The picture tests go through the visible
 * states in light and dark, at normal and at reduced height, and save an image of each.
 */
#include "../Besitzerfenster.h"
#include "../Druckproben.h"
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "Ordavin/Dialoge/DialogFenster.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "TestDatenbank.h"

#include <MongoTestServer.h>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Modell::Papierformat;

/// A print dialog opened through the program's dialog service, as the prescription screens open it.
struct OffenerDialog {
    Besitzer besitzer;
    Druckdialog dialog;
    QFuture<bool> ergebnis;
    QQuickWindow* fenster = nullptr;
    // Becomes null by itself when the window is destroyed; the destructor waits for that.
    QPointer<QQuickWindow> offenesFensterZeiger;

    explicit OffenerDialog(std::shared_ptr<Kern::Druck::IDruckweg> weg,
                           std::shared_ptr<Kern::Datenbank::Datenbank> db = nullptr,
                           Kern::Modell::Rezept rezept = Proberezept(),
                           std::function<void(Druckdialog&)> vorher = {})
        : dialog({}, std::move(db), std::move(weg), std::move(rezept), true) {
        // Runs after the view model exists but before the window opens, so a test can still hold
        // back the rendering that the open dialog would show.
        if (vorher)
            vorher(dialog);
        ergebnis = besitzer.dialoge.Fenster(dialog.vm.get());
        // The condition also stores the window it finds. If none appears in time, fenster stays
        // null.
        warten([&] { return (fenster = offenesFenster(QStringLiteral("Rezept drucken"))) != nullptr; });
        offenesFensterZeiger = fenster;
    }
    ~OffenerDialog() {
        // A test may end while rendering is still held back. It is released first, so that nothing
        // is left waiting while the dialog closes.
        dialog.darstellung->allesFreigeben();
        if (fenster && fenster->isVisible()) {
            dialog.vm->abbrechenCommand()->execute();
            warten([&] { return ergebnis.isFinished(); }, 3000);
        }
        // The view model outlives its window.
        warten([&] { return !offenesFensterZeiger; }, 3000);
    }
    // The qualified name is needed because this member hides the free function of the same name.
    QQuickItem* element(const char* name) const { return Tests::element(fenster, QString::fromLatin1(name)); }
    bool geladen() {
        // Printers and preview load independently of each other, so both flags have to be clear
        // before the dialog counts as loaded.
        return warten([&] { return !dialog.vm->laedtDrucker() && !dialog.vm->laedtVorschau(); }, 15000);
    }
    void taste(Qt::Key taste, Qt::KeyboardModifiers mit = Qt::NoModifier) {
        // The window is activated first, and the key is sent once it has the focus, because
        // shortcuts and focused controls react only in the active window. After two seconds the
        // key is sent anyway.
        fenster->requestActivate();
        warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
        QTest::keyClick(fenster, taste, mit);
    }
};

// Two printers, of which only "Praxisdrucker" has capabilities entered, with two trays. With
// halten set, a job is recorded but does not finish until druckFreigeben() is called.
std::shared_ptr<Probedruckweg> Drucker(bool halten = false) {
    auto weg = std::make_shared<Probedruckweg>();
    weg->drucker = {Probedrucker("Praxisdrucker", true), Probedrucker("Empfang")};
    weg->faehigkeiten["Praxisdrucker"] =
        Kern::Druck::Druckerfaehigkeiten{{{"Tray1", "Fach 1"}, {"Manual", "Manuelle Zufuhr"}}, {}, false};
    weg->druckHalten = halten;
    return weg;
}

/// A prescription long enough for two A5 pages.
Kern::Modell::Rezept LangesRezept() {
    auto rezept = Proberezept();
    // Adds 34 positions to those of the sample. The picture test expects exactly two pages, so the
    // number cannot be changed freely.
    for (int i = 1; i <= 34; ++i) {
        Kern::Modell::Position position;
        position.Name = "Radix Probe " + std::to_string(i);
        // The amounts run from 3 to 11: position 1 gives 1 % 9 + 3 = 4, position 8 gives 11 and
        // position 9 gives 3.
        position.Menge = Velmora::Core::Dezimal::Parse(std::to_string(i % 9 + 3));
        position.Einheit = "g";
        rezept.Positionen.push_back(position);
    }
    return rezept;
}

TEST(DruckAnsicht, EnterDrucktUndEscapeBricktAb) {
    {
        auto weg = Drucker();
        OffenerDialog offen(weg);
        ASSERT_NE(offen.fenster, nullptr);
        EXPECT_EQ(offen.fenster->width(), 1000);
        EXPECT_EQ(offen.fenster->height(), 760);
        EXPECT_EQ(offen.fenster->modality(), Qt::WindowModal);
        ASSERT_TRUE(offen.geladen());
        offen.taste(Qt::Key_Return);
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
        EXPECT_TRUE(offen.ergebnis.result());
        ASSERT_EQ(weg->auftraege().size(), 1u);
        EXPECT_EQ(weg->auftraege()[0].Titel, "Rezept für Erika Muster");
    }
    {
        auto weg = Drucker();
        OffenerDialog offen(weg);
        ASSERT_TRUE(offen.geladen());
        offen.taste(Qt::Key_Escape);
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
        EXPECT_FALSE(offen.ergebnis.result());
        EXPECT_TRUE(weg->auftraege().empty());
    }
    {
        // With the keyboard on "Abbrechen", Enter presses that button, not the default one.
        auto weg = Drucker();
        OffenerDialog offen(weg);
        ASSERT_TRUE(offen.geladen());
        // Printing has to be possible at this moment, otherwise the missing job would not show
        // that the focused button took the key.
        ASSERT_TRUE(offen.element("drucken")->isEnabled());
        offen.element("abbrechen")->forceActiveFocus(Qt::TabFocusReason);
        offen.taste(Qt::Key_Return);
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
        EXPECT_FALSE(offen.ergebnis.result());
        EXPECT_TRUE(weg->auftraege().empty());
    }
    {
        // Without a printer Enter prints nothing.
        auto weg = std::make_shared<Probedruckweg>();
        OffenerDialog offen(weg);
        ASSERT_TRUE(offen.geladen());
        offen.taste(Qt::Key_Return);
        // Nothing is expected to happen, so there is no condition to wait for; the 200 ms give a
        // wrong reaction time to show.
        warten([] { return false; }, 200);
        EXPECT_FALSE(offen.ergebnis.isFinished());
        EXPECT_FALSE(offen.element("drucken")->isEnabled());
        // Saving as PDF needs no printer and stays available.
        EXPECT_TRUE(offen.element("pdf")->isEnabled());
    }
}

TEST(DruckAnsicht, WaehrendDesDruckensSindDieWahlenGesperrtUndDasFensterBleibtOffen) {
    auto weg = Drucker(true);
    OffenerDialog offen(weg);
    ASSERT_TRUE(offen.geladen());
    // All of them are checked as enabled first, so that finding them disabled below shows the
    // effect of printing.
    for (const char* name : {"Druckerwahl", "Fachwahl", "Exemplare", "pdf", "drucken"})
        EXPECT_TRUE(offen.element(name)->isEnabled()) << name;
    EXPECT_FALSE(offen.element("wirdGedruckt")->isVisible());
    offen.taste(Qt::Key_Return);
    // The job is on record as soon as it is handed over, while its completion is still held. This
    // is the state in which the choices must be locked.
    ASSERT_TRUE(warten([&] { return weg->auftraege().size() == 1; }));
    ASSERT_TRUE(warten([&] { return offen.element("wirdGedruckt")->isVisible(); }));
    for (const char* name : {"Druckerwahl", "Fachwahl", "Exemplare", "pdf", "drucken"})
        EXPECT_FALSE(offen.element(name)->isEnabled()) << name;
    EXPECT_TRUE(offen.element("abbrechen")->isEnabled());
    // Neither closing the window nor Escape may end the dialog while a job is running; its result
    // would be lost.
    offen.fenster->close();
    offen.taste(Qt::Key_Escape);
    warten([] { return false; }, 200);
    EXPECT_TRUE(offen.fenster->isVisible());
    EXPECT_FALSE(offen.ergebnis.isFinished());
    // With the job released, the dialog closes by itself and reports success, although closing was
    // tried before.
    weg->druckFreigeben();
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
    EXPECT_TRUE(offen.ergebnis.result());
}

TEST(DruckAnsicht, DasExemplarfeldNimmtNurEinsBisNeun) {
    OffenerDialog offen(Drucker());
    ASSERT_TRUE(offen.geladen());
    auto* zahl = offen.element("zahl");
    ASSERT_NE(zahl, nullptr);
    EXPECT_EQ(zahl->property("text").toString(), "1");
    klicken(offen.fenster, zahl);
    ASSERT_TRUE(warten([&] { return zahl->hasActiveFocus(); }));
    // Selecting everything makes the next digit replace the "1" that is already there.
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(offen.fenster, Qt::Key_1);
    // The digits make 12, which is above the range, so the number is held at 9.
    QTest::keyClick(offen.fenster, Qt::Key_2);
    EXPECT_EQ(offen.dialog.vm->exemplare(), 9);
    QTest::keyClick(offen.fenster, Qt::Key_Up);
    EXPECT_EQ(offen.dialog.vm->exemplare(), 9);
    EXPECT_FALSE(offen.element("hoeher")->isEnabled());
    // Eight steps lead from 9 to 1; the other four must have no effect.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(offen.fenster, Qt::Key_Down);
    EXPECT_EQ(offen.dialog.vm->exemplare(), 1);
    QTest::keyClick(offen.fenster, Qt::Key_Up);
    EXPECT_EQ(offen.dialog.vm->exemplare(), 2);
    EXPECT_EQ(zahl->property("text").toString(), "2");
    // An emptied field holds none and shows its watermark; typing letters writes nothing.
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(offen.fenster, Qt::Key_Backspace);
    EXPECT_EQ(offen.dialog.vm->exemplare(), std::nullopt);
    QTest::keyClick(offen.fenster, Qt::Key_X);
    EXPECT_EQ(offen.dialog.vm->exemplare(), std::nullopt);
    // Stepping up from an empty field starts at 1, the lowest number allowed.
    klicken(offen.fenster, offen.element("hoeher"));
    EXPECT_EQ(offen.dialog.vm->exemplare(), 1);
    EXPECT_EQ(zahl->property("text").toString(), "1");
}

TEST(DruckAnsicht, DieVorlagenwahlFehltMitNurDerFestenVorlage) {
    // No database is passed, so there are no stored templates to choose from. The landscape case
    // further down stores two and expects the area to be visible.
    OffenerDialog offen(Drucker());
    ASSERT_TRUE(offen.geladen());
    EXPECT_FALSE(offen.element("vorlagenbereich")->isVisible());
    EXPECT_TRUE(offen.element("Druckerwahl")->isVisible());
    // The default printer carries its badge in the box.
    auto* marke = offen.element("standardmarke");
    ASSERT_NE(marke, nullptr);
    EXPECT_TRUE(marke->isVisible());
}

struct Zustand {
    const char* name;
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

// GoogleTest finds this function by the type's namespace and uses it to print the parameter;
// without it the raw bytes would be shown. The dark small state prints as
// "Dunkel1366-dunkel-1366".
void PrintTo(const Zustand& z, std::ostream* aus) {
    *aus << z.name << (z.dunkel ? "-dunkel" : "-hell") << (z.klein ? "-1366" : "");
}

class DruckAnsichtBilder : public ::testing::TestWithParam<Zustand> {
protected:
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }

    /// Checks that the buttons are whole on screen and saves the picture for a person to look at.
    static void aufnehmen(OffenerDialog& offen, const std::string& name) {
        const auto& zustand = GetParam();
        if (zustand.klein) {
            // The small screen is imitated: the program's own calculation gives the heights for a
            // screen 768 high, and the window is set to them. The real screen may be larger.
            const auto hoehen = Dialoge::DialogFenster::Angepasst(768, 1, {900, 760}, true);
            // The maximum is set before the height so that the window already has its new limit
            // when it is resized.
            offen.fenster->setMaximumHeight(static_cast<int>(hoehen.Maximum));
            offen.fenster->setHeight(static_cast<int>(hoehen.Hoehe));
            warten([&] { return offen.fenster->height() == static_cast<int>(hoehen.Hoehe); }, 2000);
        }
        warten([] { return false; }, 150);
        for (const char* knopf : {"pdf", "abbrechen", "drucken"})
            EXPECT_TRUE(ganzSichtbar(offen.element(knopf))) << knopf;
        EXPECT_TRUE(ganzSichtbar(offen.element("Druckerwahl")));
        // Captured only after the resize and the 150 ms pause, so that the picture shows the
        // settled layout.
        const QImage bild = offen.fenster->grabWindow();
        ASSERT_FALSE(bild.isNull());
        const auto datei =
            QString::fromStdString("druckdialog-" + name + (zustand.dunkel ? "-dunkel" : "-hell") +
                                   (zustand.klein ? "-1366x768" : "") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

TEST_P(DruckAnsichtBilder, ZeigtLadenSeitenQuerformatKeinenDruckerUndDrucken) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    {
        // Holding the rendering keeps the preview in its loading state until the picture is taken;
        // the destructor releases it.
        OffenerDialog offen(Drucker(), nullptr, Proberezept(),
                            [](Druckdialog& d) { d.darstellung->halten(1); });
        ASSERT_TRUE(warten([&] { return offen.element("vorschauLaedt") != nullptr; }));
        EXPECT_TRUE(offen.element("vorschauLaedt")->isVisible());
        EXPECT_TRUE(offen.element("druckerSuche")->isVisible());
        aufnehmen(offen, "laden");
    }
    {
        OffenerDialog offen(Drucker(), nullptr, LangesRezept());
        ASSERT_TRUE(offen.geladen());
        ASSERT_EQ(offen.dialog.vm->seiten().size(), 2u);
        EXPECT_FALSE(offen.element("vorschauLaedt")->isVisible());
        const auto blaetter = Tests::element(offen.fenster, QStringLiteral("blatt"));
        ASSERT_NE(blaetter, nullptr);
        // A sheet in portrait is 390 wide here; the landscape sheet at the end of the test is 600.
        EXPECT_NEAR(blaetter->width(), 390, 1);
        aufnehmen(offen, "zwei-seiten");
    }
    {
        auto weg = std::make_shared<Probedruckweg>();
        OffenerDialog offen(weg);
        ASSERT_TRUE(offen.geladen());
        EXPECT_TRUE(offen.element("druckerhinweis")->isVisible());
        auto* platzhalter =
            offen.element("Druckerwahl")->findChild<QQuickItem*>(QStringLiteral("platzhalter"));
        ASSERT_NE(platzhalter, nullptr);
        EXPECT_TRUE(platzhalter->isVisible());
        EXPECT_EQ(platzhalter->property("text").toString(), "Kein Drucker");
        aufnehmen(offen, "kein-drucker");
    }
    {
        auto weg = Drucker(true);
        OffenerDialog offen(weg);
        ASSERT_TRUE(offen.geladen());
        offen.taste(Qt::Key_Return);
        ASSERT_TRUE(warten([&] { return offen.element("wirdGedruckt")->isVisible(); }));
        aufnehmen(offen, "druckt");
        // The job was held for the picture. It is released here and the future awaited, so the
        // dialog ends as printed and is not cancelled by the destructor.
        weg->druckFreigeben();
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
    }
    // This comes after the cases that need no database, so those run in any environment before the
    // test is reported as skipped.
    if (!Ordavin::Test::MongoUri())
        GTEST_SKIP() << "no MongoDB test server for the landscape layout (ORDAVIN_TEST_MONGO_URI is not set)";
    // Declared before the connection and the dialog, so it is destroyed last, after both have let
    // go of the database.
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    auto quer = db->Drucklayouts().Speichern(Probelayout("Quer A5", Papierformat::A5, true, true), {});
    db->Drucklayouts().Speichern(Probelayout("Hoch A5", Papierformat::A5), {});
    OffenerDialog offen(Drucker(), db);
    ASSERT_TRUE(offen.geladen());
    EXPECT_TRUE(offen.element("vorlagenbereich")->isVisible());
    const auto blatt = Tests::element(offen.fenster, QStringLiteral("blatt"));
    ASSERT_NE(blatt, nullptr);
    // Two layouts are stored, one landscape and one portrait. The width of 600 shows that the
    // dialog opened with the landscape one.
    EXPECT_NEAR(blatt->width(), 600, 1);
    aufnehmen(offen, "querformat");
}

// Test names may hold only letters, digits and underscores, hence "Hell1366" without a hyphen. The
// picture files take their hyphenated endings from the two flags instead.
INSTANTIATE_TEST_SUITE_P(HellUndDunkel, DruckAnsichtBilder,
                         ::testing::Values(Zustand{"Hell", false, false}, Zustand{"Dunkel", true, false},
                                           Zustand{"Hell1366", false, true},
                                           Zustand{"Dunkel1366", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
