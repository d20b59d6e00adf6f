/*
 * Defines two blocks that each hold one link item, and describes them and the alignment by text
 * names for the record code in Velmora::Core. Id and Order come from the ContentBlock base and are
 * listed beside the blocks' own members. The descriptions are written by hand, so a new field has
 * to be added to the struct and to its Members.
 */
#pragma once

#include "BlockEnum.h"
#include "ContentBlock.h"
#include "LinkItem.h"

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>

// The two kinds that are little more than a link: the link block and the button.
namespace Velmora::Blocks {

/// There is no right alignment.
enum class ButtonAlignment : std::int32_t { Left = 0, Center = 1 };

template <> struct BlockEnum<ButtonAlignment> {
    static constexpr std::string_view Name = "ButtonAlignment";
};

struct LinkBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Link";
    std::string_view BlockType() const override { return KindText; }

    // Starts with a default link, not null, but may be emptied later, so test it before use. The
    // type is qualified because the member has the same name.
    std::optional<Blocks::LinkItem> LinkItem{std::in_place};

    bool operator==(const LinkBlock&) const = default;
};

/// A link shown as a button.
struct ButtonBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Button";
    std::string_view BlockType() const override { return KindText; }

    std::optional<Blocks::LinkItem> LinkItem{std::in_place};
    ButtonAlignment Alignment = ButtonAlignment::Left;

    bool operator==(const ButtonBlock&) const = default;
};

} // namespace Velmora::Blocks

namespace Velmora::Core {

// The array takes its size from its entries, so a forgotten enumerator still compiles.
template <> struct EnumNames<Blocks::ButtonAlignment> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(ButtonAlignment, Left),
        VELMORA_BLOCK_ENUM_MEMBER(ButtonAlignment, Center),
    };
};

template <> struct RecordDescription<Blocks::LinkBlock> {
    using B = Blocks::LinkBlock;
    static constexpr std::string_view Name = "LinkBlock";
    // BlockType is Derived because it comes from a method and has no field to store into.
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("LinkItem", &B::LinkItem),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::ButtonBlock> {
    using B = Blocks::ButtonBlock;
    static constexpr std::string_view Name = "ButtonBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType), Member("LinkItem", &B::LinkItem),
        Member("Alignment", &B::Alignment),  Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};

} // namespace Velmora::Core
