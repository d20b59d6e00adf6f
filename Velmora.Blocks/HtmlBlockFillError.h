#pragma once

#include <stdexcept>

namespace Velmora::Blocks {

/// A template that cannot be filled within the filler's bounds: repetitions nested deeper than it
/// follows, or a result larger than it writes. Only a template built to exhaust the program reaches them.
class HtmlBlockFillError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Velmora::Blocks
