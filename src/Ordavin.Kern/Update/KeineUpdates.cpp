/*
 * Supplies one lazily created shared object whose status is a fixed text and kind, for windows
 * that have no working updater behind them.
 */
#include "KeineUpdates.h"

namespace Ordavin::Kern::Update {

KeineUpdates& KeineUpdates::Instanz() {
    static KeineUpdates instanz;
    return instanz;
}

Velmora::Selbstupdate::UpdateStatus KeineUpdates::Status() const {
    return {
        Velmora::Selbstupdate::UpdateStatusArt::NichtInstalliert,
        "Diese Ordavin-Version wurde nicht über das Setup installiert und aktualisiert sich nicht selbst.",
        std::nullopt};
}

} // namespace Ordavin::Kern::Update
