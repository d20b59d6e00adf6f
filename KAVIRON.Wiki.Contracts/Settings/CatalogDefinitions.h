#pragma once

#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The entries of the settings catalog. Every list and map starts as a new empty one of its own; JSON
// null reads as absence. A `Label` maps language keys ("de") to display texts.
namespace KAVIRON::Wiki::Contracts::Settings {

struct LanguageDefinition {
    /// The key that labels, fallback lists and profiles use ("de", "en", …).
    std::optional<std::string> Key = "";
    /// The language tag of HTML output ("zh-Hans").
    std::optional<std::string> HtmlLang = "";
    std::optional<std::string> ShortName = "";
    /// The language's name in its own language ("Deutsch").
    std::optional<std::string> NativeName = "";
    /// Language keys that stand in, in this order, where a name or text is missing.
    std::optional<std::vector<std::optional<std::string>>> Fallback{std::in_place};
    std::optional<std::string> DefaultProfile;
    std::int32_t Order = 0;
    std::optional<std::string> Status = "active";

    bool operator==(const LanguageDefinition&) const = default;
};

struct NameSystemDefinition {
    /// The token that name keys of the system begin with ("lat", "pinyin").
    std::optional<std::string> Key = "";
    std::optional<TextMap<std::optional<std::string>>> Label{std::in_place};
    /// "language": names per language; "global": one name for all languages.
    std::optional<std::string> Scope = "global";
    /// The languages in which a language-scoped system has names.
    std::optional<std::vector<std::optional<std::string>>> Languages{std::in_place};
    /// How the system's names are normalised for search and comparison.
    std::optional<std::string> Normalization = "text";
    /// The article kinds that the system serves.
    std::optional<std::vector<std::optional<std::string>>> ArticleKinds{std::in_place};
    /// The system's names are left out of a prescription name formed without Pinyin.
    bool HiddenWithoutPinyin = false;
    std::optional<std::string> HtmlLang;
    /// Carried unchanged; nothing here reads it.
    std::optional<std::string> TransferredTo;
    /// Lower comes first.
    std::int32_t Order = 0;
    std::optional<std::string> Status = "active";

    bool operator==(const NameSystemDefinition&) const = default;
};

struct ArticleKindDefinition {
    /// An article names its kind by this key; in the built-in catalog it is the German label.
    std::optional<std::string> Key = "";
    std::optional<TextMap<std::optional<std::string>>> Label{std::in_place};
    /// Absent for kinds without recipe data.
    std::optional<std::string> RecipeType;
    bool IsTerm = false;
    /// Carried as data, never compared.
    std::optional<std::string> GroupLetter;
    /// Name system keys in the order that applies to articles of this kind.
    std::optional<std::vector<std::optional<std::string>>> NameSystemOrder{std::in_place};
    std::int32_t Order = 0;
    std::optional<std::string> Status = "active";

    bool operator==(const ArticleKindDefinition&) const = default;
};

/// A named part of an article's content ("Wirkungen").
struct SectionDefinition {
    std::optional<std::string> Key = "";
    std::optional<TextMap<std::optional<std::string>>> Label{std::in_place};
    /// The heading texts that belong to the section.
    std::optional<std::vector<std::optional<std::string>>> Headings{std::in_place};
    std::optional<std::vector<std::optional<std::string>>> ArticleKinds{std::in_place};
    std::int32_t Order = 0;
    std::optional<std::string> Status = "active";

    bool operator==(const SectionDefinition&) const = default;
};

/// A group that books name in their `Group`. It has no status.
struct BookGroupDefinition {
    std::optional<std::string> Key = "";
    std::optional<TextMap<std::optional<std::string>>> Label{std::in_place};
    std::int32_t Order = 0;

    bool operator==(const BookGroupDefinition&) const = default;
};

/// The six name templates of one article kind in one profile; each absent until set.
struct NameTemplates {
    std::optional<std::string> Title;
    std::optional<std::string> Subtitle;
    std::optional<std::string> Caption;
    std::optional<std::string> SortKey;
    std::optional<std::string> RecipeName;
    std::optional<std::string> RecipeNameWithoutPinyin;

    bool operator==(const NameTemplates&) const = default;
};

struct DisplayProfile {
    std::optional<std::string> Key = "";
    std::optional<TextMap<std::optional<std::string>>> Label{std::in_place};
    /// The language in which the profile shows names when the caller names none.
    std::optional<std::string> Language;
    /// The profile whose templates stand behind this one's.
    std::optional<std::string> BasedOn;
    /// Name templates per article kind key; "*" holds templates for every kind.
    std::optional<TextMap<std::optional<NameTemplates>>> Templates{std::in_place};
    std::int32_t Order = 0;
    std::optional<std::string> Status = "active";

    bool operator==(const DisplayProfile&) const = default;
};

/// The title of a library document that names refer to as their source.
struct NameSourceTitle {
    std::int64_t DokumentId = 0;
    std::optional<std::string> Title = "";

    bool operator==(const NameSourceTitle&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Settings

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::LanguageDefinition> {
    using L = KAVIRON::Wiki::Contracts::Settings::LanguageDefinition;
    static constexpr std::string_view Name = "LanguageDefinition";
    static constexpr auto Members = std::tuple{
        Member("Key", &L::Key),
        Member("HtmlLang", &L::HtmlLang),
        Member("ShortName", &L::ShortName),
        Member("NativeName", &L::NativeName),
        Member("Fallback", &L::Fallback),
        Member("DefaultProfile", &L::DefaultProfile),
        Member("Order", &L::Order),
        Member("Status", &L::Status),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::NameSystemDefinition> {
    using N = KAVIRON::Wiki::Contracts::Settings::NameSystemDefinition;
    static constexpr std::string_view Name = "NameSystemDefinition";
    static constexpr auto Members = std::tuple{
        Member("Key", &N::Key),
        Member("Label", &N::Label),
        Member("Scope", &N::Scope),
        Member("Languages", &N::Languages),
        Member("Normalization", &N::Normalization),
        Member("ArticleKinds", &N::ArticleKinds),
        Member("HiddenWithoutPinyin", &N::HiddenWithoutPinyin),
        Member("HtmlLang", &N::HtmlLang),
        Member("TransferredTo", &N::TransferredTo),
        Member("Order", &N::Order),
        Member("Status", &N::Status),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::ArticleKindDefinition> {
    using A = KAVIRON::Wiki::Contracts::Settings::ArticleKindDefinition;
    static constexpr std::string_view Name = "ArticleKindDefinition";
    static constexpr auto Members = std::tuple{
        Member("Key", &A::Key),
        Member("Label", &A::Label),
        Member("RecipeType", &A::RecipeType),
        Member("IsTerm", &A::IsTerm),
        Member("GroupLetter", &A::GroupLetter),
        Member("NameSystemOrder", &A::NameSystemOrder),
        Member("Order", &A::Order),
        Member("Status", &A::Status),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::SectionDefinition> {
    using S = KAVIRON::Wiki::Contracts::Settings::SectionDefinition;
    static constexpr std::string_view Name = "SectionDefinition";
    static constexpr auto Members = std::tuple{
        Member("Key", &S::Key),           Member("Label", &S::Label),
        Member("Headings", &S::Headings), Member("ArticleKinds", &S::ArticleKinds),
        Member("Order", &S::Order),       Member("Status", &S::Status),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::BookGroupDefinition> {
    using B = KAVIRON::Wiki::Contracts::Settings::BookGroupDefinition;
    static constexpr std::string_view Name = "BookGroupDefinition";
    static constexpr auto Members =
        std::tuple{Member("Key", &B::Key), Member("Label", &B::Label), Member("Order", &B::Order)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::NameTemplates> {
    using T = KAVIRON::Wiki::Contracts::Settings::NameTemplates;
    static constexpr std::string_view Name = "NameTemplates";
    static constexpr auto Members = std::tuple{
        Member("Title", &T::Title),           Member("Subtitle", &T::Subtitle),
        Member("Caption", &T::Caption),       Member("SortKey", &T::SortKey),
        Member("RecipeName", &T::RecipeName), Member("RecipeNameWithoutPinyin", &T::RecipeNameWithoutPinyin),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::DisplayProfile> {
    using P = KAVIRON::Wiki::Contracts::Settings::DisplayProfile;
    static constexpr std::string_view Name = "DisplayProfile";
    static constexpr auto Members = std::tuple{
        Member("Key", &P::Key),         Member("Label", &P::Label),         Member("Language", &P::Language),
        Member("BasedOn", &P::BasedOn), Member("Templates", &P::Templates), Member("Order", &P::Order),
        Member("Status", &P::Status),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Settings::NameSourceTitle> {
    using T = KAVIRON::Wiki::Contracts::Settings::NameSourceTitle;
    static constexpr std::string_view Name = "NameSourceTitle";
    static constexpr auto Members =
        std::tuple{Member("DokumentId", &T::DokumentId), Member("Title", &T::Title)};
};

} // namespace Velmora::Core
