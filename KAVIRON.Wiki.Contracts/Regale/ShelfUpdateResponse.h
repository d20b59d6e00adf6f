#pragma once

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Regale {

/// One release on offer. Its texts default to the empty text, not to absence, and its size is not
/// optional, unlike the manifest's.
struct ShelfUpdateRelease {
    std::optional<std::string> Code = "";
    std::int32_t Number = 0;
    /// The release's manifest as JSON text, exactly the characters the service sent: the signature
    /// covers them, so they are kept and passed on unchanged.
    std::optional<std::string> Manifest = "";
    /// The service's signature over `Manifest`, in Base64.
    std::optional<std::string> Signature = "";
    /// Absolute http or https address of the shelf file.
    std::optional<std::string> FileUrl = "";
    std::optional<std::string> FileName = "";
    std::int64_t Size = 0;
    /// SHA-256 of the shelf file as 64 hexadecimal digits in either case.
    std::optional<std::string> Sha256 = "";
    /// The service marks the release that the asking client already has installed.
    bool Installed = false;

    bool operator==(const ShelfUpdateRelease&) const = default;
};

/// The service's answer: the releases on offer.
struct ShelfUpdateResponse {
    DateTime ServerTime;
    std::optional<std::vector<std::optional<ShelfUpdateRelease>>> Shelves{std::in_place};
    /// Texts by which the service names what it cannot offer.
    std::optional<std::vector<std::optional<std::string>>> Unavailable{std::in_place};

    bool operator==(const ShelfUpdateResponse&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Regale

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRelease> {
    using R = KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRelease;
    static constexpr std::string_view Name = "ShelfUpdateRelease";
    static constexpr auto Members = std::tuple{
        Member("Code", &R::Code),           Member("Number", &R::Number),
        Member("Manifest", &R::Manifest),   Member("Signature", &R::Signature),
        Member("FileUrl", &R::FileUrl),     Member("FileName", &R::FileName),
        Member("Size", &R::Size),           Member("Sha256", &R::Sha256),
        Member("Installed", &R::Installed),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Regale::ShelfUpdateResponse> {
    using A = KAVIRON::Wiki::Contracts::Regale::ShelfUpdateResponse;
    static constexpr std::string_view Name = "ShelfUpdateResponse";
    static constexpr auto Members =
        std::tuple{Member("ServerTime", &A::ServerTime), Member("Shelves", &A::Shelves),
                   Member("Unavailable", &A::Unavailable)};
};

} // namespace Velmora::Core
