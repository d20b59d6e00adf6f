#pragma once

#include "ContentBlock.h"

#include <Velmora.Core/Record.h>

namespace Velmora::Blocks {

/// A block that the reader could not turn into a block of a known kind: kept with its JSON source text
/// and written back unchanged but for "Id" and "Order", which carry the block's current values.
struct UnknownBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Unknown";
    std::string_view BlockType() const override { return KindText; }

    /// The kind text the block's JSON named; none when it named none.
    std::optional<std::string> OriginalBlockType;
    /// The block's JSON source text exactly as read.
    std::string RawJson = "{}";
    /// Why the block was not read as a known kind.
    std::optional<std::string> Reason;

    bool operator==(const UnknownBlock&) const = default;
};

} // namespace Velmora::Blocks

template <> struct Velmora::Core::RecordDescription<Velmora::Blocks::UnknownBlock> {
    using B = Velmora::Blocks::UnknownBlock;
    static constexpr std::string_view Name = "UnknownBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("OriginalBlockType", &B::OriginalBlockType),
        Member("RawJson", &B::RawJson),
        Member("Reason", &B::Reason),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
