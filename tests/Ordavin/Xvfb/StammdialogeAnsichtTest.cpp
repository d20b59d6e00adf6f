/*
 * Opens the dialogs for practitioners, recipients and text blocks through the dialog service and
 * checks how they answer to keys, clicks and failures. Offen builds the view model, opens its
 * window, waits for it to become active and closes it again; its future tells whether the dialog
 * has ended and with which answer. The parameterised tests run in light and dark and for two
 * screen heights, and save pictures besides their checks. Test messages go out through
 * VersandErstellen, which tests replace to get a short time limit or to accept the test peer's
 * certificate. Steps that need this peer are skipped when there is none.
 */
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "Ordavin/Dialoge/DialogFenster.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/EmpfaengerViewModel.h"
#include "Ordavin/ViewModels/TextbausteinViewModel.h"

#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <SmtpTestServer.h>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono_literals;

/// One of the master-data dialogs opened through the program's dialog service, as the master-data
/// page will open it.
template <typename ViewModel> struct Offen {
    // The order of the members matters: dialoge needs the owner window, and the view model needs
    // probe.umgebung. Destruction runs in reverse, so the view model goes first and the owner
    // window last.
    Probefenster besitzer{"import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }"};
    Dialoge::Dialoge dialoge{&besitzer.fenster()};
    Probeumgebung probe;
    std::unique_ptr<ViewModel> vm;
    QFuture<bool> ergebnis;
    QPointer<QQuickWindow> fenster;

    // The title only serves to find the window; the other arguments follow the environment into
    // the view model's constructor. If no window appears, fenster stays null, which is why tests
    // assert it before using it.
    template <typename... Args> explicit Offen(const QString& titel, Args&&... args) {
        vm = std::make_unique<ViewModel>(probe.umgebung, std::forward<Args>(args)...);
        ergebnis = dialoge.Fenster(vm.get());
        warten([&] { return (fenster = offenesFenster(titel)) != nullptr; });
        if (fenster) {
            fenster->requestActivate();
            // Key presses and focus checks need an active window. A timeout is not reported here;
            // the test's own focus check would fail.
            warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
        }
    }
    // Cancels a dialog that a test left open, unless the view model refuses to close. It then
    // waits until the window is destroyed, because the view model and the dialog service it uses
    // are destroyed right after this body.
    ~Offen() {
        if (fenster && fenster->isVisible() && vm->darfSchliessen()) {
            vm->abbrechenCommand()->execute();
            warten([&] { return ergebnis.isFinished(); }, 3000);
        }
        warten([&] { return !fenster; }, 3000);
    }
    // Written with its namespace, as the member of the same name would otherwise hide the free
    // function.
    QQuickItem* element(const char* name) const { return Tests::element(fenster, QString::fromLatin1(name)); }
    void taste(Qt::Key taste) { QTest::keyClick(fenster, taste); }
    /// Nothing happened within a moment.
    bool bleibtOffen() {
        // That nothing happens cannot be waited for, so this always takes the full 200 ms.
        // Afterwards the future must be unfinished and the window still visible; either alone
        // could miss a dialog that is just closing.
        warten([] { return false; }, 200);
        return !ergebnis.isFinished() && fenster && fenster->isVisible();
    }
};

/// Types ASCII text key by key, as a person would.
void tippen(QQuickWindow* fenster, const char* text) {
    // Sends one char at a time up to the terminating zero. An umlaut is more than one char in
    // UTF-8 and would arrive as separate wrong keys, which is why the tests type "taeglich".
    for (; *text; ++text)
        QTest::keyClick(fenster, *text);
}

// Gives null for a window that is gone, so a comparison inside warten simply fails instead of
// crashing.
QQuickItem* Fokus(QQuickWindow* fenster) {
    return fenster ? fenster->activeFocusItem() : nullptr;
}

// Goes through the practitioner dialog in one sitting: name, practice lines, password, encryption
// and Escape. The checks share one window, so each part starts from the text and focus the last
// one left.
TEST(StammdialogeAnsicht, BehandlerOeffnetMitDemNamenImFokusUndEnterSpeichertNie) {
    Offen<ViewModels::BehandlerViewModel> offen(QStringLiteral("Behandler anlegen"), std::nullopt, true);
    ASSERT_TRUE(offen.fenster);
    EXPECT_EQ(offen.fenster->width(), 780);
    ASSERT_TRUE(warten([&] { return Fokus(offen.fenster) == offen.element("NameFeld"); }, 2000));
    tippen(offen.fenster, "Dr. Anna Berger");
    EXPECT_EQ(offen.vm->name(), "Dr. Anna Berger");
    offen.taste(Qt::Key_Return);
    // The open dialog rules out a save that worked, and the missing error below rules out one that
    // was tried and refused.
    EXPECT_TRUE(offen.bleibtOffen());
    EXPECT_FALSE(offen.vm->hatFehler());

    // Enter in the practice lines starts a new line; Tab leaves the box.
    auto* zeilen = offen.element("Praxiszeilen")->property("eingabe").value<QQuickItem*>();
    ASSERT_NE(zeilen, nullptr);
    zeilen->forceActiveFocus();
    tippen(offen.fenster, "Zeile 1");
    offen.taste(Qt::Key_Return);
    tippen(offen.fenster, "Zeile 2");
    EXPECT_EQ(offen.vm->praxiszeilen(), "Zeile 1\nZeile 2");
    offen.taste(Qt::Key_Tab);
    // Tab must move on and not end up as a character in the text, as it would by default in a
    // multi-line box.
    EXPECT_EQ(Fokus(offen.fenster), offen.element("Ort"));
    EXPECT_TRUE(offen.bleibtOffen());

    // The password box masks what is typed and never shows it.
    auto* kennwort = offen.element("Kennwort");
    kennwort->forceActiveFocus();
    tippen(offen.fenster, "ab c");
    EXPECT_EQ(offen.vm->kennwort(), "ab c");
    // Four characters typed, the blank included, give four dots. The view model above still holds
    // the text with its blank.
    EXPECT_EQ(kennwort->property("displayText").toString(), QStringLiteral("••••"));

    // Switching to TLS moves the port.
    klicken(offen.fenster, offen.element("Tls"));
    EXPECT_TRUE(offen.vm->istTls());
    // 465 is the usual port for SMTP over TLS. Both the view model and the number box are checked,
    // as a box that does not follow would show a port that is no longer used.
    EXPECT_EQ(offen.vm->port(), 465);
    EXPECT_EQ(offen.element("Port")->findChild<QQuickItem*>(QStringLiteral("zahl"))->property("text"), "465");

    offen.taste(Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
    // Escape ends the dialog with false, the answer for "nothing saved", although a name had been
    // typed.
    EXPECT_FALSE(offen.ergebnis.result());
}

TEST(StammdialogeAnsicht, EmpfaengerSpeichertMitEnterUndZeigtDenPruefsatz) {
    {
        // Each dialog has its own block, so this one is closed before the next opens. Both have
        // the same title, and the window is looked up by that title.
        Offen<ViewModels::EmpfaengerViewModel> offen(QStringLiteral("Empfänger anlegen"), std::nullopt);
        ASSERT_TRUE(offen.fenster);
        EXPECT_EQ(offen.fenster->width(), 560);
        ASSERT_TRUE(warten([&] { return Fokus(offen.fenster) == offen.element("NameFeld"); }, 2000));
        tippen(offen.fenster, "Linden-Apotheke");
        offen.element("Email")->forceActiveFocus();
        tippen(offen.fenster, "rezepte@linden");
        offen.taste(Qt::Key_Return);
        // Here Enter does save, unlike in the practitioner dialog. The address has no ending after
        // "linden", so the check refuses it and the dialog shows the sentence below.
        ASSERT_TRUE(warten([&] { return offen.vm->hatFehler(); }));
        EXPECT_EQ(
            offen.element("Fehlertext")->property("text").toString(),
            "„rezepte@linden“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. rezepte@linden-apotheke.de).");
        // The refused input stays in the field so that it can be corrected.
        EXPECT_EQ(offen.vm->email(), "rezepte@linden");
        EXPECT_TRUE(offen.bleibtOffen());
    }
    {
        Offen<ViewModels::EmpfaengerViewModel> offen(QStringLiteral("Empfänger anlegen"), std::nullopt);
        offen.taste(Qt::Key_Escape);
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
        EXPECT_FALSE(offen.ergebnis.result());
    }
}

// In a multi-line box Enter belongs to the text. The box also has to have the focus from the
// start, so that typing works without a click.
TEST(StammdialogeAnsicht, TextbausteinNimmtEnterAlsNeueZeile) {
    Offen<ViewModels::TextbausteinViewModel> offen(QStringLiteral("Textbaustein anlegen"), std::nullopt);
    ASSERT_TRUE(offen.fenster);
    EXPECT_EQ(offen.fenster->width(), 620);
    auto* text = offen.element("Text")->property("eingabe").value<QQuickItem*>();
    ASSERT_TRUE(warten([&] { return Fokus(offen.fenster) == text; }, 2000));
    tippen(offen.fenster, "2 x taeglich");
    offen.taste(Qt::Key_Return);
    tippen(offen.fenster, "1 Beutel");
    EXPECT_EQ(offen.vm->text(), "2 x taeglich\n1 Beutel");
    EXPECT_TRUE(offen.bleibtOffen());
    offen.taste(Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
    EXPECT_FALSE(offen.ergebnis.result());
}

/// A practitioner whose account points at a server that never answers.
void StummesKonto(ViewModels::BehandlerViewModel& vm, int port) {
    // Sets a name, a server with its port, and a sender address. This is enough for the test
    // message to start and then wait for the server's answer.
    vm.setName("Dr. Anna Berger");
    vm.setServer("127.0.0.1");
    vm.setPort(port);
    vm.setAbsenderAdresse("praxis@dr-berger.de");
}

// While a message is being sent, the dialog must not close and its buttons must be off; once
// sending gives up, the dialog is usable again and shows the error.
TEST(StammdialogeAnsicht, WaehrendDieTestnachrichtHaengtBleibtDerDialogOffen) {
    // Declared before the dialog so that it outlives it: the connection stays open and unanswered
    // until the time limit ends it.
    Ordavin::Test::StummerServer stumm;
    Offen<ViewModels::BehandlerViewModel> offen(QStringLiteral("Behandler anlegen"), std::nullopt, true);
    ASSERT_TRUE(offen.fenster);
    // The limit of 1.5 seconds leaves time for the checks made during sending, among them the 200
    // ms of bleibtOffen, and still ends well inside the 10 seconds waited for below.
    offen.probe.umgebung->VersandErstellen = [](std::optional<std::string> schluessel) {
        return Kern::Mail::MailVersand(std::move(schluessel), std::nullopt,
                                       Kern::Mail::SmtpVorgaben{std::nullopt, 1500ms});
    };
    StummesKonto(*offen.vm, stumm.Port());
    EXPECT_FALSE(offen.element("WirdGesendet")->isVisible());
    // Reached with the keyboard: the button may stand below the visible part of the form.
    offen.element("Testnachricht")->forceActiveFocus(Qt::TabFocusReason);
    offen.taste(Qt::Key_Space);
    ASSERT_TRUE(warten([&] { return offen.element("WirdGesendet")->isVisible(); }));
    // Both buttons are off, so that neither a save nor a second message can start while the first
    // one is under way.
    EXPECT_FALSE(offen.element("Speichern")->isEnabled());
    EXPECT_FALSE(offen.element("Testnachricht")->isEnabled());
    // Tries both ways out, the Escape key and the window's own close request. The view model has
    // to refuse each of them.
    offen.taste(Qt::Key_Escape);
    offen.fenster->close();
    EXPECT_TRUE(offen.bleibtOffen());
    ASSERT_TRUE(warten([&] { return !offen.vm->arbeitet(); }, 10000));
    EXPECT_TRUE(offen.element("Speichern")->isEnabled());
    EXPECT_FALSE(offen.element("WirdGesendet")->isVisible());
    EXPECT_TRUE(offen.element("Fehler")->isVisible());
    // The refused attempts to close must not be made up for once sending has ended.
    EXPECT_TRUE(offen.bleibtOffen());
}

TEST(StammdialogeAnsicht, EnterDruecktDenKnopfMitDemFokusNurSpeichernNie) {
    {
        Offen<ViewModels::BehandlerViewModel> offen(QStringLiteral("Behandler anlegen"), std::nullopt, true);
        ASSERT_TRUE(offen.fenster);
        // "Speichern" with the keyboard on it: Enter saves nothing, Space does.
        auto* speichern = offen.element("Speichern");
        // The old string form of the signal is used because the button is known here only as a
        // QQuickItem, which has no clicked signal in C++.
        QSignalSpy gedrueckt(speichern, SIGNAL(clicked()));
        speichern->forceActiveFocus(Qt::TabFocusReason);
        offen.taste(Qt::Key_Return);
        offen.taste(Qt::Key_Enter);
        EXPECT_TRUE(offen.bleibtOffen());
        // The signal is counted, not only the dialog watched: a press that ran into a validation
        // error would leave the dialog open as well.
        EXPECT_EQ(gedrueckt.count(), 0);
        offen.taste(Qt::Key_Space);
        EXPECT_EQ(gedrueckt.count(), 1);
        // The test message starts with Enter; without an account it says what is missing.
        offen.element("Testnachricht")->forceActiveFocus(Qt::TabFocusReason);
        offen.taste(Qt::Key_Return);
        EXPECT_TRUE(warten([&] { return offen.vm->hatFehler(); }, 3000));
        EXPECT_TRUE(offen.bleibtOffen());
        // "Abbrechen" closes.
        offen.element("Abbrechen")->forceActiveFocus(Qt::TabFocusReason);
        // On "Abbrechen" Enter presses the button. Only "Speichern" is exempt in this dialog.
        offen.taste(Qt::Key_Return);
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }, 3000));
        EXPECT_FALSE(offen.ergebnis.result());
    }
    {
        // In the recipient dialog Enter saves, unless the keyboard stands on "Abbrechen".
        Offen<ViewModels::EmpfaengerViewModel> offen(QStringLiteral("Empfänger anlegen"), std::nullopt);
        ASSERT_TRUE(offen.fenster);
        // Goes into the name field, which has the focus on opening. With a name entered, the
        // missing error below shows that Enter did not try to save and fail on the way.
        tippen(offen.fenster, "Linden-Apotheke");
        offen.element("Abbrechen")->forceActiveFocus(Qt::TabFocusReason);
        offen.taste(Qt::Key_Return);
        ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }, 3000));
        EXPECT_FALSE(offen.ergebnis.result());
        EXPECT_FALSE(offen.vm->hatFehler());
    }
}

// One picture variant: its name, palette and screen size.
struct Zustand {
    // Becomes the suffix of the test's name, so it needs to be unique and made of letters and
    // digits.
    const char* name;
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

class StammdialogeBilder : public ::testing::TestWithParam<Zustand> {
protected:
    // Runs after failed and skipped tests too, so the next test starts with the light palette.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }

    /// On the small screen, the window as high as the program lets it be there.
    static void einpassen(QQuickWindow* fenster) {
        if (!GetParam().klein)
            return;
        // Uses the program's own calculation instead of a fixed number, for a screen 768 high and
        // the window's present limit and height, so the pictures follow if that rule changes.
        const auto hoehen = Dialoge::DialogFenster::Angepasst(
            768, 1, {static_cast<double>(fenster->maximumHeight()), static_cast<double>(fenster->height())},
            false);
        // Only the maximum is set; the window shrinks to it afterwards, so the height has to be
        // waited for.
        fenster->setMaximumHeight(static_cast<int>(hoehen.Maximum));
        warten([&] { return fenster->height() <= hoehen.Maximum; }, 2000);
    }

    /// Checks that the buttons are whole on screen and saves the picture for a person to look at.
    static void aufnehmen(QQuickWindow* fenster, const std::string& name) {
        // Fits the window again on each call, as a message that has appeared since the last
        // picture may have changed its height.
        const auto& zustand = GetParam();
        einpassen(fenster);
        warten([] { return false; }, 200);
        for (const char* knopf : {"Abbrechen", "Speichern"})
            EXPECT_TRUE(ganzSichtbar(element(fenster, QString::fromLatin1(knopf)))) << name << " " << knopf;
        // A dialog may be at most 728 high on the small screen of 768, and at most 900 otherwise.
        EXPECT_LE(fenster->height(), zustand.klein ? 728 : 900) << name;
        const QImage bild = fenster->grabWindow();
        // An ASSERT in this method returns from it only; the calling test goes on after the
        // failure.
        ASSERT_FALSE(bild.isNull());
        // An error picture of the practitioner in dark on the small screen becomes
        // "stammdialog-behandler-fehler-dunkel-1366x768.png".
        const auto datei =
            QString::fromStdString("stammdialog-" + name + (zustand.dunkel ? "-dunkel" : "-hell") +
                                   (zustand.klein ? "-1366x768" : "") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

/// Runs a command to its end.
void Ausfuehren(ViewModels::Befehl* befehl) {
    befehl->execute();
    // execute() returns while the command may still be working, so its result can be read only
    // when running() is false again.
    EXPECT_TRUE(warten([&] { return !befehl->running(); }, 15000));
}

// Takes the practitioner dialog through three states: filled, with an error and with a success
// line. The first two need no mail server, so the missing peer is looked at only after them.
TEST_P(StammdialogeBilder, ZeigtDieDreiDialogeMitErfolgUndFehler) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    const auto peer = Ordavin::Test::SmtpServer();
    const auto schluessel = Kern::Sicherheit::Praxisschluessel::Neu();
    {
        Kern::Modell::Behandler alt;
        alt.Id = "65a0c0ffee0000000000abcd";
        alt.Name = "Dr. med. Anna Berger";
        alt.Praxiszeilen = "Heilpraktikerin für Traditionelle Chinesische Medizin\nLindenstraße 12, 79098 "
                           "Freiburg\nTel. 0761 123456";
        alt.Ort = "Freiburg";
        Kern::Modell::SmtpZugang konto;
        konto.Server = "smtp.beispielpost.de";
        konto.Sicherheit = Kern::Modell::SmtpSicherheit::Tls;
        konto.Port = 465;
        konto.Benutzer = "praxis@dr-berger.de";
        // Without a peer any text will do as the password, because the test is skipped before the
        // stored one is used.
        konto.KennwortVerschluesselt =
            Kern::Sicherheit::Praxisschluessel::Verschluesseln(peer ? peer->Kennwort : "geheim", schluessel);
        konto.AbsenderAdresse = "praxis@dr-berger.de";
        alt.Smtp = konto;
        Offen<ViewModels::BehandlerViewModel> offen(QStringLiteral("Behandler bearbeiten"), alt, false);
        ASSERT_TRUE(offen.fenster);
        aufnehmen(offen.fenster, "behandler");

        // A new password on a workstation without database access: the error box of the footer.
        offen.vm->setKennwort("neu");
        Ausfuehren(offen.vm->testnachrichtCommand());
        EXPECT_TRUE(offen.element("Fehler")->isVisible());
        aufnehmen(offen.fenster, "behandler-fehler");

        // The skip returns from the test at this point. The pictures taken so far are saved, and
        // their checks have already counted.
        if (!peer)
            GTEST_SKIP() << "no SMTP test peer for the success line (ORDAVIN_TEST_SMTP_HOST is not set)";
        // The stored password opens with the workstation's key and goes to the peer.
        auto einstellungen = offen.probe.umgebung->Einstellungen();
        // The settings are changed in a local copy and handed back as a whole. The key has to be
        // the one the password was encrypted with above, or the password could not be opened.
        einstellungen.PraxisschluesselGeschuetzt = "probe:" + schluessel;
        offen.probe.umgebung->EinstellungenUebernehmen(einstellungen);
        // Takes a copy of the certificate authority, so the function does not depend on the local
        // peer. The peer's certificate is then checked against it, with 10 seconds as the limit.
        offen.probe.umgebung->VersandErstellen = [ca = peer->Ca](std::optional<std::string> k) {
            return Kern::Mail::MailVersand(std::move(k), std::nullopt, Kern::Mail::SmtpVorgaben{ca, 10s});
        };
        // Clears the password typed for the error picture, so that the stored one counts again.
        offen.vm->setKennwort("");
        offen.vm->setServer(QString::fromStdString(peer->Host));
        // Comes before the port, because switching the encryption can move the port, as it does to
        // 465 for TLS; in the other order the peer's port could be overwritten.
        offen.vm->setIstTls(false);
        offen.vm->setPort(peer->StartTlsPort);
        offen.vm->setBenutzer(QString::fromStdString(peer->Benutzer));
        Ausfuehren(offen.vm->testnachrichtCommand());
        EXPECT_FALSE(offen.vm->hatFehler()) << offen.vm->fehlerText().toStdString();
        ASSERT_TRUE(offen.element("Erfolg")->isVisible());
        // The success line stands near the end of the form.
        auto* flaeche = offen.element("rollbereich")->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flaeche, nullptr);
        // Scrolls to the end: content 1000 high in an area of 600 gives 400. If the form fits, the
        // difference is zero or negative, and max keeps the position at 0.
        flaeche->setProperty("contentY",
                             std::max(0.0, flaeche->property("contentHeight").toReal() - flaeche->height()));
        aufnehmen(offen.fenster, "behandler-erfolg");
        EXPECT_TRUE(ganzSichtbar(offen.element("Erfolg")));
    }
}

// Takes both dialogs empty and with their error. The second picture also shows whether the buttons
// stay whole once the error text needs room, and the text itself must not be cut.
TEST_P(StammdialogeBilder, ZeigtEmpfaengerUndTextbausteinMitFehler) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    {
        Offen<ViewModels::EmpfaengerViewModel> offen(QStringLiteral("Empfänger anlegen"), std::nullopt);
        ASSERT_TRUE(offen.fenster);
        aufnehmen(offen.fenster, "empfaenger");
        offen.vm->setName("Linden-Apotheke");
        offen.vm->setEmail("rezepte@linden");
        Ausfuehren(offen.vm->speichernCommand());
        aufnehmen(offen.fenster, "empfaenger-fehler");
        EXPECT_TRUE(textGanzSichtbar(offen.element("Fehlertext")));
    }
    {
        Offen<ViewModels::TextbausteinViewModel> offen(QStringLiteral("Textbaustein anlegen"), std::nullopt);
        ASSERT_TRUE(offen.fenster);
        aufnehmen(offen.fenster, "textbaustein");
        // The text is still empty, which is what the save is refused for.
        Ausfuehren(offen.vm->speichernCommand());
        aufnehmen(offen.fenster, "textbaustein-fehler");
        EXPECT_TRUE(textGanzSichtbar(offen.element("Fehlertext")));
    }
}

/// A practitioner with a complete account on the test peer, and a workstation whose key opens its password.
struct Peerbehandler {
    // Empty when no test peer is set up. The practitioner then has no account, and the test has to
    // skip before it calls einrichten.
    std::optional<Ordavin::Test::SmtpTestServer> peer = Ordavin::Test::SmtpServer();
    std::string schluessel = Kern::Sicherheit::Praxisschluessel::Neu();
    Kern::Modell::Behandler behandler;

    Peerbehandler() {
        behandler.Id = "65a0c0ffee0000000000abcd";
        behandler.Name = "Dr. med. Anna Berger";
        behandler.Praxiszeilen = "Heilpraktikerin für Traditionelle Chinesische Medizin\nLindenstraße 12, "
                                 "79098 Freiburg\nTel. 0761 123456";
        behandler.Ort = "Freiburg";
        if (!peer)
            return;
        Kern::Modell::SmtpZugang konto;
        konto.Server = peer->Host;
        // Must go together with the port below: the peer expects STARTTLS on StartTlsPort.
        konto.Sicherheit = Kern::Modell::SmtpSicherheit::StartTls;
        konto.Port = peer->StartTlsPort;
        konto.Benutzer = peer->Benutzer;
        konto.KennwortVerschluesselt =
            Kern::Sicherheit::Praxisschluessel::Verschluesseln(peer->Kennwort, schluessel);
        konto.AbsenderAdresse = "praxis@dr-berger.de";
        behandler.Smtp = konto;
    }
    // Needs a peer, which it reads without asking. It gives the workstation the key that encrypted
    // the password and makes the mail sender accept the peer's certificate. To have an effect it
    // has to run before the message is sent, not before the dialog opens.
    void einrichten(Probeumgebung& probe) const {
        auto einstellungen = probe.umgebung->Einstellungen();
        einstellungen.PraxisschluesselGeschuetzt = "probe:" + schluessel;
        probe.umgebung->EinstellungenUebernehmen(einstellungen);
        probe.umgebung->VersandErstellen = [ca = peer->Ca](std::optional<std::string> k) {
            return Kern::Mail::MailVersand(std::move(k), std::nullopt, Kern::Mail::SmtpVorgaben{ca, 10s});
        };
    }
};

TEST_P(StammdialogeBilder, DieAntwortDerTestnachrichtStehtImSichtbarenTeil) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    Peerbehandler arzt;
    if (!arzt.peer)
        GTEST_SKIP() << "no SMTP test peer (ORDAVIN_TEST_SMTP_HOST is not set)";
    Offen<ViewModels::BehandlerViewModel> offen(QStringLiteral("Behandler bearbeiten"), arzt.behandler,
                                                false);
    ASSERT_TRUE(offen.fenster);
    arzt.einrichten(offen.probe);
    // Fitted before the message is sent, because on the small screen the form has to scroll for
    // the answer to be seen.
    einpassen(offen.fenster);
    warten([] { return false; }, 200);
    // Started from the keyboard, where the button stands: the answer comes below it.
    offen.element("Testnachricht")->forceActiveFocus(Qt::TabFocusReason);
    offen.taste(Qt::Key_Space);
    // Waits for either outcome, and longer than the 10 seconds the sender has. A server that does
    // not answer therefore ends in an error text, which the next assertion prints, and not in a
    // bare timeout.
    ASSERT_TRUE(warten(
        [&] { return !offen.vm->arbeitet() && (offen.vm->hatErfolg() || offen.vm->hatFehler()); }, 20000));
    ASSERT_TRUE(offen.vm->hatErfolg()) << offen.vm->fehlerText().toStdString();
    // Gives the form time to scroll to the new line before its position is checked.
    warten([] { return false; }, 300);
    EXPECT_TRUE(ganzSichtbar(offen.element("Erfolg")));
    // Scrolling to the answer must not push out the button that was pressed.
    EXPECT_TRUE(ganzSichtbar(offen.element("Testnachricht")));
    aufnehmen(offen.fenster, "behandler-testnachricht");
}

// Walks through the form with Tab alone. Each field that gets the focus must be scrolled into
// view, or somebody without a mouse would type into a field they cannot see.
TEST_P(StammdialogeBilder, TabFuehrtDurchDenBehandlerdialogUndDieAnsichtFolgt) {
    Themes::Farben::instanz().setDunkel(GetParam().dunkel);
    Offen<ViewModels::BehandlerViewModel> offen(QStringLiteral("Behandler anlegen"), std::nullopt, true);
    ASSERT_TRUE(offen.fenster);
    einpassen(offen.fenster);
    warten([] { return false; }, 200);
    QStringList verdeckt;
    // Collects the names of the items that got the focus, and in verdeckt those that were not
    // wholly visible. Both lists are printed on failure to show where the walk went.
    const auto erreicht = tabDurch(offen.fenster, offen.element("rollbereich"), &verdeckt);
    EXPECT_TRUE(verdeckt.isEmpty()) << verdeckt.join(QStringLiteral(", ")).toStdString() << " | "
                                    << erreicht.join(QStringLiteral(", ")).toStdString();
    // Checks only that each field can be reached, not the order in which they come.
    for (const char* feld :
         {"NameFeld", "Ort", "AbsenderAdresse", "Server", "Benutzer", "Kennwort", "Testnachricht"})
        EXPECT_TRUE(erreicht.contains(QString::fromLatin1(feld)))
            << feld << " in " << erreicht.join(QStringLiteral(", ")).toStdString();
    // Back to the last field of the form, for the picture.
    QTest::keyClick(offen.fenster, Qt::Key_Backtab);
    // The walk ended outside the form, so one step back must land inside it again.
    ASSERT_TRUE(liegtIn(Fokus(offen.fenster), offen.element("rollbereich")));
    EXPECT_TRUE(ganzSichtbar(Fokus(offen.fenster)));
    aufnehmen(offen.fenster, "behandler-tab-ende");
    // And the password field, reached from the top with the keyboard.
    offen.element("NameFeld")->forceActiveFocus(Qt::TabFocusReason);
    // Bounded at 30 steps, so a field that cannot be reached fails the assertion below instead of
    // looping for ever.
    for (int i = 0; i < 30 && Fokus(offen.fenster) != offen.element("Kennwort"); ++i)
        offen.taste(Qt::Key_Tab);
    ASSERT_EQ(Fokus(offen.fenster), offen.element("Kennwort"));
    // Rendering a frame carries out pending layout work, so the positions checked next are up to
    // date.
    offen.fenster->grabWindow();
    EXPECT_TRUE(ganzSichtbar(offen.element("Kennwort")));
    // The field before it must be in view as well, so the form may not scroll so far that the
    // password stands alone at the upper edge.
    EXPECT_TRUE(ganzSichtbar(offen.element("Benutzer")));
    aufnehmen(offen.fenster, "behandler-tab-kennwort");
}

// Four variants, light and dark on each of the two screen sizes. Each of the parameterised tests
// above runs once for each of them, under names ending in "Hell", "Dunkel", "Hell1366" or
// "Dunkel1366".
INSTANTIATE_TEST_SUITE_P(HellUndDunkel, StammdialogeBilder,
                         ::testing::Values(Zustand{"Hell", false, false}, Zustand{"Dunkel", true, false},
                                           Zustand{"Hell1366", false, true},
                                           Zustand{"Dunkel1366", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
