#pragma once

#include "Paket/HttpDownloader.h"
#include "Paket/IUpdateSource.h"
#include "Paket/SemanticVersion.h"
#include "UpdateOptionen.h"

#include <Velmora.Core/Time.h>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Selbstupdate {

/// The release source of the self-update: it accepts a release list only when its detached signature
/// verifies with one of the options' keys, when it is not older than the newest list seen so far, and
/// when every entry of the program carries a SHA-256; then it keeps only the program's own entries up
/// to the highest allowed version. Every refusal is an UpdateSignaturException.
class GepruefterFeed : public Paket::IUpdateSource {
public:
    using HoechsteVersion = std::function<std::optional<Paket::SemanticVersion>()>;
    using NeuesteAusstellung = std::function<std::optional<Velmora::Core::Instant>()>;

    static constexpr std::chrono::minutes Paketgrenze{30};

    /// `basis` must be an absolute URL (std::invalid_argument otherwise). `anfragegrenze` limits the
    /// requests for list and signature.
    GepruefterFeed(std::string basis, std::shared_ptr<const Paket::HttpDownloader> lader,
                   std::chrono::milliseconds anfragegrenze, UpdateOptionen optionen,
                   HoechsteVersion hoechsteVersion, NeuesteAusstellung neuesteAusstellung);

    /// Loads "releases.<channel>.json" and its ".sig", verifies and filters them.
    Paket::ReleaseFeed GetReleaseFeed(const Paket::PackageLogger& log, std::string_view kanal,
                                      std::stop_token stop) override;

    void DownloadReleaseEntry(const Paket::PackageLogger& log, const Paket::ReleaseEntry& eintrag,
                              const std::filesystem::path& zieldatei,
                              const std::function<void(int)>& fortschritt, std::stop_token stop) override;

    /// Keeps the program's own entries; refuses the list when one lacks its SHA-256; remembers the
    /// versions of the full packages; drops what lies above the highest allowed version.
    Paket::ReleaseFeed Filtern(Paket::ReleaseFeed liste);

    /// The normalised versions of the full packages of the last list verified by this source (before
    /// the cap), or none when none was.
    std::optional<std::vector<std::string>> GemerkteVersionen() const;
    /// The issue time of that list.
    std::optional<Velmora::Core::Instant> GemerkteAusstellung() const;

    const std::string& Basis() const { return basis_; }

private:
    std::string basis_;
    std::shared_ptr<const Paket::HttpDownloader> lader_;
    std::chrono::milliseconds anfragegrenze_;
    UpdateOptionen optionen_;
    HoechsteVersion hoechsteVersion_;
    NeuesteAusstellung neuesteAusstellung_;

    mutable std::mutex sperre_;
    std::optional<std::vector<std::string>> versionen_;
    std::optional<Velmora::Core::Instant> ausgestellt_;
};

} // namespace Velmora::Selbstupdate
