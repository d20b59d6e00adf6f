#pragma once

#include "RecipeDto.h"

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationText.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Dto {

/// One article of the medicine library. `Names`, `Translations` and `Keywords` are never absent: JSON
/// null reads as a fresh empty value. The library client reads `Id`, `Names`, `IsImportant`,
/// `IsCaution` and `CautionText` straight out of the stored JSON by these names.
struct ArticleDto {
    /// Not optional, but nothing enforces it: JSON null is kept.
    std::optional<std::string> Id = "";
    std::int64_t DokumentId = 0;
    /// Key of one of the catalog's article kinds.
    std::optional<std::string> Kind;
    std::optional<std::string> Title;
    Contracts::Names::NameSet Names;
    bool IsImportant = false;
    bool IsCaution = false;
    std::optional<std::string> CautionText;
    /// Block JSON held as one text; this record neither parses nor checks it.
    std::optional<std::string> Content;
    /// Translated content by language key.
    TextMap<std::optional<Contracts::Translations::TranslationText>> Translations;
    std::optional<RecipeDto> Recipe;
    std::vector<std::optional<std::string>> Keywords;
    std::int32_t Version = 0;
    DateTime LastModifiedAt;

    bool operator==(const ArticleDto&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Dto

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Dto::ArticleDto> {
    using A = KAVIRON::Wiki::Contracts::Dto::ArticleDto;
    static constexpr std::string_view Name = "ArticleDto";
    static constexpr auto Members = std::tuple{
        Member("Id", &A::Id),
        Member("DokumentId", &A::DokumentId),
        Member("Kind", &A::Kind),
        Member("Title", &A::Title),
        Member("Names", &A::Names),
        Member("IsImportant", &A::IsImportant),
        Member("IsCaution", &A::IsCaution),
        Member("CautionText", &A::CautionText),
        Member("Content", &A::Content),
        Member("Translations", &A::Translations),
        Member("Recipe", &A::Recipe),
        Member("Keywords", &A::Keywords),
        Member("Version", &A::Version),
        Member("LastModifiedAt", &A::LastModifiedAt),
    };
};
