#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Search {

/// An ingredient as the index stores it: "s:<substance>" without, "d:<DokumentId>:<substance>" with the
/// article it refers to.
struct WikiSearchIngredientRef {
    std::optional<std::int64_t> DokumentId;
    std::string Substance;

    static std::string Format(const WikiSearchIngredientRef& reference);
    /// None for an absent text, one without ":" as second character, an unknown first character (only
    /// lower-case "s" and "d") and a number that does not parse.
    static std::optional<WikiSearchIngredientRef> Parse(std::optional<std::string_view> text);

    bool operator==(const WikiSearchIngredientRef&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

template <>
struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchIngredientRef> {
    using R = KAVIRON::Wiki::Client::Core::Search::WikiSearchIngredientRef;
    static constexpr std::string_view Name = "WikiSearchIngredientRef";
    static constexpr auto Members =
        std::tuple{Member("DokumentId", &R::DokumentId), Member("Substance", &R::Substance)};
};
