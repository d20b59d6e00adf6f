#pragma once

#include "ContentBlock.h"

#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace Velmora::Blocks {

/// A block whose class is none of the block kinds cannot be written.
class UnsupportedBlockType : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Reads and writes one block, choosing its class by the "BlockType" member (exact, letter case
/// included) from the fixed table of the eighteen kinds.
class ContentBlockConverter {
public:
    ContentBlockConverter() = delete;

    /// A block of a known kind, or an UnknownBlock holding the value's source text when the value is no
    /// object, names no kind, names a kind not in the table, or has a member that cannot be read; each
    /// of those is reported. `document` is the text whose spans the value carries.
    static std::unique_ptr<ContentBlock> Read(const Core::JsonValue& value, std::string_view document);
    /// An element whose source escapes a surrogate without its partner, read with U+FFFD in its place:
    /// such text is no character, so the block is kept unchanged as an UnknownBlock and reported as
    /// unreadable, and the rest of the document is read as usual.
    static std::unique_ptr<ContentBlock> ReadWithLoneSurrogate(const Core::JsonValue& value,
                                                               std::string_view document);

    /// A known kind as an object of its members in declaration order between "BlockType" and the base
    /// members "Id" and "Order"; an UnknownBlock as its source text with its current "Id" and "Order" at
    /// the end; an escaped surrogate without its partner in RawJson is written as U+FFFD. Throws
    /// Core::JsonReadError when an UnknownBlock's RawJson is no JSON value and
    /// UnsupportedBlockType for a class that is none of the kinds.
    static void Write(Core::JsonWriter& writer, const ContentBlock& block);
};

} // namespace Velmora::Blocks
