/*
 * Runs the update loop of a running program: a pass clears the count of open starts once the run
 * has lasted, checks the release list when due or asked, then tries to apply what is pending.
 * Other threads leave requests in two atomic flags and wake the loop, or read the status and the
 * next check time under one mutex. Checking hands no package to applying; both ask the manager for
 * the pending one, so an earlier download is found too. A failed check ends in a status text, a
 * log line and an earlier next check, and the loop goes on.
 */
#include "UpdateDienst.h"

#include "Aktivitaet.h"
#include "Ausnahmetext.h"
#include "Frist.h"
#include "Paket/PackageErrors.h"
#include "Paket/Url.h"
#include "Selbstaktualisierung.h"
#include "Uhr.h"
#include "UpdateRegel.h"
#include "UpdateSignaturException.h"
#include "Zeittext.h"
#include "Zeitueberschreitung.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/ThreadPool.h>
#include <filesystem>
#include <future>
#include <ios>
#include <system_error>

namespace Velmora::Selbstupdate {
namespace {

using namespace std::chrono_literals;
using Paket::SemanticVersion;

constexpr auto Pruefgrenze = 2min;

std::optional<std::string> Normalisiert(const Paket::ReleaseEntry& eintrag) {
    return Paket::NormalizedVersion(eintrag.Version);
}

// Waits for the check on the pool for at most the limit, ending early when the service stops.
template <typename T> T Abwarten(std::future<T>& zukunft, std::stop_token stop) {
    // The steady clock keeps the limit independent of changes to the wall clock and of a clock set
    // through Uhr.
    const auto ende = std::chrono::steady_clock::now() + Pruefgrenze;
    // Waiting in slices of 200 ms lets a stop be noticed within about that time instead of after
    // the full limit.
    while (zukunft.wait_for(200ms) != std::future_status::ready) {
        if (stop.stop_requested())
            throw Velmora::Core::OperationCanceled();
        if (std::chrono::steady_clock::now() >= ende)
            throw Zeitueberschreitung("Die Suche nach Updates dauerte länger als 2 Minuten.");
    }
    // Rethrows here whatever the check threw on the pool thread, so the handlers in Pruefen see
    // the original exception.
    return zukunft.get();
}

// filesystem_error and ios_base::failure derive from system_error, so they are caught before it;
// otherwise its filter on four error codes would turn some of them away. Only the given exception
// is looked at, not the ones nested in it.
bool IstSpeicherfehler(const std::exception_ptr& ausnahme) {
    try {
        std::rethrow_exception(ausnahme);
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (const Velmora::Core::AtomicFileError&) {
        return true;
    } catch (const std::ios_base::failure&) {
        return true;
    } catch (const std::system_error& e) {
        return e.code() == std::errc::permission_denied || e.code() == std::errc::operation_not_permitted ||
               e.code() == std::errc::io_error || e.code() == std::errc::no_space_on_device;
    } catch (...) {
        return false;
    }
}

// Judges one exception without its nested ones. A cancellation counts as a network failure because
// Pruefen asks for a text only when the service itself is not stopping, so something else must
// have broken off the work.
bool IstNetzfehlerAllein(const std::exception_ptr& ausnahme) {
    try {
        std::rethrow_exception(ausnahme);
    } catch (const Paket::HttpError&) {
        return true;
    } catch (const Zeitueberschreitung&) {
        return true;
    } catch (const Velmora::Core::OperationCanceled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The random generator must be seeded before the body draws from it. A status left by the outcome
// check of the start-time step takes precedence over the plain version text, so the user learns
// how the last update went.
UpdateDienst::UpdateDienst() : zufall_(std::random_device{}()) {
    start_ = Jetzt();
    naechstePruefung_ = start_ + Zufall(5, 60);
    if (const auto startstatus = Selbstaktualisierung::Startstatus())
        status_ = *startstatus;
    else if (Aktiv())
        status_ = {UpdateStatusArt::Aktuell, "Version " + Installiert() + ".", Installiert()};
    else
        status_ = {UpdateStatusArt::NichtInstalliert, NichtInstalliertText(), std::nullopt};
}

// Stops the loop here, while the members it works on still exist; by the time the base destructor
// runs they are already destroyed.
UpdateDienst::~UpdateDienst() {
    Anhalten();
}

bool UpdateDienst::Aktiv() {
    const auto manager = Selbstaktualisierung::Manager();
    return manager && manager->IsInstalled() && !UpdateOptionen::Abgeschaltet();
}

std::string UpdateDienst::NichtInstalliertText() {
    const auto optionen = Selbstaktualisierung::Optionen();
    return "Diese Installation aktualisiert sich nicht selbst. Bitte einmalig das aktuelle Setup des " +
           (optionen ? optionen->Produktname : std::string("Agenten")) +
           " ausführen - danach kommen Updates automatisch.";
}

// The flag is set before the wake-up, so the woken loop finds the request.
void UpdateDienst::JetztPruefen() {
    pruefenAngefordert_ = true;
    weckruf_.Freigeben();
}

void UpdateDienst::JetztEinspielen() {
    einspielenAngefordert_ = true;
    pruefenAngefordert_ = true;
    weckruf_.Freigeben();
}

UpdateStatus UpdateDienst::Status() const {
    std::lock_guard sperre(sperre_);
    return status_;
}

void UpdateDienst::SetzeAbschaltvorgang(std::function<void()> abschaltvorgang) {
    std::lock_guard sperre(sperre_);
    abschaltvorgang_ = std::move(abschaltvorgang);
}

Velmora::Core::Instant UpdateDienst::NaechstePruefungUtc() const {
    std::lock_guard sperre(sperre_);
    return naechstePruefung_;
}

Velmora::Core::Instant UpdateDienst::Jetzt() const {
    return Uhr::Aktuell()->JetztUtc();
}

// Both ends are included, so Zufall(0, 30) can give 0 as well as 30 minutes. Once the loop runs,
// the generator is used only under the mutex.
std::chrono::minutes UpdateDienst::Zufall(int von, int bis) {
    return std::chrono::minutes(std::uniform_int_distribution<int>(von, bis)(zufall_));
}

std::string UpdateDienst::Installiert() const {
    const auto manager = Selbstaktualisierung::Manager();
    const auto version = manager ? manager->CurrentVersion() : std::nullopt;
    return version ? version->ToString() : std::string();
}

void UpdateDienst::Ausfuehren(std::stop_token stop) {
    // Tested once per run: a service that is inactive here ends its loop and does not look again
    // later.
    if (!Aktiv()) {
        Setze({UpdateStatusArt::NichtInstalliert, NichtInstalliertText(), std::nullopt});
        return;
    }
    while (!stop.stop_requested()) {
        try {
            Durchlauf(stop);
        } catch (const Velmora::Core::OperationCanceled&) {
            return;
        }
        // A request that is still open, for example because a job is running, shortens the pause
        // so that the update follows soon after the job ends.
        weckruf_.Warten(einspielenAngefordert_ ? 5s : 60s, stop);
    }
}

void UpdateDienst::Durchlauf(std::stop_token stop) {
    try {
        StabilitaetMelden();
        bool faellig;
        {
            std::lock_guard sperre(sperre_);
            faellig = Jetzt() >= naechstePruefung_;
        }
        if (pruefenAngefordert_ || faellig) {
            // The flag is cleared before the check, so a request arriving during the check stays
            // set and leads to another one in the next pass. A check that is merely due gives
            // false here and shows no search status.
            const bool gefragt = pruefenAngefordert_.exchange(false);
            {
                std::lock_guard sperre(sperre_);
                // Set before the check so that NachFehler can replace it with an earlier time. A
                // check begun at 10:00 puts the next one between 16:00 and 16:30; if it fails at
                // 10:01, that becomes 10:31 to 10:41.
                naechstePruefung_ = Jetzt() + 6h + Zufall(0, 30);
            }
            Pruefen(gefragt, stop);
        }
        EinspielenWennErlaubt(stop);
    } catch (const Velmora::Core::OperationCanceled&) {
        // Only a cancellation during a stop may leave the pass and end the loop; one from
        // elsewhere is logged like any other error, and the loop continues.
        if (stop.stop_requested())
            throw;
        Selbstaktualisierung::Melde(ProtokollEbene::Fehler, "Fehler im Update-Dienst",
                                    std::current_exception());
    } catch (...) {
        Selbstaktualisierung::Melde(ProtokollEbene::Fehler, "Fehler im Update-Dienst",
                                    std::current_exception());
    }
}

// Once the service has existed for 3 minutes, the start counts as good and the count of open
// starts goes back to zero, once per service object. Without stored options Aendere would not save
// the change, so the step waits for them.
void UpdateDienst::StabilitaetMelden() {
    if (stabilGemeldet_ || Jetzt() - start_ < 3min || !Selbstaktualisierung::Optionen())
        return;
    stabilGemeldet_ = true;
    Selbstaktualisierung::Aendere([](UpdateZustand& z) { z.OffeneStarts = 0; });
}

// Fetches the offer on the pool with a time limit, then takes one of three ways: an offer is
// downloaded unless already pending, a pending package without an offer is kept while still
// released, and otherwise the installed version is reported as current. Each handler calls
// NachFehler before it sets a status, except when the service is stopping.
void UpdateDienst::Pruefen(bool vomBenutzer, std::stop_token stop) {
    const auto installiert = Installiert();
    if (vomBenutzer)
        Setze({UpdateStatusArt::Suche, "Suche nach Updates …", installiert});
    try {
        const auto manager = Selbstaktualisierung::Manager();
        if (!manager)
            throw Paket::PackageError("Die Selbstaktualisierung ist nicht eingerichtet.");
        // The task holds its own reference to the manager, because it can go on running after
        // Abwarten has given up on it. It ignores the pool's token and follows the service's stop.
        auto pruefung = Velmora::Core::ThreadPool::Shared().Submit(
            [manager, stop](std::stop_token) { return manager->CheckForUpdates(stop); });
        const auto angebot = Abwarten(pruefung, stop);
        Selbstaktualisierung::FeedMerken();
        {
            std::lock_guard sperre(sperre_);
            signaturFehler_ = 0;
        }
        if (angebot) {
            const auto version = Normalisiert(*angebot).value_or(angebot->Version);
            const auto wartend = manager->PendingUpdate();
            // Versions are compared in normalized form, so two spellings of one version cause no
            // second download. A pending package whose version cannot be normalized counts as
            // different and is loaded anew.
            if (!wartend || Normalisiert(*wartend) != version) {
                Setze({UpdateStatusArt::Laedt, "Update auf Version " + version + " wird geladen …", version});
                Frist frist(45min, stop);
                manager->DownloadUpdate(*angebot, {}, frist.Token());
            }
            Setze(BereitOderGesperrt(version));
            return;
        }
        const auto wartend = manager->PendingUpdate();
        const auto wartendVersion = wartend ? SemanticVersion::Parse(wartend->Version) : std::nullopt;
        if (wartendVersion && Selbstaktualisierung::NochFreigegeben(*wartendVersion)) {
            Setze(BereitOderGesperrt(wartendVersion->ToString()));
            return;
        }
        // Reached when the pending package is no longer released or its version cannot be parsed.
        if (wartend)
            Selbstaktualisierung::Verwerfen(*wartend);
        Setze({UpdateStatusArt::Aktuell, "Sie haben die aktuelle Version " + installiert + ".", installiert});
        // Nothing is left to apply, so the request is dropped; left set, it would keep the loop
        // waking every 5 seconds and force a later update through.
        einspielenAngefordert_ = false;
    } catch (const Velmora::Core::OperationCanceled&) {
        if (stop.stop_requested())
            throw;
        NachFehler();
        Setze({UpdateStatusArt::Fehler, Fehlertext(std::current_exception()), installiert});
        Selbstaktualisierung::Melde(ProtokollEbene::Warnung, "Update-Prüfung fehlgeschlagen",
                                    std::current_exception());
    } catch (const UpdateSignaturException& fehler) {
        NachFehler();
        int vorher;
        {
            std::lock_guard sperre(sperre_);
            // Counts failures since the last successful check, and other errors in between do not
            // reset it. The first one gives the mild text and a warning, from the second on the
            // exception's own text and an error entry.
            vorher = signaturFehler_++;
        }
        const auto text = vorher == 0 ? std::string("Die Update-Liste ließ sich gerade nicht bestätigen - "
                                                    "vermutlich wird eine neue Version "
                                                    "bereitgestellt. Der Agent arbeitet normal weiter und "
                                                    "prüft in einer halben Stunde erneut.")
                                      : std::string(fehler.what()) + " Der Agent arbeitet mit Version " +
                                            installiert +
                                            " weiter. Bleibt diese Meldung, bitte den Support informieren.";
        Setze({UpdateStatusArt::Fehler, text, installiert});
        Selbstaktualisierung::Melde(vorher == 0 ? ProtokollEbene::Warnung : ProtokollEbene::Fehler,
                                    fehler.what(), fehler.nested_ptr());
    } catch (const Paket::ChecksumMismatch&) {
        NachFehler();
        Setze({UpdateStatusArt::Fehler,
               "Das Update kam beschädigt an und wird beim nächsten Versuch neu geladen.", installiert});
        Selbstaktualisierung::Melde(ProtokollEbene::Warnung, "Prüfsumme des Update-Pakets falsch",
                                    std::current_exception());
    } catch (...) {
        NachFehler();
        Setze({UpdateStatusArt::Fehler, Fehlertext(std::current_exception()), installiert});
        Selbstaktualisierung::Melde(ProtokollEbene::Warnung, "Update-Prüfung fehlgeschlagen",
                                    std::current_exception());
    }
}

// Keeps a request to apply only while a package is pending that can still be applied without a new
// check. The retry time counts from the failure, not from the start of the check.
void UpdateDienst::NachFehler() {
    const auto manager = Selbstaktualisierung::Manager();
    if (!manager || !manager->PendingUpdate())
        einspielenAngefordert_ = false;
    std::lock_guard sperre(sperre_);
    naechstePruefung_ = Jetzt() + 30min + Zufall(0, 10);
}

bool UpdateDienst::IstNetzfehler(const std::exception_ptr& ausnahme) {
    int tiefe = 0;
    // Follows the nested exceptions from the outside in, so a network error wrapped in another
    // exception is still recognised. The depth limit of 16 bounds the walk.
    for (auto aktuell = ausnahme; aktuell && tiefe < 16; aktuell = InnereAusnahme(aktuell), ++tiefe)
        if (IstNetzfehlerAllein(aktuell))
            return true;
    return false;
}

std::string UpdateDienst::Fehlertext(const std::exception_ptr& ausnahme) {
    // The network test comes first and wins when a storage error wraps a network error. The host
    // is named only when the feed base is an absolute URL; otherwise the general wording stays.
    if (IstNetzfehler(ausnahme)) {
        std::string host = "der Update-Server";
        if (const auto optionen = Selbstaktualisierung::Optionen()) {
            const auto basis = optionen->WirksameFeedBasis();
            if (Paket::IsAbsoluteUrl(basis))
                host = Paket::UrlHost(basis).value_or(host);
        }
        return "Neue Versionen konnten nicht abgefragt oder geladen werden - " + host +
               " ist nicht erreichbar. Der Agent arbeitet normal weiter und versucht es später erneut.";
    }
    if (IstSpeicherfehler(ausnahme))
        return "Das Update konnte auf diesem Rechner nicht gespeichert werden (Speicherplatz oder "
               "Zugriffsrechte). "
               "Der Agent arbeitet normal weiter und versucht es später erneut.";
    return "Die Suche nach Updates ist fehlgeschlagen. Der Agent arbeitet normal weiter und versucht es "
           "später "
           "erneut; Einzelheiten stehen im Protokoll.";
}

UpdateStatus UpdateDienst::BereitOderGesperrt(const std::string& version) const {
    const auto geparst = SemanticVersion::Parse(version);
    // A version that cannot be parsed has no block to look up and is reported as ready.
    if (const auto bis = geparst ? Selbstaktualisierung::GesperrtBis(*geparst) : std::nullopt)
        return {UpdateStatusArt::Fehler,
                "Das Update auf Version " + version +
                    " ließ sich zuletzt nicht einspielen. Der Agent arbeitet mit Version " + Installiert() +
                    " " + "weiter und versucht es ab " + Zeittext::TagUndUhrzeit(*bis) +
                    " Uhr erneut; „Jetzt aktualisieren“ versucht es sofort. Bleibt diese " +
                    "Meldung, bitte den Support informieren.",
                version};
    return Bereit(version);
}

UpdateStatus UpdateDienst::Bereit(const std::string& version) {
    return {
        UpdateStatusArt::Bereit,
        "Update auf Version " + version +
            " ist bereit und wird abends, beim nächsten Start oder mit „Jetzt aktualisieren“ eingespielt.",
        version};
}

UpdateStatus UpdateDienst::Wartet(const Paket::ReleaseEntry& wartend) {
    return {UpdateStatusArt::Wartet, "Das Update wird eingespielt, sobald der laufende Auftrag fertig ist.",
            Normalisiert(wartend).value_or(wartend.Version)};
}

// Goes from cheap local tests to costly ones: pending package, block, apply rule, then the age of
// the list, and only at the end the activity lock and the updater. Returning early leaves the
// package pending for a later pass.
void UpdateDienst::EinspielenWennErlaubt(std::stop_token) {
    const auto manager = Selbstaktualisierung::Manager();
    const auto wartend = manager ? manager->PendingUpdate() : std::nullopt;
    if (!wartend)
        return;
    const auto version = SemanticVersion::Parse(wartend->Version);
    if (!version)
        return;
    const bool angefordert = einspielenAngefordert_;
    // An explicit request skips the block, which holds back automatic attempts only.
    if (!angefordert && Selbstaktualisierung::AutomatischGesperrt(*version))
        return;

    const auto uhr = Uhr::Aktuell();
    const bool beschaeftigt = Aktivitaet::Beschaeftigt();
    if (!UpdateRegel::DarfEinspielen(uhr->JetztLokal(), beschaeftigt,
                                     uhr->Lokal(Aktivitaet::LetzteAktivitaetUtc()), angefordert)) {
        // Only someone who asked gets to see the waiting status; an automatic attempt leaves the
        // shown status as it is.
        if (angefordert && beschaeftigt)
            Setze(Wartet(*wartend));
        return;
    }

    const auto alter = Selbstaktualisierung::FeedAlter();
    const auto jetzt = Jetzt();
    // Re-reads a list that is unknown or older than 30 minutes, but tries this at most once in 30
    // minutes. With a list 45 minutes old and an attempt 10 minutes ago, the last verified list
    // decides. The time is noted before the attempt, so failed ones count too and do not block
    // every pass for up to 30 seconds.
    if ((!alter || *alter > 30min) && (!letzteNeulesung_ || jetzt - *letzteNeulesung_ > 30min)) {
        letzteNeulesung_ = jetzt;
        Selbstaktualisierung::Aktualisiere(30s);
    }
    if (!Selbstaktualisierung::NochFreigegeben(*version)) {
        Selbstaktualisierung::Verwerfen(*wartend);
        einspielenAngefordert_ = false;
        Setze({UpdateStatusArt::Aktuell,
               "Das Update auf Version " + version->ToString() +
                   " wurde zurückgezogen und wird nicht eingespielt.",
               Installiert()});
        return;
    }

    // The busy test above may be outdated after the re-reading, so taking the lock decides. On
    // failure the request stays set and the next pass tries again.
    if (!Aktivitaet::Sperren()) {
        if (einspielenAngefordert_)
            Setze(Wartet(*wartend));
        return;
    }
    // Cleared only once the lock is held, and before the updater starts, so a failed start is not
    // repeated every 5 seconds.
    einspielenAngefordert_ = false;
    const auto optionen = Selbstaktualisierung::Optionen();
    if (optionen && Selbstaktualisierung::Einspielen(*wartend, *optionen)) {
        const auto anbindung = Selbstaktualisierung::Angebunden();
        // Ending the program for the updater must not hang for ever: 30 seconds, then it is killed.
        Velmora::Core::ThreadPool::Shared().Submit([anbindung](std::stop_token poolStop) {
            // Warten gives true only when the full 30 seconds have passed; if the pool stops
            // first, the process is already ending and nothing is killed. The watch is submitted
            // before the shutdown begins, so it also covers a shutdown callback that hangs.
            if (Uhr::Aktuell()->Warten(30s, poolStop)) {
                Selbstaktualisierung::Melde(ProtokollEbene::Warnung,
                                            "Beenden für das Update hängt - der Prozess wird hart beendet.");
                anbindung.HartBeenden();
            }
        });
        std::function<void()> abschalten;
        {
            std::lock_guard sperre(sperre_);
            // Copied under the mutex but called outside it, so the callback may use Status() or
            // other locking methods without a deadlock.
            abschalten = abschaltvorgang_;
        }
        if (abschalten)
            abschalten();
        else
            anbindung.Beenden(0);
        return;
    }
    // Only the failed start releases the activity lock; after a successful one it stays held until
    // the process ends.
    Aktivitaet::Entsperren();
    Setze({UpdateStatusArt::Fehler,
           "Das Update auf Version " + version->ToString() +
               " ließ sich nicht starten. Der Agent arbeitet mit Version " + Installiert() +
               " weiter und versucht es morgen erneut; „Jetzt aktualisieren“ versucht es sofort.",
           version->ToString()});
}

// Stores the status first and raises the event after releasing the mutex, so a handler can call
// Status() and sees the new value. An exception from a handler is logged and does not disturb the
// check or the apply step.
void UpdateDienst::Setze(UpdateStatus status) {
    {
        std::lock_guard sperre(sperre_);
        status_ = status;
    }
    try {
        StatusGeaendert.Ausloesen(status);
    } catch (...) {
        Selbstaktualisierung::Melde(ProtokollEbene::Warnung, "Update-Status konnte nicht angezeigt werden",
                                    std::current_exception());
    }
}

} // namespace Velmora::Selbstupdate
