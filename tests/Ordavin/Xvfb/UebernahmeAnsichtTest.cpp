/*
 * Opens the take-over dialog in a real window through the dialog service and checks it as a user
 * meets it: by keys, clicks and visible elements. OffeneUebernahme carries the flow. Its
 * constructor shows the dialog and finds the window, a test drives the view model or the elements,
 * and the future it holds yields the dialog's answer. The parameterised test repeats one run in
 * light and dark, at full and reduced height, and saves a picture before and after a take-over.
 * Its second half needs both database servers.
 */
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "Ordavin/Dialoge/DialogFenster.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/UebernahmeViewModel.h"
#include "TestAltdatenbank.h"
#include "TestDatenbank.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Diagnose/Altdatenprobe.h>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using ViewModels::UebernahmeViewModel;

/// The take-over dialog opened through the program's dialog service, as the practice page opens it.
struct OffeneUebernahme {
    // Declared first because dialoge keeps working with this window; members go in reverse order,
    // so the owner window is destroyed last.
    Probefenster besitzer{"import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }"};
    Dialoge::Dialoge dialoge{&besitzer.fenster()};
    UebernahmeViewModel vm;
    QFuture<bool> ergebnis;
    // Becomes null by itself when the window is deleted, which the destructor waits for.
    QPointer<QQuickWindow> fenster;

    // The condition also stores the window it finds. After a timeout fenster stays null, so tests
    // assert it before using any element.
    explicit OffeneUebernahme(std::shared_ptr<Arbeitsumgebung> umgebung) : vm(std::move(umgebung)) {
        ergebnis = dialoge.Fenster(&vm);
        warten([&] {
            return (fenster = offenesFenster(QStringLiteral("Daten aus Sorvenic übernehmen"))) != nullptr;
        });
    }
    // Runs before the members are destroyed, while the dialog can still use vm. The order matters:
    // work in progress ends first, then the window is closed, then the result and the deletion of
    // the window are awaited. Each wait has a limit, so a hanging dialog delays the run but does
    // not block it.
    ~OffeneUebernahme() {
        warten([&] { return !vm.arbeitet(); }, 20000);
        // A test that closed the dialog itself, by Escape or by button, skips this.
        if (fenster && fenster->isVisible())
            vm.zumachenCommand()->execute();
        warten([&] { return ergebnis.isFinished(); }, 3000);
        warten([&] { return !fenster; }, 3000);
    }
    QQuickItem* element(const char* name) const { return Tests::element(fenster, QString::fromLatin1(name)); }
    void taste(Qt::Key taste) {
        // Key events reach the focused item only in an active window, so activation is awaited
        // before the key is sent.
        fenster->requestActivate();
        warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
        QTest::keyClick(fenster, taste);
    }
};

// Changes the environment of probe itself and returns the same shared pointer. Called in the
// constructor argument, it has the reader in place before the view model exists.
std::shared_ptr<Arbeitsumgebung> MitVorschlag(Probeumgebung& probe) {
    probe.umgebung->AltKonfigurationLesen = [] {
        Kern::Altdaten::AltKonfiguration konfiguration;
        konfiguration.Server = "praxisserver";
        return std::optional(konfiguration);
    };
    return probe.umgebung;
}

TEST(UebernahmeAnsicht, EscapeSchliesstMitFalseUndTabFuehrtDurchDieFelder) {
    Probeumgebung probe;
    OffeneUebernahme offen(MitVorschlag(probe));
    ASSERT_TRUE(offen.fenster);
    EXPECT_TRUE(offen.element("vorschlag")->isVisible());
    auto* server = offen.element("Server");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->property("text").toString(), "praxisserver");
    // Gives Tab a known starting point, whichever field the dialog focused on opening.
    server->forceActiveFocus();
    offen.taste(Qt::Key_Tab);
    EXPECT_FALSE(server->hasActiveFocus()) << "Tab goes on to the port";
    offen.taste(Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }, 3000));
    EXPECT_FALSE(offen.ergebnis.result());
}

struct Zustand {
    const char* name;
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Zustand.
// Zustand{"Dunkel1366", true, true} prints as "Dunkel1366-dunkel-1366".
void PrintTo(const Zustand& z, std::ostream* aus) {
    *aus << z.name << (z.dunkel ? "-dunkel" : "-hell") << (z.klein ? "-1366" : "");
}

class UebernahmeAnsichtBilder : public ::testing::TestWithParam<Zustand> {
protected:
    // The colours are one shared instance for the whole process. Resetting here, which also
    // happens after a failed assertion or a skip, keeps dark mode out of later tests.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }

    /// Checks that the buttons are whole on screen and saves the picture for a person to look at.
    static void aufnehmen(OffeneUebernahme& offen, const std::string& name) {
        const auto& zustand = GetParam();
        if (zustand.klein) {
            // The factor 1.0 makes the int heights doubles, as braces do not allow a narrowing
            // conversion.
            const auto hoehen = Dialoge::DialogFenster::Angepasst(
                768, 1, {offen.fenster->maximumHeight() * 1.0, offen.fenster->height() * 1.0}, false);
            offen.fenster->setMaximumHeight(static_cast<int>(hoehen.Maximum));
            // Only ever shrinks: with a maximum of 700, a height of 850 becomes 700 and one of 600
            // stays.
            offen.fenster->setHeight(std::min(offen.fenster->height(), static_cast<int>(hoehen.Maximum)));
        }
        // The condition is never true, so this waits the full 200 ms for the window to settle
        // before it is measured and grabbed.
        warten([] { return false; }, 200);
        for (const char* knopf : {"schliessen", "uebernehmen"})
            EXPECT_TRUE(ganzSichtbar(offen.element(knopf))) << knopf;
        const QImage bild = offen.fenster->grabWindow();
        ASSERT_FALSE(bild.isNull());
        // The name differs for each state and stage, so no picture overwrites another: "vorher" in
        // the state Dunkel1366 gives "uebernahme-vorher-dunkel-1366x768.png".
        const auto datei =
            QString::fromStdString("uebernahme-" + name + (zustand.dunkel ? "-dunkel" : "-hell") +
                                   (zustand.klein ? "-1366x768" : "") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

TEST_P(UebernahmeAnsichtBilder, VorUndNachDerUebernahme) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    {
        // The inner block closes this dialog before the second one opens. Both have the same
        // title, by which the constructor looks for its window.
        Probeumgebung probe;
        OffeneUebernahme offen(MitVorschlag(probe));
        ASSERT_TRUE(offen.fenster);
        offen.vm.uebernehmenCommand()->execute(); // no database access: the message shows at once
        EXPECT_TRUE(offen.element("fehler")->isVisible());
        aufnehmen(offen, "vorher");
    }
    // Comes after the first half on purpose: without servers the "vorher" picture is still checked
    // and saved, though the test is reported as skipped.
    if (!Ordavin::Test::PostgresAngaben() || !Ordavin::Test::MongoUri())
        GTEST_SKIP() << "no PostgreSQL or MongoDB-protocol test server for the take-over";
    // The databases are declared before probe and offen, so the dialog is closed and its work
    // awaited before they are torn down.
    const Ordavin::Test::TestAltdatenbank alt;
    Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    Ordavin::Test::TestDatenbank db;
    Probeumgebung probe(MitZugang(TestZugang(db.Angaben())));
    OffeneUebernahme offen(probe.umgebung);
    const auto zugang = alt.Zugang();
    offen.vm.setServer(QString::fromStdString(zugang.Server));
    offen.vm.setPortWert(zugang.Port);
    offen.vm.setDatenbankname(QString::fromStdString(zugang.Datenbank));
    offen.vm.setBenutzer(QString::fromStdString(zugang.Benutzer));
    offen.vm.setKennwort(QString::fromStdString(zugang.Kennwort.value_or("")));
    offen.vm.pruefenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !offen.vm.arbeitet(); }, 20000));
    // Clicks the real button instead of executing the command, so the path from the view to the
    // view model is tested too.
    Tests::klicken(offen.fenster, offen.element("uebernehmen"));
    // Waiting for either outcome ends a failed take-over at once, and the next check then shows
    // its error text.
    ASSERT_TRUE(warten([&] { return offen.vm.fertig() || offen.vm.hatFehler(); }, 20000));
    EXPECT_TRUE(offen.vm.fertig()) << offen.vm.fehlerText().toStdString();
    EXPECT_TRUE(offen.element("ergebnis")->isVisible());
    EXPECT_TRUE(offen.element("bestand")->isVisible());
    EXPECT_FALSE(offen.element("uebernehmen")->isEnabled());
    EXPECT_TRUE(offen.element("schliessen")->isEnabled());
    aufnehmen(offen, "nachher");
    Tests::klicken(offen.fenster, offen.element("schliessen"));
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }, 3000));
    // The counterpart to Escape, which ends with false: closing after a completed take-over
    // reports true.
    EXPECT_TRUE(offen.ergebnis.result());
}

// The last argument makes name the test's suffix, as in "VorUndNachDerUebernahme/Dunkel1366".
// GoogleTest requires these names to be unique and without hyphens, so a new state needs a name of
// that kind.
INSTANTIATE_TEST_SUITE_P(HellUndDunkel, UebernahmeAnsichtBilder,
                         ::testing::Values(Zustand{"Hell", false, false}, Zustand{"Dunkel", true, false},
                                           Zustand{"Hell1366", false, true},
                                           Zustand{"Dunkel1366", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
