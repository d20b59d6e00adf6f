#pragma once

#include "GepruefterFeed.h"
#include "Paket/IUpdateManager.h"
#include "Paket/StartupBuilder.h"
#include "ProtokollEbene.h"
#include "UpdateOptionen.h"
#include "UpdateStatus.h"
#include "UpdateZustand.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Velmora::Selbstupdate {

/// Everything of the self-update around a program start, and what the update service shares: the one
/// state of the process with its lock, the options, the update manager and the verified release source
/// that the start-time step sets up, and the steps of checking, recalling and applying.
class Selbstaktualisierung {
public:
    Selbstaktualisierung() = delete;

    /// Registers the self-update with the packaging layer's start: the program's arguments, the
    /// layer's log lines into `protokoll`, and a restart hook that notes the version the updater has
    /// just started.
    static Paket::StartupBuilder& Konfigurieren(Paket::StartupBuilder& builder,
                                                std::vector<std::string> argumente, Protokoll protokoll);

    /// The start-time step: makes the data folder the current directory, judges the last update,
    /// counts this start, and applies a downloaded update that is still released. True when the
    /// updater was started and the process must end at once (exit code 0).
    static bool WartendesUpdateEinspielen(const UpdateOptionen& optionen);

    /// Notes the clean end of this run.
    static void SauberBeendet();
    /// Takes back the count of this start (the program ends for an update); true.
    static bool KeinFehlstart();

    /// Re-reads the release list, waiting at most `warten`; the update it offers, or none when it
    /// offers none or could not be read in time (the last verified list stays in force).
    static std::optional<Paket::ReleaseEntry> Aktualisiere(std::chrono::milliseconds warten);
    /// Stores what the last verified list of this process said.
    static void FeedMerken();
    /// How long ago a verified list was read, or none.
    static std::optional<std::chrono::microseconds> FeedAlter();
    static bool NochFreigegeben(const Paket::SemanticVersion& version);
    static bool AutomatischGesperrt(const Paket::SemanticVersion& version);
    /// Until when (local time) automatic applying of `version` is blocked, or none.
    static std::optional<std::chrono::local_seconds> GesperrtBis(const Paket::SemanticVersion& version);
    static std::optional<Paket::SemanticVersion> WirksameHoechsteVersion();
    /// Drops a pending package that is recalled or capped.
    static void Verwerfen(const Paket::ReleaseEntry& paket);
    /// Hands `paket` to the updater; false (and a 24-hour block) when that fails.
    static bool Einspielen(const Paket::ReleaseEntry& paket, const UpdateOptionen& optionen);
    static void MerkeFehlschlag(const std::string& version);
    /// Judges the last apply against the installed version and sets the start status.
    static void Erfolgskontrolle(const std::optional<Paket::SemanticVersion>& installiert);
    /// After repeated failed starts: applies a newer version, or goes back to the version that ran
    /// before the last update when no newer one can be had. True when the updater was started.
    static bool Notfallupdate(const UpdateOptionen& optionen, const Paket::SemanticVersion& installiert);

    static void Melde(ProtokollEbene ebene, std::string_view text, std::exception_ptr ausnahme = nullptr);

    /// Runs `funktion` on the state under the self-update lock and returns its result.
    template <typename F> static auto Lese(F&& funktion) {
        std::lock_guard sperre(Sperre());
        return funktion(static_cast<const UpdateZustand&>(Zustand()));
    }

    /// Runs `funktion` on the state under the self-update lock, then saves the state when the
    /// start-time step stored options; returns the function's result.
    template <typename F> static auto Aendere(F&& funktion) {
        std::lock_guard sperre(Sperre());
        if constexpr (std::is_void_v<std::invoke_result_t<F, UpdateZustand&>>) {
            funktion(Zustand());
            Sichern();
        } else {
            auto ergebnis = funktion(Zustand());
            Sichern();
            return ergebnis;
        }
    }

    /// What the start-time step set up; none (or null) in a process where it did not run.
    static std::optional<UpdateOptionen> Optionen();
    static std::shared_ptr<Paket::IUpdateManager> Manager();
    static std::shared_ptr<GepruefterFeed> Feed();
    /// The status the outcome check produced for the service to show first.
    static std::optional<UpdateStatus> Startstatus();

    /// How the self-update reaches the machine; tests put their own in.
    struct Anbindung {
        /// The update manager on the verified source; by default the packaging layer for this process.
        std::function<std::shared_ptr<Paket::IUpdateManager>(std::shared_ptr<Paket::IUpdateSource>,
                                                             Paket::PackageLogger)>
            ManagerErzeugen;
        /// Ends the process at once with an exit code.
        std::function<void(int)> Beenden;
        /// Kills the process when ending it hangs.
        std::function<void()> HartBeenden;
    };
    static Anbindung StandardAnbindung();
    static void Anbinden(Anbindung anbindung);
    static Anbindung Angebunden();

    /// Back to the state of a fresh process, with the standard connection (for tests).
    static void Zuruecksetzen();

private:
    static std::mutex& Sperre();
    static UpdateZustand& Zustand();
    /// Saves the state; the caller holds the lock.
    static void Sichern();
    static bool Zurueckgehen(const UpdateOptionen& optionen, const Paket::SemanticVersion& installiert);
};

} // namespace Velmora::Selbstupdate
