/*
 * Drives the print layout designer in a real window with mouse clicks and typed keys, then checks
 * both what is on screen and what the view model holds. Tests open it, directly or through a
 * helper, as an OffenerDesigner, which owns the view model, shows the dialog above a parent window
 * and takes it down again on destruction. Window items are looked up by name, so the names used
 * here must match those in the user interface. Bindings, previews and dialogs finish in the event
 * loop, which is why most steps wait for a condition before the next one relies on it. The
 * parametrised suite runs in light and dark and also saves pictures of the window for a person to
 * look at.
 */
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "../WeiterleitendeDialoge.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/DrucklayoutViewModel.h"
#include "Ordavin/ViewModels/Objektliste.h"
#include "Ordavin/ViewModels/StrukturEintrag.h"
#include "TestDatenbank.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using ViewModels::DrucklayoutViewModel;

/// The program's dialog service with a picture picker that answers with `bildpfad`.
struct Designerdialoge : WeiterleitendeDialoge {
    using WeiterleitendeDialoge::WeiterleitendeDialoge;
    // Starts without a value, so the picker yields no path until a test sets one. It is read at
    // the moment of the call and therefore has to be set before the click on "BildWaehlen".
    std::optional<QString> bildpfad;

    // Returns a future that is already finished, so no file dialog opens and nobody has to answer
    // it. The argument is ignored.
    QFuture<std::optional<QString>> BildWaehlen(const QString&) override {
        return QtFuture::makeReadyFuture(bildpfad);
    }
};

/// The text of a layout script test file.
std::string Skriptdatei(const char* name) {
    // ORDAVIN_TESTDATEN has to be a string literal, because it is joined with "/layout/" at
    // compile time.
    QFile datei(QStringLiteral(ORDAVIN_TESTDATEN "/layout/") + QString::fromLatin1(name));
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failed open
    // the test goes on with an empty script and is already marked as failed.
    EXPECT_TRUE(datei.open(QIODevice::ReadOnly)) << name;
    return datei.readAll().toStdString();
}

/// A saved layout whose header is the script of this test file.
Kern::Modell::Drucklayout Gespeichert(const char* kopfdatei) {
    // The proposal supplies the rest of the layout; just the id and the header script are
    // replaced, so footer, background and page settings are the proposal's.
    auto layout = Kern::Druck::Drucklayouts::Vorschlag("Hauskopf");
    layout.Id = "layout-1";
    layout.Kopf = Skriptdatei(kopfdatei);
    return layout;
}

/// The layout designer opened through the program's dialog service, as the master-data page opens it,
/// on a new layout (or the given one) and without a practice database.
struct OffenerDesigner {
    // The order of these members matters: the dialog service points to this window and the view
    // model refers to the dialog service. Members are destroyed in reverse, so each one outlives
    // those that depend on it.
    Probefenster besitzer{"import Ordavin\nOFenster { width: 1200; height: 900; title: \"Besitzer\" }"};
    Designerdialoge dialoge{&besitzer.fenster()};
    DrucklayoutViewModel vm;
    // Finishes when the dialog is closed; tests read it to tell whether a key or click has ended
    // the dialog. Dropping the changes gives false.
    QFuture<bool> ergebnis;
    // Becomes null by itself when the window is destroyed, which the destructor waits for. It is
    // also null if the dialog did not appear, so tests assert it before anything else.
    QPointer<QQuickWindow> fenster;

    // The defaults give a new layout, no environment and the view model's own preview. A window
    // that fails to open is not reported here, because ASSERT cannot be used in a constructor;
    // fenster then stays null.
    explicit OffenerDesigner(DrucklayoutViewModel::Darstellung darstellung = {},
                             std::optional<Kern::Modell::Drucklayout> layout = std::nullopt,
                             std::shared_ptr<Arbeitsumgebung> umgebung = nullptr)
        : vm(std::move(umgebung), dialoge, std::move(layout)) {
        // An empty function is not passed on, so the view model keeps its own preview. A given one
        // is set before the window opens, so that the window does not start with the other
        // preview.
        if (darstellung)
            vm.DarstellungSetzen(std::move(darstellung));
        // The future is kept and not waited for here: it finishes with the dialog, and the tests
        // work while it is still open.
        ergebnis = dialoge.Fenster(&vm);
        // The window is found by its title. The assignment inside the condition is intended: the
        // last look-up stays in fenster, whether it found the window or timed out.
        warten([&] { return (fenster = offenesFenster(vm.titel())) != nullptr; });
        if (fenster) {
            fenster->requestActivate();
            // The keyboard focus belongs to the active window, so focus checks in the tests depend
            // on this. Activation goes through the window system and takes effect later, hence the
            // wait.
            warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
        }
    }
    // Runs on each way out of a test, also after a failed ASSERT. It cancels the dialog, answers
    // the question about unsaved changes if one comes, and waits for the window to go, because the
    // view model and the dialog service are destroyed right after it.
    ~OffenerDesigner() {
        // A test may have closed the dialog itself, and cancelling is left out while the view
        // model does not allow closing.
        if (fenster && fenster->isVisible() && vm.darfSchliessen()) {
            vm.abbrechenCommand()->execute();
            // Edits a test made come with the question before they are dropped; the test is done with them.
            if (!warten([&] { return ergebnis.isFinished(); }, 300))
                if (auto* frage = offenesFenster(QStringLiteral("Vorlage verwerfen?"))) {
                    frage->requestActivate();
                    warten([&] { return QGuiApplication::focusWindow() == frage; }, 2000);
                    // Return drops the changes, so that the cancel command can finish the dialog.
                    QTest::keyClick(frage, Qt::Key_Return);
                }
            warten([&] { return ergebnis.isFinished(); }, 3000);
        }
        // The result can be there before the window is destroyed. Waiting for the QPointer to
        // become null keeps the window from outliving the members it uses.
        warten([&] { return !fenster; }, 3000);
    }
    // Gives null when nothing of this name is found, so callers that use the result directly rely
    // on the item being there.
    QQuickItem* element(const char* name) const { return Tests::element(fenster, QString::fromLatin1(name)); }
    // A missing item counts as not visible. An item also counts as not visible when one of its
    // parents is hidden, since isVisible gives the effective state.
    bool sichtbar(const char* name) const {
        auto* e = element(name);
        return e && e->isVisible();
    }
    // Says that no preview is loading any more, not that it succeeded; hatVorschaufehler tells
    // that. False means that 15 seconds were not enough.
    bool vorschauFertig() {
        return warten([&] { return !vm.laedtVorschau(); }, 15000);
    }
    /// The smaller screen the window must also work on.
    void verkleinern() {
        fenster->resize(1366, 768);
        // The new size comes back through the window system, so clicks and pictures have to wait
        // until the window really has it.
        warten([&] { return fenster->width() == 1366 && fenster->height() == 768; }, 2000);
    }
    // Saves the window under a name made of the given name, the size and the theme: "kopf" on the
    // small screen in dark becomes "drucklayout-kopf-1366-dunkel.png". The same name, size and
    // theme overwrite the earlier picture. Three buttons from different places of the window are
    // checked first, so a layout that cuts them off fails without anyone looking at the picture.
    void aufnehmen(const std::string& name) {
        // A condition that does not come true makes this a plain pause of 150 ms, in which the
        // event loop can finish layout and movement before the picture is taken.
        warten([] { return false; }, 150);
        for (const char* knopf : {"Abbrechen", "Speichern", "BereichHintergrund"})
            EXPECT_TRUE(ganzSichtbar(element(knopf))) << knopf;
        const QImage bild = fenster->grabWindow();
        ASSERT_FALSE(bild.isNull());
        // The designer opens 1380 wide and verkleinern makes it 1366, so the limit of 1380 tells
        // the two sizes apart. If the opening width changes, this limit has to change with it.
        const auto datei =
            QString::fromStdString("drucklayout-" + name + (fenster->width() < 1380 ? "-1366" : "") +
                                   (Themes::Farben::instanz().dunkel() ? "-dunkel" : "-hell") + ".png");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
};

// Runs each of its tests twice; the parameter is true for the dark theme.
class DrucklayoutAnsicht : public ::testing::TestWithParam<bool> {
protected:
    // The colours are one instance shared by the whole process, so the theme has to be set before
    // the test opens a window.
    void SetUp() override { Themes::Farben::instanz().setDunkel(GetParam()); }
    // Back to light, because the plain tests below do not set a theme and would otherwise inherit
    // the one of the test before.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

// One designer is led through header, page and background, and each part builds on the one before.
// The entries added to the background are what makes the layout unsaved, and the closing part at
// the end needs that.
TEST_P(DrucklayoutAnsicht, BereicheWechselnDieSeitenleisteUndDieStrukturWaechstMitDenKnoepfen) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    // aufnehmen tells the two window sizes apart by this width.
    EXPECT_EQ(offen.fenster->width(), 1380);
    EXPECT_EQ(offen.fenster->height(), 900);
    ASSERT_TRUE(offen.vorschauFertig());

    // The designer opens on the header, which the proposal fills.
    ASSERT_TRUE(offen.vm.istKopf());
    EXPECT_TRUE(offen.sichtbar("Strukturliste"));
    EXPECT_FALSE(offen.sichtbar("Strukturleer"));
    EXPECT_GT(offen.vm.strukturListe()->anzahl(), 0);
    // The name field belongs to the page settings, so it must not show while the header is being
    // edited.
    EXPECT_FALSE(offen.sichtbar("NameFeld"));
    offen.aufnehmen("kopf");

    // The page settings and the page note; no structure editor.
    klicken(offen.fenster, offen.element("BereichSeite"));
    ASSERT_TRUE(offen.vm.istSeite());
    EXPECT_TRUE(offen.sichtbar("NameFeld"));
    EXPECT_TRUE(offen.sichtbar("Seitennotiz"));
    EXPECT_FALSE(offen.sichtbar("Strukturliste"));
    EXPECT_FALSE(offen.sichtbar("NeueZeile"));
    auto* blatt = offen.element("blatt");
    ASSERT_NE(blatt, nullptr);
    // The portrait width on screen, allowing one pixel for rounding; the landscape check below
    // compares with 620.
    EXPECT_NEAR(blatt->width(), 440, 1);
    offen.aufnehmen("seite");

    // Landscape widens the sheets at once, before the new pictures arrive.
    klicken(offen.fenster, offen.element("Querformat"));
    EXPECT_TRUE(offen.vm.querformat());
    EXPECT_NEAR(offen.element("blatt")->width(), 620, 1);
    // The old portrait pictures stand at the new width until the landscape ones arrive.
    ASSERT_TRUE(warten(
        [&] {
            // Looks at the picture itself: a finished preview alone would not show that the
            // pictures are already the landscape ones, which are wider than high.
            return !offen.vm.seiten().empty() && offen.vm.seiten()[0].width() > offen.vm.seiten()[0].height();
        },
        15000));
    ASSERT_TRUE(offen.vorschauFertig());
    // Measured again, so that the arrival of the new pictures does not change the width set in
    // advance.
    EXPECT_NEAR(offen.element("blatt")->width(), 620, 1);

    // The background starts empty: the empty note shows through the list, and without a row there is
    // nowhere for a column, nor anything to move or delete.
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    ASSERT_TRUE(offen.vm.istHintergrund());
    EXPECT_FALSE(offen.vm.istSeite());
    EXPECT_FALSE(offen.sichtbar("NameFeld"));
    EXPECT_TRUE(offen.sichtbar("Strukturliste"));
    EXPECT_TRUE(offen.sichtbar("Strukturleer"));
    EXPECT_TRUE(offen.sichtbar("KeineAuswahl"));
    EXPECT_FALSE(offen.sichtbar("Seitennotiz"));
    EXPECT_FALSE(offen.element("NeueSpalte")->isEnabled());
    for (const char* knopf : {"NachOben", "NachUnten", "Loeschen"})
        EXPECT_FALSE(offen.element(knopf)->isEnabled()) << knopf;
    // Unlike a column, blocks can be added without a row, because what they need around them is
    // created with them.
    for (const char* knopf : {"NeueZeile", "NeuerText", "NeuesBild", "NeueLinie"})
        EXPECT_TRUE(offen.element(knopf)->isEnabled()) << knopf;
    offen.aufnehmen("hintergrund-leer");

    const auto* struktur = offen.vm.strukturListe();
    klicken(offen.fenster, offen.element("NeuerText"));
    // From 0 to 3 entries with one click: the text brings the row and the column that hold it.
    ASSERT_TRUE(warten([&] { return struktur->anzahl() == 3; }, 2000));
    EXPECT_FALSE(offen.sichtbar("Strukturleer"));
    EXPECT_TRUE(offen.vm.istText());
    EXPECT_TRUE(offen.sichtbar("Auswahleditoren"));
    EXPECT_FALSE(offen.sichtbar("KeineAuswahl"));
    EXPECT_TRUE(offen.element("Loeschen")->isEnabled());
    EXPECT_TRUE(offen.element("NeueSpalte")->isEnabled());
    // The new column comes first, which is possible now that a row exists. One click may add more
    // than one entry, as the text did, so the check asks for growth and not for an exact number.
    for (const char* knopf : {"NeueSpalte", "NeuesBild", "NeueLinie", "NeueZeile"}) {
        const int vorher = struktur->anzahl();
        klicken(offen.fenster, offen.element(knopf));
        EXPECT_TRUE(warten([&] { return struktur->anzahl() > vorher; }, 2000)) << knopf;
    }
    ASSERT_TRUE(offen.vorschauFertig());
    offen.aufnehmen("hintergrund-auswahl");

    // A line of the list chooses its entry.
    auto* zeile = offen.element("zeile Zeile 1");
    ASSERT_NE(zeile, nullptr);
    klicken(offen.fenster, zeile);
    ASSERT_TRUE(warten([&] { return offen.vm.istZeile(); }, 2000));

    // Return in the designer must not close it. That something does not happen cannot be waited
    // for, so a pause of 200 ms gives a wrong close the time to show.
    QTest::keyClick(offen.fenster, Qt::Key_Return);
    warten([] { return false; }, 200);
    EXPECT_FALSE(offen.ergebnis.isFinished());
    // The lines added are unsaved: the frame's close asks first, as the editor does; "Weiter
    // bearbeiten" (Escape) keeps the dialog.
    offen.fenster->close();
    // A QPointer, so that the disappearance of the question can be seen as null further down, and
    // the same variable can then take up the second question.
    QPointer<QQuickWindow> frage;
    ASSERT_TRUE(
        warten([&] { return (frage = offenesFenster(QStringLiteral("Vorlage verwerfen?"))) != nullptr; }));
    frage->requestActivate();
    // The key press below is meant for the question, so it has to hold the focus first.
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == frage; }, 5000));
    QTest::keyClick(frage, Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return !frage; }, 5000));
    // The answer reaches the view model through the event loop; until then "Abbrechen" still runs.
    ASSERT_TRUE(warten([&] { return !offen.vm.abbrechenCommand()->running(); }, 5000));
    EXPECT_TRUE(offen.fenster->isVisible());
    EXPECT_FALSE(offen.ergebnis.isFinished());
    offen.fenster->requestActivate();
    // The designer has to get the focus back from the closed question before Escape is pressed in
    // it.
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == offen.fenster; }, 5000));
    // Escape asks too; Enter there drops the changes.
    QTest::keyClick(offen.fenster, Qt::Key_Escape);
    ASSERT_TRUE(
        warten([&] { return (frage = offenesFenster(QStringLiteral("Vorlage verwerfen?"))) != nullptr; }));
    // Escape has brought up the question only; the dialog must not end before it is answered.
    EXPECT_FALSE(offen.ergebnis.isFinished());
    frage->requestActivate();
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == frage; }, 5000));
    QTest::keyClick(frage, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return offen.ergebnis.isFinished(); }));
    // False is the result of a dialog whose changes were dropped.
    EXPECT_FALSE(offen.ergebnis.result());
}

// A preview that throws gives the preview error, a refused deletion gives the note, and the error
// text is set directly. The footer then has to hold note and error together.
TEST_P(DrucklayoutAnsicht, ZeigtVorschaufehlerHinweisUndFehlerZugleich) {
    // The return type is written out because the body only throws; without it the lambda would
    // return void and not fit the preview function.
    OffenerDesigner offen([](const auto&, const auto&, const auto&) -> std::vector<QByteArray> {
        throw std::runtime_error("Probefehler");
    });
    ASSERT_TRUE(offen.fenster);
    ASSERT_TRUE(warten([&] { return offen.vm.hatVorschaufehler(); }, 15000));
    EXPECT_TRUE(offen.sichtbar("Vorschaufehler"));
    EXPECT_FALSE(offen.sichtbar("wirdErstellt"));
    EXPECT_FALSE(offen.sichtbar("Hinweiszeile"));
    EXPECT_FALSE(offen.sichtbar("Fehlerzeile"));

    // Deleting the only column of the header's row is refused with a note.
    auto* spalte = offen.element("zeile Spalte 1");
    ASSERT_NE(spalte, nullptr);
    klicken(offen.fenster, spalte);
    ASSERT_TRUE(warten([&] { return offen.vm.istSpalte(); }, 2000));
    klicken(offen.fenster, offen.element("Loeschen"));
    ASSERT_TRUE(warten([&] { return offen.vm.hatHinweis(); }, 2000));
    // Longer than the footer column is wide, so the picture shows how the text wraps.
    offen.vm.setFehler(
        QStringLiteral("Ein Probefehler, lang genug, um in der Fußzeile umzubrechen, wenn die Spalte "
                       "schmaler wird als dieser Satz; er bleibt dennoch ganz lesbar."));
    EXPECT_TRUE(offen.sichtbar("Hinweiszeile"));
    EXPECT_TRUE(offen.sichtbar("Fehlerzeile"));
    // The note stands above the error once the footer is laid out again.
    EXPECT_TRUE(
        warten([&] { return offen.element("Hinweiszeile")->y() < offen.element("Fehlerzeile")->y(); }, 2000));
    offen.aufnehmen("fehler");
}

/// Types ASCII text key by key, as a person would.
void tippen(QQuickWindow* fenster, const char* text) {
    // Uses the overload for a single char. An umlaut consists of several bytes in UTF-8 and would
    // arrive as several wrong keys, hence ASCII only. An empty text sends no key at all.
    for (; *text; ++text)
        QTest::keyClick(fenster, *text);
}

/// The entry of the structure list for which `passt` holds once it is chosen, left chosen; null if none.
ViewModels::StrukturEintrag* waehleErstes(DrucklayoutViewModel& vm,
                                          const std::function<bool(const DrucklayoutViewModel&)>& passt) {
    // Questions such as istText describe the current choice, so each entry is really chosen and
    // then asked. With the entries row, column, text, looking for istText chooses three times and
    // stops at index 2. The editors on the panel follow these choices on the way.
    const auto* struktur = vm.strukturListe();
    for (int i = 0; i < struktur->anzahl(); ++i) {
        auto* eintrag = qobject_cast<ViewModels::StrukturEintrag*>(struktur->objekt(i));
        vm.setAuswahl(eintrag);
        if (passt(vm))
            return eintrag;
    }
    // Without a match the last entry stays chosen; with an empty list the choice is not touched.
    return nullptr;
}

/// Puts the caret into a text box of the panel and replaces its text by typing.
void ersetzen(OffenerDesigner& offen, const char* feld, const char* text) {
    // Clicks into the field, selects its whole text and types over it. A missing field ends just
    // this function, not the test that called it, though the test is marked as failed.
    auto* element = offen.element(feld);
    ASSERT_NE(element, nullptr) << feld;
    // Composite fields give their inner input item through this property. An item without it
    // yields null and is clicked itself.
    auto* eingabe = element->property("eingabe").value<QQuickItem*>();
    klicken(offen.fenster, eingabe ? eingabe : element);
    // With everything selected, the first typed character replaces the old text. An empty new text
    // types nothing and leaves the old text selected, so a caller that wants the field empty has
    // to press Backspace afterwards.
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    tippen(offen.fenster, text);
}

TEST_P(DrucklayoutAnsicht, AuswahlZeigtNurDieAbschnitteIhrerArtUndSchreibtDieEingabenZurueck) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    ASSERT_TRUE(offen.vm.istHintergrund());
    // One block of each kind, so that the searches below find a text, a picture and a line, along
    // with the row and column around them.
    for (const char* knopf : {"NeuerText", "NeuesBild", "NeueLinie"}) {
        const int vorher = offen.vm.strukturListe()->anzahl();
        klicken(offen.fenster, offen.element(knopf));
        ASSERT_TRUE(warten([&] { return offen.vm.strukturListe()->anzahl() > vorher; }, 2000)) << knopf;
    }

    // The full list is needed to check that the other sections are hidden, not merely that the
    // expected ones show.
    const std::vector<const char*> abschnitte{"Zeilenabschnitt", "Spaltenabschnitt", "Textabschnitt",
                                              "Bildabschnitt",   "Linienabschnitt",  "Blockabschnitt"};
    // Compares for each section whether it is visible with whether it was expected, so a surplus
    // section fails just as a missing one does.
    const auto nurSichtbar = [&](std::initializer_list<const char*> erwartet) {
        for (const char* name : abschnitte)
            EXPECT_EQ(offen.sichtbar(name), std::find_if(erwartet.begin(), erwartet.end(),
                                                         [&](const char* e) {
                                                             // Compared as string_view, because comparing two
                                                             // const char pointers would compare addresses and
                                                             // not the names.
                                                             return std::string_view(e) == name;
                                                         }) != erwartet.end())
                << name;
    };

    // A row: its hint and the button that adds a column.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istZeile), nullptr);
    EXPECT_TRUE(offen.sichtbar("Auswahleditoren"));
    nurSichtbar({"Zeilenabschnitt"});
    int vorher = offen.vm.strukturListe()->anzahl();
    klicken(offen.fenster, offen.element("SpalteHinzufuegen"));
    EXPECT_TRUE(warten([&] { return offen.vm.strukturListe()->anzahl() > vorher; }, 2000));

    // A column: the width only for a fixed one.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istSpalte), nullptr);
    nurSichtbar({"Spaltenabschnitt"});
    // Index 0 is the flexible column and 1 the fixed one.
    offen.vm.setSpaltenartIndex(0);
    EXPECT_FALSE(offen.sichtbar("Spaltenbreite"));
    offen.vm.setSpaltenartIndex(1);
    ASSERT_TRUE(offen.sichtbar("Spaltenbreite"));
    ersetzen(offen, "Spaltenbreite", "42");
    // The value is already in the view model although the field still has the focus; nobody has to
    // leave the field first.
    EXPECT_DOUBLE_EQ(offen.vm.spaltenbreiteWert().toDouble(), 42.0);
    offen.aufnehmen("auswahl-spalte");

    // A text: the text section and the whole block section.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istText), nullptr);
    nurSichtbar({"Textabschnitt", "Blockabschnitt"});
    EXPECT_TRUE(offen.sichtbar("Ausrichtung"));
    // This box is for texts only: the picture and the line below show the same block section
    // without it.
    EXPECT_TRUE(offen.sichtbar("LeerAusblenden"));
    ersetzen(offen, "BlockTextFeld", "Hallo");
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Hallo"));
    klicken(offen.fenster, offen.element("Fett"));
    EXPECT_TRUE(offen.vm.fett());
    klicken(offen.fenster, offen.element("Rechts"));
    EXPECT_TRUE(offen.vm.rechts());
    offen.aufnehmen("auswahl-text");

    // A picture: the logo hint, or the own picture's button; the height in both cases.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istBild), nullptr);
    nurSichtbar({"Bildabschnitt", "Blockabschnitt"});
    EXPECT_TRUE(offen.sichtbar("Ausrichtung"));
    EXPECT_FALSE(offen.sichtbar("LeerAusblenden"));
    klicken(offen.fenster, offen.element("Praxislogo"));
    ASSERT_TRUE(offen.vm.istPraxislogo());
    EXPECT_TRUE(offen.sichtbar("Logohinweis"));
    EXPECT_FALSE(offen.sichtbar("BildWaehlen"));
    klicken(offen.fenster, offen.element("EigenesBild"));
    ASSERT_TRUE(offen.vm.istEigenesBild());
    EXPECT_FALSE(offen.sichtbar("Logohinweis"));
    EXPECT_TRUE(offen.sichtbar("BildWaehlen"));
    // The frame is for an uploaded picture, and none has been chosen yet. The height can be set
    // without one.
    EXPECT_FALSE(offen.sichtbar("Bildrahmen"));
    EXPECT_TRUE(offen.sichtbar("Bildhoehe"));
    offen.aufnehmen("auswahl-bild");

    // A line: its strength, and the block section without alignment or the empty-text box.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istLinie), nullptr);
    nurSichtbar({"Linienabschnitt", "Blockabschnitt"});
    EXPECT_FALSE(offen.sichtbar("Ausrichtung"));
    EXPECT_FALSE(offen.sichtbar("LeerAusblenden"));
    EXPECT_TRUE(offen.sichtbar("AbstandOben"));
    EXPECT_TRUE(offen.sichtbar("Seitenregel"));
    // The print condition waits in its expander, collapsed.
    EXPECT_TRUE(offen.sichtbar("Druckbedingung"));
    EXPECT_FALSE(offen.sichtbar("Bedingung"));
    // The line and the block section each have a number field of their own; both write to the
    // block that is chosen.
    ersetzen(offen, "Linienstaerke", "2");
    EXPECT_DOUBLE_EQ(offen.vm.linienstaerkeWert().toDouble(), 2.0);
    ersetzen(offen, "AbstandUnten", "3");
    EXPECT_DOUBLE_EQ(offen.vm.abstandUntenWert().toDouble(), 3.0);
    offen.aufnehmen("auswahl-linie");
}

/// The suggestions the font box shows now.
QStringList Vorschlaege(QQuickItem* liste) {
    // A list that is missing or hidden gives no names, whatever its model still holds. Waiting for
    // certain names therefore also waits until the list is on screen.
    QStringList namen;
    if (!liste || !liste->isVisible())
        return namen;
    // The model is a list of values and is read from the property, so the result does not depend
    // on which rows the list has created.
    const auto modell = liste->property("model").toList();
    for (const auto& name : modell)
        namen.push_back(name.toString());
    return namen;
}

// Goes through the font box by keyboard: filtering, the full list, a font outside the suggestions
// and taking a suggestion. A plain test, so it runs once and in the light theme.
TEST(DrucklayoutSchriftfeld, SchlaegtVorOhneGrossKleinschreibungUndNimmtJedeSchrift) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    klicken(offen.fenster, offen.element("BereichSeite"));
    ASSERT_TRUE(offen.vm.istSeite());
    auto* feld = offen.element("Schriftart");
    ASSERT_NE(feld, nullptr);
    klicken(offen.fenster, feld);
    ASSERT_TRUE(warten([&] { return feld->hasActiveFocus(); }, 2000));
    // Selects the font already in the box, so that "ti" replaces it and is not added to it.
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    tippen(offen.fenster, "ti");
    auto* liste = offen.element("vorschlagsliste");
    ASSERT_TRUE(
        warten([&] { return Vorschlaege(liste) == QStringList{QStringLiteral("Times New Roman")}; }, 2000))
        << Vorschlaege(liste).join(u',').toStdString();
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(offen.fenster, Qt::Key_Backspace);
    // With the box emptied, nothing is filtered out and all seven suggestions appear, in the order
    // of the view model as the next check shows.
    ASSERT_TRUE(warten([&] { return Vorschlaege(liste).size() == 7; }, 2000))
        << Vorschlaege(liste).join(u',').toStdString();
    EXPECT_EQ(Vorschlaege(liste), offen.vm.schriftvorschlaege());
    // A font that is not among the suggestions is taken as typed, and with no match the list is
    // empty.
    tippen(offen.fenster, "Noto Sans");
    EXPECT_EQ(offen.vm.schriftart(), QStringLiteral("Noto Sans"));
    EXPECT_TRUE(Vorschlaege(liste).isEmpty());

    // Down and Return take a suggestion as if it were typed.
    QTest::keyClick(offen.fenster, Qt::Key_A, Qt::ControlModifier);
    tippen(offen.fenster, "c");
    // "c" leaves a single suggestion, so one press of Down is certain to land on Calibri.
    ASSERT_TRUE(warten([&] { return Vorschlaege(liste) == QStringList{QStringLiteral("Calibri")}; }, 2000));
    QTest::keyClick(offen.fenster, Qt::Key_Down);
    QTest::keyClick(offen.fenster, Qt::Key_Return);
    EXPECT_EQ(offen.vm.schriftart(), QStringLiteral("Calibri"));
    EXPECT_FALSE(liste->isVisible());
    // Return went to the list of suggestions and did not end the dialog.
    EXPECT_FALSE(offen.ergebnis.isFinished());
}

/// The text block of the background, freshly added and chosen, holding `text`; the caret in its box.
QQuickItem* textblockMit(OffenerDesigner& offen, const char* text) {
    // Switches to the background, adds a text block and types the text. Returns the inner input
    // item of the text box, with the caret behind the typed text.
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    klicken(offen.fenster, offen.element("NeuerText"));
    // Adding a block also chooses it. If that does not happen in time the result is null, which
    // callers check before they go on.
    if (!warten([&] { return offen.vm.istText(); }, 2000))
        return nullptr;
    ersetzen(offen, "BlockTextFeld", text);
    return offen.element("BlockTextFeld")->property("eingabe").value<QQuickItem*>();
}

QString ausdruck(OffenerDesigner& offen, int stelle) {
    // Places count from 0. The tests here use 0 to 2, so the view model has to offer at least
    // three placeholders.
    return offen.vm.platzhalterListe().at(stelle)->ausdruck();
}

/// The entry of the open flyout for the placeholder at this place of the list.
QQuickItem* eintrag(OffenerDesigner& offen, int stelle) {
    // Entries carry the name of their placeholder and not its place, so the place is first turned
    // into a name through the view model.
    const auto name = QStringLiteral("platzhalter ") + offen.vm.platzhalterListe().at(stelle)->name();
    return Tests::element(offen.fenster, name);
}

bool flyoutOffen(OffenerDesigner& offen) {
    // A popup is a QObject but not an item, so it is searched among the children of the window and
    // not with element. Its "opened" is false while it is still opening or already closing, and a
    // popup that does not exist counts as closed.
    auto* fenster = offen.fenster->findChild<QObject*>(QStringLiteral("Platzhalterfenster"));
    return fenster && fenster->property("opened").toBool();
}

// Inserts three placeholders one after the other into the same text: at the caret, over a
// selection and at the end. Each expected text builds on the one before.
TEST_P(DrucklayoutAnsicht, PlatzhalterLandenAmCursorOderUeberDerMarkierungUndDerFokusKehrtZurueck) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    auto* eingabe = textblockMit(offen, "Hallo Welt");
    ASSERT_NE(eingabe, nullptr);
    auto* knopf = offen.element("PlatzhalterKnopf");
    ASSERT_NE(knopf, nullptr);

    // Caret in the middle, flyout by mouse: the expression lands there, the flyout closes, the caret
    // stands behind the expression in the focused box.
    QTest::keyClick(offen.fenster, Qt::Key_Home);
    // Five steps from the start put the caret behind "Hallo", at position 5.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(offen.fenster, Qt::Key_Right);
    klicken(offen.fenster, knopf);
    // The entry is asked for again on each try, because it may not exist before the flyout shows.
    ASSERT_TRUE(warten(
        [&] { return flyoutOffen(offen) && eintrag(offen, 0) && eintrag(offen, 0)->isVisible(); }, 2000));
    // Below its button, right edges aligned.
    auto* klappe = eintrag(offen, 0)->parentItem();
    // Climbs from the entry to the item that forms the whole flyout, recognised by its name or by
    // the class Qt uses for popup items. The class is compared by name, as it is not part of the
    // public headers.
    while (klappe && klappe->objectName() != QStringLiteral("Platzhalterfenster") &&
           !klappe->inherits("QQuickPopupItem"))
        klappe = klappe->parentItem();
    ASSERT_NE(klappe, nullptr);
    // Button and flyout have different parents, so both rectangles are brought into scene
    // coordinates before their edges are compared.
    const QRectF knopfRechteck = knopf->mapRectToScene(QRectF(0, 0, knopf->width(), knopf->height()));
    const QRectF klappRechteck = klappe->mapRectToScene(QRectF(0, 0, klappe->width(), klappe->height()));
    EXPECT_NEAR(klappRechteck.right(), knopfRechteck.right(), 1);
    EXPECT_GE(klappRechteck.top(), knopfRechteck.bottom());
    EXPECT_TRUE(ganzSichtbar(klappe));
    offen.aufnehmen("platzhalter");
    const auto erster = ausdruck(offen, 0);
    klicken(offen.fenster, eintrag(offen, 0));
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Hallo") + erster + QStringLiteral(" Welt"));
    EXPECT_FALSE(flyoutOffen(offen));
    EXPECT_TRUE(warten([&] { return eingabe->hasActiveFocus(); }, 2000));
    // The five characters of "Hallo" plus the length of the inserted expression.
    EXPECT_EQ(eingabe->property("cursorPosition").toInt(), 5 + erster.size());

    // Selected text, flyout by keyboard: Shift+Tab reaches the button, Space opens, Down and Return
    // choose the second entry, which replaces the selection.
    QTest::keyClick(offen.fenster, Qt::Key_End);
    // Four steps to the left from the end select "Welt"; the blank before it stays outside the
    // selection and therefore stays in the expected text.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(offen.fenster, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(offen.fenster, Qt::Key_Backtab, Qt::ShiftModifier);
    // The selection has to survive the loss of focus, or the expression would not replace it.
    ASSERT_TRUE(warten([&] { return knopf->hasActiveFocus(); }, 2000));
    QTest::keyClick(offen.fenster, Qt::Key_Space);
    // Opened by keyboard, the flyout puts the focus on its first entry, so a single Down reaches
    // the second.
    ASSERT_TRUE(warten([&] { return flyoutOffen(offen) && eintrag(offen, 0)->hasActiveFocus(); }, 2000));
    QTest::keyClick(offen.fenster, Qt::Key_Down);
    EXPECT_TRUE(eintrag(offen, 1)->hasActiveFocus());
    QTest::keyClick(offen.fenster, Qt::Key_Return);
    const auto zweiter = ausdruck(offen, 1);
    const auto erwartet = QStringLiteral("Hallo") + erster + QStringLiteral(" ") + zweiter;
    EXPECT_EQ(offen.vm.blockTextWert(), erwartet);
    EXPECT_FALSE(flyoutOffen(offen));
    EXPECT_TRUE(warten([&] { return eingabe->hasActiveFocus(); }, 2000));
    // The text now ends with the inserted expression, so the caret behind it stands at the full
    // length.
    EXPECT_EQ(eingabe->property("cursorPosition").toInt(), erwartet.size());
    // The structure line follows the text at once.
    EXPECT_EQ(offen.vm.auswahl()->text(), erwartet);

    // Caret at the end: the expression follows without a blank. Escape closes a flyout without
    // cancelling the dialog.
    klicken(offen.fenster, knopf);
    ASSERT_TRUE(warten([&] { return flyoutOffen(offen); }, 2000));
    QTest::keyClick(offen.fenster, Qt::Key_Escape);
    EXPECT_TRUE(warten([&] { return !flyoutOffen(offen); }, 2000));
    EXPECT_FALSE(offen.ergebnis.isFinished());
    // The click may put the caret anywhere in the text; Ctrl+End then moves it to the very end.
    klicken(offen.fenster, eingabe);
    QTest::keyClick(offen.fenster, Qt::Key_End, Qt::ControlModifier);
    klicken(offen.fenster, knopf);
    ASSERT_TRUE(warten([&] { return flyoutOffen(offen) && eintrag(offen, 2)->isVisible(); }, 2000));
    klicken(offen.fenster, eintrag(offen, 2));
    EXPECT_EQ(offen.vm.blockTextWert(), erwartet + ausdruck(offen, 2));
    EXPECT_TRUE(warten([&] { return eingabe->hasActiveFocus(); }, 2000));
}

// Calls the handler with senders it has to ignore, then takes the text box off the screen to reach
// the path on which the view model adds the expression by itself.
TEST(DrucklayoutPlatzhalter, OhneTextfeldHaengtDerBefehlAnUndFremdeAbsenderAendernNichts) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    auto* eingabe = textblockMit(offen, "Hallo");
    ASSERT_NE(eingabe, nullptr);
    auto* ansicht = offen.element("DrucklayoutAnsicht");
    ASSERT_NE(ansicht, nullptr);
    klicken(offen.fenster, offen.element("PlatzhalterKnopf"));
    ASSERT_TRUE(warten([&] { return flyoutOffen(offen) && eintrag(offen, 0)->isVisible(); }, 2000));

    // A sender that is no button, and a button whose mark is no text: nothing changes, the flyout stays.
    QMetaObject::invokeMethod(ansicht, "platzhalterGeklickt", Q_ARG(QObject*, eingabe));
    QMetaObject::invokeMethod(ansicht, "platzhalterGeklickt", Q_ARG(QObject*, offen.element("NeueZeile")));
    // A number in place of the text. This entry stays unusable from here on, so the later click
    // takes the one at place 1.
    eintrag(offen, 0)->setProperty("marke", 42);
    klicken(offen.fenster, eintrag(offen, 0));
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Hallo"));
    EXPECT_TRUE(flyoutOffen(offen));

    // With the text box gone from the screen, the view model appends the expression after a blank; the
    // flyout closes and the focus stays away from the box.
    offen.element("BlockTextFeld")->setVisible(false);
    const auto zweiter = ausdruck(offen, 1);
    ASSERT_TRUE(flyoutOffen(offen));
    klicken(offen.fenster, eintrag(offen, 1));
    // With a blank in between, unlike insertion at the caret, which adds none.
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Hallo ") + zweiter);
    EXPECT_FALSE(flyoutOffen(offen));
    // The focus returns to the box through the event loop in the other cases, so a pause is needed
    // before its absence means something.
    warten([] { return false; }, 100);
    EXPECT_FALSE(eingabe->hasActiveFocus());
}

/// Whether a text item showing exactly this text is on screen below `oben`.
bool sichtbarerText(QQuickItem* oben, const QString& text) {
    // A hidden item hides its children as well, so the search does not need to go below it.
    if (!oben->isVisible())
        return false;
    // Compared by class name, which also covers types derived from Qt's text item. The text has to
    // match in full, not in part.
    if (oben->inherits("QQuickText") && oben->property("text").toString() == text)
        return true;
    const auto kinder = oben->childItems();
    // Goes down through the children and stops at the first hit.
    return std::any_of(kinder.begin(), kinder.end(), [&](QQuickItem* k) { return sichtbarerText(k, text); });
}

/// Whether an item of this name is on screen below `oben`.
bool sichtbaresElement(QQuickItem* oben, const QString& name) {
    // A hidden item of this name does not end the search, since its siblings are still looked at.
    // That suits names that repeat, such as the focus frame of a list line.
    if (!oben->isVisible())
        return false;
    if (oben->objectName() == name)
        return true;
    const auto kinder = oben->childItems();
    return std::any_of(kinder.begin(), kinder.end(),
                       [&](QQuickItem* k) { return sichtbaresElement(k, name); });
}

TEST_P(DrucklayoutAnsicht, FarbfelderSetzenDieFarbeUndDieBedingungBleibtAufgeklappt) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    ASSERT_NE(textblockMit(offen, "Farbig"), nullptr);
    // A second block, so that the last part can switch between two blocks and see what the
    // expander does.
    klicken(offen.fenster, offen.element("NeueLinie"));
    ASSERT_TRUE(warten([&] { return offen.vm.istLinie(); }, 2000));
    const auto* struktur = offen.vm.strukturListe();
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istText), nullptr);

    // Eight round swatches of 26 × 26, each named by its tooltip; a click sets the block's colour.
    const auto& farben = offen.vm.farben();
    ASSERT_EQ(farben.anzahl(), 8);
    for (int i = 0; i < farben.anzahl(); ++i) {
        const auto name = QStringLiteral("farbe ") + farben.at(i)->name();
        auto* feld = Tests::element(offen.fenster, name);
        ASSERT_NE(feld, nullptr) << name.toStdString();
        EXPECT_EQ(feld->width(), 26);
        EXPECT_EQ(feld->height(), 26);
        EXPECT_TRUE(ganzSichtbar(feld)) << name.toStdString();
    }
    auto* gruen = Tests::element(offen.fenster, QStringLiteral("farbe ") + farben.at(6)->name());
    // The middle of a 26 × 26 swatch is at 13, 13. The pointer rests there without a click,
    // because the tooltip comes from hovering and after a delay.
    QTest::mouseMove(offen.fenster, gruen->mapToScene(QPointF(13, 13)).toPoint());
    EXPECT_TRUE(
        warten([&] { return sichtbarerText(offen.fenster->contentItem(), farben.at(6)->name()); }, 3000))
        << "the tooltip names the colour";
    klicken(offen.fenster, gruen);
    EXPECT_EQ(offen.vm.farbeWert(), farben.at(6)->wert());
    offen.aufnehmen("auswahl-farbe");
    // With the keyboard on a swatch, Enter chooses it as Space does.
    auto* rot = Tests::element(offen.fenster, QStringLiteral("farbe ") + farben.at(7)->name());
    // The tab reason makes this the same as arriving by keyboard, without counting the tab steps
    // to the swatch.
    rot->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(offen.fenster, Qt::Key_Return);
    // Return went to the swatch that has the focus and not to the dialog.
    EXPECT_EQ(offen.vm.farbeWert(), farben.at(7)->wert());

    // The print condition's expander starts collapsed, opens on a click and stays open for the next
    // block.
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istLinie), nullptr);
    EXPECT_FALSE(offen.sichtbar("Bedingung"));
    klicken(offen.fenster, offen.element("aufklappkopf"));
    ASSERT_TRUE(warten([&] { return offen.sichtbar("Bedingung"); }, 2000));
    ersetzen(offen, "Bedingung", "[Patient.Geburtsdatum] != null");
    EXPECT_EQ(offen.vm.bedingungWert(), QStringLiteral("[Patient.Geburtsdatum] != null"));
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istText), nullptr);
    // The state of the expander belongs to the panel, while the condition belongs to the block:
    // the text block shows the open expander with an empty condition, although the line has one.
    EXPECT_TRUE(offen.sichtbar("Bedingung"));
    EXPECT_TRUE(offen.vm.bedingungWert().isEmpty());
    EXPECT_GT(struktur->anzahl(), 0);
}

/// A picture file of this size made for the test.
QString bilddatei(const QTemporaryDir& ordner, QSize groesse) {
    QImage bild(groesse, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    bild.fill(QColor(0x2a, 0x6f, 0x4e));
    // The file name is fixed, so a second call with the same folder replaces the first picture.
    const auto pfad = ordner.filePath(QStringLiteral("logo.png"));
    EXPECT_TRUE(bild.save(pfad));
    return pfad;
}

/// Every area and every kind of choice of a layout with every kind of block.
void auswahlAufnehmen(bool klein) {
    // Declared before the designer and therefore removed after it, so the picture file exists as
    // long as the designer may read it.
    QTemporaryDir ordner;
    OffenerDesigner offen({}, Gespeichert("designer-ansicht.json"));
    ASSERT_TRUE(offen.fenster);
    if (klein)
        offen.verkleinern();
    ASSERT_TRUE(offen.vorschauFertig());
    for (const char* bereich : {"BereichSeite", "BereichKopf", "BereichFuss", "BereichHintergrund"}) {
        klicken(offen.fenster, offen.element(bereich));
        // The button shows as checked once the area has changed, so the picture shows the new
        // area.
        ASSERT_TRUE(warten([&] { return offen.element(bereich)->property("checked").toBool(); }, 2000));
        offen.vorschauFertig();
        // Skips the seven letters of "Bereich": "BereichKopf" gives the picture "bereich-Kopf".
        offen.aufnehmen(std::string("bereich-") + (bereich + 7));
    }
    // The loop ends on the background, but the script of the test file is in the header.
    klicken(offen.fenster, offen.element("BereichKopf"));
    ASSERT_TRUE(offen.vm.istKopf());

    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istZeile), nullptr);
    offen.aufnehmen("auswahl-zeile");
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istSpalte), nullptr);
    offen.vm.setSpaltenartIndex(0);
    offen.aufnehmen("auswahl-spalte-flexibel");
    offen.vm.setSpaltenartIndex(1);
    offen.aufnehmen("auswahl-spalte-fest");
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istText), nullptr);
    offen.aufnehmen("auswahl-text");
    klicken(offen.fenster, offen.element("PlatzhalterKnopf"));
    ASSERT_TRUE(warten([&] { return flyoutOffen(offen); }, 2000));
    offen.aufnehmen("platzhalter-offen");
    // The flyout would cover the panel in the pictures that follow.
    QTest::keyClick(offen.fenster, Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return !flyoutOffen(offen); }, 2000));
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istLinie), nullptr);
    // The panel is laid out anew for the line block; the pause lets the expander reach its place
    // before the click aims at it.
    warten([] { return false; }, 100);
    klicken(offen.fenster, offen.element("aufklappkopf"));
    ASSERT_TRUE(warten([&] { return offen.sichtbar("Bedingung"); }, 2000));
    offen.aufnehmen("auswahl-linie");
    ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istBild), nullptr);
    // Set directly on the view model, since this function is about the pictures; clicking the
    // choice is tested elsewhere in this suite.
    offen.vm.setIstPraxislogo(true);
    offen.aufnehmen("auswahl-bild-logo");
    offen.vm.setIstEigenesBild(true);
    offen.aufnehmen("auswahl-bild-eigen");
    offen.dialoge.bildpfad = bilddatei(ordner, {600, 150});
    klicken(offen.fenster, offen.element("BildWaehlen"));
    ASSERT_TRUE(warten([&] { return offen.vm.hatEigenesBild(); }, 5000));
    offen.aufnehmen("auswahl-bild-hochgeladen");
}

/// A block of another kind than text, picture or line: a form part, which this print refuses.
void andererBlockAufnehmen(bool klein) {
    // Opens a header that contains such a block, checks which sections remain for it and takes a
    // picture. The block section and the alignment stay, and the sections for text, picture and
    // line are gone.
    OffenerDesigner offen({}, Gespeichert("designer-baustein.json"));
    ASSERT_TRUE(offen.fenster);
    if (klein)
        offen.verkleinern();
    ASSERT_NE(waehleErstes(offen.vm,
                           [](const DrucklayoutViewModel& vm) {
                               // Excluding the three known kinds finds the block without naming
                               // its own kind.
                               return vm.istBlock() && !vm.istText() && !vm.istBild() && !vm.istLinie();
                           }),
              nullptr);
    EXPECT_TRUE(offen.sichtbar("Blockabschnitt"));
    EXPECT_TRUE(offen.sichtbar("Ausrichtung"));
    for (const char* abschnitt : {"Zeilenabschnitt", "Spaltenabschnitt", "Textabschnitt", "Bildabschnitt",
                                  "Linienabschnitt", "LeerAusblenden"})
        EXPECT_FALSE(offen.sichtbar(abschnitt)) << abschnitt;
    // The result is not checked, because what matters here is the panel; the wait just keeps a
    // loading preview out of the picture.
    offen.vorschauFertig();
    offen.aufnehmen("auswahl-anderer-block");
}

/// Every kind of choice and area, and the preview error, on screen for a person to look at: light and
/// dark, at the window's own size and on a 1366 × 768 screen.
void alleAnsichtenAufnehmen(bool klein) {
    // Each part opens a designer of its own, so none starts with the changes of another. A failed
    // ASSERT inside a part ends that part alone.
    auswahlAufnehmen(klein);
    andererBlockAufnehmen(klein);
    OffenerDesigner fehler([](const auto&, const auto&, const auto&) -> std::vector<QByteArray> {
        throw std::runtime_error("Probefehler: die Vorschau ließ sich nicht erstellen.");
    });
    ASSERT_TRUE(fehler.fenster);
    if (klein)
        fehler.verkleinern();
    ASSERT_TRUE(warten([&] { return fehler.vm.hatVorschaufehler(); }, 15000));
    fehler.aufnehmen("vorschaufehler");
}

TEST_P(DrucklayoutAnsicht, JedeAnsichtInBeidenGroessen) {
    // The two runs do not overwrite each other's pictures, because the small size is part of the
    // file name.
    alleAnsichtenAufnehmen(false);
    alleAnsichtenAufnehmen(true);
}

TEST_P(DrucklayoutAnsicht, TabFuehrtDurchDieEinstellungenUndDieLeisteFolgt) {
    // A new designer for each size, so the second run starts with untouched panels and scroll
    // positions.
    for (const bool klein : {false, true}) {
        SCOPED_TRACE(klein);
        OffenerDesigner offen({}, Gespeichert("designer-ansicht.json"));
        ASSERT_TRUE(offen.fenster);
        if (klein)
            offen.verkleinern();
        ASSERT_TRUE(offen.vorschauFertig());
        // Tabs through a panel and fails if too few controls are reached or one that has the focus
        // is not fully in view. This shows that the panel scrolls along with the focus, which
        // matters most on the small screen.
        const auto durch = [&](const char* leiste, const std::string& bild) {
            warten([] { return false; }, 100);
            QStringList verdeckt;
            // Returns the controls reached and collects in verdeckt those that were not fully
            // visible.
            const auto erreicht = tabDurch(offen.fenster, offen.element(leiste), &verdeckt);
            EXPECT_GT(erreicht.size(), 3) << leiste;
            EXPECT_TRUE(verdeckt.isEmpty())
                << leiste << ": " << verdeckt.join(QStringLiteral(", ")).toStdString();
            // The last control of the panel once more, for the picture.
            QTest::keyClick(offen.fenster, Qt::Key_Backtab);
            // The picture is thrown away: grabbing renders a frame, which brings layout and
            // scrolling up to date before the position is checked.
            offen.fenster->grabWindow();
            EXPECT_TRUE(liegtIn(offen.fenster->activeFocusItem(), offen.element(leiste))) << leiste;
            EXPECT_TRUE(ganzSichtbar(offen.fenster->activeFocusItem())) << leiste;
            offen.aufnehmen(bild);
        };
        klicken(offen.fenster, offen.element("BereichSeite"));
        ASSERT_TRUE(warten([&] { return offen.sichtbar("Seiteneinstellungen"); }, 2000));
        durch("Seiteneinstellungen", "tab-seite");
        klicken(offen.fenster, offen.element("BereichKopf"));
        ASSERT_TRUE(offen.vm.istKopf());
        ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istText), nullptr);
        ASSERT_TRUE(warten([&] { return offen.sichtbar("Auswahleditoren"); }, 2000));
        durch("Auswahleditoren", "tab-text");
    }
}

TEST_P(DrucklayoutAnsicht, EinHochgeladenesBildStehtImRahmenUndDieVorschauZeigtEs) {
    QTemporaryDir ordner;
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    klicken(offen.fenster, offen.element("NeuesBild"));
    ASSERT_TRUE(warten([&] { return offen.vm.istBild(); }, 2000));
    klicken(offen.fenster, offen.element("EigenesBild"));
    ASSERT_TRUE(offen.vm.istEigenesBild());
    EXPECT_FALSE(offen.sichtbar("Bildrahmen"));
    // Has to be set before the click below, which asks the picker for its answer at once.
    offen.dialoge.bildpfad = bilddatei(ordner, {600, 150});
    klicken(offen.fenster, offen.element("BildWaehlen"));
    ASSERT_TRUE(warten([&] { return offen.sichtbar("Bildrahmen"); }, 5000));
    // At most 240 × 80, the proportions kept: 4 : 1 gives 240 × 60.
    auto* bild = offen.element("Bildanzeige");
    ASSERT_NE(bild, nullptr);
    // The width is 0 until the picture has been loaded.
    EXPECT_TRUE(warten([&] { return bild->width() > 0; }, 2000));
    // The picture is 600 × 150. The width allows a factor of 240 / 600 = 0.4 and the height 80 /
    // 150 = 0.53; the smaller one counts, so 600 × 0.4 = 240 and 150 × 0.4 = 60.
    EXPECT_NEAR(bild->width(), 240, 1);
    EXPECT_NEAR(bild->height(), 60, 1);
    EXPECT_TRUE(offen.vorschauFertig());
    EXPECT_FALSE(offen.vm.hatFehler());
}

TEST(DrucklayoutBlocktext, EinGewaehlterTextBleibtWieErIstBisManTippt) {
    OffenerDesigner offen({}, Gespeichert("designer-bloecke.json"));
    ASSERT_TRUE(offen.fenster);
    // The script before the choice, to compare with afterwards: choosing a block must not count as
    // an edit.
    const auto vorher = offen.vm.skript(ViewModels::Vorlagenbereich::Kopf)->Skript();
    // The text with a CR LF line break: choosing it shows it, and changes nothing.
    ASSERT_NE(waehleErstes(offen.vm,
                           [](const DrucklayoutViewModel& vm) {
                               // Finds the block by its line break, wherever it stands in the
                               // script.
                               return vm.istText() && vm.blockTextWert().contains(QStringLiteral("\r\n"));
                           }),
              nullptr);
    auto* eingabe = offen.element("BlockTextFeld")->property("eingabe").value<QQuickItem*>();
    // The box shows the break as a single LF. If it wrote its text back on being filled, the CR
    // would be lost by merely choosing the block, and the next checks would fail.
    EXPECT_EQ(eingabe->property("text").toString(), QStringLiteral("Erste Zeile\nZweite Zeile"));
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Erste Zeile\r\nZweite Zeile"));
    EXPECT_EQ(offen.vm.skript(ViewModels::Vorlagenbereich::Kopf)->Skript(), vorher);
    // Typing writes what the box holds.
    klicken(offen.fenster, eingabe);
    QTest::keyClick(offen.fenster, Qt::Key_End, Qt::ControlModifier);
    tippen(offen.fenster, "!");
    // From the first typed character on the text of the box is written as a whole, so the break is
    // now a single LF here too.
    EXPECT_EQ(offen.vm.blockTextWert(), QStringLiteral("Erste Zeile\nZweite Zeile!"));
}

TEST(DrucklayoutStrukturliste, PfeiltastenWaehlenDieNachbarzeilen) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    ASSERT_TRUE(offen.vm.istKopf());
    const auto* struktur = offen.vm.strukturListe();
    // Two steps down from the first entry need at least three.
    ASSERT_GE(struktur->anzahl(), 3);
    // The click both chooses the first line and gives the list the keyboard.
    klicken(offen.fenster, offen.element("zeile Zeile 1"));
    auto* liste = offen.element("Strukturliste");
    ASSERT_TRUE(warten([&] { return liste->hasActiveFocus(); }, 2000));
    ASSERT_EQ(struktur->stelle(offen.vm.auswahl()), 0);
    QTest::keyClick(offen.fenster, Qt::Key_Down);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), 1);
    QTest::keyClick(offen.fenster, Qt::Key_Down);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), 2);
    QTest::keyClick(offen.fenster, Qt::Key_Up);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), 1);
    QTest::keyClick(offen.fenster, Qt::Key_End);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), struktur->anzahl() - 1);
    // On the last line Down changes nothing; the list does not wrap around to the top, nor does Up
    // from the first line further below.
    QTest::keyClick(offen.fenster, Qt::Key_Down);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), struktur->anzahl() - 1);
    QTest::keyClick(offen.fenster, Qt::Key_Home);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), 0);
    QTest::keyClick(offen.fenster, Qt::Key_Up);
    EXPECT_EQ(struktur->stelle(offen.vm.auswahl()), 0);
    // The line under the keyboard shows its frame, and only while the list has the keyboard.
    EXPECT_TRUE(sichtbaresElement(liste, QStringLiteral("fokusrahmen")));
    QTest::keyClick(offen.fenster, Qt::Key_Tab);
    EXPECT_FALSE(liste->hasActiveFocus());
    EXPECT_FALSE(sichtbaresElement(liste, QStringLiteral("fokusrahmen")));
    EXPECT_FALSE(offen.ergebnis.isFinished());
}

TEST(DrucklayoutZwischenablage, KopierenUndEinfuegenUeberDieKnoepfe) {
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    ASSERT_TRUE(offen.vm.istKopf());
    // The number is compared after pasting: the background starts empty, so it must then hold as
    // many entries as the header did.
    const int kopfzeilen = offen.vm.strukturListe()->anzahl();
    ASSERT_GT(kopfzeilen, 0);
    // Without a choice the whole area goes to the clipboard.
    offen.vm.setAuswahl(nullptr);
    klicken(offen.fenster, offen.element("Kopieren"));
    ASSERT_TRUE(warten([&] { return offen.vm.hatHinweis(); }, 3000));
    EXPECT_TRUE(offen.vm.hinweisText().contains(QStringLiteral("kopiert")))
        << offen.vm.hinweisText().toStdString();
    // This is the clipboard of the system, so the test replaces what was in it.
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    ASSERT_TRUE(offen.vm.strukturLeer());
    klicken(offen.fenster, offen.element("Einfuegen"));
    ASSERT_TRUE(warten([&] { return offen.vm.strukturListe()->anzahl() == kopfzeilen; }, 3000));
    EXPECT_FALSE(offen.sichtbar("Strukturleer"));
    EXPECT_FALSE(offen.vm.hatFehler());
}

TEST(DrucklayoutMitPraxis, DieVorschauZeigtDieAngabenUndDasLogoDerPraxis) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    // Shared, because the environment created further down uses the same database.
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Kern::Modell::PraxisEinstellungen e;
    e.Praxis->Name = "Praxis für Chinesische Medizin Dr. Berger";
    e.Praxis->Strasse = "Lindenstraße 12";
    e.Praxis->Plz = "79098";
    e.Praxis->Ort = "Freiburg";
    e.Praxis->Fax = "0761 123457";
    QImage logo(400, 100, QImage::Format_RGB32);
    logo.fill(QColor(0x0f, 0x76, 0x6e));
    QByteArray bytes;
    // Writes through to bytes, which therefore has to live longer than the buffer.
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file ending from which Qt could derive it.
    ASSERT_TRUE(logo.save(&puffer, "PNG"));
    e.Praxis->Logo = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    // Stored before the environment and the designer exist, so the first preview can already find
    // the practice's details and logo.
    db->Einstellungen().Speichern(e, {});
    // Declared before the designer, so the environment outlives it.
    Probeumgebung probe({}, db);

    OffenerDesigner offen({}, Gespeichert("designer-ansicht.json"), probe.umgebung);
    ASSERT_TRUE(offen.fenster);
    ASSERT_TRUE(offen.vorschauFertig());
    EXPECT_FALSE(offen.vm.hatVorschaufehler()) << offen.vm.vorschaufehlerText().toStdString();
    ASSERT_FALSE(offen.vm.seiten().empty());
    EXPECT_TRUE(offen.sichtbar("blatt"));
    offen.aufnehmen("praxis");
}

/// One number field of the designer: where it shows, its range, step and a typed value with its text.
struct Zahlfeldfall {
    // Serves twice: as the name of the item and, with a small first letter, as the name of the
    // view model's property, so "RandOben" is read from "randOben".
    const char* name;
    bool (DrucklayoutViewModel::*auswahl)() const; // null: the page settings
    double minimum;
    double maximum;
    double schritt;
    const char* getippt; // with a decimal comma
    double wert;
    // What the field shows after it is left. It can be rounded, while wert holds the value as
    // typed.
    const char* angezeigt;
    // The watermark of the empty field. An empty string marks a field that cannot be without a
    // value, and the test then skips the checks for emptiness.
    const char* platzhalter;
};

// Takes each field through the same steps: typing, formatting on leaving, both ends of the range,
// one step up and emptying. A new number field needs just one more line in the table.
TEST(DrucklayoutZahlfelder, HaltenBereichSchrittUndFormatUndLeerSchreibtKeinenWert) {
    // Formatting changes the display, not the value: 12,34 is shown as 12,3 and 1,25 as 1,3, while
    // the view model keeps 12.34 and 1.25. The point in 7.5 is accepted and shown as a comma.
    const Zahlfeldfall faelle[] = {
        {"RandOben", nullptr, 0, 80, 1, "12,34", 12.34, "12,3", "0"},
        {"RandRechts", nullptr, 0, 80, 1, "7.5", 7.5, "7,5", "0"},
        {"Grundschrift", nullptr, 6, 20, 0.5, "10,5", 10.5, "10,5 pt", "Grundschrift"},
        {"Spaltenbreite", &DrucklayoutViewModel::istFesteSpalte, 1, 300, 1, "42,5", 42.5, "42,5 mm", ""},
        {"Schriftgroesse", &DrucklayoutViewModel::istText, 5, 72, 0.5, "11,5", 11.5, "11,5 pt",
         "Grundschrift"},
        {"AbstandOben", &DrucklayoutViewModel::istText, 0, 100, 0.5, "2,5", 2.5, "2,5", "0"},
        {"AbstandUnten", &DrucklayoutViewModel::istText, 0, 100, 0.5, "1,25", 1.25, "1,3", "0"},
        {"Bildhoehe", &DrucklayoutViewModel::istBild, 3, 200, 1, "20,5", 20.5, "20,5 mm", ""},
        {"Linienstaerke", &DrucklayoutViewModel::istLinie, 0.1, 10, 0.25, "1,75", 1.75, "1,75 pt", ""},
    };
    OffenerDesigner offen;
    ASSERT_TRUE(offen.fenster);
    klicken(offen.fenster, offen.element("BereichHintergrund"));
    for (const char* knopf : {"NeuerText", "NeuesBild", "NeueLinie"}) {
        klicken(offen.fenster, offen.element(knopf));
        ASSERT_TRUE(warten([&] { return !offen.vm.strukturLeer() && offen.vm.hatAuswahl(); }, 2000));
    }
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Fields of a block need the structure of the background, which is not shown while the
        // page settings are open.
        if (fall.auswahl && offen.vm.istSeite())
            klicken(offen.fenster, offen.element("BereichHintergrund"));
        // Looking for a fixed column could find none, so a column is taken and made fixed; its
        // width field shows only then.
        if (fall.auswahl == &DrucklayoutViewModel::istFesteSpalte) {
            ASSERT_NE(waehleErstes(offen.vm, &DrucklayoutViewModel::istSpalte), nullptr);
            offen.vm.setSpaltenartIndex(1);
        } else if (fall.auswahl) {
            ASSERT_NE(waehleErstes(offen.vm, fall.auswahl), nullptr);
        } else {
            klicken(offen.fenster, offen.element("BereichSeite"));
        }
        ASSERT_TRUE(offen.sichtbar(fall.name));
        auto* feld = offen.element(fall.name);
        auto* zahl = feld->property("eingabe").value<QQuickItem*>();
        QString eigenschaft = QString::fromLatin1(fall.name);
        eigenschaft[0] = eigenschaft[0].toLower();
        // Read by name, so the table needs no getter for each field. An unknown name would give an
        // invalid value and fail the first number check.
        const auto wert = [&] { return offen.vm.property(eigenschaft.toLatin1().constData()); };

        // A decimal comma or point; the field shows the format once it is left.
        ersetzen(offen, fall.name, fall.getippt);
        EXPECT_NEAR(wert().toDouble(), fall.wert, 1e-9);
        // Leaving the field is what triggers the formatting; while typing, the text stays as
        // entered.
        QTest::keyClick(offen.fenster, Qt::Key_Tab);
        EXPECT_EQ(zahl->property("text").toString(), QString::fromUtf8(fall.angezeigt));
        // Beyond the range the value stays at its edge.
        ersetzen(offen, fall.name, "100000");
        EXPECT_NEAR(wert().toDouble(), fall.maximum, 1e-9);
        // Where the range starts above 0 this tests the lower edge: for "Grundschrift" the value
        // becomes 6.
        ersetzen(offen, fall.name, "0");
        EXPECT_NEAR(wert().toDouble(), fall.minimum, 1e-9);
        // The arrow keys go by the field's step.
        QTest::keyClick(offen.fenster, Qt::Key_Up);
        // Starts from the minimum just reached: the line strength goes from 0.1 to 0.35. The
        // tolerance is there because such fractions are not exact in binary.
        EXPECT_NEAR(wert().toDouble(), fall.minimum + fall.schritt, 1e-9);
        // Emptied, it writes no value and shows its watermark.
        ersetzen(offen, fall.name, "");
        // ersetzen with an empty text has only selected the content; Backspace is what removes it.
        QTest::keyClick(offen.fenster, Qt::Key_Backspace);
        if (std::string_view(fall.platzhalter).empty()) {
            // Fields that a block always has take their value back.
            continue;
        }
        // An invalid value means that nothing is set, which is different from a 0 that was
        // entered.
        EXPECT_FALSE(wert().isValid()) << wert().toString().toStdString();
        EXPECT_TRUE(zahl->property("text").toString().isEmpty());
        EXPECT_EQ(zahl->property("placeholderText").toString(), QString::fromUtf8(fall.platzhalter));
    }
}

// Without this the parametrised tests would not run. The names end in the theme, as in
// "Thema/DrucklayoutAnsicht.JedeAnsichtInBeidenGroessen/dunkel", so one theme can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Thema, DrucklayoutAnsicht, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dunkel" : "hell"; });

} // namespace
