/*
 * Tests the dispatch history without a window: how VersandZeile turns one entry into texts, and
 * how VersandSeiteViewModel loads, reports and replaces its rows. Loads are asynchronous, so a
 * test starts one by Aktivieren, Aktualisieren or the command, turns the event loop until it has
 * ended and then reads rows, message and flags. Signal spies count the announcements in between.
 * The access to the database is swapped in the environment while the view model lives, which is
 * how failures, recovery and overlapping loads are brought about.
 */
#include "Ordavin/ViewModels/VersandSeiteViewModel.h"

#include "Haltestelle.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::Versandeintrag;
using Kern::Modell::VersandStatus;
using ViewModels::VersandSeiteViewModel;
using ViewModels::VersandZeile;

const QString KeineDatenbank =
    QStringLiteral("Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis "
                   "verbunden. Bitte unter Einstellungen einrichten.");

// An error text is set only for an outcome other than Gesendet, so sent entries also show that a
// missing error reads as an empty text.
Versandeintrag Eintrag(Velmora::Core::Instant zeit, std::string empfaenger,
                       VersandStatus status = VersandStatus::Gesendet) {
    Versandeintrag e;
    e.Zeit = zeit;
    e.Empfaenger = std::move(empfaenger);
    e.Patient = "Erika Mustermann";
    e.Betreff = "Rezept für Erika Mustermann";
    e.Status = status;
    if (status != VersandStatus::Gesendet)
        e.Fehler = "Der Server lehnte die Anmeldung ab.";
    return e;
}

// The parts are added to a UTC day, so the times given here are UTC; the shown local time differs
// from them.
Velmora::Core::Instant Um(sys_days tag, hours stunde, minutes minute = 0min) {
    return Velmora::Core::Instant(tag + stunde + minute);
}

// Also works without a database, where the future may already be finished when it is returned.
void Laden(VersandSeiteViewModel& vm) {
    auto zukunft = vm.Aktualisieren();
    EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }));
}

// Keeps the order of the list, so comparing the result checks sorting and content together.
std::vector<std::string> Empfaenger(const VersandSeiteViewModel& vm) {
    std::vector<std::string> namen;
    for (int i = 0; i < vm.eintraege()->anzahl(); ++i)
        namen.push_back(vm.eintraege()->at(i)->empfaenger().toStdString());
    return namen;
}

TEST(VersandZeile, ZeigtDieOrtszeitUndDieTexteDesEintrags) {
    // German time: one hour ahead in winter, two in summer.
    Kern::Test::Umgebungsvariable zeitzone{"TZ", "Europe/Berlin"};
    const struct {
        Velmora::Core::Instant zeit;
        const char* gezeigt;
    } zeiten[] = {
        {Um(sys_days{2025y / January / 15d}, 12h), "15.01.2025, 13:00 Uhr"},
        {Um(sys_days{2025y / March / 5d}, 13h, 10min), "05.03.2025, 14:10 Uhr"},
        {Um(sys_days{2025y / July / 1d}, 12h), "01.07.2025, 14:00 Uhr"},
        {Um(sys_days{2024y / December / 31d}, 23h, 30min), "01.01.2025, 00:30 Uhr"},
    };
    // The last case crosses midnight and the year: 23:30 UTC on 31 December 2024 plus one hour is
    // 00:30 on 1 January 2025. In July two hours are added, so 12:00 becomes 14:00.
    for (const auto& fall : zeiten) {
        SCOPED_TRACE(fall.gezeigt);
        EXPECT_EQ(VersandZeile(Eintrag(fall.zeit, "a@b.de")).zeit(), QString::fromUtf8(fall.gezeigt));
    }

    VersandZeile gesendet(Eintrag(Um(sys_days{2025y / March / 5d}, 13h), "rezepte@linden-apotheke.de"));
    EXPECT_EQ(gesendet.empfaenger(), "rezepte@linden-apotheke.de");
    EXPECT_EQ(gesendet.patient(), "Erika Mustermann");
    EXPECT_EQ(gesendet.betreff(), "Rezept für Erika Mustermann");
    EXPECT_EQ(gesendet.fehler(), "");

    // The time does not matter here, hence the default value. A missing patient or subject must
    // come out as empty text.
    auto ohne = Eintrag({}, "x@y.de");
    ohne.Patient.reset();
    ohne.Betreff.reset();
    EXPECT_EQ(VersandZeile(ohne).patient(), "");
    EXPECT_EQ(VersandZeile(ohne).betreff(), "");

    // Only a known success counts as sent; an outcome this program has no name for does not.
    const std::pair<int, bool> status[] = {{1, true}, {2, false}, {0, false}, {7, false}};
    // The numbers are cast to the enum so that values such as 0 and 7 can be tried as well. Each
    // row must answer the two questions in opposite ways, so that an unknown outcome is shown as
    // not sent instead of as nothing.
    for (const auto& [wert, gesendetErwartet] : status) {
        SCOPED_TRACE(wert);
        auto e = Eintrag({}, "x@y.de");
        e.Status = static_cast<VersandStatus>(wert);
        VersandZeile zeile(e);
        EXPECT_EQ(zeile.gesendet(), gesendetErwartet);
        EXPECT_EQ(zeile.nichtGesendet(), !gesendetErwartet);
    }
    EXPECT_EQ(VersandZeile(Eintrag({}, "x@y.de", VersandStatus::Fehler)).fehler(),
              "Der Server lehnte die Anmeldung ab.");
}

TEST(VersandSeiteViewModel, OhneDatenbankMeldetDieSeiteDasUndIstNichtLeer) {
    Probeumgebung probe;
    VersandSeiteViewModel vm(probe.umgebung);
    EXPECT_EQ(vm.titel(), "Versand");
    EXPECT_EQ(vm.untertitel(), "Rezepte, die per E-Mail an Apotheken gegangen sind – die neuesten zuerst.");
    // Before any load the page counts as empty: there are no rows, no message and nothing is
    // running.
    EXPECT_TRUE(vm.leer());
    EXPECT_FALSE(vm.laedt());
    EXPECT_FALSE(vm.hatMeldung());
    // Asking twice must give the same command object, otherwise a view and a test would watch
    // different running states.
    EXPECT_EQ(vm.aktualisierenCommand(), vm.aktualisierenCommand());

    QSignalSpy meldung(&vm, &VersandSeiteViewModel::meldungChanged);
    QSignalSpy leer(&vm, &VersandSeiteViewModel::leerChanged);
    QSignalSpy laedt(&vm, &VersandSeiteViewModel::laedtChanged);
    // With no database there is nothing to wait for: the future is finished on return, and the
    // loading flag is not raised even briefly, as the zero count below shows.
    auto zukunft = vm.Aktivieren();
    EXPECT_TRUE(zukunft.isFinished());
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
    EXPECT_TRUE(vm.hatMeldung());
    EXPECT_FALSE(vm.laedt());
    EXPECT_FALSE(vm.leer());
    EXPECT_EQ(meldung.count(), 1);
    EXPECT_EQ(leer.count(), 1);
    EXPECT_EQ(laedt.count(), 0);

    // The same text again announces nothing; an empty text is a message too.
    vm.setMeldung(KeineDatenbank);
    // Still 1, because setting an equal text is no change. The empty QString after it is one: the
    // message is optional, and an empty text still counts as present.
    EXPECT_EQ(meldung.count(), 1);
    vm.setMeldung(QString());
    EXPECT_TRUE(vm.hatMeldung());
    EXPECT_EQ(meldung.count(), 2);
    // A changed message announces leer along with it, because whether the empty note shows depends
    // on the message too.
    EXPECT_EQ(leer.count(), 2);
}

TEST(VersandSeiteViewModel, ListetDieNeuesten300ZuerstUndJedesAktivierenLaedtNeu) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    std::vector<Versandeintrag> eintraege;
    const sys_days tag{2025y / March / 5d};
    // The entries lie one minute apart, from 00:00 for number 0 to 05:00 for number 300, so no two
    // share a time and the order is definite. That is one more than the page lists.
    for (int i = 0; i < 301; ++i)
        eintraege.push_back(Eintrag(Um(tag, hours(i / 60), minutes(i % 60)),
                                    "apotheke-" + std::to_string(i) + "@beispiel.de",
                                    i % 2 ? VersandStatus::Gesendet : VersandStatus::Fehler));
    db->Versand().Uebernehmen(eintraege, {});
    Probeumgebung probe({}, db);
    VersandSeiteViewModel vm(probe.umgebung);

    QSignalSpy laedt(&vm, &VersandSeiteViewModel::laedtChanged);
    QSignalSpy leer(&vm, &VersandSeiteViewModel::leerChanged);
    // The loading flag must be up as soon as the call returns, before any event has been handled.
    auto zukunft = vm.Aktivieren();
    EXPECT_TRUE(vm.laedt());
    EXPECT_FALSE(vm.leer()) << "no empty note while a load runs";
    ASSERT_TRUE(warten([&] { return zukunft.isFinished(); }));
    EXPECT_FALSE(vm.laedt());
    // Once for the start and once for the end of the load.
    EXPECT_EQ(laedt.count(), 2);
    EXPECT_GE(leer.count(), 3) << "on, off and the end of the load";
    ASSERT_EQ(vm.eintraege()->anzahl(), 300);
    // Newest first: place 0 holds number 300 and place 299 holds number 1, which leaves out number
    // 0.
    EXPECT_EQ(vm.eintraege()->at(0)->empfaenger(), "apotheke-300@beispiel.de");
    EXPECT_EQ(vm.eintraege()->at(299)->empfaenger(), "apotheke-1@beispiel.de");
    const auto gelistet = Empfaenger(vm);
    EXPECT_EQ(std::count(gelistet.begin(), gelistet.end(), "apotheke-0@beispiel.de"), 0)
        << "the oldest is not listed";
    EXPECT_FALSE(vm.leer());
    EXPECT_FALSE(vm.hatMeldung());

    // A mail sent meanwhile is there when the user comes back to the page.
    db->Versand().Hinzufuegen(Eintrag(Um(tag, 23h), "neu@beispiel.de"), {});
    // The new mail takes the first place and pushes the oldest listed one out, so the count stays
    // at 300.
    zukunft = vm.Aktivieren();
    ASSERT_TRUE(warten([&] { return zukunft.isFinished(); }));
    EXPECT_EQ(vm.eintraege()->at(0)->empfaenger(), "neu@beispiel.de");
    EXPECT_EQ(vm.eintraege()->anzahl(), 300);

    // The command reloads too.
    db->Versand().Hinzufuegen(Eintrag(Um(tag, 23h, 30min), "neuer@beispiel.de"), {});
    // Dated half an hour after the previous mail, the newest one can reach place 0 only if the
    // command really reads again.
    vm.aktualisierenCommand()->execute();
    EXPECT_FALSE(vm.aktualisierenCommand()->canExecute()) << "no second run while one is unfinished";
    ASSERT_TRUE(warten([&] { return !vm.aktualisierenCommand()->running(); }));
    EXPECT_EQ(vm.eintraege()->at(0)->empfaenger(), "neuer@beispiel.de");
}

TEST(VersandSeiteViewModel, EineLeereHistorieZeigtDenLeerhinweis) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    Probeumgebung probe({}, std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben()));
    VersandSeiteViewModel vm(probe.umgebung);
    // Once a load has succeeded without finding a row, the note may show; had it failed, there
    // would be a message and leer would be false.
    Laden(vm);
    EXPECT_EQ(vm.eintraege()->anzahl(), 0);
    EXPECT_FALSE(vm.hatMeldung());
    EXPECT_TRUE(vm.leer());
}

TEST(VersandSeiteViewModel, EinFehlschlagBehaeltDieZeilenUndEinErfolgLoeschtDieMeldung) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    db->Versand().Hinzufuegen(Eintrag(Um(sys_days{2025y / March / 5d}, 9h), "a@beispiel.de"), {});
    Probeumgebung probe({}, db);
    VersandSeiteViewModel vm(probe.umgebung);
    Laden(vm);
    ASSERT_EQ(vm.eintraege()->anzahl(), 1);

    // The access now leads to a port where nothing listens.
    probe.umgebung->EinstellungenUebernehmen(MitZugang(Zugang("127.0.0.1", FreierPort())));
    // The view model is not rebuilt; its next load has to take up the changed access from the
    // environment.
    Laden(vm);
    // The message is optional and is dereferenced below, so the test stops if there is none.
    ASSERT_TRUE(vm.Meldung().has_value());
    EXPECT_TRUE(vm.Meldung()->startsWith("Der Versandverlauf ließ sich nicht laden ("))
        << vm.meldung().toStdString();
    EXPECT_TRUE(vm.Meldung()->endsWith("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
    EXPECT_GT(vm.Meldung()->size(), 100) << "the cause stands in the brackets";
    EXPECT_EQ(vm.eintraege()->anzahl(), 1) << "the rows stay";
    EXPECT_FALSE(vm.laedt());
    EXPECT_FALSE(vm.leer());

    // Back to the working database: one successful load is enough to remove the message, and the
    // row is there once, not twice.
    probe.umgebung->EinstellungenUebernehmen(MitZugang(TestZugang(test.Angaben())));
    Laden(vm);
    EXPECT_FALSE(vm.hatMeldung());
    EXPECT_EQ(vm.eintraege()->anzahl(), 1);
}

TEST(VersandSeiteViewModel, EineUeberholteLadungAendertDieSeiteNichtMehr) {
    ORDAVIN_BRAUCHT_MONGO();
    // The first load reads an older history through a stop that holds its connection; meanwhile the
    // access changes to the newer history, and the user's reload shows it. The first load ends last.
    Ordavin::Test::TestDatenbank alt;
    Ordavin::Test::TestDatenbank neu;
    const sys_days tag{2025y / March / 5d};
    Kern::Datenbank::Datenbank(alt.Angaben())
        .Versand()
        .Hinzufuegen(Eintrag(Um(tag, 9h), "alt@beispiel.de"), {});
    Kern::Datenbank::Datenbank(neu.Angaben())
        .Versand()
        .Hinzufuegen(Eintrag(Um(tag, 10h), "neu@beispiel.de", VersandStatus::Fehler), {});
    Kern::Datenbank::Datenbank(neu.Angaben())
        .Versand()
        .Hinzufuegen(Eintrag(Um(tag, 11h), "neuer@beispiel.de"), {});

    Haltestelle halt(alt.Angaben().Server, alt.Angaben().Port);
    // The copy still names the older database; only its way leads through the stop.
    auto ueberHalt = alt.Angaben();
    ueberHalt.Server = "127.0.0.1";
    ueberHalt.Port = halt.Port();
    Probeumgebung probe({}, std::make_shared<Kern::Datenbank::Datenbank>(ueberHalt));
    VersandSeiteViewModel vm(probe.umgebung);

    // This load is now stuck at the stop and stays so until Loslassen().
    auto erste = vm.Aktivieren();
    EXPECT_TRUE(vm.laedt());
    // Changes the access for later loads, while the first one keeps the connection it started
    // with.
    probe.umgebung->EinstellungenUebernehmen(MitZugang(TestZugang(neu.Angaben())));
    vm.aktualisierenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !vm.aktualisierenCommand()->running(); }));
    // 11:00 stands before 10:00, and the failed mail is listed like the sent one.
    EXPECT_EQ(Empfaenger(vm), (std::vector<std::string>{"neuer@beispiel.de", "neu@beispiel.de"}));
    // The flag follows the latest load: it is down although the first one is still waiting, which
    // the next check confirms. Without that overlap the rest of the test would prove nothing.
    EXPECT_FALSE(vm.laedt());
    EXPECT_FALSE(erste.isFinished());

    halt.Loslassen();
    ASSERT_TRUE(warten([&] { return erste.isFinished(); }));
    // The late result must be dropped whole: it may change neither rows nor message nor loading
    // flag.
    EXPECT_EQ(Empfaenger(vm), (std::vector<std::string>{"neuer@beispiel.de", "neu@beispiel.de"}));
    EXPECT_FALSE(vm.hatMeldung());
    EXPECT_FALSE(vm.laedt());

    // A load that finds no database outdates a running one as well.
    probe.umgebung->EinstellungenUebernehmen(MitZugang(TestZugang(neu.Angaben())));
    auto dritte = vm.Aktivieren();
    EXPECT_TRUE(vm.laedt());
    // No access at all means no database, so the reload ends at once with the message while the
    // third load may still be under way.
    probe.umgebung->EinstellungenUebernehmen(MitZugang(std::nullopt));
    Laden(vm);
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
    // The message is checked before and after the third load has ended, because its late success
    // would otherwise clear it.
    ASSERT_TRUE(warten([&] { return dritte.isFinished(); }));
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
    EXPECT_FALSE(vm.laedt());
}

} // namespace
