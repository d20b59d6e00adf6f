#pragma once

#include "Guid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Blocks {

/// The base of every block of article content. Blocks are plain data: nothing checks, clamps or
/// normalises what a member is given.
struct ContentBlock {
    virtual ~ContentBlock() = default;

    /// The kind text of the block's class ("Text", "Gallery", …), fixed by the class; "Unknown" for an
    /// UnknownBlock whatever kind its JSON named.
    virtual std::string_view BlockType() const = 0;

    /// Any text; a new block takes a new random GUID text, a block read from JSON the "Id" as written.
    std::optional<std::string> Id = NewGuidText();
    /// Position for display and text extraction (ascending); never checked or renumbered.
    std::int32_t Order = 0;

    /// Compares the base members only; the block classes compare all of theirs.
    bool operator==(const ContentBlock&) const = default;

protected:
    ContentBlock() = default;
    ContentBlock(const ContentBlock&) = default;
    ContentBlock(ContentBlock&&) = default;
    ContentBlock& operator=(const ContentBlock&) = default;
    ContentBlock& operator=(ContentBlock&&) = default;
};

/// A document's blocks in document order, owned by the caller.
using BlockList = std::vector<std::unique_ptr<ContentBlock>>;

} // namespace Velmora::Blocks
