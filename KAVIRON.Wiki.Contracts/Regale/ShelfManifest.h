#pragma once

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Regale {

/// One book of a shelf release.
struct ShelfManifestBook {
    std::optional<std::string> Id = "";
    std::optional<std::string> Title;

    bool operator==(const ShelfManifestBook&) const = default;
};

/// Describes one release of a shelf, inside its shelf file and, signed, in the service's offer.
/// A manifest stored inside the file it describes leaves the three file members absent.
struct ShelfManifest {
    std::optional<std::string> Format = "kavwiki-regal";
    std::int32_t FormatVersion = 1;
    /// Two to four numbers separated by points; absent, blank or no version means no lower limit.
    std::optional<std::string> MinClientVersion;
    /// Identifies the shelf across its releases.
    std::optional<std::string> Code = "";
    /// A later release has a higher number.
    std::int32_t Number = 0;
    std::optional<std::string> Name;
    /// The name in further languages, by language key.
    std::optional<TextMap<std::optional<std::string>>> NameTranslations;
    std::optional<std::string> Description;
    DateTime CreatedAt;
    std::int64_t CatalogVersion = 0;
    std::optional<std::vector<std::optional<std::string>>> Languages{std::in_place};
    std::optional<std::vector<std::optional<ShelfManifestBook>>> Books{std::in_place};
    std::int32_t ArticleCount = 0;
    std::int32_t AssetCount = 0;
    std::optional<std::string> FileName;
    /// Length of the shelf file in bytes; a size of 0 differs from none.
    std::optional<std::int64_t> Size;
    /// SHA-256 of the shelf file as 64 hexadecimal digits in either case.
    std::optional<std::string> Sha256;

    bool operator==(const ShelfManifest&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Regale

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Regale::ShelfManifestBook> {
    using B = KAVIRON::Wiki::Contracts::Regale::ShelfManifestBook;
    static constexpr std::string_view Name = "ShelfManifestBook";
    static constexpr auto Members = std::tuple{Member("Id", &B::Id), Member("Title", &B::Title)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Regale::ShelfManifest> {
    using M = KAVIRON::Wiki::Contracts::Regale::ShelfManifest;
    static constexpr std::string_view Name = "ShelfManifest";
    static constexpr auto Members = std::tuple{
        Member("Format", &M::Format),
        Member("FormatVersion", &M::FormatVersion),
        Member("MinClientVersion", &M::MinClientVersion),
        Member("Code", &M::Code),
        Member("Number", &M::Number),
        Member("Name", &M::Name),
        Member("NameTranslations", &M::NameTranslations),
        Member("Description", &M::Description),
        Member("CreatedAt", &M::CreatedAt),
        Member("CatalogVersion", &M::CatalogVersion),
        Member("Languages", &M::Languages),
        Member("Books", &M::Books),
        Member("ArticleCount", &M::ArticleCount),
        Member("AssetCount", &M::AssetCount),
        Member("FileName", &M::FileName),
        Member("Size", &M::Size),
        Member("Sha256", &M::Sha256),
    };
};

} // namespace Velmora::Core
