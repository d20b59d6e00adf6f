/*
 * Holds one value type for a stretch of article text, along with compile-time tables that pair its
 * enumerators and members with their names. The tables specialise templates of Velmora::Core and
 * stand outside the type, so a new kind or member has to be entered there by hand.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace KAVIRON::Wiki::Client::Core::Search {

enum class WikiSearchTextPartKind : std::int32_t { Block = 0, Caution = 1, Recipe = 2 };

/// A piece of an article's text in one language, from which a text hit's snippet is cut.
struct WikiSearchTextPart {
    WikiSearchTextPartKind Kind = WikiSearchTextPartKind::Block;
    std::string Text;
    std::optional<std::string> Heading;
    std::optional<std::string> BlockId;

    // Compares member by member, so a part without Heading differs from one whose Heading is an
    // empty text.
    bool operator==(const WikiSearchTextPart&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

namespace Velmora::Core {

template <> struct EnumNames<KAVIRON::Wiki::Client::Core::Search::WikiSearchTextPartKind> {
    using E = KAVIRON::Wiki::Client::Core::Search::WikiSearchTextPartKind;
    static constexpr std::array Values = {std::pair{E::Block, std::string_view("Block")},
                                          std::pair{E::Caution, std::string_view("Caution")},
                                          std::pair{E::Recipe, std::string_view("Recipe")}};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchTextPart> {
    using P = KAVIRON::Wiki::Client::Core::Search::WikiSearchTextPart;
    static constexpr std::string_view Name = "WikiSearchTextPart";
    // Each name stands beside a pointer to its member; a member left out here still counts in
    // operator==.
    static constexpr auto Members =
        std::tuple{Member("Kind", &P::Kind), Member("Text", &P::Text), Member("Heading", &P::Heading),
                   Member("BlockId", &P::BlockId)};
};

} // namespace Velmora::Core
