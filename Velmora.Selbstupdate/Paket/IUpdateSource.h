#pragma once

#include "PackageLog.h"
#include "ReleaseEntry.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>

namespace Velmora::Selbstupdate::Paket {

/// Where the packaging layer gets its release list and packages from.
class IUpdateSource {
public:
    virtual ~IUpdateSource() = default;

    /// The release list of `channel`, reduced to what this program may install. Throws on any failure.
    virtual ReleaseFeed GetReleaseFeed(const PackageLogger& log, std::string_view channel,
                                       std::stop_token stop) = 0;

    /// Loads the package of `entry` into `localFile`, continuing a partial file. Throws on any failure.
    virtual void DownloadReleaseEntry(const PackageLogger& log, const ReleaseEntry& entry,
                                      const std::filesystem::path& localFile,
                                      const std::function<void(int)>& progress, std::stop_token stop) = 0;
};

} // namespace Velmora::Selbstupdate::Paket
