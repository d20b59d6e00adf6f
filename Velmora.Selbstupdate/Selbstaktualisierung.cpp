/*
 * Runs the self-update at program start: it loads the saved state, judges how the last update
 * went, counts the start, and then applies a waiting package, repairs a version that keeps
 * failing, or lets the program run on. Konfigurieren must come first, or WartendesUpdateEinspielen
 * stops after preparing the data folder; SauberBeendet later clears the count of open starts.
 * Prozess() holds the wiring under its own lock and Zustand() the saved state under Sperre(); no
 * code here takes Sperre() while holding the other. A failure in the start step is reported
 * through Melde and does not keep the program from starting.
 */
#include "Selbstaktualisierung.h"

#include "Frist.h"
#include "Paket/Installation.h"
#include "Paket/PackageErrors.h"
#include "Paket/UpdateManager.h"
#include "Uhr.h"
#include "UpdatePaketProtokoll.h"
#include "Zeittext.h"

#include <Velmora.Core/ThreadPool.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <unistd.h>

namespace Velmora::Selbstupdate {
namespace {

namespace fs = std::filesystem;
using Paket::SemanticVersion;

// Longer than the 10 or 20 seconds the start waits in Aktualisiere, so a check may still be
// running when the start has already moved on.
constexpr auto Anfragegrenze = std::chrono::minutes(1);

// What the start-time step set up, and what the start learnt; guarded by its own small lock, which is
// only ever held to copy in or out.
struct Anlagen {
    std::mutex sperre;
    Protokoll protokoll;
    bool konfiguriert = false;
    // Set by the OnRestarted hook. Once it has a value, WartendesUpdateEinspielen applies nothing
    // more in this process.
    std::optional<std::string> neustartVersion;
    std::optional<UpdateOptionen> optionen;
    std::shared_ptr<Paket::IUpdateManager> manager;
    std::shared_ptr<GepruefterFeed> feed;
    // Stays empty unless Erfolgskontrolle found an update recorded as applied by an earlier run.
    std::optional<UpdateStatus> startstatus;
    Selbstaktualisierung::Anbindung anbindung = Selbstaktualisierung::StandardAnbindung();
};

// Built once on first use, even when several threads arrive together, so the order of static
// initialisation does not matter.
Anlagen& Prozess() {
    static Anlagen anlagen;
    return anlagen;
}

// The return value is copied before the guard is released, so the caller works on its own copy
// without the lock. For the shared pointers this also keeps the object alive if Zuruecksetzen runs
// meanwhile.
template <typename T> T Lies(T Anlagen::*feld) {
    auto& anlagen = Prozess();
    std::lock_guard sperre(anlagen.sperre);
    return anlagen.*feld;
}

std::string Text(const SemanticVersion& version) {
    return version.ToString();
}

// The normalised text of an entry's version, or its text as it stands.
std::string VersionText(const Paket::ReleaseEntry& eintrag) {
    return Paket::NormalizedVersion(eintrag.Version).value_or(eintrag.Version);
}

} // namespace

std::mutex& Selbstaktualisierung::Sperre() {
    static std::mutex sperre;
    return sperre;
}

UpdateZustand& Selbstaktualisierung::Zustand() {
    static UpdateZustand zustand;
    return zustand;
}

// Writes nothing until the options are stored, because they name the folder. It takes no Sperre()
// for the state it reads, so that is left to the caller.
void Selbstaktualisierung::Sichern() {
    if (const auto optionen = Optionen())
        Zustand().Speichern(optionen->Datenordner, Melde);
}

Selbstaktualisierung::Anbindung Selbstaktualisierung::StandardAnbindung() {
    Anbindung anbindung;
    anbindung.ManagerErzeugen = [](std::shared_ptr<Paket::IUpdateSource> quelle, Paket::PackageLogger log) {
        return std::make_shared<Paket::UpdateManager>(std::move(quelle), Paket::Installation::OfThisProcess(),
                                                      std::string(Paket::UpdateManager::DefaultChannel),
                                                      std::move(log));
    };
    anbindung.Beenden = [](int code) {
        // At once: other threads (the pool among them) must not run on into an exit that waits for them.
        std::fflush(nullptr);
        // std::_Exit runs no destructors and no atexit handlers and need not flush open streams,
        // hence the fflush before it.
        std::_Exit(code);
    };
    // SIGKILL cannot be caught or blocked, so the process ends without any cleanup or flushing.
    anbindung.HartBeenden = [] { ::kill(::getpid(), SIGKILL); };
    return anbindung;
}

void Selbstaktualisierung::Anbinden(Anbindung anbindung) {
    auto& anlagen = Prozess();
    std::lock_guard sperre(anlagen.sperre);
    anlagen.anbindung = std::move(anbindung);
}

Selbstaktualisierung::Anbindung Selbstaktualisierung::Angebunden() {
    return Lies(&Anlagen::anbindung);
}

// Takes the two locks one after the other, never nested: the inner block releases the first before
// Sperre() is taken.
void Selbstaktualisierung::Zuruecksetzen() {
    {
        auto& anlagen = Prozess();
        std::lock_guard sperre(anlagen.sperre);
        anlagen.protokoll = nullptr;
        anlagen.konfiguriert = false;
        anlagen.neustartVersion.reset();
        anlagen.optionen.reset();
        anlagen.manager.reset();
        anlagen.feed.reset();
        anlagen.startstatus.reset();
        anlagen.anbindung = StandardAnbindung();
    }
    std::lock_guard sperre(Sperre());
    Zustand() = UpdateZustand();
}

std::optional<UpdateOptionen> Selbstaktualisierung::Optionen() {
    return Lies(&Anlagen::optionen);
}
std::shared_ptr<Paket::IUpdateManager> Selbstaktualisierung::Manager() {
    return Lies(&Anlagen::manager);
}
std::shared_ptr<GepruefterFeed> Selbstaktualisierung::Feed() {
    return Lies(&Anlagen::feed);
}
std::optional<UpdateStatus> Selbstaktualisierung::Startstatus() {
    return Lies(&Anlagen::startstatus);
}

// The callback is copied out and called without the lock. The mutex is not recursive, so a
// callback that asked for Optionen() or called Melde again would otherwise block itself.
void Selbstaktualisierung::Melde(ProtokollEbene ebene, std::string_view text, std::exception_ptr ausnahme) {
    const auto protokoll = Lies(&Anlagen::protokoll);
    if (!protokoll)
        return;
    try {
        protokoll(ebene, text, ausnahme);
    } catch (...) {
        // The log never stops the self-update.
    }
}

Paket::StartupBuilder& Selbstaktualisierung::Konfigurieren(Paket::StartupBuilder& builder,
                                                           std::vector<std::string> argumente,
                                                           Protokoll protokoll) {
    {
        auto& anlagen = Prozess();
        std::lock_guard sperre(anlagen.sperre);
        anlagen.protokoll = std::move(protokoll);
        anlagen.konfiguriert = true;
    }
    builder.SetArguments(std::move(argumente));
    // The package's log goes through Melde, which looks up the current Protokoll at every message
    // instead of binding the one given here.
    builder.SetLogger(UpdatePaketProtokoll(Melde));
    // The hook takes the Prozess lock itself, so the block above has to release it before the
    // builder is touched.
    builder.OnRestarted([](const SemanticVersion& version) {
        auto& anlagen = Prozess();
        std::lock_guard sperre(anlagen.sperre);
        anlagen.neustartVersion = version.ToString();
    });
    return builder;
}

// True means that Apply or RollBack was started without an exception. In every other case, errors
// included, the result is false and the program goes on with the installed version.
bool Selbstaktualisierung::WartendesUpdateEinspielen(const UpdateOptionen& optionen) {
    try {
        // Done even when the self-update is switched off, since the check comes later. A failure
        // here is only logged and does not end the start step.
        fs::create_directories(optionen.Datenordner);
        fs::current_path(optionen.Datenordner);
    } catch (...) {
        Melde(ProtokollEbene::Warnung, "Datenordner " + optionen.Datenordner + " nicht verwendbar",
              std::current_exception());
    }
    if (!Lies(&Anlagen::konfiguriert) || UpdateOptionen::Abgeschaltet())
        return false;

    try {
        // Asked for before the options are stored: if it throws on the first call, Optionen()
        // stays empty, and Sichern and SauberBeendet then do nothing.
        const auto basis = optionen.WirksameFeedBasis();
        {
            auto& anlagen = Prozess();
            std::lock_guard sperre(anlagen.sperre);
            anlagen.optionen = optionen;
        }
        // Loaded and matched to the feed base on a local copy, so that other threads see only the
        // finished state and Sperre() is not held while reading the disk.
        auto zustand = UpdateZustand::Laden(optionen.Datenordner, Melde);
        zustand.FeedBasisAbgleichen(basis);
        {
            std::lock_guard sperre(Sperre());
            Zustand() = std::move(zustand);
        }

        // The highest version and the issue time are passed as functions, not values, so the feed
        // gets what the state holds at the moment it asks.
        auto feed = std::make_shared<GepruefterFeed>(
            basis, std::make_shared<const Paket::HttpDownloader>(), Anfragegrenze, optionen,
            WirksameHoechsteVersion,
            [] { return Lese([](const UpdateZustand& z) { return z.FeedAusgestelltUtc; }); });
        const auto anbindung = Angebunden();
        auto manager = anbindung.ManagerErzeugen(feed, UpdatePaketProtokoll(Melde));
        {
            auto& anlagen = Prozess();
            std::lock_guard sperre(anlagen.sperre);
            anlagen.feed = feed;
            anlagen.manager = manager;
        }
        if (!manager->IsInstalled())
            return false;

        const auto installiert = manager->CurrentVersion();
        // Comes before the check for a missing version, because that too counts as a failed
        // update. It also comes before the pending package is looked at, so a failure noted here
        // already counts for AutomatischGesperrt below.
        Erfolgskontrolle(installiert);
        if (!installiert)
            return false;
        // Counted only for an installed program with a known version, and before anything that may
        // fail, so that a crash later in this start leaves the count standing.
        const bool wiederholt =
            Aendere([&](UpdateZustand& z) { return Startwaechter::StartZaehlen(z, Text(*installiert)); });
        // After a restart by the updater neither a package nor a repair is tried again, which
        // keeps one restart from leading straight to the next. The start just counted stays
        // counted.
        if (Lies(&Anlagen::neustartVersion))
            return false;
        if (wiederholt && Notfallupdate(optionen, *installiert))
            return KeinFehlstart();

        const auto wartend = manager->PendingUpdate();
        if (!wartend)
            return false;
        const auto version = SemanticVersion::Parse(wartend->Version);
        if (!version)
            return false;
        if (AutomatischGesperrt(*version)) {
            Melde(ProtokollEbene::Info, "Update " + Text(*version) +
                                            " scheiterte zuletzt - automatisch erst nach 24 Stunden wieder.");
            return false;
        }
        // The offer itself is ignored; the call is made to refresh the list that NochFreigegeben
        // reads. If it times out or fails, the list saved last decides.
        Aktualisiere(std::chrono::seconds(10));
        if (!NochFreigegeben(*version)) {
            Verwerfen(*wartend);
            return false;
        }
        if (Einspielen(*wartend, optionen))
            return KeinFehlstart();
        return false;
    } catch (...) {
        Melde(ProtokollEbene::Fehler,
              "Update beim Start nicht eingespielt - der Agent startet mit der bisherigen Version.",
              std::current_exception());
        return false;
    }
}

// Compares the version that Einspielen recorded with the one now running. With 1.3.0 recorded, a
// running 1.2.0 is a failure and gets marked, while 1.3.0 or 1.4.0 is a success. Without a record
// there is nothing to judge.
void Selbstaktualisierung::Erfolgskontrolle(const std::optional<SemanticVersion>& installiert) {
    const auto eingespielt = Lese([](const UpdateZustand& z) { return z.Eingespielt; });
    if (!eingespielt)
        return;
    // Cleared before the verdict, so each applied update is judged and reported in one start only,
    // even if its text cannot be parsed.
    Aendere([](UpdateZustand& z) { z.Eingespielt.reset(); });
    const auto version = SemanticVersion::Parse(*eingespielt);
    if (!version)
        return;
    const auto installiertText = installiert ? Text(*installiert) : std::string();
    UpdateStatus status;
    ProtokollEbene ebene;
    if (!installiert || *installiert < *version) {
        MerkeFehlschlag(Text(*version));
        status = {
            UpdateStatusArt::Fehler,
            "Das Update auf Version " + Text(*version) +
                " ließ sich nicht einspielen; der Agent läuft mit Version " + installiertText +
                " weiter und " +
                "versucht es morgen erneut („Jetzt aktualisieren“ versucht es sofort). Bleibt diese Meldung, "
                "bitte den Support informieren (Menü › Protokoll öffnen).",
            Text(*version)};
        ebene = ProtokollEbene::Warnung;
    } else {
        status = {UpdateStatusArt::Aktualisiert,
                  "Aktualisiert auf Version " + installiertText + " (" +
                      Zeittext::TagUndUhrzeit(Uhr::Aktuell()->JetztLokal()) + " Uhr).",
                  installiertText};
        ebene = ProtokollEbene::Info;
    }
    {
        auto& anlagen = Prozess();
        std::lock_guard sperre(anlagen.sperre);
        anlagen.startstatus = status;
    }
    Melde(ebene, status.Text);
}

// Tries a newer version first and the previous one second. No offer, a timeout, a failed list and
// a failed download all lead to Zurueckgehen; a failed Einspielen does not and simply gives false.
bool Selbstaktualisierung::Notfallupdate(const UpdateOptionen& optionen, const SemanticVersion& installiert) {
    Melde(ProtokollEbene::Warnung,
          "Version " + Text(installiert) +
              " ist wiederholt beim Start gescheitert - suche nach einer neueren Version.");
    const auto angebot = Aktualisiere(std::chrono::seconds(20));
    if (!angebot)
        return Zurueckgehen(optionen, installiert);
    try {
        Frist frist(std::chrono::minutes(5));
        Manager()->DownloadUpdate(*angebot, {}, frist.Token());
    } catch (...) {
        Melde(ProtokollEbene::Fehler, "Reparatur-Update nicht geladen", std::current_exception());
        return Zurueckgehen(optionen, installiert);
    }
    return Einspielen(*angebot, optionen);
}

// With no newer version to be had, the version that ran before the last update is the best there is.
// The failing version is blocked for 24 hours, so it is not applied again at once.
bool Selbstaktualisierung::Zurueckgehen(const UpdateOptionen& optionen, const SemanticVersion& installiert) {
    const auto manager = Manager();
    const auto vorher = manager ? manager->PreviousVersion() : std::nullopt;
    if (!vorher)
        return false;
    Melde(ProtokollEbene::Warnung,
          "Keine neuere Version zu haben - zurück zu Version " + Text(*vorher) + ".");
    // Marked before RollBack, so the mark is already in the state when the change of version
    // begins. It stays if RollBack throws.
    MerkeFehlschlag(Text(installiert));
    try {
        manager->RollBack(::getpid(), optionen.Startargumente);
        return true;
    } catch (...) {
        Melde(ProtokollEbene::Fehler, "Zurück zur vorherigen Version nicht möglich",
              std::current_exception());
        return false;
    }
}

// Returns the offer of a check, or none when there is no manager, no offer, an error or no answer
// within the given time. Callers cannot tell these apart, only the log does.
std::optional<Paket::ReleaseEntry> Selbstaktualisierung::Aktualisiere(std::chrono::milliseconds warten) {
    const auto manager = Manager();
    if (!manager)
        return std::nullopt;
    // The task holds its own shared pointer, because after a timeout it can outlive this call.
    auto pruefung = Velmora::Core::ThreadPool::Shared().Submit(
        [manager](std::stop_token stop) { return manager->CheckForUpdates(stop); });
    if (pruefung.wait_for(warten) != std::future_status::ready) {
        Melde(ProtokollEbene::Warnung,
              "Update-Liste nicht rechtzeitig erreichbar - es gilt die zuletzt gelesene.");
        return std::nullopt;
    }
    // Runs before get(), which rethrows an error of the check: a list the feed has already noted
    // is kept even if a later step of the check failed.
    FeedMerken();
    try {
        return pruefung.get();
    } catch (...) {
        Melde(ProtokollEbene::Warnung, "Update-Liste nicht abrufbar - es gilt die zuletzt gelesene.",
              std::current_exception());
        return std::nullopt;
    }
}

void Selbstaktualisierung::FeedMerken() {
    const auto feed = Feed();
    if (!feed || !Optionen())
        return;
    // Without a noted list the saved one and its reading time stay untouched, so FeedAlter keeps
    // growing until a list is read again.
    const auto versionen = feed->GemerkteVersionen();
    if (!versionen)
        return;
    const auto ausgestellt = feed->GemerkteAusstellung();
    const auto jetzt = Uhr::Aktuell()->JetztUtc();
    Aendere([&](UpdateZustand& z) {
        z.FeedVersionen = *versionen;
        z.FeedGelesenUtc = jetzt;
        // The issue time only moves forward: with 10:00 saved, a list issued at 09:00 leaves it at
        // 10:00, and one issued at 11:00 replaces it. A list without an issue time changes nothing
        // here.
        if (ausgestellt && (!z.FeedAusgestelltUtc || *ausgestellt > *z.FeedAusgestelltUtc))
            z.FeedAusgestelltUtc = ausgestellt;
    });
}

std::optional<std::chrono::microseconds> Selbstaktualisierung::FeedAlter() {
    const auto gelesen = Lese([](const UpdateZustand& z) { return z.FeedGelesenUtc; });
    if (!gelesen)
        return std::nullopt;
    return Uhr::Aktuell()->JetztUtc() - *gelesen;
}

// Asks the saved state, not the network, so the answer is as fresh as the last FeedMerken.
bool Selbstaktualisierung::NochFreigegeben(const SemanticVersion& version) {
    return Lese([&](const UpdateZustand& z) { return z.Freigegeben(version); });
}

// One clock object serves both the comparison and the conversion to local time, so the two cannot
// come from different clocks. None means that no block applies now.
std::optional<std::chrono::local_seconds> Selbstaktualisierung::GesperrtBis(const SemanticVersion& version) {
    const auto uhr = Uhr::Aktuell();
    const auto jetzt = uhr->JetztUtc();
    const auto bis = Lese([&](const UpdateZustand& z) { return z.GesperrtBisUtc(version, jetzt); });
    if (!bis)
        return std::nullopt;
    return uhr->Lokal(*bis);
}

bool Selbstaktualisierung::AutomatischGesperrt(const SemanticVersion& version) {
    return GesperrtBis(version).has_value();
}

// A missing entry and a text that does not parse both give none.
std::optional<SemanticVersion> Selbstaktualisierung::WirksameHoechsteVersion() {
    const auto text = Lese([](const UpdateZustand& z) { return z.HoechsteVersion; });
    return text ? SemanticVersion::Parse(*text) : std::nullopt;
}

// Holds a single failure: a later one for another version overwrites the earlier version and time.
void Selbstaktualisierung::MerkeFehlschlag(const std::string& version) {
    const auto jetzt = Uhr::Aktuell()->JetztUtc();
    Aendere([&](UpdateZustand& z) {
        z.FehlgeschlagenVersion = version;
        z.FehlgeschlagenUtc = jetzt;
    });
}

void Selbstaktualisierung::Verwerfen(const Paket::ReleaseEntry& paket) {
    Melde(ProtokollEbene::Warnung, "Update " + VersionText(paket) +
                                       " wurde zurückgezogen oder ist gesperrt - es wird nicht eingespielt.");
    const auto manager = Manager();
    const auto ordner = manager ? manager->PackagesFolder() : std::nullopt;
    // The file name comes from the release entry. A name with folder parts such as ../x would make
    // the remove below act outside the packages folder, so nothing is deleted unless the check
    // accepts it.
    if (!ordner || !Paket::IsPlainFileName(paket.FileName))
        return;
    try {
        // A file that is already gone is no error for fs::remove, so only a real failure to delete
        // is logged.
        fs::remove(*ordner / paket.FileName);
    } catch (...) {
        Melde(ProtokollEbene::Warnung, "Zurückgezogenes Paket nicht gelöscht", std::current_exception());
    }
}

bool Selbstaktualisierung::Einspielen(const Paket::ReleaseEntry& paket, const UpdateOptionen& optionen) {
    const auto version = VersionText(paket);
    // Recorded before Apply, because Erfolgskontrolle needs it in the next process and this one
    // may have no later chance to note it.
    Aendere([&](UpdateZustand& z) { z.Eingespielt = version; });
    Melde(ProtokollEbene::Info, "Update auf Version " + version + " wird eingespielt (Neustart).");
    try {
        const auto manager = Manager();
        if (!manager)
            throw Paket::PackageError("Die Selbstaktualisierung ist nicht eingerichtet.");
        manager->Apply(paket, ::getpid(), optionen.Startargumente);
        return true;
    } catch (...) {
        const auto ausnahme = std::current_exception();
        MerkeFehlschlag(version);
        // The failure is already marked above; a record left behind would make the next start
        // judge an update that never began.
        Aendere([](UpdateZustand& z) { z.Eingespielt.reset(); });
        Melde(ProtokollEbene::Fehler, "Update auf Version " + version + " ließ sich nicht starten", ausnahme);
        return false;
    }
}

// Takes back one counted start, since the program is about to give way to another version and did
// not crash. A count of 3 becomes 2, and 0 stays 0. Always returns true, so callers can return it
// directly.
bool Selbstaktualisierung::KeinFehlstart() {
    Aendere([](UpdateZustand& z) { z.OffeneStarts = std::max(0, z.OffeneStarts - 1); });
    return true;
}

void Selbstaktualisierung::SauberBeendet() {
    try {
        const auto manager = Manager();
        // The same conditions under which starts are counted; otherwise there is no count to
        // clear.
        if (Optionen() && manager && manager->IsInstalled())
            Aendere([](UpdateZustand& z) { z.OffeneStarts = 0; });
    } catch (...) {
        Melde(ProtokollEbene::Warnung, "Sauberes Ende nicht vermerkt", std::current_exception());
    }
}

} // namespace Velmora::Selbstupdate
