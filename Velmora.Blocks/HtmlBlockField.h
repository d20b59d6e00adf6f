#pragma once

#include "BlockEnum.h"
#include "HtmlBlock.h"
#include "OrderedMap.h"

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the analysis of an HTML template finds: its fields, each with every place it stands at. Positions
// and lengths count UTF-16 code units of the HTML text from 0.
namespace Velmora::Blocks {

/// How a field's value is written; the German word names the kind in a field and in messages.
enum class HtmlBlockFieldKind : std::int32_t { Line = 0, Text = 1, List = 2, Link = 3, Date = 4, Image = 5 };

/// Where one occurrence of a field stands.
enum class HtmlBlockFieldUse : std::int32_t {
    /// In the text content of the document.
    Text = 0,
    /// In an attribute value that is no address, or in an address but not at the start of its value.
    Attribute = 1,
    /// At the start of the value of a link address attribute.
    LinkAddress = 2,
    /// At the start of the value of an image address attribute.
    ImageAddress = 3,
    /// Where nothing is ever inserted (comment, script, event handler, inside a tag outside a value …):
    /// the field's text stays as written.
    None = 4,
};

/// One occurrence of a field.
struct HtmlBlockFieldPlace {
    /// Position of the field's first "[".
    std::int32_t Index = 0;
    /// Length of the whole field text, brackets included.
    std::int32_t Length = 0;
    HtmlBlockFieldUse Use = HtmlBlockFieldUse::Text;
    /// For an occurrence inside an attribute value: the attribute's name as written, lower-cased, prefix
    /// included ("xlink:href").
    std::optional<std::string> Attribute;

    bool operator==(const HtmlBlockFieldPlace&) const = default;
};

/// One field of a template with all its occurrences.
struct HtmlBlockField {
    /// The normalised name as its first occurrence writes it.
    std::string Name;
    /// The kind of the first occurrence; `Line` when its kind text is not recognised.
    HtmlBlockFieldKind Kind = HtmlBlockFieldKind::Line;
    /// Every occurrence, in document order.
    std::vector<HtmlBlockFieldPlace> Places;
    /// A `List` field with an occurrence inside a list item or table row, which is repeated per line.
    bool Repeats = false;
    /// The German diagnostics for an editor, joined with single spaces; none when there are none.
    std::optional<std::string> Problem;

    /// Some occurrence stands where a value is inserted.
    bool IsFillable() const {
        for (const auto& place : Places)
            if (place.Use != HtmlBlockFieldUse::None)
                return true;
        return false;
    }

    bool operator==(const HtmlBlockField&) const = default;
};

/// The fields of a template by name, compared ordinally ignoring case, in the order of first occurrence.
using HtmlBlockFieldMap = OrderedMap<std::string, HtmlBlockField, IgnoreCaseIndexKey>;

} // namespace Velmora::Blocks

namespace Velmora::Core {

template <> struct EnumNames<Blocks::HtmlBlockFieldKind> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldKind, Line),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldKind, Text),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldKind, List),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldKind, Link),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldKind, Date),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldKind, Image),
    };
};
template <> struct EnumNames<Blocks::HtmlBlockFieldUse> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldUse, Text),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldUse, Attribute),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldUse, LinkAddress),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldUse, ImageAddress),
        VELMORA_BLOCK_ENUM_MEMBER(HtmlBlockFieldUse, None),
    };
};

template <> struct RecordDescription<Blocks::HtmlBlockFieldPlace> {
    using P = Blocks::HtmlBlockFieldPlace;
    static constexpr std::string_view Name = "HtmlBlockFieldPlace";
    static constexpr auto Members = std::tuple{
        Member("Index", &P::Index),
        Member("Length", &P::Length),
        Member("Use", &P::Use),
        Member("Attribute", &P::Attribute),
    };
};
template <> struct RecordDescription<Blocks::HtmlBlockField> {
    using F = Blocks::HtmlBlockField;
    static constexpr std::string_view Name = "HtmlBlockField";
    static constexpr auto Members = std::tuple{
        Member("Name", &F::Name),       Member("Kind", &F::Kind),       Member("Places", &F::Places),
        Member("Repeats", &F::Repeats), Member("Problem", &F::Problem), Derived("IsFillable", &F::IsFillable),
    };
};

} // namespace Velmora::Core
