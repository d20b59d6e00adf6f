#pragma once

#include <stdexcept>

namespace Ordavin::Kern::Diagnose {

/// A check of the self-test found a result other than the expected one; the message says which.
class SelbsttestFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ordavin::Kern::Diagnose
