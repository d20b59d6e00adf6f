#pragma once

#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace KAVIRON::Wiki::Contracts::Names {

/// The texts under which the program shows an article and names it on a prescription.
struct ResolvedName {
    /// Never empty: the caller's title or "(ohne Namen)" where no template gave one.
    std::string Title;
    /// A template produced the title.
    bool TitleFromNames = false;
    std::optional<std::string> Subtitle;
    std::optional<std::string> Caption;
    std::string SortKey;
    /// The name as a prescription position.
    std::string RecipeName;
    /// That name where no Pinyin may show.
    std::string RecipeNameWithoutPinyin;

    bool operator==(const ResolvedName&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Names

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Names::ResolvedName> {
    using R = KAVIRON::Wiki::Contracts::Names::ResolvedName;
    static constexpr std::string_view Name = "ResolvedName";
    static constexpr auto Members = std::tuple{
        Member("Title", &R::Title),
        Member("TitleFromNames", &R::TitleFromNames),
        Member("Subtitle", &R::Subtitle),
        Member("Caption", &R::Caption),
        Member("SortKey", &R::SortKey),
        Member("RecipeName", &R::RecipeName),
        Member("RecipeNameWithoutPinyin", &R::RecipeNameWithoutPinyin),
    };
};
