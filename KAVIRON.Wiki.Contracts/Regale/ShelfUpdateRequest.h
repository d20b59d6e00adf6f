#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Regale {

/// A release that the asking client has installed and can use.
struct ShelfInstalledRelease {
    std::optional<std::string> Code = "";
    std::int32_t Number = 0;

    bool operator==(const ShelfInstalledRelease&) const = default;
};

/// The client's question which new shelf releases it should fetch.
struct ShelfUpdateRequest {
    /// One entry per shelf.
    std::optional<std::vector<std::optional<ShelfInstalledRelease>>> Installed{std::in_place};
    /// Two to four numbers separated by points.
    std::optional<std::string> ClientVersion;
    /// The library client's configured client name.
    std::optional<std::string> Platform;

    bool operator==(const ShelfUpdateRequest&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Regale

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Regale::ShelfInstalledRelease> {
    using R = KAVIRON::Wiki::Contracts::Regale::ShelfInstalledRelease;
    static constexpr std::string_view Name = "ShelfInstalledRelease";
    static constexpr auto Members = std::tuple{Member("Code", &R::Code), Member("Number", &R::Number)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRequest> {
    using Q = KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRequest;
    static constexpr std::string_view Name = "ShelfUpdateRequest";
    static constexpr auto Members =
        std::tuple{Member("Installed", &Q::Installed), Member("ClientVersion", &Q::ClientVersion),
                   Member("Platform", &Q::Platform)};
};

} // namespace Velmora::Core
