/*
 * Defines the entry types, the blocks that hold them in order, and the descriptions that list
 * their members by text name for the record code in Velmora::Core. Data is reached from the block
 * through its list to the entries, with a possible null at the list and again at each entry.
 * Entries that can be links carry a flag and a link item side by side, and the two are
 * independent. Structs and descriptions are kept in step by hand.
 */
#pragma once

#include "BlockEnum.h"
#include "ContentBlock.h"
#include "Guid.h"
#include "LinkItem.h"

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Blocks made of repeated entries: lists (nested to any depth), forms of caption and value, and
// definition lists. Any entry may stand for a link. Lists may be null, and so may each of their entries.
namespace Velmora::Blocks {

/// Marker style of lists. `LowerAplha` and `UpperAplha` are spelled so in stored documents.
enum class ListStyle : std::int32_t {
    Disc = 0,
    Circle = 1,
    Square = 2,
    Decimal = 3,
    DecimalLeadingZero = 4,
    // A value of its own beside LowerLatin: 5 and 7 do not compare equal. The same holds for
    // UpperAplha and UpperLatin, 9 and 11.
    LowerAplha = 5,
    LowerGreek = 6,
    LowerLatin = 7,
    LowerRoman = 8,
    UpperAplha = 9,
    UpperGreek = 10,
    UpperLatin = 11,
    UpperRoman = 12,
    None = 13,
};
// Single values, not flags: Bold and Italic cannot be combined, as 1 | 2 is 3, which is no
// enumerator.
enum class DataDefinitionStyle : std::int32_t { Normal = 0, Bold = 1, Italic = 2 };

template <> struct BlockEnum<ListStyle> {
    static constexpr std::string_view Name = "ListStyle";
};
template <> struct BlockEnum<DataDefinitionStyle> {
    static constexpr std::string_view Name = "DataDefinitionStyle";
};

// One entry of a list, with its own nested entries. The vector makes the recursion possible: it
// keeps its elements outside the object, whereas an optional ListItem held directly would need a
// type of endless size.
struct ListItem {
    // Set anew for an entry built without an Id; a copy keeps the Id of its source. Id takes part
    // in ==, so entries with the same text but different Ids are unequal.
    Guid Id = Guid::New();
    std::optional<std::string> Text = std::string();
    /// Stored and written back unchanged.
    std::optional<std::string> Icon = std::string();
    // Starts as an empty list. Null, an empty list and a list holding a null entry are three
    // different values, so test the list and then each entry before reading.
    std::optional<std::vector<std::optional<ListItem>>> SubItems{std::in_place};
    /// Marker style of the nested entries.
    ListStyle SubItemStyle = ListStyle::Circle;
    // ListStyle has no value for check lists; the tick is held per entry, whatever the marker
    // style.
    bool IsChecked = false;
    /// The entry's visible text is its link's title.
    bool IsLink = false;
    // Present by default even when IsLink is false, so its presence does not make the entry a
    // link. IsLink may in turn be true while this is null; test both.
    std::optional<Blocks::LinkItem> LinkItem{std::in_place};

    // Descends through SubItems to the deepest level and depends on the order of entries. Two null
    // lists are equal, a null and an empty one are not.
    bool operator==(const ListItem&) const = default;
};

/// A bulleted, numbered or check list.
struct ListBlock final : ContentBlock {
    // The block's kind as text, readable without an object; BlockType gives the same text through
    // the base class. It differs from the record name below, which is "ListBlock".
    static constexpr std::string_view KindText = "List";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::vector<std::optional<ListItem>>> Items{std::in_place};
    /// Marker style of the top-level entries.
    ListStyle Style = ListStyle::Disc;

    bool operator==(const ListBlock&) const = default;
};

/// One caption and value pair.
struct FormItem {
    Guid Id = Guid::New();
    /// The only entry text that a new entry leaves without text.
    std::optional<std::string> Caption;
    // Starts as the empty string while Caption starts as null; comparison treats the two as
    // different.
    std::optional<std::string> Text = std::string();
    bool IsLink = false;
    std::optional<Blocks::LinkItem> LinkItem{std::in_place};

    bool operator==(const FormItem&) const = default;
};

// Caption and value pairs in the order of the vector; the block has no style of its own.
struct FormBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Form";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::vector<std::optional<FormItem>>> Items{std::in_place};

    bool operator==(const FormBlock&) const = default;
};

// One definition within a group. Unlike ListItem it has neither nested entries nor a tick, so the
// depth of a definition list is fixed.
struct DataDefinitionItem {
    Guid Id = Guid::New();
    std::optional<std::string> Text = std::string();
    std::optional<std::string> Icon = std::string();
    bool IsLink = false;
    std::optional<Blocks::LinkItem> LinkItem{std::in_place};

    bool operator==(const DataDefinitionItem&) const = default;
};

/// One term with any number of definitions.
struct DataDefinitionGroup {
    Guid Id = Guid::New();
    std::optional<std::string> Term = std::string();
    std::optional<std::string> TermIcon = std::string();
    // May be empty or null, so a term can stand without a definition.
    std::optional<std::vector<std::optional<DataDefinitionItem>>> Definitions{std::in_place};

    bool operator==(const DataDefinitionGroup&) const = default;
};

/// A definition list.
struct DataDefinitionBlock final : ContentBlock {
    static constexpr std::string_view KindText = "DataDefinition";
    std::string_view BlockType() const override { return KindText; }

    // One style for the whole block: neither groups nor definitions have one of their own.
    DataDefinitionStyle Style = DataDefinitionStyle::Normal;
    // The way to a definition passes four possible nulls: the group list, the group, its
    // definition list and the definition.
    std::optional<std::vector<std::optional<DataDefinitionGroup>>> Groups{std::in_place};

    bool operator==(const DataDefinitionBlock&) const = default;
};

} // namespace Velmora::Blocks

namespace Velmora::Core {

// Lists the enumerators by hand in numeric order, 0 to 13. The array takes its size from the
// entries, so a new style missing here still compiles.
template <> struct EnumNames<Blocks::ListStyle> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, Disc),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, Circle),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, Square),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, Decimal),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, DecimalLeadingZero),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, LowerAplha),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, LowerGreek),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, LowerLatin),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, LowerRoman),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, UpperAplha),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, UpperGreek),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, UpperLatin),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, UpperRoman),
        VELMORA_BLOCK_ENUM_MEMBER(ListStyle, None),
    };
};
template <> struct EnumNames<Blocks::DataDefinitionStyle> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(DataDefinitionStyle, Normal),
        VELMORA_BLOCK_ENUM_MEMBER(DataDefinitionStyle, Bold),
        VELMORA_BLOCK_ENUM_MEMBER(DataDefinitionStyle, Italic),
    };
};

template <> struct RecordDescription<Blocks::ListItem> {
    using I = Blocks::ListItem;
    static constexpr std::string_view Name = "ListItem";
    // SubItems leads back to this same description, so nested entries have the members of
    // top-level ones. A field left out here would still count in ==, which is generated from the
    // struct.
    static constexpr auto Members = std::tuple{
        Member("Id", &I::Id),
        Member("Text", &I::Text),
        Member("Icon", &I::Icon),
        Member("SubItems", &I::SubItems),
        Member("SubItemStyle", &I::SubItemStyle),
        Member("IsChecked", &I::IsChecked),
        Member("IsLink", &I::IsLink),
        Member("LinkItem", &I::LinkItem),
    };
};
template <> struct RecordDescription<Blocks::ListBlock> {
    using B = Blocks::ListBlock;
    static constexpr std::string_view Name = "ListBlock";
    // BlockType is Derived, being computed by a method; the other members point to fields, with Id
    // and Order inherited from ContentBlock.
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType), Member("Items", &B::Items),
        Member("Style", &B::Style),          Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::FormItem> {
    using I = Blocks::FormItem;
    static constexpr std::string_view Name = "FormItem";
    static constexpr auto Members = std::tuple{
        Member("Id", &I::Id),         Member("Caption", &I::Caption),   Member("Text", &I::Text),
        Member("IsLink", &I::IsLink), Member("LinkItem", &I::LinkItem),
    };
};
template <> struct RecordDescription<Blocks::FormBlock> {
    using B = Blocks::FormBlock;
    static constexpr std::string_view Name = "FormBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("Items", &B::Items),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::DataDefinitionItem> {
    using I = Blocks::DataDefinitionItem;
    static constexpr std::string_view Name = "DataDefinitionItem";
    static constexpr auto Members = std::tuple{
        Member("Id", &I::Id),         Member("Text", &I::Text),         Member("Icon", &I::Icon),
        Member("IsLink", &I::IsLink), Member("LinkItem", &I::LinkItem),
    };
};
template <> struct RecordDescription<Blocks::DataDefinitionGroup> {
    using G = Blocks::DataDefinitionGroup;
    static constexpr std::string_view Name = "DataDefinitionGroup";
    // Definitions holds entries that are described by their own record, DataDefinitionItem above.
    static constexpr auto Members = std::tuple{
        Member("Id", &G::Id),
        Member("Term", &G::Term),
        Member("TermIcon", &G::TermIcon),
        Member("Definitions", &G::Definitions),
    };
};
template <> struct RecordDescription<Blocks::DataDefinitionBlock> {
    using B = Blocks::DataDefinitionBlock;
    // The record name; the block's KindText is the shorter "DataDefinition", so the two cannot be
    // interchanged.
    static constexpr std::string_view Name = "DataDefinitionBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType), Member("Style", &B::Style),
        Member("Groups", &B::Groups),        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};

} // namespace Velmora::Core
