/*
 * Starts the application object inside the test process and drives its real windows with clicks
 * and keys. Most tests build a Probeanwendung, pass a parsed call to Starten and check the
 * returned window, its elements and the exit code. Elements are found by object name and windows
 * among the application's top-level windows, so windows of an earlier test must be closed first.
 * What happens after an event is polled with warten. The last test also needs a MongoDB server.
 */
#include "Ordavin/App.h"

#include "Fensterhilfen.h"
#include "Ordavin/Programminfo.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/RezepteSeiteViewModel.h"
#include "Ordavin/ViewModels/VerwaltungViewModel.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <QQmlEngine>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Befehlszeile::Aufruf;
using Kern::Befehlszeile::Startart;

/// The application object of one test, its engine and work environment.
struct Probeanwendung {
    // The order of these three members matters: App is built from the engine and the environment,
    // and destruction runs in reverse, so both outlive it.
    Probeumgebung probe;
    QQmlEngine engine;
    App app{engine, probe.umgebung};

    explicit Probeanwendung(Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen = {},
                            std::shared_ptr<Kern::Datenbank::Datenbank> db = nullptr)
        : probe(std::move(einstellungen), std::move(db)) {
        // Lets the engine find QML modules in the compiled-in resources. It has to happen before
        // Starten, which opens the first window.
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    // Closes the windows while engine and app still exist, since members are destroyed only after
    // this body. Left open, they would turn up when the next test searches the top-level windows.
    ~Probeanwendung() {
        for (auto* fenster : QGuiApplication::topLevelWindows())
            fenster->close();
        QCoreApplication::processEvents();
    }

    // A call for a file that is never created in the test folder, so opening it fails once the
    // settings allow the call to go on.
    Aufruf GdtAufruf() const {
        Aufruf aufruf;
        aufruf.Startart = Startart::Dokument;
        aufruf.GdtDatei = (probe.ordner.Pfad() / "fehlt.gdt").string();
        return aufruf;
    }
};

/// The title of the administration window's active page.
QString aktiveSeite(QQuickWindow* verwaltung) {
    auto* vm = verwaltung->property("vm").value<ViewModels::VerwaltungViewModel*>();
    // Empty when the window has no such view model or no page is active, so a comparison fails
    // instead of crashing.
    return vm && vm->aktiveSeite() ? vm->aktiveSeite()->titel() : QString();
}

// Settings with a database access filled in, which is enough for the program to count as set up.
Kern::Einstellungen::ArbeitsplatzEinstellungen Eingerichtet() {
    Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
    einstellungen.Datenbank = Zugang("127.0.0.1", 27017);
    return einstellungen;
}

// Runs the setup window twice, cancelled and then saved. The exit code must tell the two apart:
// cancelling ends the call, saving continues it to the missing file.
TEST(App, EinGdtAufrufOhneDatenbankzugangOeffnetZuerstDieEinrichtung) {
    for (const bool speichern : {false, true}) {
        SCOPED_TRACE(speichern);
        Probeanwendung anwendung;
        auto* erstes = anwendung.app.Starten(anwendung.GdtAufruf());
        EXPECT_EQ(erstes->title(), QStringLiteral("Ordavin einrichten"));
        EXPECT_EQ(offenesFenster(QStringLiteral("Ordavin einrichten")), erstes);
        EXPECT_EQ(erstes->width(), 820);
        EXPECT_EQ(erstes->height(), 860);

        if (speichern) {
            // Saving needs the database machine's name; the person types it into the server field.
            auto* server = element(erstes, QStringLiteral("ServerFeld"));
            // The click gives the field the keyboard focus; without it the keys below would not
            // land there.
            klicken(erstes, server);
            for (const char zeichen : std::string_view("127.0.0.1"))
                QTest::keyClick(erstes, zeichen);
            EXPECT_EQ(server->property("text").toString(), QStringLiteral("127.0.0.1"));
        }
        klicken(erstes,
                element(erstes, speichern ? QStringLiteral("Speichern") : QStringLiteral("Abbrechen")));
        // The window closes after the click, not necessarily within it, so the test waits. The
        // window pointer is not used again from here on.
        ASSERT_TRUE(warten([] { return !offenesFenster(QStringLiteral("Ordavin einrichten")); }));
        if (speichern) {
            // Saved: the call goes on; its request file is missing, so the error window follows.
            EXPECT_NE(offenesFenster(QStringLiteral("Ordavin")), nullptr);
            EXPECT_TRUE(anwendung.probe.umgebung->Einstellungen().IstEingerichtet());
            EXPECT_EQ(anwendung.app.Ausgangscode(), App::AufrufNichtGeoeffnet);
        } else {
            EXPECT_EQ(offenesFenster(QStringLiteral("Ordavin")), nullptr)
                << "abgebrochen bleibt kein Fenster";
            EXPECT_EQ(anwendung.app.Ausgangscode(), App::EinrichtungAbgebrochen);
        }
    }
}

TEST(App, EinUnlesbarerAufrufZeigtDenFehlerUndFuehrtZuDenEinstellungen) {
    Probeanwendung anwendung(Eingerichtet());
    // Checked before Starten, so the error code below is known to come from the failed call.
    EXPECT_EQ(anwendung.app.Ausgangscode(), 0);
    // The window goes away during the test; a QPointer turns null if it is deleted, where a plain
    // pointer would dangle.
    QPointer<QQuickWindow> fehler = anwendung.app.Starten(anwendung.GdtAufruf());
    EXPECT_EQ(fehler->title(), QStringLiteral("Ordavin"));
    EXPECT_EQ(anwendung.app.Ausgangscode(), App::AufrufNichtGeoeffnet)
        << "the practice system tells a failed call from a cancelled one";
    EXPECT_EQ(element(fehler, QStringLiteral("ueberschrift"))->property("text").toString(),
              QStringLiteral("Das Rezept lässt sich nicht öffnen"));
    auto* meldung = element(fehler, QStringLiteral("meldung"));
    EXPECT_FALSE(meldung->property("text").toString().isEmpty());
    // The window is as high as its text: the buttons follow the message's last line at their margin.
    for (int i = 0; i < 3; ++i) {
        // Text height and window height depend on each other, so several rounds of events and
        // rendering let the layout settle before it is measured.
        QCoreApplication::processEvents();
        fehler->grabWindow();
    }
    auto* schliessen = element(fehler, QStringLiteral("schliessen"));
    EXPECT_TRUE(textGanzSichtbar(meldung));
    EXPECT_TRUE(ganzSichtbar(schliessen));
    // Measures the lower edge of the text itself through contentHeight; the item's height could
    // hide an empty strip below the last line.
    const double textEnde = meldung->mapToScene(QPointF(0, meldung->property("contentHeight").toReal())).y();
    // The button's top edge lies 22 pixels below the text, give or take 2, and its lower edge 26
    // above the window's bottom.
    EXPECT_NEAR(schliessen->mapToScene(QPointF(0, 0)).y() - textEnde, 22, 2);
    EXPECT_NEAR(fehler->height() - schliessen->mapToScene(QPointF(0, schliessen->height())).y(), 26, 1);

    klicken(fehler, element(fehler, QStringLiteral("einstellungen")));
    QQuickWindow* verwaltung = nullptr;
    // Recognises the administration window by its page list, because its title "Ordavin" is also
    // that of the error window.
    ASSERT_TRUE(warten([&] {
        for (auto* f : QGuiApplication::topLevelWindows()) {
            auto* q = qobject_cast<QQuickWindow*>(f);
            if (q && q->isVisible() && element(q, QStringLiteral("seitenliste")))
                verwaltung = q;
        }
        return verwaltung != nullptr;
    }));
    EXPECT_EQ(aktiveSeite(verwaltung), QStringLiteral("Einstellungen"));
    // Accepts a deleted window as well as a hidden one, and tests for null first.
    EXPECT_TRUE(warten([&] { return !fehler || !fehler->isVisible(); })) << "das Fehlerfenster schließt";
}

TEST(App, EineUnlesbareEinstellungsdateiWirdUeberDemErstenFensterGemeldet) {
    // The start of the program: the work environment finds a folder where its settings file should be.
    const Kern::Test::TemporaererOrdner ordner;
    // Must be set before the work environment is created, which looks for its settings file in
    // this folder.
    const Kern::Test::Umgebungsvariable testordner("ORDAVIN_TESTORDNER", ordner.Pfad().string());
    // Creating "x" below it makes arbeitsplatz.json a directory, so reading it as a file fails
    // whatever the user's rights.
    std::filesystem::create_directories(ordner.Pfad() / "arbeitsplatz.json" / "x");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    App app(engine, Arbeitsumgebung::Erstellen());
    // The unreadable file must not stop the start: the first window opens, and the message appears
    // in addition.
    QPointer<QQuickWindow> erstes = app.Starten(Aufruf::Leer());
    EXPECT_TRUE(erstes->isVisible());

    QQuickWindow* meldung = nullptr;
    ASSERT_TRUE(warten([&] {
        meldung = offenesFenster(QStringLiteral("Einstellungen nicht lesbar"));
        return meldung != nullptr;
    }));
    const auto text = element(meldung, QStringLiteral("nachricht"))->property("text").toString();
    const auto datei = QString::fromStdString((ordner.Pfad() / "arbeitsplatz.json").string());
    EXPECT_TRUE(text.contains(QStringLiteral("„") + datei + QStringLiteral("“"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(Pfad ist ein Ordner)"))) << text.toStdString();

    // This test builds engine and app itself, so it also does the closing that Probeanwendung's
    // destructor does elsewhere.
    for (auto* fenster : QGuiApplication::topLevelWindows())
        fenster->close();
    QCoreApplication::processEvents();
}

TEST(App, OhneGdtOeffnetSichDieVerwaltungAufDerPassendenSeite) {
    struct Fall {
        const char* name;
        Startart art;
        std::vector<std::string> hinweise;
        bool eingerichtet;
        QString seite;
    };
    // Help and hints lead to the info page even when the program is set up. Without either, the
    // database access decides: missing leads to the settings, present to the prescriptions.
    const std::vector<Fall> faelle{
        {"Hilfe", Startart::Hilfe, {}, true, QStringLiteral("Info")},
        {"Hinweise", Startart::Verwaltung, {"Unbekannte Angabe „--foo“"}, true, QStringLiteral("Info")},
        {"nicht eingerichtet", Startart::Verwaltung, {}, false, QStringLiteral("Einstellungen")},
        {"eingerichtet", Startart::Verwaltung, {}, true, QStringLiteral("Rezepte")},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Built anew for each row and destroyed at its end, so one row's window and chosen page do
        // not reach the next.
        Probeanwendung anwendung(fall.eingerichtet ? Eingerichtet()
                                                   : Kern::Einstellungen::ArbeitsplatzEinstellungen{});
        Aufruf aufruf;
        aufruf.Startart = fall.art;
        aufruf.Hinweise = fall.hinweise;
        auto* fenster = anwendung.app.Starten(aufruf);
        EXPECT_TRUE(fenster->isVisible());
        EXPECT_EQ(aktiveSeite(fenster), fall.seite);
    }
}

TEST(App, DieSeitenlisteWaehltDieSeiteUndDerInhaltFolgt) {
    Probeanwendung anwendung(Eingerichtet());
    auto* fenster = anwendung.app.Starten(Aufruf::Leer());
    EXPECT_EQ(fenster->title(), QStringLiteral("Ordavin"));
    EXPECT_EQ(fenster->width(), 1280);
    EXPECT_EQ(fenster->height(), 800);
    EXPECT_EQ(fenster->minimumWidth(), 960);
    EXPECT_EQ(fenster->minimumHeight(), 580);
    ASSERT_TRUE(warten([&] { return element(fenster, QStringLiteral("seite Info")) != nullptr; }));

    // Each row, chosen by a click, shows its page; the page shows its own title.
    for (const auto* titel : {"Info", "Versand", "Stammdaten", "Praxis", "Rezepte"}) {
        SCOPED_TRACE(titel);
        klicken(fenster, element(fenster, QStringLiteral("seite ") + QString::fromUtf8(titel)));
        EXPECT_EQ(aktiveSeite(fenster), QString::fromUtf8(titel));
        auto* bereich = element(fenster, QStringLiteral("seitenbereich"));
        // Looks the title up again on each try, since the old page's element may be replaced while
        // the content changes.
        ASSERT_TRUE(warten([&] {
            auto* kopf = element(fenster, QStringLiteral("seitentitel"));
            return kopf && kopf->property("text").toString() == QString::fromUtf8(titel);
        })) << "der Inhalt zeigt die Seite";
        EXPECT_NE(bereich, nullptr);
    }

    klicken(fenster, element(fenster, QStringLiteral("seite Einstellungen")));
    EXPECT_TRUE(warten([&] { return element(fenster, QStringLiteral("ServerFeld")) != nullptr; }));
    // The practice page is the program's own, not the stand-in of pages still to come.
    klicken(fenster, element(fenster, QStringLiteral("seite Praxis")));
    // An element that belongs to the practice page alone proves which page was loaded; the title
    // would not.
    EXPECT_TRUE(warten([&] { return element(fenster, QStringLiteral("pdfVerweis")) != nullptr; }));

    const auto version = QStringLiteral("Version ") + QString::fromStdString(Programminfo::Version());
    EXPECT_EQ(element(fenster, QStringLiteral("versionszeile"))->property("text").toString(), version);
    EXPECT_EQ(element(fenster, QStringLiteral("updateKnopf"))->property("text").toString(),
              QStringLiteral("Nach Updates suchen"));
}

/// The title of the page-list row that carries the keyboard's frame, empty when none does.
QString gerahmteZeile(QQuickWindow* fenster) {
    // Titles are appended, not assigned: with two frames the result would be "RezepteVersand",
    // which matches no expected title. Rows not yet created are skipped.
    QString gerahmt;
    for (const auto* titel : {"Rezepte", "Versand", "Stammdaten", "Praxis", "Einstellungen", "Info"}) {
        auto* zeile = element(fenster, QStringLiteral("seite ") + QString::fromUtf8(titel));
        for (auto* kind : zeile ? zeile->childItems() : QList<QQuickItem*>{}) {
            if (kind->objectName() == QStringLiteral("fokusrahmen") && kind->isVisible())
                gerahmt += QString::fromUtf8(titel);
        }
    }
    return gerahmt;
}

// The frame and the active page are two separate things: arrow keys, Home and End move only the
// frame, and Return, Enter or Space then opens the framed page.
TEST(App, DieSeitenlisteGehtMitDerTastatur) {
    Probeanwendung anwendung(Eingerichtet());
    auto* fenster = anwendung.app.Starten(Aufruf::Leer());
    fenster->requestActivate();
    // Focus only shows in the active window, and the window system may grant activation with a
    // delay.
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == fenster; }));
    auto* liste = element(fenster, QStringLiteral("seitenliste"));
    ASSERT_TRUE(warten([&] { return element(fenster, QStringLiteral("seite Info")) != nullptr; }));
    EXPECT_EQ(gerahmteZeile(fenster), QString()) << "ohne Tastatur kein Rahmen";

    // Tab reaches the list, and the frame starts on the active page.
    QTest::keyClick(fenster, Qt::Key_Tab);
    EXPECT_TRUE(liste->hasActiveFocus());
    EXPECT_EQ(gerahmteZeile(fenster), QStringLiteral("Rezepte"));

    struct Schritt {
        Qt::Key taste;
        const char* gerahmt;
        const char* aktiv;
    };
    // Each row continues from the one before. From "Rezepte", Down twice frames "Stammdaten" while
    // "Rezepte" stays active, until Return opens it. Return and the keypad's Enter are different
    // keys in Qt, so both occur.
    const std::vector<Schritt> schritte{
        {Qt::Key_Down, "Versand", "Rezepte"},
        {Qt::Key_Down, "Stammdaten", "Rezepte"},
        {Qt::Key_Return, "Stammdaten", "Stammdaten"},
        {Qt::Key_End, "Info", "Stammdaten"},
        {Qt::Key_Space, "Info", "Info"},
        {Qt::Key_Home, "Rezepte", "Info"},
        {Qt::Key_Down, "Versand", "Info"},
        {Qt::Key_Enter, "Versand", "Versand"},
        {Qt::Key_Up, "Rezepte", "Versand"},
    };
    for (const auto& schritt : schritte) {
        SCOPED_TRACE(QTest::toString(schritt.taste));
        QTest::keyClick(fenster, schritt.taste);
        EXPECT_EQ(gerahmteZeile(fenster), QString::fromUtf8(schritt.gerahmt));
        EXPECT_EQ(aktiveSeite(fenster), QString::fromUtf8(schritt.aktiv));
    }

    // The frame on "Rezepte" beside the chosen "Versand", for a person to look at in both variants.
    for (const bool dunkel : {false, true}) {
        Themes::Farben::instanz().setDunkel(dunkel);
        // Lets the changed colours reach the window before the picture is taken.
        QCoreApplication::processEvents();
        fenster->grabWindow().save(QStringLiteral(ORDAVIN_TESTAUSGABE "/seitenliste-tastatur-%1.png")
                                       .arg(dunkel ? QStringLiteral("dunkel") : QStringLiteral("hell")));
    }
    // The colours are one object for the whole process; left dark, they would carry over into
    // later tests.
    Themes::Farben::instanz().setDunkel(false);

    // Tab leaves the list and takes the frame along; a click moves it, and Shift+Tab comes back to it.
    QTest::keyClick(fenster, Qt::Key_Tab);
    EXPECT_FALSE(liste->hasActiveFocus());
    EXPECT_EQ(gerahmteZeile(fenster), QString());
    // The next stop is the update button, framed as well.
    auto* knopf = element(fenster, QStringLiteral("updateKnopf"));
    EXPECT_TRUE(knopf->hasActiveFocus());
    const auto rahmen = knopf->findChildren<QQuickItem*>(QStringLiteral("fokusrahmen"));
    // Exactly one frame is expected, and the ASSERT also keeps front() from being called on an
    // empty list.
    ASSERT_EQ(rahmen.size(), 1);
    EXPECT_TRUE(rahmen.front()->isVisible());
    klicken(fenster, element(fenster, QStringLiteral("seite Praxis")));
    // Qt reports Shift+Tab as Key_Backtab. The frame returns on "Praxis", the clicked row, and not
    // on "Rezepte", where the arrow keys had left it.
    QTest::keyClick(fenster, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(liste->hasActiveFocus());
    EXPECT_EQ(gerahmteZeile(fenster), QStringLiteral("Praxis"));
}

TEST(App, DieInfoseiteZeigtDieHinweiseDesAufrufs) {
    Probeanwendung anwendung(Eingerichtet());
    Aufruf aufruf;
    aufruf.Hinweise = {"Unbekannte Angabe „--foo“", "Unbekannte Angabe „bar“"};
    auto* fenster = anwendung.app.Starten(aufruf);
    ASSERT_TRUE(warten([&] { return element(fenster, QStringLiteral("warnung")) != nullptr; }));
    EXPECT_TRUE(element(fenster, QStringLiteral("warnung"))->isVisible());
    QStringList gezeigt;
    // A std::function because the lambda calls itself by name. It visits an element before its
    // children and the children in order, so the collected hints keep the order in which the page
    // lists them.
    const std::function<void(QQuickItem*)> sammeln = [&](QQuickItem* e) {
        if (e->objectName() == QStringLiteral("hinweis"))
            gezeigt.append(e->property("text").toString());
        for (auto* kind : e->childItems())
            sammeln(kind);
    };
    sammeln(fenster->contentItem());
    EXPECT_EQ(gezeigt, (QStringList{"Unbekannte Angabe „--foo“", "Unbekannte Angabe „bar“"}));
    EXPECT_FALSE(element(fenster, QStringLiteral("kopierhinweis"))->isVisible());
    // Only the end is compared: the part before it depends on where the test program lies. The
    // first quotation mark closes that path.
    EXPECT_TRUE(element(fenster, QStringLiteral("beispielaufruf"))
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("\" --gdt \"/srv/praxis/gdt/PVS2TCM.gdt\"")));
}

TEST(App, DieRezepteseiteLaedtNeuWennDasUebernommeneRezeptGeschlossenIst) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    // Saves a prescription with one item directly in the database, past the page, as another
    // workstation would. The patient number keeps the two patients apart.
    const auto rezept = [&](const char* nachname, const char* nummer) {
        Kern::Modell::Rezept r;
        Kern::Modell::PatientDaten p;
        p.Nachname = nachname;
        p.Nummer = nummer;
        r.Patient = p;
        r.Datum = std::chrono::year{2025} / std::chrono::March / std::chrono::day{5};
        Kern::Modell::Position gancao;
        gancao.Name = "Gan Cao";
        gancao.Menge = Velmora::Core::Dezimal::Parse("6");
        gancao.Einheit = "g";
        r.Positionen.push_back(gancao);
        db->Rezepte().Speichern(r, std::string("Test"), {});
    };
    rezept("Mustermann", "1");
    Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
    // The settings name the same test database that db is connected to, so saved entries and
    // displayed ones come from one source.
    einstellungen.Datenbank = TestZugang(test.Angaben());
    Probeanwendung anwendung(einstellungen, db);
    auto* fenster = anwendung.app.Starten(Aufruf::Leer());
    auto* verwaltung = fenster->property("vm").value<ViewModels::VerwaltungViewModel*>();
    auto* seite = qobject_cast<ViewModels::RezepteSeiteViewModel*>(verwaltung->RezepteSeite());
    ASSERT_NE(seite, nullptr) << "the program's own page";
    // Waits until the first prescription and its preview are loaded, so that no load still under
    // way can bring in the second patient later.
    ASSERT_TRUE(warten([&] { return seite->hatRezept() && !seite->laedtVorschau(); }));
    ASSERT_TRUE(warten([&] { return element(fenster, QStringLiteral("alsNeuesRezept")) != nullptr; }));
    klicken(fenster, element(fenster, QStringLiteral("alsNeuesRezept")));
    QQuickWindow* editor = nullptr;
    // The editor is the visible window whose transient parent is the administration window, which
    // sets it apart without relying on its title.
    ASSERT_TRUE(warten([&] {
        for (auto* w : QGuiApplication::topLevelWindows())
            if (w != fenster && w->isVisible() && qobject_cast<QQuickWindow*>(w) &&
                w->transientParent() == fenster)
                editor = qobject_cast<QQuickWindow*>(w);
        return editor != nullptr;
    }));
    // Another patient comes meanwhile; the page shows it once the editor has closed.
    rezept("Neumann", "2");
    // Still one patient while the editor is open; the rise to two below can then be put down to
    // its closing.
    ASSERT_EQ(seite->patienten()->anzahl(), 1);
    // Calls the QML window's function by name, because it is not part of the C++ class
    // QQuickWindow.
    QMetaObject::invokeMethod(editor, "ohneNachfrageSchliessen");
    EXPECT_TRUE(warten([&] { return seite->patienten()->anzahl() == 2; }));
}

} // namespace
