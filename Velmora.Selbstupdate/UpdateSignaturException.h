#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace Velmora::Selbstupdate {

/// A release list that is refused: no key, no or a bad signature, an older list than one seen before,
/// an entry without SHA-256. The German message is shown to the user. Thrown inside a handler, it
/// carries the exception being handled as its inner one.
class UpdateSignaturException : public std::runtime_error, public std::nested_exception {
public:
    explicit UpdateSignaturException(const std::string& nachricht) : std::runtime_error(nachricht) {}
};

} // namespace Velmora::Selbstupdate
