/*
 * Drives the small dialogs, the dialog windows built from view models and the file pickers through
 * real windows, and checks what comes back. A call on the service returns a future at once; the
 * test then looks the window up by its title, presses keys or clicks in it, waits for the future
 * and reads the result. Since the tests run in the UI thread, waiting has to poll and must not
 * block, or the dialog could not be answered. Several tests reuse one owner window, so each round
 * has to end its dialog before the next opens one with the same title.
 */
#include "Ordavin/Dialoge/Dialoge.h"

#include "Fensterhilfen.h"
#include "Ordavin/Dialoge/Dateiwahl.h"
#include "Ordavin/Dialoge/DialogFenster.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/DialogViewModel.h"
#include "Probefenster.h"
#include "TemporaererOrdner.h"
#include "Warten.h"

#include <QDir>
#include <QSignalSpy>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Dialoge::Dateiwahl;
using Dialoge::DialogFenster;

/// The window the dialogs belong to.
struct Besitzer {
    // Declared before the service, which takes its address; members are destroyed in reverse
    // order, so the window also outlives the service.
    Probefenster fenster{"import Ordavin\nOFenster { width: 900; height: 700; title: \"Besitzer\" }"};
    Dialoge::Dialoge dialoge{&fenster.fenster()};
};

// Gives false when the future is still open after the waiting time. Callers assert this before
// result(), because QFuture::result() blocks until there is a result, and the thread it would
// block is the one that has to answer the dialog.
template <typename T> bool fertig(const QFuture<T>& zukunft) {
    return warten([&] { return zukunft.isFinished(); });
}

// The condition stores the window it finds as a side effect, so the last lookup is also the return
// value. A window that does not appear in time gives null, which callers check before using it.
QQuickWindow* erwarteFenster(const QString& titel) {
    QQuickWindow* fenster = nullptr;
    warten([&] { return (fenster = offenesFenster(titel)) != nullptr; });
    return fenster;
}

// Activates the window first, so that the key meets the item holding the focus there. The outcome
// of the wait is not looked at: after the limit the key is sent anyway, and a key without effect
// shows up in the caller's checks.
void taste(QQuickWindow* fenster, Qt::Key taste) {
    fenster->requestActivate();
    warten([&] { return QGuiApplication::focusWindow() == fenster; }, 1000);
    QTest::keyClick(fenster, taste);
}

TEST(Dialoge, EineFrageWirdMitJaOderNeinBeantwortet) {
    enum class Weg { JaKnopf, NeinKnopf, Enter, Escape, Rahmen };
    // The first three ways are the two buttons and the default key; Escape and closing by the
    // frame must both count as a no, so that a dialog left without a decision does not confirm a
    // deletion.
    const std::vector<std::pair<Weg, bool>> faelle{{Weg::JaKnopf, true},
                                                   {Weg::NeinKnopf, false},
                                                   {Weg::Enter, true},
                                                   {Weg::Escape, false},
                                                   {Weg::Rahmen, false}};
    Besitzer besitzer;
    for (const auto& [weg, erwartet] : faelle) {
        // The trace shows the position in the enum, so 2 in a failure message means Enter.
        SCOPED_TRACE(static_cast<int>(weg));
        auto antwort = besitzer.dialoge.Fragen(QStringLiteral("Textbaustein löschen?"),
                                               QStringLiteral("„Tee“ wird gelöscht."),
                                               QStringLiteral("Löschen"), QStringLiteral("Abbrechen"));
        auto* fenster = erwarteFenster(QStringLiteral("Textbaustein löschen?"));
        ASSERT_NE(fenster, nullptr);
        EXPECT_EQ(fenster->modality(), Qt::WindowModal);
        EXPECT_EQ(fenster->transientParent(), &besitzer.fenster.fenster());
        EXPECT_EQ(fenster->width(), 480);
        auto* ja = element(fenster, QStringLiteral("ja"));
        auto* nein = element(fenster, QStringLiteral("nein"));
        // Both pointers are asserted together because the lines below dereference them; a renamed
        // object in the QML then ends the test here instead of crashing it.
        ASSERT_TRUE(ja && nein);
        EXPECT_TRUE(nein->isVisible());
        EXPECT_TRUE(ja->hasActiveFocus()) << "der Ja-Knopf hat den Fokus";
        switch (weg) {
        case Weg::JaKnopf:
            klicken(fenster, ja);
            break;
        case Weg::NeinKnopf:
            klicken(fenster, nein);
            break;
        case Weg::Enter:
            taste(fenster, Qt::Key_Return);
            break;
        case Weg::Escape:
            taste(fenster, Qt::Key_Escape);
            break;
        // close() stands for the close button of the window frame: it goes to the window itself,
        // past both buttons of the dialog.
        case Weg::Rahmen:
            fenster->close();
            break;
        }
        ASSERT_TRUE(fertig(antwort));
        EXPECT_EQ(antwort.result(), erwartet);
        // The next round asks under the same title. A window left open here could be found in
        // place of the new one, and the answer would go to the wrong dialog.
        EXPECT_EQ(offenesFenster(QStringLiteral("Textbaustein löschen?")), nullptr);
    }
}

TEST(Dialoge, EineMeldungHatNurOkUndEscapeSchliesstSieNicht) {
    Besitzer besitzer;
    auto gemeldet =
        besitzer.dialoge.Melden(QStringLiteral("Gespeichert"), QStringLiteral("Das Rezept ist gespeichert."));
    auto* fenster = erwarteFenster(QStringLiteral("Gespeichert"));
    ASSERT_NE(fenster, nullptr);
    // The second button still exists in a message, it is only hidden, so the lookup finds it and
    // visibility is what has to be checked.
    EXPECT_FALSE(element(fenster, QStringLiteral("nein"))->isVisible());
    EXPECT_EQ(element(fenster, QStringLiteral("ja"))->property("text").toString(), QStringLiteral("OK"));
    taste(fenster, Qt::Key_Escape);
    // Gives a close set off by Escape the chance to run. Without it the two checks below could
    // pass just because nothing had been processed yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fenster->isVisible());
    EXPECT_FALSE(gemeldet.isFinished());
    // Key_Enter is the key of the number pad, while the question test sends Key_Return; between
    // them both keys are covered.
    taste(fenster, Qt::Key_Enter);
    EXPECT_TRUE(fertig(gemeldet));
}

TEST(Dialoge, EineFrageOhneNeinTextHatEinenKnopfUndDerRahmenGibtNein) {
    Besitzer besitzer;
    auto antwort = besitzer.dialoge.Fragen(QStringLiteral("Hinweis"), QStringLiteral("Weiter?"),
                                           QStringLiteral("Ja"), std::nullopt);
    auto* fenster = erwarteFenster(QStringLiteral("Hinweis"));
    ASSERT_NE(fenster, nullptr);
    EXPECT_FALSE(element(fenster, QStringLiteral("nein"))->isVisible());
    // With one button the frame is the remaining way to decline. The answer must be false,
    // although the only button shown would give true.
    fenster->close();
    ASSERT_TRUE(fertig(antwort));
    EXPECT_FALSE(antwort.result());
}

TEST(Dialoge, EineFrageAusEinemAnderenThreadLaeuftImUiThread) {
    Besitzer besitzer;
    QFuture<bool> antwort;
    // join() keeps the UI thread from handling events until the call has returned, so Fragen must
    // hand its work over and come back without waiting for the window; otherwise both threads
    // would wait for each other. It also makes sure that the future is assigned before this thread
    // reads it.
    std::thread([&] {
        antwort = besitzer.dialoge.Fragen(QStringLiteral("Von weit"), QStringLiteral("?"),
                                          QStringLiteral("Ja"), QStringLiteral("Nein"));
    }).join();
    auto* fenster = erwarteFenster(QStringLiteral("Von weit"));
    ASSERT_NE(fenster, nullptr);
    // Windows belong to the thread of the application object, whichever thread asked.
    EXPECT_EQ(fenster->thread(), QCoreApplication::instance()->thread());
    klicken(fenster, element(fenster, QStringLiteral("ja")));
    ASSERT_TRUE(fertig(antwort));
    EXPECT_TRUE(antwort.result());
}

TEST(Dialoge, EineEingabeWirdGetrimmtUndLeeresOderAbbrechenGibtNichts) {
    struct Fall {
        const char* name;
        QString eingabe;
        bool abbrechen;
        std::optional<QString> erwartet;
    };
    // Traced: "  Schlaf-Tee  " loses its outer spaces, three spaces shrink to an empty text and so
    // to no result, and "Neu" is dropped because the dialog is cancelled. The inputs are typed
    // through toLatin1(), which gives 0 for a character outside Latin-1, so new cases have to stay
    // within it.
    const std::vector<Fall> faelle{
        {"getrimmt", QStringLiteral("  Schlaf-Tee  "), false, QStringLiteral("Schlaf-Tee")},
        {"nur Leerzeichen", QStringLiteral("   "), false, std::nullopt},
        {"abgebrochen", QStringLiteral("Neu"), true, std::nullopt}};
    Besitzer besitzer;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto eingabe =
            besitzer.dialoge.TextEingeben(QStringLiteral("Favorit umbenennen"),
                                          QStringLiteral("Neuer Name des Favoriten:"), QStringLiteral("Alt"));
        auto* fenster = erwarteFenster(QStringLiteral("Favorit umbenennen"));
        ASSERT_NE(fenster, nullptr);
        auto* feld = element(fenster, QStringLiteral("feld"));
        ASSERT_NE(feld, nullptr);
        EXPECT_TRUE(feld->hasActiveFocus());
        // The loop below relies on this mark: without it the typed characters would join "Alt"
        // instead of replacing it.
        EXPECT_EQ(feld->property("selectedText").toString(), QStringLiteral("Alt"))
            << "die Vorgabe ist markiert";
        // Typing replaces the marked preset.
        for (const QChar zeichen : fall.eingabe)
            QTest::keyClick(fenster, zeichen.toLatin1());
        // The field still holds the text as typed, with its spaces. Trimming belongs to taking the
        // value over, not to the typing.
        EXPECT_EQ(feld->property("text").toString(), fall.eingabe);
        klicken(fenster, element(fenster, fall.abbrechen ? QStringLiteral("abbrechen")
                                                         : QStringLiteral("uebernehmen")));
        ASSERT_TRUE(fertig(eingabe));
        EXPECT_EQ(eingabe.result(), fall.erwartet);
    }
}

TEST(Dialoge, DieZwischenablageNimmtTextAufUndGibtIhnZurueck) {
    Besitzer besitzer;
    auto kopiert = besitzer.dialoge.Kopieren(QStringLiteral("ORDAVIN1-abc"));
    ASSERT_TRUE(fertig(kopiert));
    EXPECT_TRUE(kopiert.result());
    auto gelesen = besitzer.dialoge.ZwischenablageLesen();
    ASSERT_TRUE(fertig(gelesen));
    EXPECT_EQ(gelesen.result(), QStringLiteral("ORDAVIN1-abc"));

    // No text empties the clipboard. Running this after a successful copy matters: the empty
    // reading below then comes from the clearing and not from a clipboard that was empty all
    // along.
    auto geleert = besitzer.dialoge.Kopieren(std::nullopt);
    ASSERT_TRUE(fertig(geleert));
    auto leer = besitzer.dialoge.ZwischenablageLesen();
    ASSERT_TRUE(fertig(leer));
    EXPECT_EQ(leer.result(), std::nullopt);
}

// --- Sizes of the small windows ---------------------------------------------------------------------

/// A text of this many lines; the third is a path long enough to wrap, as a missing GDT file gives.
QString zeilen(int anzahl) {
    QStringList text;
    // Counts from 1, so the long path appears only from three lines on: a text of one line is just
    // "Zeile 1 der Meldung.", one of six has the path in the middle and may fill more than six
    // lines on the screen once it wraps.
    for (int i = 1; i <= anzahl; ++i)
        text << (i == 3
                     ? QStringLiteral("Die Datei „/srv/praxis/austausch/gdt/eingang/arbeitsplatz-empfang-03/"
                                      "PVS2TCM.gdt“ fehlt.")
                     : QStringLiteral("Zeile %1 der Meldung.").arg(i));
    return text.join(u'\n');
}

/// Lets bindings, layouts and a frame run, so that sizes are those a person sees.
void zeichnen(QQuickWindow* fenster) {
    // Repeated because a size set in one round can set off further bindings and layouts in the
    // next. The grabbed picture is thrown away; it is taken because it makes the window render a
    // frame.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        fenster->grabWindow();
    }
}

// The name is both the key under which the one-line height is remembered and the start of the
// picture's file name, so it has to differ between the kinds of window. The list holds object
// names of items that must be fully visible, which for the input dialog includes the text field.
struct Kleinfenster {
    const char* name;
    QString text;
    QStringList knoepfe;
};

/// Shows the window in both variants, checks it and keeps its pictures for a person to look at.
void pruefen(QQuickWindow* fenster, const QString& textname, const Kleinfenster& fall, int zeilenzahl,
             std::map<QString, int>& hoehen) {
    // The macro is joined to the literal at compile time, so the build has to define it as a
    // string literal.
    QDir ausgabe(QStringLiteral(ORDAVIN_TESTAUSGABE "/dialoge"));
    // "." makes the folder itself along with missing parents, and succeeds when it already exists.
    // save() would not create it.
    ausgabe.mkpath(QStringLiteral("."));
    // A scroll bar fades in; the picture shows it.
    if (zeilenzahl > 6)
        warten([] { return false; }, 350);
    for (const bool dunkel : {false, true}) {
        Themes::Farben::instanz().setDunkel(dunkel);
        zeichnen(fenster);
        // For example "frage-6-dunkel.png": kind of window, number of lines, variant. A later run
        // replaces the pictures of the same name.
        const auto bild = QStringLiteral("%1-%2-%3.png")
                              .arg(QString::fromUtf8(fall.name))
                              .arg(zeilenzahl)
                              .arg(dunkel ? QStringLiteral("dunkel") : QStringLiteral("hell"));
        fenster->grabWindow().save(ausgabe.filePath(bild));
    }
    // The colours are one shared instance, so the dark variant would carry over into later
    // windows. It is reset before the first ASSERT below, since a failing one leaves the function
    // at once. The redraw makes the checks measure the light variant.
    Themes::Farben::instanz().setDunkel(false);
    zeichnen(fenster);

    // A failing ASSERT in here ends only this helper; the calling test goes on and still closes
    // its window.
    for (const auto& name : fall.knoepfe) {
        auto* knopf = element(fenster, name);
        ASSERT_NE(knopf, nullptr) << name.toStdString();
        EXPECT_TRUE(ganzSichtbar(knopf)) << name.toStdString() << " liegt nicht ganz im Fenster";
    }
    auto* text = element(fenster, textname);
    ASSERT_NE(text, nullptr);
    // The window never grows beyond a small screen; a longer text scrolls instead.
    EXPECT_LE(fenster->height(), 728);
    // With the maximum equal to the height, the window cannot be dragged taller than its content
    // needs.
    EXPECT_EQ(fenster->maximumHeight(), fenster->height()) << "die Höhe folgt dem Inhalt";
    // Of the sizes the test uses, 1 and 6 must be readable without scrolling, while 40 must not
    // fit and still keeps more than 200 pixels of visible text, so the scrolling area cannot
    // collapse to a narrow strip.
    if (zeilenzahl <= 6) {
        EXPECT_TRUE(textGanzSichtbar(text)) << "der Text ist ganz zu lesen";
    } else {
        EXPECT_FALSE(textGanzSichtbar(text)) << "ein langer Text rollt";
        EXPECT_GT(sichtbarerTeil(text).height(), 200) << "und bekommt Platz";
    }
    // Sized from the content: six lines make a taller window than one.
    auto& eineZeile = hoehen[QString::fromUtf8(fall.name)];
    // Depends on the order of the calls: the one-line round stores the height that the six-line
    // round compares with. If the first gave 200, the second must exceed 200 + 4 * 16 = 264.
    // Without a stored height the map would supply 0 and the comparison would mean little. Forty
    // lines take neither branch, as the height limit decides there.
    if (zeilenzahl == 1) {
        eineZeile = fenster->height();
    } else if (zeilenzahl == 6) {
        EXPECT_GT(fenster->height(), eineZeile + 4 * 16);
    }
}

TEST(Kleinfenster, JedesFensterWaechstMitSeinemTextUndZeigtSeineKnoepfeGanz) {
    Besitzer besitzer;
    std::map<QString, int> hoehen;
    // One line has to come before six, because pruefen compares the two heights; the map lives
    // outside the loop to carry them over. Each dialog is closed and its future awaited before its
    // title is used again in the next round.
    for (const int zeilenzahl : {1, 6, 40}) {
        const auto text = zeilen(zeilenzahl);
        SCOPED_TRACE(zeilenzahl);
        {
            SCOPED_TRACE("Frage");
            auto antwort = besitzer.dialoge.Fragen(QStringLiteral("Rezept schließen?"), text,
                                                   QStringLiteral("Schließen"), QStringLiteral("Abbrechen"));
            auto* fenster = erwarteFenster(QStringLiteral("Rezept schließen?"));
            ASSERT_NE(fenster, nullptr);
            pruefen(fenster, QStringLiteral("nachricht"), {"frage", text, {"ja", "nein"}}, zeilenzahl,
                    hoehen);
            fenster->close();
            ASSERT_TRUE(fertig(antwort));
        }
        {
            SCOPED_TRACE("Meldung");
            auto gemeldet = besitzer.dialoge.Melden(QStringLiteral("Updates"), text);
            auto* fenster = erwarteFenster(QStringLiteral("Updates"));
            ASSERT_NE(fenster, nullptr);
            pruefen(fenster, QStringLiteral("nachricht"), {"meldung", text, {"ja"}}, zeilenzahl, hoehen);
            fenster->close();
            ASSERT_TRUE(fertig(gemeldet));
        }
        {
            SCOPED_TRACE("Eingabe");
            auto eingabe = besitzer.dialoge.TextEingeben(QStringLiteral("Favorit umbenennen"), text,
                                                         QStringLiteral("Schlaf-Tee"));
            auto* fenster = erwarteFenster(QStringLiteral("Favorit umbenennen"));
            ASSERT_NE(fenster, nullptr);
            pruefen(fenster, QStringLiteral("text"), {"eingabe", text, {"feld", "abbrechen", "uebernehmen"}},
                    zeilenzahl, hoehen);
            fenster->close();
            ASSERT_TRUE(fertig(eingabe));
        }
        {
            SCOPED_TRACE("Fehler");
            // This window is loaded straight from QML with its properties, not through the dialog
            // service, so there is no future to wait for; it goes away with the block.
            Probefenster fehler(
                "import Ordavin\nFehlerFenster {}",
                {{QStringLiteral("ueberschrift"), QStringLiteral("Das Rezept lässt sich nicht öffnen")},
                 {QStringLiteral("meldung"), text},
                 {QStringLiteral("mitEinstellungen"), true}});
            // Checked before the window is touched, so that a QML error is reported with its text.
            ASSERT_TRUE(fehler.geladen()) << fehler.fehler().toStdString();
            pruefen(&fehler.fenster(), QStringLiteral("meldung"),
                    {"fehler", text, {"einstellungen", "schliessen"}}, zeilenzahl, hoehen);
        }
    }
}

// --- Dialog windows -------------------------------------------------------------------------------

class Probedialog : public ViewModels::DialogViewModel {
    Q_OBJECT

public:
    using DialogViewModel::DialogViewModel;
    QString titel() const override { return QStringLiteral("Probe"); }
    double breite() const override { return breite_; }
    // No value means that the height comes from the content of the view.
    std::optional<double> hoehe() const override { return hoehe_; }
    // Asked when the frame is used to close. The view model's own schliessen signal is not held
    // back by it, as the tests below show.
    bool darfSchliessen() const override { return !arbeitet; }
    // Returns a future that is already finished, so loading never delays the window.
    QFuture<void> laden() override {
        ++geladen;
        return QtFuture::makeReadyFuture();
    }
    // Ends the dialog from the side of the view model with the given result. Unrelated to the free
    // function of the same name, which waits for a future.
    void fertig(bool ergebnis) { emit schliessen(ergebnis); }

    bool arbeitet = false;
    int geladen = 0;
    double breite_ = 820;
    std::optional<double> hoehe_;
};

// Q_OBJECT gives the class a meta object of its own. Without it, metaObject() would be that of
// Probedialog, and the view registered for Probedialog would be found after all.
class AbgeleiteterProbedialog : public Probedialog {
    Q_OBJECT

public:
    using Probedialog::Probedialog;
};

/// A view for the probe dialog in a file of its own.
struct Probeansicht {
    // Owns the folder that holds the QML file, so this object has to live as long as the view may
    // still be loaded from the URL.
    Kern::Test::TemporaererOrdner ordner;
    QUrl url;
    Probeansicht() {
        const auto datei = ordner.Pfad() / "ProbeAnsicht.qml";
        // The stream is a temporary: it is flushed and closed at the end of the statement, before
        // the URL is handed out. The view requires vm, which the dialog window has to supply, and
        // its implicit height of 300 is the number the size test expects.
        std::ofstream(datei) << "import QtQuick\nItem { required property var vm; objectName: \"ansicht\"; "
                                "implicitHeight: 300 }\n";
        url = QUrl::fromLocalFile(QString::fromStdString(datei.string()));
    }
    // The key is the address of the type's meta object, so a view is registered for one exact
    // class and not for classes derived from it.
    DialogFenster::Ansichten ansichten() const { return {{&Probedialog::staticMetaObject, url}}; }
};

// The flag is kept apart from the result because closing by the frame may deliver a null value,
// which could not be told from a dialog still open.
struct OffenerDialog {
    QVariant ergebnis;
    bool geschlossen = false;
};

TEST(DialogFenster, WaehrendDasViewModelArbeitetLaesstSichDasFensterNichtSchliessen) {
    Besitzer besitzer;
    Probeansicht ansicht;
    Probedialog dialog;
    dialog.arbeitet = true;
    auto* fenster = DialogFenster::Erstellen(besitzer.fenster.engine(), dialog, ansicht.ansichten());
    OffenerDialog offen;
    // The callback writes into a local variable by reference, so the test has to stay alive until
    // it has run; the wait at the end sees to that.
    Dialoge::Dialoge::ModalZeigen(*fenster, &besitzer.fenster.fenster(), [&](const QVariant& ergebnis) {
        offen.ergebnis = ergebnis;
        offen.geschlossen = true;
    });
    EXPECT_EQ(fenster->title(), QStringLiteral("Probe"));
    EXPECT_NE(element(fenster, QStringLiteral("ansicht")), nullptr);

    fenster->close();
    // Lets the refused close run its course, so that the check below sees its outcome.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fenster->isVisible()) << "der Rahmen schließt nicht, solange gearbeitet wird";

    // The view model's own close always succeeds, also while it works.
    dialog.fertig(false);
    ASSERT_TRUE(warten([&] { return offen.geschlossen; }));
    EXPECT_EQ(offen.ergebnis, QVariant(false));
}

TEST(DialogFenster, DasErgebnisDesViewModelsUndDerRahmenNachDerArbeit) {
    Besitzer besitzer;
    Probeansicht ansicht;
    for (const bool perRahmen : {false, true}) {
        SCOPED_TRACE(perRahmen);
        Probedialog dialog;
        auto* fenster = DialogFenster::Erstellen(besitzer.fenster.engine(), dialog, ansicht.ansichten());
        OffenerDialog offen;
        Dialoge::Dialoge::ModalZeigen(*fenster, &besitzer.fenster.fenster(), [&](const QVariant& ergebnis) {
            offen.ergebnis = ergebnis;
            offen.geschlossen = true;
        });
        if (perRahmen)
            fenster->close();
        else
            dialog.fertig(true);
        ASSERT_TRUE(warten([&] { return offen.geschlossen; }));
        // A null result counts as no. The first pass ends with fertig(true) and expects true; the
        // second closes by the frame and expects false, whether it comes as false or as null.
        EXPECT_EQ(offen.ergebnis.isNull() ? false : offen.ergebnis.toBool(), !perRahmen);
    }
}

TEST(DialogFenster, BreiteUndHoeheKommenVomViewModel) {
    struct Fall {
        double breite;
        std::optional<double> hoehe;
        int mindestbreite;
        bool ausInhalt;
    };
    // The smallest width is 640, or the width itself where that is less: 820 and 700 give 640, 420
    // gives 420. Without a height the window takes the 300 of the probe view; with 500 it takes
    // 500 and no longer follows the content.
    const std::vector<Fall> faelle{
        {820, std::nullopt, 640, true}, {420, std::nullopt, 420, true}, {700, 500, 640, false}};
    Besitzer besitzer;
    Probeansicht ansicht;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.breite);
        Probedialog dialog;
        dialog.breite_ = fall.breite;
        dialog.hoehe_ = fall.hoehe;
        // These windows are not shown, so the test deletes them itself. Being declared after the
        // view model, the window goes first and does not outlive the object it is bound to.
        std::unique_ptr<QQuickWindow> fenster(
            DialogFenster::Erstellen(besitzer.fenster.engine(), dialog, ansicht.ansichten()));
        EXPECT_EQ(fenster->width(), fall.breite);
        EXPECT_EQ(fenster->minimumWidth(), fall.mindestbreite);
        EXPECT_EQ(fenster->maximumHeight(), 900);
        EXPECT_EQ(fenster->property("hoeheAusInhalt").toBool(), fall.ausInhalt);
        EXPECT_EQ(fenster->height(), fall.hoehe ? int(*fall.hoehe) : 300);
    }
}

TEST(DialogFenster, EinTypOhneAnsichtWirdMitSeinemNamenAbgelehnt) {
    Besitzer besitzer;
    Probeansicht ansicht;
    AbgeleiteterProbedialog abgeleitet;
    try {
        // Fails although the base class has a view: the lookup goes by the exact type, and the
        // message names the derived class so that the missing entry can be found.
        DialogFenster::Erstellen(besitzer.fenster.engine(), abgeleitet, ansicht.ansichten());
        FAIL() << "keine Ausnahme";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Keine Ansicht für AbgeleiteterProbedialog");
    }
    // Through the dialog service the failure reaches the caller's future, and no window opens.
    Probedialog dialog;
    // The call itself does not throw. The future finishes with the exception, so waiting succeeds,
    // and result() throws it again.
    auto ergebnis = besitzer.dialoge.Fenster(&dialog);
    ASSERT_TRUE(fertig(ergebnis));
    EXPECT_THROW(ergebnis.result(), std::invalid_argument);
}

TEST(DialogFenster, DieHoeheFolgtDemArbeitsbereichDesBildschirms) {
    using H = DialogFenster::Hoehen;
    struct Fall {
        const char* name;
        double pixel, skalierung;
        H jetzt;
        bool fest;
        H erwartet;
    };
    // The numbers fit a usable height of pixels / scale - 40. So 1040 at scale 1 leaves 1000 and
    // changes nothing, at scale 2 it leaves 520 - 40 = 480 and cuts 900 to 480, while 400 still
    // fits. 800 leaves 760, which cuts both values. 340 would leave 300, and there the heights
    // stay as they were.
    const std::vector<Fall> faelle{
        {"genug Platz", 1040, 1.0, {900, 400}, false, {900, 400}},
        {"doppelte Skalierung", 1040, 2.0, {900, 400}, false, {480, 400}},
        {"feste Hoehe zu hoch", 800, 1.0, {900, 860}, true, {760, 760}},
        {"zu kleiner Bildschirm", 340, 1.0, {900, 860}, true, {900, 860}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(DialogFenster::Angepasst(fall.pixel, fall.skalierung, fall.jetzt, fall.fest),
                  fall.erwartet);
    }
}

TEST(DialogViewModel, DerselbeFehlertextMeldetSichNurEinmal) {
    Probedialog dialog;
    // The spies are attached before the first text is set, since they count only signals sent
    // after that.
    QSignalSpy fehler(&dialog, &ViewModels::DialogViewModel::fehlerChanged);
    QSignalSpy hatFehler(&dialog, &ViewModels::DialogViewModel::hatFehlerChanged);
    dialog.setFehler(QStringLiteral("Der Server antwortet nicht."));
    dialog.setFehler(QStringLiteral("Der Server antwortet nicht."));
    EXPECT_EQ(fehler.count(), 1);
    EXPECT_EQ(hatFehler.count(), 1);
    dialog.setFehler(QString());
    EXPECT_TRUE(dialog.hatFehler()) << "ein leerer Text ist auch ein Fehler";
    dialog.setFehler(std::nullopt);
    EXPECT_FALSE(dialog.hatFehler());
    // Three changes in all: the first text, the empty text and the removal. The repeated text adds
    // none, and an empty text differs from no text.
    EXPECT_EQ(fehler.count(), 3);
}

// --- Pickers --------------------------------------------------------------------------------------

TEST(Dateiwahl, DieWahlenDerDialogeBeginnenWieVorgesehen) {
    Kern::Test::TemporaererOrdner ordner;
    const auto vorhanden = QString::fromStdString(ordner.Pfad().string());
    // Deliberately not created, to stand for a stored path whose folder has gone.
    const auto fehlt = vorhanden + QStringLiteral("/fehlt");

    // A bare file name says nothing about a folder, so there is no start folder, but the name is
    // still suggested.
    auto gdt = Dateiwahl::Dateipfad(QStringLiteral("Importdatei"), QStringLiteral("TCM2PVS.gdt"));
    EXPECT_EQ(gdt.Startordner, std::nullopt);
    EXPECT_EQ(gdt.Vorschlag, QStringLiteral("TCM2PVS.gdt"));
    EXPECT_FALSE(gdt.UeberschreibenFragen);
    EXPECT_EQ(gdt.Endung, std::nullopt);
    EXPECT_EQ(gdt.Filter(), QStringLiteral("GDT-Dateien (*.gdt *.*)"));

    // A vanished folder is dropped while the file name survives; with the folder present, the next
    // call keeps both.
    gdt = Dateiwahl::Dateipfad(QStringLiteral("Importdatei"), fehlt + QStringLiteral("/a.gdt"));
    EXPECT_EQ(gdt.Startordner, std::nullopt);
    EXPECT_EQ(gdt.Vorschlag, QStringLiteral("a.gdt"));
    gdt = Dateiwahl::Dateipfad(QStringLiteral("Importdatei"), vorhanden + QStringLiteral("/a.gdt"));
    EXPECT_EQ(gdt.Startordner, vorhanden);
    EXPECT_EQ(Dateiwahl::Dateipfad(QStringLiteral("Importdatei"), std::nullopt).Vorschlag, std::nullopt);

    EXPECT_EQ(Dateiwahl::Ordner(QStringLiteral("Ordner"), fehlt).Startordner, std::nullopt);
    EXPECT_EQ(Dateiwahl::Ordner(QStringLiteral("Ordner"), vorhanden).Startordner, vorhanden);

    EXPECT_EQ(Dateiwahl::Oeffnen(QStringLiteral("Regal"), QStringLiteral("Regal"), {QStringLiteral("zip")},
                                 vorhanden)
                  .Filter(),
              QStringLiteral("Regal (*.zip)"));
    EXPECT_EQ(Dateiwahl::Oeffnen(QStringLiteral("Bild"), QStringLiteral("Bilder"),
                                 {QStringLiteral("png"), QStringLiteral("jpg")}, std::nullopt)
                  .Muster,
              (QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")}));

    // Without a filter name the label stays empty, but the pattern is still built from the
    // extension: "txt" becomes "*.txt".
    const auto speichern = Dateiwahl::Speichern(QStringLiteral("Einrichtungscode speichern"),
                                                QStringLiteral("Ordavin-Einrichtungscode.txt"),
                                                QStringLiteral("txt"), std::nullopt, vorhanden);
    EXPECT_EQ(speichern.Filtername, QString());
    EXPECT_EQ(speichern.Muster, QStringList{QStringLiteral("*.txt")});
    EXPECT_EQ(speichern.Endung, QStringLiteral("txt"));
    EXPECT_TRUE(speichern.UeberschreibenFragen);

    const auto pdf =
        Dateiwahl::Pdf(QStringLiteral("Als PDF speichern"), QStringLiteral("Rezept.pdf"), vorhanden);
    EXPECT_EQ(pdf.Filter(), QStringLiteral("PDF-Dokument (*.pdf)"));
    EXPECT_EQ(pdf.Endung, QStringLiteral("pdf"));
    EXPECT_EQ(Dateiwahl::Bild(QStringLiteral("Logo"), std::nullopt).Filter(),
              QStringLiteral("Bilder (PNG, JPEG) (*.png *.jpg *.jpeg)"));
}

TEST(Dateiwahl, DieSpeicherwahlGibtDenGewaehltenPfadOderBeimAbbrechenNichts) {
    Besitzer besitzer;
    Kern::Test::TemporaererOrdner ordner;
    const auto pfad = QString::fromStdString(ordner.Pfad().string());
    // At this point the folder is empty. The file of that name is written only afterwards, so that
    // the second round meets an existing one.
    auto abgebrochen =
        besitzer.dialoge.DateipfadWaehlen(QStringLiteral("Importdatei"), pfad + "/TCM2PVS.gdt");
    auto* wahl = erwarteFenster(QStringLiteral("Importdatei"));
    ASSERT_NE(wahl, nullptr);
    EXPECT_EQ(element(wahl, QStringLiteral("dateiname"))->property("text").toString(), "TCM2PVS.gdt");
    EXPECT_EQ(element(wahl, QStringLiteral("ordner"))->property("text").toString(), pfad);
    EXPECT_EQ(element(wahl, QStringLiteral("dateityp"))->property("text").toString(),
              "GDT-Dateien (*.gdt *.*)");
    taste(wahl, Qt::Key_Escape);
    ASSERT_TRUE(fertig(abgebrochen));
    EXPECT_EQ(abgebrochen.result(), std::nullopt);

    // A GDT exchange file that exists is chosen without the question before replacing it.
    std::ofstream((ordner.Pfad() / "TCM2PVS.gdt").string()) << "alt";
    auto gdt = besitzer.dialoge.DateipfadWaehlen(QStringLiteral("Exportdatei"), pfad + "/TCM2PVS.gdt");
    wahl = erwarteFenster(QStringLiteral("Exportdatei"));
    ASSERT_NE(wahl, nullptr);
    taste(wahl, Qt::Key_Return);
    ASSERT_TRUE(fertig(gdt));
    EXPECT_EQ(gdt.result(), pfad + "/TCM2PVS.gdt");

    // A PDF: the extension is added, and a file of that name is replaced only after the question.
    std::ofstream((ordner.Pfad() / "Rezept.pdf").string()) << "%PDF";
    auto pdf =
        besitzer.dialoge.PdfSpeichern(QStringLiteral("Als PDF speichern"), QStringLiteral("Rezept.pdf"));
    wahl = erwarteFenster(QStringLiteral("Als PDF speichern"));
    ASSERT_NE(wahl, nullptr);
    auto* name = element(wahl, QStringLiteral("dateiname"));
    // An absolute path in the name field, without an extension. It becomes Rezept.pdf, which was
    // just written, and that is why the question appears.
    name->setProperty("text", pfad + "/Rezept");
    taste(wahl, Qt::Key_Return);
    auto* frage = erwarteFenster(QStringLiteral("Datei ersetzen?"));
    ASSERT_NE(frage, nullptr);
    // Return says yes because the confirming button has the focus when a question opens.
    taste(frage, Qt::Key_Return);
    ASSERT_TRUE(fertig(pdf));
    EXPECT_EQ(pdf.result(), pfad + "/Rezept.pdf");

    // A folder that does not exist is said, and the picker comes back with the name.
    auto fehlt =
        besitzer.dialoge.PdfSpeichern(QStringLiteral("Als PDF speichern"), QStringLiteral("Rezept.pdf"));
    wahl = erwarteFenster(QStringLiteral("Als PDF speichern"));
    element(wahl, QStringLiteral("dateiname"))->setProperty("text", pfad + "/gibt/es/nicht.pdf");
    taste(wahl, Qt::Key_Return);
    auto* meldung = erwarteFenster(QStringLiteral("Ordner nicht gefunden"));
    ASSERT_NE(meldung, nullptr);
    taste(meldung, Qt::Key_Return);
    // Looked up again instead of reusing the old pointer, since the picker that comes back may be
    // another window.
    wahl = erwarteFenster(QStringLiteral("Als PDF speichern"));
    ASSERT_NE(wahl, nullptr);
    EXPECT_EQ(element(wahl, QStringLiteral("dateiname"))->property("text").toString(),
              pfad + "/gibt/es/nicht.pdf");
    taste(wahl, Qt::Key_Escape);
    ASSERT_TRUE(fertig(fehlt));
    EXPECT_EQ(fehlt.result(), std::nullopt);
}

TEST(Dateiwahl, DerNameWirdZumPfadImOrdnerDerWahl) {
    // The name is trimmed, ".pdf" is added unless the name already ends so in either case, and the
    // rest is resolved against the folder: "../b/x" from /srv/a gives /srv/b/x.pdf. An absolute
    // path ignores the folder, and "~" stands for the home folder.
    auto pdf = Dateiwahl::Pdf(QStringLiteral("PDF"), QStringLiteral("Rezept.pdf"), std::nullopt);
    EXPECT_EQ(pdf.Ziel(QStringLiteral("/srv/a"), QStringLiteral(" Rezept ")), "/srv/a/Rezept.pdf");
    EXPECT_EQ(pdf.Ziel(QStringLiteral("/srv/a"), QStringLiteral("Rezept.PDF")), "/srv/a/Rezept.PDF");
    EXPECT_EQ(pdf.Ziel(QStringLiteral("/srv/a"), QStringLiteral("../b/x")), "/srv/b/x.pdf");
    EXPECT_EQ(pdf.Ziel(QStringLiteral("/srv/a"), QStringLiteral("/tmp/y.pdf")), "/tmp/y.pdf");
    EXPECT_EQ(pdf.Ziel(QStringLiteral("/srv/a"), QStringLiteral("~/z")), QDir::homePath() + "/z.pdf");
    const auto gdt = Dateiwahl::Dateipfad(QStringLiteral("GDT"), std::nullopt);
    EXPECT_EQ(gdt.Ziel(QStringLiteral("/srv/a"), QStringLiteral("PVS2TCM")), "/srv/a/PVS2TCM")
        << "no extension of its own";
}

} // namespace

#include "DialogeTest.moc"
