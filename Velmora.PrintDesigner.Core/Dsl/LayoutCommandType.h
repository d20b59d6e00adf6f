/*
 * Defines the operations of a layout script and the kinds of clipboard content, each with a fixed
 * number and a name. LayoutScriptJson writes the names and falls back to the number when a value
 * has none; it reads both forms. The predicates sort the operations into groups, on which the tree
 * search and the block placement rely.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace Velmora::PrintDesigner::Core::Dsl {

/// The operations of a layout script. A stored number that names no operation is kept as it is.
enum class LayoutCommandType : std::int32_t {
    // The numbers can stand in stored scripts, so existing ones must keep their meaning and new
    // operations need unused numbers. A node read without a Type is a Column.
    Column = 0,
    Row = 1,
    // A slot, but not a column kind: IstSpaltenart, IstContent and IstModifier are all false for
    // it.
    Item = 2,
    RelativeItem = 3,
    ConstantItem = 4,
    AutoItem = 5,
    Text = 6,
    // From here to ShowIf everything is a modifier except Image and Line.
    Padding = 7,
    PaddingTop = 8,
    PaddingBottom = 9,
    PaddingLeft = 10,
    PaddingRight = 11,
    PaddingVertical = 12,
    PaddingHorizontal = 13,
    Width = 14,
    Height = 15,
    MinWidth = 16,
    MinHeight = 17,
    MaxWidth = 18,
    MaxHeight = 19,
    AlignLeft = 20,
    AlignRight = 21,
    AlignCenter = 22,
    AlignTop = 23,
    AlignBottom = 24,
    AlignMiddle = 25,
    Background = 26,
    Border = 27,
    BorderColor = 28,
    Image = 29,
    Line = 30,
    FontFamily = 31,
    FontSize = 32,
    FontColor = 33,
    Bold = 34,
    Italic = 35,
    SemiBold = 36,
    ShowOnce = 37,
    SkipOnce = 38,
    CollapseIfEmpty = 39,
    ShowIf = 40,
    // Content although it follows the modifiers: the groups are not number ranges, so a new
    // content operation must be added to IstContent, or it counts as a modifier.
    Baustein = 41,
};

/// What a clipboard envelope holds.
enum class LayoutKopieArt : std::int32_t {
    // Also the kind of an envelope whose JSON has no "Art".
    Block = 0,
    Spalte = 1,
    Zeile = 2,
    Layout = 3,
};

/// Whether the number names an operation.
bool IstDefiniert(LayoutCommandType type);
bool IstDefiniert(LayoutKopieArt art);

/// What a container shows: `Column`, `Row`, `Text`, `Image`, `Line`, `Baustein`.
bool IstContent(LayoutCommandType type);
/// A column of a row: `RelativeItem`, `ConstantItem`, `AutoItem`.
bool IstSpaltenart(LayoutCommandType type);
/// A defined operation that is neither content nor one of the four slots.
bool IstModifier(LayoutCommandType type);

} // namespace Velmora::PrintDesigner::Core::Dsl

// Must list every operation: one left out would be written as a bare number, and its name would be
// refused on reading. The names are part of the stored form; changing more than the case of their
// letters makes older scripts unreadable.
template <> struct Velmora::Core::EnumNames<Velmora::PrintDesigner::Core::Dsl::LayoutCommandType> {
    using E = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
    static constexpr std::pair<E, std::string_view> Values[] = {
        {E::Column, "Column"},
        {E::Row, "Row"},
        {E::Item, "Item"},
        {E::RelativeItem, "RelativeItem"},
        {E::ConstantItem, "ConstantItem"},
        {E::AutoItem, "AutoItem"},
        {E::Text, "Text"},
        {E::Padding, "Padding"},
        {E::PaddingTop, "PaddingTop"},
        {E::PaddingBottom, "PaddingBottom"},
        {E::PaddingLeft, "PaddingLeft"},
        {E::PaddingRight, "PaddingRight"},
        {E::PaddingVertical, "PaddingVertical"},
        {E::PaddingHorizontal, "PaddingHorizontal"},
        {E::Width, "Width"},
        {E::Height, "Height"},
        {E::MinWidth, "MinWidth"},
        {E::MinHeight, "MinHeight"},
        {E::MaxWidth, "MaxWidth"},
        {E::MaxHeight, "MaxHeight"},
        {E::AlignLeft, "AlignLeft"},
        {E::AlignRight, "AlignRight"},
        {E::AlignCenter, "AlignCenter"},
        {E::AlignTop, "AlignTop"},
        {E::AlignBottom, "AlignBottom"},
        {E::AlignMiddle, "AlignMiddle"},
        {E::Background, "Background"},
        {E::Border, "Border"},
        {E::BorderColor, "BorderColor"},
        {E::Image, "Image"},
        {E::Line, "Line"},
        {E::FontFamily, "FontFamily"},
        {E::FontSize, "FontSize"},
        {E::FontColor, "FontColor"},
        {E::Bold, "Bold"},
        {E::Italic, "Italic"},
        {E::SemiBold, "SemiBold"},
        {E::ShowOnce, "ShowOnce"},
        {E::SkipOnce, "SkipOnce"},
        {E::CollapseIfEmpty, "CollapseIfEmpty"},
        {E::ShowIf, "ShowIf"},
        {E::Baustein, "Baustein"},
    };
};

// Names for the "Art" member of the envelope, read and written by the same rules as the
// operations.
template <> struct Velmora::Core::EnumNames<Velmora::PrintDesigner::Core::Dsl::LayoutKopieArt> {
    using E = Velmora::PrintDesigner::Core::Dsl::LayoutKopieArt;
    static constexpr std::pair<E, std::string_view> Values[] = {
        {E::Block, "Block"},
        {E::Spalte, "Spalte"},
        {E::Zeile, "Zeile"},
        {E::Layout, "Layout"},
    };
};
