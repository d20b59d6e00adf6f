/*
 * Exercises the prescriptions page's view model, its two row types, and the print and send dialogs
 * it opens, mostly against a real MongoDB test database. Rezeptpraxis ties together the time zone,
 * the database, the environment, the recorded dialogs and the page. A test stores its data first,
 * activates the page, then chooses rows or runs commands and compares the German texts shown.
 * Storing before activation matters, because a second activation loads nothing. The page loads and
 * renders asynchronously, so checks on loaded data follow a wait on a future, a signal count, a
 * busy flag or ruhig(). Sperre adds a hold on background work, so that late results can be
 * provoked in a fixed order.
 */
#include "Ordavin/ViewModels/RezepteSeiteViewModel.h"

#include "Druck/LayoutSkript.h"
#include "Ordavin/ViewModels/DruckViewModel.h"
#include "Ordavin/ViewModels/SendenViewModel.h"
#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <QSignalSpy>
#include <QThreadPool>
#include <SmtpTestServer.h>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::Behandler;
using Kern::Modell::Darreichungsform;
using Kern::Modell::Drucklayout;
using Kern::Modell::PatientDaten;
using Kern::Modell::Position;
using Kern::Modell::Rezept;
using Kern::Modell::RezeptHerkunft;
using Kern::Modell::RezepturVerweis;
using Kern::Modell::Versandeintrag;
using Kern::Modell::VersandStatus;
using Velmora::Core::TimeOfDay;
using ViewModels::PatientZeile;
using ViewModels::RezepteSeiteViewModel;
using ViewModels::RezeptZeile;
using Seite = RezepteSeiteViewModel;

// Compared as a whole: without a database there is no cause to insert, so the message is constant,
// unlike the load and command errors.
const QString KeineDatenbank = QStringLiteral(
    "Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis verbunden. Bitte unter Einstellungen "
    "einrichten.");
// The common ending of the database error messages. It begins with the closing bracket because the
// cause stands in brackets before it, as in "Die Rezepte ließen sich nicht laden (" + cause + this
// text. Most checks compare start and end and leave the cause open.
const QString Pruefen = QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");

// Only the surname is required. What a caller leaves out stays nullopt and does not become an
// empty string, so the row tests can tell a missing field from a blank one.
PatientDaten Patient(std::string nachname, std::optional<std::string> vorname = std::nullopt,
                     std::optional<year_month_day> geboren = std::nullopt,
                     std::optional<std::string> nummer = std::nullopt) {
    PatientDaten p;
    p.Nachname = std::move(nachname);
    p.Vorname = std::move(vorname);
    p.Geburtsdatum = geboren;
    p.Nummer = std::move(nummer);
    return p;
}

// The patient with all four fields set. Each call returns the same data, which is why several
// prescriptions stored with it gather under one patient row, such as "2 Rezepte".
PatientDaten Erika() {
    return Patient("Mustermann", "Erika", 1970y / March / 5d, "4711");
}

// A drug of 6 g. With ausRezeptur it belongs to the formula of that number: a position with 77
// goes with RezepturVerweis{77, ...}, and the row title then counts the formula instead of the
// single drug.
Position Arznei(std::string name, std::optional<std::int64_t> ausRezeptur = std::nullopt) {
    Position p;
    p.Name = std::move(name);
    p.Menge = Velmora::Core::Dezimal::Parse("6");
    p.Einheit = "g";
    p.AusRezeptur = ausRezeptur;
    return p;
}

// Builds a prescription in memory; it has no usable Id until it went through
// Rezeptpraxis::ablegen. An empty list gives one without drugs. The dosage form is left at the
// model's default, which the rows show as "Granulat".
Rezept Verordnung(PatientDaten patient, year_month_day datum, TimeOfDay zeit,
                  std::vector<std::string> arzneien = {"Gan Cao"}) {
    Rezept r;
    r.Patient = std::move(patient);
    r.Datum = datum;
    r.Uhrzeit = zeit;
    // The list is the function's own copy, so the names can be moved out of it.
    for (auto& name : arzneien)
        r.Positionen.push_back(Arznei(std::move(name)));
    return r;
}

// A prescription taken over as text: no positions, the origin set to Altversion, and the time
// fixed at 9:00, hence the "09:00 Uhr" in the expectations. Passing nullopt stands for a record
// that has no text at all.
Rezept Altrezept(PatientDaten patient, year_month_day datum, std::optional<std::string> text) {
    auto r = Verordnung(std::move(patient), datum, TimeOfDay(9, 0, 0), {});
    r.Herkunft = RezeptHerkunft::Altversion;
    r.AltText = std::move(text);
    return r;
}

QStringList Texte(const ViewModels::Textliste& liste) {
    return liste.texte();
}

// Copies one value out of each row, so that a single comparison covers content, order and length
// of a list.
template <typename Zeile, typename F> QStringList Spalte(const ViewModels::Liste<Zeile>& liste, F lesen) {
    QStringList werte;
    for (int i = 0; i < liste.anzahl(); ++i)
        werte.push_back(lesen(*liste.at(i)));
    return werte;
}

QStringList Namen(const Seite& vm) {
    return Spalte(*vm.patienten(), [](const PatientZeile& z) { return z.name(); });
}

QStringList Daten(const Seite& vm) {
    return Spalte(*vm.rezepte(), [](const RezeptZeile& z) { return z.datum(); });
}

// Runs a command and waits until it no longer reports running; a command that ends at once passes
// immediately. Loads that go on after the command are not waited for, which is what
// Rezeptpraxis::befehl adds. A timeout is recorded but does not end the test.
void Ausfuehren(ViewModels::Befehl* befehl) {
    befehl->execute();
    EXPECT_TRUE(warten([&] { return !befehl->running(); }));
}

/// German local time for the lifetime of a test. The test list passes only its first environment variable
/// to each test, so the zone set for the UI tests does not arrive.
struct DeutscheZeit {
    // Keeps "not set" apart from "set to something", so the destructor can either restore the old
    // value or remove the variable again.
    std::optional<QByteArray> vorher =
        qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    DeutscheZeit() {
        qputenv("TZ", "Europe/Berlin");
        // Changing the variable alone is not enough: tzset() makes the C library read the zone
        // anew for its local time functions.
        tzset();
    }
    ~DeutscheZeit() {
        // Puts the process back as it was, because later tests in the same process share the
        // environment.
        if (vorher)
            qputenv("TZ", *vorher);
        else
            qunsetenv("TZ");
        tzset();
    }
};

/// A practice database of the test server with its prescriptions page.
struct Rezeptpraxis {
    // Declared first on purpose. Members are built in this order and destroyed in reverse, so the
    // zone is set before the database and the page exist and is restored after both are gone.
    DeutscheZeit zeit;
    Ordavin::Test::TestDatenbank test;
    // Shared with the environment below, so the tests read through db exactly what the page has
    // written.
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe{{}, db};
    Probedialoge dialoge;
    std::vector<Rezept> neue;
    // The callback collects what "as new prescription" hands over. neue is declared before vm and
    // so outlives it. A page built without this callback cannot offer the command at all.
    Seite vm{probe.umgebung, dialoge, [this](const Rezept& r) { neue.push_back(r); }};

    // Returns the stored prescription. Tests must go on with this result, since it carries the Id
    // under which the database knows it.
    Rezept ablegen(const Rezept& r) { return db->Rezepte().Speichern(r, std::string("Test"), {}); }
    // Stores a practitioner and returns the saved copy, whose Id a prescription needs as its
    // BehandlerId.
    Behandler arzt(const std::string& name) {
        Behandler b;
        b.Name = name;
        return db->Behandler().Speichern(b, {});
    }
    /// The first visit, with everything that follows from it shown.
    void aktivieren() {
        // Two waits are needed: the future covers the activation itself, ruhig() the list and
        // preview that follow from it. A failed ASSERT in these helpers leaves only the helper,
        // not the calling test.
        auto fertig = vm.Aktivieren();
        ASSERT_TRUE(warten([&] { return fertig.isFinished(); }));
        ruhig();
    }
    /// Waits for the lists to settle: no patient load, a chosen patient's prescriptions listed, and the
    /// chosen prescription's preview done.
    void ruhig() {
        // Rows in the list count as settled. An empty list cannot be told from one still loading,
        // so there the signal counter decides: after the last trashed prescription is restored,
        // anzahl() is 0 and the wait ends through keineRezepteGemeldet. Rows from before a search
        // would satisfy this too, which is why the search test first waits for the load signals.
        ASSERT_TRUE(warten([&] {
            if (vm.laedtPatienten() || vm.laedtVorschau())
                return false;
            const bool listeErwartet = vm.papierkorb() || vm.ausgewaehlterPatient();
            return !listeErwartet || vm.rezepte()->anzahl() > 0 || keineRezepteGemeldet > 0;
        }));
        // The list load's end is announced; take it once it came.
        keineRezepteGemeldet = 0;
    }
    void waehlePatient(const QString& name) {
        for (int i = 0; i < vm.patienten()->anzahl(); ++i)
            if (vm.patienten()->at(i)->name() == name) {
                // Must come before the setter. Reset afterwards, an announcement made inside the
                // setter would be lost, and ruhig() would wait in vain for a patient without rows.
                keineRezepteGemeldet = 0;
                // The choice is made with a row object of the current list, not with a name; a row
                // kept from before a reload would not do.
                vm.setAusgewaehlterPatient(vm.patienten()->at(i));
                ruhig();
                return;
            }
        ADD_FAILURE() << "kein Patient " << name.toStdString();
    }
    // Takes the index in the list as shown now, where 0 is the newest in a patient's list. A
    // reload shifts the indexes, so callers count again after each command.
    void waehleRezept(int zeile) {
        vm.setAusgewaehltesRezept(vm.rezepte()->at(zeile));
        ASSERT_TRUE(warten([&] { return !vm.laedtVorschau(); }));
    }
    // For commands that may reload the page: reset the counter, run, then settle. It also fits a
    // cancelled command, because the list then still has its rows and ruhig() returns at once.
    void befehl(ViewModels::Befehl* b) {
        keineRezepteGemeldet = 0;
        Ausfuehren(b);
        ruhig();
    }
    // Counts announcements, not rows. It is how ruhig() learns that a load has ended with nothing
    // to show.
    int keineRezepteGemeldet = 0;
    // Stands after vm and the counter because its initializer connects the finished page to a
    // counter that already exists.
    QMetaObject::Connection zaehler =
        QObject::connect(&vm, &Seite::keineRezepteChanged, [this] { ++keineRezepteGemeldet; });
};

// ---- the texts of the rows ----

TEST(PatientZeile, DetailsUndAnzahl) {
    // Missing parts leave no separator behind, and blanks count as missing: a first name of two
    // spaces gives "Li" without a comma, and a blank number gives empty details. The amount is
    // singular for 1 and plural for 0.
    const struct {
        PatientDaten patient;
        std::int32_t anzahl;
        const char* name;
        const char* details;
        const char* wieviele;
    } faelle[] = {
        {Erika(), 2, "Mustermann, Erika", "geb. 05.03.1970 · Nr. 4711", "2 Rezepte"},
        {Patient("Li", std::nullopt, std::nullopt, "12"), 1, "Li", "Nr. 12", "1 Rezept"},
        {Patient("Li", "Wei", 2001y / January / 9d), 10, "Li, Wei", "geb. 09.01.2001", "10 Rezepte"},
        {Patient("Li", "  ", std::nullopt, "  "), 0, "Li", "", "0 Rezepte"},
    };
    for (const auto& fall : faelle) {
        Kern::Datenbank::PatientEintrag eintrag;
        eintrag.Patient = fall.patient;
        eintrag.Anzahl = fall.anzahl;
        const PatientZeile zeile(eintrag);
        EXPECT_EQ(zeile.name(), QString::fromUtf8(fall.name));
        EXPECT_EQ(zeile.details(), QString::fromUtf8(fall.details)) << fall.name;
        EXPECT_EQ(zeile.anzahl(), QString::fromUtf8(fall.wieviele));
    }
}

TEST(RezeptZeile, DatumTitelUndUntertitel) {
    // Three drugs carry the formula number 77 and are covered by "Xiao Yao San"; "Fu Ling" stands
    // alone. That makes two entries, the formula named and one left over: "Xiao Yao San und 1
    // weitere", although there are four positions.
    auto eigenes = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 31), {"Fu Ling"});
    eigenes.Rezepturen.push_back(RezepturVerweis{77, "Xiao Yao San"});
    for (const auto* name : {"Chai Hu", "Dang Gui", "Bai Shao"})
        eigenes.Positionen.push_back(Arznei(name, 77));
    eigenes.BehandlerName = "Dr. Li";
    auto einzeln = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(8, 0, 0), {"Gan Cao"});
    einzeln.Darreichungsform = Darreichungsform::Rohdroge;
    // Without a formula each drug counts by itself: four positions give the first name and "und 3
    // weitere".
    auto viele = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(8, 0, 0), {"A", "B", "C", "D"});
    auto leer = Verordnung(Patient("Li"), 2025y / March / 5d, TimeOfDay(8, 0, 0), {});
    // A value for which the row has no name to show; the expected text is the fallback "ohne
    // Darreichungsform".
    leer.Darreichungsform = static_cast<Darreichungsform>(9);
    // Mixes both kinds of line end, a heading, an empty line and surrounding blanks. The title
    // must skip "Rp." and the empty line and trim what follows, which leaves "Dang Gui 10 g".
    auto alt = Altrezept(Erika(), 2019y / May / 2d, "Rp.\r\n\r\n  Dang Gui 10 g  \nChuan Xiong 6 g");
    alt.BehandlerName = "Dr. Li";
    // mitPatient puts the patient's name in front of the subtitle, as the trash view needs it. For
    // old texts, "RP 1" and "rp" are headings in any case, so nothing is left and the fixed title
    // appears, while a lone "R" is not a heading and becomes the title itself.
    const struct {
        Rezept rezept;
        bool mitPatient;
        const char* titel;
        const char* untertitel;
    } faelle[] = {
        {eigenes, false, "Xiao Yao San und 1 weitere", "Granulat · Dr. Li"},
        {eigenes, true, "Xiao Yao San und 1 weitere", "Mustermann, Erika · Granulat · Dr. Li"},
        {einzeln, false, "Gan Cao", "Rohdroge"},
        {viele, false, "A und 3 weitere", "Granulat"},
        {leer, true, "Rezept ohne Arzneien", "Li · ohne Darreichungsform"},
        // A taken-over prescription names its first drug line, and shows no dosage form.
        {alt, false, "Dang Gui 10 g", "Dr. Li"},
        {alt, true, "Dang Gui 10 g", "Mustermann, Erika · Dr. Li"},
        {Altrezept(Erika(), 2019y / May / 2d, "RP 1\nrp\n"), false, "Rezept aus Sorvenic", ""},
        {Altrezept(Erika(), 2019y / May / 2d, std::nullopt), false, "Rezept aus Sorvenic", ""},
        {Altrezept(Erika(), 2019y / May / 2d, "R\n"), false, "R", ""},
    };
    for (const auto& fall : faelle) {
        const RezeptZeile zeile(fall.rezept, fall.mitPatient);
        EXPECT_EQ(zeile.titel(), QString::fromUtf8(fall.titel));
        EXPECT_EQ(zeile.untertitel(), QString::fromUtf8(fall.untertitel)) << fall.titel;
        EXPECT_EQ(zeile.istAltrezept(), fall.rezept.IstAltrezept());
    }
    // Seconds are dropped, not rounded: 14:07:31 is shown as 14:07.
    EXPECT_EQ(RezeptZeile(eigenes, false).datum(), "05.03.2025, 14:07 Uhr");
    EXPECT_EQ(RezeptZeile(alt, false).datum(), "02.05.2019, 09:00 Uhr");
}

// ---- before any database work ----

TEST(RezepteSeiteViewModel, StartzustandUndFesteTexte) {
    // Aktivieren() is not called here, so what is checked is the state of a freshly built page
    // before it has asked for anything.
    Probeumgebung probe;
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    EXPECT_EQ(vm.titel(), "Rezepte");
    EXPECT_EQ(vm.untertitel(), "Alle Rezepte der Praxis, nach Patienten geordnet.");
    EXPECT_FALSE(vm.papierkorb());
    EXPECT_EQ(vm.suchtext(), "");
    EXPECT_FALSE(vm.ausgewaehlterPatient());
    EXPECT_FALSE(vm.hatRezept());
    EXPECT_FALSE(vm.hatMeldung());
    EXPECT_EQ(vm.rezeptueberschrift(), "Rezepte des Patienten");
    EXPECT_EQ(vm.keineRezepteText(),
              "Wählen Sie links einen Patienten. Seine Rezepte stehen dann hier, das neueste zuerst.");
    EXPECT_EQ(vm.keinePatientenText(),
              "Noch keine Patienten. Sie erscheinen hier, sobald das erste Rezept aus "
              "dem Praxissystem gespeichert ist.");
    EXPECT_TRUE(vm.keineRezepte());
    // Counts cannot be negative, so a sum of 0 proves each of the four lists empty.
    EXPECT_EQ(vm.patienten()->anzahl() + vm.rezepte()->anzahl() + vm.seiten()->anzahl() +
                  vm.versandverlauf()->anzahl(),
              0);

    // The trash view names itself; the switch is announced with what depends on it.
    QSignalSpy papierkorb(&vm, &Seite::papierkorbChanged);
    QSignalSpy ueberschrift(&vm, &Seite::rezeptueberschriftChanged);
    QSignalSpy leerText(&vm, &Seite::keineRezepteTextChanged);
    QSignalSpy neu(&vm, &Seite::kannNeuesRezeptChanged);
    // Set twice on purpose. The second call changes nothing and must stay silent, so each of the
    // four spies sees one signal, 4 together.
    vm.setPapierkorb(true);
    vm.setPapierkorb(true);
    EXPECT_EQ(vm.rezeptueberschrift(), "Papierkorb");
    EXPECT_EQ(vm.keineRezepteText(), "Der Papierkorb ist leer.");
    EXPECT_EQ(papierkorb.count() + ueberschrift.count() + leerText.count() + neu.count(), 4);
}

TEST(RezepteSeiteViewModel, OhneDatenbankSagtDieSeiteWasFehlt) {
    Probeumgebung probe;
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    auto fertig = vm.Aktivieren();
    // The first query waits until the page has been drawn.
    EXPECT_FALSE(vm.laedtPatienten());
    // The activation must end by itself even without a database; the message is read after that.
    ASSERT_TRUE(warten([&] { return fertig.isFinished(); }));
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
    EXPECT_TRUE(vm.hatMeldung());
    EXPECT_FALSE(vm.laedtPatienten());
    EXPECT_FALSE(vm.keinePatienten()) << "the message says it, not the empty list";
    vm.setPapierkorb(true);
    // The trash view must also come to rest as an empty list when there is nothing to ask.
    EXPECT_TRUE(warten([&] { return vm.keineRezepte(); }));
    // With nothing chosen, the three commands must end without asking a question or opening a
    // window, which the two empty records below confirm.
    Ausfuehren(vm.inPapierkorbCommand());
    Ausfuehren(vm.zuruecklegenCommand());
    Ausfuehren(vm.druckenCommand());
    EXPECT_TRUE(dialoge.aufrufe.empty());
    EXPECT_TRUE(dialoge.fenster.empty());
}

TEST(RezepteSeiteViewModel, DatenbankNichtErreichbarGibtDieLademeldung) {
    // Unlike the test before, the page has a database object, so it gets as far as a query. The
    // failure is then reported with its cause, not with the request to set up a connection.
    Probeumgebung probe({}, GeschlosseneDatenbank());
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    auto fertig = vm.Aktivieren();
    ASSERT_TRUE(warten([&] { return fertig.isFinished(); }));
    // An ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(vm.Meldung());
    EXPECT_TRUE(vm.Meldung()->startsWith("Die Rezepte ließen sich nicht laden ("))
        << vm.meldung().toStdString();
    EXPECT_TRUE(vm.Meldung()->endsWith(Pruefen));
    EXPECT_FALSE(vm.laedtPatienten());
}

// ---- the patient list ----

TEST(RezepteSeiteViewModel, ErsterBesuchListetDiePatientenDeutschSortiertUndDerZweiteLaedtNichts) {
    // Needs collation support from the server, since the order is compared by German rules:
    // "meier" stands beside "Meier" and "Öztürk" before "Zimmermann". By plain code values, both
    // "meier" and "Öztürk" would come after "Zimmermann".
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Collation);
    Rezeptpraxis praxis;
    praxis.ablegen(Verordnung(Patient("Zimmermann", "Karl"), 2025y / January / 2d, TimeOfDay(9, 0, 0)));
    praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    praxis.ablegen(Verordnung(Erika(), 2024y / March / 5d, TimeOfDay(14, 7, 0)));
    praxis.ablegen(Verordnung(Patient("Öztürk", "Ayşe"), 2025y / January / 3d, TimeOfDay(9, 0, 0)));
    praxis.ablegen(Verordnung(Patient("Meier", "Zoe"), 2025y / January / 4d, TimeOfDay(9, 0, 0)));
    praxis.ablegen(Verordnung(Patient("meier", "Anna"), 2025y / January / 4d, TimeOfDay(9, 0, 0)));
    // Connected before the activation to catch both changes of the busy flag, on and off. One load
    // therefore counts 2.
    QSignalSpy laden(&praxis.vm, &Seite::laedtPatientenChanged);
    praxis.aktivieren();
    EXPECT_EQ(Namen(praxis.vm), (QStringList{"meier, Anna", "Meier, Zoe", "Mustermann, Erika", "Öztürk, Ayşe",
                                             "Zimmermann, Karl"}));
    const auto* erika = praxis.vm.patienten()->at(2);
    EXPECT_EQ(erika->details(), "geb. 05.03.1970 · Nr. 4711");
    EXPECT_EQ(erika->anzahl(), "2 Rezepte");
    EXPECT_EQ(praxis.vm.patienten()->at(0)->anzahl(), "1 Rezept");
    EXPECT_FALSE(praxis.vm.ausgewaehlterPatient());
    EXPECT_FALSE(praxis.vm.hatMeldung());
    EXPECT_FALSE(praxis.vm.keinePatienten());
    EXPECT_EQ(laden.count(), 2);
    EXPECT_EQ(praxis.vm.Behandlerliste().size(), 0u);

    // The second visit returns a future that is already finished. The events are processed before
    // counting again, so that a load queued for later would still show up.
    auto wieder = praxis.vm.Aktivieren();
    EXPECT_TRUE(wieder.isFinished());
    QCoreApplication::processEvents();
    EXPECT_EQ(laden.count(), 2);
}

TEST(RezepteSeiteViewModel, SucheWartetAufDieLetzteTasteUndFindetWieDieAblage) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    // Two surnames begin with "Muster" and the third patient can be told by the number, so the
    // searches below can give two hits, one hit or none.
    praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    praxis.ablegen(
        Verordnung(Patient("Musterfrau", "Anna", 1980y / June / 1d), 2025y / March / 1d, TimeOfDay(9, 0, 0)));
    praxis.ablegen(
        Verordnung(Patient("Li", "Wei", std::nullopt, "0815"), 2025y / March / 2d, TimeOfDay(9, 0, 0)));
    praxis.aktivieren();
    ASSERT_EQ(praxis.vm.patienten()->anzahl(), 3);

    // Three quick keystrokes: one query, and the busy flag ends off.
    QSignalSpy laden(&praxis.vm, &Seite::laedtPatientenChanged);
    // The text for an empty list quotes the search, so it changes with each keystroke at once,
    // long before the delayed query runs.
    QSignalSpy text(&praxis.vm, &Seite::keinePatientenTextChanged);
    praxis.vm.setSuchtext("m");
    praxis.vm.setSuchtext("mu");
    praxis.vm.setSuchtext("muster");
    EXPECT_EQ(text.count(), 3);
    // Two changes are one query switching the flag on and off. The wait is on the signals, since
    // directly after typing the flag is still off and would look like a finished load.
    ASSERT_TRUE(warten([&] { return laden.count() == 2; }));
    praxis.ruhig();
    EXPECT_FALSE(praxis.vm.laedtPatienten());
    EXPECT_EQ(Namen(praxis.vm).size(), 2);

    // "muster" alone hits two patients, so "muster erika" shows that both words have to match.
    // Further cases look by birth date as written in German, by a number with a leading zero, and
    // by text with blanks around it, which the later message quotes trimmed as „xyz“.
    const struct {
        const char* suche;
        QStringList namen;
        const char* gewaehlt;
    } faelle[] = {
        {"muster erika", {"Mustermann, Erika"}, "Mustermann, Erika"},
        {"05.03.1970", {"Mustermann, Erika"}, "Mustermann, Erika"},
        {"0815", {"Li, Wei"}, "Li, Wei"},
        // A single hit is chosen even when another patient was chosen before.
        {"anna", {"Musterfrau, Anna"}, "Musterfrau, Anna"},
        {"  xyz  ", {}, ""},
    };
    for (const auto& fall : faelle) {
        // The spy keeps counting over all cases, so each search is measured from its own start and
        // adds 2.
        const auto vorher = laden.count();
        praxis.vm.setSuchtext(QString::fromUtf8(fall.suche));
        ASSERT_TRUE(warten([&] { return laden.count() == vorher + 2; })) << fall.suche;
        praxis.ruhig();
        EXPECT_EQ(Namen(praxis.vm), fall.namen) << fall.suche;
        const auto* gewaehlt = praxis.vm.ausgewaehlterPatient();
        // Qt treats a null and an empty QString as equal, so the empty name in the last case means
        // that no patient is chosen.
        EXPECT_EQ(gewaehlt ? gewaehlt->name() : QString(), QString::fromUtf8(fall.gewaehlt)) << fall.suche;
    }
    EXPECT_TRUE(praxis.vm.keinePatienten());
    EXPECT_EQ(praxis.vm.keinePatientenText(),
              "Kein Patient zu „xyz“. Gesucht wird nach Name, früherem Namen, Geburtsdatum und Nummer.");
    EXPECT_TRUE(praxis.vm.keineRezepte());

    // Blanks search like nothing, and the empty list then speaks of an empty practice.
    const auto vorher = laden.count();
    // Blanks lead to a query of their own that lists all three patients again, so the wait for two
    // more signals holds here too.
    praxis.vm.setSuchtext("   ");
    ASSERT_TRUE(warten([&] { return laden.count() == vorher + 2; }));
    praxis.ruhig();
    EXPECT_EQ(praxis.vm.patienten()->anzahl(), 3);
    EXPECT_TRUE(praxis.vm.keinePatientenText().startsWith("Noch keine Patienten."));
}

// ---- the prescription list ----

TEST(RezepteSeiteViewModel, RezepteDesPatientenNeuesteZuerstUndDieAuswahlBleibt) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    // Stored before the prescription, which refers to it by Id. The name written into the
    // prescription feeds the subtitle; the Id is what the page looks the practitioner up by.
    const auto li = praxis.arzt("Dr. Li");
    auto neuestes = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0), {"Fu Ling"});
    neuestes.Rezepturen.push_back(RezepturVerweis{77, "Xiao Yao San"});
    neuestes.Positionen.push_back(Arznei("Chai Hu", 77));
    neuestes.BehandlerId = li.Id;
    neuestes.BehandlerName = "Dr. Li";
    praxis.ablegen(neuestes);
    // The same day as the newest but earlier, so the expected order depends on the time as well as
    // the date. Its empty drug list also gives the title "Rezept ohne Arzneien".
    praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(9, 30, 0), {}));
    praxis.ablegen(Altrezept(Erika(), 2019y / May / 2d, "Rp.\n\nDang Gui 10 g"));
    // With further patients in the list, no single row is chosen automatically. The second of them
    // also matches "muster", so the later search has two hits and must really keep the earlier
    // choice.
    praxis.ablegen(Verordnung(Patient("Li", "Wei"), 2025y / April / 1d, TimeOfDay(9, 0, 0)));
    praxis.ablegen(Verordnung(Patient("Musterfrau", "Anna"), 2025y / April / 2d, TimeOfDay(9, 0, 0)));
    praxis.aktivieren();
    EXPECT_EQ(praxis.vm.Behandlerliste().size(), 1u);
    praxis.waehlePatient("Mustermann, Erika");
    EXPECT_EQ(praxis.vm.rezeptueberschrift(), "Rezepte von Mustermann, Erika");
    EXPECT_EQ(Daten(praxis.vm),
              (QStringList{"05.03.2025, 14:07 Uhr", "05.03.2025, 09:30 Uhr", "02.05.2019, 09:00 Uhr"}));
    EXPECT_EQ(Spalte(*praxis.vm.rezepte(), [](const RezeptZeile& z) { return z.titel(); }),
              (QStringList{"Xiao Yao San und 1 weitere", "Rezept ohne Arzneien", "Dang Gui 10 g"}));
    EXPECT_EQ(praxis.vm.rezepte()->at(0)->untertitel(), "Granulat · Dr. Li");
    EXPECT_EQ(praxis.vm.rezepte()->at(2)->untertitel(), "");
    EXPECT_TRUE(praxis.vm.rezepte()->at(2)->istAltrezept());
    // Compares the row objects themselves: the choice has to be a row of the list shown, not an
    // equal copy.
    EXPECT_EQ(praxis.vm.ausgewaehltesRezept(), praxis.vm.rezepte()->at(0));
    EXPECT_TRUE(praxis.vm.hatRezept());
    EXPECT_TRUE(praxis.vm.kannNeuesRezept());
    // The lookup yields the complete stored practitioner; a prescription without a BehandlerId
    // yields nothing.
    EXPECT_EQ(praxis.vm.Behandler(praxis.vm.ausgewaehltesRezept()->Rezept()), li);
    EXPECT_FALSE(praxis.vm.Behandler(praxis.vm.rezepte()->at(1)->Rezept()));

    // A search that still lists her keeps the patient by key and the prescription by id.
    praxis.waehleRezept(2);
    // The Id is copied, because the search builds new rows and the row chosen now may be gone
    // afterwards.
    const auto gewaehlt = praxis.vm.ausgewaehltesRezept()->Rezept().Id;
    praxis.vm.setSuchtext("muster");
    // All three conditions are needed. Right after typing nothing loads yet, so the idle flag
    // alone would pass with the old three rows; the change to two rows proves that the search
    // arrived, and the choice that her prescriptions are back.
    ASSERT_TRUE(warten([&] {
        return !praxis.vm.laedtPatienten() && praxis.vm.patienten()->anzahl() == 2 &&
               praxis.vm.ausgewaehltesRezept();
    }));
    praxis.ruhig();
    ASSERT_TRUE(praxis.vm.ausgewaehlterPatient());
    EXPECT_EQ(praxis.vm.ausgewaehlterPatient()->name(), "Mustermann, Erika");
    ASSERT_TRUE(praxis.vm.ausgewaehltesRezept());
    EXPECT_EQ(praxis.vm.ausgewaehltesRezept()->Rezept().Id, gewaehlt);

    // A reload chooses a row of the new list. The patient's new row loads her list, and the reload loads it
    // once more: when the first load has shown its rows by then, the second keeps the prescription chosen
    // before (by id); while the first still waits, nothing is chosen and the second takes the newest.
    praxis.befehl(praxis.vm.aktualisierenCommand());
    ASSERT_TRUE(praxis.vm.ausgewaehltesRezept());
    EXPECT_EQ(praxis.vm.rezepte()->anzahl(), 3);
    // Looks for the chosen row by identity. If it were not part of the current list, the index
    // would stay at -1 and the expectation below would fail.
    int zeile = -1;
    for (int i = 0; i < praxis.vm.rezepte()->anzahl(); ++i)
        if (praxis.vm.rezepte()->at(i) == praxis.vm.ausgewaehltesRezept())
            zeile = i;
    EXPECT_TRUE(zeile == 0 || (zeile > 0 && praxis.vm.ausgewaehltesRezept()->Rezept().Id == gewaehlt))
        << zeile;

    // Without a patient the list is empty.
    praxis.vm.setAusgewaehlterPatient(nullptr);
    // No wait is needed: without a patient there is nothing to load, and the list is empty as soon
    // as the setter returns.
    EXPECT_TRUE(praxis.vm.keineRezepte());
    EXPECT_FALSE(praxis.vm.hatRezept());
    EXPECT_EQ(praxis.vm.rezeptueberschrift(), "Rezepte des Patienten");
}

TEST(RezepteSeiteViewModel, PapierkorbMitFrageZuruecklegenOhneUndAbbrechenAendertNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    // Three prescriptions for one patient and one for another: enough to trash from the middle, to
    // keep one behind, and to empty the second patient completely. The saved copies are kept for
    // their Ids.
    const auto neu = praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    const auto mitte = praxis.ablegen(Verordnung(Erika(), 2025y / March / 4d, TimeOfDay(14, 7, 0)));
    const auto alt = praxis.ablegen(Verordnung(Erika(), 2025y / March / 3d, TimeOfDay(14, 7, 0)));
    const auto einziges =
        praxis.ablegen(Verordnung(Patient("Li", "Wei"), 2025y / April / 1d, TimeOfDay(9, 0, 0)));
    praxis.aktivieren();
    praxis.waehlePatient("Mustermann, Erika");
    // Row 1 of the list, newest first, is the one of 4 March.
    praxis.waehleRezept(1);

    // "Abbrechen": no change, no reload, the chosen prescription stays chosen.
    praxis.befehl(praxis.vm.inPapierkorbCommand());
    // The question was answered with no, since antwortJa has not been set yet. The recorded text
    // carries the captions of both buttons in square brackets at its end.
    ASSERT_EQ(praxis.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(praxis.dialoge.aufrufe[0].titel, "In den Papierkorb legen?");
    EXPECT_EQ(praxis.dialoge.aufrufe[0].text,
              "Das Rezept vom 04.03.2025 für Erika Mustermann kommt in den Papierkorb. Dort lässt es sich "
              "jederzeit zurücklegen. [In den Papierkorb|Abbrechen]");
    EXPECT_EQ(praxis.vm.ausgewaehltesRezept()->Rezept().Id, mitte.Id);
    // Read straight from the database, because the page could show an unchanged list while the
    // record had changed.
    EXPECT_FALSE(praxis.db->Rezepte().Laden(*mitte.Id, {})->Geloescht);

    // Yes: trashed, the page reloaded, the newest chosen.
    praxis.dialoge.antwortJa = true;
    praxis.befehl(praxis.vm.inPapierkorbCommand());
    EXPECT_TRUE(praxis.db->Rezepte().Laden(*mitte.Id, {})->Geloescht);
    EXPECT_EQ(Daten(praxis.vm), (QStringList{"05.03.2025, 14:07 Uhr", "03.03.2025, 14:07 Uhr"}));
    EXPECT_EQ(praxis.vm.ausgewaehltesRezept()->Rezept().Id, neu.Id);
    ASSERT_TRUE(praxis.vm.ausgewaehlterPatient());
    // The reload also renews the patient rows, so the amount falls from three to two.
    EXPECT_EQ(praxis.vm.ausgewaehlterPatient()->anzahl(), "2 Rezepte");
    // The list has moved up: row 1 is now the prescription of 3 March, and trashing it leaves this
    // patient with one.
    praxis.waehleRezept(1);
    praxis.befehl(praxis.vm.inPapierkorbCommand());
    EXPECT_TRUE(praxis.db->Rezepte().Laden(*alt.Id, {})->Geloescht);

    // A patient's only prescription takes the patient along.
    praxis.waehlePatient("Li, Wei");
    praxis.befehl(praxis.vm.inPapierkorbCommand());
    EXPECT_EQ(Namen(praxis.vm), QStringList{"Mustermann, Erika"});
    EXPECT_EQ(praxis.vm.ausgewaehlterPatient(), praxis.vm.patienten()->at(0)) << "the only row is chosen";

    // The trash view: every trashed prescription, the most recently trashed first, patient names first.
    praxis.vm.setPapierkorb(true);
    praxis.ruhig();
    EXPECT_EQ(praxis.vm.rezeptueberschrift(), "Papierkorb");
    EXPECT_FALSE(praxis.vm.kannNeuesRezept());
    // Sorted by the time of trashing, not by the prescription's date. They went in as 4 March, 3
    // March and 1 April, so they are shown in reverse: 1 April, 3 March, 4 March.
    EXPECT_EQ(Daten(praxis.vm),
              (QStringList{"01.04.2025, 09:00 Uhr", "03.03.2025, 14:07 Uhr", "04.03.2025, 14:07 Uhr"}));
    EXPECT_EQ(praxis.vm.rezepte()->at(0)->untertitel(), "Li, Wei · Granulat");
    EXPECT_TRUE(praxis.vm.rezepte()->at(1)->untertitel().startsWith("Mustermann, Erika · "));
    // The patient choice does not change the trash view.
    praxis.vm.setAusgewaehlterPatient(nullptr);
    EXPECT_EQ(praxis.vm.rezepte()->anzahl(), 3);

    // Restoring asks nothing; the first prescription left in the trash is chosen.
    const auto fragen = praxis.dialoge.aufrufe.size();
    // Row 1 of the trash is the prescription of 3 March, kept above as alt.
    praxis.waehleRezept(1);
    praxis.befehl(praxis.vm.zuruecklegenCommand());
    EXPECT_EQ(praxis.dialoge.aufrufe.size(), fragen);
    EXPECT_FALSE(praxis.db->Rezepte().Laden(*alt.Id, {})->Geloescht);
    EXPECT_EQ(Daten(praxis.vm), (QStringList{"01.04.2025, 09:00 Uhr", "04.03.2025, 14:07 Uhr"}));
    EXPECT_EQ(praxis.vm.ausgewaehltesRezept(), praxis.vm.rezepte()->at(0));
    // No choosing in between: after each restore the first one left is chosen, so the same command
    // can empty the trash. The last run leaves no rows, and there ruhig() depends on the announced
    // empty list.
    praxis.befehl(praxis.vm.zuruecklegenCommand());
    praxis.befehl(praxis.vm.zuruecklegenCommand());
    EXPECT_TRUE(praxis.vm.keineRezepte());
    EXPECT_EQ(praxis.vm.keineRezepteText(), "Der Papierkorb ist leer.");
    EXPECT_FALSE(praxis.db->Rezepte().Laden(*einziges.Id, {})->Geloescht);

    // Back in the normal view, the patient list shows both again after a reload.
    praxis.vm.setPapierkorb(false);
    // Restoring happened in the trash view; the reload brings the second patient back into the
    // normal list.
    praxis.befehl(praxis.vm.aktualisierenCommand());
    EXPECT_EQ(praxis.vm.patienten()->anzahl(), 2);
}

TEST(RezepteSeiteViewModel, AlsNeuesRezeptNurMitRueckrufUndAusserhalbDesPapierkorbs) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    const auto rezept = praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    praxis.aktivieren();
    ASSERT_TRUE(praxis.vm.ausgewaehltesRezept()) << "the only patient and her newest are chosen";
    // The command hands the whole stored prescription to the callback, which appends it to neue;
    // the Id shows that it is the chosen one.
    Ausfuehren(praxis.vm.alsNeuesRezeptCommand());
    ASSERT_EQ(praxis.neue.size(), 1u);
    EXPECT_EQ(praxis.neue[0].Id, rezept.Id);

    // A second page on the same environment and data but without the callback. The wait includes a
    // chosen prescription and a finished preview, so the refused command can be due only to the
    // missing callback.
    Seite ohne(praxis.probe.umgebung, praxis.dialoge);
    auto fertig = ohne.Aktivieren();
    ASSERT_TRUE(warten([&] { return fertig.isFinished() && ohne.hatRezept() && !ohne.laedtVorschau(); }));
    EXPECT_FALSE(ohne.kannNeuesRezept());
    Ausfuehren(ohne.alsNeuesRezeptCommand());
    EXPECT_EQ(praxis.neue.size(), 1u);
}

// ---- preview and history ----

struct Seitenfall {
    // Serves as the surname of a patient with a single prescription, so the test can find each
    // case again through the patient list.
    const char* name;
    // Without a format no layout is stored and the prescription prints with the fixed template;
    // quer is not used in that case.
    std::optional<Kern::Modell::Papierformat> format;
    bool quer;
    int arzneien;
    // 0 means that the number is not fixed here but taken from the print engine at run time.
    int seiten;
    // Pixels are mm × 110 / 25.4: 148 mm give 640.9, so 641, and 210 mm give 909.4, so 909. A5
    // landscape is as wide as A4 portrait, hence the same value.
    int breite;
};

TEST(RezepteSeiteViewModel, VorschauZeigtDieSeitenWieSieGedrucktWerden) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    // 110 dpi: 148 mm are 641 pixels, 210 mm are 909.
    const Seitenfall faelle[] = {
        {"A5 fest", std::nullopt, false, 2, 1, 641},
        {"A4", Kern::Modell::Papierformat::A4, false, 2, 1, 909},
        {"A5 quer", Kern::Modell::Papierformat::A5, true, 2, 1, 909},
        // As many pages as the engine makes of it, more than one.
        {"A5 lang", std::nullopt, false, 70, 0, 641},
    };
    for (const auto& fall : faelle) {
        std::vector<std::string> arzneien;
        for (int i = 0; i < fall.arzneien; ++i)
            arzneien.push_back("Arznei " + std::to_string(i));
        auto rezept =
            Verordnung(Patient(fall.name, "Test"), 2025y / March / 5d, TimeOfDay(9, 0, 0), arzneien);
        if (fall.format) {
            // Starts from the proposed layout and changes paper and orientation alone. It is saved
            // first because the prescription refers to it by the Id that saving returns.
            auto layout = Kern::Druck::Drucklayouts::Vorschlag(fall.name);
            layout.Format = *fall.format;
            layout.Querformat = fall.quer;
            rezept.DrucklayoutId = praxis.db->Drucklayouts().Speichern(layout, {}).Id;
        }
        praxis.ablegen(rezept);
    }
    praxis.aktivieren();
    for (const auto& fall : faelle) {
        // Each patient has one prescription, which the page chooses by itself; waehlePatient then
        // waits until its preview is done.
        praxis.waehlePatient(QString::fromUtf8(fall.name) + ", Test");
        const auto& gewaehlt = praxis.vm.ausgewaehltesRezept()->Rezept();
        // For the long case the expected number comes from the document that printing uses, built
        // like the page's preview with no practitioner and the fixed template.
        const int seiten = fall.seiten ? fall.seiten
                                       : Kern::Druck::RezeptDokument(gewaehlt, std::nullopt,
                                                                     Kern::Druck::Druckvorlage::Fest())
                                             .Dokument()
                                             .Seitenzahl();
        EXPECT_GT(seiten, 0);
        // An ASSERT, since the loop below reads the pages by index.
        ASSERT_EQ(praxis.vm.seiten()->anzahl(), seiten) << fall.name;
        for (int i = 0; i < seiten; ++i)
            EXPECT_EQ(praxis.vm.seiten()->at(i)->Bild().width(), fall.breite) << fall.name;
        EXPECT_FALSE(praxis.vm.hatMeldung()) << praxis.vm.meldung().toStdString();
    }
    // Exactly the pages that print.
    const auto& gewaehlt = praxis.vm.ausgewaehltesRezept()->Rezept();
    const auto gedruckt =
        Kern::Druck::RezeptDokument(gewaehlt, std::nullopt, Kern::Druck::Druckvorlage::Fest())
            .Dokument()
            .Bilder(110);
    // Guards the access to the second page below, the one compared because it also shows that the
    // page break falls in the same place.
    ASSERT_GT(gedruckt.size(), 1u);
    ASSERT_EQ(static_cast<std::size_t>(praxis.vm.seiten()->anzahl()), gedruckt.size());
    // Images in different pixel formats never compare as equal in Qt, so both sides are brought to
    // the same format first.
    EXPECT_EQ(praxis.vm.seiten()->at(1)->Bild().convertToFormat(QImage::Format_ARGB32),
              gedruckt[1].convertToFormat(QImage::Format_ARGB32));
}

TEST(RezepteSeiteViewModel, EineVorlageDieNichtDrucktGibtIhreMeldung) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    using L = DruckTest::LayoutCommandType;
    auto layout = Kern::Druck::Drucklayouts::Vorschlag("Kaputt");
    // A header that calls something the template language does not know. The layout can still be
    // saved; the error appears when the preview draws it, and the message must then name both the
    // header and the template.
    layout.Kopf = DruckTest::Skript({DruckTest::T(L::Text, "{Unbekannt(1)}")});
    auto rezept = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(9, 0, 0));
    rezept.DrucklayoutId = praxis.db->Drucklayouts().Speichern(layout, {}).Id;
    praxis.ablegen(rezept);
    praxis.aktivieren();
    ASSERT_TRUE(praxis.vm.hatRezept());
    ASSERT_TRUE(praxis.vm.Meldung());
    EXPECT_TRUE(
        praxis.vm.Meldung()->startsWith("Der Kopf der Druckvorlage „Kaputt“ lässt sich nicht drucken: "))
        << praxis.vm.meldung().toStdString();
    // A failed preview shows no pages, yet the busy flag goes off and the prescription stays
    // chosen, so the user can move on.
    EXPECT_EQ(praxis.vm.seiten()->anzahl(), 0);
    EXPECT_TRUE(praxis.vm.hatRezept()) << "the choice stays";
    EXPECT_FALSE(praxis.vm.laedtVorschau());
}

TEST(RezepteSeiteViewModel, VersandverlaufJeStatusInOrtszeitNeuesteZuerst) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    const auto rezept = praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    // Times are given in UTC, while the page shows local time. All entries belong to the one
    // stored prescription.
    const auto eintrag = [&](sys_days tag, minutes zeit, VersandStatus status, std::string an,
                             std::optional<std::string> fehler) {
        Versandeintrag e;
        e.RezeptId = rezept.Id;
        e.Zeit = Velmora::Core::Instant(tag + zeit);
        e.Empfaenger = std::move(an);
        e.Status = status;
        e.Fehler = std::move(fehler);
        praxis.db->Versand().Hinzufuegen(e, {});
    };
    // 13:10 UTC is 14:10 in German winter time, 08:00 UTC 10:00 in summer time.
    eintrag(sys_days(2025y / March / 5d), 13h + 10min, VersandStatus::Gesendet, "Mond-Apotheke",
            std::nullopt);
    // 12:00 UTC appears as 13:00. A failed entry reads "nicht gesendet" and carries its error
    // after a colon.
    eintrag(sys_days(2025y / March / 5d), 12h + 0min, VersandStatus::Fehler, "Sonnen-Apotheke",
            "Der Mailserver antwortet nicht.");
    // Added last though its time is the latest, while the two before went in later time first;
    // neither order of insertion gives the expected list. Its error text must not appear, because
    // the status says it was sent.
    eintrag(sys_days(2025y / July / 1d), 8h + 0min, VersandStatus::Gesendet, "Stern-Apotheke", "alt");
    // Belongs to another prescription and must stay out of the history, which the count of 3 below
    // confirms.
    auto anderes = Versandeintrag();
    anderes.RezeptId = "65a0c0ffee0000000000beef";
    anderes.Empfaenger = "fremd";
    praxis.db->Versand().Hinzufuegen(anderes, {});
    praxis.aktivieren();
    ASSERT_TRUE(praxis.vm.hatRezept());
    EXPECT_EQ(
        Texte(*praxis.vm.versandverlauf()),
        (QStringList{"01.07.2025, 10:00 Uhr gesendet an Stern-Apotheke",
                     "05.03.2025, 14:10 Uhr gesendet an Mond-Apotheke",
                     "05.03.2025, 13:00 Uhr nicht gesendet an Sonnen-Apotheke: Der Mailserver antwortet "
                     "nicht."}));
    EXPECT_EQ(praxis.vm.versandverlauf()->anzahl(), 3);

    // Nothing chosen: no pages, no history.
    praxis.vm.setAusgewaehltesRezept(nullptr);
    EXPECT_EQ(praxis.vm.versandverlauf()->anzahl(), 0);
    EXPECT_EQ(praxis.vm.seiten()->anzahl(), 0);
}

/// Holds the calls for one prescription until the test lets them go.
struct Sperre {
    // Guards angekommen and frei, which the test thread and the held worker threads share.
    // gehalten is set before the page receives the function, so no call can be running by then.
    std::mutex m;
    std::condition_variable cv;
    std::string gehalten;
    // Stays true once set, so later calls for the held prescription pass without waiting.
    bool frei = false;
    int angekommen = 0;

    // Runs on the worker thread. Calls for other prescriptions return at once; one for the held Id
    // is counted first and then sleeps. Waiting releases the mutex, so the test can read the count
    // meanwhile, and the condition on frei covers early wake-ups and a release that came before
    // the wait.
    void warteFallsGehalten(const std::string& id) {
        std::unique_lock sperre(m);
        if (id != gehalten)
            return;
        ++angekommen;
        cv.notify_all();
        cv.wait(sperre, [&] { return frei; });
    }
    // Takes the lock just for one look at a time, so held threads can enter in between. It asks
    // for at least the number, since the same prescription may be requested again.
    bool angekommenBei(int anzahl) {
        return warten([&] {
            std::lock_guard sperre(m);
            return angekommen >= anzahl;
        });
    }
    // Must be called before the test waits for the thread pool; a worker still held here would
    // never let the pool finish.
    void freigeben() {
        std::lock_guard sperre(m);
        frei = true;
        cv.notify_all();
    }
};

TEST(RezepteSeiteViewModel, SchnellerWechselZeigtNurDieSeitenUndDenVerlaufDesZweiten) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    // 70 drugs fill more than one page, while the second prescription has one. The page count
    // alone then tells whose preview is shown.
    std::vector<std::string> lang;
    for (int i = 0; i < 70; ++i)
        lang.push_back("Arznei " + std::to_string(i));
    const auto erstes = praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0), lang));
    const auto zweites = praxis.ablegen(Verordnung(Erika(), 2025y / March / 4d, TimeOfDay(9, 0, 0)));
    for (const auto& r : {erstes, zweites}) {
        Versandeintrag e;
        e.RezeptId = r.Id;
        // Noon UTC on the prescription's own day, which is 13:00 in German winter time. Day and
        // recipient both identify the prescription a history line came from.
        e.Zeit = Velmora::Core::Instant(sys_days(r.Datum) + 12h);
        e.Empfaenger = r.Id == erstes.Id ? "Apotheke A" : "Apotheke B";
        e.Status = VersandStatus::Gesendet;
        praxis.db->Versand().Hinzufuegen(e, {});
    }
    // Shared with the function given to the page, so the lock lives as long as a worker may still
    // use it.
    auto sperre = std::make_shared<Sperre>();
    sperre->gehalten = *erstes.Id;
    // Set before the activation, because that already starts the first preview. After the hold it
    // calls the page's real rendering and passes the stop request on, so the first one is released
    // with its stop already asked for.
    praxis.vm.DarstellungSetzen([sperre](const Rezept& r, const std::optional<Behandler>& b,
                                         const Kern::Druck::Druckvorlage& v, std::stop_token stop) {
        sperre->warteFallsGehalten(*r.Id);
        return Seite::Vorschaubilder(r, b, v, stop);
    });
    auto fertig = praxis.vm.Aktivieren();
    ASSERT_TRUE(sperre->angekommenBei(1)) << "the newest, chosen first, renders";
    ASSERT_TRUE(warten([&] { return fertig.isFinished(); }));
    ASSERT_EQ(praxis.vm.rezepte()->anzahl(), 2);
    praxis.vm.setAusgewaehltesRezept(praxis.vm.rezepte()->at(1));
    // Becomes idle while the first render is still held: the flag follows the prescription chosen
    // now, not the work left over.
    ASSERT_TRUE(warten([&] { return !praxis.vm.laedtVorschau(); }));
    sperre->freigeben();
    // The held render ends; its pages must not come.
    QThreadPool::globalInstance()->waitForDone();
    // The pool is empty by now, but results may still be queued for this thread. Handling the
    // events gives a late one its chance to arrive, otherwise the checks below would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(praxis.vm.seiten()->anzahl(), 1);
    EXPECT_EQ(Texte(*praxis.vm.versandverlauf()),
              QStringList{"04.03.2025, 13:00 Uhr gesendet an Apotheke B"});
    EXPECT_FALSE(praxis.vm.laedtVorschau());
    // The stopped render says nothing either.
    EXPECT_FALSE(praxis.vm.hatMeldung()) << praxis.vm.meldung().toStdString();
}

TEST(RezepteSeiteViewModel, EinSpaeterVerlaufLandetNichtUnterDemNeuGewaehltenRezept) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    const auto erstes = praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    const auto zweites = praxis.ablegen(Verordnung(Erika(), 2025y / March / 4d, TimeOfDay(9, 0, 0)));
    auto sperre = std::make_shared<Sperre>();
    sperre->gehalten = *erstes.Id;
    // Replaces the database read with one made-up entry whose recipient contains the requested Id,
    // so each line shows which prescription it was read for. The first prescription's read waits
    // in the lock.
    praxis.vm.VerlaufsleserSetzen([sperre](const Kern::Datenbank::Datenbank&, const std::string& id) {
        sperre->warteFallsGehalten(id);
        Versandeintrag e;
        e.Zeit = Velmora::Core::Instant(sys_days(2025y / March / 5d) + 12h);
        e.Empfaenger = "Apotheke für " + id;
        e.Status = VersandStatus::Gesendet;
        return std::vector<Versandeintrag>{e};
    });
    auto fertig = praxis.vm.Aktivieren();
    ASSERT_TRUE(sperre->angekommenBei(1)) << "the history of the first waits for the database";
    // The activation ends and both rows are listed although the first history is still
    // outstanding.
    ASSERT_TRUE(warten([&] { return fertig.isFinished() && praxis.vm.rezepte()->anzahl() == 2; }));
    praxis.vm.setAusgewaehltesRezept(praxis.vm.rezepte()->at(1));
    ASSERT_TRUE(warten([&] { return !praxis.vm.laedtVorschau(); }));
    const QStringList zweiteZeilen{
        QString::fromStdString("05.03.2025, 13:00 Uhr gesendet an Apotheke für " + *zweites.Id)};
    // Checked before and after the release: first that the second history arrived, then that the
    // late first one did not replace it or add to it.
    EXPECT_EQ(Texte(*praxis.vm.versandverlauf()), zweiteZeilen);
    sperre->freigeben();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(Texte(*praxis.vm.versandverlauf()), zweiteZeilen);
}

// ---- print and send ----

TEST(RezepteSeiteViewModel, DruckenUndSendenZeigenDasGespeicherteRezeptOhneZuSpeichern) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    const auto li = praxis.arzt("Dr. Li");
    auto rezept = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0));
    rezept.BehandlerId = li.Id;
    rezept = praxis.ablegen(rezept);
    // Loaded before the page touches anything, as the state to compare with at the end.
    const auto gespeichert = *praxis.db->Rezepte().Laden(*rezept.Id, {});
    praxis.aktivieren();
    ASSERT_TRUE(praxis.vm.hatRezept());
    // Windows now stay open until fensterSchliessen() is called, which lets the test look at their
    // view models while the command is running.
    praxis.dialoge.fensterOffenLassen = true;

    // Started directly and not through Ausfuehren(), because the command runs until its window is
    // closed and that wait could not end.
    praxis.vm.druckenCommand()->execute();
    ASSERT_TRUE(warten([&] { return praxis.dialoge.offeneFenster.size() == 1; }));
    // The cast gives null for a window of another type, so the ASSERT checks that the right dialog
    // came up before it is used.
    auto* druck = qobject_cast<ViewModels::DruckViewModel*>(praxis.dialoge.fensterModelle.back());
    ASSERT_TRUE(druck);
    EXPECT_EQ(druck->vorsatz(), "Das Rezept wurde nicht gedruckt.");
    // 27 characters are exactly "Rezept für Erika Mustermann"; whatever follows is left open.
    EXPECT_EQ(druck->untertitel().left(27), "Rezept für Erika Mustermann");
    praxis.dialoge.fensterSchliessen(true);
    ASSERT_TRUE(warten([&] { return !praxis.vm.druckenCommand()->running(); }));

    praxis.vm.sendenCommand()->execute();
    ASSERT_TRUE(warten([&] { return praxis.dialoge.offeneFenster.size() == 1; }));
    auto* senden = qobject_cast<ViewModels::SendenViewModel*>(praxis.dialoge.fensterModelle.back());
    ASSERT_TRUE(senden);
    EXPECT_EQ(senden->erklaerung(),
              "Die E-Mail geht nur verschlüsselt hinaus und steht danach im Versandverlauf.");
    EXPECT_TRUE(senden->kannKontoEinrichten()) << "the practitioner came from the page's cache";
    praxis.dialoge.fensterSchliessen(false);
    ASSERT_TRUE(warten([&] { return !praxis.vm.sendenCommand()->running(); }));
    // Both windows in the order of the commands, and none besides.
    EXPECT_EQ(praxis.dialoge.fenster, (std::vector<QString>{"Ordavin::ViewModels::DruckViewModel",
                                                            "Ordavin::ViewModels::SendenViewModel"}));
    EXPECT_EQ(*praxis.db->Rezepte().Laden(*rezept.Id, {}), gespeichert) << "nothing was saved";
    EXPECT_FALSE(praxis.vm.hatMeldung());
}

TEST(RezepteSeiteViewModel, NachDemSendenAnDenSmtpPeerStehtDieNeueZeileImVerlauf) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    const auto peer = *Ordavin::Test::SmtpServer();
    // The same key has to go into the settings and encrypt the account's password below, otherwise
    // the password could not be recovered for sending.
    const auto schluessel = Kern::Sicherheit::Praxisschluessel::Neu();
    auto einstellungen = praxis.probe.umgebung->Einstellungen();
    einstellungen.PraxisschluesselGeschuetzt = "probe:" + schluessel;
    praxis.probe.umgebung->EinstellungenUebernehmen(einstellungen);
    // Builds the mail sender with the test server's own certificate authority, so that the
    // encrypted connection to it is accepted. The authority is copied into the function, which
    // keeps it independent of peer.
    praxis.probe.umgebung->VersandErstellen = [ca = peer.Ca](std::optional<std::string> k) {
        return Kern::Mail::MailVersand(std::move(k), std::nullopt, Kern::Mail::SmtpVorgaben{ca, 10s});
    };
    Behandler arzt;
    arzt.Name = "Dr. Anna Berger";
    Kern::Modell::SmtpZugang konto;
    konto.Server = peer.Host;
    konto.Sicherheit = Kern::Modell::SmtpSicherheit::StartTls;
    konto.Port = peer.StartTlsPort;
    konto.Benutzer = peer.Benutzer;
    // The account stores the password in encrypted form only; it is opened with the practice key
    // when sending.
    konto.KennwortVerschluesselt =
        Kern::Sicherheit::Praxisschluessel::Verschluesseln(peer.Kennwort, schluessel);
    konto.AbsenderAdresse = "praxis@dr-berger.de";
    arzt.Smtp = konto;
    arzt = praxis.db->Behandler().Speichern(arzt, {});
    // The process number in the address keeps runs on the same mail server apart, so the lookup at
    // the end finds the mail of this run.
    const auto an = "seite-" + std::to_string(::getpid()) + "@mond-apotheke.de";
    Kern::Modell::Empfaenger apotheke;
    apotheke.Name = "Mond-Apotheke";
    apotheke.Email = an;
    // Has to be stored before the dialog loads, since its list of recipients comes from the
    // database.
    praxis.db->Empfaenger().Speichern(apotheke, {});
    auto rezept = Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0));
    rezept.BehandlerId = arzt.Id;
    praxis.ablegen(rezept);
    praxis.aktivieren();
    ASSERT_TRUE(praxis.vm.hatRezept());
    // The starting point: with an empty history, the one line found later must come from this
    // sending.
    EXPECT_EQ(praxis.vm.versandverlauf()->anzahl(), 0);

    praxis.dialoge.fensterOffenLassen = true;
    praxis.vm.sendenCommand()->execute();
    ASSERT_TRUE(warten([&] { return praxis.dialoge.offeneFenster.size() == 1; }));
    auto* dialog = qobject_cast<ViewModels::SendenViewModel*>(praxis.dialoge.fensterModelle.back());
    ASSERT_TRUE(dialog);
    // The test starts the dialog's load and waits for it, because the recipient to tick exists
    // only afterwards.
    auto laden = dialog->laden();
    ASSERT_TRUE(warten([&] { return laden.isFinished(); }));
    ASSERT_EQ(dialog->empfaenger()->anzahl(), 1);
    dialog->empfaenger()->at(0)->setGewaehlt(true);
    // Does what a window would do: when the dialog asks to close, its result ends the page's send
    // command. Connected before sending, so the request cannot be missed.
    QObject::connect(dialog, &ViewModels::DialogViewModel::schliessen,
                     [&](bool ergebnis) { praxis.dialoge.fensterSchliessen(ergebnis); });
    dialog->sendenCommand()->execute();
    // Waits for the page's command, not the dialog's, since the history is reloaded as part of it.
    // The limit is set high because a whole mail conversation has to fit in.
    ASSERT_TRUE(warten([&] { return !praxis.vm.sendenCommand()->running(); }, 60000))
        << dialog->fehlerText().toStdString();
    // Asks the mail server itself, so the history line is backed by a mail that really arrived.
    ASSERT_TRUE(Ordavin::Test::EmpfangeneMail(an));
    ASSERT_EQ(praxis.vm.versandverlauf()->anzahl(), 1);
    const auto zeile = praxis.vm.versandverlauf()->texte().at(0);
    EXPECT_TRUE(zeile.contains(" Uhr gesendet an ")) << zeile.toStdString();
    EXPECT_TRUE(zeile.contains(QString::fromStdString(an))) << zeile.toStdString();
    EXPECT_FALSE(praxis.vm.hatMeldung()) << praxis.vm.meldung().toStdString();
}

// ---- failures of the commands ----

TEST(RezepteSeiteViewModel, PapierkorbUndZuruecklegenMeldenEineDatenbankDieNichtAntwortet) {
    ORDAVIN_BRAUCHT_MONGO();
    const struct {
        const char* befehl;
        const char* anfang;
    } faelle[] = {
        {"InPapierkorb", "Das Rezept ließ sich nicht in den Papierkorb legen ("},
        {"Zuruecklegen", "Das Rezept ließ sich nicht zurücklegen ("},
    };
    for (const auto& fall : faelle) {
        // A new practice for each case, because the case before leaves its environment pointing to
        // a database that does not answer.
        Rezeptpraxis praxis;
        praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
        praxis.aktivieren();
        ASSERT_TRUE(praxis.vm.hatRezept());
        // The database goes away: the next read opens the access, where nothing answers.
        praxis.probe.umgebung->EinstellungenUebernehmen(MitZugang(Zugang("127.0.0.1", FreierPort())));
        // Without a yes the trash command would end at its question and never reach the database.
        // Restoring asks nothing and ignores it.
        praxis.dialoge.antwortJa = true;
        Ausfuehren(std::string(fall.befehl) == "InPapierkorb" ? praxis.vm.inPapierkorbCommand()
                                                              : praxis.vm.zuruecklegenCommand());
        ASSERT_TRUE(praxis.vm.Meldung()) << fall.befehl;
        EXPECT_TRUE(praxis.vm.Meldung()->startsWith(QString::fromUtf8(fall.anfang)))
            << praxis.vm.meldung().toStdString();
        EXPECT_TRUE(praxis.vm.Meldung()->endsWith(Pruefen)) << praxis.vm.meldung().toStdString();
        // Longer than start and end together means that something stands between the brackets: the
        // cause must not be missing.
        EXPECT_GT(praxis.vm.meldung().size(), QString::fromUtf8(fall.anfang).size() + Pruefen.size());
        EXPECT_TRUE(praxis.vm.hatRezept()) << "the page keeps what it showed";
    }
}

TEST(RezepteSeiteViewModel, UnterDerLademeldungStehtKeineAlteListe) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    praxis.aktivieren();
    // Makes sure there is something to clear; otherwise the empty lists at the end would say
    // nothing.
    ASSERT_EQ(praxis.vm.patienten()->anzahl(), 1);
    ASSERT_TRUE(praxis.vm.hatRezept());
    // The database goes away; the list is asked anew.
    praxis.probe.umgebung->EinstellungenUebernehmen(MitZugang(Zugang("127.0.0.1", FreierPort())));
    Ausfuehren(praxis.vm.aktualisierenCommand());
    // The command may be finished before the reload has failed, so the test waits for both the
    // idle flag and the message.
    ASSERT_TRUE(warten([&] { return !praxis.vm.laedtPatienten() && praxis.vm.hatMeldung(); }, 15000));
    EXPECT_TRUE(praxis.vm.Meldung()->startsWith("Die Rezepte ließen sich nicht laden ("));
    EXPECT_EQ(praxis.vm.patienten()->anzahl(), 0) << "no old patients under the error";
    EXPECT_EQ(praxis.vm.ausgewaehlterPatient(), nullptr);
    EXPECT_EQ(praxis.vm.rezepte()->anzahl(), 0);
}

TEST(RezepteSeiteViewModel, EinVerlaufDerSichNachDemSendenNichtLesenLaesstSagtDas) {
    ORDAVIN_BRAUCHT_MONGO();
    Rezeptpraxis praxis;
    praxis.ablegen(Verordnung(Erika(), 2025y / March / 5d, TimeOfDay(14, 7, 0)));
    praxis.aktivieren();
    ASSERT_TRUE(praxis.vm.hatRezept());
    // Replaced after the activation, so the first history loads normally and just the read after
    // sending fails. The return type is written out because a body that only throws would
    // otherwise be taken as returning nothing.
    praxis.vm.VerlaufsleserSetzen(
        [](const Kern::Datenbank::Datenbank&, const std::string&) -> std::vector<Versandeintrag> {
            throw std::runtime_error("Verbindung verloren");
        });
    // The send window reports success at once, which is what makes the page read the history
    // again.
    praxis.dialoge.fensterErgebnisse = {true};
    Ausfuehren(praxis.vm.sendenCommand());
    // Compared in full: the text of the exception appears between the brackets, followed by the
    // common ending.
    EXPECT_EQ(praxis.vm.Meldung(),
              QStringLiteral("Der Versandverlauf ließ sich nicht laden (Verbindung verloren") + Pruefen);
}

} // namespace

// Texts read as texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* aus) {
    *aus << '"' << text.toStdString() << '"';
}
// PrintTo stands inside Qt's namespace because GoogleTest finds it through the namespace of its
// argument type.
QT_END_NAMESPACE
