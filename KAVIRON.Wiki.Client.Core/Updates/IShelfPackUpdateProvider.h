#pragma once

#include "ShelfDownload.h"

#include <KAVIRON.Wiki.Contracts/Regale/ShelfUpdateRequest.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfUpdateResponse.h>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// How the shelf updater reaches the library service.
class IShelfPackUpdateProvider {
public:
    virtual ~IShelfPackUpdateProvider() = default;

    virtual Contracts::Regale::ShelfUpdateResponse
    GetUpdates(const Contracts::Regale::ShelfUpdateRequest& request, std::stop_token stop) = 0;
    /// The release file from `position` on, resumed against `entityTag` when both are given.
    virtual ShelfDownload Download(const Contracts::Regale::ShelfUpdateRelease& release,
                                   std::int64_t position, const std::optional<std::string>& entityTag,
                                   std::stop_token stop) = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
