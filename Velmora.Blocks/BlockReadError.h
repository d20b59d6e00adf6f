#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// A member value of a block of a known kind that cannot be read as its member's type. It fails the
/// whole block, which the reader then keeps unchanged as an UnknownBlock with this message as reason.
class BlockReadError : public std::runtime_error {
public:
    explicit BlockReadError(std::string problem, std::string path = {});

    const std::string& Problem() const { return problem_; }
    /// Where in the block, as ".Items[2].LinkItem.MapHeight"; empty for the block object itself.
    const std::string& Path() const { return path_; }

    /// The same problem seen one level further out (a member name or an index in brackets).
    BlockReadError Within(std::string_view step) const;

private:
    std::string problem_;
    std::string path_;
};

} // namespace Velmora::Blocks
