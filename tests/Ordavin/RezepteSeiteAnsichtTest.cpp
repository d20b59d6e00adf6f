/*
 * Loads the prescriptions page into a QML window and compares what its items show with the state
 * of the view model behind it. A test builds a Rezepteansicht, stores prescriptions through
 * ablegen where it has a database, then calls zeigen to bind the view model and wait for the first
 * load. From there it acts from either side, by clicks and keys in the window or by setters on the
 * view model, and expects the other side to follow. Loading runs asynchronously, so ruhig stands
 * between an action and the reads that depend on the loaded lists or the preview.
 */
#include "Fensterhilfen.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/RezepteSeiteViewModel.h"
#include "Probedialoge.h"
#include "Probefenster.h"
#include "Probeumgebung.h"
#include "Sendepraxis.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <QColor>
#include <QMetaProperty>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::PatientDaten;
using Kern::Modell::Rezept;
using ViewModels::RezepteSeiteViewModel;

/// A patient of his own number: the store keeps one patient per number.
PatientDaten Patient(std::string nachname, std::string vorname) {
    // Lives as long as the process, so numbers go on counting across tests. The first patient gets
    // 4711, since the increment comes before the conversion. Checks on the shown number compare
    // only its start, "Nr. 47", because the rest depends on which tests ran before.
    static int nummer = 4710;
    PatientDaten p;
    p.Nachname = std::move(nachname);
    p.Vorname = std::move(vorname);
    p.Geburtsdatum = 1970y / March / 5d;
    p.Nummer = std::to_string(++nummer);
    return p;
}

// The time is fixed at 09:00, which the list's date line is later compared with. Each name becomes
// a position of 6 g; an empty list gives a prescription without positions, as the taken-over one
// needs, whose content is in AltText. The result has no Id yet: callers that need one take it from
// what ablegen returns.
Rezept Verordnung(PatientDaten patient, year_month_day datum, std::vector<std::string> arzneien) {
    Rezept r;
    r.Patient = std::move(patient);
    r.Datum = datum;
    r.Uhrzeit = Velmora::Core::TimeOfDay(9, 0, 0);
    for (auto& name : arzneien) {
        Kern::Modell::Position p;
        p.Name = std::move(name);
        p.Menge = Velmora::Core::Dezimal::Parse("6");
        p.Einheit = "g";
        r.Positionen.push_back(p);
    }
    return r;
}

/// The prescriptions page in the administration window's page area at the window's default size, over a
/// practice on the test servers or without a database. The dialog service is the test's unless the real
/// one is asked for.
struct Rezepteansicht {
    // Null when the fixture runs without a database; the view model then gets the environment of
    // ohneDatenbank instead.
    std::unique_ptr<Sendepraxis> praxis;
    Probeumgebung ohneDatenbank;
    Probedialoge probedialoge;
    std::unique_ptr<Dialoge::IDialoge> echteDialoge;
    // Collects what the page hands over as a new prescription, in the order of the calls.
    std::vector<Rezept> neue;
    // Declared after the environments, the dialog services and neue, which it refers to, so that
    // it is destroyed before them.
    std::unique_ptr<RezepteSeiteViewModel> vm;
    std::unique_ptr<Probefenster> fenster;

    // The default width of 1044 leaves the preview card narrower than a full sheet; a test that
    // needs sheets at full width passes a larger one. The callbacks set up here hold this, so the
    // object has to stay where it was built.
    explicit Rezepteansicht(bool mitDatenbank = true, bool mitEchtenDialogen = false, int breite = 1044)
        : praxis(mitDatenbank ? std::make_unique<Sendepraxis>() : nullptr) {
        // Comes first because the real dialog service is given this window. Its vm property starts
        // out null: the page gets its view model only in zeigen, after the test has stored its
        // data.
        fenster = std::make_unique<Probefenster>(
            QStringLiteral(
                "import QtQuick\nimport Ordavin\n"
                "OFenster { id: f; property QtObject vm; width: %1; height: 728; title: \"Rezepte\";"
                " Seitenbereich { anchors.fill: parent; seite: f.vm } }")
                .arg(breite)
                .toUtf8());
        if (mitEchtenDialogen)
            echteDialoge = std::make_unique<Dialoge::Dialoge>(&fenster->fenster());
        vm = std::make_unique<RezepteSeiteViewModel>(
            praxis ? praxis->probe.umgebung : ohneDatenbank.umgebung,
            echteDialoge ? *echteDialoge : static_cast<Dialoge::IDialoge&>(probedialoge),
            [this](const Rezept& r) { neue.push_back(r); });
        // Counts the announcements, which ruhig needs to tell a list that was loaded and is empty
        // from one that has not been loaded yet.
        QObject::connect(vm.get(), &RezepteSeiteViewModel::keineRezepteChanged, [this] { ++listeGemeldet; });
    }
    // Takes the view model away from the page while both still exist. The window is destroyed
    // after this body and before vm, so its bindings no longer point at the view model during the
    // teardown. The same check as in zeigen guards the access to the root item.
    ~Rezepteansicht() {
        if (fenster->geladen())
            fenster->wurzel()->setProperty("vm", QVariant::fromValue<QObject*>(nullptr));
    }

    // Writes straight to the database, past the page, and returns the prescription as stored, with
    // its Id. Needs praxis, so a database. A page that is already open learns of it only by
    // loading again, as by a click on neuLaden.
    Rezept ablegen(const Rezept& r) { return praxis->db->Rezepte().Speichern(r, std::string("Test"), {}); }
    /// Shows the page and waits for its first visit and what follows from it.
    void zeigen() {
        // An ASSERT leaves only the function it stands in. If one fails here or in ruhig, the
        // failure is recorded and the calling test goes on with its next line.
        ASSERT_TRUE(fenster->geladen()) << fenster->fehler().toStdString();
        fenster->wurzel()->setProperty("vm", QVariant::fromValue<QObject*>(vm.get()));
        // The end of this future does not cover the loads that follow from the visit, such as the
        // list of a patient chosen by the page and its preview; ruhig waits for those.
        auto fertig = vm->Aktivieren();
        ASSERT_TRUE(warten([&] { return fertig.isFinished(); }));
        ruhig();
    }
    /// Waits until nothing loads any more: the patients, the list of a chosen patient or of the recycle
    /// bin (its end is announced, even for an empty list), and the chosen prescription's preview.
    void ruhig() {
        ASSERT_TRUE(warten([&] {
            if (vm->laedtPatienten() || vm->laedtVorschau() || vm->aktualisierenCommand()->running())
                return false;
            // With neither the bin open nor a patient chosen, no list is on its way, and waiting
            // for one would run into the timeout.
            const bool listeErwartet = vm->papierkorb() || vm->ausgewaehlterPatient();
            // Rows in the list are enough; an empty list counts as finished only once it has been
            // announced.
            return !listeErwartet || vm->rezepte()->anzahl() > 0 || listeGemeldet > 0;
        }));
        // Reset after the wait and not before it: an announcement that came during a click, before
        // ruhig was called, still counts, while the next call does not take this one for its own.
        listeGemeldet = 0;
        fenster->bild();
    }
    int listeGemeldet = 0;
    // Finds an item by name in the whole window. For names that repeat in every row, such as
    // "datum" or "titel", use inReihe.
    QQuickItem* e(const char* name) const {
        auto* gefunden = fenster->finden(QString::fromLatin1(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }
    bool sichtbar(const char* name) const { return e(name)->isVisible(); }
    QString text(const char* name) const { return e(name)->property("text").toString(); }
    /// The delegate of the list's row at this place.
    QQuickItem* reihe(const char* liste, int zeile) const {
        QQuickItem* reihe = nullptr;
        // The delegate is asked for through the meta-object because itemAtIndex belongs to the QML
        // list type. A list creates delegates just for the rows in or near its visible part, so a
        // row far outside yields null.
        QMetaObject::invokeMethod(e(liste), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, reihe),
                                  Q_ARG(int, zeile));
        EXPECT_NE(reihe, nullptr) << liste << " " << zeile;
        return reihe;
    }
    // Searches below the one delegate, since the rows of a list share their object names. Returns
    // null if the row has no such item.
    QQuickItem* inReihe(const char* liste, int zeile, const char* name) const {
        auto* r = reihe(liste, zeile);
        return r ? r->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }
    int aktuell(const char* liste) const { return e(liste)->property("currentIndex").toInt(); }
    // Scene coordinates make items with different parents comparable, such as a chip in a row and
    // the row itself, or a note and the list above it.
    QRectF szene(QQuickItem* item) const {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
};

// Walks through the page in one go, and the order counts: first nothing chosen, then a patient,
// then single prescriptions, then none again, and at last a search without hits.
TEST(RezepteSeiteAnsicht, KopfListenUndVorschauDesGewaehltenRezepts) {
    ORDAVIN_BRAUCHT_MONGO();
    // The times as a practice in Germany reads them.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    Rezepteansicht a;
    // Kept in a variable because both of her prescriptions must carry the same number. Two calls
    // of Patient would make two patients, and neither the count of two rows nor "2 Rezepte" would
    // hold.
    const auto erika = Patient("Mustermann", "Erika");
    a.ablegen(Verordnung(erika, 2025y / March / 5d, {"Gan Cao"}));
    // Older than the one of 2025, so it lands in row 1 below it, where the chip and the shortened
    // title are looked for.
    auto alt = Verordnung(erika, 2024y / May / 2d, {});
    alt.Herkunft = Kern::Modell::RezeptHerkunft::Altversion;
    alt.AltText = "Xiao Yao San mit einer langen Reihe von Zusätzen, die nicht in die Spalte passen";
    a.ablegen(alt);
    a.ablegen(Verordnung(Patient("Leutheusser-Schnarrenberger-Oberhausen", "Maximiliane-Friederike"),
                         2025y / January / 9d, {"Dang Gui"}));
    a.zeigen();

    EXPECT_EQ(a.text("seitentitel"), "Rezepte");
    EXPECT_EQ(a.text("untertitel"), "Alle Rezepte der Praxis, nach Patienten geordnet.");
    EXPECT_EQ(a.text("papierkorb"), "Papierkorb");
    EXPECT_FALSE(a.sichtbar("warnung"));
    EXPECT_EQ(a.e("suche")->property("placeholderText").toString(), "Patient suchen");

    // Patients: both rows, a long name ends in an ellipsis, the details are clipped without one.
    EXPECT_FALSE(a.sichtbar("keinePatienten"));
    ASSERT_EQ(a.e("patienten")->property("count").toInt(), 2);
    // Finds the long name's row instead of relying on the sort order. With two rows the other one
    // is 1 - lang: if the long name is in row 0, Erika is in row 1.
    const int lang = a.vm->patienten()->at(0)->name().startsWith("Leutheusser") ? 0 : 1;
    EXPECT_EQ(a.inReihe("patienten", 1 - lang, "name")->property("text").toString(), "Mustermann, Erika");
    EXPECT_TRUE(a.inReihe("patienten", 1 - lang, "details")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("geb. 05.03.1970 · Nr. 47")));
    EXPECT_EQ(a.inReihe("patienten", 1 - lang, "anzahl")->property("text").toString(), "2 Rezepte");
    // The count stands beside the name: the details have the row's width and are read whole.
    EXPECT_TRUE(textGanzSichtbar(a.inReihe("patienten", 1 - lang, "details")));
    EXPECT_LT(a.inReihe("patienten", 1 - lang, "anzahl")->mapToScene(QPointF(0, 0)).y(),
              a.inReihe("patienten", 1 - lang, "details")->mapToScene(QPointF(0, 0)).y());
    EXPECT_FALSE(a.inReihe("patienten", 1 - lang, "name")->property("truncated").toBool());
    EXPECT_TRUE(a.inReihe("patienten", lang, "name")->property("truncated").toBool());
    auto* details = a.inReihe("patienten", lang, "details");
    EXPECT_EQ(details->property("elide").toInt(), Qt::ElideNone);
    EXPECT_TRUE(details->clip());
    EXPECT_EQ(details->property("wrapMode").toInt(), 0) << "details stay on one line";

    // Nothing chosen yet with two patients: no action bar, the hint in the preview.
    EXPECT_EQ(a.aktuell("patienten"), -1);
    EXPECT_FALSE(a.sichtbar("aktionen"));
    EXPECT_TRUE(a.sichtbar("vorschauhinweis"));
    EXPECT_TRUE(a.sichtbar("keineRezepte"));
    EXPECT_EQ(a.text("keineRezepte"), a.vm->keineRezepteText());
    EXPECT_TRUE(a.sichtbar("keineRezepte") == a.vm->keineRezepte());

    // A click on Erika writes her row to the page, her prescriptions follow, the newest chosen.
    a.fenster->klicken(a.reihe("patienten", 1 - lang));
    // Checked before ruhig: the click sets the choice at once, and only the prescriptions load
    // afterwards.
    EXPECT_EQ(a.vm->ausgewaehlterPatient(), a.vm->patienten()->at(1 - lang));
    a.ruhig();
    EXPECT_EQ(a.aktuell("patienten"), 1 - lang);
    EXPECT_TRUE(a.reihe("patienten", 1 - lang)->property("ausgewaehlt").toBool());
    EXPECT_EQ(a.text("rezeptueberschrift"), a.vm->rezeptueberschrift());
    EXPECT_FALSE(a.sichtbar("keineRezepte"));
    ASSERT_EQ(a.e("rezepte")->property("count").toInt(), 2);
    EXPECT_EQ(a.inReihe("rezepte", 0, "datum")->property("text").toString(), "05.03.2025, 09:00 Uhr");
    EXPECT_EQ(a.inReihe("rezepte", 0, "titel")->property("text").toString(), "Gan Cao");
    EXPECT_EQ(a.inReihe("rezepte", 0, "untertitel")->property("text").toString(),
              a.vm->rezepte()->at(0)->untertitel());
    // Only the taken-over prescription has the chip, at the right end of its date line.
    EXPECT_FALSE(a.inReihe("rezepte", 0, "altversion")->isVisible());
    auto* chip = a.inReihe("rezepte", 1, "altversion");
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->property("text").toString(), "Altversion");
    // Row 1 also serves for the date in row 0 further down, as the rows end at the same x. The
    // content stops 12 pixels before that edge: in a row ending at x = 300, the chip's right end
    // must lie between 287 and 289.
    const auto zeile = a.szene(a.reihe("rezepte", 1));
    EXPECT_NEAR(a.szene(chip).right(), zeile.right() - 12, 1);
    EXPECT_LT(a.szene(a.inReihe("rezepte", 1, "datum")).right(), a.szene(chip).left());
    EXPECT_NEAR(a.szene(a.inReihe("rezepte", 0, "datum")).right(), zeile.right() - 12, 1)
        << "without the chip the date takes the width";
    EXPECT_TRUE(a.inReihe("rezepte", 1, "titel")->property("truncated").toBool());

    // The newest is chosen: its actions, its pages, no history row.
    ASSERT_EQ(a.vm->ausgewaehltesRezept(), a.vm->rezepte()->at(0));
    EXPECT_EQ(a.aktuell("rezepte"), 0);
    EXPECT_TRUE(a.sichtbar("aktionen"));
    EXPECT_FALSE(a.sichtbar("vorschauhinweis"));
    EXPECT_EQ(a.text("drucken"), "Drucken …");
    EXPECT_EQ(a.text("senden"), "Senden\u00a0…") << "one line: the dots never stand alone";
    EXPECT_EQ(a.text("alsNeuesRezept"), "Als neues Rezept übernehmen");
    EXPECT_TRUE(a.sichtbar("alsNeuesRezept"));
    EXPECT_TRUE(a.sichtbar("inPapierkorb"));
    EXPECT_EQ(a.text("inPapierkorb"), QString()) << "an icon alone";
    EXPECT_FALSE(a.sichtbar("zuruecklegen"));
    const auto blaetter = a.fenster->alle(QStringLiteral("blatt"));
    // One sheet per page of the view model. Both asserts come before the access to the first
    // sheet, which needs at least one.
    ASSERT_EQ(blaetter.size(), a.vm->seiten()->anzahl());
    ASSERT_GT(blaetter.size(), 0);
    const auto bereich = a.szene(a.e("vorschaubereich"));
    // The card of the default window is narrower than a sheet and its margins: the sheet fits in.
    ASSERT_LT(bereich.width(), 420);
    EXPECT_NEAR(blaetter.at(0)->width(), bereich.width() - 40, 16) << "less the scroll bar's room";
    EXPECT_GE(a.szene(blaetter.at(0)).left(), bereich.left() + 19);
    EXPECT_LE(a.szene(blaetter.at(0)).right(), bereich.right() - 19);
    EXPECT_NEAR(a.szene(blaetter.at(0)).center().x(), bereich.center().x(), 8) << "centred";
    // Without a history the preview reaches the card's bottom.
    EXPECT_FALSE(a.sichtbar("versandverlauf"));
    EXPECT_NEAR(bereich.bottom(), a.szene(a.e("vorschaukarte")).bottom(), 1);

    // The other row, by click and by the arrow key; the list follows a choice of the page, and none.
    a.fenster->klicken(a.reihe("rezepte", 1));
    EXPECT_EQ(a.vm->ausgewaehltesRezept(), a.vm->rezepte()->at(1));
    a.ruhig();
    EXPECT_TRUE(a.sichtbar("aktionen"));
    // The key goes to the window and from there to the item with the focus. It reaches the list
    // because the click on row 1 has put the focus there.
    QTest::keyClick(&a.fenster->fenster(), Qt::Key_Up);
    EXPECT_EQ(a.vm->ausgewaehltesRezept(), a.vm->rezepte()->at(0));
    a.ruhig();
    // Now the other direction: the choice is made in the view model, and the list's current row
    // has to follow, down to -1 for null.
    a.vm->setAusgewaehltesRezept(a.vm->rezepte()->at(1));
    a.ruhig();
    EXPECT_EQ(a.aktuell("rezepte"), 1);
    a.vm->setAusgewaehltesRezept(nullptr);
    a.ruhig();
    EXPECT_EQ(a.aktuell("rezepte"), -1);
    EXPECT_FALSE(a.sichtbar("aktionen"));
    EXPECT_TRUE(a.sichtbar("vorschauhinweis"));
    EXPECT_EQ(a.text("vorschauhinweis"),
              "Hier erscheint das gewählte Rezept so, wie es gedruckt wird – mit Drucken und Senden.");
    EXPECT_TRUE(a.fenster->alle(QStringLiteral("blatt")).isEmpty());

    // A search without hits: the patient note shows through the empty list, in its cell.
    a.vm->setSuchtext(QStringLiteral("Zzz"));
    // The search takes effect with a delay, so the empty result is awaited first; ruhig alone
    // could return while the old rows are still there.
    ASSERT_TRUE(warten([&] { return a.vm->keinePatienten(); }));
    a.ruhig();
    EXPECT_TRUE(a.sichtbar("keinePatienten"));
    EXPECT_EQ(a.text("keinePatienten"), a.vm->keinePatientenText());
    EXPECT_TRUE(a.szene(a.e("patienten")).contains(a.szene(a.e("keinePatienten"))));
    EXPECT_GT(a.szene(a.e("keinePatienten")).height(), 0);
}

// One prescription lies in the bin and one outside it, so each state of the toggle has something
// to show and the buttons can be compared in both.
TEST(RezepteSeiteAnsicht, PapierkorbSchalterUndKnoepfeFolgenEinander) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezepteansicht a;
    const auto erika = Patient("Mustermann", "Erika");
    // The stored copy is kept because moving to the bin goes by Id, which the store assigns.
    const auto r = a.ablegen(Verordnung(erika, 2025y / March / 5d, {"Gan Cao"}));
    a.praxis->db->Rezepte().InPapierkorb(*r.Id, {});
    a.ablegen(Verordnung(erika, 2025y / March / 6d, {"Dang Gui"}));
    a.zeigen();
    auto* schalter = a.e("papierkorb");
    EXPECT_FALSE(schalter->property("checked").toBool());
    // The test has clicked nothing yet: with a single patient the page chooses the patient and the
    // prescription by itself.
    ASSERT_TRUE(a.vm->hatRezept());
    EXPECT_TRUE(a.sichtbar("inPapierkorb"));
    EXPECT_FALSE(a.sichtbar("zuruecklegen"));

    a.fenster->klicken(schalter);
    EXPECT_TRUE(a.vm->papierkorb());
    a.ruhig();
    ASSERT_EQ(a.e("rezepte")->property("count").toInt(), 1);
    a.fenster->klicken(a.reihe("rezepte", 0));
    a.ruhig();
    ASSERT_TRUE(a.vm->hatRezept());
    EXPECT_TRUE(schalter->property("checked").toBool());
    EXPECT_EQ(a.text("papierkorb"), "Papierkorb") << "the label stays";
    EXPECT_FALSE(a.sichtbar("inPapierkorb"));
    EXPECT_TRUE(a.sichtbar("zuruecklegen"));
    EXPECT_EQ(a.text("zuruecklegen"), "Zurücklegen");
    EXPECT_FALSE(a.sichtbar("alsNeuesRezept")) << "nothing is taken over from the bin";

    // The page closes the bin; the toggle follows, and a second click opens it again.
    a.vm->setPapierkorb(false);
    a.ruhig();
    EXPECT_FALSE(schalter->property("checked").toBool());
    a.fenster->klicken(schalter);
    EXPECT_TRUE(a.vm->papierkorb());
    a.ruhig();
    a.fenster->klicken(schalter);
    EXPECT_FALSE(a.vm->papierkorb());
    EXPECT_FALSE(schalter->property("checked").toBool());
}

// Needs no database, since only the text passes between the field and the view model. The setter
// comes last to show that the field still follows after it has been typed into.
TEST(RezepteSeiteAnsicht, SuchfeldSchreibtJedeTasteUndFolgtDerSeite) {
    Rezepteansicht a(false);
    a.zeigen();
    // Typed keys go to the item with the active focus, which needs an active window as well as the
    // focus call on the field.
    a.fenster->fenster().requestActivate();
    a.e("suche")->forceActiveFocus();
    QTest::keyClick(&a.fenster->fenster(), 'L');
    EXPECT_EQ(a.vm->suchtext(), "L");
    QTest::keyClick(&a.fenster->fenster(), 'i');
    EXPECT_EQ(a.vm->suchtext(), "Li");
    a.vm->setSuchtext(QStringLiteral("Wang"));
    EXPECT_EQ(a.text("suche"), "Wang");
}

TEST(RezepteSeiteAnsicht, OhneDatenbankZeigtDieSeiteDieMeldungUndDieLeerenListen) {
    Rezepteansicht a(false);
    a.zeigen();
    ASSERT_TRUE(a.vm->hatMeldung());
    EXPECT_TRUE(a.sichtbar("warnung"));
    auto* meldung = a.e("meldung");
    EXPECT_EQ(meldung->property("text").toString(), a.vm->meldung());
    EXPECT_EQ(meldung->property("color").value<QColor>(), Themes::Farben::instanz().gelbBrush());
    EXPECT_GT(meldung->property("lineCount").toInt(), 0);
    EXPECT_EQ(a.e("warnung")->property("x").toReal(), 20);
    // Compared with the view model and not with a fixed value: the note has to be visible exactly
    // when the page says its list is empty.
    EXPECT_EQ(a.sichtbar("keinePatienten"), a.vm->keinePatienten());
    EXPECT_EQ(a.sichtbar("keineRezepte"), a.vm->keineRezepte());
    // The notes lie under the transparent lists, in the same cells.
    for (const auto& [leer, liste] :
         {std::pair{"keinePatienten", "patienten"}, {"keineRezepte", "rezepte"}}) {
        EXPECT_TRUE(a.szene(a.e(liste)).contains(a.szene(a.e(leer))))
            << leer << " " << a.szene(a.e(leer)).x() << "," << a.szene(a.e(leer)).y() << " "
            << a.szene(a.e(leer)).width() << "x" << a.szene(a.e(leer)).height() << " in "
            << a.szene(a.e(liste)).x() << "," << a.szene(a.e(liste)).y() << " " << a.szene(a.e(liste)).width()
            << "x" << a.szene(a.e(liste)).height();
    }
    // Nothing chosen: the untyped reads agree with the typed ones.
    const auto* typ = a.vm->metaObject();
    EXPECT_FALSE(typ->property(typ->indexOfProperty("hatRezept")).read(a.vm.get()).toBool());
    auto* verlauf = typ->property(typ->indexOfProperty("versandverlauf")).read(a.vm.get()).value<QObject*>();
    ASSERT_NE(verlauf, nullptr);
    EXPECT_EQ(verlauf->property("anzahl").toInt(), 0);
    EXPECT_FALSE(a.sichtbar("versandverlauf"));

    // The yellow follows the theme while the page is open.
    Themes::Farben::instanz().setDunkel(true);
    EXPECT_EQ(meldung->property("color").value<QColor>(), Themes::Farben::instanz().gelbBrush());
    // Rules out the default colour: if both sides of the comparison before it were invalid, they
    // would be equal and it would pass.
    EXPECT_NE(Themes::Farben::instanz().gelbBrush(), QColor());
    // The colours are one shared instance, so without this later tests in the same process would
    // start in the dark theme. The checks in between are EXPECTs, which do not leave the test
    // early.
    Themes::Farben::instanz().setDunkel(false);
}

// Compares a portrait and a landscape sheet at the same width, then checks how the history shares
// the card with the preview.
TEST(RezepteSeiteAnsicht, QuerformatUndVerlaufUnterDerVorschau) {
    ORDAVIN_BRAUCHT_MONGO();
    // The times as a practice in Germany reads them.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    // A wide window, where sheets have their full width.
    Rezepteansicht a(true, false, 1400);
    auto layout = Kern::Druck::Drucklayouts::Vorschlag("Quer");
    layout.Format = Kern::Modell::Papierformat::A5;
    layout.Querformat = true;
    auto quer = Verordnung(Patient("Quer", "Anna"), 2025y / March / 5d, {"Gan Cao"});
    // The layout is stored first, because the prescription refers to it by the Id that storing
    // assigns.
    quer.DrucklayoutId = a.praxis->db->Drucklayouts().Speichern(layout, {}).Id;
    const auto r = a.ablegen(quer);
    a.ablegen(Verordnung(Patient("Hoch", "Berta"), 2025y / March / 5d, {"Gan Cao"}));
    // Three failed mails one minute apart, at 12:00, 12:01 and 12:02 UTC. The long recipient and
    // error text make each line wrap.
    for (int i = 0; i < 3; ++i) {
        Kern::Modell::Versandeintrag e;
        e.RezeptId = r.Id;
        // 12:00 UTC in winter is 13:00 in Germany.
        e.Zeit = Velmora::Core::Instant(sys_days(2025y / January / 10d) + 12h + minutes(i));
        e.Empfaenger = "rezepte@eine-apotheke-mit-einem-sehr-langen-namen-im-schwarzwald.example.org";
        e.Status = Kern::Modell::VersandStatus::Fehler;
        e.Fehler = "Der Server lehnte die Anmeldung ab: Benutzername oder Kennwort sind falsch. Bitte die "
                   "Zugangsdaten des Behandlers unter Stammdaten prüfen.";
        a.praxis->db->Versand().Hinzufuegen(e, {});
    }
    a.zeigen();

    // Chooses the patient by name, waits for the preview and returns the height of its one sheet.
    // The choice stays in place afterwards, and the checks on the history rely on it. The lambda
    // returns a value, so it uses EXPECT, as ASSERT works only in functions returning void;
    // without a sheet it gives 0.0.
    const auto hoehe = [&](const QString& name) {
        for (int i = 0; i < a.vm->patienten()->anzahl(); ++i)
            if (a.vm->patienten()->at(i)->name() == name)
                a.vm->setAusgewaehlterPatient(a.vm->patienten()->at(i));
        a.ruhig();
        EXPECT_TRUE(a.vm->hatRezept()) << name.toStdString();
        const auto blaetter = a.fenster->alle(QStringLiteral("blatt"));
        EXPECT_EQ(blaetter.size(), 1);
        if (blaetter.isEmpty())
            return 0.0;
        EXPECT_DOUBLE_EQ(blaetter.at(0)->width(), 380) << name.toStdString();
        return blaetter.at(0)->height();
    };
    // Both sheets are 380 wide, so 380 divides portrait from landscape. A5 measures 148 by 210 mm;
    // lying on its side it comes to about 380 * 148 / 210 = 268.
    EXPECT_GT(hoehe(QStringLiteral("Hoch, Berta")), 380);
    EXPECT_FALSE(a.sichtbar("versandverlauf"));
    EXPECT_LT(hoehe(QStringLiteral("Quer, Anna")), 380) << "a landscape page is as wide and lower";

    // The history: one line per mail, wrapped, below the preview, which keeps what is left.
    EXPECT_TRUE(a.sichtbar("versandverlauf"));
    const auto zeilen = a.fenster->alle(QStringLiteral("versandtext"));
    ASSERT_EQ(zeilen.size(), 3);
    EXPECT_EQ(zeilen.at(0)->property("text").toString(), a.vm->versandverlauf()->texte().at(0));
    // The newest mail stands first: the entry with i = 2, at 12:02 UTC, is shown as 13:02.
    EXPECT_TRUE(zeilen.at(0)->property("text").toString().startsWith("10.01.2025, 13:02 Uhr"))
        << zeilen.at(0)->property("text").toString().toStdString();
    EXPECT_GT(zeilen.at(0)->property("lineCount").toInt(), 1) << "a long line wraps";
    for (auto* z : zeilen)
        EXPECT_TRUE(textGanzSichtbar(z));
    const auto verlauf = a.szene(a.e("versandverlauf"));
    const auto bereich = a.szene(a.e("vorschaubereich"));
    // From top to bottom: the preview, a gap of 10, the history, another gap of 10, the end of the
    // card. Without a history the preview itself reaches the end, as the first test checks.
    EXPECT_NEAR(bereich.bottom() + 10, verlauf.top(), 1);
    EXPECT_NEAR(verlauf.bottom() + 10, a.szene(a.e("vorschaukarte")).bottom(), 1);
}

// Checks two buttons by their effect: one hands the chosen prescription to the callback, the other
// brings in what was stored after the page was opened.
TEST(RezepteSeiteAnsicht, AlsNeuesRezeptUndNeuLadenLaufenUeberDieKnoepfe) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezepteansicht a;
    a.ablegen(Verordnung(Patient("Mustermann", "Erika"), 2025y / March / 5d, {"Gan Cao"}));
    a.zeigen();
    ASSERT_TRUE(a.vm->hatRezept());
    a.fenster->klicken(a.e("alsNeuesRezept"));
    ASSERT_EQ(a.neue.size(), 1u);
    EXPECT_EQ(a.neue.at(0).Id, a.vm->ausgewaehltesRezept()->Rezept().Id);

    // Stored behind the open page, which still lists one patient. The count reaches 2 only through
    // the reload, and that runs asynchronously, hence the wait.
    a.ablegen(Verordnung(Patient("Neu", "Nora"), 2025y / March / 5d, {"Gan Cao"}));
    a.fenster->klicken(a.e("neuLaden"));
    ASSERT_TRUE(warten([&] { return a.e("patienten")->property("count").toInt() == 2; }));
}

TEST(RezepteSeiteAnsicht, SendenUeberDieSeiteErreichtDenSmtpPeerUndDerVerlaufZeigtDieZeile) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    // The times as a practice in Germany reads them.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    // Uses the real dialog service, so that the click opens an actual window that can be operated
    // like the page.
    Rezepteansicht a(true, true);
    const auto an = EigeneAdresse();
    a.praxis->Ablegen("Linden-Apotheke", an);
    auto arzt = a.praxis->Arzt();
    // The practitioner is stored with a cleared Id and then carries the one the store returns. The
    // prescription needs that Id to name its sender's record.
    arzt.Id.reset();
    arzt = a.praxis->db->Behandler().Speichern(arzt, {});
    auto rezept = Verordnung(Patient("Mustermann", "Erika"), 2025y / March / 5d, {"Gan Cao"});
    rezept.BehandlerId = arzt.Id;
    a.ablegen(rezept);
    a.zeigen();
    ASSERT_TRUE(a.vm->hatRezept());
    EXPECT_FALSE(a.sichtbar("versandverlauf"));

    a.fenster->klicken(a.e("senden"));
    // Turns null by itself when the dialog is destroyed; the wait after sending uses that to see
    // that the dialog has closed.
    QPointer<QQuickWindow> dialog;
    ASSERT_TRUE(
        warten([&] { return (dialog = offenesFenster(QStringLiteral("Rezept per E-Mail senden"))); }));
    dialog->requestActivate();
    // The result is left unused: the test goes on after two seconds even if the window has not
    // received the focus.
    warten([&] { return QGuiApplication::focusWindow() == dialog; }, 2000);
    ASSERT_TRUE(warten([&] { return element(dialog, QStringLiteral("Empfaenger")) != nullptr; }));
    // The condition is never true, so this just lets 100 ms pass before the dialog is operated.
    warten([] { return false; }, 100);
    // The only recipient comes ticked; a click takes it away and the next one gives it back.
    auto* empfaenger = element(dialog, QStringLiteral("Empfaenger"));
    auto* senden = element(dialog, QStringLiteral("Senden"));
    ASSERT_TRUE(empfaenger->property("checked").toBool());
    klicken(dialog, empfaenger);
    EXPECT_FALSE(senden->isEnabled());
    klicken(dialog, empfaenger);
    ASSERT_TRUE(senden->isEnabled());
    auto* betreff = element(dialog, QStringLiteral("Betreff"));
    betreff->forceActiveFocus();
    // With the cursor at the end, the typed text is appended to the suggested subject. The
    // received mail must then read "Rezept für Erika Mustermann (Seite)", which shows that the
    // edit reached the mail and not just the field.
    betreff->setProperty("cursorPosition", betreff->property("text").toString().size());
    for (const char c : std::string_view(" (Seite)"))
        QTest::keyClick(dialog, c);
    klicken(dialog, element(dialog, QStringLiteral("Senden")));
    // Up to a minute for the delivery. The text after the assertion is evaluated only if it fails,
    // and then the dialog is still open and its error can be read.
    ASSERT_TRUE(warten([&] { return !dialog; }, 60000))
        << element(dialog, QStringLiteral("Fehler"))->property("text").toString().toStdString();
    const auto roh = Ordavin::Test::EmpfangeneMail(an);
    ASSERT_TRUE(roh);
    EXPECT_EQ(Ordavin::Test::Zerlegen(*roh).Kopf.at("Subject").at(0), "Rezept für Erika Mustermann (Seite)");

    // The closed dialog does not mean that the command has ended. The history is read only after
    // it has, so that the new line is there.
    ASSERT_TRUE(warten([&] { return !a.vm->sendenCommand()->running(); }));
    a.fenster->bild();
    EXPECT_TRUE(a.sichtbar("versandverlauf"));
    const auto zeilen = a.fenster->alle(QStringLiteral("versandtext"));
    ASSERT_EQ(zeilen.size(), 1);
    const auto text = zeilen.at(0)->property("text").toString();
    // The time of sending is not known beforehand, so the line is checked for its fixed wording
    // and the recipient only.
    EXPECT_TRUE(text.contains(" Uhr gesendet an ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(an))) << text.toStdString();
}

} // namespace
