/*
 * Drives the print dialog's view model through loading, choosing a template, printer and tray,
 * printing and saving as PDF, and checks both what it shows and what leaves it. A test builds a
 * Druckdialog from remembered settings, an optional database, a print path and a recipe, lets it
 * load, and then changes selections or runs commands. A Probedruckweg set up beforehand supplies
 * printers, trays and failures; a null path makes the dialog use the CUPS test server instead.
 * Results arrive asynchronously, so tests wait for a condition, or wait on one that never holds to
 * give a late result time to show up. Held answers, renders and jobs are released one by one to
 * force an order.
 */
#include "Druckproben.h"
#include "TestDatenbank.h"

#include <CupsTestServer.h>
#include <MongoTestServer.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <Velmora.Core/Record.h>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Druck::Druckerfaehigkeiten;
using Kern::Druck::DruckFehler;
using Kern::Modell::Drucklayout;
using Kern::Modell::Papierformat;
using Einstellungen = Kern::Einstellungen::ArbeitsplatzEinstellungen;

// Expected when no usable printer is left, which includes a machine whose printers are all
// virtual.
const QString KeinDruckerHinweis = QStringLiteral(
    "Auf diesem Rechner ist kein Drucker eingerichtet. Das Rezept lässt sich als PDF speichern.");

// Builds settings as an earlier print would have left them. Leaving out the tray means a printer
// is remembered without one.
Einstellungen Gemerkt(std::optional<std::string> drucker, std::optional<std::string> fach = std::nullopt) {
    Einstellungen einstellungen;
    einstellungen.Drucker = std::move(drucker);
    einstellungen.Druckfach = std::move(fach);
    return einstellungen;
}

/// A practice database of its own for the test, shared as the work environment holds it.
struct Praxisdatenbank {
    // Must stay above db, because members are initialised in declaration order and db's
    // initialiser calls test.Angaben().
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());

    // Returns the layout as Speichern hands it back. Tests that refer to a layout take the Id from
    // this result, not from the layout they passed in.
    Drucklayout speichern(const Drucklayout& layout) { return db->Drucklayouts().Speichern(layout, {}); }
};

// A print path with a single printer that is also the default, so loading selects it without any
// remembered settings.
std::shared_ptr<Probedruckweg> EinDrucker(const std::string& name = "Praxisdrucker") {
    auto weg = std::make_shared<Probedruckweg>();
    weg->drucker = {Probedrucker(name, true)};
    return weg;
}

/// The points a HOME folder of its own keeps libcups from taking a user's default printer.
struct CupsHeim {
    // Declared before home, whose initialiser needs the folder's path. Destruction runs the other
    // way round, so the variable goes before the folder it points to.
    Kern::Test::TemporaererOrdner ordner;
    Kern::Test::Umgebungsvariable home{"HOME", ordner.Pfad().string()};
};

// Gives "-" both for no selected tray and for a row without an identifier, such as "Wie am Drucker
// eingestellt". A test that expects "-" therefore accepts either.
QString Kennung(ViewModels::FachZeile* fach) {
    return fach && fach->satz().Kennung ? QString::fromStdString(*fach->satz().Kennung) : QStringLiteral("-");
}

// An empty optional prints as nothing, which is why the second expectation has "Layout = "
// followed directly by the comma.
TEST(DruckViewModel, EntriesPrintAsRecords) {
    ViewModels::FachEintrag fach{"Tray2", "Fach 2"};
    EXPECT_EQ(Velmora::Core::ToPrintable(fach), "FachEintrag { Kennung = Tray2, Name = Fach 2 }");
    ViewModels::VorlageEintrag fest{std::nullopt, "Standardvorlage (fest)"};
    EXPECT_EQ(Velmora::Core::ToPrintable(fest),
              "VorlageEintrag { Layout = , Name = Standardvorlage (fest) }");
}

// The fraction is cut off, not rounded: 2.7 gives 2 and 9.99 gives 9. The result is held between 1
// and 9, so -3 and 0 become 1 and 12 becomes 9, and a missing value counts as 1. The -99 appears
// only in the failure message, to mark the missing value.
TEST(DruckViewModel, ExemplareSindEinsBisNeunOhneBruchteil) {
    const std::vector<std::pair<std::optional<double>, int>> faelle{
        {std::nullopt, 1}, {0, 1}, {12, 9}, {2.7, 2}, {-3, 1}, {9.99, 9}, {1, 1}};
    for (const auto& [wert, erwartet] : faelle)
        EXPECT_EQ(ViewModels::DruckViewModel::Exemplarzahl(wert), erwartet) << wert.value_or(-99);
}

// One starting situation for the dialog and what it must show once loaded.
struct Anfangsfall {
    const char* name;
    // When false, the dialog gets a null database pointer, which must look the same as a database
    // without layouts.
    bool mitDatenbank;
    std::vector<Drucklayout> layouts;
    int layoutDesRezepts; // index into layouts, -1 for none
    QStringList vorlagen;
    QString gewaehlt;
    QString untertitel;
    // Preview width in the dialog. The value 600 also tells the test that the page is landscape
    // A4; any other value is taken as A5.
    double breite;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its output.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const Anfangsfall& fall, std::ostream* aus) {
    *aus << fall.name;
}

// The last argument makes this the standard layout, which the template list shows with the suffix
// "(Standard)". In BreitQuer the third argument asks for landscape.
const Drucklayout StandardA5 = Probelayout("Rezept A5", Papierformat::A5, false, true);
const Drucklayout BreitQuer = Probelayout("Breit", Papierformat::A4, true);

class DruckViewModelAnfang : public ::testing::TestWithParam<Anfangsfall> {};

// The first choice happens during loading and renders nothing of its own: loading renders once.
TEST_P(DruckViewModelAnfang, WaehltDieVorlageUndRendertDabeiGenauEinmal) {
    ORDAVIN_BRAUCHT_MONGO();
    const auto& fall = GetParam();
    Praxisdatenbank praxis;
    std::vector<Drucklayout> gespeichert;
    // Saves in the order of fall.layouts, so layoutDesRezepts indexes both lists. The list in the
    // dialog has its own order: "Breit" comes before "Rezept A5" although it is saved second.
    for (const auto& layout : fall.layouts)
        gespeichert.push_back(praxis.speichern(layout));
    auto rezept = Proberezept();
    // The check has to come before the cast, since -1 as std::size_t would be a huge index.
    if (fall.layoutDesRezepts >= 0)
        rezept.DrucklayoutId = gespeichert[static_cast<std::size_t>(fall.layoutDesRezepts)].Id;
    Druckdialog dialog({}, fall.mitDatenbank ? praxis.db : nullptr, EinDrucker(), rezept);
    // Both loading flags must already be set before laden() runs, so the dialog starts out as
    // loading and not as empty.
    EXPECT_TRUE(dialog.vm->laedtVorschau());
    EXPECT_TRUE(dialog.vm->laedtDrucker());
    ASSERT_TRUE(dialog.laden());
    EXPECT_EQ(dialog.namen(dialog.vm->vorlagen()), fall.vorlagen);
    ASSERT_NE(dialog.vm->ausgewaehlteVorlage(), nullptr);
    EXPECT_EQ(dialog.vm->ausgewaehlteVorlage()->name(), fall.gewaehlt);
    // The fixed template is in the list in all cases and does not count as a choice. One entry
    // therefore means false, and two or more mean true.
    EXPECT_EQ(dialog.vm->hatVorlagen(), fall.vorlagen.size() > 1);
    EXPECT_EQ(dialog.vm->untertitel(), fall.untertitel);
    EXPECT_EQ(dialog.vm->vorschaubreite(), fall.breite);
    // The selection made during loading must not add a render to the one that loading does itself;
    // a second call here means the page was drawn twice.
    EXPECT_EQ(dialog.darstellung->aufrufe(), 1);
    EXPECT_FALSE(dialog.vm->laedtVorschau());
    // The width that follows is in pixels: 297 / 25.4 * 110 is about 1286 for landscape A4, and
    // 148 / 25.4 * 110 about 641 for A5. The tolerance of 2 leaves room for rounding to whole
    // pixels.
    ASSERT_EQ(dialog.vm->seiten().size(), 1u);
    // A5 at 110 dpi: 148 mm wide; landscape A4: 297 mm.
    EXPECT_NEAR(dialog.vm->seiten()[0].width(), (fall.breite == 600 ? 297 : 148) / 25.4 * 110, 2);
    EXPECT_FALSE(dialog.vm->hatFehler());
}

// The cases fix the order of preference: the recipe's own layout wins over the standard one, the
// standard one over the fixed template. In "LayoutDesRezepts" index 1 picks "Breit" although
// "Rezept A5" is the standard. In "KeinStandard" a saved layout exists, but nothing points to it,
// so the fixed template stays selected. The names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Faelle, DruckViewModelAnfang,
    ::testing::Values(Anfangsfall{"OhneDatenbank",
                                  false,
                                  {},
                                  -1,
                                  {"Standardvorlage (fest)"},
                                  "Standardvorlage (fest)",
                                  "Rezept für Erika Muster · A5",
                                  390},
                      Anfangsfall{"KeineLayouts",
                                  true,
                                  {},
                                  -1,
                                  {"Standardvorlage (fest)"},
                                  "Standardvorlage (fest)",
                                  "Rezept für Erika Muster · A5",
                                  390},
                      Anfangsfall{"LayoutDesRezepts",
                                  true,
                                  {StandardA5, BreitQuer},
                                  1,
                                  {"Standardvorlage (fest)", "Breit", "Rezept A5 (Standard)"},
                                  "Breit",
                                  "Rezept für Erika Muster · A4 quer",
                                  600},
                      Anfangsfall{"Standardlayout",
                                  true,
                                  {StandardA5, BreitQuer},
                                  -1,
                                  {"Standardvorlage (fest)", "Breit", "Rezept A5 (Standard)"},
                                  "Rezept A5 (Standard)",
                                  "Rezept für Erika Muster · A5",
                                  390},
                      Anfangsfall{"KeinStandard",
                                  true,
                                  {BreitQuer},
                                  -1,
                                  {"Standardvorlage (fest)", "Breit"},
                                  "Standardvorlage (fest)",
                                  "Rezept für Erika Muster · A5",
                                  390}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the choice of printer when no trays matter. Virtual printers are left out of the list
// before the choice is made, so neither being remembered nor being the default brings one back.
TEST(DruckViewModel, WaehltDenGemerktenDannDenStandardDannDenErstenDrucker) {
    struct Fall {
        const char* name;
        std::vector<Kern::Druck::Drucker> drucker;
        std::optional<std::string> gemerkt;
        QStringList liste;
        QString gewaehlt;
    };
    // The second flag of Probedrucker marks the default and the third a virtual printer. In
    // "gemerkt, aber fort" the remembered "Alt" is not in the list, so the default "Std" is taken.
    // In "kein Standard" there is nothing to go by and the first entry, "A", is taken. In "nur
    // virtuelle" the printer "PDF" is both remembered and default, yet the list stays empty.
    const std::vector<Fall> faelle{
        {"gemerkt",
         {Probedrucker("Std", true), Probedrucker("B"), Probedrucker("PDF", false, true)},
         "B",
         {"Std", "B"},
         "B"},
        {"gemerkt, aber fort", {Probedrucker("Std", true), Probedrucker("B")}, "Alt", {"Std", "B"}, "Std"},
        {"kein Standard", {Probedrucker("A"), Probedrucker("B")}, std::nullopt, {"A", "B"}, "A"},
        {"nur virtuelle", {Probedrucker("PDF", true, true)}, "PDF", {}, ""},
        {"keine", {}, std::nullopt, {}, ""},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto weg = std::make_shared<Probedruckweg>();
        weg->drucker = fall.drucker;
        Druckdialog dialog(Gemerkt(fall.gemerkt), nullptr, weg);
        ASSERT_TRUE(dialog.laden());
        EXPECT_FALSE(dialog.vm->laedtDrucker());
        EXPECT_EQ(dialog.namen(dialog.vm->druckerliste()), fall.liste);
        auto* gewaehlt = dialog.vm->ausgewaehlterDrucker();
        // With no selection this compares an empty QString with "", which Qt treats as equal.
        EXPECT_EQ(gewaehlt ? gewaehlt->bezeichnung() : QString(), fall.gewaehlt);
        // Printing depends on there being a printer in the list; with none, the dialog must
        // explain that in the hint and offer no trays.
        EXPECT_EQ(dialog.vm->kannDrucken(), !fall.liste.isEmpty());
        if (fall.liste.isEmpty()) {
            EXPECT_EQ(dialog.vm->druckerhinweisText(), KeinDruckerHinweis);
            EXPECT_EQ(dialog.vm->faecher()->anzahl(), 0);
        } else {
            EXPECT_FALSE(dialog.vm->hatDruckerhinweis());
        }
    }
}

TEST(DruckViewModel, ListetDieDruckerDesSpoolersOhneDieDateiwarteschlange) {
    ORDAVIN_BRAUCHT_CUPS();
    // Has to exist before the dialog, so that HOME already points to the empty folder when the
    // printers are queried.
    CupsHeim heim;
    Druckdialog dialog({}, nullptr, nullptr);
    ASSERT_TRUE(dialog.laden());
    const auto liste = dialog.namen(dialog.vm->druckerliste());
    EXPECT_TRUE(liste.contains(QString::fromStdString(Ordavin::Test::DruckerFaecher())));
    EXPECT_FALSE(liste.contains(QString::fromStdString(Ordavin::Test::DruckerDatei())));
    // Nothing is remembered here, so the selection shows that the server's default printer is
    // recognised as such.
    ASSERT_NE(dialog.vm->ausgewaehlterDrucker(), nullptr);
    EXPECT_EQ(dialog.vm->ausgewaehlterDrucker()->bezeichnung(),
              QString::fromStdString(Ordavin::Test::DruckerFaecher()));
    EXPECT_TRUE(dialog.vm->ausgewaehlterDrucker()->standard());
}

// A tray identifier means something only together with its printer, so it is restored only when
// both match.
TEST(DruckViewModel, EinGemerktesFachGiltNurFuerDenGemerktenDruckerUndNurWennEsDaIst) {
    ORDAVIN_BRAUCHT_CUPS();
    CupsHeim heim;
    const auto faecher = Ordavin::Test::DruckerFaecher();
    struct Fall {
        std::optional<std::string> drucker;
        std::optional<std::string> fach;
        QString erwartet;
    };
    // In the third case "anderer" is not on the server, so the selection falls back to the default
    // printer. That printer does have a "Tray2", but the remembered one belonged to another
    // printer and must not be applied.
    const std::vector<Fall> faelle{{faecher, "Tray2", "Tray2"},
                                   {faecher, "Fach9", "-"},
                                   {"anderer", "Tray2", "-"},
                                   {faecher, std::nullopt, "-"}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.drucker.value_or("") + "/" + fall.fach.value_or(""));
        Druckdialog dialog(Gemerkt(fall.drucker, fall.fach), nullptr, nullptr);
        ASSERT_TRUE(dialog.laden());
        // Trays arrive after the printers. The list holds one row more than the printer has trays,
        // so more than one row means the answer is in.
        ASSERT_TRUE(warten([&] { return dialog.vm->faecher()->anzahl() > 1; }));
        EXPECT_EQ(dialog.namen(dialog.vm->faecher()),
                  (QStringList{"Wie am Drucker eingestellt", "Fach 1", "Fach 2", "Einzelblatteinzug"}));
        EXPECT_EQ(Kennung(dialog.vm->ausgewaehltesFach()), fall.erwartet);
    }
}

// Answers about trays can overtake one another. Whatever the order in which they come in, the list
// must belong to the printer selected last, here C.
TEST(DruckViewModel, ZweiSchnelleDruckerwechselZeigenDieFaecherDesLetzten) {
    const std::vector<std::vector<std::string>> reihenfolgen{
        {"C", "B", "A"}, {"A", "B", "C"}, {"B", "C", "A"}};
    for (const auto& reihenfolge : reihenfolgen) {
        SCOPED_TRACE(reihenfolge[0] + reihenfolge[1] + reihenfolge[2]);
        auto weg = std::make_shared<Probedruckweg>();
        weg->drucker = {Probedrucker("A", true), Probedrucker("B"), Probedrucker("C")};
        // Each printer gets one tray named after it, such as "A1" with "Fach A", so the list shows
        // whose answer it holds.
        for (const auto* name : {"A", "B", "C"})
            weg->faehigkeiten[name] = Druckerfaehigkeiten{
                {{std::string(name) + "1", std::string("Fach ") + name}}, {Papierformat::A5}, false};
        // Set before the dialog is built, so that the question about A, the default printer
        // selected on loading, is held back as well.
        weg->faecherHalten = true;
        Druckdialog dialog({}, nullptr, weg);
        ASSERT_TRUE(dialog.laden());
        // Index 1 is B and index 2 is C. No waiting in between, so B's answer is still open when C
        // is selected.
        dialog.vm->setAusgewaehlterDrucker(dialog.vm->druckerliste()->at(1));
        dialog.vm->setAusgewaehlterDrucker(dialog.vm->druckerliste()->at(2));
        // All three questions must be waiting before the first release; otherwise the order in the
        // table would not be the order of the answers.
        ASSERT_TRUE(warten([&] { return weg->gefragt("A") && weg->gefragt("B") && weg->gefragt("C"); }));
        for (const auto& name : reihenfolge) {
            weg->freigeben(name);
            // Each answer arrives before the next one goes.
            QThread::msleep(30);
            // The condition never holds, so this uses up its full 30 ms and gives the released
            // answer time to reach the view model.
            warten([] { return false; }, 30);
        }
        ASSERT_TRUE(warten([&] { return dialog.vm->faecher()->anzahl() == 2; }));
        // Any of the three answers would give two rows, so the count alone proves little. The
        // extra time lets an outdated answer do its damage before the names are compared.
        warten([] { return false; }, 100);
        EXPECT_EQ(dialog.namen(dialog.vm->faecher()), (QStringList{"Wie am Drucker eingestellt", "Fach C"}));
    }
}

// The hint depends on the paper of the template and the formats of the printer, so it has to be
// worked out again when either changes.
TEST(DruckViewModel, DerFormathinweisFolgtVorlageUndDrucker) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxisdatenbank praxis;
    praxis.speichern(Probelayout("Gross", Papierformat::A4));
    praxis.speichern(Probelayout("Klein", Papierformat::A5));
    auto weg = std::make_shared<Probedruckweg>();
    weg->drucker = {Probedrucker("NurA5", true), Probedrucker("OhneFormate")};
    weg->faehigkeiten["NurA5"] = Druckerfaehigkeiten{{}, {Papierformat::A5}, false};
    Druckdialog dialog({}, praxis.db, weg);
    ASSERT_TRUE(dialog.laden());
    ASSERT_TRUE(warten([&] { return weg->gefragt("NurA5") > 0; }));
    // gefragt() only says that the question was asked. The pause lets the answer arrive, since the
    // missing hint would otherwise be seen too early. No hint is due yet: neither layout is the
    // standard, so the fixed A5 template is selected, and this printer knows A5.
    warten([] { return false; }, 100);
    EXPECT_FALSE(dialog.vm->hatDruckerhinweis());

    const QString hinweis = QStringLiteral(
        "„NurA5“ kennt kein A4-Papier. Das Rezept kommt in Originalgröße auf das eingelegte Papier.");
    // Going from A4 to A5 and back shows that the hint disappears and also returns, without the
    // printer being changed.
    dialog.vorlageWaehlen("Gross");
    EXPECT_EQ(dialog.vm->druckerhinweis(), hinweis);
    dialog.vorlageWaehlen("Klein");
    EXPECT_FALSE(dialog.vm->hatDruckerhinweis());
    dialog.vorlageWaehlen("Gross");
    EXPECT_EQ(dialog.vm->druckerhinweis(), hinweis);
    // A printer that names no formats gets no hint.
    dialog.vm->setAusgewaehlterDrucker(dialog.vm->druckerliste()->at(1));
    ASSERT_TRUE(warten([&] { return weg->gefragt("OhneFormate") > 0; }));
    warten([] { return false; }, 100);
    // "Gross" is still selected, so the missing hint comes from the printer and not from the
    // template.
    EXPECT_FALSE(dialog.vm->hatDruckerhinweis());
}

// Follows the number of copies and the tray through to the attributes of the job in the spooler,
// not just to the view model.
TEST(DruckViewModel, ExemplareKommenAlsEinsBisNeunBeimSpoolerAn) {
    ORDAVIN_BRAUCHT_CUPS();
    CupsHeim heim;
    const auto drucker = Ordavin::Test::DruckerFaecher();
    struct Fall {
        std::optional<double> exemplare;
        std::string copies;
    };
    const std::vector<Fall> faelle{{std::nullopt, "1"}, {0, "1"}, {12, "9"}, {2.7, "2"}};
    int nummer = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.copies);
        // The job is looked up by its title, which contains this name. Process id and counter keep
        // it apart from jobs of other cases and other runs.
        const auto nachname = "Exemplare" + std::to_string(::getpid()) + "x" + std::to_string(++nummer);
        Druckdialog dialog(Gemerkt(drucker, "Tray2"), nullptr, nullptr, Proberezept(nachname));
        ASSERT_TRUE(dialog.laden());
        // The remembered tray is selected only once the trays are listed. Printing before that
        // could send the job without "Tray2".
        ASSERT_TRUE(warten([&] { return Kennung(dialog.vm->ausgewaehltesFach()) == "Tray2"; }));
        dialog.vm->setExemplare(fall.exemplare);
        ASSERT_TRUE(dialog.ausfuehren(dialog.vm->druckenCommand()));
        EXPECT_FALSE(dialog.vm->hatFehler()) << dialog.vm->fehlerText().toStdString();
        // A single true means that the dialog closed once, and as a success.
        EXPECT_EQ(dialog.ergebnisse, std::vector<bool>{true});
        auto job = Ordavin::Test::Jobattribute(drucker, "Rezept für Erika " + nachname);
        ASSERT_FALSE(job.empty());
        EXPECT_EQ(job["copies"], fall.copies);
        EXPECT_EQ(job["InputSlot"], "Tray2");
        EXPECT_EQ(dialog.probe.umgebung->Einstellungen().Drucker, drucker);
        EXPECT_EQ(dialog.probe.umgebung->Einstellungen().Druckfach, "Tray2");
    }
}

// Choosing the first row is a decision of its own: the job names no tray, and the tray remembered
// earlier is removed instead of being kept.
TEST(DruckViewModel, WieAmDruckerEingestelltVergisstDasGemerkteFach) {
    auto weg = EinDrucker("A");
    weg->faehigkeiten["A"] = Druckerfaehigkeiten{{{"T1", "Oben"}, {"T2", "Unten"}}, {}, false};
    Druckdialog dialog(Gemerkt("A", "T1"), nullptr, weg);
    ASSERT_TRUE(dialog.laden());
    ASSERT_TRUE(warten([&] { return Kennung(dialog.vm->ausgewaehltesFach()) == "T1"; }));
    // Row 0 is "Wie am Drucker eingestellt", which carries no tray identifier.
    dialog.vm->setAusgewaehltesFach(dialog.vm->faecher()->at(0));
    ASSERT_TRUE(dialog.ausfuehren(dialog.vm->druckenCommand()));
    ASSERT_EQ(weg->auftraege().size(), 1u);
    EXPECT_EQ(weg->auftraege()[0].Fach, std::nullopt);
    EXPECT_EQ(dialog.probe.umgebung->Einstellungen().Druckfach, std::nullopt);
    std::ifstream datei(dialog.probe.datei);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string inhalt((std::istreambuf_iterator<char>(datei)), std::istreambuf_iterator<char>());
    // Finding the printer first proves that the settings were written, so the missing "Druckfach"
    // below cannot come from an empty or unread file.
    EXPECT_NE(inhalt.find("\"Drucker\""), std::string::npos) << inhalt;
    EXPECT_EQ(inhalt.find("Druckfach"), std::string::npos) << inhalt;
}

// A recipe that was not prepared is no error: both commands end quietly, with no message, no job
// and no result, and the dialog can be used further.
TEST(DruckViewModel, OhneVorbereitetesRezeptBleibtDerDialogStillOffen) {
    for (auto* art : {"Drucken", "PDF"}) {
        SCOPED_TRACE(art);
        auto weg = EinDrucker();
        Druckdialog dialog({}, nullptr, weg);
        dialog.vorbereitet.reset();
        dialog.dialoge.pdfPfad = QDir::temp().filePath(QStringLiteral("nie-geschrieben.pdf"));
        ASSERT_TRUE(dialog.laden());
        // Compared as a string_view because art is a plain char pointer, and == on two of those
        // would compare addresses.
        ASSERT_TRUE(dialog.ausfuehren(std::string_view(art) == "PDF" ? dialog.vm->alsPdfSpeichernCommand()
                                                                     : dialog.vm->druckenCommand()));
        EXPECT_FALSE(dialog.vm->hatFehler());
        EXPECT_FALSE(dialog.vm->arbeitet());
        EXPECT_TRUE(dialog.ergebnisse.empty());
        EXPECT_TRUE(weg->auftraege().empty());
        EXPECT_FALSE(QFile::exists(*dialog.dialoge.pdfPfad));
    }
}

// A message has two parts. Whether the dialog was opened with saving decides the prefix, and the
// kind of exception decides the rest.
TEST(DruckViewModel, FehlertexteBeginnenMitDemVorsatz) {
    struct Fall {
        bool mitSpeichern;
        bool pdf;
        std::exception_ptr druckfehler;
        std::exception_ptr vorbereitungsfehler;
        QString erwartet;
    };
    const QString gespeichert = QStringLiteral("Das Rezept ist gespeichert, aber nicht gedruckt. ");
    const QString nicht = QStringLiteral("Das Rezept wurde nicht gedruckt. ");
    const auto druckfehler = std::make_exception_ptr(DruckFehler("Der Drucker ist aus."));
    const auto anderer = std::make_exception_ptr(std::runtime_error("Leitung tot"));
    // The text of a DruckFehler is shown unchanged, for PDF as well as for printing. Any other
    // exception is put in brackets inside a sentence that depends on the command: with pdf set and
    // "Leitung tot" it reads "Das PDF ließ sich nicht erstellen (Leitung tot)." The errors come
    // from two places, the preparation of the recipe and the print path, and both must end in the
    // same wording.
    const std::vector<Fall> faelle{
        {true, false, druckfehler, nullptr, gespeichert + "Der Drucker ist aus."},
        {false, false, druckfehler, nullptr, nicht + "Der Drucker ist aus."},
        {true, false, anderer, nullptr, gespeichert + "Der Druck ging nicht (Leitung tot)."},
        {false, false, nullptr, anderer, nicht + "Der Druck ging nicht (Leitung tot)."},
        {true, true, nullptr, druckfehler, gespeichert + "Der Drucker ist aus."},
        {false, true, nullptr, anderer, nicht + "Das PDF ließ sich nicht erstellen (Leitung tot)."},
    };
    Kern::Test::TemporaererOrdner ordner;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.erwartet.toStdString());
        auto weg = EinDrucker();
        weg->druckfehler = fall.druckfehler;
        Druckdialog dialog({}, nullptr, weg, Proberezept(), fall.mitSpeichern);
        dialog.vorbereitungsfehler = fall.vorbereitungsfehler;
        dialog.dialoge.pdfPfad = QString::fromStdString((ordner.Pfad() / "rezept.pdf").string());
        ASSERT_TRUE(dialog.laden());
        ASSERT_TRUE(
            dialog.ausfuehren(fall.pdf ? dialog.vm->alsPdfSpeichernCommand() : dialog.vm->druckenCommand()));
        EXPECT_EQ(dialog.vm->fehlerText(), fall.erwartet);
        EXPECT_FALSE(dialog.vm->arbeitet());
        // No result means the dialog stays open after a failure, so the user can try again or save
        // a PDF.
        EXPECT_TRUE(dialog.ergebnisse.empty());
        // A failed print remembers nothing.
        EXPECT_EQ(dialog.probe.umgebung->Einstellungen().Drucker, std::nullopt);
    }
}

// Renders can finish in a different order from the one they were started in. An outdated one must
// change neither the pages nor the error nor the loading flag.
TEST(DruckViewModel, NurDieNeuesteVorschauZeigtIhrErgebnis) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxisdatenbank praxis;
    praxis.speichern(Probelayout("Gross", Papierformat::A4));
    praxis.speichern(Probelayout("Quer", Papierformat::A5, true));
    Druckdialog dialog({}, praxis.db, EinDrucker());
    ASSERT_TRUE(dialog.laden());
    // Render 2 (A4) is held and fails late; render 3 (landscape) is the newest and shows.
    dialog.darstellung->halten(2);
    dialog.darstellung->scheitern(2, std::make_exception_ptr(std::runtime_error("zu spät")));
    dialog.vorlageWaehlen("Gross");
    EXPECT_TRUE(dialog.vm->laedtVorschau());
    // Renders are numbered as they reach the render step; the pool may start a later one first.
    ASSERT_TRUE(warten([&] { return dialog.darstellung->aufrufe() == 2; }));
    dialog.vorlageWaehlen("Quer");
    // Checked before waiting for the render: the preview width follows the selected template, not
    // the finished page.
    EXPECT_EQ(dialog.vm->vorschaubreite(), 600);
    ASSERT_TRUE(warten([&] { return !dialog.vm->laedtVorschau(); }));
    ASSERT_EQ(dialog.vm->seiten().size(), 1u);
    EXPECT_GT(dialog.vm->seiten()[0].width(), dialog.vm->seiten()[0].height());
    // Lets the outdated render fail now. Its "zu spät" must not appear, and the page of render 3
    // must stay.
    dialog.darstellung->freigeben(2);
    warten([] { return false; }, 200);
    EXPECT_FALSE(dialog.vm->hatFehler());
    EXPECT_FALSE(dialog.vm->laedtVorschau());
    EXPECT_EQ(dialog.vm->seiten().size(), 1u);

    // The newest failing: a print failure shows its own message, any other the preview's sentence.
    const std::vector<std::pair<std::exception_ptr, QString>> fehler{
        {std::make_exception_ptr(DruckFehler("Der Kopf von „Gross“ ist fehlerhaft.")),
         "Der Kopf von „Gross“ ist fehlerhaft."},
        {std::make_exception_ptr(std::runtime_error("kein Speicher")),
         "Die Vorschau ließ sich nicht erstellen (kein Speicher). Drucken geht trotzdem."}};
    // Three renders have run so far, so the loop uses numbers 4 and 5. Even numbers pick "Gross"
    // and odd ones "Quer"; since "Quer" is selected at this point, each pass really changes the
    // template and starts a render. Adding a case keeps the alternation, but another render before
    // the loop would need a different starting number.
    int nummer = 3;
    for (const auto& [ausnahme, text] : fehler) {
        dialog.darstellung->scheitern(++nummer, ausnahme);
        dialog.vorlageWaehlen(nummer % 2 == 0 ? "Gross" : "Quer");
        ASSERT_TRUE(warten([&] { return !dialog.vm->laedtVorschau(); }));
        EXPECT_EQ(dialog.vm->fehlerText().toStdString(), text.toStdString());
        // A failed preview also clears the pages of the previous one, so no page of another
        // template stays beside the error.
        EXPECT_TRUE(dialog.vm->seiten().empty());
    }
}

TEST(DruckViewModel, EinPdfLandImGewaehltenOrdnerOderDieMeldungSagtWarumNicht) {
    Kern::Test::TemporaererOrdner ordner;
    const auto ziel = ordner.Pfad() / "Rezept.pdf";
    // The target already exists with other content, so the second attempt also shows that an
    // existing file is replaced.
    std::ofstream(ziel) << "alt";
    // A directory with the name of the target makes storing the file there fail, without relying
    // on file permissions.
    std::filesystem::create_directory(ordner.Pfad() / "Ordner.pdf");

    Druckdialog dialog({}, nullptr, EinDrucker());
    ASSERT_TRUE(dialog.laden());
    dialog.dialoge.pdfPfad = QString::fromStdString((ordner.Pfad() / "Ordner.pdf").string());
    ASSERT_TRUE(dialog.ausfuehren(dialog.vm->alsPdfSpeichernCommand()));
    EXPECT_TRUE(dialog.vm->fehlerText().startsWith("Das PDF ließ sich dort nicht ablegen ("))
        << dialog.vm->fehlerText().toStdString();
    EXPECT_TRUE(dialog.vm->fehlerText().endsWith("). Bitte einen anderen Ordner wählen."));
    EXPECT_TRUE(dialog.ergebnisse.empty());
    // No temporary file stays behind.
    EXPECT_EQ(
        QDir(QString::fromStdString(ordner.Pfad().string())).entryList(QDir::Files | QDir::NoDotAndDotDot),
        QStringList{"Rezept.pdf"});

    // Uses the same dialog again: the failed attempt must leave it usable, and a success must
    // clear the earlier message.
    dialog.dialoge.pdfPfad = QString::fromStdString(ziel.string());
    ASSERT_TRUE(dialog.ausfuehren(dialog.vm->alsPdfSpeichernCommand()));
    EXPECT_FALSE(dialog.vm->hatFehler());
    EXPECT_EQ(dialog.ergebnisse, std::vector<bool>{true});
    ASSERT_GE(dialog.dialoge.aufrufe.size(), 2u);
    EXPECT_EQ(dialog.dialoge.aufrufe.back().titel, "Rezept als PDF speichern");
    // The suggested file name is the title of the recipe with ".pdf" added.
    EXPECT_EQ(dialog.dialoge.aufrufe.back().text, "Rezept für Erika Muster.pdf");
    // An outside program has to be able to read the file; the old content "alt" would make it
    // fail. It needs pdfinfo on the path, and waitForFinished returns false if it cannot be
    // started.
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {QString::fromStdString(ziel.string())});
    ASSERT_TRUE(pdfinfo.waitForFinished(10000));
    EXPECT_EQ(pdfinfo.exitCode(), 0) << pdfinfo.readAllStandardError().toStdString();
    EXPECT_TRUE(pdfinfo.readAllStandardOutput().contains("Pages:"));
}

// The database comes from the settings here, not as a ready object. If it cannot be opened,
// loading must still finish, with the fixed template, a preview and a printer.
TEST(DruckViewModel, EineNichtZuOeffnendeDatenbankGiltAlsKeine) {
    Kern::Einstellungen::DatenbankZugang zugang;
    zugang.Server = "kein host!";
    Einstellungen einstellungen;
    einstellungen.Datenbank = zugang;
    Druckdialog dialog(einstellungen, nullptr, EinDrucker());
    ASSERT_TRUE(dialog.laden());
    EXPECT_EQ(dialog.namen(dialog.vm->vorlagen()), QStringList{"Standardvorlage (fest)"});
    EXPECT_FALSE(dialog.vm->laedtDrucker());
    EXPECT_FALSE(dialog.vm->laedtVorschau());
    EXPECT_EQ(dialog.vm->seiten().size(), 1u);
    EXPECT_NE(dialog.vm->ausgewaehlterDrucker(), nullptr);
}

// If the printers cannot be queried, loading still ends and the reason becomes the hint. A
// DruckFehler is already a full sentence and is only followed by the advice about the PDF, while
// another exception is first wrapped in a sentence of its own.
TEST(DruckViewModel, EineScheiterndeDruckerabfrageWirdZumHinweis) {
    const std::string stumm = "Das Drucksystem CUPS hat die Drucker nicht innerhalb von 5 Sekunden genannt.";
    const std::vector<std::pair<std::exception_ptr, std::string>> faelle{
        {std::make_exception_ptr(std::runtime_error("Spooler weg")),
         "Die Drucker ließen sich nicht abfragen (Spooler weg). Das Rezept lässt sich als PDF speichern."},
        {std::make_exception_ptr(Kern::Druck::DruckFehler(stumm)),
         stumm + " Das Rezept lässt sich als PDF speichern."},
    };
    for (const auto& [fehler, hinweis] : faelle) {
        auto weg = std::make_shared<Probedruckweg>();
        weg->abfragefehler = fehler;
        Druckdialog dialog({}, nullptr, weg);
        ASSERT_TRUE(dialog.laden());
        EXPECT_FALSE(dialog.vm->laedtDrucker());
        EXPECT_EQ(dialog.vm->druckerhinweisText().toStdString(), hinweis);
        EXPECT_FALSE(dialog.vm->kannDrucken());
    }
}

// Unlike a failed printer query, this leaves a usable printer. The hint is therefore shown without
// the advice about the PDF, and printing stays possible.
TEST(DruckViewModel, FaecherDieDerSpoolerNichtNenntWerdenZumHinweisUndDruckenGehtTrotzdem) {
    auto weg = EinDrucker("Empfang");
    const std::string stumm = "Das Drucksystem CUPS hat Fächer und Formate von „Empfang“ nicht innerhalb von "
                              "5 Sekunden genannt. Der Drucker druckt mit seinen eigenen Einstellungen.";
    weg->faehigkeitenfehler = std::make_exception_ptr(Kern::Druck::DruckFehler(stumm));
    Druckdialog dialog({}, nullptr, weg);
    ASSERT_TRUE(dialog.laden());
    ASSERT_TRUE(warten([&] { return dialog.vm->hatDruckerhinweis(); }));
    EXPECT_EQ(dialog.vm->druckerhinweisText().toStdString(), stumm);
    EXPECT_TRUE(dialog.vm->kannDrucken());
    dialog.vm->druckenCommand()->execute();
    EXPECT_TRUE(warten([&] { return weg->auftraege().size() == 1; }));
}

// While a job is on its way the dialog may not close, since its outcome could no longer be shown.
TEST(DruckViewModel, WaehrendEinDruckLaeuftBleibtDerDialogOffen) {
    auto weg = EinDrucker();
    weg->druckHalten = true;
    Druckdialog dialog({}, nullptr, weg);
    ASSERT_TRUE(dialog.laden());
    dialog.vm->druckenCommand()->execute();
    // Waits until the job has reached the print path, where it is held, so the checks that follow
    // see the dialog in the middle of printing.
    ASSERT_TRUE(warten([&] { return weg->auftraege().size() == 1; }));
    EXPECT_TRUE(dialog.vm->arbeitet());
    EXPECT_FALSE(dialog.vm->darfSchliessen());
    EXPECT_FALSE(dialog.vm->kannDrucken());
    // Both commands must do nothing now. The checks after the release prove it: one result, which
    // is true and not a cancellation, and one job instead of two.
    dialog.vm->abbrechenCommand()->execute();
    dialog.vm->druckenCommand()->execute();
    EXPECT_TRUE(dialog.ergebnisse.empty());
    weg->druckFreigeben();
    ASSERT_TRUE(warten([&] { return !dialog.vm->arbeitet(); }));
    EXPECT_EQ(dialog.ergebnisse, std::vector<bool>{true});
    EXPECT_EQ(weg->auftraege().size(), 1u);
    EXPECT_TRUE(dialog.vm->darfSchliessen());
}

} // namespace

// Stands outside the anonymous namespace but can still use its names and using directives, because
// the enclosing scope sees an unnamed namespace as if it had a using directive for it.
TEST(DruckViewModel, ZeichenOhneSchriftWerdenGenannt) {
    auto rezept = Proberezept();
    // A character that no font has, here or anywhere.
    Kern::Modell::Position position;
    // U+10FFFD is the last private-use code point, so Unicode assigns it no character that a font
    // could be expected to have.
    position.Name = "Dang Gui \U0010FFFD";
    rezept.Positionen = {position};
    Druckdialog dialog({}, nullptr, EinDrucker(), rezept);
    ASSERT_TRUE(dialog.laden());
    ASSERT_TRUE(warten([&] { return !dialog.vm->schriftwarnung().isEmpty(); }));
    EXPECT_EQ(
        dialog.vm->schriftwarnung(),
        QStringLiteral("Diese Zeichen fehlen in den Schriften dieses Rechners: \U0010FFFD. Sie bleiben im "
                       "Ausdruck und im PDF leer, bis die passenden Schriften installiert sind."));
    // Reads the value through Qt's property system as well, which would give an empty string if
    // the property were not declared.
    EXPECT_EQ(dialog.vm->property("schriftwarnung").toString(), dialog.vm->schriftwarnung());

    // A prescription whose characters all have a font shows nothing.
    Druckdialog ohne({}, nullptr, EinDrucker(), Proberezept());
    ASSERT_TRUE(ohne.laden());
    // A missing warning can only be checked after giving it time to appear, as it may arrive after
    // loading has finished.
    warten([] { return false; }, 300);
    EXPECT_TRUE(ohne.vm->schriftwarnung().isEmpty());
}
