/*
 * Tests the update service from its first status through checking and downloading to applying. A
 * test first sets the manager's answers, the clock or the stored UpdateZustand, then triggers a
 * step and compares status, log lines and recorded manager calls. Most steps are called directly
 * on the test's thread, so their result can be read straight afterwards; where the service's own
 * loop runs, the test has to wait for it.
 */
#include "Startumgebung.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/UpdateDienst.h>
#include <Velmora.Selbstupdate/UpdateSignaturException.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class Dienst : public Startumgebung {
protected:
    /// Starts the program (no update pending) and creates the service with a recorder of its statuses.
    UpdateDienst& Erzeugen() {
        // The start has to come first: it configures the self-update and leaves behind the status
        // that a new service reports.
        Starten();
        // A second call in the same test replaces the service, while `statuswechsel` keeps the
        // changes recorded so far.
        dienst = std::make_unique<UpdateDienst>();
        dienst->StatusGeaendert.Abonnieren([this](const UpdateStatus& status) {
            // Changes can arrive from the service's loop thread while the test reads the list.
            std::lock_guard sperre(statusSperre);
            statuswechsel.push_back(status);
        });
        return *dienst;
    }

    std::vector<UpdateStatusArt> Arten() {
        std::lock_guard sperre(statusSperre);
        std::vector<UpdateStatusArt> arten;
        for (const auto& status : statuswechsel)
            arten.push_back(status.Art);
        return arten;
    }

    void Pruefen(bool vomBenutzer = false) { dienst->Pruefen(vomBenutzer, {}); }

    /// Tonight at 22:00 local time, idle since an hour.
    void NachtsUndRuhig() {
        // 19:00 UTC is 21:00 local. A job begun and ended at that moment marks the last activity,
        // and the hour added next makes it 22:00 with one idle hour. Moving the clock first would
        // leave no idle time.
        uhr->Stelle(Zeitpunkt(2024, 5, 1, 19, 0, 0));
        Aktivitaet::Beginne()->Dispose();
        uhr->Vor(1h);
    }

    std::mutex statusSperre;
    std::vector<UpdateStatus> statuswechsel;
    // Last, so that its loop has ended before what its receivers touch goes.
    std::unique_ptr<UpdateDienst> dienst;
};

} // namespace

TEST_F(Dienst, ReportsWhatTheStartLeftOrTheInstalledVersion) {
    EXPECT_EQ(Erzeugen().Status(), (UpdateStatus{UpdateStatusArt::Aktuell, "Version 1.0.0.", "1.0.0"}));

    // The state says 1.1.0 was applied, yet the manager still runs 1.0.0, so the next start must
    // conclude that applying failed.
    UpdateZustand z;
    z.Eingespielt = "1.1.0";
    Vorbereiten(z);
    EXPECT_EQ(Erzeugen().Status().Art, UpdateStatusArt::Fehler)
        << "the start status of a failed apply comes first";
}

TEST_F(Dienst, AnInactiveServiceReportsThatTheProgramDoesNotUpdateItself) {
    // Without an installation the service has no current version, hence the missing version in the
    // expected status.
    manager->Installiert(std::nullopt);
    const auto text =
        "Diese Installation aktualisiert sich nicht selbst. Bitte einmalig das aktuelle Setup des Probe "
        "ausführen - danach kommen Updates automatisch.";
    EXPECT_EQ(Erzeugen().Status(), (UpdateStatus{UpdateStatusArt::NichtInstalliert, text, std::nullopt}));
    EXPECT_FALSE(UpdateDienst::Aktiv());

    // Switched off, the start stores no options, so the text names no product.
    Selbstaktualisierung::Zuruecksetzen();
    Umgebung aus("VELMORA_SELBSTUPDATE", "AUS");
    manager->Installiert("1.0.0");
    EXPECT_EQ(Erzeugen().Status().Text,
              "Diese Installation aktualisiert sich nicht selbst. Bitte einmalig das "
              "aktuelle Setup des Agenten ausführen - danach kommen Updates automatisch.");
    dienst->Starten();
    EXPECT_TRUE(dienst->Stoppen(std::chrono::seconds(10))) << "an inactive service's loop ends at once";
}

TEST_F(Dienst, ChecksFirstAfterFiveToSixtyMinutesThenEverySixHoursOrSoonerAfterAFailure) {
    // The test clock moves only when it is set or waited on, so the difference to the planned
    // check is the delay the service chose.
    const auto start = uhr->JetztUtc();
    auto& d = Erzeugen();
    EXPECT_GE(d.NaechstePruefungUtc() - start, 5min);
    EXPECT_LE(d.NaechstePruefungUtc() - start, 60min);

    // Durchlauf is a single pass of the loop, run here without its thread.
    d.Durchlauf({});
    EXPECT_EQ(manager->Pruefungen(), 0) << "not due yet";

    EXPECT_EQ(Gespeichert().OffeneStarts, 1);
    // At least five minutes after the start, so the same pass makes the check and also counts the
    // start as successful.
    uhr->Stelle(d.NaechstePruefungUtc());
    const auto beginn = uhr->JetztUtc();
    d.Durchlauf({});
    EXPECT_EQ(manager->Pruefungen(), 1);
    EXPECT_EQ(Gespeichert().OffeneStarts, 0) << "after three minutes the start counts as successful";
    EXPECT_GE(d.NaechstePruefungUtc() - beginn, 6h);
    EXPECT_LE(d.NaechstePruefungUtc() - beginn, 6h + 30min);

    // The failure comes from the check itself; the service must catch it and plan the next attempt
    // much sooner than six hours ahead.
    manager->Pruefung([](std::stop_token) -> std::optional<Paket::ReleaseEntry> {
        throw Paket::HttpError("weg", Paket::HttpError::Kind::Transport);
    });
    // The clock still stands where the last check ended, so without the request this pass would
    // find nothing due.
    d.JetztPruefen();
    d.Durchlauf({});
    EXPECT_EQ(manager->Pruefungen(), 2) << "a request checks at once";
    EXPECT_GE(d.NaechstePruefungUtc() - uhr->JetztUtc(), 30min);
    EXPECT_LE(d.NaechstePruefungUtc() - uhr->JetztUtc(), 40min);
}

TEST_F(Dienst, DownloadsANewVersionOnceAndThenReportsItReady) {
    auto& d = Erzeugen();
    manager->Angebot(Eintrag("1.1.0"));
    // Status changes are raised during the call, so the whole sequence is recorded when it
    // returns.
    Pruefen(true);
    EXPECT_EQ(Arten(),
              (std::vector{UpdateStatusArt::Suche, UpdateStatusArt::Laedt, UpdateStatusArt::Bereit}));
    EXPECT_EQ(d.Status().Text,
              "Update auf Version 1.1.0 ist bereit und wird abends, beim nächsten Start oder mit "
              "„Jetzt aktualisieren“ eingespielt.");

    // The manager still offers 1.1.0, and the package is already waiting. Geladen records each
    // attempt, so one entry proves there was no second download.
    Pruefen(true);
    EXPECT_EQ(manager->Geladen().size(), 1u) << "the waiting update of the same version is not loaded again";
    EXPECT_EQ(d.Status().Art, UpdateStatusArt::Bereit);
}

TEST_F(Dienst, APendingUpdateTheListNoLongerOffersIsDeletedAndTheProgramIsCurrent) {
    auto& d = Erzeugen();
    // Makes the stored list look freshly read and without 1.1.0. Since no answer is set on the
    // manager, the check offers nothing either, and the waiting package counts as withdrawn.
    Selbstaktualisierung::Aendere([&](UpdateZustand& s) {
        s.FeedGelesenUtc = uhr->JetztUtc();
        s.FeedVersionen = {"1.0.0"};
    });
    manager->Wartend(Eintrag("1.1.0"));
    Pruefen();
    EXPECT_FALSE(fs::exists(Pakete() / Eintrag("1.1.0").FileName));
    EXPECT_EQ(d.Status(),
              (UpdateStatus{UpdateStatusArt::Aktuell, "Sie haben die aktuelle Version 1.0.0.", "1.0.0"}));
}

TEST_F(Dienst, ExplainsFailuresByTheirKind) {
    const auto netz =
        "Neue Versionen konnten nicht abgefragt oder geladen werden - updates.example ist nicht "
        "erreichbar. Der Agent arbeitet normal weiter und versucht es später erneut.";
    // Each case gives the error thrown by the download, the base address from the environment, the
    // text for the user and the expected log line. The text names the host of the address in use;
    // "kein-url" has no host, so it speaks of the update server in general.
    const struct {
        const char* name;
        std::exception_ptr fehler;
        std::optional<std::string> basis;
        std::string text;
        std::string protokoll;
    } faelle[] = {
        {"keine Verbindung",
         std::make_exception_ptr(Paket::HttpError("weg", Paket::HttpError::Kind::Transport)), std::nullopt,
         netz, "Update-Prüfung fehlgeschlagen"},
        {"Zeitüberschreitung",
         std::make_exception_ptr(Paket::HttpError("zu lang", Paket::HttpError::Kind::Timeout)), std::nullopt,
         netz, "Update-Prüfung fehlgeschlagen"},
        {"Abbruch", std::make_exception_ptr(Velmora::Core::OperationCanceled()), std::nullopt, netz,
         "Update-Prüfung fehlgeschlagen"},
        {"keine absolute Basis",
         std::make_exception_ptr(Paket::HttpError("weg", Paket::HttpError::Kind::Transport)), "kein-url",
         "Neue Versionen konnten nicht abgefragt oder geladen werden - der Update-Server ist nicht "
         "erreichbar. Der "
         "Agent arbeitet normal weiter und versucht es später erneut.",
         "Update-Prüfung fehlgeschlagen"},
        {"Platte voll",
         std::make_exception_ptr(
             fs::filesystem_error("voll", std::make_error_code(std::errc::no_space_on_device))),
         std::nullopt,
         "Das Update konnte auf diesem Rechner nicht gespeichert werden (Speicherplatz oder Zugriffsrechte). "
         "Der "
         "Agent arbeitet normal weiter und versucht es später erneut.",
         "Update-Prüfung fehlgeschlagen"},
        {"sonst etwas", std::make_exception_ptr(std::runtime_error("kaputt")), std::nullopt,
         "Die Suche nach Updates ist fehlgeschlagen. Der Agent arbeitet normal weiter und versucht es später "
         "erneut; "
         "Einzelheiten stehen im Protokoll.",
         "Update-Prüfung fehlgeschlagen"},
        {"beschädigtes Paket", std::make_exception_ptr(Paket::ChecksumMismatch("falsch")), std::nullopt,
         "Das Update kam beschädigt an und wird beim nächsten Versuch neu geladen.",
         "Prüfsumme des Update-Pakets falsch"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto& d = Erzeugen();
        // Hides the fixture's member of the same name and lasts for one case; its destructor takes
        // the variable back out before the next.
        Umgebung basis("VELMORA_UPDATE_BASIS", fall.basis);
        // A version must be on offer, because the error is set on the download and not on the
        // check.
        manager->Angebot(Eintrag("1.1.0"));
        manager->LadeFehler(fall.fehler);
        Pruefen();
        EXPECT_EQ(d.Status(), (UpdateStatus{UpdateStatusArt::Fehler, fall.text, "1.0.0"}));
        EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, fall.protokoll), 1u);
        // A fresh collector lets the next case expect exactly one line again. The next Erzeugen
        // passes the new collector's function to the configuration.
        protokoll = Protokollsammler();
        // The reset drops the fixture's binding along with the state of this case, so the manager
        // has to be bound again before the next start.
        Selbstaktualisierung::Zuruecksetzen();
        Selbstaktualisierung::Anbinden({[this](auto, auto) { return manager; }, [](int) {}, [] {}});
    }
}

TEST_F(Dienst, ARefusedListIsShownMildlyTheFirstTimeInARowAndPlainlyFromTheSecond) {
    auto& d = Erzeugen();
    bool abgelehnt = true;
    // Holds `abgelehnt` by reference, so the test switches between a refused and an accepted list
    // by changing the variable.
    manager->Pruefung([&](std::stop_token) -> std::optional<Paket::ReleaseEntry> {
        if (abgelehnt)
            throw UpdateSignaturException("Die Signatur der Update-Liste ist ungültig.");
        return std::nullopt;
    });
    const auto mild =
        "Die Update-Liste ließ sich gerade nicht bestätigen - vermutlich wird eine neue Version "
        "bereitgestellt. Der Agent arbeitet normal weiter und prüft in einer halben Stunde erneut.";
    const auto deutlich =
        "Die Signatur der Update-Liste ist ungültig. Der Agent arbeitet mit Version 1.0.0 weiter. "
        "Bleibt diese Meldung, bitte den Support informieren.";

    // The sequence is refused, refused, accepted, refused. The count of refusals in a row runs 1,
    // 2, 0, 1, which gives the mild text, the plain one and the mild one again.
    Pruefen();
    EXPECT_EQ(d.Status().Text, mild);
    Pruefen();
    EXPECT_EQ(d.Status().Text, deutlich);
    abgelehnt = false;
    Pruefen();
    abgelehnt = true;
    Pruefen();
    EXPECT_EQ(d.Status().Text, mild) << "a good list in between starts the count anew";

    // The two mild refusals are logged as warnings and the plain one as an error, so the level
    // follows the same count as the text.
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, "Die Signatur der Update-Liste ist ungültig."), 2u);
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Fehler, "Die Signatur der Update-Liste ist ungültig."), 1u);
}

TEST_F(Dienst, AppliesAutomaticallyOnlyAtNightWhenIdleAndThenEndsTheProgram) {
    auto& d = Erzeugen();
    manager->Wartend(Eintrag("1.1.0"));
    uhr->Stelle(Zeitpunkt(2024, 5, 1, 17, 59, 0)); // 19:59 local
    d.EinspielenWennErlaubt({});
    EXPECT_TRUE(manager->Eingespielt().empty());

    // Now the hour and the idle time both allow applying; nothing has been requested by the user.
    NachtsUndRuhig();
    d.EinspielenWennErlaubt({});
    ASSERT_EQ(manager->Eingespielt().size(), 1u);
    EXPECT_EQ(beendet, std::vector<int>{0});
    EXPECT_TRUE(Aktivitaet::Gesperrt()) << "no new job may begin while the program ends";
    // The bound exit handler only records its code and the process goes on, which is just the case
    // the watchdog is for. It acts on another thread, so the test waits for it.
    EXPECT_TRUE(WarteBis([&] { return hartBeendet == 1; }))
        << "the watchdog ends a program that does not end";
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, "Beenden für das Update hängt"), 1u);
}

TEST_F(Dienst, TheShutdownCallbackEndsTheProgramInsteadWhenItIsSet) {
    auto& d = Erzeugen();
    int abgeschaltet = 0;
    d.SetzeAbschaltvorgang([&] { ++abgeschaltet; });
    manager->Wartend(Eintrag("1.1.0"));
    // Only notes the request; the next EinspielenWennErlaubt carries it out. At 12:00 local the
    // automatic way would not apply anything.
    d.JetztEinspielen();
    d.EinspielenWennErlaubt({});
    EXPECT_EQ(abgeschaltet, 1);
    EXPECT_TRUE(beendet.empty());
    // The request is used up once the apply has begun and must not trigger another.
    EXPECT_FALSE(d.EinspielenAngefordert());
}

TEST_F(Dienst, ApplyingNowIgnoresTheDayBlockButWaitsForARunningJob) {
    auto& d = Erzeugen();
    // Evening and idle, so the remembered failure is the only thing left that can hold the update
    // back.
    NachtsUndRuhig();
    manager->Wartend(Eintrag("1.1.0"));
    Selbstaktualisierung::MerkeFehlschlag("1.1.0");
    d.EinspielenWennErlaubt({});
    EXPECT_TRUE(manager->Eingespielt().empty()) << "blocked for automatic applying";

    // The job counts as running for as long as this handle is held.
    auto job = Aktivitaet::Beginne();
    d.JetztEinspielen();
    d.EinspielenWennErlaubt({});
    EXPECT_EQ(
        d.Status(),
        (UpdateStatus{UpdateStatusArt::Wartet,
                      "Das Update wird eingespielt, sobald der laufende Auftrag fertig ist.", "1.1.0"}));
    EXPECT_TRUE(manager->Eingespielt().empty());

    // Ends the job. The request from before is still open, so the next pass applies without a
    // second JetztEinspielen.
    job.reset();
    d.EinspielenWennErlaubt({});
    EXPECT_EQ(manager->Eingespielt().size(), 1u);
}

TEST_F(Dienst, AVersionRecalledBeforeApplyingIsDroppedAndAFailedApplyUnlocksAgain) {
    auto& d = Erzeugen();
    manager->Wartend(Eintrag("1.1.0"));
    // The list was read just now and no longer names the waiting 1.1.0, which is what marks it as
    // recalled.
    Selbstaktualisierung::Aendere([&](UpdateZustand& z) {
        z.FeedGelesenUtc = uhr->JetztUtc();
        z.FeedVersionen = {"1.0.0"};
    });
    d.JetztEinspielen();
    d.EinspielenWennErlaubt({});
    EXPECT_EQ(d.Status(),
              (UpdateStatus{UpdateStatusArt::Aktuell,
                            "Das Update auf Version 1.1.0 wurde zurückgezogen und wird nicht eingespielt.",
                            "1.0.0"}));
    // A request that stayed open would also apply to the next version that waits.
    EXPECT_FALSE(d.EinspielenAngefordert());

    manager->Wartend(Eintrag("1.0.5"));
    // The new waiting version must be in the list, or it would be dropped as recalled before the
    // apply is even tried.
    Selbstaktualisierung::Aendere([](UpdateZustand& z) { z.FeedVersionen = {"1.0.5"}; });
    manager->EinspielFehler(std::make_exception_ptr(Paket::PackageError("fehlt")));
    d.JetztEinspielen();
    d.EinspielenWennErlaubt({});
    EXPECT_EQ(d.Status().Text,
              "Das Update auf Version 1.0.5 ließ sich nicht starten. Der Agent arbeitet mit Version "
              "1.0.0 weiter und versucht es morgen erneut; „Jetzt aktualisieren“ versucht es sofort.");
    // Starting new jobs is locked for the apply. After a failure the program keeps running, so the
    // lock has to be released or no job could begin again.
    EXPECT_FALSE(Aktivitaet::Gesperrt());
    EXPECT_TRUE(beendet.empty());
}

TEST_F(Dienst, ABlockedVersionIsReportedWithTheTimeItIsTriedAgain) {
    auto& d = Erzeugen();
    // The block lasts a day from this moment: 01.05., 12:00 local leads to "02.05., 12:00 Uhr" in
    // the text.
    Selbstaktualisierung::MerkeFehlschlag("1.1.0"); // 10:00 UTC, 12:00 local
    manager->Angebot(Eintrag("1.1.0"));
    Pruefen();
    EXPECT_EQ(d.Status().Text,
              "Das Update auf Version 1.1.0 ließ sich zuletzt nicht einspielen. Der Agent arbeitet mit "
              "Version 1.0.0 weiter und versucht es ab 02.05., 12:00 Uhr erneut; „Jetzt aktualisieren“ "
              "versucht es sofort. Bleibt diese Meldung, bitte den Support informieren.");
}

TEST_F(Dienst, AFailingStatusReceiverDoesNotStopTheService) {
    auto& d = Erzeugen();
    // Subscribed after the fixture's recorder and throws at every change. The check raises three
    // of them, hence three recorded kinds and three warnings.
    d.StatusGeaendert.Abonnieren([](const UpdateStatus&) { throw std::runtime_error("Anzeige weg"); });
    manager->Angebot(Eintrag("1.1.0"));
    Pruefen(true);
    EXPECT_EQ(d.Status().Art, UpdateStatusArt::Bereit);
    EXPECT_EQ(Arten().size(), 3u) << "the other receivers still hear every change";
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, "Update-Status konnte nicht angezeigt werden"), 3u);
}

TEST_F(Dienst, TheLoopWakesOnRequestAndStopsWhenAsked) {
    auto& d = Erzeugen();
    manager->Angebot(Eintrag("1.1.0"));
    // Here the service's own thread does the work. The request wakes it, and the status is polled
    // because the check ends at no fixed moment.
    d.Starten();
    d.JetztPruefen();
    EXPECT_TRUE(WarteBis([&] { return d.Status().Art == UpdateStatusArt::Bereit; }));
    // True means that the loop ended within the limit.
    EXPECT_TRUE(d.Stoppen(std::chrono::seconds(10)));
}
