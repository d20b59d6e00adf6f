#pragma once

#include <stdexcept>

namespace Ordavin::Kern::Einstellungen {

/// A text that is no JSON, or a member whose value has the wrong kind. The message names the place
/// (byte offset or member), never the text found there: the texts read here carry passwords and keys.
class JsonFormFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ordavin::Kern::Einstellungen
