#pragma once

#include "BlockEnum.h"
#include "ContentBlock.h"
#include "Guid.h"
#include "LinkItem.h"
#include "ListBlocks.h"
#include "OrderedMap.h"

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The two tabular kinds: a grid of typed columns and rows whose cells are keyed by the column's Id, and a
// comparison of two item lists side by side. Widths, formats, icons and the number values of cells are
// only stored and written back.
namespace Velmora::Blocks {

/// What a column's cells hold. `DecimalNumer` is the stored spelling.
enum class TableColumnType : std::int32_t {
    Text = 0,
    WholeNumber = 1,
    DecimalNumer = 2,
    Select = 3,
    Icon = 4,
    Link = 5,
};

template <> struct BlockEnum<TableColumnType> {
    static constexpr std::string_view Name = "TableColumnType";
};

/// One entry that a `Select` column offers.
struct TableCellSelectionItem {
    Guid Id = Guid::New();
    std::optional<std::string> Text = std::string();

    bool operator==(const TableCellSelectionItem&) const = default;
};

struct TableColumn {
    /// The key of this column's cell in every row.
    Guid Id = Guid::New();
    std::optional<std::string> Name = std::string();
    TableColumnType Type = TableColumnType::Text;
    std::int32_t Width = 0;
    std::optional<std::vector<std::optional<TableCellSelectionItem>>> SelectionItems{std::in_place};
    /// Display format of a `DecimalNumer` column's values.
    std::optional<std::string> DecimalFormat = std::string("G");

    bool operator==(const TableColumn&) const = default;
};

/// A cell carries all four values whatever its column; the column's `Type` says which one counts.
struct TableCell {
    /// For `Text` and `Select` columns.
    std::optional<std::string> StringValue;
    /// For `DecimalNumer` columns; keeps its scale (2.50 stays 2.50).
    Core::Dezimal DecimalValue;
    /// For `WholeNumber` columns.
    std::int32_t IntegerValue = 0;
    /// For `Link` columns.
    std::optional<LinkItem> LinkItemValue{std::in_place};

    bool operator==(const TableCell&) const = default;
};

/// Cell keys are GUIDs, so keys that differ only in the case of their digits name the same column.
struct GuidIndexKey {
    std::string operator()(const Guid& key) const { return key.ToString(); }
};
/// A row's cells under the `Id` of the column each belongs to; a cell may be null, and a key may name
/// no column of the block.
using CellMap = OrderedMap<Guid, std::optional<TableCell>, GuidIndexKey>;

struct TableRow {
    Guid Id = Guid::New();
    std::optional<CellMap> Cells{std::in_place};

    bool operator==(const TableRow&) const = default;
};

struct TableBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Table";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::vector<std::optional<TableColumn>>> Columns{std::in_place};
    std::optional<std::vector<std::optional<TableRow>>> Rows{std::in_place};
    /// The column names form a header row.
    bool ShowHeader = true;

    bool operator==(const TableBlock&) const = default;
};

struct ComparisonListItem {
    Guid Id = Guid::New();
    /// The item's text when it is no link.
    std::optional<std::string> Text = std::string();
    std::optional<std::string> Icon = std::string();
    /// The item stands for its `LinkItem` instead of its `Text`.
    bool IsLink = false;
    std::optional<Blocks::LinkItem> LinkItem{std::in_place};

    bool operator==(const ComparisonListItem&) const = default;
};

struct ComparisonTableRow {
    Guid Id = Guid::New();
    std::optional<std::vector<std::optional<ComparisonListItem>>> LeftItems{std::in_place};
    std::optional<std::vector<std::optional<ComparisonListItem>>> RightItems{std::in_place};

    bool operator==(const ComparisonTableRow&) const = default;
};

/// Two lists of short items side by side in each row, under a left and a right title.
struct ComparisonTableBlock final : ContentBlock {
    static constexpr std::string_view KindText = "ComparisonTable";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::string> LeftColumnTitle = std::string("Links");
    std::optional<std::string> RightColumnTitle = std::string("Rechts");
    bool ShowHeader = true;
    /// Marker style of the item lists.
    Blocks::ListStyle ListStyle = Blocks::ListStyle::Disc;
    std::optional<std::vector<std::optional<ComparisonTableRow>>> Rows{std::in_place};

    bool operator==(const ComparisonTableBlock&) const = default;
};

} // namespace Velmora::Blocks

namespace Velmora::Core {

template <> struct EnumNames<Blocks::TableColumnType> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(TableColumnType, Text),
        VELMORA_BLOCK_ENUM_MEMBER(TableColumnType, WholeNumber),
        VELMORA_BLOCK_ENUM_MEMBER(TableColumnType, DecimalNumer),
        VELMORA_BLOCK_ENUM_MEMBER(TableColumnType, Select),
        VELMORA_BLOCK_ENUM_MEMBER(TableColumnType, Icon),
        VELMORA_BLOCK_ENUM_MEMBER(TableColumnType, Link),
    };
};

template <> struct RecordDescription<Blocks::TableCellSelectionItem> {
    using I = Blocks::TableCellSelectionItem;
    static constexpr std::string_view Name = "TableCellSelectionItem";
    static constexpr auto Members = std::tuple{
        Member("Id", &I::Id),
        Member("Text", &I::Text),
    };
};
template <> struct RecordDescription<Blocks::TableColumn> {
    using C = Blocks::TableColumn;
    static constexpr std::string_view Name = "TableColumn";
    static constexpr auto Members = std::tuple{
        Member("Id", &C::Id),
        Member("Name", &C::Name),
        Member("Type", &C::Type),
        Member("Width", &C::Width),
        Member("SelectionItems", &C::SelectionItems),
        Member("DecimalFormat", &C::DecimalFormat),
    };
};
template <> struct RecordDescription<Blocks::TableCell> {
    using C = Blocks::TableCell;
    static constexpr std::string_view Name = "TableCell";
    static constexpr auto Members = std::tuple{
        Member("StringValue", &C::StringValue),
        Member("DecimalValue", &C::DecimalValue),
        Member("IntegerValue", &C::IntegerValue),
        Member("LinkItemValue", &C::LinkItemValue),
    };
};
template <> struct RecordDescription<Blocks::TableRow> {
    using R = Blocks::TableRow;
    static constexpr std::string_view Name = "TableRow";
    static constexpr auto Members = std::tuple{
        Member("Id", &R::Id),
        Member("Cells", &R::Cells),
    };
};
template <> struct RecordDescription<Blocks::TableBlock> {
    using B = Blocks::TableBlock;
    static constexpr std::string_view Name = "TableBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),  Member("Columns", &B::Columns), Member("Rows", &B::Rows),
        Member("ShowHeader", &B::ShowHeader), Member("Id", &B::Id),           Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::ComparisonListItem> {
    using I = Blocks::ComparisonListItem;
    static constexpr std::string_view Name = "ComparisonListItem";
    static constexpr auto Members = std::tuple{
        Member("Id", &I::Id),         Member("Text", &I::Text),         Member("Icon", &I::Icon),
        Member("IsLink", &I::IsLink), Member("LinkItem", &I::LinkItem),
    };
};
template <> struct RecordDescription<Blocks::ComparisonTableRow> {
    using R = Blocks::ComparisonTableRow;
    static constexpr std::string_view Name = "ComparisonTableRow";
    static constexpr auto Members = std::tuple{
        Member("Id", &R::Id),
        Member("LeftItems", &R::LeftItems),
        Member("RightItems", &R::RightItems),
    };
};
template <> struct RecordDescription<Blocks::ComparisonTableBlock> {
    using B = Blocks::ComparisonTableBlock;
    static constexpr std::string_view Name = "ComparisonTableBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("LeftColumnTitle", &B::LeftColumnTitle),
        Member("RightColumnTitle", &B::RightColumnTitle),
        Member("ShowHeader", &B::ShowHeader),
        Member("ListStyle", &B::ListStyle),
        Member("Rows", &B::Rows),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};

} // namespace Velmora::Core
