#pragma once

#include "IBlockReferenceResolver.h"
#include "LinkItem.h"

#include <optional>
#include <string>

namespace Velmora::Blocks {

/// The visible texts of a link.
class BlockReferences {
public:
    BlockReferences() = delete;

    /// For an article link that does not keep its own title, the resolver's non-blank answer; otherwise a
    /// non-blank `Title` unchanged; otherwise the target of an external, e-mail or telephone link, or the
    /// (blank or null) `Title` of an article or position link. Nothing is trimmed.
    static std::optional<std::string> GetTitle(const LinkItem& link, const IBlockReferenceResolver* resolver);

    /// A button's caption: a non-blank `Title` trimmed, without asking the resolver; otherwise `GetTitle`
    /// trimmed, or the empty text.
    static std::string GetButtonText(const LinkItem& link, const IBlockReferenceResolver* resolver);
};

} // namespace Velmora::Blocks
