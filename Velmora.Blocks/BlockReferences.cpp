/*
 * Picks the visible text of a link by falling through from the resolver to its own title and then
 * its target; a button caption puts the own title first.
 */
#include "BlockReferences.h"

#include "WhiteSpace.h"

#include <Velmora.Core/Text.h>

namespace Velmora::Blocks {

std::optional<std::string> BlockReferences::GetTitle(const LinkItem& link,
                                                     const IBlockReferenceResolver* resolver) {
    if (link.Type == LinkType::Article && !link.KeepTitle && resolver != nullptr && !IsBlank(link.TargetId)) {
        auto resolved = resolver->ResolveTitle(*link.TargetId, link.Title);
        if (!IsBlank(resolved))
            return resolved;
    }
    // Also reached when the resolver's answer was blank, so an article link falls back to its own
    // title.
    if (!IsBlank(link.Title))
        return link.Title;
    switch (link.Type) {
    case LinkType::External:
        return link.Url;
    case LinkType::Email:
        return link.Email;
    case LinkType::Phone:
        return link.Phone;
    case LinkType::Article:
    case LinkType::Coordinates:
        break;
    }
    return link.Title;
}

std::string BlockReferences::GetButtonText(const LinkItem& link, const IBlockReferenceResolver* resolver) {
    if (!IsBlank(link.Title))
        return std::string(Core::Text::Trim(*link.Title));
    // The title is blank here, so an article or position link without a resolved title ends as
    // empty text.
    const auto title = GetTitle(link, resolver);
    return title ? std::string(Core::Text::Trim(*title)) : std::string();
}

} // namespace Velmora::Blocks
