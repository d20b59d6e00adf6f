#pragma once

#include "LocalizedValue.h"

#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Translations {

class LocalizedText {
public:
    /// The first translation along the language chain up to the catalog's default language, trimmed;
    /// otherwise the fallback text as it is (none where it is blank) in the default language. The
    /// dictionary supplies translations only: the default language's text is always the fallback.
    static LocalizedValue Get(const TextMap<std::optional<std::string>>* translations,
                              std::optional<std::string_view> fallback, std::string_view language,
                              const Settings::WikiCatalog& catalog);
};

} // namespace KAVIRON::Wiki::Contracts::Translations
