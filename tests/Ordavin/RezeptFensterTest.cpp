/*
 * Drives the prescription editor with keys, clicks and close requests, and compares what the
 * window shows with the state of its view model. Each window test makes an Editor first and an
 * Editorfenster over it second, so the window goes before the things it works on. Editor(true)
 * goes with a test database and the macro that asks for it; Editor(false) shows the editor without
 * one. The RezeptVorlagen tests skip the editor and load a single QML template over a view model
 * built by hand. Items are found by their object names, so renaming one in the QML breaks the
 * tests that look for it.
 */
#include "Editorfenster.h"
#include "Fensterhilfen.h"
#include "Ordavin/ViewModels/ArtikelZeile.h"
#include "Ordavin/ViewModels/RezeptViewModel.h"
#include "Probeeditor.h"
#include "Probefenster.h"

#include <MongoTestServer.h>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Bibliothek::BibliotheksArtikel;
using Kern::Modell::Textbaustein;
using ViewModels::ArtikelZeile;
using ViewModels::PositionViewModel;
using ViewModels::TrefferViewModel;
using ViewModels::VorlageViewModel;

// Takes the search box through its four states in one window: closed and empty, text typed with
// the list still closed, list open with hits, and list open without hits. The same keys mean
// something different in each, so the order of the blocks matters.
TEST(RezeptFenster, DieTastenDesSuchfeldsFolgenDerListe) {
    Editor editor(false);
    Editorfenster f(editor);
    f.warteAufBibliothek();
    auto* suchfeld = f.element("Suchfeld");
    ASSERT_NE(suchfeld, nullptr);
    // The window opens with the keyboard in the search box.
    EXPECT_EQ(f.fokus(), suchfeld);

    // Closed list, no text: nothing special happens.
    for (const auto taste : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape})
        f.taste(taste);
    EXPECT_FALSE(f.vm()->sucheOffen());
    EXPECT_TRUE(f.vm()->keinePositionen());

    // Text typed, list not yet open: Escape empties the text, and no search follows.
    f.tippen("ga");
    EXPECT_EQ(f.vm()->suchtext(), "ga");
    f.taste(Qt::Key_Escape);
    EXPECT_EQ(f.vm()->suchtext(), "");
    // The condition never becomes true, so this runs the event loop for the full 400 ms and gives
    // a search still pending from "ga" the time to open the list.
    warten([] { return false; }, 400);
    EXPECT_FALSE(f.vm()->sucheOffen());

    // Open list: Down and Up move within the hits and stop at their ends.
    f.suchen("gan");
    // Three hits are the least these steps need: the selection goes 0, stays 0 on Up, then 1 and 2
    // on Down, and back to 1.
    ASSERT_GE(f.vm()->Treffer().anzahl(), 3);
    EXPECT_TRUE(f.sichtbar("treffer"));
    EXPECT_EQ(f.gewaehlterTreffer(), 0);
    f.taste(Qt::Key_Up);
    EXPECT_EQ(f.gewaehlterTreffer(), 0);
    f.taste(Qt::Key_Down);
    f.taste(Qt::Key_Down);
    EXPECT_EQ(f.gewaehlterTreffer(), 2);
    f.taste(Qt::Key_Up);
    EXPECT_EQ(f.gewaehlterTreffer(), 1);
    // The caret stays where typing left it: the keys went to the list, not to the box.
    EXPECT_EQ(suchfeld->property("cursorPosition").toInt(), 3);

    // Enter takes the selected hit; the keypad's Enter counts the same.
    f.waehlen(Rezeptregal::Gancao);
    // The hit was picked by its document id and not by its rank, so the test does not depend on
    // the order in which the library returns its hits.
    f.taste(Qt::Key_Return);
    ASSERT_EQ(f.vm()->Positionen().anzahl(), 1) << testing::PrintToString(Meldungen(editor.dialoge));
    EXPECT_EQ(f.vm()->Positionen().at(0)->Position().DokumentId, Rezeptregal::Gancao);
    EXPECT_FALSE(f.vm()->sucheOffen());
    EXPECT_EQ(f.vm()->suchtext(), "");
    // The new line's amount has the keyboard with its text selected, so that typing replaces it; Enter
    // goes back to the search box.
    ASSERT_TRUE(
        warten([&] { return f.fokus() && f.fokus()->objectName() == QStringLiteral("menge"); }, 5000));
    EXPECT_EQ(f.fokus()->property("selectedText"), f.fokus()->property("text"));
    f.taste(Qt::Key_Return);
    EXPECT_EQ(f.fokus(), suchfeld);
    f.suchen("gan");
    f.waehlen(Rezeptregal::Ganjiang);
    f.taste(Qt::Key_Enter);
    EXPECT_EQ(f.vm()->Positionen().anzahl(), 2);

    // An open list without hits: Enter is not taken, Escape closes.
    f.suchen("qqqq");
    EXPECT_EQ(f.vm()->Treffer().anzahl(), 0);
    EXPECT_TRUE(f.sichtbar("suchhinweis"));
    // Return must neither add a line nor close the list here; only the Escape that follows ends
    // the search.
    f.taste(Qt::Key_Return);
    EXPECT_EQ(f.vm()->Positionen().anzahl(), 2);
    EXPECT_TRUE(f.vm()->sucheOffen());
    f.taste(Qt::Key_Escape);
    EXPECT_FALSE(f.vm()->sucheOffen());
    EXPECT_EQ(f.vm()->suchtext(), "");
    EXPECT_FALSE(f.sichtbar("treffer"));
}

// The mouse route to the same result as Return: the click must land on the row's real item, so the
// row is looked up in the list view first.
TEST(RezeptFenster, EinGetippterTrefferWirdUebernommenUndDerFokusKehrtZurueck) {
    Editor editor(false);
    Editorfenster f(editor);
    f.warteAufBibliothek();
    f.suchen("gan");
    auto* liste = qobject_cast<QQuickItem*>(f.element("Trefferliste"));
    ASSERT_NE(liste, nullptr);
    // The rows arrive after the search, so the list needs time to take them in before one of them
    // can be asked for.
    ASSERT_TRUE(warten([&] { return liste->property("count").toInt() >= 2; }));
    QQuickItem* zeile = nullptr;
    // The second hit that goes onto a prescription as one line.
    f.waehlen(Rezeptregal::Ganjiang);
    const int index = f.gewaehlterTreffer();
    // The C++ class of the QML ListView is not public, so its method is called by name. It returns
    // null for a row the view has not created, which the next check catches.
    QMetaObject::invokeMethod(liste, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, zeile), Q_ARG(int, index));
    ASSERT_NE(zeile, nullptr);
    // Read before the click, because the click ends the search and the hit may no longer be there
    // afterwards.
    const auto id = f.vm()->Treffer().at(index)->Treffer().DokumentId;
    f.probe->klicken(zeile);
    ASSERT_EQ(f.vm()->Positionen().anzahl(), 1) << testing::PrintToString(Meldungen(editor.dialoge));
    EXPECT_EQ(f.vm()->Positionen().at(0)->Position().DokumentId, id);
    EXPECT_EQ(f.fokus(), f.element("Suchfeld"));
    EXPECT_FALSE(f.vm()->sucheOffen());
    // The article of the hit is now in the side tab.
    ASSERT_NE(f.vm()->artikelZeile(), nullptr);
    EXPECT_FALSE(f.sichtbar("keinArtikel"));
}

// The request's notes are joined by line breaks into one text. The inner block takes the first
// window down before the second editor, whose request carries no notes, shows that the banner then
// stays away.
TEST(RezeptFenster, DieHinweiseZurAnfrageStehenImBannerbereich) {
    {
        Editor editor(false);
        auto auftrag = Auftrag();
        auftrag.Hinweise = {"Die Patientennummer (Feld 3000) fehlt; Rezepte werden über Name und "
                            "Geburtsdatum zugeordnet.",
                            "Das Geburtsdatum (Feld 3103) fehlt oder ist kein gültiges Datum."};
        Editorfenster f(editor, auftrag);
        ASSERT_TRUE(f.sichtbar("auftragsbanner"));
        EXPECT_EQ(f.element("auftragshinweise")->property("text").toString().toStdString(),
                  auftrag.Hinweise[0] + "\n" + auftrag.Hinweise[1]);
    }
    Editor editor(false);
    Editorfenster f(editor);
    EXPECT_FALSE(f.sichtbar("auftragsbanner"));
}

// A shortcut must reach its command even while the button for it is disabled. It is tested with
// Control and Meta, from inside the search box, where the keys could also be swallowed as text
// input.
TEST(RezeptFenster, TastenkuerzelLaufenAuchBeiGesperrtenKnoepfen) {
    // Without a database nothing may be saved, printed or sent: the buttons are off.
    Editor editor(false);
    Editorfenster f(editor);
    ASSERT_TRUE(f.vm()->hatDatenbankmeldung());
    EXPECT_TRUE(f.sichtbar("datenbankbanner"));
    EXPECT_EQ(f.element("keineFrueheren")->property("text").toString(),
              QStringLiteral("Die früheren Rezepte ließen sich nicht laden."))
        << "not: there are none";
    for (const char* knopf : {"speichern", "drucken", "senden"})
        EXPECT_FALSE(f.element(knopf)->isEnabled()) << knopf;
    struct Fall {
        Qt::Key taste;
        Qt::KeyboardModifier mit;
        ViewModels::Befehl* befehl;
    };
    auto* vm = f.vm();
    const std::vector<Fall> faelle{
        {Qt::Key_S, Qt::ControlModifier, vm->SpeichernCommand()},
        {Qt::Key_P, Qt::ControlModifier, vm->DruckenCommand()},
        {Qt::Key_E, Qt::ControlModifier, vm->SendenCommand()},
        {Qt::Key_S, Qt::MetaModifier, vm->SpeichernCommand()},
        {Qt::Key_P, Qt::MetaModifier, vm->DruckenCommand()},
        {Qt::Key_E, Qt::MetaModifier, vm->SendenCommand()},
    };
    // The search box has the focus, as when a person types there.
    ASSERT_EQ(f.fokus(), f.element("Suchfeld"));
    for (const auto& fall : faelle) {
        // The spy has to exist before the key is pressed. It counts changes of the running state,
        // so a command that has started and already ended again is still noticed, which reading
        // the state afterwards would miss.
        QSignalSpy lauf(fall.befehl, &ViewModels::Befehl::runningChanged);
        f.taste(fall.taste, fall.mit);
        EXPECT_GE(lauf.count(), 1) << fall.taste << " " << fall.mit;
    }
    // None of the six runs may close the window, although nothing could be saved or sent.
    EXPECT_EQ(editor.geschlossen, 0);
    EXPECT_TRUE(f.fenster().isVisible());
}

// The unchanged row closes although the prepared answer is no, which shows that no question was
// put. With changes, the answer alone decides whether the window stays.
TEST(RezeptFenster, SchliessenFragtNurBeiAenderungen) {
    struct Fall {
        const char* name;
        bool geaendert;
        bool verwerfen;
        bool bleibtOffen;
        // The number of dialog calls expected during the close.
        std::size_t fragen;
    };
    const Fall faelle[] = {
        {"unverändert", false, false, false, 0},
        {"weiter bearbeiten", true, false, true, 1},
        {"verwerfen", true, true, false, 1},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Editor editor(false);
        Editorfenster f(editor);
        if (fall.geaendert) {
            // Setting the lines does not stand for an edit by itself in these tests;
            // GeaendertMelden() marks the prescription as changed.
            f.vm()->PositionenSetzen({Zeile("Gan Cao", "6")});
            f.vm()->GeaendertMelden();
        }
        // The answer has to be in place before close(), which brings up the question.
        editor.dialoge.antwortJa = fall.verwerfen;
        f.fenster().close();
        // The result is not looked at, because in the row that stays open the wait is meant to run
        // out. The checks below tell the cases apart.
        warten([&] { return !f.fenster().isVisible(); }, 500);
        EXPECT_EQ(f.fenster().isVisible(), fall.bleibtOffen);
        EXPECT_EQ(editor.dialoge.aufrufe.size(), fall.fragen);
        if (fall.bleibtOffen) {
            EXPECT_EQ(editor.Namen(), std::vector<std::string>{"Gan Cao"});
            EXPECT_TRUE(f.vm()->geaendert());
        }
    }
}

// Cancel asks about the changes itself and then closes the window. The single dialog call shows
// that the close does not ask a second time.
TEST(RezeptFenster, DerAbbrechenKnopfSchliesstUeberDieSchliessaktion) {
    Editor editor(false);
    Editorfenster f(editor);
    f.vm()->PositionenSetzen({Zeile("Gan Cao", "6")});
    f.vm()->GeaendertMelden();
    editor.dialoge.antwortJa = true;
    f.probe->klicken(f.element("abbrechen"));
    ASSERT_TRUE(warten([&] { return !f.fenster().isVisible(); }, 5000));
    // One question from the cancel; the close that follows asks nothing more.
    EXPECT_EQ(editor.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(editor.geschlossen, 1);
}

TEST(RezeptFenster, WaehrendDesSpeichernsBleibtDasFensterBisDieAntwortDaIst) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    // The PDF folder exists as a file: filing fails, and its message holds the save until the test
    // closes it, with the record stored and the answer written already: it never waits for a person.
    const auto pdfOrdner = editor.ordner.Pfad() / "pdf";
    Praxis(*editor.db, pdfOrdner.string());
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the save can come across it.
    std::ofstream(pdfOrdner) << "kein Ordner";
    editor.dialoge.meldungOffenLassen = true;
    Editorfenster f(editor);
    f.vm()->PositionenSetzen({Zeile("Gan Cao", "6")});
    f.vm()->GeaendertMelden();
    f.taste(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(warten([&] { return !editor.dialoge.offeneMeldungen.empty(); }, 20000));
    // Still saving, yet no longer changed: the record is stored, and only the open message keeps
    // the save from ending.
    ASSERT_TRUE(f.vm()->speichert());
    EXPECT_FALSE(f.vm()->geaendert());

    // The user closes the window in the middle of the save: it stays, without a question.
    f.fenster().close();
    // Something that must not happen cannot be waited for, so the window simply gets 200 ms in
    // which it could close wrongly.
    warten([] { return false; }, 200);
    EXPECT_TRUE(f.fenster().isVisible());
    // The one call is the message about the PDF folder; a question on closing would make it two.
    EXPECT_EQ(editor.dialoge.aufrufe.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(editor.Antwortdatei()));
    EXPECT_TRUE(f.sichtbar("speichertHinweis"));
    EXPECT_FALSE(f.element("abbrechen")->isEnabled());

    // The save ends once its message is closed, and the window closes.
    editor.dialoge.offeneMeldungen.front()->finish();
    // The test sends no second close request; the end of the save alone has to bring the window
    // down.
    ASSERT_TRUE(warten([&] { return !f.fenster().isVisible(); }, 20000));
    EXPECT_NE(Lesen(editor.Antwortdatei()).find("80006310"), std::string::npos);
}

// Choosing the same text twice must insert it twice, the second time on a new line. That works
// because the selection goes back to -1 after each choice and the placeholder returns.
TEST(RezeptFenster, EinTextbausteinWirdEingefuegtUndDieAuswahlLeertSich) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Textbaustein baustein;
    baustein.Text = "Warm trinken";
    // Stored before the window is made, since the list is checked right after that without a wait.
    editor.db->Textbausteine().Speichern(baustein, {});
    Editorfenster f(editor);
    ASSERT_EQ(f.vm()->Textbausteine().anzahl(), 1);
    auto* auswahl = f.element("textbausteine");
    ASSERT_NE(auswahl, nullptr);
    for (const char* erwartet : {"Warm trinken", "Warm trinken\nWarm trinken"}) {
        // Emits the signal a combo box sends when a person picks an entry; setting currentIndex
        // from code would not send it.
        QMetaObject::invokeMethod(auswahl, "activated", Q_ARG(int, 0));
        EXPECT_EQ(f.vm()->einnahmehinweis(), QString::fromUtf8(erwartet));
        EXPECT_EQ(auswahl->property("currentIndex").toInt(), -1);
        auto* platzhalter = auswahl->findChild<QQuickItem*>(QStringLiteral("platzhalter"));
        ASSERT_NE(platzhalter, nullptr);
        EXPECT_TRUE(platzhalter->isVisible());
        EXPECT_EQ(platzhalter->property("text").toString(), QStringLiteral("Textbaustein einfügen"));
    }
}

// The database holds one favourite but no practitioner and no earlier prescription, so each side
// tab can be seen with or without its empty note in a single run.
TEST(RezeptFenster, OhneBehandlerUndMitLeerenReiternZeigtEsDieHinweise) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Kern::Modell::Favorit favorit;
    favorit.Bezeichnung = "Erkältung";
    favorit.Positionen = {Zeile("Gan Cao", "6")};
    editor.db->Favoriten().Speichern(favorit, {});
    Editorfenster f(editor);
    // Once every banner has gone, a new hint still shows.
    f.warteAufBibliothek();
    EXPECT_FALSE(f.sichtbar("banner"));
    f.vm()->HinweiseZeigen({"Neu"});
    EXPECT_TRUE(f.sichtbar("hinweiskarte"));
    f.vm()->HinweiseSchliessen();
    EXPECT_FALSE(f.sichtbar("banner"));
    EXPECT_TRUE(f.vm()->ohneBehandler());
    EXPECT_TRUE(f.sichtbar("behandlerAnlegen"));
    EXPECT_FALSE(f.sichtbar("behandlerzeile"));

    // No earlier prescription, one favourite: only the first tab's note shows.
    EXPECT_TRUE(f.sichtbar("keineFrueheren"));
    EXPECT_EQ(f.element("keineFrueheren")->property("text").toString(),
              QStringLiteral("Für diesen Patienten gibt es noch keine Rezepte."));
    klicken(&f.fenster(), f.element("reiterFavoriten"));
    ASSERT_TRUE(warten([&] { return f.sichtbar("favoriten"); }));
    EXPECT_FALSE(f.sichtbar("keineFavoriten"));
    EXPECT_EQ(f.element("favoriten")->property("count").toInt(), 1);
    klicken(&f.fenster(), f.element("reiterBibliothek"));
    // No hit has been selected in this window, so there is no article and the tab shows its note
    // instead.
    ASSERT_TRUE(warten([&] { return f.sichtbar("keinArtikel"); }));
    EXPECT_FALSE(f.sichtbar("artikel"));
}

// The request finds the stored prescription by its date and time: 14:07 in the record and the raw
// "1407" in the request. What opens has text but no lines, so whatever would edit lines is hidden
// or disabled.
TEST(RezeptFenster, EinAltrezeptZeigtNurDenTextUndSperrtDieEingaben) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    Rezept alt;
    alt.Patient = Erika();
    alt.Herkunft = Kern::Modell::RezeptHerkunft::Altversion;
    alt.Datum = 2025y / March / 5d;
    alt.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    alt.AltText = "Gancao 6 g";
    editor.db->Rezepte().Speichern(alt, std::string("Empfang"), {});
    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    auftrag.UhrzeitRoh = "1407";
    Editorfenster f(editor, auftrag);
    ASSERT_TRUE(f.vm()->istAltrezept());
    EXPECT_FALSE(f.sichtbar("Suchfeld"));
    EXPECT_FALSE(f.sichtbar("alsFavoritSpeichern"));
    for (const char* gesperrt : {"behandlerWahl", "darreichungsform", "tagesdosen", "textbausteine"})
        EXPECT_FALSE(f.element(gesperrt)->isEnabled()) << gesperrt;
    EXPECT_TRUE(f.sichtbar("alttext"));
    EXPECT_FALSE(f.sichtbar("keinePositionen"));
    // This item wraps its text field and hands it out as the property eingabe, so readOnly is read
    // there; the preparation note has the property itself.
    auto* einnahme = f.element("einnahmehinweis")->property("eingabe").value<QQuickItem*>();
    EXPECT_TRUE(einnahme->property("readOnly").toBool());
    EXPECT_TRUE(f.element("zubereitungshinweis")->property("readOnly").toBool());
    // Printing and sending work on the stored text.
    EXPECT_TRUE(f.element("drucken")->isEnabled());
    // Saving is off while printing stays on, so the buttons must not share one condition.
    EXPECT_FALSE(f.element("speichern")->isEnabled());
}

// The window starts at 1280 by 840 and is brought down to its minimum of 980 by 620. The side card
// keeps its fixed width, and the editor card alone gives way.
TEST(RezeptFenster, InDerKleinstenGroesseBehaeltDieSeitenkarteIhreBreite) {
    Editor editor(false);
    Editorfenster f(editor);
    EXPECT_EQ(f.fenster().width(), 1280);
    EXPECT_EQ(f.fenster().height(), 840);
    f.fenster().resize(500, 400);
    f.fenster().resize(f.fenster().minimumSize());
    ASSERT_TRUE(warten([&] { return f.fenster().width() == 980; }, 2000));
    EXPECT_EQ(f.fenster().height(), 620);
    // The window has its size by now, but the layouts inside may still be on their way, so they
    // get 50 ms more.
    warten([] { return false; }, 50);
    auto* seite = f.element("seitenkarte");
    auto* editorkarte = f.element("editorkarte");
    EXPECT_EQ(seite->width(), 380);
    // Margins 20 on both sides and 16 between the cards.
    EXPECT_EQ(editorkarte->width(), 980 - 40 - 16 - 380);
    EXPECT_TRUE(ganzSichtbar(f.element("speichern")));
}

TEST(RezeptFenster, DerVorsichtshinweisOhneTextUndDieDosen) {
    Editor editor(false);
    Editorfenster f(editor);
    f.warteAufBibliothek();
    f.suchen("gan");
    klicken(&f.fenster(), f.element("reiterBibliothek"));
    // The herb with the caution mark but no text, and the others, each looked at with Down.
    bool gesehen = false;
    for (int i = 0; i < f.vm()->Treffer().anzahl(); ++i) {
        // The click on the tab and the steps of the last round may have moved the focus, and Down
        // moves through the hits only from the search box.
        f.element("Suchfeld")->forceActiveFocus();
        f.taste(Qt::Key_Down);
        auto* artikel = f.vm()->artikelZeile();
        // Only an article with the caution mark and without a warning text of its own is of
        // interest; the others are passed over.
        if (!artikel || !artikel->warnung() || artikel->hatWarnhinweis())
            continue;
        gesehen = true;
        ASSERT_TRUE(warten([&] { return f.sichtbar("artikelwarnung"); }));
        EXPECT_EQ(f.element("warnhinweis")->property("text").toString(),
                  QStringLiteral("Cave: in der Bibliothek besonders gekennzeichnet."));
    }
    // Without this the test would also pass if the library held no such article and the loop
    // checked nothing.
    EXPECT_TRUE(gesehen);
}

// The three options act like radio buttons: none is ticked for an unknown form, a click ticks one
// and clears the others, and a second click on the ticked one does not clear it.
TEST(RezeptFenster, OhneDarreichungsformIstKeineGewaehltUndEinKlickSetztSie) {
    Editor editor(false);
    Editorfenster f(editor);
    f.vm()->SetDarreichungsform(Form::Unbekannt);
    warten([] { return false; }, 50);
    for (const char* form : {"rohdroge", "granulat", "tropfen"})
        EXPECT_FALSE(f.element(form)->property("checked").toBool()) << form;
    f.probe->klicken(f.element("tropfen"));
    EXPECT_EQ(f.vm()->Darreichungsform(), Form::Tropfen);
    EXPECT_TRUE(f.element("tropfen")->property("checked").toBool());
    // A click on the ticked form changes nothing.
    f.probe->klicken(f.element("tropfen"));
    EXPECT_EQ(f.vm()->Darreichungsform(), Form::Tropfen);
    f.probe->klicken(f.element("rohdroge"));
    EXPECT_EQ(f.vm()->Darreichungsform(), Form::Rohdroge);
    EXPECT_FALSE(f.element("tropfen")->property("checked").toBool());
}

// ---- the item templates -------------------------------------------------------------------------------

/// A template built alone over one item, in a window of the given width.
struct Vorlage {
    std::unique_ptr<Probefenster> probe;
    // Writes a small QML text around the type name, for example "import Ordavin", a line break and
    // "DosisZeile { width: 900 }". The entry is handed over as the property eintrag and stays with
    // the caller, so it must be declared before the Vorlage and outlive it.
    Vorlage(const char* typ, QObject* eintrag, int breite = 900) {
        const auto qml =
            QByteArray("import Ordavin\n") + typ + " { width: " + QByteArray::number(breite) + " }";
        probe = std::make_unique<Probefenster>(
            qml, QVariantMap{{QStringLiteral("eintrag"), QVariant::fromValue(eintrag)}});
        // A constructor cannot use the ASSERT macros, because they return from the function with a
        // void return. A failed load is therefore only reported here, and element() still needs a
        // loaded window.
        EXPECT_TRUE(probe->geladen()) << probe->fehler().toStdString();
    }
    QQuickItem* element(const char* name) const { return probe->finden(QString::fromLatin1(name)); }
    // A missing item counts as not visible, so an EXPECT_FALSE on this holds for a hidden item and
    // for a name that does not exist.
    bool sichtbar(const char* name) const {
        auto* e = element(name);
        return e && e->isVisible();
    }
};

// Makes a line of 6 with callbacks that do nothing, so it can stand without an editor around it.
std::unique_ptr<PositionViewModel> Positionszeile(std::string name, std::optional<std::string> rolle,
                                                  std::optional<std::string> rezeptur, bool warnung) {
    auto position = Zeile(std::move(name), "6");
    position.Rolle = std::move(rolle);
    return std::make_unique<PositionViewModel>(
        position, std::move(rezeptur), warnung, [] {}, [](auto*) {});
}

// The fixed columns must keep their widths even beside a very long name, which has to stay on one
// line.
TEST(RezeptVorlagen, DiePositionszeileHaeltIhreSpaltenUndZeigtNurWasDaIst) {
    struct Fall {
        const char* name;
        std::optional<std::string> rolle;
        std::optional<std::string> rezeptur;
        bool warnung;
        bool chip;
    };
    // The role rows fix the rule for the chip: no role and an empty role show none, while a single
    // space already does, so the text is tested for being empty and is not trimmed.
    const Fall faelle[] = {
        {"Gan Cao", std::nullopt, std::nullopt, false, false},
        {"Gan Cao", std::string(), std::nullopt, false, false},
        {"Gan Cao", std::string(" "), std::nullopt, true, true},
        {"Radix Glycyrrhizae praeparata cum melle tosta et in pulverem subtilissimum redacta",
         std::string("Kaiser"), std::string("Si Jun Zi Tang"), true, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto position = Positionszeile(fall.name, fall.rolle, fall.rezeptur, fall.warnung);
        Vorlage zeile("PositionsZeile", position.get());
        EXPECT_EQ(zeile.sichtbar("rolle"), fall.chip);
        EXPECT_EQ(zeile.sichtbar("rezeptur"), fall.rezeptur.has_value());
        if (fall.rezeptur) {
            EXPECT_EQ(zeile.element("rezeptur")->property("text").toString(),
                      QString::fromStdString("aus " + *fall.rezeptur));
        }
        EXPECT_EQ(zeile.sichtbar("cave"), fall.warnung);
        EXPECT_EQ(zeile.element("menge")->width(), 86);
        EXPECT_EQ(zeile.element("einheit")->width(), 40);
        EXPECT_EQ(zeile.element("hinweis")->width(), 190);
        // The name starts after the 18 of the caution column whether the icon shows or not, on one line.
        auto* name = zeile.element("name");
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
        // The two checks allow the name to start between 34 and 35, which leaves one pixel for
        // rounding.
        EXPECT_GE(name->mapToScene(QPointF()).x(), 8 + 18 + 8);
        EXPECT_LE(name->mapToScene(QPointF()).x(), 8 + 18 + 8 + 1);
    }
}

// The error class follows the text with each change, not only when the field is left. "abc" is
// wrong, "2,5" with a decimal comma is right, and an empty amount is not shown as an error.
TEST(RezeptVorlagen, DieMengeWirdBeimTippenRotUndWiederNormal) {
    auto position = Positionszeile("Gan Cao", std::nullopt, std::nullopt, false);
    Vorlage zeile("PositionsZeile", position.get());
    auto* menge = zeile.element("menge");
    // Reads the property afresh at every call, since the list of classes changes while the test
    // types.
    const auto klassen = [&] { return menge->property("klassen").toString(); };
    EXPECT_FALSE(klassen().contains("fehler"));
    menge->forceActiveFocus();
    // Control and A select the whole text, so that what is typed next replaces the old amount
    // instead of being added to it.
    QTest::keyClick(&zeile.probe->fenster(), Qt::Key_A, Qt::ControlModifier);
    tippen(&zeile.probe->fenster(), "abc");
    EXPECT_EQ(position->mengeText(), "abc");
    EXPECT_TRUE(position->mengeFehlerhaft());
    EXPECT_TRUE(klassen().contains("fehler"));
    QTest::keyClick(&zeile.probe->fenster(), Qt::Key_A, Qt::ControlModifier);
    tippen(&zeile.probe->fenster(), "2,5");
    EXPECT_FALSE(klassen().contains("fehler"));
    QTest::keyClick(&zeile.probe->fenster(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&zeile.probe->fenster(), Qt::Key_Backspace);
    EXPECT_EQ(position->mengeText(), "");
    EXPECT_FALSE(klassen().contains("fehler"));
}

// Each block shows one template with and without its optional parts, or at the limits of its text.
TEST(RezeptVorlagen, TrefferKarteDosisUndTextbaustein) {
    {
        Kern::Bibliothek::BibliotheksTreffer treffer;
        treffer.Titel = "Gan Cao";
        TrefferViewModel ohne(treffer);
        Vorlage zeile("TrefferZeile", &ohne);
        EXPECT_FALSE(zeile.sichtbar("untertitel"));
        EXPECT_FALSE(zeile.sichtbar("cave"));
        treffer.Untertitel = "Radix Glycyrrhizae";
        treffer.Warnung = true;
        TrefferViewModel mit(treffer);
        Vorlage zweite("TrefferZeile", &mit);
        EXPECT_TRUE(zweite.sichtbar("untertitel"));
        EXPECT_TRUE(zweite.sichtbar("cave"));
        // When both are shown, the caution icon stands to the left of the kind of the hit.
        EXPECT_LT(zweite.element("cave")->mapToScene(QPointF()).x(),
                  zweite.element("art")->mapToScene(QPointF()).x());
    }
    {
        // A card that cannot be taken over shows the reason in place of the button; the next one
        // can be taken over and shows the button without a reason.
        VorlageViewModel ohne("Mo 3. März 2025", std::nullopt, "Gan Cao 6 g", false,
                              std::string("Altes Rezept, bitte prüfen"), [] {});
        Vorlage karte("VorlagenKarte", &ohne, 360);
        EXPECT_FALSE(karte.sichtbar("uebernehmen"));
        EXPECT_TRUE(karte.sichtbar("grund"));
        VorlageViewModel mit("Erkältung", std::nullopt, "Gan Cao 6 g", true, std::nullopt, [] {});
        Vorlage zweite("VorlagenKarte", &mit, 360);
        EXPECT_TRUE(zweite.sichtbar("uebernehmen"));
        EXPECT_FALSE(zweite.sichtbar("grund"));
        // The longest date beside the button in the editor's side column is read whole.
        VorlageViewModel datum("Donnerstag, 17. Dezember 2026", std::nullopt, "Gan Cao 6 g", true,
                               std::nullopt, [] {});
        Vorlage dritte("VorlagenKarte", &datum, 340);
        EXPECT_FALSE(dritte.element("titel")->property("truncated").toBool());
        EXPECT_TRUE(textGanzSichtbar(dritte.element("titel")));
    }
    {
        struct Fall {
            Form form;
            const char* menge;
            const char* text;
        };
        // The amounts are written with a comma, without trailing zeros and with at most two
        // decimals: 6.00 becomes 6, and 0.125 is rounded up to 0,13.
        for (const auto& fall :
             {Fall{Form::Granulat, "2.5", "Granulat: 2,5 g"}, Fall{Form::Rohdroge, "6.00", "Rohdroge: 6 g"},
              Fall{Form::Tropfen, "0.125", "Tropfen: 0,13 g"}}) {
            ViewModels::DosisEintrag dosis({fall.form, Velmora::Core::Dezimal::Parse(fall.menge), "g"});
            Vorlage zeile("DosisZeile", &dosis);
            EXPECT_EQ(zeile.probe->wurzel()->property("text").toString(), QString::fromUtf8(fall.text));
        }
    }
    {
        Textbaustein baustein;
        // 200 letters without a space leave no place to wrap, so the text must be cut at its limit
        // of 420 although the entry is 600 wide.
        baustein.Text = std::string(200, 'x');
        ViewModels::TextbausteinZeile lang(baustein);
        Vorlage eintrag("TextbausteinEintrag", &lang, 600);
        auto* text = eintrag.element("bausteintext");
        EXPECT_LE(text->width(), 420);
        EXPECT_TRUE(text->property("truncated").toBool());
    }
}

// Heading, pack size and warning appear only when the article has something for them. The first
// article has just a title; the second adds a dose, a pack and the caution mark.
TEST(RezeptVorlagen, DerArtikelOhneDosenZeigtKeineUeberschrift) {
    BibliotheksArtikel artikel;
    artikel.Titel = "Gan Cao";
    // Declared before the view that shows it, so it is destroyed after the view and the binding
    // never points at a dead object.
    ArtikelZeile ohne(artikel);
    EXPECT_EQ(ohne.Dosen().anzahl(), 0);
    Probefenster ansicht("import Ordavin\nArtikelansicht { width: 380; height: 500 }",
                         QVariantMap{{QStringLiteral("artikel"), QVariant::fromValue(&ohne)}});
    ASSERT_TRUE(ansicht.geladen()) << ansicht.fehler().toStdString();
    EXPECT_FALSE(ansicht.finden(QStringLiteral("dosisueberschrift"))->isVisible());
    EXPECT_FALSE(ansicht.finden(QStringLiteral("packung"))->isVisible());
    EXPECT_FALSE(ansicht.finden(QStringLiteral("artikelwarnung"))->isVisible());

    artikel.Warnung = true;
    artikel.Dosen = {{Form::Granulat, Velmora::Core::Dezimal::Parse("2.5"), "g"}};
    artikel.Packung = "100 Kapseln";
    ArtikelZeile mit(artikel);
    Probefenster zweite("import Ordavin\nArtikelansicht { width: 380; height: 500 }",
                        QVariantMap{{QStringLiteral("artikel"), QVariant::fromValue(&mit)}});
    EXPECT_TRUE(zweite.finden(QStringLiteral("dosisueberschrift"))->isVisible());
    EXPECT_EQ(zweite.finden(QStringLiteral("packung"))->property("text").toString(), "Packung: 100 Kapseln");
    // The article has the caution mark but no warning text, so the standard sentence takes its
    // place.
    EXPECT_EQ(zweite.finden(QStringLiteral("warnhinweis"))->property("text").toString(),
              "Cave: in der Bibliothek besonders gekennzeichnet.");
}

// ---- members the window binds ---------------------------------------------------------------------------

TEST(RezeptFenster, GebundeneMitglieder) {
    // Works on the view model alone, with no window, so that its setters are tested without the
    // items that are bound to them.
    Editor editor(false);
    auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
    // The dosage-form options: none with form 0; writing false does nothing.
    vm.SetDarreichungsform(Form::Unbekannt);
    EXPECT_FALSE(vm.istRohdroge() || vm.istGranulat() || vm.istTropfen());
    // If false were taken as a choice, an option losing its tick could wipe out the form that the
    // newly ticked one has just set.
    vm.setIstGranulat(false);
    EXPECT_EQ(vm.Darreichungsform(), Form::Unbekannt);
    vm.setIstTropfen(true);
    EXPECT_EQ(vm.Darreichungsform(), Form::Tropfen);
    EXPECT_TRUE(vm.istTropfen());
    vm.setIstTropfen(false);
    EXPECT_EQ(vm.Darreichungsform(), Form::Tropfen);

    // No line with an amount: no sum.
    vm.PositionenSetzen({Zeile("Gan Cao", nullptr)});
    // Without an amount the sum has no value at all, which is different from a sum of 0 g, and its
    // text is empty.
    EXPECT_EQ(vm.Summe(), std::nullopt);
    EXPECT_EQ(vm.summeText(), "");
    vm.PositionenSetzen({Zeile("Gan Cao", "6")});
    EXPECT_EQ(vm.Summe(), "6 g");
}

} // namespace
