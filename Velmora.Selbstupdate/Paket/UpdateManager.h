#pragma once

#include "IUpdateManager.h"
#include "IUpdateSource.h"
#include "Installation.h"
#include "PackageLog.h"

#include <memory>
#include <string>
#include <string_view>

namespace Velmora::Selbstupdate::Paket {

/// The packaging layer's update manager for an installation laid out as Installation describes.
/// Downloads go to "packages/<file>.partial", are checked against the entry's SHA-256 and only then
/// become "packages/<file>", with the entry of the verified list beside it as "<file>.json". Applying
/// and going back are left to the updater program beside the running version.
class UpdateManager : public IUpdateManager {
public:
    /// The platform's one release channel.
    static constexpr std::string_view DefaultChannel = "linux-x64";

    UpdateManager(std::shared_ptr<IUpdateSource> source, std::optional<Installation> installation,
                  std::string channel = std::string(DefaultChannel), PackageLogger log = {});

    bool IsInstalled() const override { return installation_.has_value(); }
    std::optional<SemanticVersion> CurrentVersion() const override;
    std::optional<ReleaseEntry> CheckForUpdates(std::stop_token stop) override;
    std::optional<ReleaseEntry> PendingUpdate() const override;
    void DownloadUpdate(const ReleaseEntry& entry, const std::function<void(int)>& progress,
                        std::stop_token stop) override;
    std::optional<std::filesystem::path> PackagesFolder() const override;
    void Apply(const ReleaseEntry& entry, pid_t waitFor,
               const std::vector<std::string>& restartArguments) override;
    std::optional<SemanticVersion> PreviousVersion() const override;
    void RollBack(pid_t waitFor, const std::vector<std::string>& restartArguments) override;

private:
    const Installation& Installed() const;
    void StartUpdater(const std::vector<std::string>& arguments) const;

    std::shared_ptr<IUpdateSource> source_;
    std::optional<Installation> installation_;
    std::string channel_;
    PackageLogger log_;
};

} // namespace Velmora::Selbstupdate::Paket
