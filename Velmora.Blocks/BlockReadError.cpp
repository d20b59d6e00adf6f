/*
 * Carries a problem and its path, and builds a new error with a longer path for each level further
 * out.
 */
#include "BlockReadError.h"

namespace Velmora::Blocks {

BlockReadError::BlockReadError(std::string problem, std::string path)
    : std::runtime_error(problem + " (Pfad: $" + path + ")"), problem_(std::move(problem)),
      path_(std::move(path)) {}

BlockReadError BlockReadError::Within(std::string_view step) const {
    return BlockReadError(problem_, std::string(step) + path_);
}

} // namespace Velmora::Blocks
