#pragma once

#include <stdexcept>

namespace Ordavin::Kern::Sicherung {

/// A backup file that cannot be read, checked or restored. The German message is shown to the user
/// unchanged; where another failure caused it, that failure is nested inside as the cause.
class SicherungsFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ordavin::Kern::Sicherung
