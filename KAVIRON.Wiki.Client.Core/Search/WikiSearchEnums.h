/*
 * Three search enums with fixed 32-bit values, each paired with a table that gives every
 * enumerator its text. The tables specialise EnumNames, and a specialisation has to stand in a
 * namespace that encloses the template, so the search namespace closes before they begin and they
 * name the enums in full. Enum and table are kept in step by hand: a new enumerator needs its own
 * pair, and the compiler does not report a missing one.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace KAVIRON::Wiki::Client::Core::Search {

/// What a search looks at: names only, or names, ingredients and text.
enum class WikiSearchScope : std::int32_t { All = 0, Names = 1 };

/// The three lists a result is split into.
enum class WikiSearchCategory : std::int32_t { Names = 0, Ingredients = 1, Text = 2 };

/// Why a hit matched.
enum class WikiSearchFindingKind : std::int32_t {
    Name = 0,
    Synonym = 1,
    Keyword = 2,
    Ingredient = 3,
    Text = 4,
    Caution = 5,
    Recipe = 6,
    Translation = 7,
    Entry = 8,
};

} // namespace KAVIRON::Wiki::Client::Core::Search

namespace Velmora::Core {

template <> struct EnumNames<KAVIRON::Wiki::Client::Core::Search::WikiSearchScope> {
    using E = KAVIRON::Wiki::Client::Core::Search::WikiSearchScope;
    // The array's type is deduced from its pairs, so all of them must have the same type. Spelling
    // out std::string_view makes each one a pair of E and string_view; a bare literal in one row
    // would deduce const char* there and the array would no longer compile.
    static constexpr std::array Values = {std::pair{E::All, std::string_view("All")},
                                          std::pair{E::Names, std::string_view("Names")}};
};

template <> struct EnumNames<KAVIRON::Wiki::Client::Core::Search::WikiSearchCategory> {
    using E = KAVIRON::Wiki::Client::Core::Search::WikiSearchCategory;
    static constexpr std::array Values = {std::pair{E::Names, std::string_view("Names")},
                                          std::pair{E::Ingredients, std::string_view("Ingredients")},
                                          std::pair{E::Text, std::string_view("Text")}};
};

template <> struct EnumNames<KAVIRON::Wiki::Client::Core::Search::WikiSearchFindingKind> {
    using E = KAVIRON::Wiki::Client::Core::Search::WikiSearchFindingKind;
    static constexpr std::array Values = {
        std::pair{E::Name, std::string_view("Name")},
        std::pair{E::Synonym, std::string_view("Synonym")},
        std::pair{E::Keyword, std::string_view("Keyword")},
        std::pair{E::Ingredient, std::string_view("Ingredient")},
        std::pair{E::Text, std::string_view("Text")},
        std::pair{E::Caution, std::string_view("Caution")},
        std::pair{E::Recipe, std::string_view("Recipe")},
        std::pair{E::Translation, std::string_view("Translation")},
        std::pair{E::Entry, std::string_view("Entry")},
    };
};

} // namespace Velmora::Core
