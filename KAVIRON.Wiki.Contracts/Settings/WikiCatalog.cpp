#include "WikiCatalog.h"

namespace KAVIRON::Wiki::Contracts::Settings {
namespace {

// A catalog without a save time counts as saved at the earliest possible time. Readings are compared
// as stored, without converting between UTC and local time.
bool SavedLater(const WikiCatalog& candidate, const WikiCatalog& best) {
    if (!candidate.SavedAt)
        return false;
    if (!best.SavedAt)
        return candidate.SavedAt->Reading() > DateTime().Reading();
    return candidate.SavedAt->Reading() > best.SavedAt->Reading();
}

} // namespace

const WikiCatalog* WikiCatalog::Newest(std::span<const WikiCatalog* const> catalogs) {
    const WikiCatalog* best = nullptr;
    for (const WikiCatalog* catalog : catalogs) {
        if (catalog == nullptr)
            continue;
        if (best == nullptr || catalog->Version > best->Version ||
            (catalog->Version == best->Version && SavedLater(*catalog, *best)))
            best = catalog;
    }
    return best;
}

} // namespace KAVIRON::Wiki::Contracts::Settings
