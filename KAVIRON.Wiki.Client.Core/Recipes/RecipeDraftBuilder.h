#pragma once

#include "RecipeDraft.h"

#include <KAVIRON.Wiki.Contracts/Dto/RecipeDto.h>
#include <KAVIRON.Wiki.Contracts/Names/NameResolver.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Recipes {

/// Turns one library article into the lines it gives on a prescription in a dosage form: a single
/// substance its own dose, a patent medicine one package, a formula its ingredients from the variant
/// of the form (or a fallback variant, with a notice). Stateless.
///
/// Dosage forms are given as form indexes: 0 raw herbs, 1 granules, 2 drops.
class RecipeDraftBuilder {
public:
    /// The recipe types whose recipe data are variants of ingredients.
    static constexpr std::array<std::string_view, 5> VariantTypes{"formula", "dietrecipe", "acuplan",
                                                                  "patentplan", "lifestyle"};
    static constexpr std::string_view NoRecipeData = "Für diesen Eintrag gibt es keine Rezeptdaten.";
    static constexpr std::string_view NotForPrescriptions =
        "Diese Art von Eintrag lässt sich nicht auf ein Rezept setzen.";
    static constexpr std::string_view NoPackage = "Der Packungsinhalt fehlt in den Rezeptdaten.";

    /// What the library knows of an ingredient's own article.
    struct Target {
        Contracts::Names::NameSet Names;
        std::optional<std::string> Kind;
        std::optional<std::string> Title;
    };
    using TargetLookup = std::function<std::optional<Target>(std::int64_t dokumentId)>;

    /// An article's own dose in one form.
    struct Dose {
        Velmora::Core::Dezimal Amount;
        std::optional<std::string> Unit;

        bool operator==(const Dose&) const = default;
    };

    /// The variant a formula is built from, and what to tell the user about the choice.
    struct VariantChoice {
        const Contracts::Dto::RecipeVariantDto* Variant = nullptr;
        std::optional<std::string> Notice;
    };

    RecipeDraftBuilder() = delete;

    static bool IsVariantType(std::optional<std::string_view> recipeType);

    /// The variant unit name of a form index: "Rohdroge", "Granulat" or "Tropfen"; "Rohdroge" for any
    /// index that is no form.
    static std::string_view UnitOf(int formIndex);

    /// The recipe type of the catalog's first article kind with this key, when it is a known type.
    static std::optional<std::string> RecipeTypeOf(const Contracts::Settings::WikiCatalog& catalog,
                                                   const std::optional<std::string>& kind);

    /// Why the article cannot go onto a prescription; none when it can.
    static std::optional<std::string> WhyNot(const Contracts::Dto::ArticleDto& article,
                                             const std::optional<std::string>& recipeType);

    /// The draft of the selection in the form. Throws std::invalid_argument naming "resolver" or
    /// "targetOf" when one is missing. An empty profile or language leaves the choice to the resolver.
    static RecipeDraft Build(const RecipeSelection& selection, int formIndex, bool withPinyin,
                             const Contracts::Names::NameResolver* resolver, const TargetLookup& targetOf,
                             std::string_view profile, std::string_view language);

    /// The name an article carries on a prescription, with or without its Pinyin part; the resolved
    /// title where the template gives nothing.
    static std::string RecipeName(const Contracts::Names::NameResolver& resolver,
                                  const Contracts::Names::NameSet& names,
                                  const std::optional<std::string>& kind,
                                  const std::optional<std::string>& title, bool withPinyin,
                                  std::string_view profile, std::string_view language);

    /// The first amount above 0 of the variant of the form, with its unit.
    static std::optional<Dose> OwnDose(const std::optional<Contracts::Dto::RecipeDto>& recipe, int formIndex);

    /// The package size of a patent medicine as "200 Pillen" (amount at most two decimals, German
    /// decimal comma); none when the recipe data have none.
    static std::optional<std::string> PackageText(const Contracts::Dto::RecipeDto& recipe);

    /// The variant of the form among those with ingredients, else the general one (or the first) with a
    /// notice naming what was taken instead.
    static VariantChoice Variant(const Contracts::Dto::RecipeDto& recipe, int formIndex);
};

} // namespace KAVIRON::Wiki::Client::Core::Recipes
