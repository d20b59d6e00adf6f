#pragma once

#include "WikiCatalog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Settings {

/// The settings catalog that the program knows by itself. Every call builds the whole of its result
/// anew, so a caller may change it freely. All built-in labels are German only.
class WikiCatalogDefaults {
public:
    /// Five languages, seven name systems, fourteen article kinds, 52 sections, two book groups, five
    /// display profiles and 42 name-source titles; version 0, no save time.
    static WikiCatalog Create();

    /// A label with the single entry "de" → `text`.
    static TextMap<std::optional<std::string>> De(std::string_view text);

    static std::vector<std::optional<LanguageDefinition>> Languages();
    static std::vector<std::optional<NameSystemDefinition>> NameSystems();
    static std::vector<std::optional<ArticleKindDefinition>> ArticleKinds();
    static std::vector<std::optional<SectionDefinition>> Sections();

    static DisplayProfile Standard();
    static DisplayProfile SmsLatin();
    static DisplayProfile DaegfaPinyin();
    static DisplayProfile PinyinLanguage();
    static DisplayProfile ChineseLanguage();

    /// In ascending order of document id.
    static std::vector<std::optional<NameSourceTitle>> NameSourceTitles();
};

} // namespace KAVIRON::Wiki::Contracts::Settings
