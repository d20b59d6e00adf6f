/*
 * Turns one JSON value into a block object and back, through a table that pairs each kind text
 * with a read and a write function. Reading looks the kind up and falls back to an UnknownBlock
 * with the source text when the lookup or a member fails, so that the content is not lost. Writing
 * handles UnknownBlock first, since it has no row in the table, and sends the other classes
 * through their row. Warnings go to BlockSerializer while a block is read, before the caller has
 * it.
 */
#include "ContentBlockConverter.h"

#include "BlockJson.h"
#include "BlockSerializer.h"
#include "HtmlBlock.h"
#include "LinkBlocks.h"
#include "ListBlocks.h"
#include "MediaBlocks.h"
#include "NumberText.h"
#include "SimpleBlocks.h"
#include "TableBlocks.h"
#include "UnknownBlock.h"

#include <array>
#include <limits>
#include <optional>
#include <string>

namespace Velmora::Blocks {
namespace {

using Core::JsonValue;
using Core::JsonWriter;

// One row of the table. Plain function pointers to template instances keep it usable in a constant
// expression.
struct Kind {
    std::string_view Text;
    std::unique_ptr<ContentBlock> (*Read)(const JsonValue& value);
    /// False when the block is not of this kind's class.
    bool (*Write)(JsonWriter& writer, const ContentBlock& block);
};

template <typename B> std::unique_ptr<ContentBlock> ReadAs(const JsonValue& value) {
    // A new block first, so that every member the JSON leaves out keeps its default.
    auto block = std::make_unique<B>();
    // If this throws, the half-filled block is released with its unique_ptr and the caller sees
    // nothing of it.
    BlockJson::Read(value, *block);
    return block;
}

template <typename B> bool WriteAs(JsonWriter& writer, const ContentBlock& block) {
    // The kind text alone does not prove the class, because BlockType() is virtual and another
    // class could return the same text; the cast checks the object itself.
    const auto* typed = dynamic_cast<const B*>(&block);
    if (typed == nullptr)
        return false;
    BlockJson::Write(writer, *typed);
    return true;
}

// B needs a KindText and matching BlockJson::Read and BlockJson::Write functions; a kind takes
// part in reading and writing only once it is listed in Kinds.
template <typename B> constexpr Kind KindOf() {
    return {B::KindText, &ReadAs<B>, &WriteAs<B>};
}

// Fixed at compile time, so concurrent first use needs no care.
constexpr std::array Kinds{
    KindOf<TextBlock>(),       KindOf<HeadingBlock>(),   KindOf<VideoBlock>(),
    KindOf<ImageBlock>(),      KindOf<ImageTextBlock>(), KindOf<MediaGalleryBlock>(),
    KindOf<ListBlock>(),       KindOf<FormBlock>(),      KindOf<DataDefinitionBlock>(),
    KindOf<LinkBlock>(),       KindOf<TableBlock>(),     KindOf<ComparisonTableBlock>(),
    KindOf<InfoCardBlock>(),   KindOf<DividerBlock>(),   KindOf<SpacerBlock>(),
    KindOf<AttachmentBlock>(), KindOf<HtmlBlock>(),      KindOf<ButtonBlock>(),
};

const Kind* FindKind(std::string_view text) {
    for (const auto& kind : Kinds)
        if (kind.Text == text)
            return &kind;
    // Null is an ordinary result: Read makes an UnknownBlock of it, Write throws.
    return nullptr;
}

// `warn` is false when the caller has already reported the failure, so that one block gives one
// warning.
std::unique_ptr<UnknownBlock> Unknown(const JsonValue& value, std::string_view document,
                                      const std::optional<std::string>& kind, const std::string& reason,
                                      bool warn) {
    if (warn) {
        if (kind)
            BlockSerializer::ReportWarning("Block vom Typ '" + *kind + "' wird nicht unterstützt (" + reason +
                                           ") und bleibt unverändert erhalten");
        else
            BlockSerializer::ReportWarning("Block konnte nicht gelesen werden (" + reason +
                                           ") und bleibt unverändert erhalten");
    }
    // The new block starts with a random Id and Order 0. Both stay when the JSON has no string
    // "Id" or no usable "Order", and WriteUnknown later writes them out.
    auto block = std::make_unique<UnknownBlock>();
    block->OriginalBlockType = kind;
    block->RawJson = value.Source(document);
    block->Reason = reason;
    if (value.IsObject()) {
        if (const auto* id = value.Find("Id"); id != nullptr && id->IsString())
            block->Id = id->text;
        // Only a plain integer: unlike a known kind, no number written as a string.
        if (const auto* order = value.Find("Order"); order != nullptr && order->IsNumber()) {
            // The range is checked before the cast, so 2147483648 leaves Order at 0 instead of
            // wrapping to a negative position.
            const auto number = NumberText::IntegerFromJsonNumber(order->text);
            if (number && *number >= std::numeric_limits<std::int32_t>::min() &&
                *number <= std::numeric_limits<std::int32_t>::max())
                block->Order = static_cast<std::int32_t>(*number);
        }
    }
    return block;
}

void WriteUnknown(JsonWriter& writer, const UnknownBlock& block) {
    // A surrogate escaped without its partner stands for no character; written back, it becomes U+FFFD,
    // so that a block kept for it can still be written.
    Core::JsonReadOptions options;
    options.replaceLoneSurrogates = true;
    const auto source = Core::ReadJson(block.RawJson, options);
    // A value such as 5 or an array has no place for members, so the block's Id and Order are not
    // written.
    if (!source.IsObject()) {
        Core::WriteJson(writer, source);
        return;
    }
    // Every member as it stood, but "Id" and "Order" (each occurrence) move to the end with the
    // block's current values.
    writer.BeginObject();
    // For example, members Id, X, Order, Id come out as X, Id, Order: both old Ids are skipped and
    // the current one is written once.
    for (const auto& [name, member] : source.members) {
        if (name == "Id" || name == "Order")
            continue;
        writer.Name(name);
        Core::WriteJson(writer, member);
    }
    writer.Name("Id");
    if (block.Id)
        writer.String(*block.Id);
    else
        writer.Null();
    writer.Name("Order").Int(block.Order);
    writer.EndObject();
}

} // namespace

std::unique_ptr<ContentBlock> ContentBlockConverter::Read(const JsonValue& value, std::string_view document) {
    if (!value.IsObject())
        return Unknown(value, document, std::nullopt, "Kein JSON-Objekt", true);
    const auto* blockType = value.Find("BlockType");
    if (blockType == nullptr || !blockType->IsString())
        return Unknown(value, document, std::nullopt, "BlockType fehlt", true);
    const auto& kindText = blockType->text;
    const auto* kind = FindKind(kindText);
    if (kind == nullptr)
        return Unknown(value, document, kindText, "Unbekannter Blocktyp", true);
    // Only BlockReadError leads to an UnknownBlock; any other exception leaves this method and the
    // block is not kept.
    try {
        return kind->Read(value);
    } catch (const BlockReadError& failure) {
        // Reported here rather than in Unknown, because only this call hands the failure itself to
        // the handler.
        BlockSerializer::ReportWarning("Block vom Typ '" + kindText +
                                           "' konnte nicht gelesen werden und bleibt unverändert erhalten",
                                       &failure);
        return Unknown(value, document, kindText, failure.what(), false);
    }
}

std::unique_ptr<ContentBlock> ContentBlockConverter::ReadWithLoneSurrogate(const JsonValue& value,
                                                                           std::string_view document) {
    // Never thrown, only passed to the handler. Problem() serves as the reason below because
    // what() would add " (Pfad: $)", which says nothing here.
    const BlockReadError failure("Escape eines einzelnen Surrogats");
    const auto* blockType = value.IsObject() ? value.Find("BlockType") : nullptr;
    if (blockType == nullptr || !blockType->IsString())
        return Unknown(value, document, std::nullopt, failure.Problem(), true);
    // The kind is not looked up: even a known one stays an UnknownBlock, since reading its members
    // would put U+FFFD in place of what the source says.
    BlockSerializer::ReportWarning("Block vom Typ '" + blockType->text +
                                       "' konnte nicht gelesen werden und bleibt unverändert erhalten",
                                   &failure);
    return Unknown(value, document, blockType->text, failure.Problem(), false);
}

void ContentBlockConverter::Write(JsonWriter& writer, const ContentBlock& block) {
    if (const auto* unknown = dynamic_cast<const UnknownBlock*>(&block)) {
        WriteUnknown(writer, *unknown);
        return;
    }
    // A row whose class does not match returns false before it writes anything, so the exception
    // below leaves no half-written block behind.
    if (const auto* kind = FindKind(block.BlockType()); kind != nullptr && kind->Write(writer, block))
        return;
    throw UnsupportedBlockType("Ein Block der Art '" + std::string(block.BlockType()) +
                               "' kann nicht geschrieben werden");
}

} // namespace Velmora::Blocks
