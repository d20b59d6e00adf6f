/*
 * Builds a ready but not yet started updater: the configuration step changes default options, and
 * provider and updater then each get these options and the same clock.
 */
#include "ShelfUpdateServices.h"

#include "HttpShelfPackUpdateProvider.h"

#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Updates {

std::shared_ptr<ShelfUpdater> ShelfUpdateServices::Create(
    std::shared_ptr<Regale::ShelfStore> store, const std::function<void(ShelfUpdateOptions&)>& configure,
    Velmora::Selbstupdate::Protokoll log, std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock) {
    if (!store)
        throw std::invalid_argument("store");
    if (!configure)
        throw std::invalid_argument("configure");
    ShelfUpdateOptions options;
    configure(options);
    // The provider takes copies here, before options and clock are moved into the updater below.
    auto provider = std::make_shared<HttpShelfPackUpdateProvider>(options, clock);
    return std::make_shared<ShelfUpdater>(std::move(store), std::move(provider), std::move(options),
                                          std::move(log), std::move(clock));
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
