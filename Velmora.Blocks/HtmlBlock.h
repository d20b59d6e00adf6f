#pragma once

#include "ContentBlock.h"
#include "InvariantCase.h"
#include "OrderedMap.h"

#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace Velmora::Blocks {

/// Field names compare ordinally ignoring case.
struct IgnoreCaseIndexKey {
    std::string operator()(const std::string& key) const { return UpperInvariant(key); }
};
/// Template field values by name; a value may be null. Keys that differ only in letter case are one
/// entry: it keeps the key as first written and takes the later value.
using HtmlValueMap = OrderedMap<std::string, std::optional<std::string>, IgnoreCaseIndexKey>;

/// A piece of HTML mark-up, possibly a template with fields whose values the block keeps.
struct HtmlBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Html";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::string> Html = std::string();
    /// Kept and written back; nothing here interprets it.
    std::optional<std::string> Name;
    /// Kept and written back; nothing here interprets it.
    std::optional<std::string> TemplateId;
    /// Never null: JSON null reads as the empty map, and an empty map is not written at all.
    HtmlValueMap Values;

    bool operator==(const HtmlBlock&) const = default;
};

} // namespace Velmora::Blocks

template <> struct Velmora::Core::RecordDescription<Velmora::Blocks::HtmlBlock> {
    using B = Velmora::Blocks::HtmlBlock;
    static constexpr std::string_view Name = "HtmlBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),  Member("Html", &B::Html),     Member("Name", &B::Name),
        Member("TemplateId", &B::TemplateId), Member("Values", &B::Values), Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
