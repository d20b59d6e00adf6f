/*
 * Drives the dialog that turns this computer into the database through its real QML view and view
 * model, while a recording starter stands in for the elevated run. The tests click or press keys
 * in the window, wait for the view model to reach a state and then compare the named items with
 * it. They follow the dialog through preparation, a running and failed setup, and the finished
 * result. The result state is set directly through Ansichtszustand, without a run.
 */
#include "Ansichtszustand.h"
#include "Probedialoge.h"
#include "Probefenster.h"
#include "Probestarter.h"
#include "Probeumgebung.h"
#include "Warten.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Datenbankrechner::DatenbankrechnerErgebnis;
using Kern::Datenbankrechner::VorhandenesMongo;
using ViewModels::DatenbankrechnerViewModel;

// The mask has a fixed length of 32, while the code used below has 21 characters, so it does not
// reveal how long the code is.
const QString Bullets = QString(32, QChar(0x2022));

/// The dialog's view on a real view model whose elevated run is a recording starter; a found server
/// program is reused, so no run loads a package.
struct Dialogansicht {
    // Members are destroyed in reverse order: the window goes before the view model it shows, and
    // the view model before the starter, dialogs and environment it was given.
    Probeumgebung probe;
    Probedialoge dialoge;
    std::shared_ptr<Probestarter> starter = std::make_shared<Probestarter>();
    std::unique_ptr<DatenbankrechnerViewModel> vm;
    std::unique_ptr<Probefenster> fenster;

    // The view model has to exist before the window, which receives its pointer as the property
    // vm. The window asks to be activated because the tests send it key presses.
    explicit Dialogansicht(
        std::optional<VorhandenesMongo> vorhanden = VorhandenesMongo{"/opt/mongodb/bin/mongod", "8.2.1"},
        bool dienstDa = false) {
        vm = std::make_unique<DatenbankrechnerViewModel>(probe.umgebung, dialoge, starter,
                                                         std::move(vorhanden), dienstDa, 27018);
        fenster = std::make_unique<Probefenster>(
            "import Ordavin\nDatenbankrechnerAnsicht { width: 720; height: 2400 }",
            QVariantMap{{"vm", QVariant::fromValue(vm.get())}});
        fenster->fenster().requestActivate();
    }
    // A test that stops early may leave its run held. The run is released first, since it could
    // not end otherwise, and gets up to ten seconds to finish before the window and then the view
    // model are destroyed.
    ~Dialogansicht() {
        starter->Loslassen();
        warten([this] { return !vm->einrichtenCommand()->running(); }, 10000);
        fenster.reset();
    }

    // Uses EXPECT because a fatal assertion is not possible in a function that returns a value.
    // The helpers below dereference the result, so the name must exist in the loaded view; a
    // hidden item is found too.
    QQuickItem* e(const char* name) const {
        auto* gefunden = fenster->finden(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }
    // isVisible() is the effective state: an item inside a hidden parent counts as hidden, even if
    // its own visible property was never changed.
    bool sichtbar(const char* name) const { return e(name)->isVisible(); }
    QString text(const char* name) const { return e(name)->property("text").toString(); }
    void klicken(const char* name) const {
        fenster->bild();
        fenster->klicken(e(name));
    }
    /// The texts of the items of this name, in order.
    QStringList texte(const char* name) const {
        QStringList texte;
        for (auto* element : fenster->alle(QString::fromLatin1(name)))
            texte << element->property("text").toString();
        return texte;
    }
};

// Each starting situation has its own block, so one dialog is completely gone before the next one
// is built.
TEST(DatenbankrechnerAnsicht, DieVorbereitungZeigtWasGeschiehtUndWoherDasProgrammKommt) {
    {
        SCOPED_TRACE("ein Programm gefunden");
        Dialogansicht d;
        // Comes before every lookup by name, because a view that failed to load has no items; the
        // message then shows the QML error.
        ASSERT_TRUE(d.fenster->geladen()) << d.fenster->fehler().toStdString();
        EXPECT_EQ(d.text("Titel"), "Diesen Rechner zur Datenbank machen");
        EXPECT_EQ(d.text("Einleitung"), d.vm->einleitung());
        EXPECT_TRUE(d.sichtbar("Erklaerung"));
        EXPECT_EQ(d.texte("Punkt"), d.vm->punkte());
        // Four points are listed while the service still has to be set up, and three in the last
        // block, where it already exists.
        EXPECT_EQ(d.texte("Punkt").size(), 4);
        EXPECT_TRUE(d.sichtbar("Serverprogramm"));
        EXPECT_TRUE(d.sichtbar("Mitbenutzen"));
        EXPECT_TRUE(d.e("Mitbenutzen")->property("checked").toBool());
        EXPECT_EQ(d.text("Mitbenutzen"), d.vm->vorhandenesText());
        EXPECT_FALSE(d.sichtbar("Download"));
        // Clearing the tick shows the download note, ticking again hides it.
        d.klicken("Mitbenutzen");
        EXPECT_FALSE(d.vm->vorhandenesMitbenutzen());
        EXPECT_TRUE(d.sichtbar("Download"));
        EXPECT_EQ(d.text("Download"), d.vm->downloadText());
        d.klicken("Mitbenutzen");
        EXPECT_TRUE(d.vm->vorhandenesMitbenutzen());
        EXPECT_FALSE(d.sichtbar("Download"));
        // Set from the view model after two clicks: the tick must still follow the model once the
        // user has changed it by hand.
        d.vm->setVorhandenesMitbenutzen(false);
        EXPECT_FALSE(d.e("Mitbenutzen")->property("checked").toBool());

        for (const char* versteckt : {"Fortschritt", "Schritte", "Ergebnis", "Fehlerleiste"})
            EXPECT_FALSE(d.sichtbar(versteckt)) << versteckt;
        EXPECT_TRUE(d.sichtbar("Einrichten"));
        EXPECT_TRUE(d.e("Einrichten")->isEnabled());
        EXPECT_TRUE(d.e("Schliessen")->isEnabled());
    }
    {
        SCOPED_TRACE("kein Programm gefunden");
        // With nothing to reuse, the section stays but offers no choice, and the download note
        // takes the place of the tick.
        Dialogansicht d(std::nullopt);
        EXPECT_TRUE(d.sichtbar("Serverprogramm"));
        EXPECT_FALSE(d.sichtbar("Mitbenutzen"));
        EXPECT_TRUE(d.sichtbar("Download"));
    }
    {
        SCOPED_TRACE("der Dienst ist schon da");
        // A program is found here as well, but the existing service takes precedence and the whole
        // section about the program disappears.
        Dialogansicht d(VorhandenesMongo{"/usr/bin/mongod", "8.0.4"}, true);
        EXPECT_FALSE(d.sichtbar("Serverprogramm"));
        EXPECT_TRUE(d.sichtbar("Erklaerung"));
        EXPECT_EQ(d.texte("Punkt"), d.vm->punkte());
        EXPECT_EQ(d.texte("Punkt").size(), 3);
    }
}

// One dialog goes through a held run, its failure, a second run and closing, so each part relies
// on the state the previous one left.
TEST(DatenbankrechnerAnsicht, WaehrendDesLaufsUndNachEinemFehler) {
    Dialogansicht d;
    auto& fenster = d.fenster->fenster();
    QSignalSpy schliessen(d.vm.get(), &DatenbankrechnerViewModel::schliessen);
    // Holding and the prepared result must be set before the click; otherwise the run could be
    // over before its running state is checked.
    d.starter->halten = true;
    d.starter->ergebnis.Fehler = "Der Dienst startet nicht.";
    d.starter->ergebnis.Schritte = {{"Ordner anlegen", true, std::nullopt},
                                    {"Dienst starten", false, "systemctl meldet einen Fehler"}};
    d.klicken("Einrichten");
    // The click only starts the run, so the test waits until the starter has been called once and
    // the view model has a step to show.
    ASSERT_TRUE(warten([&] { return d.starter->Anzahl() == 1 && d.vm->hatSchritt(); }));

    // The run: its step with a bar that runs without a percentage; nothing to start or close.
    EXPECT_TRUE(d.sichtbar("Fortschritt"));
    EXPECT_EQ(d.text("Schritt"), d.vm->schritt());
    auto* balken = d.e("Balken");
    EXPECT_EQ(balken->property("indeterminate").toBool(), !d.vm->mitFortschritt());
    EXPECT_TRUE(balken->property("indeterminate").toBool());
    EXPECT_EQ(balken->property("value").toDouble(), d.vm->prozent());
    EXPECT_EQ(balken->property("to").toDouble(), 100.0);
    EXPECT_TRUE(d.sichtbar("Schritte")) << "die Zeile des übernommenen Programms";
    EXPECT_FALSE(d.e("Einrichten")->isEnabled());
    EXPECT_FALSE(d.e("Schliessen")->isEnabled());
    EXPECT_FALSE(d.e("Mitbenutzen")->isEnabled());
    EXPECT_TRUE(d.e("Mitbenutzen")->property("checked").toBool()) << "gesperrt zeigt es seinen Haken weiter";
    // Both ways of closing are tried during the run, by key and by button, and neither may emit
    // the signal.
    QTest::keyClick(&fenster, Qt::Key_Escape);
    d.klicken("Schliessen");
    EXPECT_EQ(schliessen.count(), 0);

    // The failure: the error bar, one chip per step, a message on its second line.
    d.starter->Loslassen();
    ASSERT_TRUE(warten([&] { return !d.vm->arbeitet(); }));
    d.fenster->bild();
    EXPECT_FALSE(d.sichtbar("Fortschritt"));
    EXPECT_TRUE(d.sichtbar("Fehlerleiste"));
    EXPECT_EQ(d.text("Fehler"), "Der Dienst startet nicht.");
    const auto zeilen = d.fenster->alle(QStringLiteral("Schrittzeile"));
    // The starter reports two steps; the third row is the one for the reused program, which comes
    // first and was already there during the run.
    ASSERT_EQ(zeilen.size(), 3);
    // Searches inside a single row, because the same object names occur again in each of them.
    const auto zeilenteil = [](QQuickItem* zeile, const char* name) {
        return zeile->findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    struct Erwartet {
        bool ok;
        bool mitMeldung;
    };
    // In row order: the reused program, the folder that was created, and the service that failed
    // with a message.
    const Erwartet erwartet[] = {{true, false}, {true, false}, {false, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(zeilenteil(zeilen[i], "Erledigt")->isVisible(), erwartet[i].ok);
        EXPECT_EQ(zeilenteil(zeilen[i], "Fehlgeschlagen")->isVisible(), !erwartet[i].ok);
        EXPECT_EQ(zeilenteil(zeilen[i], "Meldung")->isVisible(), erwartet[i].mitMeldung);
        const auto satz = d.vm->Schritte().at(static_cast<std::size_t>(i));
        EXPECT_EQ(zeilenteil(zeilen[i], "Name")->property("text").toString(),
                  QString::fromStdString(satz.Name));
        // The object name of the chip is also the text it shows, so one string serves for both the
        // lookup and the comparison.
        const char* chip = erwartet[i].ok ? "Erledigt" : "Fehlgeschlagen";
        EXPECT_EQ(zeilenteil(zeilen[i], chip)->property("text").toString(), QString::fromUtf8(chip));
    }
    EXPECT_EQ(zeilenteil(zeilen[2], "Meldung")->property("text").toString(), "systemctl meldet einen Fehler");
    // A row without a message is one line; one with a message has two.
    EXPECT_LT(zeilen[1]->height() * 1.5, zeilen[2]->height());
    EXPECT_TRUE(d.e("Einrichten")->isEnabled());
    EXPECT_TRUE(d.e("Schliessen")->isEnabled());

    // A new run clears the error; its rows replace the old ones.
    d.starter->halten = true;
    d.klicken("Einrichten");
    ASSERT_TRUE(warten([&] { return d.vm->arbeitet(); }));
    d.fenster->bild();
    EXPECT_FALSE(d.sichtbar("Fehlerleiste"));
    d.starter->Loslassen();
    ASSERT_TRUE(warten([&] { return !d.vm->arbeitet(); }));

    // Escape presses "Schließen" once nothing runs.
    QTest::keyClick(&fenster, Qt::Key_Escape);
    // Exactly one signal in the whole test, which also confirms that the attempts during the run
    // were not merely delayed. After the failed runs it carries false.
    ASSERT_EQ(schliessen.count(), 1);
    EXPECT_FALSE(schliessen.at(0).at(0).toBool());
}

TEST(DatenbankrechnerAnsicht, NachDemErfolgWoDieDatenbankLiegtUndDerCode) {
    Dialogansicht d;
    // The path has no spaces, so wrapping at words alone could not break it; it has to break
    // within the text to stay inside the 720 wide dialog.
    const QString ordner = QStringLiteral("/var/lib/Ordavin-Datenbank/Sicherungen/ein/recht/langer/Pfad/der/"
                                          "umbrechen/muss/weil/er/breiter/ist/als/der/Dialog");
    Ansichtszustand::Fertig(*d.vm,
                            QStringLiteral("Die übrigen Arbeitsplätze finden die Datenbank unter „praxis“."),
                            ordner, std::nullopt, QStringLiteral("ORDAVIN1-GEHEIMERCODE"));
    d.fenster->bild();
    for (const char* weg : {"Erklaerung", "Serverprogramm", "Einrichten"})
        EXPECT_FALSE(d.sichtbar(weg)) << weg;
    EXPECT_TRUE(d.sichtbar("Ergebnis"));
    EXPECT_EQ(d.text("Erreichbar"), d.vm->erreichbar());
    auto* pfad = d.e("Sicherungsordner");
    EXPECT_EQ(pfad->property("text").toString(), ordner);
    // Read-only but selectable, so the user can copy the path without changing it.
    EXPECT_TRUE(pfad->property("readOnly").toBool());
    EXPECT_TRUE(pfad->property("selectByMouse").toBool());
    EXPECT_GT(pfad->property("lineCount").toInt(), 1) << "ein langer Pfad bricht um";
    EXPECT_LE(pfad->width(), 720);
    // The code font is a monospace family: every letter is as wide as the next.
    const QFontMetricsF masse(pfad->property("font").value<QFont>());
    EXPECT_DOUBLE_EQ(masse.horizontalAdvance(QStringLiteral("iiii")),
                     masse.horizontalAdvance(QStringLiteral("WWWW")))
        << QFontInfo(pfad->property("font").value<QFont>()).family().toStdString();
    EXPECT_FALSE(d.sichtbar("Hinweis"));
    // Repeats the state with the same address, folder and code and adds a hint, so the line that
    // appears can only come from the hint.
    Ansichtszustand::Fertig(*d.vm, d.vm->erreichbar(), ordner, QStringLiteral("Der Praxisschlüssel fehlt."),
                            QStringLiteral("ORDAVIN1-GEHEIMERCODE"));
    EXPECT_TRUE(d.sichtbar("Hinweis"));

    // The code masked until "Anzeigen"; copying reports in the line below.
    EXPECT_TRUE(d.sichtbar("Codeblock"));
    // The code starts out masked, and the same button changes its own label between showing and
    // hiding.
    EXPECT_EQ(d.text("Code"), Bullets);
    EXPECT_EQ(d.text("CodeUmschalten"), "Anzeigen");
    d.klicken("CodeUmschalten");
    EXPECT_EQ(d.text("Code"), "ORDAVIN1-GEHEIMERCODE");
    EXPECT_TRUE(d.e("Code")->property("selectByMouse").toBool());
    EXPECT_EQ(d.text("CodeUmschalten"), "Verbergen");
    EXPECT_FALSE(d.sichtbar("CodeMeldung"));
    d.klicken("CodeKopieren");
    ASSERT_TRUE(warten([&] { return d.sichtbar("CodeMeldung"); }, 5000));
    EXPECT_EQ(d.text("CodeMeldung"), d.vm->code()->meldung());
    // Asserted because back() on an empty list is undefined; the wait for the save dialog further
    // down relies on it too.
    ASSERT_FALSE(d.dialoge.aufrufe.empty());
    // The clipboard call must receive the code itself and not the bullets of the mask.
    EXPECT_EQ(d.dialoge.aufrufe.back().text, "ORDAVIN1-GEHEIMERCODE");
    d.klicken("CodeSpeichern");
    // Looks at the latest recorded call: it is still the copy until the save dialog has been asked
    // for.
    ASSERT_TRUE(warten([&] { return d.dialoge.aufrufe.back().art == "DateiSpeichern"; }, 5000));

    // Without a code the block stays hidden.
    Ansichtszustand::Fertig(*d.vm, d.vm->erreichbar(), ordner, std::nullopt, std::nullopt);
    EXPECT_FALSE(d.sichtbar("Codeblock"));
}

} // namespace
