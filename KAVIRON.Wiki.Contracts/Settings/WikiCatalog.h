#pragma once

#include "CatalogDefinitions.h"

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Settings {

/// The vocabulary of the medicine library: languages, name systems, article kinds, sections, book
/// groups, display profiles and name-source titles. Every shelf file carries one.
struct WikiCatalog {
    /// A higher number is newer.
    std::int64_t Version = 0;
    /// Decides between equal versions.
    std::optional<DateTime> SavedAt;
    std::optional<std::vector<std::optional<LanguageDefinition>>> Languages{std::in_place};
    std::optional<std::vector<std::optional<NameSystemDefinition>>> NameSystems{std::in_place};
    std::optional<std::vector<std::optional<ArticleKindDefinition>>> ArticleKinds{std::in_place};
    std::optional<std::vector<std::optional<SectionDefinition>>> Sections{std::in_place};
    std::optional<std::vector<std::optional<BookGroupDefinition>>> BookGroups{std::in_place};
    std::optional<std::vector<std::optional<DisplayProfile>>> Profiles{std::in_place};
    std::optional<std::vector<std::optional<NameSourceTitle>>> NameSourceTitles{std::in_place};
    /// The profile that applies when no other does.
    std::optional<std::string> DefaultProfile = "standard";
    /// The language that applies when neither the caller nor the profile names one.
    std::optional<std::string> DefaultLanguage = "de";

    /// The catalog with the highest `Version`; between equal versions the later `SavedAt` (none
    /// counting as the earliest), compared as stored whatever its time zone; on a full tie the earlier
    /// in the sequence. Null entries are skipped; none when there is no catalog.
    static const WikiCatalog* Newest(std::span<const WikiCatalog* const> catalogs);

    bool operator==(const WikiCatalog&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Settings

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Settings::WikiCatalog> {
    using C = KAVIRON::Wiki::Contracts::Settings::WikiCatalog;
    static constexpr std::string_view Name = "WikiCatalog";
    static constexpr auto Members = std::tuple{
        Member("Version", &C::Version),
        Member("SavedAt", &C::SavedAt),
        Member("Languages", &C::Languages),
        Member("NameSystems", &C::NameSystems),
        Member("ArticleKinds", &C::ArticleKinds),
        Member("Sections", &C::Sections),
        Member("BookGroups", &C::BookGroups),
        Member("Profiles", &C::Profiles),
        Member("NameSourceTitles", &C::NameSourceTitles),
        Member("DefaultProfile", &C::DefaultProfile),
        Member("DefaultLanguage", &C::DefaultLanguage),
    };
};
