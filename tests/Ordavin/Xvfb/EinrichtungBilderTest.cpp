/*
 * Renders the first-start window, the settings page and the database-machine dialog offscreen in
 * light and dark and at two screen sizes, saves PNG pictures of them and checks that named
 * controls and texts are whole in view. A test sets up a probe environment and a view model,
 * brings the model into a state by command or through Ansichtszustand, fits the window to the
 * screen and then takes the picture. The walk with Tab comes on top and shows that the controls
 * can be reached by keyboard. The dialog opens asynchronously through the dialog service, so its
 * helper struct also waits for it to appear and to go away again. The theme is shared state of the
 * process, which the fixture sets before a test and resets after it.
 */
#include "../Ansichtszustand.h"
#include "../Fensterhilfen.h"
#include "../Probedialoge.h"
#include "../Probefenster.h"
#include "../Probestarter.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "Ordavin/Bildschirmplatz.h"
#include "Ordavin/Dialoge/DialogFenster.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Datenbankrechner::VorhandenesMongo;
using Kern::Sicherheit::PraxisschluesselStand;
using ViewModels::DatenbankrechnerViewModel;
using ViewModels::EinrichtungViewModel;

struct Zustand {
    // Becomes the last part of the test's name, so it must be unique among the values and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

/// The working area of the screen the pictures stand for.
QSize Arbeitsbereich(bool klein) {
    return klein ? QSize(1366, 768) : QSize(1920, 1080);
}

/// Brings the window to the size the program gives it on the screen, and gives it the keyboard.
void Einpassen(QQuickWindow* fenster, bool klein) {
    // Works from the window's present size and minimum, so the size set in QML or by the caller
    // has to be in place before this call.
    const auto masse =
        Bildschirmplatz::Angepasst({fenster->size(), fenster->minimumSize()}, Arbeitsbereich(klein));
    // The minimum goes first, so that a smaller size is not asked for while the old, larger
    // minimum still holds.
    fenster->setMinimumSize(masse.Minimum);
    fenster->resize(masse.Groesse);
    fenster->requestActivate();
    // The keys sent later and activeFocusItem depend on the window being the active one. Running
    // out of time is not reported here; the callers' own checks follow.
    warten([&] { return QGuiApplication::focusWindow() == fenster && fenster->size() == masse.Groesse; },
           2000);
}

/// Saves the picture for a person to look at.
void Speichern(QQuickWindow* fenster, const std::string& name, const Zustand& zustand) {
    // The condition is never true, so this is a plain pause that lets the window settle before it
    // is grabbed.
    warten([] { return false; }, 150);
    const QImage bild = fenster->grabWindow();
    // A fatal assertion in a helper leaves only the helper: the test that called it is marked as
    // failed but runs on.
    ASSERT_FALSE(bild.isNull());
    // The flags, not the name of the Zustand, make the file name: "einrichtung-erster-start" in
    // dark on the small screen gives "einrichtung-erster-start-dunkel-1366x768.png". Two values
    // with the same flags would overwrite each other's pictures.
    const auto datei = QString::fromStdString(name + (zustand.dunkel ? "-dunkel" : "-hell") +
                                              (zustand.klein ? "-1366x768" : "") + ".png");
    // ORDAVIN_TESTAUSGABE has to be a string literal from the build. QImage::save does not create
    // folders, so the directory must exist before the run.
    EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
}

/// Tab walks the whole view: every control it reaches is scrolled whole into the window, and the buttons
/// named are among them.
void TabErreichtAlles(QQuickWindow* fenster, const QStringList& erwartet, const std::string& name) {
    QStringList erreicht;
    QQuickItem* erstes = nullptr;
    // The walk normally ends when the focus comes round: with three stops, the fourth Tab lands on
    // the first one again. The limit of 80 only keeps a focus chain that never returns there from
    // looping forever.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(fenster, Qt::Key_Tab);
        warten([] { return false; }, 20);
        auto* fokus = fenster->activeFocusItem();
        if (!fokus || fokus == erstes)
            break;
        if (!erstes)
            erstes = fokus;
        // The control itself, not the text field inside a number box.
        auto* control = fokus;
        // Climbs until an item has a name of its own. An unnamed text field inside "zahl" inside
        // "Port" would be recorded as "Port". At the root the climb stops even without a name, and
        // an empty string is recorded.
        while ((control->objectName().isEmpty() || control->objectName() == QStringLiteral("zahl")) &&
               control->parentItem())
            control = control->parentItem();
        erreicht << control->objectName();
        fenster->grabWindow(); // the layouts and the scroll position follow
        // Tests the focused item itself, not the named parent found above. As an EXPECT it lets
        // the walk go on, so one run reports all stops that are cut off.
        EXPECT_TRUE(ganzSichtbar(fokus)) << name << ": " << control->objectName().toStdString();
    }
    // Order does not matter, and further stops that are not in the list do no harm. On a miss the
    // message lists what Tab did reach.
    for (const auto& knopf : erwartet)
        EXPECT_TRUE(erreicht.contains(knopf)) << name << ": " << knopf.toStdString() << " in "
                                              << erreicht.join(QStringLiteral(", ")).toStdString();
}

class EinrichtungBilder : public ::testing::TestWithParam<Zustand> {
protected:
    // Runs before the test body, so the windows are built with the colours already chosen.
    void SetUp() override { Themes::Farben::instanz().setDunkel(GetParam().dunkel); }
    // Farben is one instance for the whole process; without the reset a dark run would carry over
    // into whatever test comes next.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

/// A workstation with a database-machine starter that reuses a found server program.
struct Arbeitsplatz {
    Probeumgebung probe;
    std::shared_ptr<Probestarter> starter = std::make_shared<Probestarter>();

    // With access the settings name the server "praxisserver" on port 27017; without it they are
    // default-constructed, as on a workstation that has not been set up.
    explicit Arbeitsplatz(bool mitZugang)
        : probe(mitZugang ? MitZugang(Zugang("praxisserver", 27017))
                          : Kern::Einstellungen::ArbeitsplatzEinstellungen{}) {
        // The lambda holds its own share of the starter and hands out the same object on each
        // call, so a test can steer it through the member.
        probe.umgebung->Starter = [s = starter] { return s; };
    }
};

/// A window of the program's module built from its file, with the view model set before it binds.
std::unique_ptr<QQuickWindow> Fenster(QQmlEngine& engine, const char* datei, QObject* vm,
                                      QSize groesse = {}) {
    QQmlComponent komponente(&engine,
                             QUrl(QStringLiteral("qrc:/Ordavin/Views/") + QString::fromLatin1(datei)));
    // Holds the object as a plain QObject at first, so it is freed even if the root of the file
    // turns out not to be a window.
    std::unique_ptr<QObject> objekt(
        komponente.createWithInitialProperties({{"vm", QVariant::fromValue(vm)}}));
    EXPECT_NE(objekt, nullptr) << komponente.errorString().toStdString();
    auto* fenster = qobject_cast<QQuickWindow*>(objekt.get());
    if (!fenster)
        return nullptr;
    // Ownership moves from the QObject pointer to the window pointer returned below; without the
    // release the object would be deleted twice.
    objekt.release();
    // The default QSize is invalid and counts as empty, so the window then keeps the size from its
    // QML file.
    if (!groesse.isEmpty())
        fenster->resize(groesse);
    fenster->show();
    return std::unique_ptr<QQuickWindow>(fenster);
}

TEST_P(EinrichtungBilder, DasFensterDerErstenEinrichtung) {
    Arbeitsplatz platz(false);
    Probedialoge dialoge;
    // The window binds to this object by raw pointer. Model and engine are declared before the
    // window, so the window is destroyed first.
    EinrichtungViewModel vm(platz.probe.umgebung, dialoge, true);
    QQmlEngine engine;
    // Lets the engine find the Ordavin module among the resources when a file imports it.
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto fenster = Fenster(engine, "EinrichtungFenster.qml", &vm);
    ASSERT_TRUE(fenster);
    Einpassen(fenster.get(), GetParam().klein);
    for (const char* knopf : {"Abbrechen", "Speichern"})
        EXPECT_TRUE(ganzSichtbar(element(fenster.get(), QString::fromLatin1(knopf)))) << knopf;
    Speichern(fenster.get(), "einrichtung-erster-start", GetParam());

    // The error of the footer beside "Speichern", and the status line of a taken-over code.
    Ansichtszustand::Code(vm, false,
                          QStringLiteral("Der Einrichtungscode ist unvollständig. Bitte den ganzen Code "
                                         "einfügen (er beginnt mit ORDAVIN1-)."));
    // Executed without the test having entered anything, so that the footer shows its error for
    // the next picture.
    vm.speichernCommand()->execute();
    Speichern(fenster.get(), "einrichtung-erster-start-fehler", GetParam());
    EXPECT_TRUE(textGanzSichtbar(element(fenster.get(), QStringLiteral("Fehler"))));
    EXPECT_TRUE(ganzSichtbar(element(fenster.get(), QStringLiteral("Speichern"))));

    TabErreichtAlles(fenster.get(),
                     {"CodeEingabe", "CodeUebernehmen", "CodeAusDatei", "ServerFeld", "Port", "Benutzer",
                      "Kennwort", "Pruefen", "DatenbankrechnerStarten", "Importdatei", "ImportWaehlen",
                      "Exportdatei", "ExportWaehlen", "Zeichensatz", "GdtId", "ImportdateiLoeschen",
                      "Arbeitsplatzname", "Abbrechen", "Speichern"},
                     "erste Einrichtung");
}

/// The settings page as the administration window's page area holds it (the window less its page list).
std::unique_ptr<QQuickWindow> Einstellungsseite(QQmlEngine& engine, EinrichtungViewModel& vm) {
    // The property vm is required, so creation fails unless it is passed in as an initial
    // property. The height of 800 exceeds the small screen's 768 while the minimum of 580 lies
    // below it, so the small runs do put the fitting to use.
    static const QByteArray qml = "import QtQuick\nimport Ordavin\nOFenster {\n    id: seite\n"
                                  "    required property EinrichtungViewModel vm\n"
                                  "    title: \"Einstellungen\"; width: 1044; height: 800\n"
                                  "    minimumWidth: 724; minimumHeight: 580\n"
                                  "    EinrichtungAnsicht { vm: seite.vm; anchors.fill: parent }\n}\n";
    QQmlComponent komponente(&engine);
    // The file need not exist: the source comes from the byte array, and the URL only serves as
    // base for relative paths and as the name in error messages.
    komponente.setData(qml, QUrl(QStringLiteral("file:///probe/Einstellungen.qml")));
    auto* fenster = qobject_cast<QQuickWindow*>(
        komponente.createWithInitialProperties({{"vm", QVariant::fromValue(&vm)}}));
    EXPECT_NE(fenster, nullptr) << komponente.errorString().toStdString();
    if (fenster)
        fenster->show();
    return std::unique_ptr<QQuickWindow>(fenster);
}

/// Scrolls the page so that the part of this name stands at the top, or to its end without a name, for
/// the pictures of its lower parts.
void Rollen(QQuickWindow* fenster, const char* bis = nullptr) {
    // The scroll view's contentItem is the flickable that carries contentHeight and contentY. That
    // flickable has a contentItem of its own, which holds the page and is used for the mapping
    // further down.
    auto* flaeche =
        element(fenster, QStringLiteral("rollbereich"))->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flaeche, nullptr);
    // Grabbing forces a layout pass, so that contentHeight and the positions read next are up to
    // date.
    fenster->grabWindow();
    // The furthest scroll position: content of 1500 in a view of 700 gives 800. Content shorter
    // than the view gives 0 instead of a negative value.
    const double ende = std::max(0.0, flaeche->property("contentHeight").toReal() - flaeche->height());
    double y = ende;
    if (bis) {
        auto* teil = element(fenster, QString::fromLatin1(bis));
        ASSERT_NE(teil, nullptr);
        // Mapping into the content makes the position independent of the present scrolling. With
        // an end of 800, a part at 600 gives 590, which leaves a margin of 10 above it, while a
        // part at 1200 is held at 800.
        y = std::min(ende,
                     teil->mapToItem(flaeche->property("contentItem").value<QQuickItem*>(), {0, 0}).y() - 10);
    }
    flaeche->setProperty("contentY", y);
}

void Ganzunten(QQuickWindow* fenster) {
    Rollen(fenster);
}

TEST_P(EinrichtungBilder, DieSeiteEinstellungenOhneUndMitZugang) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    {
        Arbeitsplatz platz(false);
        Probedialoge dialoge;
        EinrichtungViewModel vm(platz.probe.umgebung, dialoge, false);
        auto fenster = Einstellungsseite(engine, vm);
        ASSERT_TRUE(fenster);
        Einpassen(fenster.get(), GetParam().klein);
        // With false as the model's last argument the page is part of a larger window, and there
        // is nothing to cancel; the first-start window above passes true and expects this button
        // in view.
        EXPECT_FALSE(element(fenster.get(), QStringLiteral("Abbrechen"))->isVisible());
        EXPECT_TRUE(ganzSichtbar(element(fenster.get(), QStringLiteral("Speichern"))));
        Speichern(fenster.get(), "einstellungen-ohne-zugang", GetParam());
    }
    {
        Arbeitsplatz platz(true);
        Probedialoge dialoge;
        EinrichtungViewModel vm(platz.probe.umgebung, dialoge, false);
        // The states are put in directly, without a real check or backup, and before the window
        // exists, so the page already shows them when it first binds.
        Ansichtszustand::Schluessel(vm, PraxisschluesselStand::Anderer);
        Ansichtszustand::Pruefung(vm, false, true, QStringLiteral("Verbunden. Die Datenbank ist bereit."));
        // The sentence is passed in ready-made beside the data, so the two must be kept in step by
        // hand: 02:30:00 and 1240 appear in both.
        Ansichtszustand::LetzteSicherung(
            vm, true,
            Kern::Sicherung::Sicherungsstand{"2026-12-16", "02:30:00", true, "ordavin-2026-12-16.zip",
                                             "praxisserver", std::nullopt, 1240},
            QStringLiteral(
                "Letzte nächtliche Sicherung: 16.12.2026 um 02:30 Uhr auf „praxisserver“, 1240 Einträge."));
        Ansichtszustand::Sichern(
            vm, false, true, QStringLiteral("Gesichert: 1240 Einträge in „ordavin-2026-12-17-091500.zip“."));
        vm.code()->Setzen(
            QStringLiteral("ORDAVIN1-eyJzIjoicHJheGlzc2VydmVyIiwicCI6MjcwMTcsInUiOiJvcmRhdmluIn0-"
                           "6f1c2a9e0b7d4c3f8a5e2d1b0c9f8e7a6d5c4b3a2f1e0d9c8b7a6f5e4d3c2b1a"));
        Ansichtszustand::CodeHinweis(vm, QStringLiteral("Dieser Code enthält keinen Praxisschlüssel."));
        Ansichtszustand::Ergebnis(vm, std::nullopt, QStringLiteral("Die Einstellungen sind gespeichert."));
        auto fenster = Einstellungsseite(engine, vm);
        ASSERT_TRUE(fenster);
        Einpassen(fenster.get(), GetParam().klein);
        // Button and success message are checked before any scrolling, so they have to be in view
        // as the page opens.
        EXPECT_TRUE(ganzSichtbar(element(fenster.get(), QStringLiteral("Speichern"))));
        EXPECT_TRUE(textGanzSichtbar(element(fenster.get(), QStringLiteral("Erfolg"))));
        Speichern(fenster.get(), "einstellungen-verbunden", GetParam());
        Rollen(fenster.get(), "Weitere");
        Speichern(fenster.get(), "einstellungen-verbunden-mitte", GetParam());
        Ganzunten(fenster.get());
        Speichern(fenster.get(), "einstellungen-verbunden-unten", GetParam());
        TabErreichtAlles(fenster.get(),
                         {"SchluesselNeuAnlegen", "CodeEingabe", "Pruefen", "DatenbankrechnerStarten",
                          "CodeUmschalten", "CodeKopieren", "CodeSpeichern", "JetztSichern", "Zurueckspielen",
                          "Zeichensatz", "ImportdateiLoeschen", "Arbeitsplatzname", "Speichern"},
                         "Einstellungen");
    }
}

/// The database-machine dialog opened through the program's dialog service.
struct Dialogfenster {
    // The order of the members matters: the dialog service points to this window, and the view
    // model uses the service, the environment and the starter. Destruction runs in reverse, so the
    // model goes before what it uses.
    Probefenster besitzer{"import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }"};
    Dialoge::Dialoge dialoge{&besitzer.fenster()};
    Probeumgebung probe;
    std::shared_ptr<Probestarter> starter = std::make_shared<Probestarter>();
    std::unique_ptr<DatenbankrechnerViewModel> vm;
    QFuture<bool> ergebnis;
    // Turns null by itself once the dialog window is deleted; the destructor waits for exactly
    // that.
    QPointer<QQuickWindow> fenster;

    explicit Dialogfenster(bool klein) {
        vm = std::make_unique<DatenbankrechnerViewModel>(probe.umgebung, dialoge, starter,
                                                         VorhandenesMongo{"/opt/mongodb/bin/mongod", "8.2.1"},
                                                         false, 27018);
        ergebnis = dialoge.Fenster(vm.get());
        // The call above returns a future at once, so the window is looked up by its title until
        // it appears. If it never does, the pointer stays null, which is why the tests assert it
        // first.
        warten([&] { return (fenster = offenesFenster(vm->titel())) != nullptr; });
        if (fenster && klein) {
            // The dialog window keeps within the small screen's height.
            const auto hoehen = Dialoge::DialogFenster::Angepasst(
                768, 1,
                {static_cast<double>(fenster->maximumHeight()), static_cast<double>(fenster->height())},
                false);
            fenster->setMaximumHeight(static_cast<int>(hoehen.Maximum));
        }
        if (fenster)
            fenster->requestActivate();
    }
    ~Dialogfenster() {
        // Also runs when an assertion ends a test early. A run still held has to be let go first,
        // since the dialog does not close while it works; then it is closed, and the future and
        // the window are waited for before the members they use are destroyed.
        starter->Loslassen();
        warten([&] { return !vm->arbeitet(); }, 10000);
        // Skipped when the test has already closed the dialog, as the success case does with
        // Escape.
        if (fenster && fenster->isVisible())
            vm->zumachenCommand()->execute();
        warten([&] { return ergebnis.isFinished(); }, 3000);
        warten([&] { return !fenster; }, 3000);
    }
    QQuickItem* e(const char* name) const { return element(fenster, QString::fromLatin1(name)); }
    void aufnehmen(const std::string& name, const Zustand& zustand) {
        warten([] { return false; }, 150);
        // On the small screen the dialog must stay 40 below the full height of 768; the width is
        // the same at both sizes.
        EXPECT_LE(fenster->height(), zustand.klein ? 728 : 900) << name;
        EXPECT_EQ(fenster->width(), 720);
        EXPECT_TRUE(ganzSichtbar(e("Schliessen"))) << name;
        // The button is not shown in every state of the dialog, so it is checked only while it is
        // visible.
        if (e("Einrichten")->isVisible()) {
            EXPECT_TRUE(ganzSichtbar(e("Einrichten"))) << name;
        }
        Speichern(fenster, name, zustand);
    }
};

TEST_P(EinrichtungBilder, DerDialogInVorbereitungLaufErfolgUndFehler) {
    const auto& zustand = GetParam();
    {
        Dialogfenster d(zustand.klein);
        ASSERT_TRUE(d.fenster);
        d.aufnehmen("datenbankrechner-vorbereitung", zustand);
        TabErreichtAlles(d.fenster, {"Mitbenutzen", "Schliessen", "Einrichten"}, "Vorbereitung");

        // Holding keeps the run from finishing until Loslassen, which leaves time for the picture
        // of the work in progress. This and the prepared result must be set before the command
        // starts the run.
        d.starter->halten = true;
        d.starter->ergebnis.Fehler =
            "Die Einrichtung ist nicht fertig geworden. Der Dienst „ordavin-datenbank“ startet nicht; "
            "systemctl meldet: Job for ordavin-datenbank.service failed because the control process exited.";
        d.starter->ergebnis.Schritte = {
            {"Ordner und Benutzer anlegen", true, std::nullopt},
            {"Dienst „ordavin-datenbank“ einrichten", true, "läuft als Benutzer ordavin"},
            {"Dienst starten", false, "Der Dienst beendete sich gleich wieder (Code 14)."}};
        d.vm->einrichtenCommand()->execute();
        // Waits until the starter has been called exactly once and a first step has reached the
        // view, so the picture does not catch an empty list.
        ASSERT_TRUE(warten([&] { return d.starter->Anzahl() == 1 && d.vm->hatSchritt(); }));
        d.aufnehmen("datenbankrechner-lauf", zustand);
        // While the run works, Escape does not close the dialog.
        QTest::keyClick(d.fenster, Qt::Key_Escape);
        EXPECT_FALSE(d.ergebnis.isFinished());

        d.starter->Loslassen();
        ASSERT_TRUE(warten([&] { return !d.vm->arbeitet(); }));
        d.aufnehmen("datenbankrechner-fehler", zustand);
        Ganzunten(d.fenster);
        warten([] { return false; }, 100);
        // Here "Fehler" is a container, so its direct text children are checked one by one. The
        // class is compared by name because QQuickText belongs to Qt's private headers.
        for (auto* text : element(d.fenster, QStringLiteral("Fehler"))->childItems()) {
            if (text->inherits("QQuickText")) {
                EXPECT_TRUE(textGanzSichtbar(text));
            }
        }
        d.aufnehmen("datenbankrechner-fehler-unten", zustand);
    }
    {
        Dialogfenster d(zustand.klein);
        ASSERT_TRUE(d.fenster);
        // Steps and outcome are set straight on the model, and no run is started. The port 27018
        // in the texts repeats the one given to the model in Dialogfenster.
        Ansichtszustand::Schritte(*d.vm, {{"MongoDB 8.2.1 von diesem Rechner übernehmen", true, std::nullopt},
                                          {"Ordner und Benutzer anlegen", true, std::nullopt},
                                          {"Dienst starten", true, std::nullopt},
                                          {"Firewall: Port 27018 im Praxisnetz öffnen", true, std::nullopt},
                                          {"Diesen Arbeitsplatz verbinden", true, std::nullopt}});
        Ansichtszustand::Fertig(
            *d.vm,
            QStringLiteral(
                "Die übrigen Arbeitsplätze finden die Datenbank unter „praxisserver“, Port 27018 (falls "
                "der Name nicht gefunden wird: 192.168.178.20 oder 10.0.0.5)."),
            QStringLiteral("/var/lib/ordavin-datenbank/sicherungen"), std::nullopt,
            QStringLiteral("ORDAVIN1-eyJzIjoicHJheGlzc2VydmVyIiwicCI6MjcwMTgsInUiOiJvcmRhdmluIn0-"
                           "6f1c2a9e0b7d4c3f8a5e2d1b0c9f8e7a6d5c4b3a2f1e0d9c8b7a6f5e4d3c2b1a"));
        d.aufnehmen("datenbankrechner-erfolg", zustand);
        Ganzunten(d.fenster);
        d.aufnehmen("datenbankrechner-erfolg-unten", zustand);
        TabErreichtAlles(d.fenster, {"CodeUmschalten", "CodeKopieren", "CodeSpeichern", "Schliessen"},
                         "Erfolg");
        QTest::keyClick(d.fenster, Qt::Key_Escape);
        // Once the work is done, Escape does close the dialog. This must be an ASSERT, because
        // result() on an unfinished future would block the test.
        ASSERT_TRUE(warten([&] { return d.ergebnis.isFinished(); }, 3000));
        EXPECT_TRUE(d.ergebnis.result());
    }
}

// The three tests run once for each of the four combinations, twelve runs in all. One of them is
// called "HellUndDunkel/EinrichtungBilder.DasFensterDerErstenEinrichtung/Hell1366".
INSTANTIATE_TEST_SUITE_P(HellUndDunkel, EinrichtungBilder,
                         ::testing::Values(Zustand{"Hell", false, false}, Zustand{"Dunkel", true, false},
                                           Zustand{"Hell1366", false, true},
                                           Zustand{"Dunkel1366", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
