/*
 * Runs DrucklayoutViewModel through reading the layout back from the editors, the delayed preview,
 * loading the practice's data, copy and paste, and saving. Renders and whole-layout writes go
 * through injected probes, which log a call under a mutex before doing the real work and can hold
 * chosen runs by number, so that a test and not the thread scheduler decides which one ends first.
 * Vorschaudesigner joins a view model to the render probe; Speicherdesigner wraps that together
 * with a database and the write probe. Work ends asynchronously, so a test starts an action, waits
 * with warten for a future or a state, and then reads the view model. Tests that need a MongoDB
 * server begin with ORDAVIN_BRAUCHT_MONGO.
 */
#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin/Dialoge/Dialoge.h>
#include <Ordavin/ViewModels/DrucklayoutViewModel.h>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <Velmora.Core/Record.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono_literals;
using Kern::Modell::Behandler;
using Kern::Modell::Drucklayout;
using Kern::Modell::Papierformat;
using Velmora::Core::Dezimal;
using ViewModels::DrucklayoutViewModel;
using ViewModels::Vorlagenbereich;

// Reads a layout fixture from the test data folder. The function returns a value, so it cannot use
// ASSERT: a file that does not open is recorded as a failure and the test goes on with an empty
// string.
std::string Datei(const char* name) {
    QFile datei(QStringLiteral(ORDAVIN_TESTDATEN "/layout/") + name);
    EXPECT_TRUE(datei.open(QIODevice::ReadOnly)) << name;
    return datei.readAll().toStdString();
}

/// A stored layout with that header and neither footer nor background.
Drucklayout MitKopf(std::optional<std::string> kopf, std::string name = "Hauskopf") {
    // Vorschlag fills the fields a test does not care about. The fixed Id lets tests see whether a
    // copy or a save keeps it; a test that wants a new record resets it first.
    auto layout = Kern::Druck::Drucklayouts::Vorschlag(name);
    layout.Id = "layout-1";
    layout.Kopf = std::move(kopf);
    layout.Fuss = std::nullopt;
    return layout;
}

// Handed to the view model as its clock, so the date on the rendered sample does not change with
// the day of the run.
constexpr std::chrono::year_month_day Stichtag = std::chrono::year{2024} / std::chrono::March / 5;

/// The real render step, wrapped: it counts and times the runs, records what each was given, holds the
/// runs a test names until it lets them go, and fails while a failure is set. Shared with the workers,
/// which may outlive the test's own view of it.
struct Darstellungsprobe {
    // What one render was given, copied so that a test can still inspect it after the view model
    // has moved on. The time is taken before any hold, so it marks the start of the run even if
    // the run is kept waiting.
    struct Lauf {
        Behandler behandler;
        Kern::Druck::Druckvorlage vorlage;
        std::chrono::steady_clock::time_point beginn;
    };
    // Guards the fields below, which workers and the test thread both use. Tests therefore go
    // through the methods and do not touch the fields.
    std::mutex m;
    std::condition_variable cv;
    std::vector<Lauf> laeufe;
    // Run numbers, counted from 1 in order of arrival. A run whose number is in the set waits
    // until it is erased or alleFrei is set.
    std::set<int> zuHalten;
    // Stays true once set, so later runs pass as well as those already waiting.
    bool alleFrei = false;
    // Null means the real render takes place; otherwise every run rethrows this until it is set
    // back to null.
    std::exception_ptr fehler;

    // The returned function holds its own shared pointer to the probe. A worker that ends after
    // the designer is destroyed still finds a live mutex and condition variable.
    static DrucklayoutViewModel::Darstellung Fuer(const std::shared_ptr<Darstellungsprobe>& probe) {
        return [probe](const Kern::Modell::Rezept& rezept, const Behandler& behandler,
                       const Kern::Druck::Druckvorlage& vorlage) {
            std::exception_ptr scheitern;
            {
                std::unique_lock sperre(probe->m);
                // Logged before the wait, so a test can see anzahl() rise while the run is still
                // held. The size after the insertion is the run's number: the first run gets 1.
                probe->laeufe.push_back({behandler, vorlage, std::chrono::steady_clock::now()});
                const int nummer = static_cast<int>(probe->laeufe.size());
                probe->cv.notify_all();
                // Waiting gives up the lock, so other runs can enter and the test can call the
                // probe. The condition is checked again at each wake-up: with {1, 2} held,
                // freigeben(1) wakes both, but run 2 goes back to waiting.
                probe->cv.wait(sperre, [&] { return probe->alleFrei || !probe->zuHalten.contains(nummer); });
                // Read after the hold, so a failure set while the run was waiting applies to it
                // too.
                scheitern = probe->fehler;
            }
            // From here on the lock is released. A slow render would otherwise block anzahl() and
            // keep a second run from being logged.
            if (scheitern)
                std::rethrow_exception(scheitern);
            return DrucklayoutViewModel::Seitenbilder(rezept, behandler, vorlage);
        };
    }
    int anzahl() {
        std::lock_guard sperre(m);
        return static_cast<int>(laeufe.size());
    }
    // Counts from 1 like the hold numbers. A run that has not arrived yet makes at() throw, so
    // wait for anzahl() first. The result is a copy and stays valid after the lock is gone.
    Lauf lauf(int nummer) {
        std::lock_guard sperre(m);
        return laeufe.at(static_cast<std::size_t>(nummer - 1));
    }
    // Replaces the whole set and wakes nobody, so call it before the runs in question start; use
    // freigeben to let a waiting one go.
    void halten(std::set<int> nummern) {
        std::lock_guard sperre(m);
        zuHalten = std::move(nummern);
    }
    // Also works before the run arrives: its number is then no longer in the set and it passes
    // without waiting.
    void freigeben(int nummer) {
        std::lock_guard sperre(m);
        zuHalten.erase(nummer);
        cv.notify_all();
    }
    void scheitern(std::exception_ptr mit) {
        std::lock_guard sperre(m);
        fehler = std::move(mit);
    }
    void allesFreigeben() {
        std::lock_guard sperre(m);
        alleFrei = true;
        cv.notify_all();
    }
};

/// A designer whose renders go through the probe, dated on a fixed day, with a short delay.
struct Vorschaudesigner {
    std::shared_ptr<Darstellungsprobe> probe = std::make_shared<Darstellungsprobe>();
    // Declared before vm because the constructor hands it to vm. Members are destroyed in reverse
    // order, so it also outlives vm.
    Probedialoge probedialoge;
    DrucklayoutViewModel vm;

    // Without dialoge the view model gets the designer's own Probedialoge. Tests that pass their
    // own declare it before the designer, so that it is destroyed after it.
    explicit Vorschaudesigner(std::optional<Drucklayout> layout = std::nullopt,
                              std::shared_ptr<Arbeitsumgebung> umgebung = nullptr,
                              Dialoge::IDialoge* dialoge = nullptr)
        : vm(std::move(umgebung), dialoge ? *dialoge : probedialoge, std::move(layout)) {
        vm.DarstellungSetzen(Darstellungsprobe::Fuer(probe));
        vm.UhrSetzen([] { return Stichtag; });
        vm.VerzoegerungSetzen(60ms);
    }
    // Runs before the members are destroyed. A failed ASSERT can leave a test while runs are still
    // held, and without this their workers would wait forever.
    ~Vorschaudesigner() { probe->allesFreigeben(); }

    // Starts a load and waits for it. The result is that of the wait, so a load that does not end
    // in time fails the caller's ASSERT instead of hanging the test.
    bool laden() {
        auto geladen = vm.laden();
        return warten([&] { return geladen.isFinished(); });
    }
    // Can be true at once if no preview is loading yet. Tests therefore first wait for a counted
    // run or a finished load before they rely on it.
    bool fertig() {
        return warten([&] { return !vm.laedtVorschau(); });
    }
};

// ---- the layout from the editors ----------------------------------------------------------------------

TEST(DrucklayoutVorschau, AktuellClampsAndFillsWhatTheEditorsLeaveOpen) {
    // One row of the table: aendern changes a fresh designer, pruefen looks at the layout read
    // back from it.
    struct Fall {
        const char* name;
        std::function<void(DrucklayoutViewModel&)> aendern;
        std::function<void(const Drucklayout&)> pruefen;
    };
    // An index outside the formats goes to the nearer end, so -1 gives A5 and 7 gives A6. A base
    // size that is missing, zero or negative falls back to 10, as does a missing margin.
    const Fall faelle[] = {
        {"format below the table", [](auto& vm) { vm.setFormatIndex(-1); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Format, Papierformat::A5); }},
        {"format above the table", [](auto& vm) { vm.setFormatIndex(7); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Format, Papierformat::A6); }},
        {"format A4", [](auto& vm) { vm.setFormatIndex(1); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Format, Papierformat::A4); }},
        {"emptied margins",
         [](auto& vm) {
             vm.setRandOben(std::nullopt);
             vm.setRandUnten(std::nullopt);
             // One margin keeps a value among three emptied ones, which shows that the fallback
             // applies to each margin by itself: 7.5 stays while the others become 10.
             vm.setRandLinks(Dezimal::Parse("7.5"));
             vm.setRandRechts(std::nullopt);
         },
         [](const Drucklayout& l) {
             EXPECT_EQ(l.RandOben, 10.0F);
             EXPECT_EQ(l.RandUnten, 10.0F);
             EXPECT_EQ(l.RandLinks, 7.5F);
             EXPECT_EQ(l.RandRechts, 10.0F);
         }},
        {"emptied base size", [](auto& vm) { vm.setGrundschrift(std::nullopt); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Schriftgroesse, 10.0F); }},
        {"base size 0", [](auto& vm) { vm.setGrundschrift(Dezimal::Parse("0")); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Schriftgroesse, 10.0F); }},
        {"negative base size", [](auto& vm) { vm.setGrundschrift(Dezimal::Parse("-3")); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Schriftgroesse, 10.0F); }},
        {"base size 11.5", [](auto& vm) { vm.setGrundschrift(Dezimal::Parse("11.5")); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Schriftgroesse, 11.5F); }},
        {"blank font", [](auto& vm) { vm.setSchriftart(QStringLiteral("   ")); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Schriftart, "Arial"); }},
        {"font with blanks around it", [](auto& vm) { vm.setSchriftart(QStringLiteral("  Georgia ")); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Schriftart, "Georgia"); }},
        {"name with blanks around it", [](auto& vm) { vm.setName(QStringLiteral("  Rezept A4 \t")); },
         [](const Drucklayout& l) { EXPECT_EQ(l.Name, "Rezept A4"); }},
        {"emptied header",
         [](auto& vm) {
             vm.skript(Vorlagenbereich::Kopf)->AllesLeeren();
             // The two flags ride along in this row, so it also shows that they reach the layout.
             vm.setStandard(true);
             vm.setQuerformat(true);
         },
         [](const Drucklayout& l) {
             EXPECT_EQ(l.Kopf, std::nullopt) << "an area without rows is no script, not an empty document";
             EXPECT_TRUE(l.Standard);
             EXPECT_TRUE(l.Querformat);
         }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto ausgang = MitKopf(Datei("designer-beispiel.json"));
        // A document with an empty node list. Each row expects it to come back as no background at
        // all, the same rule the emptied header checks.
        ausgang.Hintergrund = R"({"Version":1,"Nodes":[]})";
        Vorschaudesigner d(ausgang);
        fall.aendern(d.vm);
        // Read directly after the change, with no wait in between, so the result must come from
        // the editors and not from a finished preview.
        const auto layout = d.vm.Aktuell();
        fall.pruefen(layout);
        EXPECT_EQ(layout.Id, "layout-1") << "the copy keeps the id of the layout opened";
        EXPECT_EQ(layout.Hintergrund, std::nullopt);
        EXPECT_EQ(layout.Fuss, std::nullopt);
        // The emptied header has no text to search; that row's own check covers it. In the other
        // rows the header must still hold its content.
        if (layout.Kopf) {
            EXPECT_TRUE(layout.Kopf->find("Praxis") != std::string::npos);
        }
    }
}

TEST(DrucklayoutVorschau, TheSamplePrescriptionHoldsEveryFieldOnTheGivenDay) {
    Behandler behandler;
    // Set so that the check below means something: the prescription takes over the practitioner's
    // name but leaves BehandlerId empty.
    behandler.Id = "b-7";
    behandler.Name = "Dr. Lena Roth";
    const auto rezept = DrucklayoutViewModel::Beispielrezept(behandler, Stichtag);

    EXPECT_EQ(rezept.Id, std::nullopt);
    EXPECT_EQ(rezept.Art, "rezept");
    EXPECT_EQ(rezept.Rezeptart, Kern::Modell::Rezeptart::Arzneimittel);
    EXPECT_EQ(rezept.Datum, Stichtag);
    EXPECT_EQ(rezept.Uhrzeit, Velmora::Core::TimeOfDay(9, 30, 0));
    EXPECT_EQ(rezept.BehandlerName, "Dr. Lena Roth");
    EXPECT_EQ(rezept.BehandlerId, std::nullopt);
    EXPECT_EQ(rezept.Darreichungsform, Kern::Modell::Darreichungsform::Granulat);
    EXPECT_EQ(rezept.AnzahlTagesdosen, 7);
    EXPECT_EQ(rezept.Einnahmehinweis, "2 x täglich 1 Beutel in 200 ml warmem Wasser");
    EXPECT_EQ(rezept.Zubereitungshinweis, std::nullopt);
    // The size is asserted because the next lines index the first element.
    ASSERT_EQ(rezept.Rezepturen.size(), 1u);
    EXPECT_EQ(rezept.Rezepturen[0].DokumentId, 1);
    EXPECT_EQ(rezept.Rezepturen[0].Name, "Sìwù tāng (Vier-Dinge-Dekokt) 四物汤");

    ASSERT_TRUE(rezept.Patient);
    // The sample patient is checked by shape and not by value: a street with a digit in it, a
    // postal code of exactly five digits and a birth date that exists in the calendar. The sample
    // data can change without breaking the test as long as each field stays filled.
    const auto& p = *rezept.Patient;
    EXPECT_EQ(p.Geschlecht, Kern::Modell::Geschlecht::Weiblich);
    EXPECT_TRUE(p.Vorname && !p.Vorname->empty());
    EXPECT_FALSE(p.Nachname.empty());
    EXPECT_TRUE(p.Strasse && std::ranges::any_of(*p.Strasse, [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_TRUE(p.Postleitzahl && p.Postleitzahl->size() == 5 &&
                std::ranges::all_of(*p.Postleitzahl, [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_TRUE(p.Ort && !p.Ort->empty());
    EXPECT_TRUE(p.Telefon && !p.Telefon->empty());
    EXPECT_TRUE(p.Geburtsdatum && p.Geburtsdatum->ok());
    EXPECT_EQ(p.Nummer, std::nullopt);
    EXPECT_EQ(p.Titel, std::nullopt);
    EXPECT_EQ(p.Namenszusatz, std::nullopt);

    // Amounts are compared as text through ToString, so 2 has to print as "2" and not "2.0", while
    // 1.5 keeps its decimal place.
    const struct {
        std::int64_t id;
        const char* name;
        const char* menge;
    } positionen[] = {{11, "Angelicae sinensis radix (Dāngguī)", "1.5"},
                      {12, "Paeoniae radix alba (Báisháo)", "2"},
                      {13, "Chuanxiong rhizoma (Chuānxiōng)", "1"},
                      {14, "Rehmanniae radix praeparata (Shúdìhuáng)", "2.5"}};
    ASSERT_EQ(rezept.Positionen.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& pos = rezept.Positionen[i];
        SCOPED_TRACE(pos.Name);
        EXPECT_EQ(pos.DokumentId, positionen[i].id);
        EXPECT_EQ(pos.Name, positionen[i].name);
        ASSERT_TRUE(pos.Menge);
        EXPECT_EQ(pos.Menge->ToString(), positionen[i].menge) << "decimals keep their one decimal place";
        EXPECT_EQ(pos.Einheit, "g");
        // The same number as the DokumentId of the single entry in Rezepturen above.
        EXPECT_EQ(pos.AusRezeptur, 1);
        EXPECT_EQ(pos.Rolle, std::nullopt);
        EXPECT_EQ(pos.Hinweis, std::nullopt);
    }
}

// ---- rendering ------------------------------------------------------------------------------------------

TEST(DrucklayoutVorschau, ABurstOfChangesRendersOnceAfterTheDelay) {
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")));
    // Set before the changes, so each of them is planned with the longer delay.
    d.vm.VerzoegerungSetzen(120ms);
    // Five changes in one turn of the event loop.
    for (const char* rand : {"11", "12", "13", "14", "15"})
        d.vm.setRandOben(Dezimal::Parse(rand));
    QElapsedTimer uhr;
    uhr.start();
    const auto letzte = std::chrono::steady_clock::now();
    // The test has not waited since the first change, so a count above 0 would mean that a setter
    // renders directly.
    EXPECT_EQ(d.probe->anzahl(), 0);
    ASSERT_TRUE(warten([&] { return d.probe->anzahl() >= 1; }));
    ASSERT_TRUE(d.fertig());
    // Nothing else may follow: wait well beyond the delay.
    warten([] { return false; }, 400);
    EXPECT_EQ(d.probe->anzahl(), 1);
    const auto lauf = d.probe->lauf(1);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(lauf.beginn - letzte, 110ms);
    ASSERT_TRUE(lauf.vorlage.Layout);
    EXPECT_EQ(lauf.vorlage.Layout->RandOben, 15.0F) << "the render shows the last change";
    EXPECT_FALSE(d.vm.hatVorschaufehler());
    ASSERT_EQ(d.vm.seiten().size(), 1u);
    // A5 is 148 mm wide: 148 / 25.4 * 84 = 489.4, which gives 489 pixels.
    EXPECT_EQ(d.vm.seiten()[0].width(), 489) << "A5 at 84 dpi";
    EXPECT_EQ(d.vm.seitenWert().size(), 1);
}

TEST(DrucklayoutVorschau, AChangeDuringARenderShowsOnlyTheNewerOne) {
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")));
    // Both runs are held, so the test decides that the older one ends first while the newer one is
    // still busy.
    d.probe->halten({1, 2});
    auto erste = d.vm.Vorschau();
    ASSERT_TRUE(warten([&] { return d.probe->anzahl() == 1; }));
    EXPECT_TRUE(d.vm.laedtVorschau());

    // Attached after the first render has started, so it counts the change of orientation alone.
    QSignalSpy breite(&d.vm, &DrucklayoutViewModel::blattbreiteChanged);
    d.vm.setQuerformat(true);
    EXPECT_EQ(breite.count(), 1);
    EXPECT_EQ(d.vm.blattbreite(), 620);
    // The second run arrives while the first is still held: a running render does not keep a newer
    // one from starting.
    ASSERT_TRUE(warten([&] { return d.probe->anzahl() == 2; }));

    // The older run ends first; its portrait pages never show, and the newer run still loads.
    d.probe->freigeben(1);
    // The future tells that the old run is over. The turn of the event loop after it lets any late
    // delivery arrive, so that the empty page list is a real result and not just an early look.
    ASSERT_TRUE(warten([&] { return erste.isFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.vm.seiten().empty());
    EXPECT_TRUE(d.vm.laedtVorschau());

    d.probe->freigeben(2);
    ASSERT_TRUE(d.fertig());
    ASSERT_EQ(d.vm.seiten().size(), 1u);
    EXPECT_GT(d.vm.seiten()[0].width(), d.vm.seiten()[0].height()) << "the landscape page of the newer run";
}

TEST(DrucklayoutVorschau, AThreePageLayoutShowsTwoPages) {
    auto layout = MitKopf(Datei("drei-seiten.json"));
    Vorschaudesigner d(layout);
    auto lauf = d.vm.Vorschau();
    ASSERT_TRUE(warten([&] { return lauf.isFinished(); }));
    // Renders the recorded template once more, outside the view model. It yields three pages, so
    // the two pages shown below come from a limit in the view model and not from the layout.
    const auto gerendert = DrucklayoutViewModel::Seitenbilder(
        DrucklayoutViewModel::Beispielrezept(DrucklayoutViewModel::Musterbehandler({}), Stichtag),
        DrucklayoutViewModel::Musterbehandler({}), d.probe->lauf(1).vorlage);
    EXPECT_EQ(gerendert.size(), 3u);
    EXPECT_FALSE(d.vm.hatVorschaufehler()) << d.vm.vorschaufehlerText().toStdString();
    EXPECT_EQ(d.vm.seiten().size(), 2u);
}

TEST(DrucklayoutVorschau, AFailedRenderKeepsTheLastPagesUntilTheNextSuccess) {
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")));
    auto lauf = d.vm.Vorschau();
    ASSERT_TRUE(warten([&] { return lauf.isFinished(); }));
    ASSERT_EQ(d.vm.seiten().size(), 1u);
    // Kept to compare with after each failure; an equal page shows that the old picture was not
    // replaced.
    const auto seite = d.vm.seiten()[0];

    // The two kinds of failure read differently: the text of a DruckFehler is shown as it stands,
    // while another exception is put in brackets inside a general sentence.
    const struct {
        std::exception_ptr fehler;
        QString text;
    } faelle[] = {
        {std::make_exception_ptr(Kern::Druck::DruckFehler("Die Kopfzeile passt auf keine Seite.")),
         QStringLiteral("Die Kopfzeile passt auf keine Seite.")},
        {std::make_exception_ptr(std::runtime_error("Speicher voll")),
         QStringLiteral("Die Vorschau ließ sich nicht erstellen (Speicher voll).")},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.text.toStdString());
        d.probe->scheitern(fall.fehler);
        // Created anew for each case, after the last successful render, so the expected count of 0
        // covers the failed run alone.
        QSignalSpy seiten(&d.vm, &DrucklayoutViewModel::seitenChanged);
        lauf = d.vm.Vorschau();
        ASSERT_TRUE(warten([&] { return lauf.isFinished(); }));
        EXPECT_EQ(d.vm.vorschaufehlerText(), fall.text);
        EXPECT_TRUE(d.vm.hatVorschaufehler());
        EXPECT_FALSE(d.vm.laedtVorschau());
        EXPECT_EQ(seiten.count(), 0);
        ASSERT_EQ(d.vm.seiten().size(), 1u);
        EXPECT_EQ(d.vm.seiten()[0], seite);
        EXPECT_FALSE(d.vm.hatFehler()) << "a preview never writes the dialog's error";

        // Lifts the failure so that the next run succeeds. That run must clear the message, and it
        // gives the next case a state without an error to start from.
        d.probe->scheitern(nullptr);
        lauf = d.vm.Vorschau();
        ASSERT_TRUE(warten([&] { return lauf.isFinished(); }));
        EXPECT_FALSE(d.vm.hatVorschaufehler());
        EXPECT_EQ(d.vm.seiten().size(), 1u);
    }
}

// ---- loading --------------------------------------------------------------------------------------------

TEST(DrucklayoutVorschau, LoadingWithoutAnOpenableDatabaseRendersWithTheBuiltInPractitioner) {
    Kern::Einstellungen::DatenbankZugang kaputt;
    // A name with a blank in it is no valid host name, so an access is configured but the database
    // cannot be opened.
    kaputt.Server = "kein host!";
    const struct {
        const char* name;
        std::optional<Kern::Einstellungen::DatenbankZugang> zugang;
    } faelle[] = {{"no access", std::nullopt}, {"an access that does not open", kaputt}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Probeumgebung probe(MitZugang(fall.zugang));
        Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), probe.umgebung);
        // Requests planned by the constructor are superseded by the direct render of loading.
        EXPECT_TRUE(d.vm.strukturLeer());
        ASSERT_TRUE(d.laden());
        // More than three times the 60 ms delay, so a planned render that survived the load would
        // show up as a second run.
        warten([] { return false; }, 200);
        EXPECT_EQ(d.probe->anzahl(), 1);
        // The structure was empty before the load, so loading builds it, yet it selects no row.
        EXPECT_FALSE(d.vm.strukturLeer());
        EXPECT_EQ(d.vm.auswahl(), nullptr);
        EXPECT_FALSE(d.vm.laedtVorschau());
        EXPECT_EQ(d.vm.seiten().size(), 1u);
        EXPECT_FALSE(d.vm.hatFehler());
        const auto lauf = d.probe->lauf(1);
        // This line is how the tests recognise the built-in practitioner.
        EXPECT_EQ(lauf.behandler.Praxiszeilen, "Praxis für Chinesische Medizin");
        EXPECT_FALSE(lauf.behandler.Name.empty());
        EXPECT_EQ(lauf.vorlage.Praxis, Kern::Modell::Praxisdaten{});
        EXPECT_TRUE(lauf.vorlage.Alle.empty());
    }
}

// Builds a practitioner without setting an Id. The record returned by Speichern carries one, which
// the test below needs for its last step.
Behandler Behandlerin(const char* name, bool standard = false) {
    Behandler b;
    b.Name = name;
    b.Praxiszeilen = std::string("Praxis ") + name;
    b.Standard = standard;
    return b;
}

TEST(DrucklayoutVorschau, LoadingTakesThePracticeDataAndChoosesTheSamplePractitioner) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe({}, db);
    Kern::Modell::PraxisEinstellungen einstellungen;
    Kern::Modell::Praxisdaten praxis;
    praxis.Name = "Praxis am Markt";
    praxis.Ort = "Freiburg";
    einstellungen.Praxis = praxis;
    db->Einstellungen().Speichern(einstellungen, {});
    std::optional<std::string> claraId;
    // Each step adds to the practice what makes the next rule of the choice apply.
    const struct {
        const char* name;
        std::function<void()> dazu;
        const char* erwartet;
    } faelle[] = {
        {"no practitioner: the built-in one", [] {}, nullptr},
        {"the first by name",
         [&] {
             // Clara is stored before Anna, so choosing Anna shows that the name decides and not
             // the order of storing. Clara's Id is kept for the step that names her in the
             // settings.
             claraId = db->Behandler().Speichern(Behandlerin("Clara Weiß"), {}).Id;
             db->Behandler().Speichern(Behandlerin("Anna Albers"), {});
         },
         "Anna Albers"},
        {"the flagged one", [&] { db->Behandler().Speichern(Behandlerin("Bernd Vogt", true), {}); },
         "Bernd Vogt"},
        {"the one the settings name",
         [&] {
             // Bernd is still flagged at this point, so Clara being chosen shows that the settings
             // outrank the flag.
             einstellungen.StandardBehandlerId = claraId;
             db->Einstellungen().Speichern(einstellungen, {});
         },
         "Clara Weiß"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The steps share one database and build on each other, so their order in the table
        // matters. A new designer is made each time because the practitioner is chosen while
        // loading.
        fall.dazu();
        Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), probe.umgebung);
        ASSERT_TRUE(d.laden());
        ASSERT_EQ(d.probe->anzahl(), 1);
        const auto lauf = d.probe->lauf(1);
        // The practice data must arrive in both places: in the template given to the render and in
        // the view model.
        EXPECT_EQ(lauf.vorlage.Praxis, praxis);
        EXPECT_EQ(d.vm.praxis(), praxis);
        if (fall.erwartet) {
            EXPECT_EQ(lauf.behandler.Name, fall.erwartet);
        } else {
            EXPECT_EQ(lauf.behandler.Praxiszeilen, "Praxis für Chinesische Medizin");
            EXPECT_EQ(lauf.behandler.Ort, "Freiburg")
                << "the built-in practitioner works at the practice's town";
        }
        EXPECT_FALSE(d.vm.hatVorschaufehler()) << d.vm.vorschaufehlerText().toStdString();
        EXPECT_EQ(d.vm.seiten().size(), 1u);
    }
}

TEST(DrucklayoutVorschau, AnEditPlannedBeforeTheLoadDrawsNothingOfItsOwn) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe({}, db);
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), probe.umgebung);
    // The planned drawing is due at once, long before the practice's data are read.
    d.vm.VerzoegerungSetzen(0ms);
    d.vm.setFormatIndex(1);
    ASSERT_TRUE(d.laden());
    ASSERT_TRUE(d.fertig());
    // Gives a drawing that is still planned a last chance to start and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(d.probe->anzahl(), 1) << "the load draws once, with the edit and the practice's data";
    // The fixture is A5 and the edit asked for index 1, so A4 here shows that the one render did
    // not miss the edit.
    EXPECT_EQ(d.probe->lauf(1).vorlage.Format(), Papierformat::A4);
}

// ---- clipboard ------------------------------------------------------------------------------------------

const QString KopiertEnde =
    QStringLiteral(" kopiert. Mit „Einfügen“ in Kopf, Fuß, eine andere Vorlage oder den Designer der KAVIRON "
                   "einsetzen.");

// Waits for an asynchronous action to end. True says that it finished, not that it succeeded;
// tests read the outcome from the view model. A temporary future may be passed, as it lives until
// the whole expression is done.
template <typename T> bool fertig(const QFuture<T>& zukunft) {
    return warten([&] { return zukunft.isFinished(); });
}

TEST(DrucklayoutVorschau, CopyDoesNothingInThePageSettingsAndSaysWhenAnAreaIsEmpty) {
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")));
    d.vm.setBereich(Vorlagenbereich::Seite);
    ASSERT_TRUE(fertig(d.vm.Kopieren()));
    ASSERT_TRUE(fertig(d.vm.Einfuegen()));
    EXPECT_TRUE(d.probedialoge.aufrufe.empty()) << "no clipboard access";
    EXPECT_FALSE(d.vm.hatHinweis());

    // MitKopf leaves the footer empty, so there is nothing to copy and the hint appears without a
    // call to the dialogs.
    d.vm.setBereich(Vorlagenbereich::Fuss);
    ASSERT_TRUE(fertig(d.vm.Kopieren()));
    EXPECT_EQ(d.vm.hinweisText(), "Hier ist noch nichts zum Kopieren.");
    EXPECT_TRUE(d.probedialoge.aufrufe.empty());

    d.vm.setBereich(Vorlagenbereich::Kopf);
    // Back in the header there is something to copy, so this attempt gets as far as the clipboard
    // and fails there.
    d.probedialoge.kopierenGelingt = false;
    ASSERT_TRUE(fertig(d.vm.Kopieren()));
    EXPECT_EQ(d.vm.hinweisText(),
              "Die Zwischenablage ist gerade nicht erreichbar. Bitte noch einmal versuchen.");
    EXPECT_FALSE(d.vm.hatFehler()) << "copy and paste write only the hint";
}

TEST(DrucklayoutVorschau, ARowCopiedInTheHeaderIsPastedIntoTheFooterAndIntoAnotherDesigner) {
    // The real dialogs instead of the recording ones, so the row travels through the system
    // clipboard. Declared first because both designers use it.
    Dialoge::Dialoge dialoge(nullptr);
    Vorschaudesigner quelle(MitKopf(Datei("designer-beispiel.json")), nullptr, &dialoge);
    // Nothing is loaded in this test, so the structure has to be built by hand before a row can be
    // selected.
    quelle.vm.StrukturAufbauen();
    quelle.vm.setAuswahl(quelle.vm.struktur().at(0));
    ASSERT_EQ(quelle.vm.auswahl()->titel(), "Zeile 1");
    ASSERT_TRUE(fertig(quelle.vm.Kopieren()));
    // What stands before the fixed ending depends on the copied row, so the test checks the ending
    // and that some text precedes it.
    EXPECT_TRUE(quelle.vm.hinweisText().endsWith(KopiertEnde)) << quelle.vm.hinweisText().toStdString();
    EXPECT_GT(quelle.vm.hinweisText().size(), KopiertEnde.size());
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());

    // Pastes into one area and checks the result. A failed ASSERT leaves only this lambda and the
    // test goes on, so the callers set a trace that names the paste concerned.
    const auto einfuegenIn = [&](Vorschaudesigner& ziel, Vorlagenbereich bereich) {
        ziel.vm.setBereich(bereich);
        // The planned preview must not start while the paste ends, however slowly: that would count
        // once more.
        ziel.vm.VerzoegerungSetzen(std::chrono::hours(1));
        // Read after the area is switched, so that the one extra request below belongs to the
        // paste.
        const auto anfragen = ziel.vm.vorschauanfragen();
        ASSERT_TRUE(fertig(ziel.vm.Einfuegen()));
        EXPECT_FALSE(ziel.vm.hatFehler());
        EXPECT_TRUE(ziel.vm.hatHinweis());
        ASSERT_NE(ziel.vm.auswahl(), nullptr) << "the pasted row is selected";
        EXPECT_EQ(ziel.vm.auswahl()->knoten()->Type,
                  Velmora::PrintDesigner::Core::Dsl::LayoutCommandType::Item);
        EXPECT_TRUE(ziel.vm.skript(bereich)->IstZeile(ziel.vm.auswahl()->knoten()));
        // The text comes from the copied header row, so it shows that the row's content arrived
        // and not just an empty row.
        EXPECT_NE(ziel.vm.skript(bereich)->Skript().find("Praxis"), std::string::npos);
        EXPECT_EQ(ziel.vm.vorschauanfragen(), anfragen + 1) << "pasting plans a preview";
    };
    {
        SCOPED_TRACE("the footer of the same designer");
        einfuegenIn(quelle, Vorlagenbereich::Fuss);
    }
    {
        SCOPED_TRACE("the background of another designer");
        // Made without a layout, so the pasted text can only have come from the source designer by
        // way of the clipboard.
        Vorschaudesigner ziel(std::nullopt, nullptr, &dialoge);
        einfuegenIn(ziel, Vorlagenbereich::Hintergrund);
    }
}

TEST(DrucklayoutVorschau, ForeignClipboardTextIsRefusedWithTheMessageOfThePaste) {
    Dialoge::Dialoge dialoge(nullptr);
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), nullptr, &dialoge);
    d.vm.StrukturAufbauen();
    // Script and request count are noted before the paste, since a refused paste must change
    // neither.
    const auto vorher = d.vm.skript(Vorlagenbereich::Kopf)->Skript();
    const auto anfragen = d.vm.vorschauanfragen();
    QGuiApplication::clipboard()->setText(QStringLiteral("Einkaufsliste: Milch, Brot"));
    ASSERT_TRUE(fertig(d.vm.Einfuegen()));

    Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument leer;
    // The expected message is produced by the library itself, by pasting the same text into an
    // empty document. The test then need not repeat the wording.
    const auto verweigert =
        Velmora::PrintDesigner::Core::LayoutZwischenablage::Einfuegen(leer, "", "Einkaufsliste: Milch, Brot");
    ASSERT_FALSE(verweigert.Erfolg);
    EXPECT_EQ(d.vm.hinweisText().toStdString(), verweigert.Meldung);
    EXPECT_EQ(d.vm.skript(Vorlagenbereich::Kopf)->Skript(), vorher);
    EXPECT_EQ(d.vm.vorschauanfragen(), anfragen);
    EXPECT_FALSE(d.vm.hatFehler());
}

// ---- saving ---------------------------------------------------------------------------------------------

/// Counts the layouts a save writes whole, and holds the writes a test names.
struct Ablageprobe {
    std::mutex m;
    std::condition_variable cv;
    // Whole copies in the order the writes arrived; the first one has number 1.
    std::vector<Drucklayout> geschrieben;
    // Has no setter. A test assigns it before the save starts, when no worker reads it yet.
    std::set<int> zuHalten;
    bool alleFrei = false;

    // Works like the render probe: the function shares ownership of the probe, so a held write can
    // outlast the test's own pointer. Clearing the standard flag of other layouts does not pass
    // through here.
    static DrucklayoutViewModel::Ablage Fuer(const std::shared_ptr<Ablageprobe>& probe) {
        return [probe](const Kern::Datenbank::Datenbank& db, const Drucklayout& layout) {
            {
                std::unique_lock sperre(probe->m);
                // Logged before the database is called, so a write that then fails counts too.
                probe->geschrieben.push_back(layout);
                const int nummer = static_cast<int>(probe->geschrieben.size());
                probe->cv.notify_all();
                probe->cv.wait(sperre, [&] { return probe->alleFrei || !probe->zuHalten.contains(nummer); });
            }
            // Runs without the lock, and an exception from the database goes on to the view
            // model's save.
            return db.Drucklayouts().Speichern(layout, {});
        };
    }
    int anzahl() {
        std::lock_guard sperre(m);
        return static_cast<int>(geschrieben.size());
    }
    void allesFreigeben() {
        std::lock_guard sperre(m);
        alleFrei = true;
        cv.notify_all();
    }
};

/// A designer with a practice database of its own and its store writes counted.
struct Speicherdesigner {
    // The order of the members matters: the access creates the database, the database goes into
    // the environment, and the designer is built on that. Destruction runs backwards, so the spy
    // goes first and the designer is gone before the database it uses.
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe{{}, db};
    std::shared_ptr<Ablageprobe> ablage = std::make_shared<Ablageprobe>();
    std::optional<Vorschaudesigner> d;
    std::unique_ptr<QSignalSpy> geschlossen;

    explicit Speicherdesigner(std::optional<Drucklayout> layout = std::nullopt) {
        d.emplace(std::move(layout), probe.umgebung);
        d->vm.AblageSetzen(Ablageprobe::Fuer(ablage));
        // The signal carries a bool: the tests expect true after a successful save and false after
        // a cancel.
        geschlossen = std::make_unique<QSignalSpy>(&d->vm, &ViewModels::DialogViewModel::schliessen);
    }
    // Lets a held write go before the members are destroyed, so a test that ends early leaves no
    // worker waiting.
    ~Speicherdesigner() { ablage->allesFreigeben(); }
    DrucklayoutViewModel& vm() { return d->vm; }
    // Writes straight to the database past the probe, so records stored as preparation do not add
    // to anzahl(). The returned record carries its Id.
    Drucklayout speichern(Drucklayout layout) { return db->Drucklayouts().Speichern(layout, {}); }
    // Saves through the view model and waits for the end. Success has to be read from the error
    // text and the close signal.
    bool sichern() { return fertig(vm().Speichern()); }
};

const QString NameFehlt = QStringLiteral("Bitte der Vorlage einen Namen geben, z. B. „Rezept A5“.");
const QString KeineDatenbank = QStringLiteral("Dieser Arbeitsplatz ist nicht mit der Datenbank der Praxis "
                                              "verbunden. Bitte unter Einstellungen einrichten.");

TEST(DrucklayoutVorschau, SavingChecksTheNameFirstThenTheDatabase) {
    Probeumgebung ohne;
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), ohne.umgebung);
    // Starts in another area on purpose, so the switch to the page settings below is visible.
    d.vm.setBereich(Vorlagenbereich::Fuss);
    d.vm.setName(QStringLiteral("  \t "));
    ASSERT_TRUE(fertig(d.vm.Speichern()));
    EXPECT_EQ(d.vm.fehlerText(), NameFehlt);
    EXPECT_EQ(d.vm.bereich(), Vorlagenbereich::Seite) << "where the name field is";
    EXPECT_FALSE(d.vm.speichert());

    // With a valid name the first check passes and the missing database is reported instead. The
    // spy is attached before this attempt, so it would see the flag go up even if it came down
    // again at once.
    d.vm.setName(QStringLiteral("Rezept A5"));
    QSignalSpy speichert(&d.vm, &DrucklayoutViewModel::speichertChanged);
    ASSERT_TRUE(fertig(d.vm.Speichern()));
    EXPECT_EQ(d.vm.fehlerText(), KeineDatenbank);
    EXPECT_EQ(speichert.count(), 0) << "a save that fails a check never sets Speichert";
    EXPECT_FALSE(d.vm.hatHinweis()) << "saving writes only the dialog's error";
}

TEST(DrucklayoutVorschau, ADatabaseThatCannotBeOpenedFailsTheSaveWithTheSaveMessage) {
    Kern::Einstellungen::DatenbankZugang kaputt;
    kaputt.Server = "kein host!";
    Probeumgebung probe(MitZugang(kaputt));
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), probe.umgebung);
    // An access is configured, so the save gets past the message about a workplace that is not
    // connected and fails when it opens the database.
    ASSERT_TRUE(fertig(d.vm.Speichern()));
    EXPECT_TRUE(d.vm.fehlerText().startsWith("Die Vorlage ließ sich nicht speichern ("))
        << d.vm.fehlerText().toStdString();
    EXPECT_TRUE(d.vm.fehlerText().endsWith("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
    EXPECT_FALSE(d.vm.speichert());
}

TEST(DrucklayoutVorschau, AScriptThatBreaksTheLayoutRulesIsNamedAndNothingIsStored) {
    ORDAVIN_BRAUCHT_MONGO();
    auto layout = MitKopf(Datei("designer-beispiel.json"));
    layout.Fuss = Datei("regelwidrig.json");
    Speicherdesigner s(layout);
    // Taken from Aktuell and not from the fixture, because the designer normalises scripts and the
    // test has to judge the text a save would use.
    const auto fuss = s.vm().Aktuell().Fuss;
    ASSERT_TRUE(fuss);
    const auto pruefung = Velmora::PrintDesigner::Core::Dsl::LayoutScriptRules::Validate(
        Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(*fuss));
    ASSERT_FALSE(pruefung.IsValid()) << "the fixture survives the designer's normalising";
    ASSERT_TRUE(s.sichern());
    // The sentence names the area and quotes the first issue the rules report, so the expected
    // text is built from the same validation.
    EXPECT_EQ(s.vm().fehlerText().toStdString(),
              "Der Fuß ist so nicht druckbar: " + pruefung.Issues.front().Message +
                  " Bitte den Aufbau prüfen.");
    // Checked at three points: no write began, the database is empty and the dialog did not ask to
    // close.
    EXPECT_EQ(s.ablage->anzahl(), 0);
    EXPECT_TRUE(s.db->Drucklayouts().Alle({}).empty());
    EXPECT_EQ(s.geschlossen->count(), 0);
}

TEST(DrucklayoutVorschau, AStandardSaveClearsTheOtherStandardsAndANonStandardSaveTouchesNoOther) {
    ORDAVIN_BRAUCHT_MONGO();
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "standard" : "not standard");
        Speicherdesigner s;
        auto a = MitKopf(std::nullopt, "A");
        // Without an Id each of the three becomes a record of its own; with the shared "layout-1"
        // they would replace one another.
        a.Id.reset();
        a.Standard = true;
        // Two layouts are standard at once, so the test shows that a save clears every other flag
        // and not just the first it meets.
        auto b = a;
        b.Name = "B";
        auto c = a;
        c.Name = "C";
        c.Standard = false;
        a = s.speichern(a);
        b = s.speichern(b);
        // The stored versions are kept because C is later compared as a whole, Id included.
        c = s.speichern(c);

        s.vm().setName(QStringLiteral("  Rezept neu "));
        s.vm().setStandard(standard);
        ASSERT_TRUE(s.sichern());
        EXPECT_FALSE(s.vm().hatFehler()) << s.vm().fehlerText().toStdString();
        ASSERT_EQ(s.geschlossen->count(), 1);
        EXPECT_EQ(s.geschlossen->at(0).at(0).toBool(), true);
        EXPECT_FALSE(s.vm().speichert());

        std::map<std::string, Drucklayout> nachName;
        for (const auto& l : s.db->Drucklayouts().Alle({}))
            nachName[l.Name] = l;
        // Three prepared layouts and the new one. A lost or doubled name would change the size or
        // the checks that follow.
        ASSERT_EQ(nachName.size(), 4u);
        EXPECT_EQ(nachName["Rezept neu"].Standard, standard) << "stored with the name trimmed";
        // Covers both rounds: saving a standard leaves A and B without the flag, saving a
        // non-standard leaves both with it.
        EXPECT_EQ(nachName["A"].Standard, !standard);
        EXPECT_EQ(nachName["B"].Standard, !standard);
        // C had no flag to lose, so it must be unchanged in both rounds.
        EXPECT_EQ(nachName["C"], c);
        // The layout itself is the one record written whole; the others lose only their flag.
        EXPECT_EQ(s.ablage->anzahl(), 1);
    }
}

TEST(DrucklayoutVorschau, AFailedStoreKeepsTheDialogOpenAndCancelWorksAgain) {
    // A database object is present, so the save passes its first checks and fails while it is
    // running.
    Probeumgebung probe({}, GeschlosseneDatenbank());
    Vorschaudesigner d(MitKopf(Datei("designer-beispiel.json")), probe.umgebung);
    QSignalSpy geschlossen(&d.vm, &ViewModels::DialogViewModel::schliessen);
    d.vm.speichernCommand()->execute();
    // Checked directly after execute, with no wait, so the flag has to be set before the command
    // returns.
    EXPECT_TRUE(d.vm.speichert());
    EXPECT_FALSE(d.vm.darfSchliessen());
    ASSERT_TRUE(warten([&] { return !d.vm.speichernCommand()->running(); }));
    EXPECT_TRUE(d.vm.fehlerText().startsWith("Die Vorlage ließ sich nicht speichern ("))
        << d.vm.fehlerText().toStdString();
    EXPECT_TRUE(d.vm.fehlerText().endsWith("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
    // The fixed text before and after the cause has 39 + 60 = 99 characters, so more than 110
    // means a cause of at least 12 characters.
    EXPECT_GT(d.vm.fehlerText().size(), 110) << "the cause stands in the brackets";
    EXPECT_FALSE(d.vm.speichert());
    EXPECT_TRUE(d.vm.darfSchliessen());
    EXPECT_EQ(geschlossen.count(), 0);
    // The failed save released the dialog, so cancel closes it now and reports false.
    d.vm.abbrechenCommand()->execute();
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_EQ(geschlossen.at(0).at(0).toBool(), false);
}

TEST(DrucklayoutVorschau, ARetryAfterAFailureWhileClearingTheFlagsReplacesTheStoredLayout) {
    ORDAVIN_BRAUCHT_MONGO();
    Speicherdesigner s;
    auto alt = MitKopf(std::nullopt, "Alt");
    alt.Id.reset();
    alt.Standard = true;
    // The rule set next accepts a document that is not named Alt or that has standard set to true.
    // Neu passes by its name, while Alt without its flag meets neither condition and is refused.
    s.speichern(alt);
    // The new layout is stored; clearing the old one's flag is refused.
    if (!s.test.Pruefregel("drucklayouts", R"({"$or": [{"name": {"$ne": "Alt"}}, {"standard": true}]})"))
        GTEST_SKIP() << "the test server has no collection validators";
    s.vm().setName(QStringLiteral("Neu"));
    s.vm().setStandard(true);
    ASSERT_TRUE(s.sichern());
    EXPECT_TRUE(s.vm().fehlerText().startsWith("Die Vorlage ließ sich nicht speichern ("))
        << s.vm().fehlerText().toStdString();
    EXPECT_TRUE(s.vm().fehlerText().endsWith("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
    EXPECT_EQ(s.geschlossen->count(), 0);
    EXPECT_FALSE(s.vm().speichert());
    // The new layout was stored before the failure. Holding its Id makes the retry replace that
    // record; without it a second Neu would be added.
    EXPECT_TRUE(s.vm().ausgangslayout().Id) << "the designer now copies from the stored record";

    // An empty rule accepts every document, so the flag of Alt can now be cleared.
    ASSERT_TRUE(s.test.Pruefregel("drucklayouts", "{}"));
    ASSERT_TRUE(s.sichern());
    EXPECT_FALSE(s.vm().hatFehler()) << s.vm().fehlerText().toStdString();
    EXPECT_EQ(s.geschlossen->count(), 1);
    const auto alle = s.db->Drucklayouts().Alle({});
    ASSERT_EQ(alle.size(), 2u) << "exactly one document for the new layout";
    for (const auto& l : alle)
        EXPECT_EQ(l.Standard, l.Name == "Neu") << l.Name;
    // The Id held by the designer belongs to exactly one stored record, so the retry wrote to the
    // record of the first attempt.
    EXPECT_EQ(std::ranges::count(alle, s.vm().ausgangslayout().Id, &Drucklayout::Id), 1);
}

TEST(DrucklayoutVorschau, WhileASaveRunsNeitherCancelNorTheWindowCloses) {
    ORDAVIN_BRAUCHT_MONGO();
    Speicherdesigner s(MitKopf(Datei("designer-beispiel.json")));
    // Set before the command starts, so the first write is certain to be held.
    s.ablage->zuHalten = {1};
    QSignalSpy darf(&s.vm(), &ViewModels::DialogViewModel::darfSchliessenChanged);
    s.vm().speichernCommand()->execute();
    // Once the write is logged it stays held, so the save is surely still running during the
    // checks that follow.
    ASSERT_TRUE(warten([&] { return s.ablage->anzahl() == 1; }));
    EXPECT_TRUE(s.vm().speichert());
    EXPECT_FALSE(s.vm().darfSchliessen());
    EXPECT_EQ(darf.count(), 1);
    s.vm().abbrechenCommand()->execute();
    // Lets a queued close request arrive, so that the count of 0 shows cancel was refused and not
    // merely late.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.geschlossen->count(), 0);

    s.ablage->allesFreigeben();
    ASSERT_TRUE(warten([&] { return !s.vm().speichernCommand()->running(); }));
    EXPECT_FALSE(s.vm().hatFehler()) << s.vm().fehlerText().toStdString();
    ASSERT_EQ(s.geschlossen->count(), 1);
    EXPECT_EQ(s.geschlossen->at(0).at(0).toBool(), true);
    EXPECT_TRUE(s.vm().darfSchliessen());
    // One change when the save began and one when it ended.
    EXPECT_EQ(darf.count(), 2);
    const auto alle = s.db->Drucklayouts().Alle({});
    ASSERT_EQ(alle.size(), 1u);
    EXPECT_EQ(alle[0].Id, "layout-1") << "a stored layout replaces its own document";
}

} // namespace
