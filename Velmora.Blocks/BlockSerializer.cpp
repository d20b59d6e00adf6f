#include "BlockSerializer.h"

#include "ContentBlockConverter.h"
#include "WhiteSpace.h"

#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <mutex>

namespace Velmora::Blocks {
namespace {

using Core::JsonReadError;

struct HandlerSlot {
    std::mutex mutex;
    BlockSerializer::WarningCallback handler;
};

HandlerSlot& Slot() {
    static HandlerSlot slot;
    return slot;
}

void SkipJsonSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && std::string_view(" \t\n\r").find(text[pos]) != std::string_view::npos)
        ++pos;
}

char At(std::string_view text, std::size_t pos) {
    return pos < text.size() ? text[pos] : '\0';
}

// One element of the document array, or nullptr for a null element.
std::unique_ptr<ContentBlock> ReadElement(std::string_view text, std::size_t& pos) {
    // The document array is the first of at most 64 levels.
    Core::JsonReadOptions options;
    options.maxDepth = 63;
    const auto start = pos;
    Core::JsonValue element;
    try {
        element = Core::ReadJsonAt(text, pos, options);
    } catch (const JsonReadError&) {
        // An escaped surrogate without its partner is the one fault that leaves the element's extent
        // plain: read again tolerating it, so that only this block is lost. Any other fault fails
        // again and empties the document.
        pos = start;
        options.replaceLoneSurrogates = true;
        return ContentBlockConverter::ReadWithLoneSurrogate(Core::ReadJsonAt(text, pos, options), text);
    }
    return element.IsNull() ? nullptr : ContentBlockConverter::Read(element, text);
}

// The document array is walked element by element, each read into its own tree and released once its
// block is made; a failure further on still empties the whole result, but what earlier blocks reported
// stays reported.
BlockList ReadDocument(std::string_view text) {
    BlockList blocks;
    std::size_t pos = 0;
    SkipJsonSpace(text, pos);
    if (At(text, pos) != '[') {
        const auto value = Core::ReadJsonAt(text, pos);
        if (!value.IsNull())
            throw JsonReadError("a block document is a JSON array", value.begin);
    } else {
        ++pos;
        SkipJsonSpace(text, pos);
        if (At(text, pos) == ']') {
            ++pos;
        } else {
            for (;;) {
                if (auto block = ReadElement(text, pos))
                    blocks.push_back(std::move(block));
                SkipJsonSpace(text, pos);
                if (At(text, pos) == ']') {
                    ++pos;
                    break;
                }
                if (At(text, pos) != ',')
                    throw JsonReadError(pos < text.size() ? "expected ',' or ']'" : "unexpected end of text",
                                        pos);
                ++pos;
                SkipJsonSpace(text, pos);
                if (At(text, pos) == ']')
                    throw JsonReadError("trailing comma", pos);
            }
        }
    }
    SkipJsonSpace(text, pos);
    if (pos != text.size())
        throw JsonReadError("unexpected text after the value", pos);
    return blocks;
}

} // namespace

BlockList BlockSerializer::Deserialize(std::string_view text) {
    if (IsBlank(text))
        return {};
    try {
        return ReadDocument(text);
    } catch (const JsonReadError& failure) {
        ReportWarning("Blockinhalt konnte nicht gelesen werden und wird leer angezeigt", &failure);
        return {};
    }
}

std::string BlockSerializer::Serialize(const BlockList& blocks) {
    Core::JsonWriter writer(Core::JsonWriter::Layout::Indented);
    writer.BeginArray();
    for (const auto& block : blocks) {
        if (block)
            ContentBlockConverter::Write(writer, *block);
        else
            writer.Null();
    }
    writer.EndArray();
    return writer.Take();
}

void BlockSerializer::ReportWarning(std::string_view message, const std::exception* failure) {
    if (const auto handler = WarningHandler())
        handler(message, failure);
}

BlockSerializer::WarningCallback BlockSerializer::WarningHandler() {
    auto& slot = Slot();
    const std::lock_guard lock(slot.mutex);
    return slot.handler;
}

void BlockSerializer::SetWarningHandler(WarningCallback handler) {
    auto& slot = Slot();
    const std::lock_guard lock(slot.mutex);
    slot.handler = std::move(handler);
}

} // namespace Velmora::Blocks
