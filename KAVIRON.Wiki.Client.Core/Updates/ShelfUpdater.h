#pragma once

#include "IShelfPackUpdateProvider.h"
#include "ShelfUpdateException.h"
#include "ShelfUpdateOptions.h"
#include "ShelfUpdateRun.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfManifest.h>
#include <Velmora.Core/OneSlotLock.h>
#include <Velmora.Selbstupdate/Ereignis.h>
#include <Velmora.Selbstupdate/ProtokollEbene.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// Brings the installed shelves up to date from the library service. A run asks which releases are
/// newer than the installed ones, checks each offer (fields, signature, manifest, format, client
/// version), downloads it with resume, checks the file (SHA-256, shelf format, release, article count,
/// search index) and installs it through the store; a rejected file goes into the store's quarantine.
/// Runs take turns through a one-slot gate. The background schedule checks FirstCheckDelay after its
/// start and then every CheckInterval, on the updater's clock.
class ShelfUpdater {
public:
    /// Throws std::invalid_argument naming "store" or "provider" when one is missing.
    ShelfUpdater(std::shared_ptr<Regale::ShelfStore> store,
                 std::shared_ptr<IShelfPackUpdateProvider> provider, ShelfUpdateOptions options,
                 Velmora::Selbstupdate::Protokoll log = {},
                 std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {});
    ShelfUpdater(const ShelfUpdater&) = delete;
    ShelfUpdater& operator=(const ShelfUpdater&) = delete;
    ~ShelfUpdater() { Dispose(); }

    ShelfUpdaterStatus Status() const { return *status_.load(); }
    /// Raised after every status change, on the thread that made it.
    Velmora::Selbstupdate::Ereignis<>& StatusChanged() { return statusChanged_; }

    /// Waits for the gate, runs one update and returns its record. Failures become lines of the record;
    /// only a stop passes, as OperationCanceled, after the record was made.
    ShelfUpdateRun CheckNow(std::stop_token stop);

    /// Starts the background schedule unless it was started before (also when it was stopped since).
    void EnsureStarted();
    /// Stops the schedule and waits for it and for a pending cleanup. Repeatable.
    void Dispose();

    /// The checks of an offer before anything is downloaded; returns its manifest. Throws
    /// ShelfUpdateException of kind Invalid.
    Contracts::Regale::ShelfManifest Verify(const Contracts::Regale::ShelfUpdateRelease& offer) const;

    /// Downloads the release into its ".part" file in the store's download folder, resuming what an
    /// earlier attempt left there; returns the path of the complete file.
    std::filesystem::path Download(const Contracts::Regale::ShelfUpdateRelease& offer,
                                   const std::string& label, std::stop_token stop);

    /// "<name>, Ausgabe <number>", with the code when the name is blank.
    static std::string Label(const Contracts::Regale::ShelfManifest& manifest,
                             const Contracts::Regale::ShelfUpdateRelease& offer);

private:
    using Change = std::function<void(ShelfUpdaterStatus&)>;

    ShelfUpdateRun Run(std::stop_token stop);
    std::vector<Regale::ShelfFile> Usable(std::stop_token stop);
    Contracts::Regale::ShelfUpdateResponse Query(std::stop_token stop);
    std::string Install(const Contracts::Regale::ShelfUpdateRelease& offer, std::stop_token stop);
    ShelfUpdateException Reject(const std::filesystem::path& file,
                                const Contracts::Regale::ShelfUpdateRelease& offer,
                                const std::string& message);
    ShelfUpdateRun Finish(Velmora::Core::Instant started, std::vector<std::string> installed,
                          std::vector<std::string> errors, std::string message);
    void SetStatus(const Change& change);
    void CleanupLater();
    void RunLoop(std::stop_token stop);
    void Log(Velmora::Selbstupdate::ProtokollEbene level, const std::string& text,
             std::exception_ptr error = nullptr) const;

    std::shared_ptr<Regale::ShelfStore> store_;
    std::shared_ptr<IShelfPackUpdateProvider> provider_;
    ShelfUpdateOptions options_;
    Velmora::Selbstupdate::Protokoll log_;
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    Velmora::Core::OneSlotLock gate_;
    std::atomic<std::shared_ptr<const ShelfUpdaterStatus>> status_;
    Velmora::Selbstupdate::Ereignis<> statusChanged_;

    // The schedule: started once; its stop also ends a pending cleanup's wait.
    std::mutex scheduleLock_;
    std::optional<std::stop_source> scheduleStop_;
    bool started_ = false;
    std::jthread loop_;
    std::atomic<bool> disposed_{false};
    // The cleanup after an install waits on a thread of its own; a newer one replaces it, and the
    // updater's end stops and joins it.
    std::mutex cleanupLock_;
    std::jthread cleanup_;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
