#pragma once

#include "ContentBlock.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// Reads and writes block documents: a JSON array of block objects. The content of a document never
/// makes reading fail; what cannot be read is reported as a German warning.
class BlockSerializer {
public:
    /// Takes a warning text and, where there is one, the failure behind it (nullptr otherwise).
    using WarningCallback = std::function<void(std::string_view message, const std::exception* failure)>;

    BlockSerializer() = delete;

    /// The blocks of a document, in document order, never a null entry. A blank text (the empty text
    /// stands for none) or the JSON literal null gives no blocks. A text that is no readable block
    /// document gives no blocks and a warning; a block of an unknown kind, or one whose members cannot
    /// be read, is kept as an UnknownBlock.
    static BlockList Deserialize(std::string_view text);

    /// The blocks as an indented JSON array, a null entry as null. Throws when an UnknownBlock's RawJson
    /// is no JSON value, when a block's class is none of the kinds (UnsupportedBlockType), or when a
    /// number cannot be written (Core::JsonWriteError for an infinite coordinate).
    static std::string Serialize(const BlockList& blocks);

    /// Passes the warning to the installed handler; without one it is dropped.
    static void ReportWarning(std::string_view message, const std::exception* failure = nullptr);

    /// The process-wide warning handler; empty until one is set. It is called on the reading thread and
    /// must itself be safe for concurrent calls.
    static WarningCallback WarningHandler();
    static void SetWarningHandler(WarningCallback handler);
};

} // namespace Velmora::Blocks
