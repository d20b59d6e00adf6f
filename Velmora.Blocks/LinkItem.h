#pragma once

#include "BlockEnum.h"
#include "WrittenWhenTrue.h"

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Blocks {

/// The kind of a link; each keeps its target in its own members of the link item.
enum class LinkType : std::int32_t { Article = 0, External = 1, Coordinates = 2, Email = 3, Phone = 4 };

template <> struct BlockEnum<LinkType> {
    static constexpr std::string_view Name = "LinkType";
};

/// One link of article content: to a library article, an external address, a geographic position, an
/// e-mail address or a telephone number, with a title and a description. Changing `Type` clears none of
/// the other members.
struct LinkItem {
    std::optional<std::string> Title = std::string();
    /// For an article link: show `Title` instead of the referenced article's current title.
    bool KeepTitle = false;
    std::optional<std::string> Description = std::string();
    LinkType Type = LinkType::Article;
    /// Identifier of the referenced library article.
    std::optional<std::string> TargetId = std::string();
    std::optional<std::string> Url = std::string();
    /// Finite: JSON has no value for infinities or not-a-number.
    double Latitude = 0;
    double Longitude = 0;
    bool ShowMap = false;
    std::int32_t MapHeight = 300;
    std::optional<std::string> Email = std::string();
    std::optional<std::string> Phone = std::string();

    /// The position as the pair [Latitude, Longitude]; a new array on every call, written to JSON but
    /// never read from it.
    std::vector<double> Coordinates() const { return {Latitude, Longitude}; }

    bool operator==(const LinkItem&) const = default;
};

} // namespace Velmora::Blocks

namespace Velmora::Core {

template <> struct EnumNames<Blocks::LinkType> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(LinkType, Article),     VELMORA_BLOCK_ENUM_MEMBER(LinkType, External),
        VELMORA_BLOCK_ENUM_MEMBER(LinkType, Coordinates), VELMORA_BLOCK_ENUM_MEMBER(LinkType, Email),
        VELMORA_BLOCK_ENUM_MEMBER(LinkType, Phone),
    };
};

template <> struct RecordDescription<Blocks::LinkItem> {
    using L = Blocks::LinkItem;
    static constexpr std::string_view Name = "LinkItem";
    static constexpr auto Members = std::tuple{
        Member("Title", &L::Title),
        Member("KeepTitle", Blocks::WrittenWhenTrue<L>{&L::KeepTitle}),
        Member("Description", &L::Description),
        Member("Type", &L::Type),
        Member("TargetId", &L::TargetId),
        Member("Url", &L::Url),
        Member("Latitude", &L::Latitude),
        Member("Longitude", &L::Longitude),
        Derived("Coordinates", &L::Coordinates),
        Member("ShowMap", &L::ShowMap),
        Member("MapHeight", &L::MapHeight),
        Member("Email", &L::Email),
        Member("Phone", &L::Phone),
    };
};

} // namespace Velmora::Core
