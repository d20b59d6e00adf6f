/*
 * Turns a selected article into prescription lines. Build splits by recipe type: a patent medicine
 * gives one package line, a variant type one line for each present ingredient, and other types one
 * line with the article's own dose. A form index is turned into a unit name by UnitOf, and
 * variants are matched by that text. WhyNot and Variant both count present ingredients, so a
 * variant-type article that WhyNot lets through also finds a variant in Build. Helpers and
 * VariantChoice hand out pointers into the recipe they were given, so it must outlive them.
 */
#include "RecipeDraftBuilder.h"

#include <KAVIRON.Wiki.Contracts/Names/NameText.h>
#include <KAVIRON.Wiki.Contracts/Settings/RecipeTypes.h>
#include <Velmora.Blocks/InvariantCase.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Recipes {

using Contracts::Dto::IngredientDto;
using Contracts::Dto::RecipeDto;
using Contracts::Dto::RecipeVariantDto;
using Contracts::Names::NameText;
using Velmora::Core::Dezimal;

namespace {

// Stands in for an ingredient without any name, and a resolved name equal to it counts as no name
// in RecipeName.
constexpr std::string_view NoName = "(ohne Namen)";
// The unit of a variant that belongs to no single form. Variant prefers it when the wanted form
// has none of its own.
constexpr std::string_view General = "Ohne";

// The view points into the caller's string and must not outlive it. No text gives an empty view,
// so callers need not tell the two apart.
std::string_view Trimmed(const std::optional<std::string>& text) {
    return text ? Velmora::Core::Text::Trim(*text) : std::string_view();
}

/// The trimmed text; none for none and for white space only.
std::optional<std::string> TrimmedOrNone(const std::optional<std::string>& text) {
    const auto trimmed = Trimmed(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

// Case and outer white space do not count, so " granulat " matches "Granulat". A variant without a
// unit compares as empty text and matches no form.
bool IsUnit(const RecipeVariantDto& variant, std::string_view unit) {
    return Velmora::Blocks::EqualsIgnoreCase(Trimmed(variant.Unit), unit);
}

// The list may hold empty slots, so its size alone would let a variant without a single real
// ingredient pass as filled.
std::size_t PresentIngredients(const RecipeVariantDto& variant) {
    return static_cast<std::size_t>(
        std::count_if(variant.Ingredients.begin(), variant.Ingredients.end(),
                      [](const std::optional<IngredientDto>& ingredient) { return ingredient.has_value(); }));
}

/// The present ingredients by ascending order; equal orders keep their list order. A missing order
/// (NaN) comes first, so that the order stays strict.
std::vector<const IngredientDto*> InOrder(const RecipeVariantDto& variant) {
    std::vector<const IngredientDto*> ingredients;
    for (const auto& ingredient : variant.Ingredients)
        if (ingredient)
            ingredients.push_back(&*ingredient);
    std::stable_sort(ingredients.begin(), ingredients.end(),
                     [](const IngredientDto* a, const IngredientDto* b) {
                         // NaN is neither less nor greater than a number, so a plain "<" would
                         // make it equal to both 1 and 2 and break the ordering std::stable_sort
                         // relies on. With this case the orders 2, NaN, 1 come out as NaN, 1, 2.
                         if (std::isnan(a->Order) || std::isnan(b->Order))
                             return std::isnan(a->Order) && !std::isnan(b->Order);
                         return a->Order < b->Order;
                     });
    return ingredients;
}

} // namespace

bool RecipeDraftBuilder::IsVariantType(std::optional<std::string_view> recipeType) {
    return recipeType &&
           std::find(VariantTypes.begin(), VariantTypes.end(), *recipeType) != VariantTypes.end();
}

std::string_view RecipeDraftBuilder::UnitOf(int formIndex) {
    switch (formIndex) {
    case 1:
        return "Granulat";
    case 2:
        return "Tropfen";
    default:
        return "Rohdroge";
    }
}

std::optional<std::string> RecipeDraftBuilder::RecipeTypeOf(const Contracts::Settings::WikiCatalog& catalog,
                                                            const std::optional<std::string>& kind) {
    if (!catalog.ArticleKinds)
        return std::nullopt;
    for (const auto& definition : *catalog.ArticleKinds) {
        if (!definition || definition->Key != kind)
            continue;
        if (Contracts::Settings::RecipeTypes::IsKnown(definition->RecipeType))
            return definition->RecipeType;
        // The first definition with the key decides. When its type is unknown, the search ends
        // here and later entries with the same key are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> RecipeDraftBuilder::WhyNot(const Contracts::Dto::ArticleDto& article,
                                                      const std::optional<std::string>& recipeType) {
    if (!recipeType)
        return std::string(NotForPrescriptions);
    // Types outside VariantTypes pass without recipe data, since Build gives them a line even
    // then.
    if (!IsVariantType(*recipeType))
        return std::nullopt;
    // One present ingredient in any variant is enough, whatever the form, because Variant falls
    // back to the data of another form.
    if (article.Recipe)
        for (const auto& variant : article.Recipe->Variants)
            if (variant && PresentIngredients(*variant) > 0)
                return std::nullopt;
    return std::string(NoRecipeData);
}

std::string RecipeDraftBuilder::RecipeName(const Contracts::Names::NameResolver& resolver,
                                           const Contracts::Names::NameSet& names,
                                           const std::optional<std::string>& kind,
                                           const std::optional<std::string>& title, bool withPinyin,
                                           std::string_view profile, std::string_view language) {
    const auto resolved = resolver.Resolve(names, kind.value_or(""), profile, language, title.value_or(""));
    const std::string& name = withPinyin ? resolved.RecipeName : resolved.RecipeNameWithoutPinyin;
    // A blank name or the placeholder counts as no result, and the resolved title takes its place.
    if (Velmora::Core::Text::Trim(name).empty() || name == NoName)
        return NameText::Display(resolved.Title);
    return NameText::Display(name);
}

std::optional<std::string> RecipeDraftBuilder::PackageText(const RecipeDto& recipe) {
    if (!recipe.PackageSize)
        return std::nullopt;
    // Without a unit the joined text ends in a blank, as in "200 ", which the trimming below turns
    // into "200".
    const auto text = Velmora::Core::GermanFormat::Amount(recipe.PackageSize->Amount) + " " +
                      recipe.PackageSize->Unit.value_or("");
    return std::string(Velmora::Core::Text::Trim(text));
}

std::optional<RecipeDraftBuilder::Dose> RecipeDraftBuilder::OwnDose(const std::optional<RecipeDto>& recipe,
                                                                    int formIndex) {
    if (!recipe)
        return std::nullopt;
    const auto unit = UnitOf(formIndex);
    // Only the first variant of the form is looked at, and unlike in Variant there is no fallback:
    // a recipe with nothing but "Rohdroge" gives no dose for form 1.
    const auto variant =
        std::find_if(recipe->Variants.begin(), recipe->Variants.end(),
                     [&](const std::optional<RecipeVariantDto>& v) { return v && IsUnit(*v, unit); });
    if (variant == recipe->Variants.end())
        return std::nullopt;
    // Missing, zero and negative amounts are passed over, so amounts of none, 0 and 6 in ascending
    // order give 6.
    for (const auto* ingredient : InOrder(**variant))
        if (ingredient->Amount && *ingredient->Amount > Dezimal(0))
            return Dose{*ingredient->Amount, TrimmedOrNone(ingredient->Unit)};
    return std::nullopt;
}

RecipeDraftBuilder::VariantChoice RecipeDraftBuilder::Variant(const RecipeDto& recipe, int formIndex) {
    // Variants without ingredients are dropped first, so an empty variant of the wanted form does
    // not keep a filled one from being used as fallback.
    std::vector<const RecipeVariantDto*> candidates;
    for (const auto& variant : recipe.Variants)
        if (variant && PresentIngredients(*variant) > 0)
            candidates.push_back(&*variant);
    if (candidates.empty())
        return {};
    const auto unit = UnitOf(formIndex);
    for (const auto* candidate : candidates)
        if (IsUnit(*candidate, unit))
            return {candidate, std::nullopt};

    const auto general = std::find_if(candidates.begin(), candidates.end(),
                                      [](const RecipeVariantDto* v) { return IsUnit(*v, General); });
    // The candidates are not empty here, so front() exists. It is the first filled variant in list
    // order.
    const RecipeVariantDto* fallback = general != candidates.end() ? *general : candidates.front();
    const auto fallbackUnit = Trimmed(fallback->Unit);
    const std::string description =
        fallbackUnit.empty() || Velmora::Blocks::EqualsIgnoreCase(fallbackUnit, General)
            ? std::string("die allgemeinen Angaben")
            : "die Angaben für " + std::string(fallbackUnit);
    // For form 1 with nothing but a "Tropfen" variant this reads "Für Granulat gibt es keine
    // eigenen Angaben; übernommen sind die Angaben für Tropfen."
    return {fallback, "Für " + std::string(unit) + " gibt es keine eigenen Angaben; übernommen sind " +
                          description + "."};
}

RecipeDraft RecipeDraftBuilder::Build(const RecipeSelection& selection, int formIndex, bool withPinyin,
                                      const Contracts::Names::NameResolver* resolver,
                                      const TargetLookup& targetOf, std::string_view profile,
                                      std::string_view language) {
    // Both collaborators are checked before any work, so a missing lookup also throws for types
    // that never call it.
    if (!resolver)
        throw std::invalid_argument("resolver");
    if (!targetOf)
        throw std::invalid_argument("targetOf");
    const auto& article = selection.Article;
    RecipeDraft draft;
    draft.SourceDokumentId = article.DokumentId;
    draft.SourceName =
        RecipeName(*resolver, article.Names, article.Kind, article.Title, withPinyin, profile, language);
    draft.RecipeType = selection.RecipeType;

    if (selection.RecipeType == Contracts::Settings::RecipeTypes::Patent) {
        const auto package = article.Recipe ? PackageText(*article.Recipe) : std::nullopt;
        draft.Positions.push_back(
            {article.DokumentId, draft.SourceName, Dezimal(1), "OP", std::nullopt, package});
        // A missing package size only adds a notice; the line of 1 "OP" stays in the draft.
        if (!package)
            draft.Notice = std::string(NoPackage);
        return draft;
    }

    if (IsVariantType(selection.RecipeType)) {
        // Without a recipe the default choice holds a null variant, which leads to the same notice
        // as a recipe without ingredients. Otherwise the pointer leads into the selection, which
        // outlives the loop below.
        const auto choice = article.Recipe ? Variant(*article.Recipe, formIndex) : VariantChoice{};
        if (!choice.Variant) {
            draft.Notice = std::string(NoRecipeData);
            return draft;
        }
        for (const auto* ingredient : InOrder(*choice.Variant)) {
            std::string name;
            // No target results when the ingredient has no article id or the lookup does not find
            // it. The name then comes from the ingredient's own substance text.
            const auto target = ingredient->DokumentId ? targetOf(*ingredient->DokumentId) : std::nullopt;
            if (target)
                name = RecipeName(*resolver, target->Names, target->Kind,
                                  target->Title ? target->Title : ingredient->Substance, withPinyin, profile,
                                  language);
            else
                name = NameText::Display(ingredient->Substance.value_or(""));
            if (name.empty())
                name = NoName;
            std::optional<std::string> role;
            // A blank role becomes none, but a filled one keeps its outer white space, unlike unit
            // and notes, which are trimmed.
            if (!Trimmed(ingredient->Role).empty())
                role = ingredient->Role;
            draft.Positions.push_back({ingredient->DokumentId, std::move(name), ingredient->Amount,
                                       TrimmedOrNone(ingredient->Unit), std::move(role),
                                       TrimmedOrNone(ingredient->Notes)});
        }
        // This is the unit of the variant really used, not of the form asked for: a fallback from
        // form 1 to "Tropfen" records "Tropfen".
        draft.Variant = choice.Variant->Unit;
        draft.Notice = choice.Notice;
        return draft;
    }

    const auto dose = OwnDose(article.Recipe, formIndex);
    RecipeDraftPosition line{article.DokumentId, draft.SourceName, std::nullopt,
                             std::nullopt,       std::nullopt,     std::nullopt};
    // Without a dose the line still goes out, with neither amount nor unit, and the draft names no
    // variant because nothing was taken from one.
    if (dose) {
        line.Amount = dose->Amount;
        line.Unit = dose->Unit;
        draft.Variant = std::string(UnitOf(formIndex));
    }
    draft.Positions.push_back(std::move(line));
    return draft;
}

} // namespace KAVIRON::Wiki::Client::Core::Recipes
