/*
 * Follows the dialog that makes this computer the practice's database, from its first texts
 * through the choice of the server program, the download and the elevated run to the connection of
 * the workstation. Dialog serves a small package over loopback HTTP and gives the view model a
 * starter that records jobs and returns a prepared result. Commands finish asynchronously, so a
 * test executes one and waits until it is no longer running before it checks anything. The parts
 * that store data in the test server's database "ordavin" are plain functions, called in turn by
 * the last test.
 */
#include "Ordavin/ViewModels/DatenbankrechnerViewModel.h"

#include "Mongopaketbau.h"
#include "Ordavin/DatenbankrechnerStarter.h"
#include "Ordavin/IDatenbankrechnerStarter.h"
#include "Ordavin/ViewModels/EinrichtungViewModel.h"
#include "Probedialoge.h"
#include "Probestarter.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <QPromise>
#include <QSignalSpy>
#include <TestHttpServer.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace Ordavin::Kern::Datenbankrechner;
using ViewModels::DatenbankrechnerViewModel;
using ViewModels::EinrichtungViewModel;
using ViewModels::SchrittZeile;
namespace fs = std::filesystem;

// fromStdString reads the bytes as UTF-8, which the umlauts and quotation marks in these texts
// need.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The text the elevated start reports when the user declines.
const std::string Abgelehnt = Ordavin::DatenbankrechnerStarter::Abgelehnt;

// A failed run with one good and one bad step; Ok keeps its default. Passing nullopt leaves out
// the overall error, which makes the view model supply its own sentence.
DatenbankrechnerErgebnis Misslungen(std::optional<std::string> fehler) {
    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Fehler = std::move(fehler);
    ergebnis.Schritte = {{"Ordner anlegen", true, std::nullopt}, {"Dienst starten", false, "geht nicht"}};
    return ergebnis;
}

/// The result of a run that made the test server the practice's database.
DatenbankrechnerErgebnis Gelungen(const Kern::Datenbank::Verbindungsangaben& server,
                                  std::vector<std::string> adressen) {
    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Ok = true;
    ergebnis.Schritte = {{"Ordner anlegen", true, std::nullopt}, {"Dienst starten", true, "läuft"}};
    // The dialog connects to whatever the result names, so host, port and account here have to
    // lead to the real test server, whatever port the job asked for.
    ergebnis.Rechner = "127.0.0.1";
    ergebnis.Adressen = std::move(adressen);
    ergebnis.Port = server.Port;
    ergebnis.Benutzer = server.Benutzer;
    ergebnis.Kennwort = server.Kennwort;
    ergebnis.Sicherungsordner = "/var/lib/Ordavin-Datenbank/Sicherungen";
    return ergebnis;
}

/// One dialog: a workstation, the package on the loopback HTTP server and a recording starter.
struct Dialog {
    // Members are destroyed in reverse order, so vm, declared last, goes before the dialogs,
    // server and starter it works with.
    Probeumgebung probe;
    Probedialoge dialoge;
    Testnetz::TestHttpServer server;
    std::string paketinhalt = Ordavin::Kern::Test::Tgz(Ordavin::Kern::Test::Standardeintraege());
    MongoPaket paket;
    std::shared_ptr<Probestarter> starter = std::make_shared<Probestarter>();
    std::unique_ptr<DatenbankrechnerViewModel> vm;

    explicit Dialog(std::optional<VorhandenesMongo> vorhanden = std::nullopt, bool dienstDa = false) {
        // The path set here and the address in the package below have to name the same file, or
        // the download ends in a 404.
        server.Setze("/mongodb-linux-x86_64-debian12-8.3.17.tgz", paketinhalt);
        // Checksum and size are computed from the very bytes the server hands out, so the view
        // model's check of the download accepts them.
        paket = MongoPaket{"8.3.17", server.Basis() + "mongodb-linux-x86_64-debian12-8.3.17.tgz",
                           Velmora::Selbstupdate::Paket::Sha256Hex(paketinhalt),
                           static_cast<std::int64_t>(paketinhalt.size())};
        vm = std::make_unique<DatenbankrechnerViewModel>(probe.umgebung, dialoge, starter,
                                                         std::move(vorhanden), dienstDa, 27018, paket);
    }
    // Where the view model keeps the download, below the workstation's temporary folder; tests use
    // it to see whether the package was kept or cleared away.
    fs::path Paketdatei() const { return probe.ordner.Pfad() / "Download" / paket.Dateiname(); }
    void Einrichten() {
        vm->einrichtenCommand()->execute();
        // The larger limit leaves room for the download and the database connection. A timeout
        // marks the test as failed but leaves only this function, so the caller's checks still
        // run.
        ASSERT_TRUE(warten([this] { return !vm->einrichtenCommand()->running(); }, 20000));
    }
};

/// The practice database "ordavin" of the test server, dropped before and after, as the run stores it.
struct OrdavinDatenbank {
    Kern::Datenbank::Verbindungsangaben angaben = Ordavin::Test::TestAngaben();
    OrdavinDatenbank() {
        // A run stores the practice's data under this name, so the cleaning has to aim at it
        // instead of the test server's usual database.
        angaben.Datenbankname = "ordavin";
        Verwerfen();
    }
    ~OrdavinDatenbank() { Verwerfen(); }
    void Verwerfen() {
        // Errors are swallowed because this also runs in the destructor, where an escaping
        // exception would end the process. If the server cannot be reached, nothing is dropped.
        try {
            const Kern::Datenbank::Datenbank db(angaben);
            Kern::Datenbank::MongoDatenbank(db.Verbindung(), "ordavin").Verwerfen({});
        } catch (...) {
        }
    }
};

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would end the helper and not the test. Accounts kept in another authentication
// database are skipped because the stored settings could not name it.
#define ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG()                                                                    \
    do {                                                                                                     \
        ORDAVIN_BRAUCHT_MONGO();                                                                             \
        if (Ordavin::Test::TestAngaben().Anmeldedatenbank != "admin")                                        \
            GTEST_SKIP() << "the workstation settings keep no authentication database";                      \
    } while (false)

TEST(DatenbankrechnerViewModel, TexteVorDemLauf) {
    // The texts contain the real name of the machine the test runs on, so the expected strings are
    // built from it.
    const auto rechner = Q(Kern::Plattform::Rechnername());
    Dialog neu(VorhandenesMongo{"/opt/mongodb/bin/mongod", "8.2.1"});
    EXPECT_EQ(neu.vm->titel(), "Diesen Rechner zur Datenbank machen");
    EXPECT_EQ(neu.vm->breite(), 720);
    EXPECT_EQ(neu.vm->einleitung(),
              "Die Rezepte aller Arbeitsplätze liegen dann auf „" + rechner +
                  "“. Der Rechner sollte immer laufen, wenn in der Praxis gearbeitet wird – "
                  "meist ist es der Server des Praxissystems.");
    EXPECT_EQ(neu.vm->punkte(),
              (QStringList{
                  "Die Datenbank läuft als Systemdienst „Ordavin Datenbank“ und startet mit dem Rechner",
                  "Nur mit Kennwort erreichbar; die Firewall öffnet Port 27018 nur im Praxisnetz",
                  "Jede Nacht um 2:30 Uhr eine Sicherung; die letzten 14 bleiben liegen",
                  "Danach ist dieser Arbeitsplatz verbunden, und Sie bekommen den Einrichtungscode für die "
                  "übrigen"}));
    EXPECT_TRUE(neu.vm->hatVorhandenes());
    // An existing MongoDB is selected from the start; the user has to turn it off to get the
    // download.
    EXPECT_TRUE(neu.vm->vorhandenesMitbenutzen());
    // The download part shows although the existing program is selected, since that choice can
    // still be changed. It is hidden only once the service is there or the run has succeeded.
    EXPECT_TRUE(neu.vm->zeigtDownload());
    EXPECT_TRUE(neu.vm->kannStarten());
    EXPECT_TRUE(neu.vm->zeigtVorbereitung());
    EXPECT_EQ(
        neu.vm->vorhandenesText(),
        "Auf diesem Rechner ist MongoDB 8.2.1 schon installiert. Ihr Programm mitbenutzen (kein Download) - "
        "Ordavin bekommt trotzdem einen eigenen Dienst, eigene Daten und einen eigenen Port.");
    EXPECT_EQ(neu.vm->downloadText(),
              "MongoDB 8.3.17 wird von mongodb.com geladen (etwa 1 MB, nur einmal) und vor "
              "dem Einrichten an seiner Prüfsumme erkannt.");

    // The same kind of MongoDB is found here, but the installed service takes precedence: the
    // existing program is not offered and nothing is to be downloaded.
    Dialog da(VorhandenesMongo{"/usr/bin/mongod", "8.0.4"}, true);
    EXPECT_EQ(da.vm->punkte(), (QStringList{"Datenbankprogramm und Dienst auffrischen",
                                            "Nächtliche Sicherung neu einplanen und einmal ausprobieren",
                                            "Diesen Arbeitsplatz mit der Datenbank verbinden"}));
    EXPECT_TRUE(da.vm->einleitung().startsWith("Auf „" + rechner + "“ ist die Datenbank von Ordavin schon"));
    EXPECT_FALSE(da.vm->hatVorhandenes());
    EXPECT_FALSE(da.vm->zeigtDownload());

    // With neither a service nor an existing program, the text stays empty and the choice is off,
    // which leaves the download.
    Dialog ohne;
    EXPECT_EQ(ohne.vm->vorhandenesText(), "");
    EXPECT_FALSE(ohne.vm->vorhandenesMitbenutzen());
}

TEST(DatenbankrechnerViewModel, SchrittZeile) {
    const SchrittZeile ok{"Ordner anlegen", true, std::nullopt};
    const SchrittZeile schlecht{"Dienst starten", false, "geht nicht"};
    EXPECT_EQ(ok.Zustand(), "Erledigt");
    EXPECT_EQ(schlecht.Zustand(), "Fehlgeschlagen");
    EXPECT_TRUE(schlecht.Fehlgeschlagen());
    EXPECT_TRUE(schlecht.HatMeldung());
    EXPECT_FALSE(ok.HatMeldung());
    // The printed form includes the derived values Fehlgeschlagen, Zustand and HatMeldung beside
    // the three given ones, and writes booleans as True and False.
    EXPECT_EQ(
        Velmora::Core::ToPrintable(schlecht),
        "SchrittZeile { Name = Dienst starten, Ok = False, Meldung = geht nicht, Fehlgeschlagen = True, "
        "Zustand = Fehlgeschlagen, HatMeldung = True }");
}

// The source follows a fixed order. An installed service means Behalten, without a path; otherwise
// a selected existing program means Vorhanden, with its path; otherwise the package is loaded and
// its local file is passed on.
TEST(DatenbankrechnerViewModel, DieQuelleDesServerprogramms) {
    {
        SCOPED_TRACE("Dienst da: behalten, ohne Pfad und ohne Download");
        Dialog d(VorhandenesMongo{"/usr/bin/mongod", "8.0.4"}, true);
        d.starter->ergebnis = Misslungen(std::nullopt);
        d.Einrichten();
        ASSERT_EQ(d.starter->auftraege.size(), 1u);
        EXPECT_EQ(d.starter->auftraege[0].Quelle, MongoQuelle::Behalten);
        EXPECT_EQ(d.starter->auftraege[0].Quellpfad, std::nullopt);
        EXPECT_EQ(d.starter->auftraege[0].Port, 27018);
        EXPECT_EQ(d.starter->auftraege[0].Aktion, DatenbankrechnerAktion::Einrichten);
        EXPECT_TRUE(d.server.Anfragen().empty());
        // The result carried no error of its own, so this is the view model's general sentence.
        EXPECT_EQ(d.vm->fehlerText(), "Die Einrichtung ist nicht fertig geworden.");
        // Only the starter's two steps: keeping the installed program adds no line of its own.
        EXPECT_EQ(d.vm->Schritte(), (std::vector<SchrittZeile>{{"Ordner anlegen", true, std::nullopt},
                                                               {"Dienst starten", false, "geht nicht"}}));
        EXPECT_EQ(d.vm->anzahlSchritte(), 2);
        EXPECT_TRUE(d.vm->kannStarten());
        EXPECT_FALSE(d.vm->fertig());
    }
    {
        SCOPED_TRACE("vorhanden und gewählt: kein Download");
        Dialog d(VorhandenesMongo{"/opt/mongodb/bin/mongod", "8.2.1"});
        d.starter->ergebnis = Misslungen("Der Dienst startet nicht.");
        d.Einrichten();
        ASSERT_EQ(d.starter->auftraege.size(), 1u);
        EXPECT_EQ(d.starter->auftraege[0].Quelle, MongoQuelle::Vorhanden);
        EXPECT_EQ(d.starter->auftraege[0].Quellpfad, "/opt/mongodb/bin/mongod");
        EXPECT_TRUE(d.server.Anfragen().empty());
        EXPECT_EQ(d.vm->fehlerText(), "Der Dienst startet nicht.");
        // One line for taking over the existing program, put before the two steps of the starter,
        // makes three.
        ASSERT_EQ(d.vm->anzahlSchritte(), 3);
        EXPECT_EQ(d.vm->Schritte()[0],
                  (SchrittZeile{"MongoDB 8.2.1 von diesem Rechner übernehmen", true, std::nullopt}));
    }
    {
        SCOPED_TRACE("vorhanden, aber nicht gewählt: das Paket wird geladen");
        Dialog d(VorhandenesMongo{"/opt/mongodb/bin/mongod", "8.2.1"});
        // Has to come before the run, which reads the choice when it builds the job.
        d.vm->setVorhandenesMitbenutzen(false);
        d.starter->ergebnis = Misslungen(std::nullopt);
        d.Einrichten();
        ASSERT_EQ(d.starter->auftraege.size(), 1u);
        EXPECT_EQ(d.starter->auftraege[0].Quelle, MongoQuelle::Paket);
        EXPECT_EQ(d.starter->auftraege[0].Quellpfad, d.Paketdatei().string());
        // One request fetches the whole package; its checksum is already known and is not asked of
        // the server.
        EXPECT_EQ(d.server.Anfragen().size(), 1u);
        EXPECT_EQ(d.vm->Schritte()[0],
                  (SchrittZeile{"MongoDB 8.3.17 geladen und geprüft", true, std::nullopt}));
    }
}

TEST(DatenbankrechnerViewModel, EinFehlerBeimLadenZeigtKeineSchritte) {
    Dialog d;
    // Dialog has already published the package, so taking it away now makes the server answer 404
    // for an address the view model still holds.
    d.server.Entferne("/mongodb-linux-x86_64-debian12-8.3.17.tgz");
    QSignalSpy fortschritt(d.vm.get(), &DatenbankrechnerViewModel::mitFortschrittChanged);
    d.Einrichten();
    EXPECT_EQ(d.vm->fehlerText(),
              "MongoDB ließ sich nicht herunterladen (Antwort 404). Bitte später noch einmal versuchen.");
    // The download comes before the starter, so a missing package does not cost the user a
    // password prompt.
    EXPECT_EQ(d.starter->Anzahl(), 0u);
    EXPECT_EQ(d.vm->anzahlSchritte(), 0);
    EXPECT_FALSE(d.vm->hatSchritte());
    EXPECT_FALSE(d.vm->mitFortschritt());
    EXPECT_EQ(fortschritt.count(), 2); // on for the download, off again
    EXPECT_FALSE(d.vm->hatSchritt());
    EXPECT_FALSE(d.vm->arbeitet());
    EXPECT_TRUE(d.vm->kannStarten());
    // Neither the finished file nor the partial one with the ending .teil may remain after a
    // failed download.
    EXPECT_FALSE(fs::exists(d.Paketdatei()));
    EXPECT_FALSE(fs::exists(d.Paketdatei().string() + ".teil"));
}

TEST(DatenbankrechnerViewModel, EinAbgelehnterLaufBehaeltDasPaketUndKannNeuStarten) {
    Dialog d;
    // A declined start has an error but no steps, because the elevated part never ran.
    DatenbankrechnerErgebnis abgelehnt;
    abgelehnt.Fehler = Abgelehnt;
    d.starter->ergebnis = abgelehnt;
    d.Einrichten();
    EXPECT_EQ(d.vm->fehlerText(), Q(Abgelehnt));
    // The recording starter notes for each run whether the package was on disk when it was called.
    ASSERT_EQ(d.starter->paketDa.size(), 1u);
    EXPECT_TRUE(d.starter->paketDa[0]);
    // Kept after a refusal so that a second try can use it, whereas a successful run deletes it.
    EXPECT_TRUE(fs::exists(d.Paketdatei()));
    EXPECT_DOUBLE_EQ(d.vm->prozent(), 100.0);
    EXPECT_EQ(d.vm->Schritte(),
              (std::vector<SchrittZeile>{{"MongoDB 8.3.17 geladen und geprüft", true, std::nullopt}}));
    EXPECT_TRUE(d.vm->kannStarten());

    // The second run finds the package complete and does not load it again.
    d.Einrichten();
    EXPECT_EQ(d.starter->Anzahl(), 2u);
    // Still one request after two runs, so the second took the file from disk.
    EXPECT_EQ(d.server.Anfragen().size(), 1u);
    EXPECT_EQ(d.vm->fehlerText(), Q(Abgelehnt));
}

TEST(DatenbankrechnerViewModel, WaehrendDesLaufsGehtDerDialogNichtZu) {
    // With the service already there, nothing is downloaded and the run goes straight to the
    // starter.
    Dialog d(std::nullopt, true);
    // Holds the starter's answer back until Loslassen, so the state in the middle of a run can be
    // examined without a race.
    d.starter->halten = true;
    d.starter->ergebnis = Misslungen(std::nullopt);
    QSignalSpy schliessen(d.vm.get(), &DatenbankrechnerViewModel::schliessen);
    d.vm->einrichtenCommand()->execute();
    // Waits for both signs, since the call of the starter and the text in the view model need not
    // become visible at the same moment.
    ASSERT_TRUE(warten([&] { return d.starter->Anzahl() == 1 && d.vm->hatSchritt(); }));
    EXPECT_TRUE(d.vm->arbeitet());
    EXPECT_FALSE(d.vm->darfSchliessen());
    EXPECT_FALSE(d.vm->kannStarten());
    EXPECT_EQ(d.vm->schritt(), "Das System fragt jetzt nach der Freigabe als Administrator …");
    d.vm->zumachenCommand()->execute();
    d.vm->Einrichten(); // a second run while one is in progress does nothing
    d.starter->Loslassen();
    ASSERT_TRUE(warten([&] { return !d.vm->einrichtenCommand()->running(); }));
    // Counted only after the run, so it covers the attempt to close made while the starter was
    // held.
    EXPECT_EQ(schliessen.count(), 0);
    EXPECT_EQ(d.starter->Anzahl(), 1u);
    EXPECT_TRUE(d.vm->darfSchliessen());
    d.vm->zumachenCommand()->execute();
    ASSERT_EQ(schliessen.count(), 1);
    // The signal's argument tells whether the dialog succeeded; false, since this run failed.
    EXPECT_EQ(schliessen.at(0).at(0).toBool(), false);
}

// The parts that use the test server's database "ordavin", which a run stores as the practice's, run one
// after another in one test (ctest runs tests side by side).
void EinGelungenerLaufVerbindetDiesenArbeitsplatz() {
    const auto port = std::to_string(Ordavin::Test::TestAngaben().Port);
    const struct {
        std::vector<std::string> adressen;
        // Without addresses the bracket is left out entirely; with two, they are joined by "oder"
        // as a fallback for the machine's name.
        std::string erreichbar;
    } faelle[] = {
        {{}, "Die übrigen Arbeitsplätze finden die Datenbank unter „127.0.0.1“, Port " + port + "."},
        {{"192.168.1.20", "10.0.0.5"},
         "Die übrigen Arbeitsplätze finden die Datenbank unter „127.0.0.1“, Port " + port +
             " (falls der Name nicht gefunden wird: 192.168.1.20 oder 10.0.0.5)."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.erreichbar);
        OrdavinDatenbank praxis; // a practice without key yet, each time
        Dialog d;
        d.starter->ergebnis = Gelungen(praxis.angaben, fall.adressen);
        // Created before the run, because a spy records only what is emitted after it exists.
        QSignalSpy prozent(d.vm.get(), &DatenbankrechnerViewModel::prozentChanged);
        d.Einrichten();
        EXPECT_EQ(d.vm->fehlerText(), "");
        EXPECT_TRUE(d.vm->fertig());
        EXPECT_FALSE(d.vm->kannStarten());
        EXPECT_FALSE(d.vm->zeigtVorbereitung());
        EXPECT_FALSE(d.vm->zeigtDownload());
        EXPECT_FALSE(d.vm->arbeitet());
        EXPECT_FALSE(d.vm->hatSchritt());
        EXPECT_GE(prozent.count(), 1);
        EXPECT_DOUBLE_EQ(d.vm->prozent(), 100.0);
        // The order is fixed: the package first, then the starter's two steps as they came, and
        // the connection of this workstation last.
        EXPECT_EQ(d.vm->Schritte(), (std::vector<SchrittZeile>{
                                        {"MongoDB 8.3.17 geladen und geprüft", true, std::nullopt},
                                        {"Ordner anlegen", true, std::nullopt},
                                        {"Dienst starten", true, "läuft"},
                                        {"Diesen Arbeitsplatz verbinden", true, std::nullopt},
                                    }));
        EXPECT_EQ(d.vm->erreichbar(), Q(fall.erreichbar));
        EXPECT_EQ(d.vm->sicherungsordner(), "/var/lib/Ordavin-Datenbank/Sicherungen");
        EXPECT_EQ(d.vm->hinweis(), "");
        ASSERT_TRUE(d.vm->code()->hatCode());
        EXPECT_FALSE(d.vm->code()->sichtbar());
        // Decoded again and checked by its content. The practice had no key before, so the key in
        // the code shows that the run created one.
        const auto code = Kern::Einstellungen::Einrichtungscode::Lesen(d.vm->code()->text().toStdString());
        EXPECT_EQ(code.Server, "127.0.0.1");
        EXPECT_TRUE(code.Praxisschluessel.has_value());
        // The package has done its work; the access is stored with the password protected.
        EXPECT_FALSE(fs::exists(d.Paketdatei()));
        // Loaded from disk again, so the check covers what the next start would find and not what
        // the view model remembers.
        const auto gespeichert = Kern::Einstellungen::ArbeitsplatzSpeicher::Laden(d.probe.datei);
        ASSERT_TRUE(gespeichert.Datenbank);
        EXPECT_EQ(gespeichert.Datenbank->Server, "127.0.0.1");
        EXPECT_EQ(gespeichert.Datenbank->Port, praxis.angaben.Port);
        EXPECT_EQ(gespeichert.Datenbank->Datenbankname, "ordavin");
        // The test environment marks a protected password with the prefix "probe:", so a password
        // "abc" would be stored as "probe:abc". A server without logins has no password, and none
        // is stored.
        EXPECT_EQ(gespeichert.Datenbank->KennwortGeschuetzt,
                  praxis.angaben.Kennwort ? std::optional("probe:" + *praxis.angaben.Kennwort)
                                          : std::nullopt);
        EXPECT_TRUE(gespeichert.PraxisschluesselGeschuetzt.has_value());
        QSignalSpy schliessen(d.vm.get(), &DatenbankrechnerViewModel::schliessen);
        d.vm->zumachenCommand()->execute();
        ASSERT_EQ(schliessen.count(), 1);
        EXPECT_TRUE(schliessen.at(0).at(0).toBool());
    }
}

void EineFehlgeschlageneVerbindungLaesstDenZugangStehen() {
    OrdavinDatenbank praxis;
    Dialog d;
    // The test depends on the server rejecting a wrong password, which it can only do when it has
    // accounts.
    if (!praxis.angaben.Benutzer)
        return; // a server without logins takes any password
    auto ergebnis = Gelungen(praxis.angaben, {});
    ergebnis.Kennwort = "falsch";
    d.starter->ergebnis = ergebnis;
    d.Einrichten();
    EXPECT_FALSE(d.vm->fertig());
    EXPECT_TRUE(d.vm->kannStarten());
    // The package, the starter's two steps and the failed connection make four; the elevated part
    // itself succeeded.
    ASSERT_EQ(d.vm->anzahlSchritte(), 4);
    const auto letzter = d.vm->Schritte().back();
    EXPECT_EQ(letzter.Name, "Diesen Arbeitsplatz verbinden");
    EXPECT_FALSE(letzter.Ok);
    EXPECT_EQ(Q(letzter.Meldung.value_or("")), d.vm->fehlerText());
    EXPECT_TRUE(d.vm->hatFehler());
    // The failed connection does not take the stored access back: the password from the result is
    // on disk, protected as usual.
    EXPECT_EQ(Kern::Einstellungen::ArbeitsplatzSpeicher::Laden(d.probe.datei).Datenbank->KennwortGeschuetzt,
              "probe:falsch");
    // The code for the other workstations depends on a working connection, so none is offered
    // here.
    EXPECT_FALSE(d.vm->code()->hatCode());
}

/// A dialog service that runs the database-machine dialog to its end instead of showing it.
class Laufdialoge : public Probedialoge {
public:
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        auto* vm = qobject_cast<DatenbankrechnerViewModel*>(dialog);
        // Any other dialog is answered with false at once, as if the user had closed it.
        if (!vm)
            return QtFuture::makeReadyFuture(false);
        geoeffnet = vm;
        // The raw pointer stays valid only as long as the page keeps the dialog alive, which it
        // must do until this future finishes. fertig() is read after the run, so the answer is its
        // outcome.
        return vm->Einrichten().then([vm] { return vm->fertig(); });
    }
    // A QPointer turns null when its object is destroyed, which lets a test see that the dialog
    // was released.
    QPointer<DatenbankrechnerViewModel> geoeffnet;
};

TEST(DatenbankrechnerViewModel, DieSeiteEinstellungenBietetDenDialogNurMitStarter) {
    Probeumgebung probe;
    Laufdialoge dialoge;
    EinrichtungViewModel ohne(probe.umgebung, dialoge, false);
    EXPECT_FALSE(ohne.kannDatenbankrechner());
    // Executed although the page does not offer it: without a starter the command has to end
    // without opening or reporting anything.
    ohne.datenbankrechnerStartenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !ohne.datenbankrechnerStartenCommand()->running(); }));
    EXPECT_TRUE(dialoge.aufrufe.empty());

    auto starter = std::make_shared<Probestarter>();
    // Hands out the same instance each time, so the test can look at the jobs that arrived there.
    probe.umgebung->Starter = [starter] { return starter; };
    probe.umgebung->DatenbankrechnerVorlageLesen = [] {
        DatenbankrechnerVorlage vorlage;
        // Possible in principle but with an error: the page still offers the dialog, and the
        // command then reports the template's text and opens nothing.
        vorlage.Moeglich = true;
        vorlage.Fehler = "Auf diesem Rechner ist kein Port von 27018 bis 27117 frei.";
        return vorlage;
    };
    EinrichtungViewModel seite(probe.umgebung, dialoge, false);
    EXPECT_TRUE(seite.kannDatenbankrechner());
    seite.datenbankrechnerStartenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !seite.datenbankrechnerStartenCommand()->running(); }));
    ASSERT_EQ(dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(dialoge.aufrufe[0].art, "Melden");
    EXPECT_EQ(dialoge.aufrufe[0].titel, "Diesen Rechner zur Datenbank machen");
    EXPECT_EQ(dialoge.aufrufe[0].text, "Auf diesem Rechner ist kein Port von 27018 bis 27117 frei.");
    EXPECT_EQ(starter->Anzahl(), 0u);
}

void NachDemDialogZeigtDieSeiteDieNeueVerbindung() {
    OrdavinDatenbank praxis;
    Probeumgebung probe;
    Laufdialoge dialoge;
    auto starter = std::make_shared<Probestarter>();
    starter->ergebnis = Gelungen(praxis.angaben, {});
    probe.umgebung->Starter = [starter] { return starter; };
    probe.umgebung->DatenbankrechnerVorlageLesen = [] {
        // The template's port 27019 differs on purpose from the one in the starter's result: the
        // job has to carry the template's, while the page afterwards shows the port the run
        // reported.
        return DatenbankrechnerVorlage{true, VorhandenesMongo{"/opt/mongodb/bin/mongod", "8.2.1"}, false,
                                       27019, std::nullopt};
    };
    EinrichtungViewModel seite(probe.umgebung, dialoge, false);
    EXPECT_FALSE(seite.istVerbunden());
    seite.datenbankrechnerStartenCommand()->execute();
    ASSERT_TRUE(warten([&] { return !seite.datenbankrechnerStartenCommand()->running(); }, 20000));
    EXPECT_EQ(seite.fehler(), "");
    ASSERT_EQ(starter->Anzahl(), 1u);
    EXPECT_EQ(starter->auftraege[0].Quelle, MongoQuelle::Vorhanden);
    EXPECT_EQ(starter->auftraege[0].Port, 27019);
    EXPECT_TRUE(seite.istVerbunden());
    EXPECT_TRUE(seite.pruefungOk());
    EXPECT_EQ(seite.pruefergebnis(), "Verbunden. Die Datenbank läuft auf diesem Rechner.");
    EXPECT_EQ(seite.server(), "127.0.0.1");
    EXPECT_EQ(seite.port().toInt(), praxis.angaben.Port);
    EXPECT_EQ(seite.Schluesselstand(), Kern::Sicherheit::PraxisschluesselStand::Passt);
    EXPECT_TRUE(seite.sicherungGeladen());
    EXPECT_TRUE(seite.sicherungFehlt());
    // The dialog is gone with the run.
    EXPECT_TRUE(warten([&] { return dialoge.geoeffnet.isNull(); }));
}

// The tests' elevation: the program it is given runs as it is, without rights of root.
struct Durchreichen : Kern::Plattform::IErhoehung {
    std::optional<int> Ausfuehren(const fs::path& programm, const std::vector<std::string>& argumente,
                                  std::stop_token stop) override {
        // Each argument stays an element of its own and no shell is involved, so a path with
        // blanks is not split.
        std::vector<std::string> argv{programm.string()};
        argv.insert(argv.end(), argumente.begin(), argumente.end());
        return Kern::Plattform::StartenUndWarten(argv, stop);
    }
};

// The real starter hands the job to the tests' elevated part, whose set-up answers with the test
// server's address, port and account; the dialog connects this workstation with it.
void DerEchteStarterVerbindetDiesenArbeitsplatz() {
    OrdavinDatenbank praxis;
    Dialog d;
    using Kern::Test::Umgebungsvariable;
    // These guards have to stay in scope until the run is over, as the probe process inherits the
    // variables when the starter launches it.
    const Umgebungsvariable art("ORDAVIN_PROBE_ART", "ergebnis");
    const Umgebungsvariable wurzel("ORDAVIN_PROBE_WURZEL", d.probe.ordner.Pfad().string());
    const Umgebungsvariable server("ORDAVIN_PROBE_SERVER", "127.0.0.1");
    const Umgebungsvariable port("ORDAVIN_PROBE_PORT", std::to_string(praxis.angaben.Port));
    const Umgebungsvariable benutzer("ORDAVIN_PROBE_BENUTZER", praxis.angaben.Benutzer.value_or(""));
    const Umgebungsvariable kennwort("ORDAVIN_PROBE_KENNWORT", praxis.angaben.Kennwort.value_or(""));
    // Puts the starter's job folder inside this test's own folder, where the loop at the end looks
    // for leftovers.
    const Umgebungsvariable tmp("TMPDIR", d.probe.ordner.Pfad().string());
    auto starter = std::make_shared<DatenbankrechnerStarter>(std::make_shared<Durchreichen>(),
                                                             fs::path(ORDAVIN_ERHOEHUNGSPROBE));
    // Replaces the view model that Dialog built, so the real starter takes the recording one's
    // place while package, server and workstation stay the same. 27018 is only the port the job
    // asks for; the result brings the test server's.
    d.vm = std::make_unique<DatenbankrechnerViewModel>(d.probe.umgebung, d.dialoge, starter, std::nullopt,
                                                       false, 27018, d.paket);
    d.Einrichten();
    EXPECT_EQ(d.vm->fehlerText(), "");
    EXPECT_TRUE(d.vm->fertig());
    EXPECT_EQ(d.vm->Schritte().back(), (SchrittZeile{"Diesen Arbeitsplatz verbinden", true, std::nullopt}));
    ASSERT_TRUE(d.vm->code()->hatCode());
    const auto gespeichert = Kern::Einstellungen::ArbeitsplatzSpeicher::Laden(d.probe.datei);
    ASSERT_TRUE(gespeichert.Datenbank);
    EXPECT_EQ(gespeichert.Datenbank->Server, "127.0.0.1");
    EXPECT_EQ(gespeichert.Datenbank->Port, praxis.angaben.Port);
    EXPECT_EQ(gespeichert.Datenbank->KennwortGeschuetzt,
              praxis.angaben.Kennwort ? std::optional("probe:" + *praxis.angaben.Kennwort) : std::nullopt);
    // The result has passed through files here, so the folder that held job and result must be
    // gone once the dialog has read it.
    for (const auto& e : fs::directory_iterator(d.probe.ordner.Pfad()))
        EXPECT_FALSE(e.path().filename().string().starts_with("ordavin-datenbank-")) << e.path();
}

TEST(DatenbankrechnerViewModel, DasProgrammBietetDenDialogMitDemStarterDiesesRechners) {
    Kern::Test::TemporaererOrdner ordner;
    // Set before the environment is created, so that it works in the temporary folder.
    const Kern::Test::Umgebungsvariable testordner("ORDAVIN_TESTORDNER", ordner.Pfad().string());
    const auto umgebung = Arbeitsumgebung::Erstellen();
    // Both are called or relied on afterwards, and calling an empty std::function throws.
    ASSERT_TRUE(umgebung->Starter);
    ASSERT_TRUE(umgebung->DatenbankrechnerVorlageLesen);
    // Only the type is checked; no job is started, so this test asks for no rights.
    EXPECT_NE(std::dynamic_pointer_cast<DatenbankrechnerStarter>(umgebung->Starter()), nullptr);
    Probedialoge dialoge;
    EinrichtungViewModel seite(umgebung, dialoge, false);
    EXPECT_TRUE(seite.kannDatenbankrechner());
}

TEST(DatenbankrechnerViewModel, MitDerTestdatenbankAlsNeuerPraxisdatenbank) {
    // Stands in the test's own body because a skip returns from the function it is in; in the
    // parts below it would skip only that part.
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG();
    {
        SCOPED_TRACE("ein gelungener Lauf");
        // Each part drops the database before and after itself, so none relies on what an earlier
        // one stored. A failed assertion leaves only its own part, and the next ones still run.
        EinGelungenerLaufVerbindetDiesenArbeitsplatz();
    }
    {
        SCOPED_TRACE("eine fehlgeschlagene Verbindung");
        EineFehlgeschlageneVerbindungLaesstDenZugangStehen();
    }
    {
        SCOPED_TRACE("die Seite nach dem Dialog");
        NachDemDialogZeigtDieSeiteDieNeueVerbindung();
    }
    {
        SCOPED_TRACE("der echte Starter");
        DerEchteStarterVerbindetDiesenArbeitsplatz();
    }
}

} // namespace
