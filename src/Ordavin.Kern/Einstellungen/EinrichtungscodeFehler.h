#pragma once

#include <stdexcept>

namespace Ordavin::Kern::Einstellungen {

/// A text that is no readable setup code. The German message is shown to the user unchanged; where the
/// content did not decode, the decoding failure is nested inside as the cause.
class EinrichtungscodeFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ordavin::Kern::Einstellungen
