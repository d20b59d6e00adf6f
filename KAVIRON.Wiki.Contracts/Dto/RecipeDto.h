#pragma once

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The recipe data of a library article. A variant's list and an ingredient's list are never absent
// (JSON null reads as an empty list), but they may hold absent elements, which stay as they are.
namespace KAVIRON::Wiki::Contracts::Dto {

/// The content of one package of a ready-made medicine.
struct PackageSizeDto {
    Velmora::Core::Dezimal Amount;
    std::optional<std::string> Unit;

    bool operator==(const PackageSizeDto&) const = default;
};

/// One ingredient of a variant. Positions follow ascending `Order`, but the list keeps the order it
/// was given in: sorting is left to the code that puts the recipe on a prescription.
struct IngredientDto {
    std::optional<std::string> Substance;
    /// No quantity given, which differs from 0.
    std::optional<Velmora::Core::Dezimal> Amount;
    std::optional<std::string> Unit;
    std::optional<std::string> Notes;
    double Order = 0;
    /// The ingredient's own library article, when one is linked.
    std::optional<std::int64_t> DokumentId;
    std::optional<std::string> Role;

    bool operator==(const IngredientDto&) const = default;
};

/// One preparation variant; a formula's variant is chosen by the prescription's dosage form (`Unit`).
struct RecipeVariantDto {
    std::optional<std::string> Unit;
    std::optional<std::string> Notes;
    std::vector<std::optional<IngredientDto>> Ingredients;

    bool operator==(const RecipeVariantDto&) const = default;
};

struct RecipeDto {
    bool IsRecipeSource = false;
    std::vector<std::optional<RecipeVariantDto>> Variants;
    std::optional<std::string> Content;
    /// Plain text or text with HTML markup, as are `Notes` and `PreparationMethod`.
    std::optional<std::string> Dosage;
    std::optional<std::string> Notes;
    std::optional<std::string> PreparationMethod;
    std::optional<PackageSizeDto> PackageSize;

    bool operator==(const RecipeDto&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Dto

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::PackageSizeDto> {
    using P = KAVIRON::Wiki::Contracts::Dto::PackageSizeDto;
    static constexpr std::string_view Name = "PackageSizeDto";
    static constexpr auto Members = std::tuple{Member("Amount", &P::Amount), Member("Unit", &P::Unit)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::IngredientDto> {
    using I = KAVIRON::Wiki::Contracts::Dto::IngredientDto;
    static constexpr std::string_view Name = "IngredientDto";
    static constexpr auto Members = std::tuple{
        Member("Substance", &I::Substance), Member("Amount", &I::Amount),
        Member("Unit", &I::Unit),           Member("Notes", &I::Notes),
        Member("Order", &I::Order),         Member("DokumentId", &I::DokumentId),
        Member("Role", &I::Role),
    };
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::RecipeVariantDto> {
    using V = KAVIRON::Wiki::Contracts::Dto::RecipeVariantDto;
    static constexpr std::string_view Name = "RecipeVariantDto";
    static constexpr auto Members = std::tuple{Member("Unit", &V::Unit), Member("Notes", &V::Notes),
                                               Member("Ingredients", &V::Ingredients)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::RecipeDto> {
    using R = KAVIRON::Wiki::Contracts::Dto::RecipeDto;
    static constexpr std::string_view Name = "RecipeDto";
    static constexpr auto Members = std::tuple{
        Member("IsRecipeSource", &R::IsRecipeSource),
        Member("Variants", &R::Variants),
        Member("Content", &R::Content),
        Member("Dosage", &R::Dosage),
        Member("Notes", &R::Notes),
        Member("PreparationMethod", &R::PreparationMethod),
        Member("PackageSize", &R::PackageSize),
    };
};

} // namespace Velmora::Core
