#pragma once

#include "ContentBlock.h"

#include <optional>
#include <string>

namespace Velmora::Blocks {

/// The plain text of one block, tagged with the heading it stands under.
struct BlockTextFragment {
    /// The block the text came from: the very object of the input, never null.
    const ContentBlock* Block = nullptr;
    /// `Text` of the last heading block at or before this block, unchanged; none before the first.
    std::optional<std::string> Heading;
    /// The block's text with single spaces and no white space at either end; never blank.
    std::string Text;

    /// `Block` compares by identity.
    bool operator==(const BlockTextFragment&) const = default;
};

} // namespace Velmora::Blocks
