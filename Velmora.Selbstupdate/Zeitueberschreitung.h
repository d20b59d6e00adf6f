#pragma once

#include <stdexcept>

namespace Velmora::Selbstupdate {

/// Work that did not finish within its time limit. German message.
class Zeitueberschreitung : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Velmora::Selbstupdate
