#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// The settings of the shelf updater. The service address and the keys have no values of their own:
/// a build that is to fetch shelves sets them (ShelfUpdateBuildSettings).
struct ShelfUpdateOptions {
    /// Address of the library service; blank means not set up.
    std::string WikiBaseUrl;
    std::string UpdatesPath = "/api/v1/shelves/updates";
    /// Accepted signing keys of releases, each the Base64 of a DER SubjectPublicKeyInfo; empty stops
    /// every install.
    std::vector<std::string> PublicKeys;
    /// Sent as the platform in the update query.
    std::string ClientName = "KAVIRON.Wiki.Client";
    std::chrono::milliseconds CheckInterval = std::chrono::hours(12);
    std::chrono::milliseconds FirstCheckDelay = std::chrono::seconds(20);
    std::chrono::milliseconds RequestTimeout = std::chrono::seconds(60);
    std::chrono::milliseconds DownloadTimeout = std::chrono::hours(1);

    bool operator==(const ShelfUpdateOptions&) const = default;
};

/// What the build says about the library service (the address and the release keys), as the program
/// update takes its key from the build.
class ShelfUpdateBuildSettings {
public:
    ShelfUpdateBuildSettings() = delete;

    /// The options with the build's address and keys; both empty unless the build set them.
    static ShelfUpdateOptions Apply(ShelfUpdateOptions options);
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
