/*
 * Drives the prescription editor's view model and its line and card view models through a probe
 * editor, and checks what a user would see: texts, flags, hint cards, dialogs and files. Tests
 * with no database cover parsing, search, dosage forms and messages; those needing a server also
 * read the stored documents, the filed PDF and the answer file back. The usual path is open, load,
 * enter lines, then save, print or send, with the editor's counters and recorded dialog calls
 * showing the outcome. Much of the work is asynchronous, so a test waits on a visible state before
 * it asserts, and several set a hold, a failure or a canned answer first, because the next call
 * already meets it.
 */
#include "Ordavin/ViewModels/RezeptViewModel.h"

#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/DruckViewModel.h"
#include "Ordavin/ViewModels/SendenViewModel.h"
#include "Probedialoge.h"
#include "Probeeditor.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <MongoTestServer.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Datenbank/BsonHilfen.h>
#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <Rezeptregal.h>
#include <SmtpTestServer.h>
#include <Velmora.Core/GermanFormat.h>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::Behandler;
using Kern::Modell::Favorit;
using Kern::Modell::Textbaustein;
using Velmora::Core::Dezimal;
using ViewModels::PositionViewModel;
using ViewModels::VorlageViewModel;

// Stores through the real repository and hands back the repository's result, not the local object,
// because a caller may need the Id that exists only after saving, as the recycle-bin step in the
// loading test does. A prescription of granules is assumed unless the caller names another form.
Rezept Gespeichert(Kern::Datenbank::Datenbank& db, year_month_day datum, Velmora::Core::TimeOfDay zeit,
                   std::vector<Position> positionen, Form form = Form::Granulat) {
    Rezept rezept;
    rezept.Patient = Erika();
    rezept.Datum = datum;
    rezept.Uhrzeit = zeit;
    rezept.Darreichungsform = form;
    rezept.Positionen = std::move(positionen);
    return db.Rezepte().Speichern(rezept, std::string("Empfang"), {});
}

// ---- members that need no database ----------------------------------------------------------------------

TEST(RezeptViewModel, DiePatientenzeileNenntNurWasDaIst) {
    struct Fall {
        std::function<void(PatientDaten&)> aendern;
        const char* zeile;
    };
    // The parts come in a fixed order, birth date, number, address, and a missing part takes its
    // separator with it. A number of two blanks counts as missing just like an unset one. Within
    // the address the street and the town are independent: without a street the postal code and
    // town remain, and without those two the street stands alone with no trailing comma.
    const std::vector<Fall> faelle{
        {[](PatientDaten&) {}, "geb. 05.03.1970 · Nr. 4711 · Hauptstr. 1, 12345 Musterstadt"},
        {[](PatientDaten& p) { p.Geburtsdatum.reset(); }, "Nr. 4711 · Hauptstr. 1, 12345 Musterstadt"},
        {[](PatientDaten& p) { p.Nummer = "  "; }, "geb. 05.03.1970 · Hauptstr. 1, 12345 Musterstadt"},
        {[](PatientDaten& p) { p.Strasse.reset(); }, "geb. 05.03.1970 · Nr. 4711 · 12345 Musterstadt"},
        {[](PatientDaten& p) {
             p.Postleitzahl.reset();
             p.Ort.reset();
         },
         "geb. 05.03.1970 · Nr. 4711 · Hauptstr. 1"},
        {[](PatientDaten& p) {
             p.Geburtsdatum.reset();
             p.Nummer.reset();
             p.Strasse.reset();
             p.Postleitzahl.reset();
             p.Ort.reset();
         },
         ""},
    };
    for (const auto& fall : faelle) {
        // A fresh patient for each row, so that what one row removes does not leak into the next.
        auto patient = Erika();
        fall.aendern(patient);
        EXPECT_EQ(RezeptViewModel::PatientZeile(patient).toStdString(), fall.zeile);
    }
}

// Comma and dot are both decimal separators, so "1.000" is one and not a thousand. A plus may
// stand before or after the number, a minus in neither place. The bound is inclusive: 99999 passes
// and 99999,01 is faulty. Units, a second comma or mixed signs make the text faulty; they are not
// cut off to rescue a number.
TEST(PositionViewModel, MengenWieSieGetipptWerden) {
    struct Fall {
        const char* text;
        std::optional<const char*> menge;
        bool fehlerhaft;
    };
    for (const auto& fall : std::vector<Fall>{{"2,5", "2.5", false},
                                              {"2.5", "2.5", false},
                                              {" 2,5 ", "2.5", false},
                                              {"+2,5", "2.5", false},
                                              {"2,5+", "2.5", false},
                                              {"0", "0", false},
                                              {"1.000", "1", false},
                                              {"", std::nullopt, false},
                                              {"   ", std::nullopt, false},
                                              {"-1", std::nullopt, true},
                                              {"1-", std::nullopt, true},
                                              {"abc", std::nullopt, true},
                                              {"2,5g", std::nullopt, true},
                                              {"12 g", std::nullopt, true},
                                              {"1,2,3", std::nullopt, true},
                                              {"+-1", std::nullopt, true},
                                              {"99999999999999999999999999999999", std::nullopt, true},
                                              {"99999", "99999", false},
                                              {"99999,01", std::nullopt, true},
                                              {"79228162514264337593543950335", std::nullopt, true}}) {
        int aenderungen = 0;
        // The line starts without an amount, so its text is empty at first; that starting point
        // decides the number of change calls expected below.
        PositionViewModel zeile(Zeile("Gāncǎo", nullptr), std::nullopt, false, [&] { ++aenderungen; }, {});
        zeile.setMengeText(QString::fromUtf8(fall.text));
        const auto erwartet = fall.menge ? std::optional(Dezimal::Parse(*fall.menge)) : std::nullopt;
        // Empty and faulty text both leave the amount unset, in the view model and in the position
        // built from it. What tells them apart is the faulty flag, so code that looks at the
        // amount alone would take "abc" for a line deliberately left without one.
        EXPECT_EQ(zeile.Menge(), erwartet) << fall.text;
        EXPECT_EQ(zeile.mengeFehlerhaft(), fall.fehlerhaft) << fall.text;
        EXPECT_EQ(zeile.AlsPosition().Menge, erwartet) << fall.text;
        // Setting the empty text on an empty line is no change and calls nothing. Three blanks do
        // call back once although the amount stays unset, because it is the text that is compared.
        // Faulty text reports itself as well, so the owner can react to it.
        EXPECT_EQ(aenderungen, std::string(fall.text).empty() ? 0 : 1) << fall.text;
    }
    PositionViewModel geladen(Zeile("Gāncǎo", "12.345"), std::string("Formel"), true, {}, {});
    // The shown text has two decimals and a comma, and a half is rounded up: 12.345 becomes 12,35.
    // The text is therefore less exact than the amount behind it, which matters for lines that are
    // saved without being edited.
    EXPECT_EQ(geladen.mengeText(), "12,35");
    EXPECT_EQ(geladen.rezeptur(), "Formel");
    EXPECT_TRUE(geladen.ausRezeptur());
    geladen.setHinweis("  vor dem Essen ");
    // The line's note is trimmed when the position is built, and a note of blanks becomes no note
    // at all, so stored positions do not differ merely by spaces.
    EXPECT_EQ(geladen.AlsPosition().Hinweis, "vor dem Essen");
    geladen.setHinweis(" ");
    EXPECT_EQ(geladen.AlsPosition().Hinweis, std::nullopt);
}

TEST(PositionViewModel, ZuGrosseMengeNenntDieGrenze) {
    PositionViewModel zeile(Zeile("Gan Cao", nullptr), std::nullopt, false, {}, {});
    // A line without any typed amount has no fault; an amount is optional. The two fault texts
    // differ by cause, out of range or not a number, and both name the herb so that the user finds
    // the line.
    EXPECT_EQ(zeile.MengeFehler(), std::nullopt);
    zeile.setMengeText(QStringLiteral("79228162514264337593543950335"));
    EXPECT_EQ(zeile.MengeFehler(), "Die Menge bei Gan Cao ist zu groß; höchstens 99999 sind möglich.");
    zeile.setMengeText(QStringLiteral("drei"));
    EXPECT_EQ(zeile.MengeFehler(), "Die Menge bei Gan Cao ist keine Zahl.");
}

// A faulty amount must not reach the arithmetic: multiplying such a number by the daily doses
// could overflow, and the sum is read by bindings. The faulty lines are left out of the totals and
// reported by the check instead.
TEST(RezeptViewModel, RiesigeMengenLassenSummeUndGesamtLesbar) {
    Editor editor(false);
    // The last argument false leaves the loading to the caller, so that a test can look at the
    // state before it or start it by hand.
    auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
    editor.Laden();
    // Typed, and loaded from a prescription stored before there was a bound.
    vm.PositionenSetzen(
        {Zeile("Gan Cao", "79228162514264337593543950335"), Zeile("Fu Ling", "3"), Zeile("Bai Zhu", "2")});
    vm.Positionen().at(2)->setMengeText(QStringLiteral("79228162514264337593543950335"));
    EXPECT_TRUE(vm.Positionen().at(0)->mengeFehlerhaft());
    EXPECT_TRUE(vm.Positionen().at(2)->mengeFehlerhaft());
    // Read as QML reads it: no exception leaves the property.
    EXPECT_EQ(vm.property("summe").toString(), QStringLiteral("3 g"));
    // Of the three lines only the 3 g one is valid, so the total is 7 × 3 = 21 g; the two
    // oversized amounts add nothing to it.
    vm.setAnzahlTagesdosenWert(7);
    EXPECT_EQ(vm.Gesamt(), "7 Tagesdosen: 21 g");
    // Two lines are faulty here, the first and the third, and the check starts with the upper one.
    EXPECT_EQ(vm.Pruefen().front(), "Die Menge bei Gan Cao ist zu groß; höchstens 99999 sind möglich.");
}

TEST(VorlageViewModel, KurzZeigtHoechstensSechsZeilen) {
    // Puts a blank line after each numbered one. If blank lines were counted, zeilen(6) would be
    // twelve lines long and get shortened; the first expectation shows that they are dropped
    // before counting.
    const auto zeilen = [](int anzahl) {
        std::vector<std::string> z;
        for (int i = 1; i <= anzahl; ++i) {
            z.push_back("Zeile " + std::to_string(i));
            z.push_back("  ");
        }
        return z;
    };
    EXPECT_EQ(VorlageViewModel::Kurz(zeilen(6)), "Zeile 1\nZeile 2\nZeile 3\nZeile 4\nZeile 5\nZeile 6");
    // Up to six lines are shown whole. Beyond that, five remain and the sixth row holds the count
    // of the rest: 8 − 5 = 3, and 9 − 5 = 4 in the next case. "1 weitere" thus cannot occur, since
    // with six lines the last one fits in that row itself.
    EXPECT_EQ(VorlageViewModel::Kurz(zeilen(8)),
              "Zeile 1\nZeile 2\nZeile 3\nZeile 4\nZeile 5\n… und 3 weitere");
    EXPECT_EQ(VorlageViewModel::Kurz(zeilen(9)),
              "Zeile 1\nZeile 2\nZeile 3\nZeile 4\nZeile 5\n… und 4 weitere");
    EXPECT_EQ(VorlageViewModel::Kurz({}), "");
}

TEST(VorlageViewModel, KartenVonRezeptenUndFavoriten) {
    Rezept eigenes;
    eigenes.Datum = 2025y / March / 5d;
    eigenes.Darreichungsform = Form::Tropfen;
    eigenes.BehandlerName = "Dr. Anna Berger";
    eigenes.Positionen = {Zeile("Gāncǎo", "2")};
    Rezept leer = eigenes;
    leer.Positionen.clear();
    leer.BehandlerName.reset();
    // Copied from the prescription with form and practitioner set, so the legacy cards below also
    // prove that the origin replaces both in the subtitle.
    Rezept alt = eigenes;
    alt.Herkunft = Kern::Modell::RezeptHerkunft::Altversion;
    alt.Positionen.clear();
    alt.AltText = "Gancao 6 g\nBaishao 9 g";
    Rezept altLeer = alt;
    altLeer.AltText = "  ";

    // Whether a card can be taken and whether it gives a reason are separate matters. An own
    // prescription needs lines and shows no reason even when it has none. A legacy one needs text
    // that is more than blanks, and carries its reason in both cases, so a reason does not mean
    // that the card is locked.
    struct Fall {
        Rezept rezept;
        std::string untertitel;
        bool uebernehmbar;
        bool grund;
    };
    for (const auto& fall : std::vector<Fall>{{eigenes, "Tropfen · Dr. Anna Berger", true, false},
                                              {leer, "Tropfen", false, false},
                                              {alt, "aus Sorvenic", true, true},
                                              {altLeer, "aus Sorvenic", false, true}}) {
        int genommen = 0;
        const auto karte = VorlageViewModel::AusRezept(fall.rezept, [&](const Rezept&) { ++genommen; });
        EXPECT_EQ(karte->Titel(), "Mittwoch, 5. März 2025");
        EXPECT_EQ(karte->Untertitel(), fall.untertitel);
        EXPECT_EQ(karte->Uebernehmbar(), fall.uebernehmbar);
        EXPECT_EQ(karte->Grund().has_value(), fall.grund);
        EXPECT_EQ(karte->uebernehmenCommand()->canExecute(), fall.uebernehmbar);
        // Executed even where canExecute is false: the count of 0 shows that the command guards
        // itself and does not rely on a disabled button.
        karte->uebernehmenCommand()->execute();
        EXPECT_EQ(genommen, fall.uebernehmbar ? 1 : 0);
    }
    const auto eigeneKarte = VorlageViewModel::AusRezept(eigenes, [](const Rezept&) {});
    // The card already has the date in its title, so its text is the prescription's text without
    // the first line, then shortened like any other. A change to the order of those text lines
    // would show up here.
    auto ohneKopf = Kern::Dokumente::RezeptText::Zeilen(eigenes);
    ohneKopf.erase(ohneKopf.begin());
    EXPECT_EQ(eigeneKarte->Text(), VorlageViewModel::Kurz(ohneKopf));
    EXPECT_TRUE(eigeneKarte->Text().starts_with("Gāncǎo 2 g")) << eigeneKarte->Text();
    EXPECT_EQ(VorlageViewModel::AusRezept(alt, [](const Rezept&) {})->Text(), "Gancao 6 g\nBaishao 9 g");

    Favorit favorit;
    favorit.Bezeichnung = "Erkältung";
    favorit.Gruppe = "Winter";
    // Nine lines are more than fit: five are shown and the last row reads "… und 4 weitere". The
    // amount 1.5 appears with a comma, as in the editor.
    for (int i = 1; i <= 9; ++i)
        favorit.Positionen.push_back(Zeile("Kraut " + std::to_string(i), "1.5"));
    const auto karte = VorlageViewModel::AusFavorit(favorit, [](const Favorit&) {});
    EXPECT_EQ(karte->Titel(), "Erkältung");
    EXPECT_EQ(karte->Untertitel(), "Winter");
    EXPECT_TRUE(karte->Text().starts_with("Kraut 1 1,5 g\n")) << karte->Text();
    EXPECT_TRUE(karte->Text().ends_with("\n… und 4 weitere")) << karte->Text();
    Favorit pruefen;
    // A favourite that has to be checked has no lines yet, only its old text. It can be taken
    // while that text exists and says why it needs care; with the text gone there is nothing left
    // to take and the card locks.
    pruefen.Bezeichnung = "Alt";
    pruefen.MussGeprueftWerden = true;
    pruefen.AltText = "Gancao 6 g";
    const auto alteKarte = VorlageViewModel::AusFavorit(pruefen, [](const Favorit&) {});
    EXPECT_EQ(alteKarte->Text(), "Gancao 6 g");
    EXPECT_TRUE(alteKarte->Uebernehmbar());
    EXPECT_TRUE(alteKarte->Grund().has_value());
    pruefen.AltText.reset();
    EXPECT_FALSE(VorlageViewModel::AusFavorit(pruefen, [](const Favorit&) {})->Uebernehmbar());
}

TEST(RezeptViewModel, OhneDatenbankNurDieErsteDatenbankmeldungUndDieBibliothek) {
    Editor editor(false);
    auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
    EXPECT_TRUE(vm.laedt());
    EXPECT_EQ(vm.fenstertitel(), "Chinesisches Rezept für Erika Mustermann – Ordavin");
    EXPECT_EQ(vm.patientZeile(), "geb. 05.03.1970 · Nr. 4711 · Hauptstr. 1, 12345 Musterstadt");
    EXPECT_EQ(vm.Bibliotheksmeldung(), RezeptViewModel::BibliothekLaedt);
    EXPECT_FALSE(vm.ohneBehandler());
    editor.Laden();
    EXPECT_FALSE(vm.laedt());
    EXPECT_EQ(vm.Datenbankmeldung(), RezeptViewModel::OhneDatenbank);
    // No list of practitioners has been read here, and an unread list is not an empty one. The
    // flag is expected to be true only where a reachable database really holds no practitioner;
    // otherwise the editor would ask for a new one while the database is merely absent.
    EXPECT_FALSE(vm.ohneBehandler());
    EXPECT_FALSE(vm.kannSpeichern());
    EXPECT_TRUE(vm.keineFrueheren());
    EXPECT_TRUE(vm.keineFavoriten());
    EXPECT_EQ(vm.Textbausteine().anzahl(), 0);
    EXPECT_FALSE(vm.geaendert());
    // The library connects in the background all the same.
    EXPECT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000))
        << vm.bibliotheksmeldungText().toStdString();
    // Closing a freshly loaded prescription asks nothing.
    vm.schliessenPruefen();
    // The counter goes up once for each call of the close callback, so 1 with no recorded dialog
    // call means that the editor closed straight away.
    EXPECT_EQ(editor.geschlossen, 1);
    EXPECT_TRUE(editor.dialoge.aufrufe.empty());
}

TEST(RezeptViewModel, EineLeereBibliothekSagtDassOhneSieKeinRezeptGeht) {
    // The second argument false gives the editor no library to open. That is a message of its own,
    // distinct from the loading text and from a start that failed.
    Editor editor(false, false);
    auto& vm = editor.Oeffnen();
    EXPECT_TRUE(warten([&] { return vm.Bibliotheksmeldung() == RezeptViewModel::KeineBibliothek; }, 10000))
        << vm.bibliotheksmeldungText().toStdString();
}

// ---- search, lines and the dosage form --------------------------------------------------------------------

TEST(RezeptViewModel, DreiBuchstabenInDerPauseStartenGenauEineSuche) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    QSignalSpy offen(&vm, &RezeptViewModel::sucheOffenChanged);
    // Each new text restarts the pause, so only "gan" outlives it and reaches the library. The
    // probe library counts the searches it receives, which is what exposes a search sent for "g"
    // or "ga".
    vm.setSuchtext("g");
    vm.setSuchtext("ga");
    vm.setSuchtext("gan");
    ASSERT_TRUE(warten([&] { return vm.sucheOffen(); }, 10000));
    // A little longer, so that a late search of an earlier text would have shown up too.
    QTest::qWait(3 * RezeptViewModel::Suchpause);
    EXPECT_EQ(editor.bibliothek->suchen.load(), 1);
    ASSERT_GT(vm.Treffer().anzahl(), 0);
    EXPECT_LE(vm.Treffer().anzahl(), RezeptViewModel::Suchtreffer);
    // The first hit is preselected, but no article is shown for it yet; that happens when the
    // selection is moved.
    EXPECT_EQ(vm.AusgewaehlterTreffer(), vm.Treffer().at(0));
    EXPECT_FALSE(vm.Suchhinweis());
    EXPECT_FALSE(vm.Artikel());

    // Down on the last hit stays there; each move shows its article.
    for (int i = 0; i < vm.Treffer().anzahl() + 2; ++i)
        vm.trefferWechseln(+1);
    const auto* letzter = vm.Treffer().at(vm.Treffer().anzahl() - 1);
    EXPECT_EQ(vm.AusgewaehlterTreffer(), letzter);
    ASSERT_TRUE(vm.Artikel());
    EXPECT_EQ(vm.Artikel()->DokumentId, letzter->Treffer().DokumentId);
    // With nothing selected a step up lands on the first hit, not on an index before the list.
    vm.setAusgewaehlterTrefferObjekt(nullptr);
    vm.trefferWechseln(-1);
    EXPECT_EQ(vm.AusgewaehlterTreffer(), vm.Treffer().at(0));

    // Blanks empty and close the list and clear the hint.
    vm.setSuchtext("xyz");
    ASSERT_TRUE(warten([&] { return vm.Suchhinweis().has_value(); }, 10000));
    EXPECT_EQ(vm.Suchhinweis(), QStringLiteral("Nichts gefunden zu „xyz“."));
    vm.setSuchtext(" xyz ");
    // The third search after "gan" and "xyz": blanks around the text do not stop a new search,
    // though the hint shows the text trimmed. The counter is awaited before the hint because the
    // hint of the second search reads exactly the same and would prove nothing.
    ASSERT_TRUE(warten([&] { return editor.bibliothek->suchen.load() == 3; }, 10000));
    EXPECT_TRUE(
        warten([&] { return vm.Suchhinweis() == QStringLiteral("Nichts gefunden zu „xyz“."); }, 10000));
    vm.setSuchtext("   ");
    EXPECT_FALSE(vm.sucheOffen());
    EXPECT_EQ(vm.Treffer().anzahl(), 0);
    EXPECT_FALSE(vm.Suchhinweis());
    EXPECT_EQ(vm.AusgewaehlterTreffer(), nullptr);
    // Waits beyond the pause to show that blank text does not start a delayed search either; the
    // counter stays at 3.
    QTest::qWait(2 * RezeptViewModel::Suchpause);
    EXPECT_EQ(editor.bibliothek->suchen.load(), 3);
}

TEST(RezeptViewModel, WaehrendDieBibliothekLaedtSagtDieSucheDas) {
    Editor editor(false);
    // Has to be set before the editor opens, as the start of the library must meet the hold. The
    // library then stays in its loading state until Loslassen, which makes the state between start
    // and ready testable without a race.
    editor.bibliothek->startHalten = true;
    auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
    (void)vm.Laden();
    // The list opens even though no search is possible, because it is the place where the hint
    // appears. An empty closed list would look as if nothing had been found.
    vm.setSuchtext("gan");
    ASSERT_TRUE(warten([&] { return vm.sucheOffen(); }, 10000));
    EXPECT_EQ(vm.Suchhinweis(), QStringLiteral("Die Bibliothek wird noch geladen …"));
    EXPECT_EQ(vm.Bibliotheksmeldung(), RezeptViewModel::BibliothekLaedt);
    editor.bibliothek->Loslassen();
    EXPECT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
}

TEST(RezeptViewModel, EnterVorDenTreffernNimmtDenErstenTrefferDesGetipptenTexts) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    // The hits of an older text are on show; Enter comes right after the last letter of the new one.
    editor.Suchen(QStringLiteral("gancao"));
    ASSERT_GT(vm.Treffer().anzahl(), 0);
    // The new text and Enter follow each other inside the search pause, so the hits on show still
    // belong to "gancao". Enter is remembered and carried out once the hits for "lingzhi" are
    // there; taking the selected hit at once would prescribe the wrong herb.
    vm.setSuchtext(QStringLiteral("lingzhi"));
    vm.TrefferUebernehmenCommand()->execute();
    EXPECT_TRUE(vm.keinePositionen()) << "no stale hit is taken";
    ASSERT_TRUE(warten([&] { return vm.Positionen().anzahl() == 1; }, 10000));
    EXPECT_EQ(vm.Positionen().at(0)->Position().DokumentId, Rezeptregal::Ganoderma);
    // Taking a hit closes the search and empties its text, also when the taking was put off until
    // the search had answered.
    EXPECT_FALSE(vm.sucheOffen());
    EXPECT_TRUE(vm.suchtext().isEmpty());
}

TEST(RezeptViewModel, DerStartDerBibliothekLaesstDieZeilenMitIhrerEingabeStehen) {
    Editor editor(false);
    editor.bibliothek->startHalten = true;
    auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
    (void)vm.Laden();
    vm.PositionenSetzen(
        {Zeile("Gan Cao", "6", Rezeptregal::Gancao), Zeile("Ling Zhi", "3", Rezeptregal::Ganoderma)});
    ASSERT_FALSE(vm.Positionen().at(1)->warnung()) << "no library yet";
    // Typing in the first line while the library starts: a text that is no amount yet.
    auto* erste = vm.Positionen().at(0);
    erste->setMengeText(QStringLiteral("1,"));
    // Two steps as with real keystrokes; after the second comma the text is no number. It lives
    // only in the line object, since a faulty amount is not part of a position, so rebuilding the
    // lines from their positions would lose it.
    erste->setMengeText(QStringLiteral("1,,"));
    ASSERT_TRUE(erste->mengeFehlerhaft());

    editor.bibliothek->Loslassen();
    // The second line's caution mark is the sign that the library's data has reached the lines.
    // The first herb has no caution, so waiting on that line would show nothing.
    ASSERT_TRUE(warten([&] { return vm.Positionen().at(1)->warnung(); }, 10000));
    // The same line objects, so the field being typed in keeps its focus, and the typed text stays.
    EXPECT_EQ(vm.Positionen().at(0), erste);
    EXPECT_EQ(erste->mengeText(), QStringLiteral("1,,"));
    EXPECT_TRUE(erste->mengeFehlerhaft());
    EXPECT_FALSE(erste->warnung());
    // The check still reports the typed fault after the library has arrived: the marks are
    // refreshed without touching the amount's state.
    EXPECT_EQ(vm.Pruefen().front(), "Die Menge bei Gan Cao ist keine Zahl.");
}

TEST(RezeptViewModel, EineUnberuehrteMengeBleibtGenauWieGelesen) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    vm.PositionenSetzen({Zeile("Gan Cao", "1.125"), Zeile("Fu Ling", "2.5"), Zeile("Bai Zhu", "0.333")});
    ASSERT_EQ(vm.Positionen().at(0)->mengeText(), QStringLiteral("1,13"));
    // The second line edited, the third edited and set back to what it showed.
    vm.Positionen().at(1)->setMengeText(QStringLiteral("3"));
    // An edit to 0,4 and back to 0,33, the text this line showed for 0.333. As the text is again
    // the one shown at first, the exact amount comes back. Parsing the text alone would give 0.33
    // here, and 1.13 for the untouched first line with 1.125, so each load and save could shift
    // amounts.
    vm.Positionen().at(2)->setMengeText(QStringLiteral("0,4"));
    vm.Positionen().at(2)->setMengeText(QStringLiteral("0,33"));
    const auto positionen = vm.Zusammenbauen().Positionen;
    ASSERT_EQ(positionen.size(), 3u);
    EXPECT_EQ(positionen[0].Menge, Dezimal::Parse("1.125"));
    EXPECT_EQ(positionen[1].Menge, Dezimal::Parse("3"));
    EXPECT_EQ(positionen[2].Menge, Dezimal::Parse("0.333"));
}

TEST(RezeptViewModel, TrefferWerdenZuZeilenUndDieFormRechnetUm) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    EXPECT_EQ(vm.Darreichungsform(), Form::Granulat);

    // A herb: one line with the library's granule amount; the search closes and the article shows.
    editor.Uebernehmen(Rezeptregal::Gancao);
    ASSERT_EQ(vm.Positionen().anzahl(), 1);
    // The amount comes from the library for the current dosage form: 1 for granules here, and 2
    // for the same herb after the switch to drops further down.
    EXPECT_EQ(vm.Positionen().at(0)->mengeText(), "1");
    EXPECT_FALSE(vm.Positionen().at(0)->warnung());
    EXPECT_TRUE(vm.suchtext().isEmpty());
    EXPECT_FALSE(vm.sucheOffen());
    ASSERT_TRUE(vm.Artikel());
    EXPECT_EQ(vm.Artikel()->DokumentId, Rezeptregal::Gancao);
    EXPECT_TRUE(vm.geaendert());

    // A formula: its lines with its name, and its reference; once more gives the hint.
    editor.Uebernehmen(Rezeptregal::Formel);
    // One single herb plus the formula's three lines. Lines from a formula carry its name, and the
    // formula itself is kept as a reference beside them, once, however many lines it brought.
    ASSERT_EQ(vm.Positionen().anzahl(), 4);
    ASSERT_EQ(vm.Rezepturen().size(), 1u);
    EXPECT_EQ(vm.Rezepturen()[0].DokumentId, Rezeptregal::Formel);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(vm.Positionen().at(i)->rezeptur().toStdString(), vm.Rezepturen()[0].Name);
    EXPECT_TRUE(vm.Positionen().at(2)->warnung()) << "Língzhī trägt Cave";
    EXPECT_TRUE(vm.Positionen().at(3)->warnung()) << "Gānjiāng trägt Cave ohne Text";
    editor.Uebernehmen(Rezeptregal::Formel);
    // The same formula a second time adds neither lines nor a second reference. The earlier hints
    // are replaced, so the list holds just this one.
    EXPECT_EQ(vm.Positionen().anzahl(), 4);
    ASSERT_EQ(vm.hinweise().size(), 1);
    EXPECT_TRUE(vm.hinweise()[0].endsWith(" steht schon im Rezept.")) << vm.hinweise()[0].toStdString();

    // An article the library gives only a reason for: that reason alone; the lines stay.
    editor.Uebernehmen(Rezeptregal::OhneDaten);
    EXPECT_EQ(vm.Positionen().anzahl(), 4);
    // The hint about the formula is gone: each taking starts its hints afresh, so an old text does
    // not stand beside a new cause.
    EXPECT_EQ(editor.Hinweise(), std::vector<std::string>{"Für diesen Eintrag gibt es keine Rezeptdaten."});
    EXPECT_FALSE(vm.sucheOffen());

    // Drops: the library's amounts, the conversion named first.
    const auto granulat = vm.AktuellePositionen();
    vm.setIstTropfen(true);
    EXPECT_EQ(vm.Darreichungsform(), Form::Tropfen);
    EXPECT_TRUE(vm.istTropfen());
    ASSERT_GE(vm.hinweise().size(), 1);
    EXPECT_EQ(vm.hinweise()[0], "Mengen für Tropfen aus der Bibliothek übernommen.");
    ASSERT_EQ(vm.Positionen().anzahl(), 4);
    EXPECT_EQ(vm.Positionen().at(0)->mengeText(), "2");
    EXPECT_NE(vm.AktuellePositionen(), granulat);
    // The form setters behave like radio buttons. Unchecking the active one changes nothing; the
    // form moves on when another is checked. If false had an effect, a binding that unchecks the
    // old button would pass through a form nobody chose.
    vm.setIstTropfen(false);
    EXPECT_EQ(vm.Darreichungsform(), Form::Tropfen);

    // Daily doses multiply the amounts per unit.
    EXPECT_FALSE(vm.Gesamt());
    vm.SetAnzahlTagesdosen(Dezimal(7));
    ASSERT_TRUE(vm.Gesamt());
    // The expected text is built by multiplying each line and then forming the sum. Multiplying an
    // already rounded sum could give another text.
    auto woche = vm.AktuellePositionen();
    for (auto& p : woche)
        if (p.Menge)
            p.Menge = *p.Menge * Dezimal(7);
    EXPECT_EQ(*vm.Gesamt(), "7 Tagesdosen: " + *Kern::Dokumente::RezeptText::Summe(woche));
    QSignalSpy anzahl(&vm, &RezeptViewModel::anzahlTagesdosenChanged);
    vm.SetAnzahlTagesdosen(Dezimal::Parse("7.0"));
    // 7.0 and 7 are equal by value, so no change is signalled. A signal for a mere difference in
    // notation would mark the editor's state as changed for nothing.
    EXPECT_EQ(anzahl.count(), 0);
    // Zero daily doses give no total, the same as no number. The empty QVariant is the null a QML
    // field can pass for a cleared input, and it unsets the number.
    vm.setAnzahlTagesdosenWert(0);
    EXPECT_FALSE(vm.Gesamt());
    vm.setAnzahlTagesdosenWert(QVariant());
    EXPECT_FALSE(vm.AnzahlTagesdosen());

    // Removing one line of the formula keeps its reference; removing its last drops it.
    vm.Positionen().at(1)->entfernenCommand()->execute();
    // The formula's lines sit at 1 to 3, and the later ones move up after each removal, so index 1
    // is used three times. Its reference stays while at least one line is left and goes with the
    // last; the single herb at 0 does not keep it alive.
    EXPECT_EQ(vm.Rezepturen().size(), 1u);
    vm.Positionen().at(1)->entfernenCommand()->execute();
    vm.Positionen().at(1)->entfernenCommand()->execute();
    EXPECT_TRUE(vm.Rezepturen().empty());
    EXPECT_EQ(editor.Namen().size(), 1u);
}

TEST(RezeptViewModel, FormwechselOhneZeilenRechnetNichtsUm) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    vm.setIstRohdroge(true);
    EXPECT_EQ(vm.Darreichungsform(), Form::Rohdroge);
    // With no line there is no amount to convert, so the form changes silently; the conversion
    // hint would claim something that did not happen.
    EXPECT_TRUE(vm.hinweise().isEmpty());
    EXPECT_TRUE(vm.keinePositionen());
}

TEST(RezeptViewModel, TextbausteineKommenInDenEinnahmehinweis) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    struct Fall {
        const char* vorher;
        const char* nachher;
    };
    // Blanks and line breaks at the end of the note are cut before the snippet goes on a new line
    // of its own. A note made of nothing else counts as empty, so the snippet then stands first
    // without a leading break.
    for (const auto& fall : std::vector<Fall>{{"", "Nach dem Essen"},
                                              {"  \n", "Nach dem Essen"},
                                              {"Morgens\n\n  ", "Morgens\nNach dem Essen"},
                                              {"Morgens", "Morgens\nNach dem Essen"}}) {
        vm.setEinnahmehinweis(QString::fromUtf8(fall.vorher));
        Textbaustein baustein;
        baustein.Text = "Nach dem Essen";
        vm.TextbausteinEinfuegen(baustein);
        EXPECT_EQ(vm.einnahmehinweis().toStdString(), fall.nachher);
    }
    // An empty selection in the snippet list arrives as no value and leaves the note as it is.
    vm.TextbausteinEinfuegen(std::nullopt);
    EXPECT_EQ(vm.einnahmehinweis(), "Morgens\nNach dem Essen");
}

// ---- faults of the described behaviour, mended ------------------------------------------------------------

TEST(RezeptViewModel, EinFehlgeschlagenerBibliotheksstartSagtWarumUndDieVorlageKommtTrotzdem) {
    Editor editor(false);
    // The library start fails with a reason, which the banner repeats in brackets. The same
    // failure with a database is covered further down, where the load waits for the library and
    // the template does arrive.
    editor.bibliothek->startFehler = true;
    Rezept vorlage;
    vorlage.Datum = 2025y / March / 5d;
    vorlage.Darreichungsform = Form::Granulat;
    vorlage.Positionen = {Zeile("Gāncǎo", "1", Rezeptregal::Gancao)};
    auto& vm = editor.Oeffnen(Auftrag(), vorlage);
    // Without a database the run does not wait for the library, so the banner may come after it.
    const auto meldung =
        QStringLiteral("Die Bibliothek ließ sich nicht starten (Datenträger nicht lesbar). Ohne "
                       "Bibliothek lässt sich kein Rezept schreiben.");
    EXPECT_TRUE(warten([&] { return vm.Bibliotheksmeldung() == meldung; }, 10000))
        << vm.Bibliotheksmeldung().value_or(QString()).toStdString();
    // Without a database the run ends before the template, as for any editor without one.
    EXPECT_TRUE(vm.keinePositionen());
}

TEST(RezeptViewModel, NachDemEndeDesEditorsKommtNichtsMehrAn) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    // Holds the first editor's search inside the library, so its answer comes back after the view
    // model has gone. Three ways back are open in all: that answer, the second editor's running
    // pause and the library's change event.
    editor.bibliothek->sucheHalten = true;
    vm.setSuchtext("gan");
    ASSERT_TRUE(warten([&] { return editor.bibliothek->suchen.load() == 1; }, 10000));
    // A second editor's wait is still running when it goes.
    auto zweiter = std::make_unique<RezeptViewModel>(
        editor.umgebung, Auftrag(), Kern::Dokumente::DokumentArten::Standard(), editor.dialoge, [] {},
        std::nullopt, false);
    zweiter->setSuchtext("gan");
    zweiter.reset();
    editor.vm.reset();
    // Raised after both editors have been destroyed, so a subscription that outlived them would
    // call into freed memory. The held search is released next, and the wait gives late deliveries
    // and the second pause time to arrive. The count of 1 shows that the second editor did not
    // search any more.
    editor.bibliothek->Geaendert().Ausloesen();
    editor.bibliothek->Loslassen();
    QTest::qWait(3 * RezeptViewModel::Suchpause);
    EXPECT_EQ(editor.bibliothek->suchen.load(), 1);
}

// ---- with the practice database
// ----------------------------------------------------------------------------

TEST(RezeptViewModel, EinNeuesRezeptLaedtBehandlerFruehereFavoritenUndTextbausteine) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    auto& db = *editor.db;
    Behandler erster;
    erster.Name = "Dr. Anna Berger";
    erster = db.Behandler().Speichern(erster, {});
    Behandler zweiter;
    zweiter.Name = "Dr. Lena Roth";
    zweiter.Standard = true;
    zweiter = db.Behandler().Speichern(zweiter, {});
    // Two more than the list shows, to make the cut visible. The list holds the newest first, so
    // the card on top belongs to day 51 after 1 January, which is 21 February 2024.
    for (int i = 0; i < 52; ++i)
        Gespeichert(db, sys_days(2024y / January / 1d) + days(i), Velmora::Core::TimeOfDay(9, 0, 0),
                    {Zeile("Gāncǎo", "1")});
    auto papierkorb =
        Gespeichert(db, 2025y / June / 1d, Velmora::Core::TimeOfDay(9, 0, 0), {Zeile("Alt", "1")});
    // Its date is later than all the others, so it would head the list if the recycle bin were not
    // filtered out.
    db.Rezepte().InPapierkorb(*papierkorb.Id, {});
    Favorit favorit;
    favorit.Bezeichnung = "Erkältung";
    favorit.Positionen = {Zeile("Gāncǎo", "1")};
    db.Favoriten().Speichern(favorit, {});
    Textbaustein baustein;
    baustein.Text = "Nach dem Essen";
    db.Textbausteine().Speichern(baustein, {});
    auto einstellungen = db.Einstellungen().Laden({});
    // The practice's own default form, different from the granules an editor without a database
    // starts with, so the expectation below can only come from the loaded settings.
    einstellungen.StandardDarreichungsform = Form::Tropfen;
    db.Einstellungen().Speichern(einstellungen, {});

    auto& vm = editor.Oeffnen();
    EXPECT_FALSE(vm.laedt());
    EXPECT_FALSE(vm.hatDatenbankmeldung()) << vm.datenbankmeldungText().toStdString();
    EXPECT_EQ(vm.BehandlerListe().size(), 2u);
    EXPECT_EQ(vm.AusgewaehlterBehandler(), zweiter) << "Standard vor dem ersten";
    EXPECT_EQ(vm.Darreichungsform(), Form::Tropfen);
    ASSERT_EQ(vm.Fruehere().anzahl(), 50);
    EXPECT_EQ(vm.Fruehere().at(0)->Titel(), Velmora::Core::GermanFormat::WeekdayLongDate(
                                                year_month_day(sys_days(2024y / January / 1d) + days(51))));
    EXPECT_EQ(vm.Favoriten().anzahl(), 1);
    EXPECT_EQ(vm.Textbausteine().anzahl(), 1);
    // Defaults filled in while loading, here practitioner and dosage form, are not the user's
    // input and do not count as changes; otherwise each freshly opened editor would ask before
    // closing.
    EXPECT_FALSE(vm.geaendert());
    EXPECT_FALSE(vm.ohneBehandler());
    EXPECT_TRUE(vm.kannSpeichern());
    vm.schliessenPruefen();
    EXPECT_EQ(editor.geschlossen, 1);
    EXPECT_TRUE(editor.dialoge.aufrufe.empty());

    // A card of an earlier prescription adds its lines.
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    // The card used is the stored favourite. Its one line arrives as a line of the editor, and
    // taking it counts as a change.
    vm.Favoriten().at(0)->uebernehmenCommand()->execute();
    EXPECT_EQ(editor.Namen(), std::vector<std::string>{"Gāncǎo"});
    EXPECT_TRUE(vm.geaendert());
}

TEST(RezeptViewModel, DieBehandlerwahlFolgtPraxisStandardUndReihenfolge) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    struct Fall {
        const char* name;
        std::vector<std::pair<const char*, bool>> behandler;
        std::optional<int> praxisStandard;
        std::optional<const char*> gewaehlt;
    };
    // The order of precedence, weakest last: the practitioner named in the practice settings, then
    // the one flagged as standard, then the first in the list. In the last row the setting points
    // at index 2 and wins over the flagged one at index 1. An empty list chooses nobody and raises
    // the flag for a missing practitioner.
    for (const auto& fall : std::vector<Fall>{
             {"keiner", {}, std::nullopt, std::nullopt},
             {"einer ohne Standard", {{"Dr. Berger", false}}, std::nullopt, "Dr. Berger"},
             {"markierter vor erstem", {{"Dr. Berger", false}, {"Dr. Roth", true}}, std::nullopt, "Dr. Roth"},
             {"Praxis vor markiertem",
              {{"Dr. Berger", false}, {"Dr. Roth", true}, {"Dr. Wolf", false}},
              2,
              "Dr. Wolf"},
         }) {
        // One database serves all rows, so practitioners and settings are cleared before each. A
        // default left from an earlier row would otherwise point at an Id that no longer exists.
        editor.db->Behandler().Sammlung().Verwerfen({});
        editor.db->Einstellungen().Speichern({}, {});
        std::vector<Behandler> gespeichert;
        for (const auto& [name, standard] : fall.behandler) {
            Behandler b;
            b.Name = name;
            b.Standard = standard;
            gespeichert.push_back(editor.db->Behandler().Speichern(b, {}));
        }
        // The row holds an index rather than an Id, because the Ids are known only once the
        // practitioners have been saved.
        if (fall.praxisStandard) {
            auto einstellungen = editor.db->Einstellungen().Laden({});
            einstellungen.StandardBehandlerId =
                gespeichert.at(static_cast<std::size_t>(*fall.praxisStandard)).Id;
            editor.db->Einstellungen().Speichern(einstellungen, {});
        }
        auto& vm = editor.Oeffnen();
        EXPECT_EQ(vm.AusgewaehlterBehandler() ? std::optional(vm.AusgewaehlterBehandler()->Name)
                                              : std::nullopt,
                  fall.gewaehlt ? std::optional<std::string>(*fall.gewaehlt) : std::nullopt)
            << fall.name;
        EXPECT_EQ(vm.ohneBehandler(), fall.behandler.empty()) << fall.name;
        EXPECT_FALSE(vm.geaendert()) << fall.name;
    }
}

/// A practitioner stored in the practice's database, flagged as its default when asked.
Behandler GespeicherterBehandler(Kern::Datenbank::Datenbank& db, const char* name, bool standard = false) {
    Behandler behandler;
    behandler.Name = name;
    behandler.Standard = standard;
    return db.Behandler().Speichern(behandler, {});
}

TEST(RezeptViewModel, Ein6311AufrufOeffnetDasGespeicherteRezept) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    const auto behandler = GespeicherterBehandler(*editor.db, "Dr. Anna Berger");
    // Flagged as standard on purpose: the opened prescription names the other practitioner, and
    // the stored choice has to win over the default that a new prescription would get.
    GespeicherterBehandler(*editor.db, "Dr. Lena Roth", true);
    Rezept rezept;
    rezept.Patient = Erika();
    rezept.Datum = 2025y / March / 5d;
    rezept.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    rezept.Darreichungsform = Form::Rohdroge;
    rezept.BehandlerId = behandler.Id;
    rezept.Positionen = {Zeile("Gāncǎo", "12.5", Rezeptregal::Gancao), Zeile("Frei", nullptr)};
    rezept.AnzahlTagesdosen = 7;
    rezept.Einnahmehinweis = "Morgens";
    rezept = editor.db->Rezepte().Speichern(rezept, std::string("Empfang"), {});
    Gespeichert(*editor.db, 2025y / January / 2d, Velmora::Core::TimeOfDay(8, 0, 0), {Zeile("Früher", "1")});

    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    // The request finds the prescription by patient, date and time. The raw time has six digits
    // here and four in the tests further down, and both match 14:07.
    auftrag.UhrzeitRoh = "140700";
    auto& vm = editor.Oeffnen(auftrag);
    // Compared with a fresh load from the database: opening must not alter the stored record, or
    // an untouched editor would count as changed and ask before closing.
    EXPECT_EQ(vm.Rezept(), editor.db->Rezepte().Laden(*rezept.Id, {}));
    EXPECT_EQ(vm.datumText(), "5. März 2025");
    EXPECT_EQ(vm.Darreichungsform(), Form::Rohdroge);
    ASSERT_EQ(vm.Positionen().anzahl(), 2);
    EXPECT_EQ(vm.Positionen().at(0)->mengeText(), "12,5");
    EXPECT_EQ(vm.AnzahlTagesdosen(), Dezimal(7));
    EXPECT_EQ(vm.einnahmehinweis(), "Morgens");
    EXPECT_EQ(vm.AusgewaehlterBehandler(), behandler);
    EXPECT_FALSE(vm.geaendert());
    EXPECT_TRUE(vm.hinweise().isEmpty());
    ASSERT_EQ(vm.Fruehere().anzahl(), 1) << "das offene Rezept steht nicht unter den früheren";
    EXPECT_EQ(vm.Fruehere().at(0)->Titel(), "Donnerstag, 2. Januar 2025");
    // The stored amounts stay; only the lines learn their caution mark.
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    EXPECT_EQ(vm.AktuellePositionen(), vm.Rezept().Positionen);
    EXPECT_FALSE(vm.geaendert());
}

TEST(RezeptViewModel, EinGeloeschterBehandlerBleibtDemGespeichertenRezept) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    const auto behandler = GespeicherterBehandler(*editor.db, "Dr. Anna Berger");
    const auto standard = GespeicherterBehandler(*editor.db, "Dr. Lena Roth", true);
    Rezept rezept;
    rezept.Patient = Erika();
    rezept.Datum = 2025y / March / 5d;
    rezept.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    rezept.BehandlerId = behandler.Id;
    rezept.BehandlerName = behandler.Name;
    rezept.Positionen = {Zeile("Gan Cao", "6")};
    rezept = editor.db->Rezepte().Speichern(rezept, std::string("Empfang"), {});
    Kern::Datenbank::BsonDokument filter;
    Kern::Datenbank::BsonHilfen::Mit(filter, "_id", Kern::Datenbank::BsonHilfen::KennungWert(*behandler.Id));
    // Removed directly from the collection, so the practitioner is really gone while the
    // prescription still carries both Id and name. That stored name is what the editor can show.
    editor.db->Behandler().Sammlung().LoeschenEins(filter, {});
    ASSERT_EQ(editor.db->Behandler().Alle({}), std::vector<Behandler>{standard});

    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    auftrag.UhrzeitRoh = "140700";
    auto& vm = editor.Oeffnen(auftrag);
    ASSERT_TRUE(vm.AusgewaehlterBehandler());
    EXPECT_EQ(vm.AusgewaehlterBehandler()->Id, behandler.Id);
    EXPECT_EQ(vm.AusgewaehlterBehandler()->Name, "Dr. Anna Berger");
    EXPECT_FALSE(vm.geaendert());
    // The list for the view has an extra row for the deleted practitioner, marked as such, while
    // BehandlerListe holds only those that exist. Without the extra row the selection would have
    // nothing to point at, and falling back to the standard would silently change who prescribed.
    ASSERT_EQ(vm.behandlerListe()->anzahl(), 2);
    auto* zeile = qobject_cast<ViewModels::BehandlerZeile*>(vm.ausgewaehlterBehandlerZeile());
    ASSERT_NE(zeile, nullptr);
    EXPECT_EQ(zeile->name(), QStringLiteral("Dr. Anna Berger (gelöscht)"));
    EXPECT_TRUE(zeile->geloescht());
    EXPECT_EQ(vm.BehandlerListe(), std::vector<Behandler>{standard});

    // A later save keeps it; the user may still pick another.
    vm.setEinnahmehinweis(QStringLiteral("Warm"));
    const auto gespeichert = Sichern(vm);
    ASSERT_TRUE(gespeichert);
    // Saving an unrelated edit keeps Id and name. Another practitioner is taken over only when the
    // user picks one.
    EXPECT_EQ(gespeichert->BehandlerId, behandler.Id);
    EXPECT_EQ(gespeichert->BehandlerName, "Dr. Anna Berger");
    vm.SetAusgewaehlterBehandler(standard);
    EXPECT_EQ(vm.Zusammenbauen().BehandlerId, standard.Id);
}

TEST(RezeptViewModel, Ein6311AufrufOhneGespeichertesRezeptBeginntEinNeues) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    auftrag.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    auftrag.UhrzeitRoh = "1407";
    auto& vm = editor.Oeffnen(auftrag);
    // A request for a prescription that is not stored is no error: the editor opens empty with a
    // hint naming date and time. It has no Id and no changes, so a later save creates a new record
    // and closing at once asks nothing.
    EXPECT_EQ(editor.Hinweise(),
              std::vector<std::string>{"Das Rezept vom 05.03.2025, 14:07 Uhr gibt es in Ordavin "
                                       "nicht. Sie können hier ein neues schreiben."});
    EXPECT_TRUE(vm.keinePositionen());
    EXPECT_FALSE(vm.Rezept().Id);
    EXPECT_FALSE(vm.geaendert());
}

TEST(RezeptViewModel, EinAltrezeptLaesstSichNurAnsehen) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Rezept alt;
    alt.Patient = Erika();
    alt.Herkunft = Kern::Modell::RezeptHerkunft::Altversion;
    alt.Datum = 2025y / March / 5d;
    alt.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    alt.AltText = "Gancao 6 g";
    alt = editor.db->Rezepte().Speichern(alt, std::string("Empfang"), {});
    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    auftrag.UhrzeitRoh = "1407";
    auto& vm = editor.Oeffnen(auftrag);
    EXPECT_EQ(vm.Alttext(), QStringLiteral("Gancao 6 g"));
    EXPECT_TRUE(vm.istAltrezept());
    // Editing and saving are locked for a legacy prescription, but finishing stays possible, since
    // the user still has to get out of the view. The lock also holds for library hits: the taking
    // at the end adds no line.
    EXPECT_FALSE(vm.kannBearbeiten());
    EXPECT_FALSE(vm.kannSpeichern());
    EXPECT_TRUE(vm.kannAbschliessen());
    EXPECT_EQ(editor.Hinweise(),
              std::vector<std::string>{"Dieses Rezept stammt aus Sorvenic und lässt sich nur ansehen."});
    EXPECT_FALSE(vm.geaendert());
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    editor.Uebernehmen(Rezeptregal::Gancao);
    EXPECT_TRUE(vm.keinePositionen());
}

TEST(RezeptViewModel, ErneutVersuchenBehaeltUngespeicherteEingaben) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Rezept rezept;
    rezept.Patient = Erika();
    rezept.Datum = 2025y / March / 5d;
    rezept.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
    rezept.Positionen = {Zeile("Gespeichert", "1")};
    editor.db->Rezepte().Speichern(rezept, std::string("Empfang"), {});
    auto auftrag = Auftrag(Kern::Gdt::GdtSatzart::UntersuchungZeigen);
    auftrag.Datum = 2025y / March / 5d;
    auftrag.UhrzeitRoh = "1407";
    auto& vm = editor.Oeffnen(auftrag);
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    ASSERT_EQ(editor.Namen(), std::vector<std::string>{"Gespeichert"});

    // Unchanged, a retry opens the stored prescription again.
    auto* befehl = vm.ErneutVersuchenCommand();
    // Reloads while nothing has been edited, so the stored lines are read again; that must neither
    // double them nor leave a hint.
    befehl->execute();
    ASSERT_TRUE(warten([&] { return !befehl->running(); }, 20000));
    EXPECT_EQ(editor.Namen(), std::vector<std::string>{"Gespeichert"});
    EXPECT_TRUE(vm.hinweise().isEmpty());

    editor.Uebernehmen(Rezeptregal::Gancao);
    vm.Positionen().at(0)->setMengeText("3");
    ASSERT_TRUE(vm.geaendert());
    // Taken before the retry, because a plain reload would replace these lines by the stored ones.
    // With unsaved changes the retry renews the connection data but keeps the lines, stays changed
    // and says so in one hint.
    const auto eingaben = vm.AktuellePositionen();
    befehl->execute();
    ASSERT_TRUE(warten([&] { return !befehl->running(); }, 20000));
    EXPECT_EQ(vm.AktuellePositionen(), eingaben);
    EXPECT_TRUE(vm.geaendert());
    EXPECT_EQ(editor.Hinweise(), std::vector<std::string>{RezeptViewModel::EingabenErhalten.toStdString()});
}

TEST(RezeptViewModel, EineVorlageKommtNachDemLadenUndZaehltAlsAenderung) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Rezept vorlage;
    vorlage.Patient = Erika();
    vorlage.Datum = 2025y / March / 5d;
    vorlage.Darreichungsform = Form::Tropfen;
    vorlage.Positionen = {Zeile("Gāncǎo", "2", Rezeptregal::Gancao)};
    vorlage.Einnahmehinweis = "Abends";
    vorlage.AnzahlTagesdosen = 14;
    auto& vm = editor.Oeffnen(Auftrag(), vorlage);
    // The template's form is not adopted: the editor keeps the form it starts with and converts
    // the lines. The 2 for drops becomes the library's 1 for granules, and the second hint tells
    // the user about it.
    EXPECT_EQ(vm.Darreichungsform(), Form::Granulat);
    const auto hinweise = editor.Hinweise();
    ASSERT_GE(hinweise.size(), 2u);
    EXPECT_EQ(hinweise[0], "Übernommen aus dem Rezept vom 05.03.2025. Bitte prüfen und speichern.");
    EXPECT_EQ(hinweise[1], "Die Vorlage war für Tropfen; die Mengen für Granulat kommen aus der Bibliothek.");
    ASSERT_EQ(vm.Positionen().anzahl(), 1);
    EXPECT_EQ(vm.Positionen().at(0)->mengeText(), "1");
    EXPECT_EQ(vm.einnahmehinweis(), "Abends");
    EXPECT_EQ(vm.AnzahlTagesdosen(), Dezimal(14));
    // Unlike loaded defaults, a template's content is not stored anywhere as this prescription, so
    // closing has to ask. The template itself is used up once its lines are in.
    EXPECT_TRUE(vm.geaendert());
    EXPECT_FALSE(vm.Vorlage());

    // A template of no dosage form converts nothing; note and daily doses already set stay.
    auto ohneForm = vorlage;
    // With an unknown form there is nothing to convert from, so the 5 stays. The lines are
    // appended, while the note and the daily doses fill empty fields only: "Abends" and 14 stay,
    // and the second template's "Morgens" and 3 are ignored.
    ohneForm.Darreichungsform = Form::Unbekannt;
    ohneForm.Positionen = {Zeile("Frei", "5")};
    ohneForm.Einnahmehinweis = "Morgens";
    ohneForm.AnzahlTagesdosen = 3;
    vm.Uebernehmen(ohneForm);
    EXPECT_EQ(editor.Namen(), (std::vector<std::string>{"Gāncǎo", "Frei"}));
    EXPECT_EQ(vm.Positionen().at(1)->mengeText(), "5");
    EXPECT_TRUE(vm.hinweise().isEmpty() || !vm.hinweise()[0].startsWith("Die Vorlage war für"));
    EXPECT_EQ(vm.einnahmehinweis(), "Abends");
    EXPECT_EQ(vm.AnzahlTagesdosen(), Dezimal(14));
}

TEST(RezeptViewModel, AlsNeuesRezeptKommtJedeZeileMitRezepturUndMengeUndBeideHinweise) {
    ORDAVIN_BRAUCHT_MONGO();
    // The original: a single herb that the formula holds as well, the formula, and both notes.
    Editor original(true);
    auto& erstes = original.Oeffnen();
    ASSERT_TRUE(warten([&] { return !erstes.hatBibliotheksmeldung(); }, 10000));
    original.Uebernehmen(Rezeptregal::Gancao);
    original.Uebernehmen(Rezeptregal::Formel);
    ASSERT_GT(erstes.Positionen().anzahl(), 1);
    Rezept vorlage;
    vorlage.Patient = Erika();
    vorlage.Datum = 2025y / March / 5d;
    vorlage.Darreichungsform = erstes.Darreichungsform();
    vorlage.Positionen = erstes.AktuellePositionen();
    vorlage.Rezepturen = erstes.Rezepturen();
    vorlage.Einnahmehinweis = "Zweimal täglich";
    vorlage.Zubereitungshinweis = "30 Minuten kochen";
    // The same herb occurs as a single line and inside the formula. Merging by document Id when
    // copying would lose one of the two amounts, so the count makes sure the case is really
    // present.
    const auto doppelt = std::count_if(vorlage.Positionen.begin(), vorlage.Positionen.end(),
                                       [](const auto& p) { return p.DokumentId == Rezeptregal::Gancao; });
    ASSERT_EQ(doppelt, 2) << "single and in the formula";

    Editor kopie(true);
    auto& vm = kopie.Oeffnen(Auftrag(), vorlage);
    // The form is the same on both sides, so lines, amounts and formula names must come across
    // unchanged. The single hint at the end confirms it: a conversion would have added a second
    // one.
    EXPECT_EQ(vm.AktuellePositionen(), vorlage.Positionen);
    EXPECT_EQ(vm.Rezepturen(), vorlage.Rezepturen);
    EXPECT_EQ(vm.einnahmehinweis(), "Zweimal täglich");
    EXPECT_EQ(vm.zubereitungshinweis(), "30 Minuten kochen");
    EXPECT_EQ(kopie.Hinweise(), std::vector<std::string>{
                                    "Übernommen aus dem Rezept vom 05.03.2025. Bitte prüfen und speichern."});
}

TEST(RezeptViewModel, OhneBibliothekNenntDieVorlageWasNichtUmgerechnetWurde) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    editor.bibliothek->startFehler = true;
    Rezept vorlage;
    vorlage.Patient = Erika();
    vorlage.Datum = 2025y / March / 5d;
    vorlage.Darreichungsform = Form::Tropfen;
    vorlage.Positionen = {Zeile("Gāncǎo", "2", Rezeptregal::Gancao)};
    auto& vm = editor.Oeffnen(Auftrag(), vorlage);
    // No waiting is needed here. With a database the load waits for the library's start, failed or
    // not, before it takes the template, so the banner already stands when the editor has opened.
    EXPECT_TRUE(vm.Bibliotheksmeldung()->startsWith(
        "Die Bibliothek ließ sich nicht starten (Datenträger nicht lesbar)."))
        << vm.bibliotheksmeldungText().toStdString();
    EXPECT_EQ(editor.Namen(), std::vector<std::string>{"Gāncǎo"});
    const auto hinweise = editor.Hinweise();
    ASSERT_GE(hinweise.size(), 2u);
    EXPECT_EQ(hinweise[0], "Übernommen aus dem Rezept vom 05.03.2025. Bitte prüfen und speichern.");
    // Without the library the lines still arrive, but with the amounts meant for drops. The hint
    // therefore names both forms and the reason, so that nobody takes the 2 for a granule amount.
    EXPECT_EQ(hinweise[1], "Die Vorlage war für Tropfen; die Mengen für Granulat ließen sich nicht aus der "
                           "Bibliothek holen (Datenträger nicht lesbar). Bitte die Mengen selbst prüfen.");
    EXPECT_TRUE(vm.geaendert());
}

TEST(RezeptViewModel, FavoritUndTextbausteinWerdenGespeichertOderSagenWarumNicht) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    editor.Uebernehmen(Rezeptregal::Formel);
    vm.setEinnahmehinweis("  Zweimal täglich ");

    // One canned answer for the name prompt. The first save uses it up, so the second finds none,
    // which the editor sees as a cancelled prompt.
    editor.dialoge.texte = {QStringLiteral("Mein Favorit")};
    auto* favorit = vm.AlsFavoritSpeichernCommand();
    favorit->execute();
    ASSERT_TRUE(warten([&] { return !favorit->running(); }, 15000));
    ASSERT_EQ(editor.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(editor.dialoge.aufrufe[0].titel, "Als Favorit speichern");
    // The probe puts the suggested name in square brackets after the question. The suggestion is
    // the name of the formula in the prescription.
    EXPECT_EQ(editor.dialoge.aufrufe[0].text.toStdString(),
              "Unter welchem Namen soll das Rezept bei den Favoriten stehen? [" + vm.Rezepturen()[0].Name +
                  "]");
    ASSERT_EQ(vm.Favoriten().anzahl(), 1);
    EXPECT_FALSE(vm.keineFavoriten());
    EXPECT_EQ(editor.Hinweise(), std::vector<std::string>{"„Mein Favorit“ steht jetzt bei den Favoriten."});
    const auto favoriten = editor.db->Favoriten().Alle({});
    ASSERT_EQ(favoriten.size(), 1u);
    // Compared with what the editor shows: lines and formula references are stored as they are,
    // while the note is trimmed.
    EXPECT_EQ(favoriten[0].Positionen, vm.AktuellePositionen());
    EXPECT_EQ(favoriten[0].Rezepturen, vm.Rezepturen());
    EXPECT_EQ(favoriten[0].Einnahmehinweis, "Zweimal täglich");
    EXPECT_EQ(favoriten[0].Darreichungsform, Form::Granulat);

    // Cancelling the name stores nothing.
    favorit->execute();
    ASSERT_TRUE(warten([&] { return !favorit->running(); }, 15000));
    EXPECT_EQ(vm.Favoriten().anzahl(), 1);

    auto* baustein = vm.AlsTextbausteinMerkenCommand();
    baustein->execute();
    ASSERT_TRUE(warten([&] { return !baustein->running(); }, 15000));
    ASSERT_EQ(vm.Textbausteine().anzahl(), 1);
    // The list entry carries an Id, so it is the stored snippet that was added and not the text
    // typed in the editor.
    EXPECT_TRUE(vm.Textbausteine().at(0)->satz().Id);
    EXPECT_EQ(vm.Textbausteine().at(0)->satz().Text, "Zweimal täglich");
    EXPECT_EQ(editor.Hinweise(),
              std::vector<std::string>{"Der Einnahmehinweis steht jetzt bei den Textbausteinen."});
}

TEST(RezeptViewModel, FavoritUndTextbausteinOhneErreichbareDatenbankSagenWarumNicht) {
    Editor editor(false, true, GeschlosseneDatenbank());
    auto& vm = editor.Oeffnen();
    EXPECT_TRUE(vm.Datenbankmeldung()->endsWith(RezeptViewModel::SpeichernErstWieder))
        << vm.datenbankmeldungText().toStdString();
    ASSERT_TRUE(warten([&] { return !vm.hatBibliotheksmeldung(); }, 10000));
    editor.Uebernehmen(Rezeptregal::Gancao);
    vm.setEinnahmehinweis("Zweimal täglich");
    vm.HinweiseSchliessen();
    // Opening without a reachable database may already have recorded calls; clearing them lets the
    // indices below start at the favourite's prompt.
    editor.dialoge.aufrufe.clear();

    editor.dialoge.texte = {QStringLiteral("Mein Favorit")};
    auto* favorit = vm.AlsFavoritSpeichernCommand();
    favorit->execute();
    // The longer limit leaves room for the connection attempt to give up; the command stays
    // running until then.
    ASSERT_TRUE(warten([&] { return !favorit->running(); }, 40000));
    auto* baustein = vm.AlsTextbausteinMerkenCommand();
    baustein->execute();
    ASSERT_TRUE(warten([&] { return !baustein->running(); }, 40000));

    // The prompt for the name, then one message box for each of the two failed saves. The prompt
    // comes before the database is tried, so the user is asked even though the save then fails.
    ASSERT_EQ(editor.dialoge.aufrufe.size(), 3u);
    EXPECT_EQ(editor.dialoge.aufrufe[1].art, "Melden");
    EXPECT_EQ(editor.dialoge.aufrufe[1].titel, "Favorit nicht gespeichert");
    EXPECT_TRUE(editor.dialoge.aufrufe[1].text.startsWith("Der Favorit ließ sich nicht speichern ("));
    EXPECT_TRUE(editor.dialoge.aufrufe[1].text.endsWith(
        "). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
    EXPECT_EQ(editor.dialoge.aufrufe[2].titel, "Textbaustein nicht gespeichert");
    EXPECT_TRUE(editor.dialoge.aufrufe[2].text.startsWith("Der Textbaustein ließ sich nicht speichern ("));
    // The lists are extended only after a successful save; an entry shown too early would look
    // stored.
    EXPECT_EQ(vm.Favoriten().anzahl(), 0);
    EXPECT_EQ(vm.Textbausteine().anzahl(), 0);
    EXPECT_TRUE(vm.hinweise().isEmpty());
}

TEST(RezeptViewModel, BehandlerWerdenImDialogAngelegtUndBearbeitet) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(vm.ohneBehandler());

    // The practice's first practitioner becomes its standard and the chosen one.
    editor.dialoge.name = QStringLiteral("Dr. Anna Berger");
    auto* anlegen = vm.BehandlerAnlegenCommand();
    anlegen->execute();
    ASSERT_TRUE(warten([&] { return !anlegen->running(); }, 20000));
    ASSERT_EQ(vm.BehandlerListe().size(), 1u);
    const auto berger = vm.BehandlerListe()[0];
    // The first practitioner becomes the standard without being asked, so the next prescription
    // finds a default. The second one, added further down, is chosen in this editor but leaves the
    // standard where it is.
    EXPECT_TRUE(berger.Standard);
    EXPECT_EQ(vm.AusgewaehlterBehandler(), berger);
    EXPECT_FALSE(vm.ohneBehandler());
    EXPECT_EQ(vm.ausgewaehlterBehandlerZeile(), vm.behandlerListe()->objekt(0));

    // Editing the chosen one replaces it in the list and keeps it chosen.
    editor.dialoge.name = QStringLiteral("Dr. Anna Berger-Roth");
    auto* bearbeiten = vm.BehandlerBearbeitenCommand();
    bearbeiten->execute();
    ASSERT_TRUE(warten([&] { return !bearbeiten->running(); }, 20000));
    ASSERT_EQ(vm.BehandlerListe().size(), 1u);
    // The same Id shows that the edit replaced the entry. Were it appended, the old name would
    // remain beside the new one.
    EXPECT_EQ(vm.BehandlerListe()[0].Id, berger.Id);
    EXPECT_EQ(vm.AusgewaehlterBehandler()->Name, "Dr. Anna Berger-Roth");

    // A new one while another is chosen is appended and chosen.
    editor.dialoge.name = QStringLiteral("Dr. Lena Roth");
    anlegen->execute();
    ASSERT_TRUE(warten([&] { return !anlegen->running(); }, 20000));
    ASSERT_EQ(vm.BehandlerListe().size(), 2u);
    EXPECT_EQ(vm.AusgewaehlterBehandler()->Name, "Dr. Lena Roth");
    EXPECT_FALSE(vm.BehandlerListe()[1].Standard);
    EXPECT_EQ(editor.db->Behandler().Alle({}).size(), 2u);

    // A dialog that fails ends in a message box, not in the event loop.
    editor.dialoge.fehlschlagen = true;
    editor.dialoge.aufrufe.clear();
    anlegen->execute();
    ASSERT_TRUE(warten([&] { return !anlegen->running(); }, 20000));
    ASSERT_EQ(editor.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(editor.dialoge.aufrufe[0].art, "Melden");
    EXPECT_EQ(editor.dialoge.aufrufe[0].text, "Kein Fenster für den Dialog.");
    EXPECT_EQ(vm.BehandlerListe().size(), 2u);
}

TEST(RezeptViewModel, OhneDatenbankOeffnetKeinBehandlerdialog) {
    Editor editor(false);
    auto& vm = editor.Oeffnen();
    auto* anlegen = vm.BehandlerAnlegenCommand();
    anlegen->execute();
    ASSERT_TRUE(warten([&] { return !anlegen->running(); }, 20000));
    // There is no note to store here and no database either, so this command ends without a prompt
    // or message as well.
    vm.AlsTextbausteinMerkenCommand()->execute();
    EXPECT_EQ(editor.dialoge.fenster, 0);
    EXPECT_TRUE(vm.BehandlerListe().empty());
    EXPECT_TRUE(editor.dialoge.aufrufe.empty());
}

} // namespace

// ---- checking, saving and closing -----------------------------------------------------------------------

TEST(RezeptViewModel, ZusammenbauenMachtAusDenTagesdosenEineGanzeZahl) {
    Editor editor(false);
    auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
    struct Fall {
        std::optional<const char*> eingabe;
        std::optional<std::int32_t> gespeichert;
        bool zuGross;
    };
    // The number typed may have decimals, but a 32-bit whole number is stored, and decimals are
    // cut, not rounded. 7.9 becomes 7; 0.9 becomes 0, which is stored as no number. The limit is
    // tested after cutting: 2147483647.99 still fits, 2147483648 does not and is reported by the
    // check rather than wrapped around.
    for (const auto& fall : std::vector<Fall>{{std::nullopt, std::nullopt, false},
                                              {"0", std::nullopt, false},
                                              {"0.9", std::nullopt, false},
                                              {"7.9", 7, false},
                                              {"7", 7, false},
                                              {"2147483647.99", 2147483647, false},
                                              {"2147483648", std::nullopt, true},
                                              {"99999999999999999999", std::nullopt, true}}) {
        vm.SetAnzahlTagesdosen(fall.eingabe ? std::optional(Dezimal::Parse(*fall.eingabe)) : std::nullopt);
        const auto label = fall.eingabe.value_or("keine");
        EXPECT_EQ(vm.Zusammenbauen().AnzahlTagesdosen, fall.gespeichert) << label;
        const auto texte = vm.Pruefen();
        EXPECT_EQ(std::find(texte.begin(), texte.end(), "Die Anzahl der Tagesdosen ist zu groß.") !=
                      texte.end(),
                  fall.zuGross)
            << label;
    }
    vm.setEinnahmehinweis(QStringLiteral("  \n "));
    vm.setZubereitungshinweis(QStringLiteral("  kochen \n"));
    // Both notes lose the blanks around them, and a note of nothing but blanks is stored as none.
    EXPECT_EQ(vm.Zusammenbauen().Einnahmehinweis, std::nullopt);
    EXPECT_EQ(vm.Zusammenbauen().Zubereitungshinweis, "kochen");
    EXPECT_EQ(vm.Zusammenbauen().Patient, Erika());
}

TEST(RezeptViewModel, SpeichernLegtAbAntwortetUndSchliesst) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    const auto pdfOrdner = editor.ordner.Pfad() / "pdf";
    const auto behandler = Praxis(*editor.db, pdfOrdner.string());
    auto einstellungen = editor.umgebung->Einstellungen();
    // The blanks around the workstation name must not reach the stored record, which the
    // comparison further down confirms.
    einstellungen.Arbeitsplatzname = "  Behandlung 2 ";
    editor.umgebung->EinstellungenUebernehmen(einstellungen);
    auto& vm = Geschrieben(editor);
    ASSERT_EQ(vm.AusgewaehlterBehandler(), behandler);
    vm.SetAnzahlTagesdosen(Dezimal::Parse("7.9"));

    QSignalSpy speichert(&vm, &RezeptViewModel::speichertChanged);
    Ausfuehren(vm.SpeichernCommand());
    ASSERT_TRUE(warten([&] { return editor.geschlossen == 1; }, 20000))
        << testing::PrintToString(Meldungen(editor.dialoge));
    EXPECT_TRUE(editor.dialoge.aufrufe.empty()) << testing::PrintToString(Meldungen(editor.dialoge));
    // Twice, once when the save begins and once when it ends. The view locks and unlocks by this
    // signal, so a third or a missing one would show there.
    EXPECT_EQ(speichert.count(), 2);
    EXPECT_FALSE(vm.speichert());
    EXPECT_FALSE(vm.geaendert());

    ASSERT_TRUE(vm.Rezept().Id);
    const auto gespeichert = editor.db->Rezepte().Laden(*vm.Rezept().Id, {});
    ASSERT_TRUE(gespeichert);
    EXPECT_EQ(gespeichert->Id, vm.Rezept().Id);
    // The editor takes over the saved record with its version number. The next save needs that
    // number, or it would look like one made from an outdated copy.
    EXPECT_EQ(vm.Rezept().Stand, 1);
    EXPECT_EQ(gespeichert->Stand, 1);
    EXPECT_EQ(gespeichert->Arbeitsplatz, "Behandlung 2");
    EXPECT_EQ(gespeichert->AnzahlTagesdosen, 7);
    EXPECT_EQ(gespeichert->BehandlerName, "Dr. Anna Berger");
    EXPECT_EQ(gespeichert->Positionen.size(), 1u);

    // The PDF under its filing name, a real one with the patient on it.
    const auto pdf = pdfOrdner / Kern::Dokumente::Rezeptdateien::Ablagename(*gespeichert);
    // The whole folder is compared, so a leftover temporary file beside the PDF would fail too.
    EXPECT_EQ(Dateien(pdfOrdner), std::vector{pdf});
    EXPECT_TRUE(Lesen(pdf).starts_with("%PDF-"));
    EXPECT_NE(PdfText(pdf).find("Erika Mustermann"), std::string::npos);

    // The answer with its result lines and the PDF's path.
    const auto antwort = Lesen(editor.Antwortdatei());
    // Field 8000 with the value 6310 marks the GDT record as the answer, and field 6305 below
    // carries the path of the PDF. The search leaves out the length digits that open each GDT
    // line.
    EXPECT_NE(antwort.find("80006310\r\n"), std::string::npos) << antwort;
    EXPECT_NE(antwort.find("Gan Cao 6 g\r\n"), std::string::npos) << antwort;
    // The path in the answer's character set: compared up to the umlaut and from the patient on.
    const auto name = pdf.filename().string();
    EXPECT_NE(antwort.find("6305" + (pdfOrdner / "Rezept f").string()), std::string::npos) << antwort;
    EXPECT_NE(antwort.find(name.substr(name.find(" Erika")) + "\r\n"), std::string::npos) << antwort;

    // Unchanged: closes without storing, filing or answering.
    std::filesystem::remove(editor.Antwortdatei());
    std::filesystem::remove(pdf);
    Ausfuehren(vm.SpeichernCommand());
    ASSERT_TRUE(warten([&] { return editor.geschlossen == 2; }, 20000));
    EXPECT_EQ(editor.db->Rezepte().Laden(*vm.Rezept().Id, {})->Stand, 1);
    EXPECT_FALSE(std::filesystem::exists(editor.Antwortdatei()));
    EXPECT_TRUE(Dateien(pdfOrdner).empty());

    // Changed: the next version, filed and answered again.
    vm.setEinnahmehinweis(QStringLiteral("Warm trinken"));
    Ausfuehren(vm.SpeichernCommand());
    ASSERT_TRUE(warten([&] { return editor.geschlossen == 3; }, 20000));
    EXPECT_EQ(vm.Rezept().Stand, 2);
    EXPECT_EQ(editor.db->Rezepte().Laden(*vm.Rezept().Id, {})->Einnahmehinweis, "Warm trinken");
    EXPECT_TRUE(std::filesystem::exists(editor.Antwortdatei()));
    EXPECT_EQ(Dateien(pdfOrdner).size(), 1u);
    EXPECT_TRUE(editor.dialoge.aufrufe.empty()) << testing::PrintToString(Meldungen(editor.dialoge));
}

TEST(RezeptViewModel, DiePruefungZeigtIhreTexteUndSpeichertNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    auto& vm = editor.Oeffnen();
    ASSERT_TRUE(vm.kannSpeichern());
    const std::string keineArznei =
        "Das Rezept hat noch keine Arznei. Bitte oben in der Bibliothek suchen und übernehmen.";

    // Nothing is stored when the check finds something. All causes are shown together, so the user
    // need not save again to learn the next one. With no practitioner at all the text asks for one
    // to be created; with a list but no choice it asks for a choice, as in the second half.
    EXPECT_EQ(Sichern(vm), std::nullopt);
    EXPECT_EQ(editor.Hinweise(),
              (std::vector<std::string>{keineArznei, "Bitte zuerst einen Behandler anlegen."}));

    // Two faulty amounts: only the first is named.
    Behandler behandler;
    behandler.Name = "Dr. Anna Berger";
    behandler = editor.db->Behandler().Speichern(behandler, {});
    // Loading again brings in the practitioner saved behind the editor's back and chooses it. The
    // choice is then removed by hand to reach the other hint text.
    editor.Laden();
    ASSERT_EQ(vm.AusgewaehlterBehandler(), behandler);
    vm.SetAusgewaehlterBehandler(std::nullopt);
    vm.PositionenSetzen({Zeile("Gan Cao", "6"), Zeile("Fu Ling", "3"), Zeile("Bai Zhu", "2")});
    vm.Positionen().at(1)->setMengeText(QStringLiteral("drei"));
    vm.Positionen().at(2)->setMengeText(QStringLiteral("2g"));
    EXPECT_EQ(Sichern(vm), std::nullopt);
    EXPECT_EQ(editor.Hinweise(), (std::vector<std::string>{"Die Menge bei Fu Ling ist keine Zahl.",
                                                           "Bitte den Behandler wählen."}));
    EXPECT_FALSE(vm.VorabPruefen());
    // Corrected, the amount's complaint goes at once; the other hint stays until it is dealt with.
    vm.Positionen().at(1)->setMengeText(QStringLiteral("3"));
    EXPECT_EQ(editor.Hinweise(), std::vector<std::string>{"Bitte den Behandler wählen."});
    vm.Positionen().at(1)->setMengeText(QStringLiteral("drei"));
    EXPECT_EQ(editor.Hinweise(), std::vector<std::string>{"Bitte den Behandler wählen."})
        << "a new fault is named at the next save, not while typing";

    EXPECT_TRUE(editor.db->Rezepte().FuerPatient(Erika().Schluessel(), 10, {}).empty());
    EXPECT_EQ(editor.geschlossen, 0);
    EXPECT_TRUE(vm.geaendert());
    EXPECT_TRUE(editor.dialoge.aufrufe.empty());
}

TEST(RezeptViewModel, EinAnderswoGeaendertesRezeptBleibtMitDenEingabenStehen) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    auto& vm = Geschrieben(editor);
    const auto erstes = Sichern(vm);
    ASSERT_TRUE(erstes);
    // Another workstation saves it meanwhile.
    auto anderswo = *erstes;
    anderswo.Einnahmehinweis = "Kalt";
    editor.db->Rezepte().Speichern(anderswo, std::string("Empfang"), {});
    std::filesystem::remove(editor.Antwortdatei());

    vm.setEinnahmehinweis(QStringLiteral("Warm"));
    // Tried twice, because the failed save must not adopt the newer version. If it did, the second
    // attempt would go through and overwrite the other workstation's "Kalt". The editor keeps its
    // old base record, its edits and its changed state.
    for (int versuch = 0; versuch < 2; ++versuch) {
        editor.dialoge.aufrufe.clear();
        EXPECT_EQ(Sichern(vm), std::nullopt);
        EXPECT_EQ(
            Meldungen(editor.dialoge),
            std::vector<std::string>{"Melden: Rezept nicht gespeichert: " +
                                     std::string(Kern::Datenbank::GleichzeitigGeaendertFehler().what())});
        EXPECT_TRUE(vm.geaendert());
        EXPECT_EQ(vm.einnahmehinweis(), "Warm");
        EXPECT_EQ(vm.Rezept(), *erstes);
        EXPECT_FALSE(vm.speichert());
    }
    EXPECT_EQ(editor.db->Rezepte().Laden(*erstes->Id, {})->Einnahmehinweis, "Kalt");
    EXPECT_FALSE(std::filesystem::exists(editor.Antwortdatei()));
    EXPECT_EQ(editor.geschlossen, 0);
}

// The relay lets the insert reach the server and breaks the connection before its answer comes.
TEST(RezeptViewModel,
     OhneBestaetigungSagtDerEditorDassEsOffenIstUndDasNaechsteSpeichernLegtKeinZweitesRezeptAn) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(DuplicateKey11000);
    using Ordavin::Test::MongoRelais;
    Ordavin::Test::TestDatenbank test;
    MongoRelais relais(test.Angaben().Server, test.Angaben().Port);
    // The editor talks to the server through the relay, while the test's own connection goes
    // directly and can look at the stored data even when the relay has cut the line.
    Editor editor(false, true, std::make_shared<Kern::Datenbank::Datenbank>(test.AngabenUeber(relais)));
    const auto pdfOrdner = editor.ordner.Pfad() / "pdf";
    Praxis(*editor.db, pdfOrdner.string());
    auto& vm = Geschrieben(editor);

    // Armed only after the practice and the editor are set up, so that their own writes pass
    // undisturbed and the cut hits the insert of the prescription.
    relais.Eingreifen("insert", MongoRelais::Eingriff::NachDerAnfrageTrennen);
    EXPECT_EQ(Sichern(vm), std::nullopt);
    EXPECT_EQ(Meldungen(editor.dialoge),
              std::vector<std::string>{"Melden: Speichern nicht bestätigt: " +
                                       std::string(Kern::Datenbank::UngewissGespeichertFehler().what())});
    EXPECT_TRUE(vm.geaendert()) << "the user can save again";
    // The editor does not know whether the record exists, so it does not pretend to have one: no
    // Id, still changed, and neither PDF nor answer written, since both would vouch for a stored
    // prescription.
    EXPECT_FALSE(vm.Rezept().Id);
    EXPECT_FALSE(vm.speichert());
    EXPECT_EQ(editor.geschlossen, 0);
    EXPECT_FALSE(std::filesystem::exists(editor.Antwortdatei()));
    EXPECT_TRUE(Dateien(pdfOrdner).empty());
    ASSERT_EQ(test->Rezepte().FuerPatient(Erika().Schluessel(), 10, {}).size(), 1u) << "the insert arrived";

    relais.Freigeben();
    editor.dialoge.aufrufe.clear();
    Ausfuehren(vm.SpeichernCommand());
    EXPECT_TRUE(editor.dialoge.aufrufe.empty()) << testing::PrintToString(Meldungen(editor.dialoge));
    EXPECT_EQ(editor.geschlossen, 1);
    const auto rezepte = test->Rezepte().FuerPatient(Erika().Schluessel(), 10, {});
    // One record at version 1 after two saves. The second attempt has to recognise the insert that
    // had already arrived; a fresh insert would give two prescriptions, and treating it as an edit
    // would raise the version to 2. Only now do the PDF and the answer follow.
    ASSERT_EQ(rezepte.size(), 1u) << "stored once";
    EXPECT_EQ(vm.Rezept().Id, rezepte.front().Id);
    EXPECT_EQ(rezepte.front().Stand, 1);
    EXPECT_FALSE(vm.geaendert());
    EXPECT_EQ(Dateien(pdfOrdner).size(), 1u);
    EXPECT_NE(Lesen(editor.Antwortdatei()).find("80006310\r\n"), std::string::npos);
}

TEST(RezeptViewModel, PdfUndRueckmeldungScheiternOhneDasGespeicherteRezeptZuVerlieren) {
    ORDAVIN_BRAUCHT_MONGO();
    struct Fall {
        const char* name;
        bool mitOrdner;
        bool ordnerUnbrauchbar;
        bool antwortUnbrauchbar;
        std::vector<std::string> titel;
    };
    // Once the record is stored, a failing PDF or answer costs a message box but not the save. No
    // configured folder is a valid setting and gives no message; a folder or an export file that
    // cannot be written gives one each.
    for (const auto& fall : std::vector<Fall>{
             {"ohne PDF-Ordner", false, false, false, {}},
             {"PDF-Ordner unter einer Datei", true, true, false, {"PDF nicht abgelegt"}},
             {"Exportdatei unter einer Datei", true, false, true, {"Rückmeldung an das Praxissystem"}},
         }) {
        SCOPED_TRACE(fall.name);
        Editor editor(true);
        const auto datei = editor.ordner.Pfad() / "datei";
        { std::ofstream(datei) << "x"; }
        // A path below a regular file cannot be created whatever rights the account running the
        // test has, which makes the failure dependable. The same device spoils the export file in
        // the third row.
        const auto pdfOrdner = fall.ordnerUnbrauchbar ? datei / "pdf" : editor.ordner.Pfad() / "pdf";
        Praxis(*editor.db, fall.mitOrdner ? std::optional(pdfOrdner.string()) : std::nullopt);
        if (fall.antwortUnbrauchbar) {
            auto einstellungen = editor.umgebung->Einstellungen();
            einstellungen.Gdt.Exportdatei = (datei / "TCM2PVS.gdt").string();
            editor.umgebung->EinstellungenUebernehmen(einstellungen);
        }
        // Message boxes stay open until the test finishes them, so the state during the box can be
        // inspected.
        editor.dialoge.meldungOffenLassen = true;
        auto& vm = Geschrieben(editor);
        auto lauf = vm.SichernAsync();
        for (const auto& titel : fall.titel) {
            ASSERT_TRUE(warten([&] { return !editor.dialoge.offeneMeldungen.empty(); }, 20000));
            ASSERT_EQ(editor.dialoge.aufrufe.back().titel.toStdString(), titel);
            EXPECT_TRUE(
                editor.dialoge.aufrufe.back().text.startsWith(QStringLiteral("Das Rezept ist gespeichert")))
                << editor.dialoge.aufrufe.back().text.toStdString();
            // The save is still running while the box is open.
            EXPECT_TRUE(vm.speichert());
            EXPECT_FALSE(vm.kannSpeichern());
            // Finishing the box lets the save go on to its next step. The list is cleared so that
            // the next round waits for a new box instead of finding this one.
            editor.dialoge.offeneMeldungen.back()->finish();
            editor.dialoge.offeneMeldungen.clear();
        }
        ASSERT_TRUE(warten([&] { return lauf.isFinished(); }, 20000));
        EXPECT_EQ(editor.dialoge.aufrufe.size(), fall.titel.size())
            << testing::PrintToString(Meldungen(editor.dialoge));
        const auto gespeichert = lauf.result();
        ASSERT_TRUE(gespeichert);
        EXPECT_EQ(gespeichert->Stand, 1);
        EXPECT_FALSE(vm.geaendert());
        EXPECT_FALSE(vm.speichert());
        if (!fall.antwortUnbrauchbar) {
            const auto antwort = Lesen(editor.Antwortdatei());
            // The answer goes out even when the PDF could not be filed, but without field 6305: a
            // reference to a file that is not there would mislead the practice system.
            EXPECT_NE(antwort.find("80006310\r\n"), std::string::npos);
            EXPECT_EQ(antwort.find("6305"), std::string::npos) << "no PDF, no reference";
        }
        if (fall.ordnerUnbrauchbar) {
            EXPECT_TRUE(editor.dialoge.aufrufe.front().text.startsWith(
                QStringLiteral("Das Rezept ist gespeichert. Das PDF ließ sich nicht")))
                << editor.dialoge.aufrufe.front().text.toStdString();
        }
    }
}

TEST(RezeptViewModel, EinLaufenderSpeichervorgangLaesstSichNichtAbbrechenUndSchliesstErstNachDerAntwort) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    const auto pdfOrdner = editor.ordner.Pfad() / "pdf";
    Praxis(*editor.db, pdfOrdner.string());
    // If the editor wrongly asked whether to discard, this answer would close it at once, and the
    // count of 0 below would fail.
    editor.dialoge.antwortJa = true;
    auto& vm = Geschrieben(editor);
    ASSERT_TRUE(vm.AbbrechenCommand()->canExecute());

    // Ctrl+S, and right after it "Abbrechen" and "Verwerfen": the save runs to its answer.
    vm.SpeichernCommand()->execute();
    ASSERT_TRUE(vm.speichert());
    EXPECT_FALSE(vm.AbbrechenCommand()->canExecute());
    // The command is tried although it is disabled, then the method behind it directly. Both have
    // to refuse, because closing can be asked for by a path that does not look at the button.
    vm.AbbrechenCommand()->execute();
    auto abgebrochen = vm.Abbrechen();
    EXPECT_TRUE(abgebrochen.isFinished());
    EXPECT_TRUE(editor.dialoge.aufrufe.empty()) << testing::PrintToString(Meldungen(editor.dialoge));
    EXPECT_EQ(editor.geschlossen, 0);

    // The close comes from the save itself, once. The cancel requests made meanwhile are dropped
    // and not caught up on, or the count would go beyond 1 and a question might appear.
    ASSERT_TRUE(warten([&] { return editor.geschlossen == 1; }, 20000));
    EXPECT_FALSE(vm.speichert());
    EXPECT_TRUE(vm.AbbrechenCommand()->canExecute());
    ASSERT_TRUE(vm.Rezept().Id);
    EXPECT_EQ(editor.db->Rezepte().Laden(*vm.Rezept().Id, {})->Stand, 1);
    EXPECT_EQ(Dateien(pdfOrdner).size(), 1u);
    EXPECT_NE(Lesen(editor.Antwortdatei()).find("80006310\r\n"), std::string::npos);
    EXPECT_TRUE(editor.dialoge.aufrufe.empty()) << testing::PrintToString(Meldungen(editor.dialoge));
}

TEST(RezeptViewModel, WasWaehrendDesSpeichernsGeaendertWirdBleibtOffenUndGeaendert) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    auto& vm = Geschrieben(editor);

    // Ctrl+S, and before its answer is in, the amount 6 → 9 and an intake note: what was stored is the
    // 6 g, and the editor stays open with the edits, changed, so that a second save stores them.
    vm.SpeichernCommand()->execute();
    // Execute returns while the save is still under way, and the event loop does not run until the
    // wait below. The two edits are therefore certain to fall between the start of the save and
    // its answer.
    ASSERT_TRUE(vm.speichert());
    vm.Positionen().at(0)->setMengeText(QStringLiteral("9"));
    vm.setEinnahmehinweis(QStringLiteral("morgens und abends"));
    ASSERT_TRUE(warten([&] { return !vm.speichert(); }, 20000));
    EXPECT_EQ(editor.geschlossen, 0);
    EXPECT_TRUE(vm.geaendert());
    ASSERT_TRUE(vm.Rezept().Id);
    auto gespeichert = editor.db->Rezepte().Laden(*vm.Rezept().Id, {});
    ASSERT_TRUE(gespeichert);
    // The save works on what was in the editor when it started. Comparing the editor with that
    // snapshot, not just clearing the changed flag, is what keeps the 9 g from being taken as
    // stored.
    EXPECT_EQ(gespeichert->Positionen.at(0).Menge, Velmora::Core::Dezimal::Parse("6"));
    EXPECT_EQ(vm.Positionen().at(0)->mengeText(), QStringLiteral("9"));

    vm.SpeichernCommand()->execute();
    ASSERT_TRUE(warten([&] { return editor.geschlossen == 1; }, 20000));
    gespeichert = editor.db->Rezepte().Laden(*vm.Rezept().Id, {});
    // The second save continues the same record, 1 to 2, because the editor took over Id and
    // version from the first one even though it stayed open.
    EXPECT_EQ(gespeichert->Stand, 2);
    EXPECT_EQ(gespeichert->Positionen.at(0).Menge, Velmora::Core::Dezimal::Parse("9"));
    EXPECT_EQ(gespeichert->Einnahmehinweis, "morgens und abends");
    EXPECT_EQ(editor.db->Rezepte().FuerPatient(Erika().Schluessel(), 10, {}).size(), 1u);
}

TEST(RezeptViewModel, EinWaehrendDesSpeichernsGewuenschtesSchliessenFolgtErstNachDemSpeichern) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    const auto datei = editor.ordner.Pfad() / "datei";
    { std::ofstream(datei) << "x"; }
    Praxis(*editor.db, (datei / "pdf").string());
    editor.dialoge.antwortJa = true;
    editor.dialoge.meldungOffenLassen = true;
    auto& vm = Geschrieben(editor);
    // The box "PDF nicht abgelegt" holds the save open; a close asked for meanwhile waits for it.
    auto lauf = vm.SichernAsync();
    ASSERT_TRUE(warten([&] { return !editor.dialoge.offeneMeldungen.empty(); }, 20000));
    vm.schliessenFragen();
    // Two rounds of the event loop give a close that was merely queued the chance to run; the
    // count must still be 0 afterwards.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.geschlossen, 0);
    EXPECT_TRUE(vm.speichert());
    editor.dialoge.offeneMeldungen.back()->finish();
    ASSERT_TRUE(warten([&] { return lauf.isFinished(); }, 20000));
    EXPECT_TRUE(lauf.result());
    // The postponed request is carried out after the save, and just once. The save was started by
    // SichernAsync, not by the save command, so the closing is due to the request alone.
    EXPECT_EQ(editor.geschlossen, 1);
}

TEST(RezeptViewModel, EinBegonnenerSpeichervorgangLegtAbUndAntwortetAuchWennDerEditorGeht) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    const auto pdfOrdner = editor.ordner.Pfad() / "pdf";
    Praxis(*editor.db, pdfOrdner.string());
    auto& vm = Geschrieben(editor);
    (void)vm.SichernAsync();
    ASSERT_TRUE(vm.speichert());
    // The view model goes while the database work is still running. What follows the storing must
    // not depend on it: a prescription stored without PDF and answer would be unknown to the
    // practice system.
    editor.vm.reset();

    // The answer file names the PDF, so it is written after the PDF has been filed. Once it
    // exists, the record and the folder can be checked without further waiting.
    ASSERT_TRUE(warten([&] { return std::filesystem::exists(editor.Antwortdatei()); }, 20000));
    const auto rezepte = editor.db->Rezepte().FuerPatient(Erika().Schluessel(), 10, {});
    ASSERT_EQ(rezepte.size(), 1u);
    EXPECT_EQ(Dateien(pdfOrdner),
              std::vector{pdfOrdner / Kern::Dokumente::Rezeptdateien::Ablagename(rezepte.front())});
    const auto antwort = Lesen(editor.Antwortdatei());
    EXPECT_NE(antwort.find("Gan Cao 6 g\r\n"), std::string::npos) << antwort;
    EXPECT_NE(antwort.find("6305"), std::string::npos) << antwort;
}

TEST(RezeptViewModel, VerwerfenFragtNurBeiAenderungenUndWeiterBearbeitenBehaeltAlles) {
    ORDAVIN_BRAUCHT_MONGO();
    for (const bool antwortErwartet : {true, false}) {
        SCOPED_TRACE(antwortErwartet);
        Editor editor(true);
        Praxis(*editor.db, std::nullopt);
        // Set before the editor is opened, as it describes the call the editor is opened with.
        editor.antwortErwartet = antwortErwartet;
        auto& vm = Geschrieben(editor);

        Ausfuehren(vm.AbbrechenCommand());
        std::string frage =
            "Fragen: Rezept verwerfen?: Das Rezept für Erika Mustermann ist noch nicht gespeichert. "
            "Ohne Speichern schließen?";
        // The extra sentence appears only if the practice system waits for an answer; otherwise
        // the user would be warned of a loss that does not exist.
        if (antwortErwartet)
            frage += " Das Praxissystem bekommt dann keine Rückmeldung.";
        // The probe answers no unless told otherwise, so this round is "Weiter bearbeiten": the
        // editor stays open with its line and remains changed.
        EXPECT_EQ(Meldungen(editor.dialoge),
                  std::vector<std::string>{frage + " [Verwerfen|Weiter bearbeiten]"});
        EXPECT_EQ(editor.geschlossen, 0);
        EXPECT_TRUE(vm.geaendert());
        EXPECT_EQ(editor.Namen(), std::vector<std::string>{"Gan Cao"});

        // Saved: no answer unless one is expected, and closing asks nothing.
        const auto gespeichert = Sichern(vm);
        ASSERT_TRUE(gespeichert);
        EXPECT_EQ(std::filesystem::exists(editor.Antwortdatei()), antwortErwartet);
        editor.dialoge.aufrufe.clear();
        vm.schliessenPruefen();
        EXPECT_EQ(editor.geschlossen, 1);
        EXPECT_TRUE(editor.dialoge.aufrufe.empty());

        // "Verwerfen" closes and drops the change.
        vm.setEinnahmehinweis(QStringLiteral("Warm"));
        editor.dialoge.antwortJa = true;
        Ausfuehren(vm.AbbrechenCommand());
        EXPECT_EQ(editor.geschlossen, 2);
        // After discarding, the editor counts as unchanged, so a further close request would not
        // ask the same question again.
        EXPECT_FALSE(vm.geaendert());
    }
}

TEST(RezeptViewModel, StrgSBeimLadenOderMitDatenbankmeldungTutNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    {
        Editor editor(true);
        Praxis(*editor.db, std::nullopt);
        auto& vm = editor.Oeffnen(Auftrag(), std::nullopt, false);
        vm.PositionenSetzen({Zeile("Gan Cao", "6")});
        // A save during loading would run without the practitioner and the settings, so the
        // command is inert: not even the check's hints appear, which would complain about data
        // that is still on its way.
        ASSERT_TRUE(vm.laedt());
        Ausfuehren(vm.SpeichernCommand());
        EXPECT_EQ(editor.geschlossen, 0);
        EXPECT_TRUE(editor.dialoge.aufrufe.empty());
        EXPECT_TRUE(editor.Hinweise().empty());
        EXPECT_TRUE(editor.db->Rezepte().FuerPatient(Erika().Schluessel(), 10, {}).empty());
    }
    {
        Editor editor(false);
        auto& vm = editor.Oeffnen();
        vm.PositionenSetzen({Zeile("Gan Cao", "6")});
        // An unchanged editor would simply close on saving. Reporting a change makes sure that the
        // silence below comes from the database message and not from there being nothing to save.
        vm.GeaendertMelden();
        ASSERT_TRUE(vm.hatDatenbankmeldung());
        Ausfuehren(vm.SpeichernCommand());
        EXPECT_EQ(editor.geschlossen, 0);
        EXPECT_TRUE(editor.dialoge.aufrufe.empty());
        EXPECT_TRUE(editor.Hinweise().empty());
        EXPECT_FALSE(std::filesystem::exists(editor.Antwortdatei()));
    }
}

/// A dialog service whose dialog window drives the real print dialog: "Als PDF speichern" into the
/// picked path, and the dialog's own result.
class PdfDruckdialoge : public Probedialoge {
public:
    // Runs the whole dialog inside this call, from its command to its close signal, and returns a
    // future that is already finished. To the editor it looks like a window the user has dealt
    // with.
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        fenster.push_back(QString::fromLatin1(dialog->metaObject()->className()));
        auto* druck = qobject_cast<ViewModels::DruckViewModel*>(dialog);
        EXPECT_NE(druck, nullptr);
        // EXPECT only records a failure and goes on, and ASSERT cannot be used in a function that
        // returns a value, so the null case needs its own way out.
        if (!druck)
            return QtFuture::makeReadyFuture(false);
        std::optional<bool> ergebnis;
        QObject::connect(druck, &ViewModels::DialogViewModel::schliessen, druck,
                         [&ergebnis](bool wert) { ergebnis = wert; });
        auto* speichern = druck->alsPdfSpeichernCommand();
        speichern->execute();
        EXPECT_TRUE(warten([&] { return !speichern->running(); }, 20000));
        // A dialog that did not ask to close has no result, and that counts as false, like a
        // window the user dismissed.
        return QtFuture::makeReadyFuture(ergebnis.value_or(false));
    }
};

TEST(RezeptViewModel, DruckenPrueftVorabSpeichertUndSchliesst) {
    ORDAVIN_BRAUCHT_MONGO();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    PdfDruckdialoge dialoge;
    const auto ziel = editor.ordner.Pfad() / "Ausdruck.pdf";
    dialoge.pdfPfad = QString::fromStdString(ziel.string());
    // Built by hand because the editor must talk to this dialog service and not to the probe's
    // own. The close callback still feeds the editor's counter.
    editor.vm = std::make_unique<RezeptViewModel>(
        editor.umgebung, Auftrag(), Kern::Dokumente::DokumentArten::Standard(), dialoge,
        [&editor] { ++editor.geschlossen; }, std::nullopt, true);
    editor.Laden();
    auto& vm = *editor.vm;

    // Without a line the dialog does not open; the hint card says why.
    Ausfuehren(vm.DruckenCommand());
    EXPECT_TRUE(dialoge.fenster.empty());
    EXPECT_EQ(editor.Hinweise().size(), 1u);

    // The dialog's "Als PDF speichern" saves first, then the editor closes.
    vm.PositionenSetzen({Zeile("Gan Cao", "6")});
    vm.GeaendertMelden();
    Ausfuehren(vm.DruckenCommand());
    EXPECT_EQ(dialoge.fenster, std::vector<QString>{QStringLiteral("Ordavin::ViewModels::DruckViewModel")});
    // The dialog's positive result closes the editor. The version of 1 and the answer file show
    // that printing went through the full save, not just through the writing of a PDF.
    EXPECT_EQ(editor.geschlossen, 1);
    ASSERT_TRUE(vm.Rezept().Id);
    EXPECT_EQ(vm.Rezept().Stand, 1);
    EXPECT_FALSE(vm.geaendert());
    EXPECT_NE(PdfText(ziel).find("Erika Mustermann"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(editor.Antwortdatei()));
}

/// A dialog service whose dialog window drives the real send dialog: it loads, sends to the ticked
/// recipient and returns the dialog's own result.
class Sendedialoge : public Probedialoge {
public:
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        fenster.push_back(QString::fromLatin1(dialog->metaObject()->className()));
        auto* senden = qobject_cast<ViewModels::SendenViewModel*>(dialog);
        EXPECT_NE(senden, nullptr);
        if (!senden)
            return QtFuture::makeReadyFuture(false);
        titel = senden->titel();
        std::optional<bool> ergebnis;
        QObject::connect(senden, &ViewModels::DialogViewModel::schliessen, senden,
                         [&ergebnis](bool wert) { ergebnis = wert; });
        auto laden = senden->laden();
        // Loading comes first, since the account and the recipients have to be there before the
        // send command has anything to work with.
        EXPECT_TRUE(warten([&] { return laden.isFinished(); }));
        auto* befehl = senden->sendenCommand();
        befehl->execute();
        EXPECT_TRUE(warten([&] { return !befehl->running(); }, 30000));
        // Copied out together with the title, because the caller owns the dialog and may drop it
        // once this call has returned.
        fehler = senden->fehlerText();
        return QtFuture::makeReadyFuture(ergebnis.value_or(false));
    }
    QString titel;
    QString fehler;
};

TEST(RezeptViewModel, SendenSpeichertMeldetUndSendetDasRezept) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    const auto peer = *Ordavin::Test::SmtpServer();
    Editor editor(true);
    Praxis(*editor.db, std::nullopt);
    const auto schluessel = Kern::Sicherheit::Praxisschluessel::Neu();
    auto einstellungen = editor.umgebung->Einstellungen();
    // The settings hold the practice key in the form the probe's protection uses. The mail
    // password below is encrypted with the same key; with two different keys the dialog could not
    // decrypt it and the sending would fail.
    einstellungen.PraxisschluesselGeschuetzt = "probe:" + schluessel;
    editor.umgebung->EinstellungenUebernehmen(einstellungen);
    // Replaces the factory for the mail transport so that it accepts the certificate authority of
    // the test server and gives up after ten seconds.
    editor.umgebung->VersandErstellen = [ca = peer.Ca](std::optional<std::string> k) {
        return Kern::Mail::MailVersand(std::move(k), std::nullopt, Kern::Mail::SmtpVorgaben{ca, 10s});
    };
    // The practice's only practitioner, with the peer's account, and one stored recipient.
    auto behandler = editor.db->Behandler().Alle({}).at(0);
    Kern::Modell::SmtpZugang konto;
    konto.Server = peer.Host;
    konto.Port = peer.StartTlsPort;
    konto.Benutzer = peer.Benutzer;
    konto.KennwortVerschluesselt =
        Kern::Sicherheit::Praxisschluessel::Verschluesseln(peer.Kennwort, schluessel);
    konto.AbsenderAdresse = "praxis@dr-berger.de";
    behandler.Smtp = konto;
    // Saved before the view model loads, so that the editor's practitioner already has the mail
    // account.
    editor.db->Behandler().Speichern(behandler, {});
    // The process number keeps the recipient distinct between test processes, so the mail found on
    // the server later is the one sent here.
    const auto an = "editor-" + std::to_string(::getpid()) + "@linden-apotheke.de";
    Kern::Modell::Empfaenger apotheke;
    apotheke.Name = "Linden-Apotheke";
    apotheke.Email = an;
    editor.db->Empfaenger().Speichern(apotheke, {});

    Sendedialoge dialoge;
    editor.vm = std::make_unique<RezeptViewModel>(
        editor.umgebung, Auftrag(), Kern::Dokumente::DokumentArten::Standard(), dialoge,
        [&editor] { ++editor.geschlossen; }, std::nullopt, true);
    editor.Laden();
    auto& vm = *editor.vm;
    vm.PositionenSetzen({Zeile("Gan Cao", "6")});
    vm.GeaendertMelden();
    Ausfuehren(vm.SendenCommand());
    EXPECT_EQ(dialoge.fenster, std::vector<QString>{QStringLiteral("Ordavin::ViewModels::SendenViewModel")});
    EXPECT_EQ(dialoge.titel, "Rezept per E-Mail senden");
    EXPECT_TRUE(dialoge.fehler.isEmpty()) << dialoge.fehler.toStdString();
    EXPECT_EQ(editor.geschlossen, 1);
    // Sending needs a stored prescription: the history is kept under its Id, and the mail must
    // match what is in the database. The dialog therefore saves first, which also produces the
    // answer file.
    ASSERT_TRUE(vm.Rezept().Id);
    EXPECT_EQ(vm.Rezept().Stand, 1);
    EXPECT_TRUE(std::filesystem::exists(editor.Antwortdatei()));
    const auto roh = Ordavin::Test::EmpfangeneMail(an);
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    EXPECT_EQ(mail.Kopf.at("Subject"), std::vector<std::string>{"Rezept für Erika Mustermann"});
    ASSERT_EQ(mail.Anhaenge.size(), 1u);
    EXPECT_EQ(mail.Anhaenge[0].Dateiname, "Rezept für Erika Mustermann.pdf");
    // One entry with the status sent, looked up by the Id of the prescription: the attempt has
    // been recorded, and recorded once.
    const auto verlauf = editor.db->Versand().FuerRezept(*vm.Rezept().Id, {});
    ASSERT_EQ(verlauf.size(), 1u);
    EXPECT_EQ(verlauf[0].Status, Kern::Modell::VersandStatus::Gesendet);
}
