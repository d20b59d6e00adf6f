#pragma once

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Dto {

/// One entry of a book's tree. The tree is not checked: a parent that names no entry, two entries with
/// one `ListId` or a cycle of parent links are kept as they are.
struct BookEntryDto {
    /// Not optional, but nothing enforces it: JSON null is kept.
    std::optional<std::string> ListId = "";
    /// The entry under which this one hangs; absent or empty at the top of the book.
    std::optional<std::string> ParentId;
    /// The article the entry shows; absent or empty for an entry without article.
    std::optional<std::string> ArticleId;
    std::optional<std::int64_t> DokumentId;
    std::optional<std::string> Kind;
    /// Unlike an article's names, absent until set.
    std::optional<Contracts::Names::NameSet> Names;
    /// Title of an entry that shows no article.
    std::optional<std::string> Title;
    /// Shown for the linked article instead of its own title.
    std::optional<std::string> TitleOverride;
    std::optional<std::string> Color;
    std::int32_t SortOrder = 0;

    bool operator==(const BookEntryDto&) const = default;
};

/// One book of the medicine library: its titles, its look and its entries as one flat list.
/// `Entries` is never absent: JSON null reads as an empty list.
struct BookDto {
    /// Not optional, but nothing enforces it: JSON null is kept.
    std::optional<std::string> Id = "";
    std::optional<std::string> Title;
    std::optional<std::string> Subtitle;
    /// Titles in other languages; absent until set.
    std::optional<TextMap<std::optional<std::string>>> TitleTranslations;
    std::optional<TextMap<std::optional<std::string>>> SubtitleTranslations;
    std::optional<std::string> Description;
    std::optional<std::string> Icon;
    std::optional<std::string> Color;
    std::optional<std::string> Group;
    bool IsSource = false;
    DateTime LastModifiedAt;
    std::vector<std::optional<BookEntryDto>> Entries;

    bool operator==(const BookDto&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Dto

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::BookEntryDto> {
    using E = KAVIRON::Wiki::Contracts::Dto::BookEntryDto;
    static constexpr std::string_view Name = "BookEntryDto";
    static constexpr auto Members = std::tuple{
        Member("ListId", &E::ListId),       Member("ParentId", &E::ParentId),
        Member("ArticleId", &E::ArticleId), Member("DokumentId", &E::DokumentId),
        Member("Kind", &E::Kind),           Member("Names", &E::Names),
        Member("Title", &E::Title),         Member("TitleOverride", &E::TitleOverride),
        Member("Color", &E::Color),         Member("SortOrder", &E::SortOrder),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::BookDto> {
    using B = KAVIRON::Wiki::Contracts::Dto::BookDto;
    static constexpr std::string_view Name = "BookDto";
    static constexpr auto Members = std::tuple{
        Member("Id", &B::Id),
        Member("Title", &B::Title),
        Member("Subtitle", &B::Subtitle),
        Member("TitleTranslations", &B::TitleTranslations),
        Member("SubtitleTranslations", &B::SubtitleTranslations),
        Member("Description", &B::Description),
        Member("Icon", &B::Icon),
        Member("Color", &B::Color),
        Member("Group", &B::Group),
        Member("IsSource", &B::IsSource),
        Member("LastModifiedAt", &B::LastModifiedAt),
        Member("Entries", &B::Entries),
    };
};

} // namespace Velmora::Core
