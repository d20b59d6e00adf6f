#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// Gives a referenced library article its current title; a host implements it where it knows the
/// titles. Everything that takes one works without one.
class IBlockReferenceResolver {
public:
    virtual ~IBlockReferenceResolver() = default;

    /// The title to show for the article `targetId` whose link carries `title`; none or blank when the
    /// host knows none. What it throws passes to the caller of the text extraction.
    virtual std::optional<std::string> ResolveTitle(std::string_view targetId,
                                                    const std::optional<std::string>& title) const = 0;

protected:
    IBlockReferenceResolver() = default;
    IBlockReferenceResolver(const IBlockReferenceResolver&) = default;
    IBlockReferenceResolver& operator=(const IBlockReferenceResolver&) = default;
};

} // namespace Velmora::Blocks
