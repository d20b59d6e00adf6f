#pragma once

#include "IShelfPackUpdateProvider.h"
#include "ShelfUpdateOptions.h"

#include <Velmora.Selbstupdate/Uhr.h>
#include <memory>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// The library service over HTTP: the JSON update query and the resumable file download. Keeps no
/// state between calls; one instance may serve every thread.
class HttpShelfPackUpdateProvider : public IShelfPackUpdateProvider {
public:
    /// The name by which messages speak of the service.
    static constexpr std::string_view ServiceName = "das Wiki";

    /// `clock` runs the query's time limit; none: the system clock.
    explicit HttpShelfPackUpdateProvider(ShelfUpdateOptions options,
                                         std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {});

    Contracts::Regale::ShelfUpdateResponse GetUpdates(const Contracts::Regale::ShelfUpdateRequest& request,
                                                      std::stop_token stop) override;
    ShelfDownload Download(const Contracts::Regale::ShelfUpdateRelease& release, std::int64_t position,
                           const std::optional<std::string>& entityTag, std::stop_token stop) override;

private:
    ShelfUpdateOptions options_;
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
