/*
 * Picks one text for a language by walking the chain of TranslationLanguages over the given
 * translations and ending at the caller's own text in the default language.
 */
#include "LocalizedText.h"

#include "TranslationLanguages.h"

#include <Velmora.Core/Text.h>

namespace KAVIRON::Wiki::Contracts::Translations {

LocalizedValue LocalizedText::Get(const TextMap<std::optional<std::string>>* translations,
                                  std::optional<std::string_view> fallback, std::string_view language,
                                  const Settings::WikiCatalog& catalog) {
    namespace Text = Velmora::Core::Text;
    const std::string defaultLanguage = catalog.DefaultLanguage.value_or("");
    for (const auto& key : TranslationLanguages::Chain(catalog, language)) {
        // Keys placed after the default language are not tried: for a chain en, de, fr with
        // default "de", a French text is never returned, even where English is missing.
        if (key == defaultLanguage)
            break;
        if (translations == nullptr)
            continue;
        if (const auto* text = translations->Find(key); text && *text) {
            const auto trimmed = Text::Trim(**text);
            if (!trimmed.empty())
                return {std::string(trimmed), key};
        }
    }
    if (!fallback || Text::Trim(*fallback).empty())
        return {std::nullopt, defaultLanguage};
    return {std::string(*fallback), defaultLanguage};
}

} // namespace KAVIRON::Wiki::Contracts::Translations
