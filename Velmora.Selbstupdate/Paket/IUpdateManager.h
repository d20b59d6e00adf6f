#pragma once

#include "ReleaseEntry.h"
#include "SemanticVersion.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Velmora::Selbstupdate::Paket {

/// What the self-update asks of the packaging layer.
class IUpdateManager {
public:
    virtual ~IUpdateManager() = default;

    /// Whether the program runs from an installation of the packaging layer.
    virtual bool IsInstalled() const = 0;
    virtual std::optional<SemanticVersion> CurrentVersion() const = 0;

    /// The newest full package above the installed version in the release list, or none. Throws what
    /// the release source throws.
    virtual std::optional<ReleaseEntry> CheckForUpdates(std::stop_token stop) = 0;

    /// A package downloaded and verified earlier, above the installed version and not applied yet.
    virtual std::optional<ReleaseEntry> PendingUpdate() const = 0;

    /// Loads the package of `entry`, continuing an earlier partial download, and checks it against the
    /// entry's SHA-256; a mismatch deletes it and throws ChecksumMismatch.
    virtual void DownloadUpdate(const ReleaseEntry& entry, const std::function<void(int)>& progress,
                                std::stop_token stop) = 0;

    /// The folder that holds downloaded packages, or none when not installed.
    virtual std::optional<std::filesystem::path> PackagesFolder() const = 0;

    /// Starts the updater for the pending package `entry`: it waits for process `waitFor` to end,
    /// installs the package and starts the program again with `restartArguments`. The package is
    /// checked against the entry's SHA-256 once more before the updater is started; a mismatch deletes
    /// it and throws ChecksumMismatch. Returns once the updater runs.
    virtual void Apply(const ReleaseEntry& entry, pid_t waitFor,
                       const std::vector<std::string>& restartArguments) = 0;

    /// The version that ran before the last update, when its folder is still there; else none.
    virtual std::optional<SemanticVersion> PreviousVersion() const = 0;

    /// Starts the updater to switch back to PreviousVersion once process `waitFor` has ended, and to
    /// start the program again with `restartArguments`. Returns once the updater runs.
    virtual void RollBack(pid_t waitFor, const std::vector<std::string>& restartArguments) = 0;
};

} // namespace Velmora::Selbstupdate::Paket
