/*
 * Checks on a real display that Enter presses the button holding the keyboard in the small dialogs
 * and in the send dialog, with "Senden" as the exception. Erwarten fetches a window by title and
 * activates it, then MitDerTastaturDruecken tabs to a named item and presses the key. The dialog
 * calls hand back a result that is finished later, so the tests open a dialog, drive its window
 * and only then read the result.
 */
#include "../Besitzerfenster.h"
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Sendepraxis.h"
#include "../Warten.h"
#include "Ordavin/Dialoge/Dialoge.h"

#include <MongoTestServer.h>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;

QQuickWindow* Erwarten(const QString& titel) {
    QQuickWindow* fenster = erwarteFenster(titel);
    if (fenster) {
        fenster->requestActivate();
        // The outcome of this wait is not checked here. A window that stays inactive shows up
        // later, when no item in it gains the active focus.
        warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
    }
    return fenster;
}

/// The keyboard walks to the button with Tab or Shift+Tab, as a person would, and presses the key.
void MitDerTastaturDruecken(QQuickWindow* fenster, const char* knopf, Qt::Key taste) {
    auto* ziel = element(fenster, QString::fromLatin1(knopf));
    ASSERT_NE(ziel, nullptr) << knopf;
    // At most 20 tabs, and none if the item has the focus already. ASSERT leaves only this
    // function, so the callers check the effect of the key themselves.
    for (int i = 0; i < 20 && !ziel->hasActiveFocus(); ++i)
        QTest::keyClick(fenster, Qt::Key_Tab);
    ASSERT_TRUE(ziel->hasActiveFocus()) << knopf;
    QTest::keyClick(fenster, taste);
}

TEST(Enter, DruecktInDenKleinenFensternDenKnopfMitDemFokus) {
    // Return on "nein" must give false and on "ja" true: the focus decides, not a fixed default
    // button.
    const struct {
        const char* knopf;
        Qt::Key taste;
        bool erwartet;
    } fragen[] = {
        {"nein", Qt::Key_Return, false},
        {"nein", Qt::Key_Enter, false},
        {"ja", Qt::Key_Return, true},
        {"nein", Qt::Key_Space, false},
    };
    Besitzer besitzer;
    for (const auto& fall : fragen) {
        SCOPED_TRACE(std::string(fall.knopf) + " " + std::to_string(fall.taste));
        auto antwort = besitzer.dialoge.Fragen(QStringLiteral("Textbaustein löschen?"),
                                               QStringLiteral("„Tee“ wird gelöscht."),
                                               QStringLiteral("Löschen"), QStringLiteral("Abbrechen"));
        QPointer<QQuickWindow> fenster = Erwarten(QStringLiteral("Textbaustein löschen?"));
        ASSERT_TRUE(fenster);
        MitDerTastaturDruecken(fenster, fall.knopf, fall.taste);
        ASSERT_TRUE(warten([&] { return antwort.isFinished(); }, 3000));
        EXPECT_EQ(antwort.result(), fall.erwartet);
        // The QPointer turns null once the window is destroyed. The next pass opens a window with
        // the same title and must not find this one.
        warten([&] { return !fenster; }, 3000);
    }

    // One line of text: Enter on "Abbrechen" gives nothing, on "Übernehmen" and in the box the text.
    for (const char* knopf : {"abbrechen", "uebernehmen", "feld"}) {
        SCOPED_TRACE(knopf);
        auto eingabe =
            besitzer.dialoge.TextEingeben(QStringLiteral("Favorit umbenennen"),
                                          QStringLiteral("Neuer Name des Favoriten:"), QStringLiteral("Tee"));
        QPointer<QQuickWindow> fenster = Erwarten(QStringLiteral("Favorit umbenennen"));
        ASSERT_TRUE(fenster);
        MitDerTastaturDruecken(fenster, knopf, Qt::Key_Return);
        ASSERT_TRUE(warten([&] { return eingabe.isFinished(); }, 3000));
        // knopf is a C string, so it is compared as a string_view; == on the pointers would
        // compare addresses. "abbrechen" expects nullopt, the other two the preset "Tee".
        EXPECT_EQ(eingabe.result(), std::string_view(knopf) == "abbrechen"
                                        ? std::nullopt
                                        : std::optional(QStringLiteral("Tee")));
        warten([&] { return !fenster; }, 3000);
    }

    // A message with only "OK": Enter closes it, Escape does not.
    auto gemeldet =
        besitzer.dialoge.Melden(QStringLiteral("Gespeichert"), QStringLiteral("Das Rezept ist gespeichert."));
    QPointer<QQuickWindow> meldung = Erwarten(QStringLiteral("Gespeichert"));
    ASSERT_TRUE(meldung);
    QTest::keyClick(meldung, Qt::Key_Escape);
    // A condition that stays false uses up the full 200 ms, time in which a wrong close would
    // show.
    warten([] { return false; }, 200);
    EXPECT_FALSE(gemeldet.isFinished());
    MitDerTastaturDruecken(meldung, "ja", Qt::Key_Return);
    EXPECT_TRUE(warten([&] { return gemeldet.isFinished(); }, 3000));
    warten([&] { return !meldung; }, 3000);
}

TEST(Enter, SendetImSendedialogNieUndDruecktDieUebrigenKnoepfe) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    praxis.Ablegen("Linden-Apotheke Freiburg", "bestellung@linden-apotheke-freiburg.de");
    Besitzer besitzer;
    auto vm = praxis.Ungeladen(praxis.Arzt());
    auto ergebnis = besitzer.dialoge.Fenster(vm.get());
    QPointer<QQuickWindow> fenster = Erwarten(QStringLiteral("Rezept per E-Mail senden"));
    ASSERT_TRUE(fenster);
    ASSERT_TRUE(warten([&] { return vm->empfaenger()->anzahl() == 1; }));
    vm->empfaenger()->at(0)->setGewaehlt(true);
    // Without this, a disabled button would also send nothing and the check below would prove
    // little.
    ASSERT_TRUE(vm->kannSenden());

    // "Senden" with the keyboard on it: Enter sends nothing.
    MitDerTastaturDruecken(fenster, "Senden", Qt::Key_Return);
    warten([] { return false; }, 300);
    EXPECT_EQ(praxis.vorbereitungen, 0);
    EXPECT_FALSE(vm->arbeitet());
    EXPECT_FALSE(ergebnis.isFinished());

    // "Hinzufügen" adds the typed recipient.
    vm->setNeuName(QStringLiteral("Mond-Apotheke"));
    vm->setNeuEmail(QStringLiteral("rezepte@mond-apotheke.de"));
    MitDerTastaturDruecken(fenster, "Hinzufuegen", Qt::Key_Return);
    EXPECT_TRUE(warten([&] { return vm->empfaenger()->anzahl() == 2; }, 5000));

    // "Abbrechen" closes.
    MitDerTastaturDruecken(fenster, "Abbrechen", Qt::Key_Enter);
    ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }, 3000));
    EXPECT_FALSE(ergebnis.result());
    EXPECT_EQ(praxis.vorbereitungen, 0);
    // vm is destroyed before besitzer, so the window showing it should be gone first.
    warten([&] { return !fenster; }, 3000);
}

} // namespace
