#pragma once

#include "BlockEnum.h"
#include "ContentBlock.h"

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The six simple block kinds: text, heading, info card, divider, spacer and attachment. Text members
// hold text after construction unless said otherwise; one read from JSON as null holds none and is
// left out when written.
namespace Velmora::Blocks {

enum class TextStyle : std::int32_t { Normal = 0, Quote = 1, Code = 2 };
enum class InfoCardType : std::int32_t { Info = 0, Warning = 1, Success = 2, Error = 3, Tip = 4 };
enum class DividerStyle : std::int32_t { Solid = 0, Dashed = 1, Dotted = 2 };

template <> struct BlockEnum<TextStyle> {
    static constexpr std::string_view Name = "TextStyle";
};
template <> struct BlockEnum<InfoCardType> {
    static constexpr std::string_view Name = "InfoCardType";
};
template <> struct BlockEnum<DividerStyle> {
    static constexpr std::string_view Name = "DividerStyle";
};

/// A passage of text.
struct TextBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Text";
    std::string_view BlockType() const override { return KindText; }

    /// Formatted text as an HTML fragment; with the style `Code` the code text itself.
    std::optional<std::string> Content = std::string();
    TextStyle Style = TextStyle::Normal;

    bool operator==(const TextBlock&) const = default;
};

/// A heading that opens a section.
struct HeadingBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Heading";
    std::string_view BlockType() const override { return KindText; }

    /// Plain text.
    std::optional<std::string> Text = std::string();
    /// No range is enforced.
    std::int32_t Level = 2;
    /// Key of the section the heading opens; a new heading has none.
    std::optional<std::string> SectionKey;

    bool operator==(const HeadingBlock&) const = default;
};

/// A highlighted box with a title and a body.
struct InfoCardBlock final : ContentBlock {
    static constexpr std::string_view KindText = "InfoCard";
    std::string_view BlockType() const override { return KindText; }

    /// Plain text.
    std::optional<std::string> Title = std::string();
    /// Formatted text as an HTML fragment.
    std::optional<std::string> Content = std::string();
    InfoCardType Type = InfoCardType::Info;

    bool operator==(const InfoCardBlock&) const = default;
};

/// A separating line.
struct DividerBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Divider";
    std::string_view BlockType() const override { return KindText; }

    DividerStyle Style = DividerStyle::Solid;

    bool operator==(const DividerBlock&) const = default;
};

/// Empty vertical space.
struct SpacerBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Spacer";
    std::string_view BlockType() const override { return KindText; }

    std::int32_t Height = 20;

    bool operator==(const SpacerBlock&) const = default;
};

/// A file offered with the article: only its description, never its content.
struct AttachmentBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Attachment";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::string> FileName = std::string();
    /// The address the file is fetched from.
    std::optional<std::string> FileUrl = std::string();
    std::optional<std::string> FileType = std::string();
    std::int64_t FileSize = 0;
    std::optional<std::string> Description = std::string();

    bool operator==(const AttachmentBlock&) const = default;
};

} // namespace Velmora::Blocks

namespace Velmora::Core {

template <> struct EnumNames<Blocks::TextStyle> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(TextStyle, Normal),
        VELMORA_BLOCK_ENUM_MEMBER(TextStyle, Quote),
        VELMORA_BLOCK_ENUM_MEMBER(TextStyle, Code),
    };
};
template <> struct EnumNames<Blocks::InfoCardType> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(InfoCardType, Info),    VELMORA_BLOCK_ENUM_MEMBER(InfoCardType, Warning),
        VELMORA_BLOCK_ENUM_MEMBER(InfoCardType, Success), VELMORA_BLOCK_ENUM_MEMBER(InfoCardType, Error),
        VELMORA_BLOCK_ENUM_MEMBER(InfoCardType, Tip),
    };
};
template <> struct EnumNames<Blocks::DividerStyle> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(DividerStyle, Solid),
        VELMORA_BLOCK_ENUM_MEMBER(DividerStyle, Dashed),
        VELMORA_BLOCK_ENUM_MEMBER(DividerStyle, Dotted),
    };
};

// Block descriptions list the JSON members in writing order: "BlockType", the kind's own members,
// then the base members "Id" and "Order".
template <> struct RecordDescription<Blocks::TextBlock> {
    using B = Blocks::TextBlock;
    static constexpr std::string_view Name = "TextBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType), Member("Content", &B::Content),
        Member("Style", &B::Style),          Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::HeadingBlock> {
    using B = Blocks::HeadingBlock;
    static constexpr std::string_view Name = "HeadingBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),  Member("Text", &B::Text), Member("Level", &B::Level),
        Member("SectionKey", &B::SectionKey), Member("Id", &B::Id),     Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::InfoCardBlock> {
    using B = Blocks::InfoCardBlock;
    static constexpr std::string_view Name = "InfoCardBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("Title", &B::Title),
        Member("Content", &B::Content),
        Member("Type", &B::Type),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::DividerBlock> {
    using B = Blocks::DividerBlock;
    static constexpr std::string_view Name = "DividerBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("Style", &B::Style),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::SpacerBlock> {
    using B = Blocks::SpacerBlock;
    static constexpr std::string_view Name = "SpacerBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("Height", &B::Height),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::AttachmentBlock> {
    using B = Blocks::AttachmentBlock;
    static constexpr std::string_view Name = "AttachmentBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("FileName", &B::FileName),
        Member("FileUrl", &B::FileUrl),
        Member("FileType", &B::FileType),
        Member("FileSize", &B::FileSize),
        Member("Description", &B::Description),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};

} // namespace Velmora::Core
