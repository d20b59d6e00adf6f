/*
 * Fills a test database with prescriptions, shows the prescriptions page in a real window and
 * saves one picture per state, colour scheme and size. The records go in before the view model
 * exists; Aktivieren then loads them, and the QML page reads everything from the view model.
 * Loading runs on the event loop, so the test waits for rest after each change of selection before
 * it counts rows or checks buttons. The same parameter picks the state, names the test and names
 * the picture.
 */
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Sendepraxis.h"
#include "Bildtestname.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/RezepteSeiteViewModel.h"

#include <MongoTestServer.h>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::Rezept;

// The name is more than a label: "papierkorb" switches the test to the trash, any other value
// takes the patient branch.
struct Bild {
    const char* name;
    bool dunkel;
    bool klein; // on a 1366 × 768 screen
};

// googletest finds this by argument lookup, so it must stay in the namespace of Bild; without it a
// failure would print the parameter as raw bytes.
void PrintTo(const Bild& b, std::ostream* aus) {
    *aus << b.name << (b.dunkel ? "-dunkel" : "-hell") << (b.klein ? "-1366x768" : "");
}

// Only the year of birth varies; day and month are fixed at 5 March.
Kern::Modell::PatientDaten Patient(std::string nachname, std::string vorname, int jahr, std::string nummer) {
    Kern::Modell::PatientDaten p;
    p.Nachname = std::move(nachname);
    p.Vorname = std::move(vorname);
    p.Geburtsdatum = year(jahr) / March / 5d;
    p.Nummer = std::move(nummer);
    return p;
}

// Amounts arrive as text and are parsed as decimals, all in grams. An empty list gives a
// prescription without lines, which the old-version record below relies on.
Rezept Verordnung(Kern::Modell::PatientDaten patient, year_month_day datum,
                  std::vector<std::pair<std::string, std::string>> arzneien) {
    Rezept r;
    r.Patient = std::move(patient);
    r.Datum = datum;
    r.Uhrzeit = Velmora::Core::TimeOfDay(10, 30, 0);
    for (auto& [name, menge] : arzneien) {
        Kern::Modell::Position p;
        p.Name = name;
        p.Menge = Velmora::Core::Dezimal::Parse(menge);
        p.Einheit = "g";
        r.Positionen.push_back(p);
    }
    return r;
}

class RezepteBilder : public ::testing::TestWithParam<Bild> {
protected:
    // The colour scheme is one object for the whole process, so it goes back to light here even
    // when an ASSERT has left the test early.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

TEST_P(RezepteBilder, ZeigtDieSeiteHellUndDunkel) {
    ORDAVIN_BRAUCHT_MONGO();
    const auto& b = GetParam();
    const std::string name = b.name;
    Themes::Farben::instanz().setDunkel(b.dunkel);
    // Must stand before the page formats times, and lives until the end of the test.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    Sendepraxis praxis;
    // The stored record comes back with its Id, which the dispatch entries and the move to the
    // trash need.
    const auto ablegen = [&](const Rezept& r) {
        return praxis.db->Rezepte().Speichern(r, std::string("Empfang"), {});
    };
    const auto erika = Patient("Mustermann", "Erika", 1970, "4711");
    ablegen(Verordnung(erika, 2024y / November / 12d, {{"Gui Pi Tang", "90"}}));
    // An old-version record has no lines, only free text, so the list mixes both kinds.
    auto alt = Verordnung(erika, 2023y / June / 2d, {});
    alt.Herkunft = Kern::Modell::RezeptHerkunft::Altversion;
    alt.AltText = "Rp.\nXiao Yao San, modifiziert nach Zungenbefund und Puls\nDang Gui 9 g";
    ablegen(alt);
    const auto neu = ablegen(Verordnung(erika, 2025y / March / 5d,
                                        {{"Dang Gui", "9"},
                                         {"Bai Shao", "12"},
                                         {"Chai Hu", "6"},
                                         {"Fu Ling", "12"},
                                         {"Bai Zhu", "9"},
                                         {"Gan Cao", "3"}}));
    // Two attempts for the same prescription, first a failure and then a success, which give the
    // dispatch history its two rows.
    for (const auto& [minuten, ok] : {std::pair{10, false}, {14, true}}) {
        Kern::Modell::Versandeintrag e;
        e.RezeptId = neu.Id;
        // Counted in UTC: 9 h plus 10 minutes is 09:10, shown as 10:10 in Berlin, since 5 March is
        // still winter time.
        e.Zeit = Velmora::Core::Instant(sys_days(2025y / March / 5d) + 9h + minutes(minuten));
        e.Empfaenger = "rezepte@linden-apotheke-freiburg.de";
        e.Status = ok ? Kern::Modell::VersandStatus::Gesendet : Kern::Modell::VersandStatus::Fehler;
        if (!ok)
            e.Fehler = "Der Server smtp.beispielpost.de lehnte die Anmeldung ab (535 Authentication failed).";
        praxis.db->Versand().Hinzufuegen(e, {});
    }
    ablegen(
        Verordnung(Patient("Okonkwo-Brandenburger von Hohenzollern-Sigmaringen", "Lina-Marie", 1988, "12"),
                   2025y / February / 1d, {{"Suan Zao Ren", "15"}}));
    ablegen(
        Verordnung(Patient("Weißhaupt", "Jonas", 2001, "815"), 2025y / January / 20d, {{"Huang Qi", "15"}}));
    const auto weg = ablegen(Verordnung(Patient("Becker", "Paul", 1955, "77"), 2024y / December / 3d,
                                        {{"Ma Huang", "6"}, {"Gui Zhi", "6"}}));
    // The only record in the trash, hence the count of 1 expected there.
    praxis.db->Rezepte().InPapierkorb(*weg.Id, {});

    ViewModels::RezepteSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge, [](const Rezept&) {});
    // The small size changes only the height: 768 less 40 leaves 728.
    const QSize groesse = b.klein ? QSize(1044, 728) : QSize(1044, 800);
    // The page takes the view model as a required property, so it has to be passed at creation.
    // The window is declared after the view model and is therefore destroyed first.
    Probefenster fenster(
        QStringLiteral("import QtQuick\nimport Ordavin\n"
                       "OFenster { id: f; required property QtObject vm; width: %1; height: %2;"
                       " title: \"Rezepte\"; Seitenbereich { anchors.fill: parent; seite: f.vm } }")
            .arg(groesse.width())
            .arg(groesse.height())
            .toUtf8(),
        {{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&vm))}});
    ASSERT_TRUE(fenster.geladen()) << fenster.fehler().toStdString();
    // Waits until no load is running, then lets the event loop run another 150 ms so that the
    // drawing catches up; the constant false makes that second wait use its full time.
    const auto ruhig = [&] {
        EXPECT_TRUE(warten([&] {
            return !vm.laedtPatienten() && !vm.laedtVorschau() && !vm.aktualisierenCommand()->running();
        }));
        warten([] { return false; }, 150);
    };
    auto laden = vm.Aktivieren();
    ASSERT_TRUE(warten([&] { return laden.isFinished(); }));
    ruhig();
    if (name == "papierkorb") {
        vm.setPapierkorb(true);
        ruhig();
        ASSERT_EQ(vm.rezepte()->anzahl(), 1);
    } else {
        // Searches by the displayed name, so the test does not depend on the order of the
        // patients.
        for (int i = 0; i < vm.patienten()->anzahl(); ++i)
            if (vm.patienten()->at(i)->name() == "Mustermann, Erika")
                vm.setAusgewaehlterPatient(vm.patienten()->at(i));
        ruhig();
        // Erika's prescriptions of 2023, 2024 and 2025; the other patients' must not appear.
        ASSERT_EQ(vm.rezepte()->anzahl(), 3);
        ASSERT_EQ(vm.versandverlauf()->anzahl(), 2);
    }
    // The buttons are checked with a prescription chosen, so the first one is taken if the page
    // has not selected any itself.
    if (!vm.hatRezept()) {
        vm.setAusgewaehltesRezept(vm.rezepte()->at(0));
        ruhig();
    }
    ASSERT_TRUE(vm.hatRezept());
    for (const char* knopf : {"papierkorb", "neuLaden", "drucken", "senden"})
        EXPECT_TRUE(ganzSichtbar(fenster.finden(QString::fromLatin1(knopf)))) << knopf;
    // The trash offers putting back where the normal list offers moving to the trash.
    EXPECT_TRUE(ganzSichtbar(
        fenster.finden(QString::fromLatin1(name == "papierkorb" ? "zuruecklegen" : "inPapierkorb"))));
    EXPECT_TRUE(ganzSichtbar(fenster.finden(QStringLiteral("suche"))));
    // For example "rezepte-papierkorb-dunkel-1366x768.png"; each parameter gets its own file.
    const auto datei = QString::fromStdString("rezepte-" + name + (b.dunkel ? "-dunkel" : "-hell") +
                                              (b.klein ? "-1366x768" : "") + ".png");
    EXPECT_TRUE(fenster.bild().save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
}

// Two sizes, two states and two colour schemes give eight pictures, light and dark of the same
// state next to each other.
std::vector<Bild> Bilder() {
    std::vector<Bild> alle;
    for (const bool klein : {false, true})
        for (const char* name : {"mit-daten", "papierkorb"})
            for (const bool dunkel : {false, true})
                alle.push_back({name, dunkel, klein});
    return alle;
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, RezepteBilder, ::testing::ValuesIn(Bilder()),
                         [](const ::testing::TestParamInfo<Bild>& info) {
                             // googletest accepts no hyphen in a test name, so "mit-daten" cannot
                             // be used as it stands.
                             return Bildtestname(info.param.name, info.param.dunkel, info.param.klein);
                         });

} // namespace
