/*
 * Fills the map from name system to normalisation key once, at construction, skipping absent
 * systems and those whose key is absent or empty.
 */
#include "NameSearchText.h"

#include "NameNormalizations.h"

namespace KAVIRON::Wiki::Contracts::Names {

NameSearchText::NameSearchText(const Settings::WikiCatalog& catalog) {
    if (!catalog.NameSystems)
        return;
    // try_emplace leaves an existing entry alone, so catalog order decides between duplicates.
    for (const auto& system : *catalog.NameSystems)
        if (system && system->Key && !system->Key->empty())
            normalizations_.try_emplace(
                *system->Key, NameNormalizations::Of(system->Normalization.value_or(std::string())));
}

} // namespace KAVIRON::Wiki::Contracts::Names
