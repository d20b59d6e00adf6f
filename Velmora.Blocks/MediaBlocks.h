/*
 * Defines the media blocks as plain value structs and, for each one, a compile-time table through
 * which generic code can reach the members by name. The block structs inherit from ContentBlock
 * and give their kind through BlockType(), while gallery entries are plain values held in the
 * gallery's own list. Each enum is described twice, with its type name in BlockEnum and its values
 * in EnumNames. A new field has to be added to both the struct and its RecordDescription, since
 * nothing here ties the two together; the defaulted equality picks it up by itself.
 */
#pragma once

#include "BlockEnum.h"
#include "ContentBlock.h"

#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Pictures and videos: image, image beside text, video and gallery. A picture may be named by its
// address, carried as embedded bytes with their media type, or both; the model keeps both unchanged.
namespace Velmora::Blocks {

// Picture and video alignment share names and numbers but are separate types, so one cannot be
// assigned to the other without a cast.
enum class ImageAlignment : std::int32_t { Left = 0, Center = 1, Right = 2 };
enum class VideoAlignment : std::int32_t { Left = 0, Center = 1, Right = 2 };
/// The side of the text on which the picture stands.
enum class ImagePosition : std::int32_t { Left = 0, Right = 1 };
enum class GalleryItemType : std::int32_t { Image = 0, Video = 1 };

template <> struct BlockEnum<ImageAlignment> {
    static constexpr std::string_view Name = "ImageAlignment";
};
template <> struct BlockEnum<VideoAlignment> {
    static constexpr std::string_view Name = "VideoAlignment";
};
template <> struct BlockEnum<ImagePosition> {
    static constexpr std::string_view Name = "ImagePosition";
};
template <> struct BlockEnum<GalleryItemType> {
    static constexpr std::string_view Name = "GalleryItemType";
};

/// A picture with a caption.
struct ImageBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Image";
    // The view refers to a string literal, so it stays valid even after the block is gone.
    // KindText gives the same text where there is no object at hand.
    std::string_view BlockType() const override { return KindText; }

    // Starts as an empty text, not as none, and the two compare as unequal.
    std::optional<std::string> ImageUrl = std::string();
    // Unlike the texts, this starts as none, which also differs from bytes that are present but
    // empty. Nothing here links it to ImageMimeType, so code that replaces the bytes must keep the
    // media type in step.
    std::optional<std::vector<std::uint8_t>> ImageData;
    /// Media type of `ImageData`.
    std::optional<std::string> ImageMimeType = std::string();
    std::optional<std::string> Caption = std::string();
    ImageAlignment Alignment = ImageAlignment::Center;
    // A new picture starts at 100, a new video at 10 and the picture beside a text at 20. Zero and
    // negative values fit the type, and no range is checked here.
    std::int32_t Width = 100;

    // Compares the ContentBlock part first and then the members in declaration order; embedded
    // bytes are compared by content.
    bool operator==(const ImageBlock&) const = default;
};

/// A picture beside a text.
struct ImageTextBlock final : ContentBlock {
    static constexpr std::string_view KindText = "ImageText";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::string> ImageUrl = std::string();
    std::optional<std::vector<std::uint8_t>> ImageData;
    std::optional<std::string> ImageMimeType = std::string();
    std::optional<std::string> Text = std::string();
    // The member hides the type of the same name inside the struct, so the type has to be written
    // with its namespace.
    Blocks::ImagePosition ImagePosition = Blocks::ImagePosition::Left;
    std::int32_t ImageWidth = 20;

    bool operator==(const ImageTextBlock&) const = default;
};

/// A video with a caption.
struct VideoBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Video";
    std::string_view BlockType() const override { return KindText; }

    std::optional<std::string> VideoUrl = std::string();
    std::optional<std::string> Caption = std::string();
    VideoAlignment Alignment = VideoAlignment::Center;
    std::int32_t Width = 10;

    bool operator==(const VideoBlock&) const = default;
};

/// One entry of a gallery.
struct GalleryItem {
    // Tells how the address, bytes and media type are to be read, since pictures and videos share
    // those members. Changing it leaves the others as they are.
    GalleryItemType Type = GalleryItemType::Image;
    std::optional<std::string> Url = std::string();
    std::optional<std::vector<std::uint8_t>> Data;
    std::optional<std::string> MimeType = std::string();
    std::optional<std::string> Caption = std::string();

    bool operator==(const GalleryItem&) const = default;
};

/// A gallery of pictures and videos; its kind text is "Gallery", not "MediaGallery".
struct MediaGalleryBlock final : ContentBlock {
    static constexpr std::string_view KindText = "Gallery";
    std::string_view BlockType() const override { return KindText; }

    /// In gallery order; an entry may be null.
    std::optional<std::vector<std::optional<GalleryItem>>> Items{std::in_place};

    // The order of the entries counts, and two null entries are equal. A new gallery holds an
    // empty list, because std::in_place builds the vector; that is unequal to a gallery whose
    // Items is none.
    bool operator==(const MediaGalleryBlock&) const = default;
};

} // namespace Velmora::Blocks

namespace Velmora::Core {

// Stands in Velmora::Core because a specialization belongs to the namespace of its primary
// template. The array length is deduced from the entries, so an enum value without an entry still
// compiles but is missing from the table.
template <> struct EnumNames<Blocks::ImageAlignment> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(ImageAlignment, Left),
        VELMORA_BLOCK_ENUM_MEMBER(ImageAlignment, Center),
        VELMORA_BLOCK_ENUM_MEMBER(ImageAlignment, Right),
    };
};
template <> struct EnumNames<Blocks::VideoAlignment> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(VideoAlignment, Left),
        VELMORA_BLOCK_ENUM_MEMBER(VideoAlignment, Center),
        VELMORA_BLOCK_ENUM_MEMBER(VideoAlignment, Right),
    };
};
template <> struct EnumNames<Blocks::ImagePosition> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(ImagePosition, Left),
        VELMORA_BLOCK_ENUM_MEMBER(ImagePosition, Right),
    };
};
template <> struct EnumNames<Blocks::GalleryItemType> {
    static constexpr std::array Values{
        VELMORA_BLOCK_ENUM_MEMBER(GalleryItemType, Image),
        VELMORA_BLOCK_ENUM_MEMBER(GalleryItemType, Video),
    };
};

template <> struct RecordDescription<Blocks::ImageBlock> {
    using B = Blocks::ImageBlock;
    static constexpr std::string_view Name = "ImageBlock";
    // A tuple, because the member pointers differ in type and could not share an array. BlockType
    // is a function without a stored field and so is listed through Derived; Id and Order are
    // inherited.
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType), Member("ImageUrl", &B::ImageUrl),
        Member("ImageData", &B::ImageData),  Member("ImageMimeType", &B::ImageMimeType),
        Member("Caption", &B::Caption),      Member("Alignment", &B::Alignment),
        Member("Width", &B::Width),          Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::ImageTextBlock> {
    using B = Blocks::ImageTextBlock;
    static constexpr std::string_view Name = "ImageTextBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("ImageUrl", &B::ImageUrl),
        Member("ImageData", &B::ImageData),
        Member("ImageMimeType", &B::ImageMimeType),
        Member("Text", &B::Text),
        Member("ImagePosition", &B::ImagePosition),
        Member("ImageWidth", &B::ImageWidth),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
template <> struct RecordDescription<Blocks::VideoBlock> {
    using B = Blocks::VideoBlock;
    static constexpr std::string_view Name = "VideoBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType), Member("VideoUrl", &B::VideoUrl), Member("Caption", &B::Caption),
        Member("Alignment", &B::Alignment),  Member("Width", &B::Width),       Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};
// A gallery entry is no ContentBlock, so it lists no BlockType, Id or Order. Its place is its
// position in Items.
template <> struct RecordDescription<Blocks::GalleryItem> {
    using G = Blocks::GalleryItem;
    static constexpr std::string_view Name = "GalleryItem";
    static constexpr auto Members = std::tuple{
        Member("Type", &G::Type),         Member("Url", &G::Url),         Member("Data", &G::Data),
        Member("MimeType", &G::MimeType), Member("Caption", &G::Caption),
    };
};
template <> struct RecordDescription<Blocks::MediaGalleryBlock> {
    using B = Blocks::MediaGalleryBlock;
    // The type's own name; the BlockType entry below yields the kind text instead, so this record
    // carries two different names.
    static constexpr std::string_view Name = "MediaGalleryBlock";
    static constexpr auto Members = std::tuple{
        Derived("BlockType", &B::BlockType),
        Member("Items", &B::Items),
        Member("Id", &B::Id),
        Member("Order", &B::Order),
    };
};

} // namespace Velmora::Core
