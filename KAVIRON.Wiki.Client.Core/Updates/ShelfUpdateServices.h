#pragma once

#include "ShelfUpdater.h"

#include <functional>
#include <memory>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// Puts the optional background shelf updater together for a library client: its options (defaults,
/// then the host's configuration step), the library service over HTTP and the updater on the client's
/// store. The host starts it with ShelfUpdater::EnsureStarted once the library has loaded and ends it
/// with ShelfUpdater::Dispose.
class ShelfUpdateServices {
public:
    ShelfUpdateServices() = delete;

    /// Throws std::invalid_argument naming "store" or "configure" when one is missing.
    static std::shared_ptr<ShelfUpdater> Create(std::shared_ptr<Regale::ShelfStore> store,
                                                const std::function<void(ShelfUpdateOptions&)>& configure,
                                                Velmora::Selbstupdate::Protokoll log = {},
                                                std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {});
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
