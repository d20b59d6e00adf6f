/*
 * Names the texts that an article kind's recipe type may hold and checks a given text against
 * them.
 */
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Settings {

/// The recipe types of article kinds.
class RecipeTypes {
public:
    static constexpr std::string_view Formula = "formula";
    static constexpr std::string_view Patent = "patent";
    static constexpr std::string_view Diet = "diet";
    static constexpr std::string_view Herb = "herb";
    static constexpr std::string_view DietRecipe = "dietrecipe";
    static constexpr std::string_view PatentPlan = "patentplan";
    static constexpr std::string_view Lifestyle = "lifestyle";
    static constexpr std::string_view Acupoint = "acupoint";
    static constexpr std::string_view AcuPlan = "acuplan";

    /// Exact comparison; none is not known.
    static bool IsKnown(std::optional<std::string_view> text) {
        // The presence test must come first, since reading an empty optional through `*text` is
        // undefined. Case counts: "herb" is known, "Herb" is not.
        return text && std::find(All.begin(), All.end(), *text) != All.end();
    }

private:
    // `IsKnown` searches just this array, so a new constant is refused until it is listed here
    // too.
    static constexpr std::array All{Formula,    Patent,    Diet,     Herb,   DietRecipe,
                                    PatentPlan, Lifestyle, Acupoint, AcuPlan};
};

} // namespace KAVIRON::Wiki::Contracts::Settings
