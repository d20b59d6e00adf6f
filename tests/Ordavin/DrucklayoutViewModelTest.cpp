/*
 * Drives a print-layout view model through its public setters, commands and signals and checks
 * what comes out: editor values, structure lines, script nodes, recorded dialog calls and preview
 * requests. Many tests build a designer on a header script read from the test data, select a line
 * by title and text, act, and then compare the script, the line objects and the request counter
 * with what they noted before. Scripted dialogs stand in for the user, so answers and picture
 * paths have to be queued before the command that asks for them. Clearing, cancelling and
 * uploading can finish after the call returns, so those tests wait for the command to stop running
 * before they check anything.
 */
#include "Probedialoge.h"
#include "Warten.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin/ViewModels/DrucklayoutViewModel.h>
#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <Velmora.Core/Record.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Modell::Drucklayout;
using Kern::Modell::Papierformat;
using Velmora::Core::Dezimal;
using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
using ViewModels::DrucklayoutViewModel;
using ViewModels::StrukturEintrag;
using ViewModels::Vorlagenbereich;
using Knoten = DrucklayoutViewModel::Knoten;

// The check inside is an EXPECT because a function with a return value cannot use ASSERT. A file
// that does not open therefore marks the test as failed with its name, and the test goes on with
// an empty string.
std::string Datei(const char* name) {
    QFile datei(QStringLiteral(ORDAVIN_TESTDATEN "/layout/") + name);
    EXPECT_TRUE(datei.open(QIODevice::ReadOnly)) << name;
    return datei.readAll().toStdString();
}

// The id makes the view model treat the layout as an existing one; without it the same layout
// would open under the title for creating one. The footer is cleared, so a designer built on this
// has an empty footer, unlike one built without a layout, which gets the standard header and
// footer.
Drucklayout Gespeichert(std::optional<std::string> kopf) {
    auto layout = Kern::Druck::Drucklayouts::Vorschlag("Hauskopf");
    layout.Id = "layout-1";
    layout.Kopf = std::move(kopf);
    layout.Fuss = std::nullopt;
    return layout;
}

// Returning an optional lets one call serve as a setter argument and as the expected side of a
// comparison, since the number editors hold an optional in which nullopt stands for an empty
// field.
std::optional<Dezimal> D(std::string_view text) {
    return Dezimal::Parse(text);
}

/// The scripted dialogs with a picture picker that answers from `pfade` too and records its title.
struct Designerdialoge : Probedialoge {
    /// The picker fails with this, as a broken desktop portal would.
    std::optional<std::string> wahlFehler;

    // The call is recorded before the outcome is decided, so a failing pick still counts as one
    // question. The failure travels inside the future and is not thrown from here, which puts it
    // on the path an asynchronous error takes. One entry of the queue is used per call; an
    // exhausted queue and a queued nullopt both give nullopt, as if the user had cancelled.
    QFuture<std::optional<QString>> BildWaehlen(const QString& titel) override {
        aufrufe.push_back({QStringLiteral("BildWaehlen"), titel, {}});
        if (wahlFehler)
            return QtFuture::makeExceptionalFuture<std::optional<QString>>(
                std::make_exception_ptr(std::runtime_error(*wahlFehler)));
        std::optional<QString> pfad;
        if (!pfade.empty()) {
            pfad = pfade.front();
            pfade.pop_front();
        }
        return QtFuture::makeReadyFuture(pfad);
    }
};

/// A designer on a header script of the test data, with its structure list built as loading builds it.
struct Designer {
    // The dialogs have to be declared before the view model. Members are built in this order and
    // destroyed in reverse, so the object handed to the constructor exists before the view model
    // and outlives it.
    Designerdialoge dialoge;
    DrucklayoutViewModel vm;

    explicit Designer(const char* kopf) : Designer(Gespeichert(Datei(kopf))) {}
    // The constructor leaves the structure list empty, so it is built here by hand. Tests that
    // look at the state right after construction therefore create the view model directly and do
    // not use this helper.
    explicit Designer(std::optional<Drucklayout> layout) : vm(nullptr, dialoge, std::move(layout)) {
        vm.StrukturAufbauen();
    }

    // Reads the header script whatever area is being shown, so a test that switches to the footer
    // or background has to ask the view model for that script itself. The page area has no script
    // and would give null.
    std::string skript() { return vm.skript(Vorlagenbereich::Kopf)->Skript(); }
    // The pointer is good only as long as that line exists: a change to a node replaces its line
    // and a rebuild replaces every line, so fetch it again after acting.
    StrukturEintrag* zeile(int i) { return vm.struktur().at(i); }
    void waehle(int i) { vm.setAuswahl(zeile(i)); }
    /// The line that stands for the block or column of that title and text.
    int stelle(const QString& titel, const QString& text = {}) {
        // The first match wins, and an empty text matches any line of that title. In the block
        // fixture "Spalte 1" stands at index 1 and again at index 10 under the second row, so the
        // title alone finds index 1. For a column of a later row, the tests take the index of the
        // row and add to it.
        for (int i = 0; i < vm.struktur().anzahl(); ++i)
            if (zeile(i)->titel() == titel && (text.isEmpty() || zeile(i)->text() == text))
                return i;
        ADD_FAILURE() << "keine Zeile " << titel.toStdString() << " " << text.toStdString();
        return -1;
    }
    void waehle(const QString& titel, const QString& text = {}) { waehle(stelle(titel, text)); }
    // The raw pointers serve as identities. Comparing two such snapshots tells which line objects
    // were kept and which were replaced, even where their texts are equal.
    std::vector<StrukturEintrag*> zeilen() {
        std::vector<StrukturEintrag*> alle;
        for (int i = 0; i < vm.struktur().anzahl(); ++i)
            alle.push_back(zeile(i));
        return alle;
    }
    /// The structure list as "title|text|icon|indent" lines.
    std::vector<std::string> liste() {
        std::vector<std::string> zeilen;
        // The explicit this is needed because the local vector of the same name hides the method.
        for (auto* z : this->zeilen())
            zeilen.push_back(
                (z->titel() + "|" + z->text() + "|" + z->symbol() + "|" + QString::number(z->einzug()))
                    .toStdString());
        return zeilen;
    }
    // Gives null when nothing is selected. Two results are equal when they refer to the same node,
    // which is how tests show that a selection survived a rebuild. Writing through the handle
    // changes the designer's script directly, without the view model noticing.
    Knoten knoten() { return vm.auswahl() ? vm.auswahl()->knoten() : nullptr; }
};

/// A number of a script as the structure list writes it, with a decimal comma.
std::string Zahl(double zahl) {
    // For example, 12.5 becomes "12,5", which is the form found both in the structure list and in
    // the expected child words.
    auto text = Dezimal::FromDouble(zahl, 15).ToString();
    std::ranges::replace(text, '.', ',');
    return text;
}

/// A node's children as "Type=number:'text'" words, so that a block's settings read in one line.
std::string Kinder(const Knoten& knoten) {
    // The words keep the order of the children, so a comparison also checks where a setting was
    // inserted and not just that it exists. Only direct children are listed, and the node must not
    // be null. A child with several values prints them as number, text and then byte count, so
    // three uploaded bytes would show as ":3B".
    std::string text;
    for (const auto& kind : knoten->Children) {
        if (!text.empty())
            text += ' ';
        text += Velmora::Core::EnumName(kind->Type);
        if (kind->NumberValue)
            text += "=" + Zahl(*kind->NumberValue);
        if (kind->TextValue)
            text += ":'" + *kind->TextValue + "'";
        if (kind->ByteValue)
            text += ":" + std::to_string(kind->ByteValue->size()) + "B";
    }
    return text;
}

// Describes a column by its own type and width and leaves out its blocks. It keeps the decimal
// point, so a width of 30.5 reads "ConstantItem=30.5" here while the structure line shows "Fest
// 30,5 mm". A width left behind on a flexible column would show up after "RelativeItem".
std::string Spalte(const Knoten& spalte) {
    auto text = Velmora::Core::EnumName(spalte->Type);
    if (spalte->NumberValue)
        text += "=" + Dezimal::FromDouble(*spalte->NumberValue, 15).ToString();
    return text;
}

// ---- constructor, titles and hints --------------------------------------------------------------------

TEST(DrucklayoutViewModel, TheConstructorTakesTitleAndPageSettingsFromTheLayoutGiven) {
    // A copy has a name but no id. It must still open as a new layout while keeping its own name,
    // which shows that the id decides between creating and editing.
    auto kopie = Gespeichert(std::nullopt);
    kopie.Id = std::nullopt;
    kopie.Name = "Kopie von Hauskopf";
    auto gespeichert = Gespeichert(Datei("designer-beispiel.json"));
    gespeichert.Format = Papierformat::A4;
    gespeichert.Querformat = true;
    gespeichert.RandOben = 10.5f;
    gespeichert.RandUnten = 12.25f;
    // As a float, 0.1 is stored as roughly 0.10000000149. The expected text "0.1" below thus
    // checks that the conversion to the editor's decimal does not carry that tail along.
    gespeichert.RandLinks = 0.1f;
    gespeichert.RandRechts = 7;
    gespeichert.Schriftart = "Georgia";
    gespeichert.Schriftgroesse = 11.5f;
    gespeichert.Standard = true;
    struct Fall {
        const char* name;
        std::optional<Drucklayout> layout;
        QString titel, vorlagenname;
        int format;
        bool quer;
        // The margins are kept as text because they are compared in two ways further down: parsed
        // as values, and for the top margin also letter by letter.
        const char *oben, *unten, *links, *rechts;
        QString schrift;
        const char* grundschrift;
        bool standard;
    };
    const Fall faelle[] = {
        {"keine", std::nullopt, "Druckvorlage anlegen", "Rezept A5", 0, false, "10", "10", "10", "10",
         "Arial", "10", false},
        {"Kopie", kopie, "Druckvorlage anlegen", "Kopie von Hauskopf", 0, false, "10", "10", "10", "10",
         "Arial", "10", false},
        {"gespeichert", gespeichert, "Druckvorlage bearbeiten", "Hauskopf", 1, true, "10.5", "12.25", "0.1",
         "7", "Georgia", "11.5", true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The plain dialogs are enough because this test asks no question. Building the view model
        // without the structure step exposes the state the constructor leaves behind, including
        // the empty list.
        Probedialoge dialoge;
        DrucklayoutViewModel vm(nullptr, dialoge, fall.layout);
        EXPECT_EQ(vm.titel(), fall.titel);
        EXPECT_EQ(vm.istNeu(), fall.titel == "Druckvorlage anlegen");
        EXPECT_EQ(vm.breite(), 1380);
        EXPECT_EQ(vm.hoehe(), 900);
        EXPECT_EQ(vm.name(), fall.vorlagenname);
        EXPECT_EQ(vm.formatIndex(), fall.format);
        EXPECT_EQ(vm.querformat(), fall.quer);
        EXPECT_EQ(vm.hochformat(), !fall.quer);
        EXPECT_EQ(vm.blattbreite(), fall.quer ? 620 : 440);
        EXPECT_EQ(vm.randOben(), D(fall.oben));
        EXPECT_EQ(vm.randUnten(), D(fall.unten));
        EXPECT_EQ(vm.randLinks(), D(fall.links));
        EXPECT_EQ(vm.randRechts(), D(fall.rechts));
        // Two decimals are equal when their values are, so 12.0 would pass for 12. Comparing the
        // text as well pins the number of digits that the margin editor would show.
        EXPECT_EQ(vm.randOben()->ToString(), fall.oben);
        EXPECT_EQ(vm.schriftart(), fall.schrift);
        EXPECT_EQ(vm.grundschrift(), D(fall.grundschrift));
        EXPECT_EQ(vm.standard(), fall.standard);
        // Editors start empty, on the header, with nothing listed yet.
        EXPECT_EQ(vm.bereich(), Vorlagenbereich::Kopf);
        EXPECT_TRUE(vm.strukturLeer());
        EXPECT_EQ(vm.auswahl(), nullptr);
        EXPECT_EQ(vm.spaltenartIndex(), 0);
        EXPECT_EQ(vm.spaltenbreite(), std::nullopt);
        EXPECT_EQ(vm.blockText(), std::nullopt);
        EXPECT_EQ(vm.schriftgroesse(), std::nullopt);
        EXPECT_FALSE(vm.fett() || vm.kursiv() || vm.leerAusblenden() || vm.istPraxislogo());
        EXPECT_EQ(vm.farbe(), std::nullopt);
        EXPECT_EQ(vm.ausrichtungIndex(), 0);
        EXPECT_EQ(vm.seitenregelIndex(), 0);
        EXPECT_EQ(vm.bedingung(), std::nullopt);
        EXPECT_FALSE(vm.hatEigenesBild());
        EXPECT_EQ(vm.bildhoehe(), std::nullopt);
        EXPECT_EQ(vm.linienstaerke(), std::nullopt);
        EXPECT_FALSE(vm.hatHinweis());
        EXPECT_FALSE(vm.hatFehler());
        EXPECT_GT(vm.vorschauanfragen(), 0) << "the page settings plan the first preview";
        // The page area has settings but no script, so asking for its script gives null. Code that
        // works on the current area has to allow for that before it dereferences.
        EXPECT_EQ(vm.skript(Vorlagenbereich::Seite), nullptr);
    }
}

// Both answers are tried in a row on the same designer. The refusal has to leave the edits and the
// open dialog as they were, or the second attempt would have nothing left to ask about. The
// unchanged case closes without any question.
TEST(DrucklayoutViewModel, CancelAsksBeforeUnsavedChangesAreDropped) {
    struct Fall {
        const char* name;
        std::function<void(Designer&)> aendern;
        bool fragt;
    };
    for (const auto& fall : std::vector<Fall>{
             {"unchanged", [](Designer&) {}, false},
             {"name", [](Designer& d) { d.vm.setName(QStringLiteral("Rezept A4")); }, true},
             {"landscape", [](Designer& d) { d.vm.setQuerformat(true); }, true},
         }) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-beispiel.json");
        // The signal carries the dialog's result as its first argument. Cancelling has to send
        // false, so the tests look at the argument as well as at the number of signals.
        QSignalSpy geschlossen(&d.vm, &ViewModels::DialogViewModel::schliessen);
        fall.aendern(d);
        EXPECT_EQ(d.vm.Ungespeichert(), fall.fragt);

        // "Weiter bearbeiten" keeps the dialog and its edits.
        d.dialoge.antwortJa = false;
        d.vm.abbrechenCommand()->execute();
        // The command may still be waiting for the answer when execute returns. Checking the
        // recorded calls or the signal before it has stopped running could look at a half-finished
        // cancel.
        ASSERT_TRUE(warten([&] { return !d.vm.abbrechenCommand()->running(); }, 2000));
        if (!fall.fragt) {
            EXPECT_TRUE(d.dialoge.aufrufe.empty());
            ASSERT_EQ(geschlossen.count(), 1);
            EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
            continue;
        }
        ASSERT_EQ(d.dialoge.aufrufe.size(), 1u);
        EXPECT_EQ(d.dialoge.aufrufe[0].titel, QStringLiteral("Vorlage verwerfen?"));
        // Just the end of the question is compared, with the two button labels in brackets as the
        // scripted dialogs record them. That lets the renamed and the landscape case share one
        // check, whatever name the sentence starts with.
        EXPECT_TRUE(d.dialoge.aufrufe[0].text.endsWith(QStringLiteral(
            " ist noch nicht gespeichert. Ohne Speichern schließen? [Verwerfen|Weiter bearbeiten]")))
            << d.dialoge.aufrufe[0].text.toStdString();
        EXPECT_EQ(geschlossen.count(), 0);
        EXPECT_TRUE(d.vm.Ungespeichert());

        // "Verwerfen" closes it without a result.
        d.dialoge.antwortJa = true;
        // This second run also shows that a refused cancel leaves the command usable. The signal
        // count was still 0 after the first run, so reaching 1 can come only from this one.
        d.vm.abbrechenCommand()->execute();
        ASSERT_TRUE(warten([&] { return geschlossen.count() == 1; }, 2000));
        EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
    }
}

TEST(DrucklayoutViewModel, ANewDesignerShowsTheDefaultHeaderAndFooterAndAnEmptyBackground) {
    Designer d(std::nullopt);
    // The editor stores scripts in normalised form, so the standard scripts cannot be compared as
    // raw JSON. This takes them through the same parsing, normalising and writing, and the
    // comparison is then between two texts of the same form.
    const auto normalisiert = [](const std::string& json) {
        auto dokument = Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(json);
        LayoutScriptBearbeitung bearbeitung(dokument);
        bearbeitung.Normalisieren();
        return bearbeitung.Skript();
    };
    EXPECT_FALSE(d.vm.strukturLeer());
    EXPECT_EQ(d.zeile(0)->titel(), "Zeile 1");
    EXPECT_EQ(d.skript(), normalisiert(Kern::Druck::Drucklayouts::StandardKopf()));
    EXPECT_EQ(d.vm.skript(Vorlagenbereich::Fuss)->Skript(),
              normalisiert(Kern::Druck::Drucklayouts::StandardFuss()));
    EXPECT_NE(d.vm.skript(Vorlagenbereich::Fuss)->Skript(), "");
    // A script without rows is written as an empty string and not as an empty JSON document.
    // Clearing an area and loading an unreadable script are expected to end in the same value.
    EXPECT_EQ(d.vm.skript(Vorlagenbereich::Hintergrund)->Skript(), "");
    d.vm.setIstHintergrund(true);
    EXPECT_TRUE(d.vm.strukturLeer());
    EXPECT_TRUE(d.vm.keineAuswahl());
}

TEST(DrucklayoutViewModel, UntertitelNamesTheTrimmedNameFormatAndOrientation) {
    struct Fall {
        QString name;
        int format;
        bool quer;
        QString untertitel;
    };
    // Index 0 is A5, 1 is A4 and 2 is A6; an index outside the table, such as 7, falls back to A5.
    // The name is trimmed before it is shown, and a name of nothing but white space counts as
    // none, in which case format and orientation are left out as well.
    const Fall faelle[] = {
        {"  Hauskopf  ", 1, true, "„Hauskopf“ · A4 quer"},
        {"Hauskopf", 0, false, "„Hauskopf“ · A5"},
        {"Hauskopf", 2, false, "„Hauskopf“ · A6"},
        {"Hauskopf", 7, true, "„Hauskopf“ · A5 quer"},
        {"", 1, true, "Neue Vorlage"},
        {" \t ", 0, false, "Neue Vorlage"},
    };
    for (const auto& fall : faelle) {
        Designer d(std::nullopt);
        QSignalSpy untertitel(&d.vm, &DrucklayoutViewModel::untertitelChanged);
        d.vm.setName(fall.name);
        d.vm.setFormatIndex(fall.format);
        d.vm.setQuerformat(fall.quer);
        EXPECT_EQ(d.vm.untertitel(), fall.untertitel) << fall.name.toStdString();
        // The number of signals depends on how many setters really change something. With
        // "Hauskopf", 0 and false only the name differs from the start values, so at least one is
        // all that holds for every case.
        EXPECT_GE(untertitel.count(), 1);
    }
}

TEST(DrucklayoutViewModel, PageSettingsPlanAPreviewAndTheNameDoesNot) {
    Designer d(std::nullopt);
    QSignalSpy blatt(&d.vm, &DrucklayoutViewModel::blattbreiteChanged);
    // The cases run one after the other on the same designer, so each value has to differ from
    // what the constructor set, for instance 9 against a base font size of 10. Otherwise the first
    // call would be no change and would plan nothing.
    const std::pair<const char*, std::function<void(DrucklayoutViewModel&)>> faelle[] = {
        {"Format", [](auto& vm) { vm.setFormatIndex(1); }},
        {"Hochformat", [](auto& vm) { vm.setHochformat(false); }},
        {"RandOben", [](auto& vm) { vm.setRandOben(D("12")); }},
        {"RandUnten", [](auto& vm) { vm.setRandUnten(std::nullopt); }},
        {"RandLinks", [](auto& vm) { vm.setRandLinks(D("3")); }},
        {"RandRechts", [](auto& vm) { vm.setRandRechts(D("4")); }},
        {"Schriftart", [](auto& vm) { vm.setSchriftart("Verdana"); }},
        {"Grundschrift", [](auto& vm) { vm.setGrundschrift(D("9")); }},
    };
    for (const auto& [name, aendern] : faelle) {
        // The counter is read anew for each case, then the same change is made twice. The first
        // call has to add exactly one request and the second none, so a view that writes an
        // unchanged value back does not start another preview.
        const auto vorher = d.vm.vorschauanfragen();
        aendern(d.vm);
        EXPECT_EQ(d.vm.vorschauanfragen(), vorher + 1) << name;
        aendern(d.vm);
        EXPECT_EQ(d.vm.vorschauanfragen(), vorher + 1) << name << ": the same value again plans nothing";
    }
    // The sheet width signal accompanies each of the eight changes, also those of margins and
    // fonts that leave the width itself alone. The number reached here would drop if it were tied
    // to format and orientation.
    EXPECT_EQ(blatt.count(), std::size(faelle));
    EXPECT_EQ(d.vm.blattbreite(), 620);
    const auto vorher = d.vm.vorschauanfragen();
    d.vm.setName("Anders");
    d.vm.setStandard(true);
    // The top margin already holds 12 from the table above. Equality goes by value, so retyping it
    // with another decimal place is no change.
    d.vm.setRandOben(D("12.0"));
    EXPECT_EQ(d.vm.vorschauanfragen(), vorher) << "12.0 is the value 12";
}

TEST(DrucklayoutViewModel, BereichshinweisAndFlagsFollowTheArea) {
    struct Fall {
        Vorlagenbereich bereich;
        std::function<void(DrucklayoutViewModel&)> waehlen;
        QString hinweis;
    };
    // The header comes last on purpose of the order: the designer starts there, so placing it
    // first would check the initial state and not a switch. All cases share one designer and each
    // begins in the area the one before it chose.
    const Fall faelle[] = {
        {Vorlagenbereich::Seite, [](auto& vm) { vm.setIstSeite(true); },
         "Papier, Ränder und Grundschrift der Vorlage."},
        {Vorlagenbereich::Fuss, [](auto& vm) { vm.setIstFuss(true); },
         "Steht unten auf jeder Seite. Leer = „Für“ mit Anschrift des Patienten und Unterschriftslinie. Ohne "
         "Patient im Fuß setzt das Rezept „Für“ selbst ans Ende."},
        {Vorlagenbereich::Hintergrund, [](auto& vm) { vm.setIstHintergrund(true); },
         "Liegt hinter dem Rezept, z. B. Briefpapier, Logo oder Wasserzeichen in heller Farbe."},
        {Vorlagenbereich::Kopf, [](auto& vm) { vm.setIstKopf(true); },
         "Steht oben auf jeder Seite. Leer = der Standardkopf mit Behandler und Praxiszeilen. „Rp.:“ mit Ort "
         "und Datum setzt das Rezept selbst darunter."},
    };
    Designer d(std::nullopt);
    for (const auto& fall : faelle) {
        // Ticking off an option changes nothing: another one was ticked instead.
        d.vm.setIstKopf(false);
        d.vm.setIstSeite(false);
        fall.waehlen(d.vm);
        EXPECT_EQ(d.vm.bereich(), fall.bereich);
        EXPECT_EQ(d.vm.bereichshinweis(), fall.hinweis);
        EXPECT_EQ(d.vm.istSeite(), fall.bereich == Vorlagenbereich::Seite);
        EXPECT_EQ(d.vm.istKopf(), fall.bereich == Vorlagenbereich::Kopf);
        EXPECT_EQ(d.vm.istFuss(), fall.bereich == Vorlagenbereich::Fuss);
        EXPECT_EQ(d.vm.istHintergrund(), fall.bereich == Vorlagenbereich::Hintergrund);
        EXPECT_EQ(d.vm.istSkriptbereich(), fall.bereich != Vorlagenbereich::Seite);
        // The prompt for a missing selection belongs to the areas that have a structure list. The
        // page area has nothing to select, so the flag stays false there although no line is
        // selected.
        EXPECT_EQ(d.vm.keineAuswahl(), fall.bereich != Vorlagenbereich::Seite);
        // A designer made without a layout starts with the standard header and footer and a blank
        // background, so among the script areas just the background has an empty list.
        EXPECT_EQ(d.vm.strukturLeer(),
                  fall.bereich == Vorlagenbereich::Seite || fall.bereich == Vorlagenbereich::Hintergrund);
    }
}

TEST(DrucklayoutViewModel, SwitchingTheAreaDropsSelectionAndHintAndPlansNoPreview) {
    Designer d("designer-verschieben.json");
    // The second row's only column: deleting it is refused with the hint.
    d.waehle(d.stelle("Zeile 2") + 1);
    d.vm.loeschenCommand()->execute();
    ASSERT_TRUE(d.vm.hatHinweis());
    const auto vorher = d.vm.vorschauanfragen();
    d.vm.setIstFuss(true);
    EXPECT_EQ(d.vm.auswahl(), nullptr);
    EXPECT_FALSE(d.vm.hatHinweis());
    // The stored test layout was given no footer, so this list is empty, and it also shows that
    // the header's lines were taken out by the switch.
    EXPECT_TRUE(d.vm.strukturLeer());
    d.vm.setIstKopf(true);
    EXPECT_EQ(d.vm.auswahl(), nullptr);
    EXPECT_EQ(d.vm.vorschauanfragen(), vorher);
    // Coming back lists the header in full again: two rows, three columns and five blocks.
    EXPECT_EQ(d.vm.struktur().anzahl(), 10);
}

// ---- the structure list -------------------------------------------------------------------------------

TEST(DrucklayoutViewModel, StructureListsShowRowsColumnsAndBlocksWithTheirPreviews) {
    struct Fall {
        const char* datei;
        std::vector<std::string> zeilen;
    };
    // Indents are 0 for rows, 18 for columns and 36 for blocks. Column numbers start again at 1 in
    // each row, a row with a single column uses the singular, widths are written with a decimal
    // comma, and a text of blanks is shown as "(leerer Text)" so that its line stays recognisable.
    const Fall faelle[] = {
        {"designer-beispiel.json",
         {"Zeile 1|2 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Spalte 2|Flexibel|fa-table-columns|18"}},
        {"designer-bloecke.json",
         {"Zeile 1|3 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Text|(leerer Text)|fa-font|36",
          "Text|Erste Zeile Zweite Zeile|fa-font|36", "Spalte 2|Fest 12,5 mm|fa-table-columns|18",
          "Bild|Bild: Betriebstaette.Logo|fa-image|36", "Spalte 3|Wie Inhalt|fa-table-columns|18",
          "Linie|Linie 1 pt|fa-minus|36", "Zeile 2|1 Spalte|fa-table-rows|0",
          "Spalte 1|Flexibel|fa-table-columns|18", "Linie|Linie 2 pt|fa-minus|36"}},
    };
    for (const auto& fall : faelle) {
        Designer d(fall.datei);
        EXPECT_EQ(d.liste(), fall.zeilen) << fall.datei;
        EXPECT_FALSE(d.vm.strukturLeer());
        for (auto* zeile : d.zeilen())
            EXPECT_EQ(zeile->hatText(), !zeile->text().isEmpty());
        // The spy starts after the list has been built, so the single signal counted is the one
        // from switching to the page area and not one from loading.
        QSignalSpy leer(&d.vm, &DrucklayoutViewModel::strukturLeerChanged);
        d.vm.setIstSeite(true);
        EXPECT_TRUE(d.vm.strukturLeer());
        EXPECT_EQ(leer.count(), 1);
        EXPECT_FALSE(d.vm.keineAuswahl());
    }
}

TEST(DrucklayoutViewModel, AnUnreadableScriptGivesAnEmptyArea) {
    // A script that cannot be parsed neither throws nor brings in the standard header. The
    // designer opens with an area that behaves like one without rows, and its script reads as an
    // empty string.
    Designer d(Gespeichert("{ kein Skript"));
    EXPECT_TRUE(d.vm.strukturLeer());
    EXPECT_TRUE(d.vm.keineAuswahl());
    EXPECT_EQ(d.skript(), "");
}

TEST(DrucklayoutViewModel, RebuildingMakesNewLinesAndReselectsTheNode) {
    Designer d("designer-beispiel.json");
    d.waehle("Text");
    // The old line is kept merely as an address to compare with. The node handle next to it is
    // what has to survive, since a rebuild makes new lines around the same script nodes.
    auto* alt = d.vm.auswahl();
    const auto knoten = d.knoten();
    QSignalSpy auswahl(&d.vm, &DrucklayoutViewModel::auswahlChanged);
    d.vm.StrukturAufbauen();
    EXPECT_NE(d.vm.auswahl(), alt);
    EXPECT_EQ(d.knoten(), knoten);
    EXPECT_EQ(auswahl.count(), 1);
    d.vm.setAuswahl(nullptr);
    // Dropping the selection sends a signal of its own. Clearing the spy takes that one out of the
    // count, so the zero below speaks for the rebuild alone.
    auswahl.clear();
    d.vm.StrukturAufbauen();
    EXPECT_EQ(d.vm.auswahl(), nullptr);
    EXPECT_EQ(auswahl.count(), 0) << "none stays none";
}

// ---- loading the editors from the selection -----------------------------------------------------------

/// Every editor value in one line, for comparing what a selection loaded.
std::string Editoren(const DrucklayoutViewModel& vm) {
    // An empty editor is written as "-". Texts that are set get quotes, so an empty text shows as
    // two quotes and cannot be mistaken for one that is not set.
    const auto zahl = [](const std::optional<Dezimal>& wert) { return wert ? wert->ToString() : "-"; };
    const auto text = [](const std::optional<QString>& wert) {
        return wert ? "'" + wert->toStdString() + "'" : "-";
    };
    return "art=" + std::to_string(vm.spaltenartIndex()) + " breite=" + zahl(vm.spaltenbreite()) +
           " text=" + text(vm.blockText()) + " groesse=" + zahl(vm.schriftgroesse()) +
           " fett=" + std::to_string(vm.fett()) + " kursiv=" + std::to_string(vm.kursiv()) +
           " farbe=" + text(vm.farbe()) + " ausrichtung=" + std::to_string(vm.ausrichtungIndex()) +
           " oben=" + zahl(vm.abstandOben()) + " unten=" + zahl(vm.abstandUnten()) +
           " leer=" + std::to_string(vm.leerAusblenden()) +
           " regel=" + std::to_string(vm.seitenregelIndex()) + " bedingung=" + text(vm.bedingung()) +
           " logo=" + std::to_string(vm.istPraxislogo()) + " bild=" + std::to_string(vm.hatEigenesBild()) +
           " hoehe=" + zahl(vm.bildhoehe()) + " linie=" + zahl(vm.linienstaerke());
}

TEST(DrucklayoutViewModel, SelectingALineLoadsOnlyTheEditorsOfItsKind) {
    struct Fall {
        QString titel, text;
        std::string editoren;
        bool zeile, spalte, block, istText, bild, linie;
    };
    // Each case starts from the editors the full text block loaded, so that what a kind leaves alone shows.
    const std::string voll = "art=0 breite=- text='Praxis' groesse=12.5 fett=1 kursiv=1 farbe='#112233' "
                             "ausrichtung=1 oben=2 unten=3.5 leer=1 regel=2 "
                             "bedingung='[Patient.Fullname] != null' logo=1 bild=0 hoehe=- linie=-";
    // A row loads nothing, so the line equals the starting one. A column loads its kind and width
    // and leaves the block editors alone. A block reloads the settings shared by blocks and its
    // own content: selecting the rule of 2 pt empties text, size and colour and sets alignment 2
    // and thickness 2. The logo flag keeps its value unless a picture is selected.
    const Fall faelle[] = {
        {"Text", "Praxis", voll, false, false, true, true, false, false},
        {"Zeile 1", {}, voll, true, false, false, false, false, false},
        {"Spalte 2",
         {},
         "art=1 breite=12.5 text='Praxis' groesse=12.5 fett=1 kursiv=1 farbe='#112233' ausrichtung=1 oben=2 "
         "unten=3.5 leer=1 regel=2 bedingung='[Patient.Fullname] != null' logo=1 bild=0 hoehe=- linie=-",
         false,
         true,
         false,
         false,
         false,
         false},
        {"Spalte 3",
         {},
         "art=2 breite=- text='Praxis' groesse=12.5 fett=1 kursiv=1 farbe='#112233' ausrichtung=1 oben=2 "
         "unten=3.5 leer=1 regel=2 bedingung='[Patient.Fullname] != null' logo=1 bild=0 hoehe=- linie=-",
         false,
         true,
         false,
         false,
         false,
         false},
        {"Text", "(leerer Text)",
         "art=0 breite=- text='   ' groesse=- fett=0 kursiv=0 farbe=- ausrichtung=0 oben=- unten=- leer=0 "
         "regel=0 "
         "bedingung=- logo=1 bild=0 hoehe=- linie=-",
         false, false, true, true, false, false},
        {"Bild",
         {},
         "art=0 breite=- text=- groesse=- fett=0 kursiv=0 farbe=- ausrichtung=0 oben=- unten=- leer=0 "
         "regel=0 "
         "bedingung=- logo=1 bild=0 hoehe=30 linie=-",
         false,
         false,
         true,
         false,
         true,
         false},
        {"Linie", "Linie 1 pt",
         "art=0 breite=- text=- groesse=- fett=0 kursiv=0 farbe=- ausrichtung=0 oben=- unten=- leer=0 "
         "regel=0 "
         "bedingung=- logo=1 bild=0 hoehe=- linie=1",
         false, false, true, false, false, true},
        {"Linie", "Linie 2 pt",
         "art=0 breite=- text=- groesse=- fett=0 kursiv=0 farbe=- ausrichtung=2 oben=- unten=- leer=0 "
         "regel=0 "
         "bedingung=- logo=1 bild=0 hoehe=- linie=2",
         false, false, true, false, false, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE((fall.titel + " " + fall.text).toStdString());
        Designer d("designer-bloecke.json");
        d.waehle("Text", "Praxis");
        // The baseline is taken after the first selection and before the second. Filling an editor
        // runs through properties that also write to the script when a user changes them, so this
        // shows that loading does not echo the values back.
        const auto skript = d.skript();
        const auto anfragen = d.vm.vorschauanfragen();
        d.waehle(fall.titel, fall.text);
        EXPECT_EQ(Editoren(d.vm), fall.editoren);
        EXPECT_EQ(d.vm.istZeile(), fall.zeile);
        EXPECT_EQ(d.vm.istSpalte(), fall.spalte);
        EXPECT_EQ(d.vm.istBlock(), fall.block);
        EXPECT_EQ(d.vm.istText(), fall.istText);
        EXPECT_EQ(d.vm.istBild(), fall.bild);
        EXPECT_EQ(d.vm.istLinie(), fall.linie);
        // A row, a column and a block each lead to a row that can take another column, so adding
        // one is possible from every kind of line in the table.
        EXPECT_TRUE(d.vm.kannSpalte());
        EXPECT_TRUE(d.vm.hatAuswahl());
        EXPECT_FALSE(d.vm.keineAuswahl());
        EXPECT_EQ(d.vm.auswahltitel(), fall.titel);
        EXPECT_EQ(d.skript(), skript) << "loading the editors writes nothing";
        EXPECT_EQ(d.vm.vorschauanfragen(), anfragen) << "loading the editors plans no preview";
    }
}

// ---- the change handlers ------------------------------------------------------------------------------

TEST(DrucklayoutViewModel, EveryEditorChangesExactlyTheSelectedNode) {
    using VM = DrucklayoutViewModel;
    struct Fall {
        const char* name;
        QString titel, text;
        std::function<void(VM&)> aendern;
        // New settings go in front of the block's content: choosing right alignment drops
        // AlignCenter and puts AlignRight just before Text. Changed values stay in place, as
        // PaddingBottom does when it goes from 3,5 to 4. Emptying an editor removes its setting,
        // but an emptied text keeps its node with an empty value, since a block cannot do without
        // its content.
        std::string danach;
        QString zeilentext;
        // Runs before the line is selected, for cases that need a script the fixture does not
        // have. The default is an empty function, so the other cases can leave it out.
        std::function<void(Designer&)> vorbereiten = {};
    };
    // Numbers below the minimum are raised: a width of 0.5 becomes 1 and a thickness of 0.01
    // becomes 0,1. Empty ones fall back to a default, 50 for the width and 1 for the thickness.
    // Bold is removed also where it was stored as SemiBold, yet switched on it is written as Bold.
    // A colour is trimmed and keeps its letter case, while a condition keeps its blanks unless it
    // has nothing else.
    const Fall faelle[] = {
        {"Spaltenart fest", "Spalte 1", "Flexibel", [](VM& vm) { vm.setSpaltenartIndex(1); },
         "ConstantItem=50", "Fest 50 mm"},
        {"Spaltenart wie Inhalt",
         "Spalte 2",
         {},
         [](VM& vm) { vm.setSpaltenartIndex(2); },
         "AutoItem",
         "Wie Inhalt"},
        {"Spaltenart flexibel",
         "Spalte 2",
         {},
         [](VM& vm) { vm.setSpaltenartIndex(0); },
         "RelativeItem",
         "Flexibel"},
        {"Spaltenbreite",
         "Spalte 2",
         {},
         [](VM& vm) { vm.setSpaltenbreite(D("30.5")); },
         "ConstantItem=30.5",
         "Fest 30,5 mm"},
        {"Spaltenbreite unter 1",
         "Spalte 2",
         {},
         [](VM& vm) { vm.setSpaltenbreite(D("0.5")); },
         "ConstantItem=1",
         "Fest 1 mm"},
        {"Spaltenbreite leer",
         "Spalte 2",
         {},
         [](VM& vm) { vm.setSpaltenbreite(std::nullopt); },
         "ConstantItem=50",
         "Fest 50 mm"},
        {"Spaltenbreite flexibel", "Spalte 1", "Flexibel", [](VM& vm) { vm.setSpaltenbreite(D("40")); },
         "RelativeItem", "Flexibel"},
        {"BlockText", "Text", "Praxis", [](VM& vm) { vm.setBlockText(QStringLiteral("Dr. Ärztin")); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty SkipOnce ShowIf:'[Patient.Fullname] != null' Text:'Dr. Ärztin'",
         "Dr. Ärztin"},
        {"BlockText leer", "Text", "Praxis", [](VM& vm) { vm.setBlockText(std::nullopt); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty SkipOnce ShowIf:'[Patient.Fullname] != null' Text:''",
         "(leerer Text)"},
        {"BlockText im Bild",
         "Bild",
         {},
         [](VM& vm) { vm.setBlockText(QStringLiteral("x")); },
         "Height=30 Image:'Betriebstaette.Logo'",
         "Bild: Betriebstaette.Logo"},
        {"Schriftgroesse", "Text", "(leerer Text)", [](VM& vm) { vm.setSchriftgroesse(D("14")); },
         "FontSize=14 Text:'   '", "(leerer Text)"},
        {"Schriftgroesse leer", "Text", "Praxis", [](VM& vm) { vm.setSchriftgroesse(std::nullopt); },
         "SemiBold Italic FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 CollapseIfEmpty "
         "SkipOnce ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"Fett aus SemiBold", "Text", "Praxis", [](VM& vm) { vm.setFett(false); },
         "Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty "
         "SkipOnce ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"Fett an", "Text", "(leerer Text)", [](VM& vm) { vm.setFett(true); }, "Bold Text:'   '",
         "(leerer Text)"},
        {"Kursiv an", "Text", "(leerer Text)", [](VM& vm) { vm.setKursiv(true); }, "Italic Text:'   '",
         "(leerer Text)"},
        {"Kursiv aus", "Text", "Praxis", [](VM& vm) { vm.setKursiv(false); },
         "SemiBold FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty "
         "SkipOnce ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"Farbe mit Blanks", "Text", "(leerer Text)",
         [](VM& vm) { vm.setFarbe(QStringLiteral("  #AbCdEf ")); }, "FontColor:'#AbCdEf' Text:'   '",
         "(leerer Text)"},
        {"Farbe leer", "Text", "Praxis", [](VM& vm) { vm.setFarbe(QStringLiteral("")); },
         "SemiBold Italic FontSize=12,5 AlignCenter PaddingTop=2 PaddingBottom=3,5 CollapseIfEmpty SkipOnce "
         "ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"Ausrichtung rechts", "Text", "Praxis", [](VM& vm) { vm.setRechts(true); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' PaddingTop=2 PaddingBottom=3,5 CollapseIfEmpty "
         "SkipOnce ShowIf:'[Patient.Fullname] != null' AlignRight Text:'Praxis'",
         "Praxis"},
        {"Ausrichtung links", "Linie", "Linie 2 pt", [](VM& vm) { vm.setAusrichtungIndex(0); },
         "AlignLeft Line=2", "Linie 2 pt"},
        {"Ausrichtung Mitte", "Text", "(leerer Text)", [](VM& vm) { vm.setMitte(true); },
         "AlignCenter Text:'   '", "(leerer Text)"},
        {"AbstandOben", "Text", "(leerer Text)", [](VM& vm) { vm.setAbstandOben(D("1.5")); },
         "PaddingTop=1,5 Text:'   '", "(leerer Text)"},
        {"AbstandOben leer", "Text", "Praxis", [](VM& vm) { vm.setAbstandOben(std::nullopt); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingBottom=3,5 CollapseIfEmpty "
         "SkipOnce ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"AbstandUnten", "Text", "Praxis", [](VM& vm) { vm.setAbstandUnten(D("4")); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=4 "
         "CollapseIfEmpty SkipOnce ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"LeerAusblenden aus", "Text", "Praxis", [](VM& vm) { vm.setLeerAusblenden(false); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "SkipOnce "
         "ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"LeerAusblenden an",
         "Bild",
         {},
         [](VM& vm) { vm.setLeerAusblenden(true); },
         "Height=30 CollapseIfEmpty Image:'Betriebstaette.Logo'",
         "Bild: Betriebstaette.Logo"},
        {"Seitenregel erste", "Text", "Praxis", [](VM& vm) { vm.setSeitenregelIndex(1); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty ShowIf:'[Patient.Fullname] != null' ShowOnce Text:'Praxis'",
         "Praxis"},
        {"Seitenregel jede", "Text", "Praxis", [](VM& vm) { vm.setSeitenregelIndex(0); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty ShowIf:'[Patient.Fullname] != null' Text:'Praxis'",
         "Praxis"},
        {"Bedingung ungetrimmt", "Text", "(leerer Text)",
         [](VM& vm) { vm.setBedingung(QStringLiteral(" [A] ")); }, "ShowIf:' [A] ' Text:'   '",
         "(leerer Text)"},
        {"Bedingung blank", "Text", "Praxis", [](VM& vm) { vm.setBedingung(QStringLiteral("  ")); },
         "SemiBold Italic FontSize=12,5 FontColor:'#112233' AlignCenter PaddingTop=2 PaddingBottom=3,5 "
         "CollapseIfEmpty SkipOnce Text:'Praxis'",
         "Praxis"},
        {"IstPraxislogo",
         "Bild",
         {},
         [](VM& vm) { vm.setIstPraxislogo(true); },
         "Height=30 Image:'Betriebstaette.Logo'",
         "Bild: Betriebstaette.Logo",
         [](Designer& d) {
             // An uploaded picture, whose bytes need not decode for the switch.
             d.waehle("Bild");
             LayoutScriptBearbeitung::Inhalt(d.knoten())->ByteValue = std::vector<std::uint8_t>{1, 2, 3};
             LayoutScriptBearbeitung::Inhalt(d.knoten())->TextValue = "";
             // The bytes were put into the node behind the view model's back. Deselecting makes
             // the selection that follows load the editors again, so the logo flag becomes false
             // and setting it to true is a real change.
             d.vm.setAuswahl(nullptr);
         }},
        {"Bildhoehe",
         "Bild",
         {},
         [](VM& vm) { vm.setBildhoehe(D("42.5")); },
         "Height=42,5 Image:'Betriebstaette.Logo'",
         "Bild: Betriebstaette.Logo"},
        {"Bildhoehe leer",
         "Bild",
         {},
         [](VM& vm) { vm.setBildhoehe(std::nullopt); },
         "Image:'Betriebstaette.Logo'",
         "Bild: Betriebstaette.Logo"},
        {"Linienstaerke", "Linie", "Linie 1 pt", [](VM& vm) { vm.setLinienstaerke(D("2.5")); }, "Line=2,5",
         "Linie 2,5 pt"},
        {"Linienstaerke klein", "Linie", "Linie 1 pt", [](VM& vm) { vm.setLinienstaerke(D("0.01")); },
         "Line=0,1", "Linie 0,1 pt"},
        {"Linienstaerke leer", "Linie", "Linie 2 pt", [](VM& vm) { vm.setLinienstaerke(std::nullopt); },
         "AlignRight Line=1", "Linie 1 pt"},
        {"Linienstaerke im Text", "Text", "(leerer Text)", [](VM& vm) { vm.setLinienstaerke(D("3")); },
         "Text:'   '", "(leerer Text)"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-bloecke.json");
        if (fall.vorbereiten)
            fall.vorbereiten(d);
        d.waehle(fall.titel, fall.text);
        // The index is looked up before the change because the change may alter the very text the
        // line was found by. Afterwards the line is reached through this index.
        const auto stelle = d.stelle(fall.titel, fall.text);
        const auto knoten = d.knoten();
        auto vorher = d.zeilen();
        const auto anfragen = d.vm.vorschauanfragen();
        const auto editoren = Editoren(d.vm);
        fall.aendern(d.vm);
        // A column's children are its blocks, so its own type and width are compared. For a block
        // the settings are its children, so those are listed.
        const bool istSpalte = Velmora::PrintDesigner::Core::Dsl::IstSpaltenart(knoten->Type);
        EXPECT_EQ(istSpalte ? Spalte(knoten) : Kinder(knoten), fall.danach);
        EXPECT_EQ(d.knoten(), knoten) << "the same node stays selected";
        EXPECT_EQ(d.vm.auswahl(), d.zeile(stelle));
        EXPECT_NE(d.vm.auswahl(), vorher[static_cast<std::size_t>(stelle)]) << "the line is replaced";
        EXPECT_EQ(d.vm.auswahl()->text(), fall.zeilentext);
        EXPECT_EQ(d.vm.auswahl()->titel(), fall.titel);
        // The replaced line is put into the old snapshot at its place. Comparing the complete
        // vectors then proves that the list has the same length and that all the other entries are
        // still the same objects.
        vorher[static_cast<std::size_t>(stelle)] = d.vm.auswahl();
        EXPECT_EQ(d.zeilen(), vorher) << "every other line is the same object";
        // One request is expected in every case, including those that leave the node as it was,
        // such as a text typed while a picture is selected or a width given to a flexible column.
        // The handler replaces the line and plans the preview without comparing the script first.
        EXPECT_EQ(d.vm.vorschauanfragen(), anfragen + 1);
        EXPECT_NE(Editoren(d.vm), editoren);
    }
}

TEST(DrucklayoutViewModel, HandlersDoNothingWithoutAFittingSelection) {
    Designer d("designer-bloecke.json");
    // Script and counter are noted once, before any setter runs, and serve both rounds. With
    // nothing selected, the setters have no node to write to and must plan no preview either.
    const auto skript = d.skript();
    const auto anfragen = d.vm.vorschauanfragen();
    const auto alle = [](DrucklayoutViewModel& vm) {
        vm.setSpaltenartIndex(1);
        vm.setSpaltenbreite(D("33"));
        vm.setBlockText(QStringLiteral("neu"));
        vm.setSchriftgroesse(D("20"));
        vm.setFett(true);
        vm.setKursiv(true);
        vm.setFarbe(QStringLiteral("#123456"));
        vm.setAusrichtungIndex(2);
        vm.setAbstandOben(D("1"));
        vm.setAbstandUnten(D("1"));
        vm.setLeerAusblenden(true);
        vm.setSeitenregelIndex(1);
        vm.setBedingung(QStringLiteral("[A]"));
        vm.setIstPraxislogo(true);
        vm.setBildhoehe(D("9"));
        vm.setLinienstaerke(D("4"));
    };
    alle(d.vm);
    EXPECT_EQ(d.skript(), skript) << "nothing selected";
    EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
    d.waehle("Zeile 1");
    alle(d.vm);
    EXPECT_EQ(d.skript(), skript) << "a row has no editor";
    EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
}

TEST(DrucklayoutViewModel, AColourThatIsNotSixHexDigitsChangesNothing) {
    // The values are one digit short, one digit too long, without the hash sign, with a letter
    // outside the hex range, and a colour name. Each is something a user may have in the field
    // while typing, so none of them may reach the script or empty the editor.
    for (const auto* farbe : {"#12345", "#1234567", "123456", "#12345g", "rot"}) {
        Designer d("designer-bloecke.json");
        d.waehle("Text", "Praxis");
        const auto skript = d.skript();
        // Holding the line object makes the check stricter than comparing texts: a rejected colour
        // must not even cause the line to be replaced.
        auto* zeile = d.vm.auswahl();
        const auto anfragen = d.vm.vorschauanfragen();
        d.vm.setFarbe(QString::fromLatin1(farbe));
        EXPECT_EQ(d.vm.farbe(), QString::fromLatin1(farbe)) << "the editor keeps what was typed";
        EXPECT_EQ(d.skript(), skript) << farbe;
        EXPECT_EQ(d.vm.auswahl(), zeile) << farbe;
        EXPECT_EQ(d.vm.vorschauanfragen(), anfragen) << farbe;
    }
}

TEST(DrucklayoutViewModel, SwitchingAColumnToFixedShowsTheWidthAndBackRemovesIt) {
    Designer d("designer-beispiel.json");
    d.waehle("Spalte 1");
    // The fixture's column is flexible and has no width. Making it fixed writes 50 and fills the
    // editor, and exactly one signal is allowed, so loading the default must not set off a second
    // round through the width handler.
    QSignalSpy breite(&d.vm, &DrucklayoutViewModel::spaltenbreiteChanged);
    d.vm.setSpaltenartIndex(1);
    EXPECT_TRUE(d.vm.istFesteSpalte());
    EXPECT_EQ(d.vm.spaltenbreite(), D("50"));
    EXPECT_EQ(d.vm.auswahl()->text(), "Fest 50 mm");
    EXPECT_EQ(breite.count(), 1);
    d.vm.setSpaltenartIndex(0);
    // Returning to flexible takes the width out of the editor and out of the node. If it stayed in
    // the node, the column would print as "RelativeItem=50" below.
    EXPECT_EQ(d.vm.spaltenbreite(), std::nullopt);
    EXPECT_EQ(Spalte(d.knoten()), "RelativeItem");
    EXPECT_EQ(d.vm.auswahl()->text(), "Flexibel");
    // The width typed for the flexible column stayed where it was and is no part of the script.
    EXPECT_EQ(d.skript().find("NumberValue"), std::string::npos);
}

// ---- structure commands -------------------------------------------------------------------------------

TEST(DrucklayoutViewModel, AddingContentFindsItsColumnFromTheSelection) {
    struct Fall {
        const char* name;
        std::function<void(Designer&)> waehlen;
        // A pointer to the getter lets the table name the command before any view model exists. It
        // is bound to the case's own designer when the command is executed.
        ViewModels::Befehl* (DrucklayoutViewModel::*befehl)() const;
        std::vector<std::string> liste;
        QString auswahl;
    };
    using VM = DrucklayoutViewModel;
    // Where the content goes depends on the selection: a column takes it itself, a block passes it
    // to the column it stands in, and a row to its first column. With no selection a new row with
    // one flexible column is appended to hold it. The case that selects index 3 picks the empty
    // second column. A new column joins the row of the selected block.
    const Fall faelle[] = {
        {"Text ohne Auswahl",
         [](Designer&) {},
         &VM::textHinzufuegenCommand,
         {"Zeile 1|2 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Spalte 2|Flexibel|fa-table-columns|18",
          "Zeile 2|1 Spalte|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Text|fa-font|36"},
         "Text"},
        {"Bild in der Zeile",
         [](Designer& d) { d.waehle("Zeile 1"); },
         &VM::bildHinzufuegenCommand,
         {"Zeile 1|2 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Bild|Bild: Betriebstaette.Logo|fa-image|36",
          "Spalte 2|Flexibel|fa-table-columns|18"},
         "Bild"},
        {"Linie beim Block",
         [](Designer& d) { d.waehle("Text"); },
         &VM::linieHinzufuegenCommand,
         {"Zeile 1|2 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Linie|Linie 1 pt|fa-minus|36", "Spalte 2|Flexibel|fa-table-columns|18"},
         "Linie"},
        {"Text in der Spalte",
         [](Designer& d) { d.waehle(3); },
         &VM::textHinzufuegenCommand,
         {"Zeile 1|2 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Spalte 2|Flexibel|fa-table-columns|18", "Text|Text|fa-font|36"},
         "Text"},
        {"Zeile",
         [](Designer& d) { d.waehle("Text"); },
         &VM::zeileHinzufuegenCommand,
         {"Zeile 1|2 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Spalte 2|Flexibel|fa-table-columns|18",
          "Zeile 2|1 Spalte|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18"},
         "Zeile 2"},
        {"Spalte beim Block",
         [](Designer& d) { d.waehle("Text"); },
         &VM::spalteHinzufuegenCommand,
         {"Zeile 1|3 Spalten|fa-table-rows|0", "Spalte 1|Flexibel|fa-table-columns|18",
          "Text|Praxis|fa-font|36", "Spalte 2|Flexibel|fa-table-columns|18",
          "Spalte 3|Flexibel|fa-table-columns|18"},
         "Spalte 3"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-beispiel.json");
        fall.waehlen(d);
        // Adding content without a selection creates a row, a column and a block, yet it has to
        // count as a single change with a single preview request.
        const auto anfragen = d.vm.vorschauanfragen();
        (d.vm.*fall.befehl)()->execute();
        EXPECT_EQ(d.liste(), fall.liste);
        // The new element must become the selection, so that its editors are ready at once. The
        // check is fatal because the title read next would say little without a selection.
        ASSERT_NE(d.vm.auswahl(), nullptr);
        EXPECT_EQ(d.vm.auswahltitel(), fall.auswahl);
        EXPECT_EQ(d.vm.vorschauanfragen(), anfragen + 1);
        EXPECT_FALSE(d.vm.hatFehler());
    }
}

TEST(DrucklayoutViewModel, ANewPictureBlockShowsThePracticeLogoTwentyMillimetresHigh) {
    Designer d("designer-beispiel.json");
    d.waehle("Zeile 1");
    d.vm.bildHinzufuegenCommand()->execute();
    EXPECT_EQ(Kinder(d.knoten()), "Height=20 Image:'Betriebstaette.Logo'");
    EXPECT_TRUE(d.vm.istBild());
    EXPECT_TRUE(d.vm.istPraxislogo());
    EXPECT_EQ(d.vm.bildhoehe(), D("20"));
    // Selecting the existing text first sends the next block into that column, and the text block
    // created there is selected in turn. The rule added after it therefore needs no selection step
    // of its own.
    d.waehle("Text");
    d.vm.textHinzufuegenCommand()->execute();
    // A new text block writes alignment, colour and size out in full, while a rule starts with
    // nothing but its thickness of 1.
    EXPECT_EQ(Kinder(d.knoten()), "AlignLeft FontColor:'#000000' FontSize=10 Text:'Text'");
    EXPECT_EQ(d.vm.blockText(), QStringLiteral("Text"));
    d.vm.linieHinzufuegenCommand()->execute();
    EXPECT_EQ(Kinder(d.knoten()), "Line=1");
    EXPECT_EQ(d.vm.linienstaerke(), D("1"));
}

/// The blocks of each column of the move fixture, "A B C | D / E".
std::string Bloecke(Designer& d) {
    // Every block adds a blank and its text, so the result starts with a blank: " A B C | D / E".
    // A row adds " /" unless it is the first, and a column adds " |" unless it is the first of its
    // row. An empty column still leaves its separator, as in " A B C | / E" when the second column
    // has no block left.
    std::string text;
    for (auto* zeile : d.zeilen()) {
        if (zeile->titel().startsWith("Zeile"))
            text += text.empty() ? "" : " /";
        else if (zeile->titel().startsWith("Spalte"))
            text += zeile->titel() == "Spalte 1" ? "" : " |";
        else
            text += " " + zeile->text().toStdString();
    }
    return text;
}

TEST(DrucklayoutViewModel, MovingGoesAmongSiblingsAndBlocksOnIntoTheNeighbouringColumn) {
    struct Fall {
        const char* name;
        QString titel, text;
        // Only the sign matters: a negative step runs the command for moving up, any other the one
        // for moving down.
        int schritt;
        std::string danach;
    };
    const std::string unveraendert = " A B C | D / E";
    // A block at the edge of its column moves on into the next one in reading order, across rows
    // too. Going up it lands at the end: D leaves the second column and gives "A B C D". Going
    // down it lands at the front: D enters row 2 before E. Rows and columns swap with their
    // siblings and take their blocks along. At either end of the script nothing moves.
    const Fall faelle[] = {
        {"Block nach unten", "Text", "A", +1, " B A C | D / E"},
        {"Block nach oben", "Text", "C", -1, " A C B | D / E"},
        {"erster Block der zweiten Spalte nach oben", "Text", "D", -1, " A B C D | / E"},
        {"letzter Block der letzten Spalte der Zeile nach unten", "Text", "D", +1, " A B C | / D E"},
        {"letzter Block der ersten Spalte nach unten", "Text", "C", +1, " A B | C D / E"},
        {"erster Block der Zeile 2 nach oben", "Text", "E", -1, " A B C | D E /"},
        {"letzter Block des Skripts nach unten", "Text", "E", +1, unveraendert},
        {"erster Block des Skripts nach oben", "Text", "A", -1, unveraendert},
        {"erste Zeile nach oben", "Zeile 1", {}, -1, unveraendert},
        {"letzte Zeile nach unten", "Zeile 2", {}, +1, unveraendert},
        {"Zeile nach unten", "Zeile 1", {}, +1, " E / A B C | D"},
        {"Spalte nach links", "Spalte 2", {}, -1, " D | A B C / E"},
        {"erste Spalte nach links", "Spalte 1", "Flexibel", -1, unveraendert},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-verschieben.json");
        // All expected results are written against this arrangement. Stopping here makes a changed
        // fixture show as such and not as a row of wrong moves.
        ASSERT_EQ(Bloecke(d), unveraendert);
        d.waehle(fall.titel, fall.text);
        const auto knoten = d.knoten();
        const auto zeilen = d.zeilen();
        const auto anfragen = d.vm.vorschauanfragen();
        if (fall.schritt < 0)
            d.vm.nachObenCommand()->execute();
        else
            d.vm.nachUntenCommand()->execute();
        EXPECT_EQ(Bloecke(d), fall.danach);
        EXPECT_EQ(d.knoten(), knoten) << "the moved node stays selected";
        // Whether a move was possible is read off the expected text. Where it was not, the command
        // has to leave the counter and the line objects alone, so that pressing it at the edge
        // costs no rebuild and no preview.
        const bool bewegt = fall.danach != unveraendert;
        EXPECT_EQ(d.vm.vorschauanfragen(), anfragen + (bewegt ? 1 : 0));
        if (!bewegt) {
            EXPECT_EQ(d.zeilen(), zeilen) << "a move that changes nothing changes no line";
        }
    }
}

TEST(DrucklayoutViewModel, DeletingSelectsTheNeighbourOrRefusesTheLastColumn) {
    struct Fall {
        const char* name;
        // The position is found by a function because it can be worked out only once the case's
        // own designer exists.
        std::function<int(Designer&)> stelle;
        std::string danach;
        QString auswahl;
        std::optional<QString> hinweis;
    };
    // Builds such a function for a text block. It keeps just the pointer, which is fine because
    // the arguments are string literals and those last for the whole run.
    const auto text = [](const char* t) { return [t](Designer& d) { return d.stelle("Text", t); }; };
    // After a deletion the next sibling is selected, or else the one before it, or nothing if
    // there was none. Deleting B selects C, deleting C selects B, and deleting D leaves its column
    // empty and nothing selected. Deleting the first row selects the remaining one, which is then
    // numbered as row 1. A deleted column takes its blocks with it.
    const Fall faelle[] = {
        {"mittlerer Block", text("B"), " A C | D / E", "Text|C", std::nullopt},
        {"letzter Block der Spalte", text("C"), " A B | D / E", "Text|B", std::nullopt},
        {"einziger Block der Spalte", text("D"), " A B C | / E", "", std::nullopt},
        {"einzige Spalte", [](Designer& d) { return d.stelle("Zeile 2") + 1; }, " A B C | D / E",
         "Spalte 1|Flexibel",
         QStringLiteral("Die letzte Spalte kann nicht gelöscht werden. Bitte die ganze Zeile löschen.")},
        {"Zeile", [](Designer& d) { return d.stelle("Zeile 1"); }, " E", "Zeile 1|1 Spalte", std::nullopt},
        {"Spalte", [](Designer& d) { return d.stelle("Spalte 2"); }, " A B C / E", "Spalte 1|Flexibel",
         std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-verschieben.json");
        d.waehle(fall.stelle(d));
        d.vm.loeschenCommand()->execute();
        EXPECT_EQ(Bloecke(d), fall.danach);
        // With no selection the left side is a null QString, which compares equal to the empty
        // string the table uses for that case.
        EXPECT_EQ(d.vm.auswahl() ? d.vm.auswahl()->titel() + "|" + d.vm.auswahl()->text() : QString(),
                  fall.auswahl);
        EXPECT_EQ(d.vm.hinweis(), fall.hinweis);
    }
}

TEST(DrucklayoutViewModel, TheOnlyColumnOfARowIsNotDeleted) {
    Designer d("designer-verschieben.json");
    d.waehle(d.stelle("Zeile 2") + 1);
    auto* spalte = d.vm.auswahl();
    const auto skript = d.skript();
    // A refused deletion is more than a hint: script, selected line object and request count all
    // have to stay as they were. The rest of the test then shows that the hint does not outlive
    // the next successful deletion.
    const auto anfragen = d.vm.vorschauanfragen();
    d.vm.loeschenCommand()->execute();
    EXPECT_EQ(d.vm.hinweis(),
              QStringLiteral("Die letzte Spalte kann nicht gelöscht werden. Bitte die ganze Zeile löschen."));
    EXPECT_TRUE(d.vm.hatHinweis());
    EXPECT_EQ(d.vm.auswahl(), spalte);
    EXPECT_EQ(d.skript(), skript);
    EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
    // The next deletion that works clears the hint.
    d.waehle("Text", "A");
    d.vm.loeschenCommand()->execute();
    EXPECT_FALSE(d.vm.hatHinweis());
}

TEST(DrucklayoutViewModel, DeletingTheMiddleOfThreeBlocksSelectsTheFollowingBlock) {
    Designer d("designer-verschieben.json");
    d.waehle("Text", "B");
    // The three deletions run without a new selection in between, since each one continues from
    // the line the previous one selected: B leads to C, C leads back to A, and A leaves nothing.
    d.vm.loeschenCommand()->execute();
    EXPECT_EQ(d.vm.auswahl()->text(), "C");
    d.vm.loeschenCommand()->execute();
    EXPECT_EQ(d.vm.auswahl()->text(), "A") << "the new last sibling";
    d.vm.loeschenCommand()->execute();
    EXPECT_EQ(d.vm.auswahl(), nullptr) << "the last block of its column";
    // Deleting and moving depend on a selection, so all three commands switch off together when
    // the last block is gone. Selecting the row at the end checks that they are not left disabled.
    EXPECT_FALSE(d.vm.loeschenCommand()->canExecute());
    EXPECT_FALSE(d.vm.nachObenCommand()->canExecute());
    EXPECT_FALSE(d.vm.nachUntenCommand()->canExecute());
    d.waehle("Zeile 1");
    EXPECT_TRUE(d.vm.loeschenCommand()->canExecute());
}

TEST(DrucklayoutViewModel, ClearingAnAreaAsksFirst) {
    // The bracketed end holds the labels of the two buttons, which the scripted dialogs append to
    // the text they record.
    const QString frage = QStringLiteral(
        "Alle Zeilen im Kopf werden entfernt. Erst mit „Speichern“ gilt es für die Vorlage; leer "
        "druckt das Rezept den Standard. [Leeren|Abbrechen]");
    for (const bool ja : {false, true}) {
        Designer d("designer-verschieben.json");
        // The answer has to be set before the command runs, because the dialog replies as soon as
        // it is asked. The round with "no" must keep script, selection and counter; the round with
        // "yes" empties the area and plans one preview.
        d.dialoge.antwortJa = ja;
        d.waehle("Text", "B");
        const auto skript = d.skript();
        const auto anfragen = d.vm.vorschauanfragen();
        d.vm.bereichLeerenCommand()->execute();
        ASSERT_TRUE(warten([&] { return !d.vm.bereichLeerenCommand()->running(); }));
        ASSERT_EQ(d.dialoge.aufrufe.size(), 1u);
        EXPECT_EQ(d.dialoge.aufrufe[0].titel, QStringLiteral("Kopf leeren?"));
        EXPECT_EQ(d.dialoge.aufrufe[0].text, frage);
        if (ja) {
            EXPECT_EQ(d.skript(), "");
            EXPECT_TRUE(d.vm.strukturLeer());
            EXPECT_EQ(d.vm.auswahl(), nullptr);
            EXPECT_EQ(d.vm.vorschauanfragen(), anfragen + 1);
            // An empty area asks nothing.
            d.vm.bereichLeerenCommand()->execute();
            ASSERT_TRUE(warten([&] { return !d.vm.bereichLeerenCommand()->running(); }));
            EXPECT_EQ(d.dialoge.aufrufe.size(), 1u);
        } else {
            EXPECT_EQ(d.skript(), skript);
            EXPECT_EQ(d.vm.auswahl()->text(), "B");
            EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
        }
    }
}

TEST(DrucklayoutViewModel, ClearingNamesTheFooterAndTheBackground) {
    Designer d(std::nullopt);
    d.dialoge.antwortJa = true;
    d.vm.setIstFuss(true);
    d.vm.bereichLeerenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !d.vm.bereichLeerenCommand()->running(); }));
    d.vm.setIstHintergrund(true);
    // The background starts empty, and clearing an empty area asks nothing. The row added here
    // gives the command something to remove, so that the second question is asked at all.
    d.vm.zeileHinzufuegenCommand()->execute();
    d.vm.bereichLeerenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !d.vm.bereichLeerenCommand()->running(); }));
    ASSERT_EQ(d.dialoge.aufrufe.size(), 2u);
    EXPECT_EQ(d.dialoge.aufrufe[0].titel, QStringLiteral("Fuß leeren?"));
    EXPECT_TRUE(d.dialoge.aufrufe[0].text.startsWith(QStringLiteral("Alle Zeilen im Fuß werden")));
    EXPECT_EQ(d.dialoge.aufrufe[1].titel, QStringLiteral("Hintergrund leeren?"));
    EXPECT_EQ(d.vm.skript(Vorlagenbereich::Fuss)->Skript(), "");
    EXPECT_EQ(d.vm.skript(Vorlagenbereich::Hintergrund)->Skript(), "");
    // Clearing works on the area being shown, so the standard header must still be there after the
    // other two have been emptied.
    EXPECT_NE(d.vm.skript(Vorlagenbereich::Kopf)->Skript(), "");
}

TEST(DrucklayoutViewModel, PlaceholdersAreAppendedToTextBlocksOnly) {
    // The cast fixes the type to a plain QObject pointer. The variant built from it below then
    // carries that type, as the other calls ask for explicitly, and not a pointer to the concrete
    // entry class.
    auto* platzhalter = static_cast<QObject*>(nullptr);
    struct Fall {
        const char* name;
        QString titel, text;
        // Without a value the case expects the script to stay exactly as it was.
        std::optional<std::string> danach;
    };
    // One blank separates the old text from the expression. The block that holds three blanks
    // therefore ends up with four before the brace, which also shows that existing text is not
    // trimmed.
    const Fall faelle[] = {
        {"an Text", "Text", "Praxis", "Praxis {[Patient.Fullname]}"},
        {"an blanken Text", "Text", "(leerer Text)", "    {[Patient.Fullname]}"},
        {"an Bild", "Bild", {}, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-bloecke.json");
        platzhalter = d.vm.platzhalterListe().at(11);
        // The expectations depend on what stands at index 11, so the entry is pinned before it is
        // used.
        ASSERT_EQ(d.vm.platzhalterListe().at(11)->satz(),
                  (ViewModels::Platzhalter{"Patient", "Name", "{[Patient.Fullname]}"}));
        d.waehle(fall.titel, fall.text);
        const auto skript = d.skript();
        d.vm.platzhalterAnhaengenCommand()->execute(QVariant::fromValue(platzhalter));
        if (fall.danach) {
            EXPECT_EQ(d.vm.blockText(), QString::fromStdString(*fall.danach));
            EXPECT_EQ(LayoutScriptBearbeitung::Inhalt(d.knoten())->TextValue, fall.danach);
        } else {
            EXPECT_EQ(d.skript(), skript);
        }
    }
    // An empty text takes the expression alone.
    Designer d("designer-beispiel.json");
    d.waehle("Text");
    // An empty text gets no separating blank, otherwise the result would start with one. The
    // placeholder taken next is the last of the twenty.
    d.vm.setBlockText(QString());
    d.vm.platzhalterAnhaengenCommand()->execute(
        QVariant::fromValue<QObject*>(d.vm.platzhalterListe().at(19)));
    EXPECT_EQ(d.vm.blockText(), QStringLiteral("Seite #CurrentPageNumber von #TotalPages"));
    EXPECT_EQ(d.vm.auswahl()->text(), QStringLiteral("Seite #CurrentPageNumber von #TotalPages"));
    // A bare expression, as the view hands it over, is appended like a placeholder.
    d.vm.platzhalterAnhaengenCommand()->execute(QStringLiteral("{[Praxis.Name]}"));
    EXPECT_EQ(d.vm.blockText(), QStringLiteral("Seite #CurrentPageNumber von #TotalPages {[Praxis.Name]}"));
    // Without a placeholder nothing happens.
    d.vm.platzhalterAnhaengenCommand()->execute();
    EXPECT_EQ(d.vm.blockText(), QStringLiteral("Seite #CurrentPageNumber von #TotalPages {[Praxis.Name]}"));
    EXPECT_FALSE(d.vm.hatFehler());
}

TEST(DrucklayoutViewModel, AColourSuggestionIsWrittenThroughTheColourEditor) {
    Designer d("designer-bloecke.json");
    // The size is checked with a fatal assertion because the entries are reached by fixed index
    // afterwards.
    ASSERT_EQ(d.vm.farben().anzahl(), 8);
    auto* gruen = d.vm.farben().at(6);
    EXPECT_EQ(gruen->satz().Name, "Grün");
    EXPECT_EQ(gruen->pinsel(), QColor(0x15, 0x80, 0x3d));
    EXPECT_EQ(Velmora::Core::ToPrintable(gruen->satz()),
              "Farbvorschlag { Name = Grün, Wert = #15803d, Pinsel = #15803d }");
    d.waehle("Text", "Praxis");
    d.vm.farbeWaehlenCommand()->execute(QVariant::fromValue<QObject*>(gruen));
    EXPECT_EQ(d.vm.farbe(), QStringLiteral("#15803d"));
    // The editor and the script are checked separately: the suggestion has to arrive as the
    // block's colour setting in the node, not just in the field. Running the command without an
    // argument afterwards must leave the chosen colour alone.
    EXPECT_EQ(LayoutScriptBearbeitung::Text(d.knoten(), LayoutScriptBearbeitung::Typ::FontColor), "#15803d");
    d.vm.farbeWaehlenCommand()->execute();
    EXPECT_EQ(d.vm.farbe(), QStringLiteral("#15803d"));
}

TEST(DrucklayoutViewModel, ChoiceTablesAreFixed) {
    Designer d(std::nullopt);
    // The order of these lists is part of the contract because the view model stores positions.
    // Format 1 has to be A4, and among the page rules 1 writes ShowOnce and 2 stands for SkipOnce.
    // Moving an entry would change what an index means without any compile error.
    EXPECT_EQ(d.vm.formate(), (QStringList{"A5 (148 × 210 mm)", "A4 (210 × 297 mm)", "A6 (105 × 148 mm)"}));
    EXPECT_EQ(d.vm.schriftvorschlaege(), (QStringList{"Arial", "Calibri", "Helvetica", "Segoe UI",
                                                      "Times New Roman", "Georgia", "Verdana"}));
    EXPECT_EQ(d.vm.seitenregeln(),
              (QStringList{"Auf jeder Seite", "Nur auf der ersten Seite", "Ab der zweiten Seite"}));
    ASSERT_EQ(d.vm.platzhalterListe().anzahl(), 20);
    EXPECT_EQ(Velmora::Core::ToPrintable(d.vm.platzhalterListe().at(18)->satz()),
              "Platzhalter { Gruppe = Rezept, Name = Ort und Datum, Ausdruck = {[Betriebstaette.Ort]}, den "
              "{FormatDate([Akte.Datum])} }");
}

TEST(DrucklayoutViewModel, SwitchingBetweenLogoAndOwnPicture) {
    // A block with an uploaded picture: the bytes of a 1 × 1 PNG.
    QImage punkt(1, 1, QImage::Format_RGB32);
    punkt.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope ends the buffer's life, and with it its hold on the byte array, before
        // the bytes are copied into the script.
        QBuffer puffer(&png);
        puffer.open(QIODevice::WriteOnly);
        punkt.save(&puffer, "PNG");
    }
    Designer d("designer-bloecke.json");
    d.waehle("Bild");
    // The node is filled by hand in the form an upload leaves it: bytes present and the text
    // empty. The rebuild that follows selects the node again and so loads the picture editors from
    // it.
    LayoutScriptBearbeitung::Inhalt(d.knoten())->ByteValue =
        std::vector<std::uint8_t>(png.begin(), png.end());
    LayoutScriptBearbeitung::Inhalt(d.knoten())->TextValue = "";
    d.vm.StrukturAufbauen();
    EXPECT_FALSE(d.vm.istPraxislogo());
    EXPECT_TRUE(d.vm.istEigenesBild());
    ASSERT_TRUE(d.vm.hatEigenesBild());
    EXPECT_EQ(d.vm.eigenesBild()->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(d.vm.auswahl()->text(), "Bild (hochgeladen)");

    d.vm.setIstPraxislogo(true);
    // Going back to the logo removes the bytes from the node and keeps the height. The decoded
    // picture in the editor has to go as well, or the view would show one that is no longer in the
    // script.
    EXPECT_EQ(Kinder(d.knoten()), "Height=30 Image:'Betriebstaette.Logo'");
    EXPECT_FALSE(d.vm.hatEigenesBild());
    EXPECT_EQ(d.vm.auswahl()->text(), "Bild: Betriebstaette.Logo");

    const auto skript = d.skript();
    const auto anfragen = d.vm.vorschauanfragen();
    // Choosing an own picture moves the switch only, as there are no bytes yet. The logo stays in
    // the script until an upload replaces it, so the block is not left without content in between.
    d.vm.setIstEigenesBild(true);
    EXPECT_FALSE(d.vm.istPraxislogo());
    EXPECT_EQ(d.skript(), skript) << "the own picture waits for an upload";
    EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
}

TEST(DrucklayoutViewModel, UndecodablePictureBytesShowNoPicture) {
    // Bytes that merely resemble a picture and an empty list both give nullopt, so a caller needs
    // to test one condition and does not receive a null image.
    EXPECT_EQ(DrucklayoutViewModel::BitmapAus({0x89, 'P', 'N', 'G', 1, 2, 3}), std::nullopt);
    EXPECT_EQ(DrucklayoutViewModel::BitmapAus({}), std::nullopt);
}

// ---- the page area ------------------------------------------------------------------------------------

TEST(DrucklayoutViewModel, InThePageAreaNoCommandOrHandlerChangesAnything) {
    Designer d("designer-bloecke.json");
    d.dialoge.antwortJa = true;
    // The path and the "yes" above are there so that a command which did ask would get an answer
    // and could go on to change something. The empty call list at the end shows that none did.
    d.dialoge.pfade.push_back(QStringLiteral("/nicht/da.png"));
    // The editors hold the values of a text block, as after a selection before the switch.
    d.waehle("Text", "Praxis");
    d.vm.setIstSeite(true);
    // Joining the three scripts covers a change in any area with one comparison, including an area
    // that is not being shown.
    const auto skripte = [&] {
        return d.vm.skript(Vorlagenbereich::Kopf)->Skript() + d.vm.skript(Vorlagenbereich::Fuss)->Skript() +
               d.vm.skript(Vorlagenbereich::Hintergrund)->Skript();
    };
    const auto vorher = skripte();
    const auto anfragen = d.vm.vorschauanfragen();
    // The spies are created after the switch to the page area, so the signals of the selection and
    // of the switch itself are not counted.
    QSignalSpy auswahl(&d.vm, &DrucklayoutViewModel::auswahlChanged);
    QSignalSpy hinweis(&d.vm, &DrucklayoutViewModel::hinweisChanged);
    QSignalSpy bild(&d.vm, &DrucklayoutViewModel::eigenesBildChanged);

    // The values differ from those the text block loaded, for instance bold goes from on to off,
    // so each setter is a real change of its editor. Only the missing area may keep it from the
    // script.
    d.vm.setSpaltenartIndex(1);
    d.vm.setSpaltenbreite(D("33"));
    d.vm.setBlockText(QStringLiteral("neu"));
    d.vm.setSchriftgroesse(D("20"));
    d.vm.setFett(false);
    d.vm.setKursiv(false);
    d.vm.setFarbe(QStringLiteral("#123456"));
    d.vm.setAusrichtungIndex(2);
    d.vm.setAbstandOben(D("1"));
    d.vm.setAbstandUnten(D("1"));
    d.vm.setLeerAusblenden(false);
    d.vm.setSeitenregelIndex(1);
    d.vm.setBedingung(QStringLiteral("[A]"));
    // The logo switch starts out as true, so it is turned off first and then on again to run its
    // handler in both directions.
    d.vm.setIstPraxislogo(false);
    d.vm.setIstPraxislogo(true);
    d.vm.setBildhoehe(D("9"));
    d.vm.setLinienstaerke(D("4"));
    for (auto* befehl : {d.vm.zeileHinzufuegenCommand(), d.vm.spalteHinzufuegenCommand(),
                         d.vm.textHinzufuegenCommand(), d.vm.bildHinzufuegenCommand(),
                         d.vm.linieHinzufuegenCommand(), d.vm.nachObenCommand(), d.vm.nachUntenCommand(),
                         d.vm.loeschenCommand(), d.vm.bereichLeerenCommand(), d.vm.bildHochladenCommand()})
        befehl->execute();
    d.vm.platzhalterAnhaengenCommand()->execute(QVariant::fromValue<QObject*>(d.vm.platzhalterListe().at(0)));
    d.vm.farbeWaehlenCommand()->execute(QVariant::fromValue<QObject*>(d.vm.farben().at(0)));
    // Clearing and uploading may still be busy after execute returns. Waiting for both makes sure
    // that a late question or a late write would be seen by the checks below.
    ASSERT_TRUE(warten(
        [&] { return !d.vm.bereichLeerenCommand()->running() && !d.vm.bildHochladenCommand()->running(); }));

    EXPECT_EQ(skripte(), vorher);
    EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
    EXPECT_TRUE(d.vm.strukturLeer());
    EXPECT_EQ(auswahl.count(), 0);
    EXPECT_EQ(hinweis.count(), 0);
    EXPECT_EQ(bild.count(), 0);
    EXPECT_FALSE(d.vm.hatFehler());
    EXPECT_TRUE(d.dialoge.aufrufe.empty()) << "no question and no picture were asked for";
}

// ---- uploading a picture ------------------------------------------------------------------------------

/// A file of the test's own folder with these bytes.
QString Bilddatei(const QTemporaryDir& ordner, const char* name, const QByteArray& bytes) {
    // The file object is destroyed on return, which flushes and closes it, so all bytes are on
    // disk before the path is used. The folder has to live until the upload is over, because it
    // deletes its contents when it goes.
    const auto pfad = ordner.filePath(QString::fromLatin1(name));
    QFile datei(pfad);
    EXPECT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.write(bytes);
    return pfad;
}

// Makes a square of a single colour. PNG loses nothing, so a pixel read back after decoding must
// equal the colour exactly.
QByteArray Png(int groesse, QColor farbe) {
    QImage bild(groesse, groesse, QImage::Format_RGB32);
    bild.fill(farbe);
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return png;
}

/// A file that starts like a PNG and is padded to the size.
QByteArray PngKopf(qsizetype groesse) {
    // The length is passed explicitly so that it does not depend on a terminator. The requested
    // size must be at least these eight bytes, since the rest is filled with zeros up to it. The
    // result passes a look at its beginning but cannot be decoded.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(groesse - bytes.size(), '\0');
    return bytes;
}

// A fatal check in a helper ends the helper and not the test that called it. After a timeout the
// test is marked as failed but goes on to its own checks.
void Hochladen(Designer& d) {
    d.vm.bildHochladenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !d.vm.bildHochladenCommand()->running(); }));
}

TEST(DrucklayoutViewModel, UploadingTakesAPngOrJpegOfUpToTwoMebibytes) {
    QTemporaryDir ordner;
    const QString zuGross =
        QStringLiteral("Das Bild ist größer als 2 MB. Bitte eine kleinere Fassung wählen.");
    const QString keinBild =
        QStringLiteral("Das ist kein PNG- oder JPEG-Bild. Bitte ein Bild als PNG oder JPEG wählen.");
    struct Fall {
        // The label also becomes the file name. None of them has a suffix, so the upload has to
        // judge a file by its bytes.
        const char* name;
        QByteArray bytes;
        std::optional<QString> fehler;
        std::optional<QColor> bild;
    };
    // The limit is 2 × 1024 × 1024 = 2,097,152 bytes and that size is still accepted; one byte
    // more is refused. Only the beginning is examined: the padded header and the four JPEG bytes
    // are taken although they do not decode, and they simply show no picture. The GIF is refused
    // for its beginning.
    const Fall faelle[] = {
        {"kleines PNG", Png(3, Qt::blue), std::nullopt, QColor(Qt::blue)},
        {"genau 2 MiB", PngKopf(2'097'152), std::nullopt, std::nullopt},
        {"ein Byte mehr", PngKopf(2'097'153), zuGross, std::nullopt},
        {"GIF", QByteArray("GIF89a\x01\x00\x01\x00", 10), keinBild, std::nullopt},
        {"JPEG-Kopf", QByteArray("\xff\xd8\xff\xe0", 4), std::nullopt, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Designer d("designer-bloecke.json");
        d.waehle("Bild");
        // An old error is put in place first. An accepted upload has to clear it and a refused one
        // has to replace it, so neither result can come from the starting state.
        d.vm.setFehler(QStringLiteral("alt"));
        const auto skript = d.skript();
        const auto anfragen = d.vm.vorschauanfragen();
        auto* zeile = d.vm.auswahl();
        // This pointer turns null when its object is destroyed, so the test can ask about the old
        // line later without touching freed memory.
        const QPointer<StrukturEintrag> alteZeile(zeile);
        const auto knoten = d.knoten();
        d.dialoge.pfade.push_back(Bilddatei(ordner, fall.name, fall.bytes));
        Hochladen(d);
        ASSERT_EQ(d.dialoge.aufrufe.size(), 1u);
        EXPECT_EQ(d.dialoge.aufrufe[0].titel, QStringLiteral("Bild für die Druckvorlage wählen"));
        EXPECT_EQ(d.vm.fehler(), fall.fehler);
        // A refused file must leave everything as it was: script, line object, logo switch and
        // request count.
        if (fall.fehler) {
            EXPECT_EQ(d.skript(), skript);
            EXPECT_EQ(d.vm.auswahl(), zeile);
            EXPECT_TRUE(d.vm.istPraxislogo());
            EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
            continue;
        }
        // The content is fetched from the node after the upload. The bytes have to be stored
        // unchanged, even where they do not decode, and the text is emptied because it named the
        // logo.
        const auto inhalt = LayoutScriptBearbeitung::Inhalt(d.knoten());
        ASSERT_TRUE(inhalt->ByteValue);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(inhalt->ByteValue->data()),
                             static_cast<qsizetype>(inhalt->ByteValue->size())),
                  fall.bytes);
        EXPECT_EQ(inhalt->TextValue, "");
        EXPECT_FALSE(d.vm.istPraxislogo());
        EXPECT_TRUE(d.vm.istEigenesBild());
        EXPECT_EQ(d.vm.hatEigenesBild(), fall.bild.has_value()) << "bytes that do not decode show no picture";
        if (fall.bild) {
            EXPECT_EQ(d.vm.eigenesBild()->pixelColor(1, 1), *fall.bild);
        }
        EXPECT_TRUE(alteZeile.isNull()) << "the line was replaced";
        EXPECT_EQ(d.knoten(), knoten);
        EXPECT_EQ(d.vm.auswahl()->text(), QStringLiteral("Bild (hochgeladen)"));
        EXPECT_EQ(d.vm.vorschauanfragen(), anfragen + 1)
            << "the upload writes once, the logo switch not again";
    }
}

TEST(DrucklayoutViewModel, AnEndlessFileIsRefusedAsTooLargeWithoutBeingReadWhole) {
    Designer d("designer-bloecke.json");
    d.waehle("Bild");
    const auto skript = d.skript();
    // Reading it whole before the size test would never end.
    d.dialoge.pfade.push_back(QStringLiteral("/dev/zero"));
    // The shared helper is not used here because this upload gets a longer limit: it has to read
    // past the 2 MiB bound before it can refuse. It ends only if the reading itself is bounded.
    d.vm.bildHochladenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !d.vm.bildHochladenCommand()->running(); }, 10000));
    EXPECT_EQ(d.vm.fehlerText(),
              QStringLiteral("Das Bild ist größer als 2 MB. Bitte eine kleinere Fassung wählen."));
    EXPECT_EQ(d.skript(), skript);
}

TEST(DrucklayoutViewModel, AFailureTheUploadDoesNotExpectShowsInFehler) {
    Designer d("designer-bloecke.json");
    d.waehle("Bild");
    // The picker's future fails with this text, and the text has to arrive in the error field word
    // for word, without the sentence that is put around a file that cannot be read.
    d.dialoge.wahlFehler = "Die Dateiauswahl ist nicht erreichbar.";
    Hochladen(d);
    EXPECT_EQ(d.vm.fehler(), QStringLiteral("Die Dateiauswahl ist nicht erreichbar."));
    EXPECT_TRUE(d.vm.bildHochladenCommand()->canExecute()) << "the command can run again";
}

TEST(DrucklayoutViewModel, UploadingStopsQuietlyWithoutAPictureBlockOrAFile) {
    QTemporaryDir ordner;
    Designer d("designer-bloecke.json");
    // A valid picture is queued before the text block is tried. If the command did open the picker
    // there, it would find a file and the recorded call would give it away.
    d.dialoge.pfade.push_back(Bilddatei(ordner, "logo.png", Png(2, Qt::red)));
    d.waehle("Text", "Praxis");
    const auto skript = d.skript();
    Hochladen(d);
    EXPECT_TRUE(d.dialoge.aufrufe.empty()) << "a text block asks for no picture";
    d.waehle("Bild");
    // The queue is replaced because the first entry was not used. The single nullopt plays a user
    // who closes the picker, which counts as one call, changes nothing and is no error.
    d.dialoge.pfade = {std::nullopt};
    Hochladen(d);
    EXPECT_EQ(d.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(d.skript(), skript);
    EXPECT_FALSE(d.vm.hatFehler());
}

TEST(DrucklayoutViewModel, AnUnreadablePictureFileIsReportedInFehler) {
    QTemporaryDir ordner;
    Designer d("designer-bloecke.json");
    d.waehle("Bild");
    const auto skript = d.skript();
    // The path lies in the temporary folder but no such file is created, so opening it is sure to
    // fail.
    d.dialoge.pfade.push_back(ordner.filePath(QStringLiteral("fehlt.png")));
    Hochladen(d);
    ASSERT_TRUE(d.vm.hatFehler());
    // The reason inside the parentheses comes from the system and may vary, so only the sentence
    // around it is fixed, here its start and below its end.
    EXPECT_TRUE(d.vm.fehlerText().startsWith(QStringLiteral("Das Bild ließ sich nicht lesen (")))
        << d.vm.fehlerText().toStdString();
    EXPECT_TRUE(d.vm.fehlerText().endsWith(QStringLiteral(").")));
    EXPECT_EQ(d.skript(), skript);
}

} // namespace
