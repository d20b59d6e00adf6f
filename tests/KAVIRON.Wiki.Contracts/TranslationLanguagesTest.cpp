/*
 * Pins down how a requested language becomes a fallback chain, how a language definition is found
 * and named, and how one text is picked along that chain. The tests build on each other: the chain
 * decides which translations LocalizedText::Get looks at and in what order. Small catalogs are
 * assembled by hand with null, blank and repeated entries, while the built-in catalog supplies the
 * realistic case.
 */
#include "NamesTestPrinting.h"

#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <KAVIRON.Wiki.Contracts/Translations/LocalizedText.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationLanguages.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Settings = KAVIRON::Wiki::Contracts::Settings;
namespace Translations = KAVIRON::Wiki::Contracts::Translations;
using KAVIRON::Wiki::Contracts::TextMap;
using Translations::LocalizedText;
using Translations::LocalizedValue;
using Translations::TranslationLanguages;
using Texts = std::vector<std::string>;

namespace {

// Fallback entries are optional so that a test can put a null into the list; fields not set here
// keep their defaults.
Settings::LanguageDefinition Language(std::string key, std::vector<std::optional<std::string>> fallback,
                                      std::string nativeName = "") {
    Settings::LanguageDefinition language;
    language.Key = std::move(key);
    language.Fallback = std::move(fallback);
    language.NativeName = std::move(nativeName);
    return language;
}

} // namespace

TEST(TranslationLanguages, ChainIsTheLanguageItsOwnFallbacksAndTheDefault) {
    const auto builtIn = Settings::WikiCatalogDefaults::Create();
    // "fr" has no definition in the built-in catalog and still heads its own chain; an empty
    // language leaves just the default.
    const std::pair<std::string, Texts> cases[] = {
        {"es", {"es", "en", "de"}}, {"en", {"en", "de"}}, {"de", {"de"}}, {"fr", {"fr", "de"}}, {"", {"de"}},
    };
    for (const auto& [language, chain] : cases)
        EXPECT_EQ(TranslationLanguages::Chain(builtIn, language), chain) << language;

    Settings::WikiCatalog catalog;
    // Blank and null entries, the language itself and the second "de" drop out, which leaves x,
    // de, y. "de" keeps its place in the middle and is not added again at the end.
    catalog.Languages->emplace_back(Language("x", {"", "x", std::nullopt, "de", "y", "de"}));
    catalog.Languages->emplace_back(Language("y", {"z"})); // fallbacks of fallbacks do not count
    EXPECT_EQ(TranslationLanguages::Chain(catalog, "x"), (Texts{"x", "de", "y"}));
    // A null default and an empty one both add nothing to the chain.
    catalog.DefaultLanguage = std::nullopt;
    EXPECT_EQ(TranslationLanguages::Chain(catalog, ""), Texts{});
    catalog.DefaultLanguage = "";
    EXPECT_EQ(TranslationLanguages::Chain(catalog, "y"), (Texts{"y", "z"}));
}

TEST(TranslationLanguages, FindAndNameLookUpTheFirstDefinitionOfAKey) {
    Settings::WikiCatalog catalog;
    // The null entry comes first so that the lookup has to step over it.
    catalog.Languages->emplace_back(std::nullopt);
    catalog.Languages->emplace_back(Language("de", {}, " Deutsch "));
    catalog.Languages->emplace_back(Language("de", {}, "Zweites"));
    catalog.Languages->emplace_back(Language("en", {}, " \t"));
    // Addresses are compared: the result points into the catalog's own list, at the first of the
    // two "de" entries, and is valid only as long as that list is unchanged.
    EXPECT_EQ(TranslationLanguages::Find(&catalog, "de"), &*catalog.Languages->at(1));
    EXPECT_EQ(TranslationLanguages::Find(&catalog, "fr"), nullptr);
    EXPECT_EQ(TranslationLanguages::Find(&catalog, ""), nullptr);
    EXPECT_EQ(TranslationLanguages::Find(nullptr, "de"), nullptr);
    // The native name is trimmed; a blank name, an unknown key or a null catalog gives the key
    // back.
    EXPECT_EQ(TranslationLanguages::Name(&catalog, "de"), "Deutsch");
    EXPECT_EQ(TranslationLanguages::Name(&catalog, "en"), "en");
    EXPECT_EQ(TranslationLanguages::Name(&catalog, "fr"), "fr");
    EXPECT_EQ(TranslationLanguages::Name(nullptr, "de"), "de");
    const auto builtIn = Settings::WikiCatalogDefaults::Create();
    EXPECT_EQ(TranslationLanguages::Name(&builtIn, "es"), "Español");
}

TEST(LocalizedText, GetTakesTranslationsBeforeTheDefaultLanguageAndOtherwiseTheFallback) {
    const auto catalog = Settings::WikiCatalogDefaults::Create();
    TextMap<std::optional<std::string>> texts;
    texts.Set("es", " ");
    texts.Set("en", "  Medicine shelf ");
    texts.Set("de", "Wörterbuch");
    texts.Set("fr", std::nullopt);
    // The chain is es, en, de: the blank "es" text is passed over and the "en" text comes back
    // trimmed.
    EXPECT_EQ(LocalizedText::Get(&texts, "Arzneiregal", "es", catalog),
              (LocalizedValue{"Medicine shelf", "en"}));
    // Once the default language is reached the fallback argument is returned untrimmed, and the
    // "de" entry in the map is ignored.
    EXPECT_EQ(LocalizedText::Get(&texts, " Arzneiregal ", "de", catalog),
              (LocalizedValue{" Arzneiregal ", "de"}));
    EXPECT_EQ(LocalizedText::Get(&texts, "Arzneiregal", "fr", catalog),
              (LocalizedValue{"Arzneiregal", "de"}));
    // A blank fallback turns into no value, but the language is still reported as the default.
    EXPECT_EQ(LocalizedText::Get(&texts, "  ", "fr", catalog), (LocalizedValue{std::nullopt, "de"}));
    EXPECT_EQ(LocalizedText::Get(&texts, std::nullopt, "", catalog), (LocalizedValue{std::nullopt, "de"}));
    EXPECT_EQ(LocalizedText::Get(nullptr, "Arzneiregal", "en", catalog),
              (LocalizedValue{"Arzneiregal", "de"}));

    // Languages behind the default language are never consulted.
    Settings::WikiCatalog behind;
    // The chain is x, de, en. There is no "x" text and "de" ends the search, so "Medicine shelf"
    // is not reached.
    behind.Languages->emplace_back(Language("x", {"de", "en"}));
    EXPECT_EQ(LocalizedText::Get(&texts, "Ersatz", "x", behind), (LocalizedValue{"Ersatz", "de"}));
}
