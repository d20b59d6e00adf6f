/*
 * Works out the order in which languages are tried for a text and looks up their definitions and
 * display names in the catalog, comparing keys exactly.
 */
#include "TranslationLanguages.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace KAVIRON::Wiki::Contracts::Translations {

std::vector<std::string> TranslationLanguages::Chain(const Settings::WikiCatalog& catalog,
                                                     std::string_view language) {
    std::vector<std::string> chain;
    // A repeated key keeps its first place: "fr" with the fallbacks "en" and "fr" and the default
    // "en" gives fr, en.
    const auto append = [&](std::string_view key) {
        if (!key.empty() && std::find(chain.begin(), chain.end(), key) == chain.end())
            chain.emplace_back(key);
    };
    if (!language.empty()) {
        append(language);
        // A language unknown to the catalog stays in the chain, since translations may still exist
        // under its key; it just brings no fallbacks.
        if (const auto* definition = Find(&catalog, language); definition && definition->Fallback)
            for (const auto& fallback : *definition->Fallback)
                if (fallback)
                    append(*fallback);
    }
    if (catalog.DefaultLanguage)
        append(*catalog.DefaultLanguage);
    return chain;
}

const Settings::LanguageDefinition* TranslationLanguages::Find(const Settings::WikiCatalog* catalog,
                                                               std::string_view language) {
    if (catalog == nullptr || language.empty() || !catalog->Languages)
        return nullptr;
    // The pointer returned leads into the catalog's own list, so it is valid only as long as the
    // catalog lives and that list is not changed.
    for (const auto& definition : *catalog->Languages)
        if (definition && definition->Key == language)
            return &*definition;
    return nullptr;
}

std::string TranslationLanguages::Name(const Settings::WikiCatalog* catalog, std::string_view language) {
    if (const auto* definition = Find(catalog, language); definition && definition->NativeName) {
        const auto name = Velmora::Core::Text::Trim(*definition->NativeName);
        if (!name.empty())
            return std::string(name);
    }
    return std::string(language);
}

} // namespace KAVIRON::Wiki::Contracts::Translations
