/*
 * Drives the QML view of the send dialog with key presses and mouse clicks and compares what it
 * shows with the view model behind it. Most tests put the view into a probe window through
 * Sendeansicht, find items by name and check bindings in both directions. The last one opens the
 * dialog through the dialog service instead, sends a real mail to the test server and looks it up
 * in the dispatch list. Loading, adding and sending are asynchronous, so the tests wait for their
 * result with warten and let the window catch up before they read items.
 */
#include "Fensterhilfen.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/VersandSeiteViewModel.h"
#include "Probefenster.h"
#include "Sendepraxis.h"

#include <MongoTestServer.h>
#include <QColor>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Modell::Behandler;
using Kern::Modell::Rezept;
using ViewModels::SendenViewModel;

/// Types ASCII text key by key, as a person would.
void tippen(QQuickWindow* fenster, const char* text) {
    // Goes byte by byte up to the terminating zero, so an umlaut in UTF-8 would arrive as two
    // wrong keys. Key events go to the item with focus, which the caller has to set first.
    for (; *text; ++text)
        QTest::keyClick(fenster, *text);
}

/// The dialog's view on a real view model, in a window of the dialog's width.
struct Sendeansicht {
    // Declared before the window on purpose: members are destroyed in reverse order, so the
    // window, whose QML holds a plain pointer to the view model, goes first.
    std::unique_ptr<SendenViewModel> vm;
    std::unique_ptr<Probefenster> fenster;

    // The parameter is empty once it has been moved, so the body has to use the member. A smaller
    // height forces scrolling, as the test with 700 does.
    explicit Sendeansicht(std::unique_ptr<SendenViewModel> dialog, int hoehe = 1100) : vm(std::move(dialog)) {
        fenster = std::make_unique<Probefenster>(
            QStringLiteral("import Ordavin\nSendenAnsicht { width: 760; height: %1 }").arg(hoehe).toUtf8(),
            QVariantMap{{"vm", QVariant::fromValue(vm.get())}});
        // Typing into a focused item needs an active window, so activation is requested before any
        // test sends keys.
        fenster->fenster().requestActivate();
        fenster->bild();
    }
    // A name that is not found is reported here with its text. The helpers below use the result
    // without a check, so the name has to exist in the view.
    QQuickItem* e(const char* name) const {
        auto* gefunden = fenster->finden(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }
    // isVisible() is the effective state: an item inside a hidden parent counts as hidden too.
    bool sichtbar(const char* name) const { return e(name)->isVisible(); }
    // An item without a text property gives an empty string rather than an error.
    QString text(const char* name) const { return e(name)->property("text").toString(); }
    // For items that repeat under one name, such as the recipient rows.
    QList<QQuickItem*> alle(const char* name) const { return fenster->alle(QString::fromLatin1(name)); }
    void ruhen() const { fenster->bild(); }
};

TEST(SendenAnsicht, ZeigtKopfEmpfaengerTexteAnhangUndFussDesDialogs) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    praxis.Ablegen("Adler-Apotheke", "rezepte@adler-apotheke.de");
    praxis.Ablegen("Linden-Apotheke", "rezepte@linden-apotheke.de");
    // The false leaves out the save step, so the explanation checked below speaks of the mail
    // alone. With true it begins with saving, as the next test shows.
    Sendeansicht a(praxis.Dialog(praxis.Arzt(), false));
    // Stops with the QML error when the view did not load; otherwise the lookups below would work
    // on null items.
    ASSERT_TRUE(a.fenster->geladen()) << a.fenster->fehler().toStdString();
    EXPECT_EQ(a.text("Titel"), "Rezept per E-Mail senden");
    EXPECT_TRUE(a.sichtbar("Absender"));
    EXPECT_EQ(a.text("Absender"), "Von: Dr. Anna Berger <praxis@dr-berger.de>");
    EXPECT_FALSE(a.sichtbar("Kontohinweis"));
    EXPECT_FALSE(a.sichtbar("KeineEmpfaenger"));
    EXPECT_EQ(a.text("Anhang"), "Im Anhang: Rezept für Erika Mustermann.pdf");
    EXPECT_FALSE(a.sichtbar("AuchDrucken")) << "no printer remembered";
    EXPECT_FALSE(a.sichtbar("Fehlerleiste"));
    EXPECT_EQ(a.text("Erklaerung"),
              "Die E-Mail geht nur verschlüsselt hinaus und steht danach im Versandverlauf.");
    EXPECT_LE(a.e("Erklaerung")->width(), 330);
    EXPECT_FALSE(a.sichtbar("Sendet"));

    // The rows: name and address, ticked both ways; a click on the address ticks too.
    const auto reihen = a.alle("Empfaenger");
    ASSERT_EQ(reihen.size(), 2);
    EXPECT_EQ(a.alle("EmpfaengerName").at(0)->property("text").toString(), "Adler-Apotheke");
    EXPECT_EQ(a.alle("EmpfaengerEmail").at(1)->property("text").toString(), "rezepte@linden-apotheke.de");
    // With two recipients none is ticked in advance, so the button starts disabled. A single one
    // would come ticked.
    EXPECT_FALSE(a.e("Senden")->isEnabled()) << "nothing ticked";
    a.fenster->klicken(a.alle("EmpfaengerEmail").at(1));
    EXPECT_TRUE(a.vm->empfaenger()->at(1)->gewaehlt());
    EXPECT_TRUE(a.e("Senden")->isEnabled());
    // Changing the model after a click shows that the row still follows it, so the click has not
    // cut the binding.
    a.vm->empfaenger()->at(1)->setGewaehlt(false);
    EXPECT_FALSE(reihen.at(1)->property("checked").toBool());
    a.vm->empfaenger()->at(0)->setGewaehlt(true);
    EXPECT_TRUE(reihen.at(0)->property("checked").toBool());
    a.fenster->klicken(reihen.at(0));
    EXPECT_FALSE(a.vm->empfaenger()->at(0)->gewaehlt());

    // The text boxes, both ways.
    EXPECT_EQ(a.text("Betreff"), "Rezept für Erika Mustermann");
    EXPECT_EQ(a.e("Nachricht")->property("text").toString(), a.vm->nachricht());
    a.vm->setBetreff(QStringLiteral("Rezept, eilig"));
    EXPECT_EQ(a.text("Betreff"), "Rezept, eilig");
    auto* betreff = a.e("Betreff");
    betreff->forceActiveFocus();
    // Puts the cursor behind the last character, here at 13 for "Rezept, eilig", so that the typed
    // mark is appended.
    betreff->setProperty("cursorPosition", betreff->property("text").toString().size());
    tippen(&a.fenster->fenster(), "!");
    EXPECT_EQ(a.vm->betreff(), "Rezept, eilig!");
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Return);
    EXPECT_FALSE(a.vm->arbeitet()) << "Enter never sends";
    // The named item is a frame around the real editor, which it hands out as eingabe. Keys arrive
    // only when that inner item has the focus.
    auto* nachricht = a.e("Nachricht")->property("eingabe").value<QQuickItem*>();
    nachricht->forceActiveFocus();
    // At position 0 the typed word and the line break come before the prefilled text, so
    // startsWith can check both.
    nachricht->setProperty("cursorPosition", 0);
    tippen(&a.fenster->fenster(), "Hallo");
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Return);
    EXPECT_TRUE(a.vm->nachricht().startsWith("Hallo\n")) << "Enter makes a new line";
    // The box keeps its height although the text has gained a line.
    EXPECT_EQ(a.e("Nachricht")->height(), 230);
    a.vm->setNachricht(QStringLiteral("Kurz."));
    EXPECT_EQ(a.e("Nachricht")->property("text").toString(), "Kurz.");
    a.e("NeuName")->forceActiveFocus();
    tippen(&a.fenster->fenster(), "Mond");
    EXPECT_EQ(a.vm->neuName(), "Mond");
    a.vm->setNeuEmail(QStringLiteral("mond@apotheke.de"));
    EXPECT_EQ(a.text("NeuEmail"), "mond@apotheke.de");
    // The quick add through its button: the new recipient joins the list, ticked.
    a.fenster->klicken(a.e("Hinzufuegen"));
    // The button starts an asynchronous command, so the third entry appears some time after the
    // click. The row in the view follows later still, hence the pause before the rows are counted.
    ASSERT_TRUE(warten([&] { return a.vm->empfaenger()->anzahl() == 3; }));
    a.ruhen();
    ASSERT_EQ(a.alle("Empfaenger").size(), 3);
    EXPECT_TRUE(a.alle("Empfaenger").at(2)->property("checked").toBool());
    EXPECT_EQ(a.alle("EmpfaengerName").at(2)->property("text").toString(), "Mond");

    // The error bar shows the view model's error; its red follows the theme while the dialog is open.
    a.vm->setFehler(QStringLiteral("Der Server antwortete nicht."));
    a.ruhen();
    EXPECT_TRUE(a.sichtbar("Fehlerleiste"));
    EXPECT_EQ(a.e("Fehler")->property("text").toString(), "Der Server antwortete nicht.");
    EXPECT_EQ(a.e("Fehler")->property("farbe").value<QColor>(), QColor(0xB4, 0x23, 0x18));
    // The colours are one shared object for the whole test process. The light theme has to come
    // back afterwards, or later tests would compare against dark colours.
    Themes::Farben::instanz().setDunkel(true);
    EXPECT_EQ(a.e("Fehler")->property("farbe").value<QColor>(), QColor(0xFF, 0x9A, 0x8F));
    Themes::Farben::instanz().setDunkel(false);
    // No value means no error, which hides the bar; the view has no separate switch for it in this
    // test.
    a.vm->setFehler(std::nullopt);
    EXPECT_FALSE(a.sichtbar("Fehlerleiste"));

    // Escape cancels.
    QSignalSpy geschlossen(a.vm.get(), &ViewModels::DialogViewModel::schliessen);
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Escape);
    // Stops here if the signal did not come, because the next line reads its first argument. That
    // argument is the result of the dialog, and false means cancelled.
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
}

TEST(SendenAnsicht, DerKontohinweisUndSeinKnopfFolgenDemBehandler) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    {
        SCOPED_TRACE("ohne Absenderadresse");
        auto arzt = praxis.Arzt();
        // Arzt() returns a fresh value, so this changes a local copy. The account itself is still
        // there; a missing sender address alone is enough to show the hint.
        arzt.Smtp->AbsenderAdresse.clear();
        int eingerichtet = 0;
        // The step counts its calls and returns no practitioner, as when the set-up is cancelled.
        // The counter is declared before the view because the lambda refers to it.
        Sendeansicht a(praxis.Dialog(arzt, true, [&](const std::optional<Behandler>&) {
            ++eingerichtet;
            return QtFuture::makeReadyFuture(std::optional<Behandler>());
        }));
        EXPECT_FALSE(a.sichtbar("Absender")) << "the header shows only the title";
        EXPECT_TRUE(a.sichtbar("Kontohinweis"));
        EXPECT_EQ(a.text("KontoHinweisText"), a.vm->kontoHinweisText());
        EXPECT_TRUE(a.sichtbar("KontoEinrichten"));
        EXPECT_EQ(a.text("KontoEinrichten"), "E-Mail-Konto einrichten");
        a.fenster->klicken(a.e("KontoEinrichten"));
        // The click starts a command, so the call is waited for instead of being expected at once.
        EXPECT_TRUE(warten([&] { return eingerichtet == 1; }));
        EXPECT_EQ(a.text("Erklaerung"),
                  "Senden speichert das Rezept und meldet es an das Praxissystem. Es geht "
                  "nur verschlüsselt hinaus.");
        // No recipient was stored for this practice, so the hint takes the place of the list.
        EXPECT_TRUE(a.sichtbar("KeineEmpfaenger"));
        EXPECT_EQ(a.text("KeineEmpfaenger"),
                  "Noch keine Empfänger. Unten die Apotheke eintragen – sie steht dann "
                  "beim nächsten Mal zur Wahl.");
    }
    {
        SCOPED_TRACE("ohne Behandler");
        // Without a practitioner there is nobody whose account could be set up: the hint stays,
        // but its button goes.
        Sendeansicht a(praxis.Dialog(std::nullopt));
        EXPECT_TRUE(a.sichtbar("Kontohinweis"));
        EXPECT_FALSE(a.sichtbar("KontoEinrichten"));
    }
}

// Needs no database: the view models are built straight on two environments that differ only in
// the remembered printer.
TEST(SendenAnsicht, DieDruckoptionGibtEsNurMitGemerktemDrucker) {
    Probeumgebung ohne;
    Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
    einstellungen.Drucker = "Empfang";
    Probeumgebung mit(einstellungen);
    Probedialoge dialoge;
    // Builds the same dialog on either environment, so a difference in the view can come only from
    // the settings.
    const auto dialog = [&](Probeumgebung& probe) {
        return std::make_unique<SendenViewModel>(
            probe.umgebung, ErikasRezept(), std::nullopt,
            [] { return QtFuture::makeReadyFuture(std::optional(ErikasRezept())); }, dialoge,
            [](const std::optional<Behandler>&) {
                return QtFuture::makeReadyFuture(std::optional<Behandler>());
            },
            false);
    };
    Sendeansicht keiner(dialog(ohne));
    // Even a set print flag must not bring the option back: whether it shows depends on the
    // remembered printer alone.
    keiner.vm->setAuchDrucken(true);
    keiner.ruhen();
    EXPECT_FALSE(keiner.vm->kannAuchDrucken());
    EXPECT_FALSE(keiner.sichtbar("AuchDrucken"));

    Sendeansicht einer(dialog(mit));
    EXPECT_TRUE(einer.sichtbar("AuchDrucken"));
    EXPECT_EQ(einer.text("AuchDrucken"), "Zusätzlich drucken auf „Empfang“");
    // A remembered printer only offers the copy; the user still has to tick it.
    EXPECT_FALSE(einer.e("AuchDrucken")->property("checked").toBool());
    einer.fenster->klicken(einer.e("AuchDrucken"));
    EXPECT_TRUE(einer.vm->auchDrucken());
    einer.vm->setAuchDrucken(false);
    EXPECT_FALSE(einer.e("AuchDrucken")->property("checked").toBool());

    QSignalSpy geschlossen(einer.vm.get(), &ViewModels::DialogViewModel::schliessen);
    einer.fenster->klicken(einer.e("Abbrechen"));
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
}

TEST(SendenAnsicht, WaehrendDesSendensIstDerKnopfAusUndEscapeTutNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    praxis.Ablegen("Linden-Apotheke", "rezepte@linden-apotheke.de");
    // The save step before the send waits until the test lets it go.
    auto halt = std::make_shared<QPromise<std::optional<Rezept>>>();
    halt->start();
    auto vm = std::make_unique<SendenViewModel>(
        praxis.probe.umgebung, ErikasRezept(), praxis.Arzt(), [halt] { return halt->future(); },
        praxis.dialoge,
        [](const std::optional<Behandler>&) { return QtFuture::makeReadyFuture(std::optional<Behandler>()); },
        true);
    auto laden = vm->laden();
    // The view model is built by hand here, so its recipients have to be loaded before the button
    // is checked.
    ASSERT_TRUE(warten([&] { return laden.isFinished(); }));
    Sendeansicht a(std::move(vm));
    ASSERT_TRUE(a.e("Senden")->isEnabled()) << "the one recipient comes ticked";
    a.fenster->klicken(a.e("Senden"));
    a.ruhen();
    // The save step is still open, so the busy state holds for as long as the checks below need
    // it.
    ASSERT_TRUE(a.vm->arbeitet());
    EXPECT_TRUE(a.sichtbar("Sendet"));
    EXPECT_EQ(a.text("Sendet"), "Wird gesendet …");
    EXPECT_FALSE(a.e("Senden")->isEnabled());
    QSignalSpy geschlossen(a.vm.get(), &ViewModels::DialogViewModel::schliessen);
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Escape);
    // Escape closes an idle dialog with false; during a send it must not emit anything.
    EXPECT_EQ(geschlossen.count(), 0);
    // The save step gives nothing: the send stops quietly.
    halt->addResult(std::optional<Rezept>());
    // The result has to be added before this call, since a finished promise takes no more results.
    halt->finish();
    ASSERT_TRUE(warten([&] { return !a.vm->arbeitet(); }));
    a.ruhen();
    EXPECT_FALSE(a.sichtbar("Sendet"));
    // The dialog is usable again after the stopped send, so the user can try once more.
    EXPECT_TRUE(a.e("Senden")->isEnabled());
}

TEST(SendenAnsicht, VieleEmpfaengerRollenInDerMitteKopfUndKnoepfeBleibenStehen) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    // The counter starts at 100, so the names all have three digits and sort as text in the same
    // order as by number.
    for (int i = 0; i < 24; ++i)
        praxis.Ablegen("Apotheke " + std::to_string(100 + i),
                       "rezepte-" + std::to_string(i) + "@apotheke.de");
    // At a height of 700 the 24 rows do not fit, so the middle has to scroll.
    Sendeansicht a(praxis.Dialog(praxis.Arzt()), 700);
    // The scroll area keeps its moving part in contentItem; position and content height belong to
    // that item and not to the outer one.
    auto* flaeche = a.e("rollbereich")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flaeche, nullptr);
    // 24 rows of at least 20 pixels make more than 480. A card with a fixed height and a list
    // scrolling inside would stay below that.
    EXPECT_GT(a.e("Empfaengerkarte")->height(), 24 * 20) << "the card grows with the list";
    // Scene coordinates, taken before scrolling. Header and footer must lie outside the moving
    // part to have the very same position afterwards.
    const auto kopf = a.e("kopf")->mapToScene(QPointF(0, 0));
    const auto fuss = a.e("fuss")->mapToScene(QPointF(0, 0));
    EXPECT_TRUE(ganzSichtbar(a.e("Senden")));
    EXPECT_TRUE(ganzSichtbar(a.e("Abbrechen")));
    EXPECT_FALSE(ganzSichtbar(a.e("Anhang"))) << "the lower blocks lie below the fold";
    // The largest scroll position is the content height less the visible height: 1500 of content
    // in a view of 500 would give 1000.
    flaeche->setProperty("contentY", flaeche->property("contentHeight").toReal() - flaeche->height());
    a.ruhen();
    EXPECT_TRUE(ganzSichtbar(a.e("Anhang")));
    EXPECT_EQ(a.e("kopf")->mapToScene(QPointF(0, 0)), kopf);
    EXPECT_EQ(a.e("fuss")->mapToScene(QPointF(0, 0)), fuss);
    EXPECT_TRUE(ganzSichtbar(a.e("Senden")));
}

TEST(SendenAnsicht, SendetDurchDieAnsichtUndDerVersandListetDieMail) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    // The same address is used later to pick this test's mail out of what the server received.
    const auto an = EigeneAdresse();
    praxis.Ablegen("Adler-Apotheke", "nicht-gewaehlt@adler-apotheke.de");
    praxis.Ablegen("Linden-Apotheke", an);
    Probefenster besitzer("import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }");
    Dialoge::Dialoge dienst(&besitzer.fenster());
    // Nothing here calls laden(), so the recipients awaited below are loaded by opening the
    // dialog.
    auto vm = praxis.Ungeladen(praxis.Arzt(), false);
    // Returns a future that finishes with the dialog's result, so the test can operate the window
    // in the meantime.
    auto ergebnis = dienst.Fenster(vm.get());
    // Becomes null by itself when the window is destroyed, which is how the end of this test sees
    // that the dialog has closed.
    QPointer<QQuickWindow> fenster;
    ASSERT_TRUE(
        warten([&] { return (fenster = offenesFenster(QStringLiteral("Rezept per E-Mail senden"))); }));
    EXPECT_EQ(fenster->width(), 760);
    fenster->requestActivate();
    // The result is ignored on purpose: a platform may not grant the focus, and the test then goes
    // on after two seconds.
    warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
    // The condition is never true, so this simply waits for 100 milliseconds.
    warten([] { return false; }, 100);

    ASSERT_TRUE(warten([&] { return vm->empfaenger()->anzahl() == 2; }));
    warten([] { return false; }, 100);
    // Called on the spot, so this holds the recipient rows themselves and not their names. It
    // walks the visual children, because items made by a repeater are found there; std::function
    // lets the lambda call itself.
    const auto namen = [&] {
        QList<QQuickItem*> reihen;
        const std::function<void(QQuickItem*)> suchen = [&](QQuickItem* e) {
            if (e->objectName() == QStringLiteral("Empfaenger"))
                reihen.append(e);
            for (auto* kind : e->childItems())
                suchen(kind);
        };
        suchen(fenster->contentItem());
        return reihen;
    }();
    ASSERT_EQ(namen.size(), 2);
    klicken(fenster, namen.at(1));
    EXPECT_TRUE(vm->empfaenger()->at(1)->gewaehlt());
    auto* betreff = element(fenster, QStringLiteral("Betreff"));
    betreff->forceActiveFocus();
    betreff->setProperty("cursorPosition", betreff->property("text").toString().size());
    // Typed behind the prefilled subject, which marks the mail so that it can be recognised in the
    // received message and in the list.
    tippen(fenster, " (Durchsicht)");
    EXPECT_EQ(vm->betreff(), "Rezept für Erika Mustermann (Durchsicht)");
    klicken(fenster, element(fenster, QStringLiteral("Senden")));

    // Sending goes through a real SMTP exchange, hence the long limit. On a timeout the view
    // model's error text tells why.
    ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }, 60000)) << vm->fehlerText().toStdString();
    EXPECT_TRUE(ergebnis.result());
    EXPECT_TRUE(warten([&] { return !fenster; }, 5000)) << "the dialog has closed";
    const auto roh = Ordavin::Test::EmpfangeneMail(an);
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    ASSERT_EQ(mail.Kopf.count("Subject"), 1u);
    EXPECT_EQ(mail.Kopf.at("Subject").at(0), "Rezept für Erika Mustermann (Durchsicht)");

    // A new page on the same environment reads the entry back from the database, so this checks
    // what was stored and not what the dialog remembers.
    ViewModels::VersandSeiteViewModel versand(praxis.probe.umgebung);
    auto laden = versand.Aktivieren();
    ASSERT_TRUE(warten([&] { return laden.isFinished(); }));
    ASSERT_EQ(versand.eintraege()->anzahl(), 1);
    // Searched for inside the text, as the address may stand there together with the recipient's
    // name.
    EXPECT_NE(versand.eintraege()->at(0)->empfaenger().indexOf(QString::fromStdString(an)), -1);
    EXPECT_EQ(versand.eintraege()->at(0)->betreff(), "Rezept für Erika Mustermann (Durchsicht)");
    EXPECT_TRUE(versand.eintraege()->at(0)->gesendet());
}

} // namespace
