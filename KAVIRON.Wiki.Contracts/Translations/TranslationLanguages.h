#pragma once

#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Translations {

/// The languages that texts are looked for in, and their names. Language keys compare exactly.
class TranslationLanguages {
public:
    /// The language, its own fallback list (not the fallbacks' fallbacks), then the catalog's default
    /// language; each key once, empty keys left out.
    static std::vector<std::string> Chain(const Settings::WikiCatalog& catalog, std::string_view language);

    /// The first definition of the catalog with that key; nullptr for an empty key, an unknown one or
    /// no catalog.
    static const Settings::LanguageDefinition* Find(const Settings::WikiCatalog* catalog,
                                                    std::string_view language);

    /// The language's native name trimmed, or the key itself where the name is blank or the language
    /// unknown.
    static std::string Name(const Settings::WikiCatalog* catalog, std::string_view language);
};

} // namespace KAVIRON::Wiki::Contracts::Translations
