#pragma once

#include <stdexcept>

namespace Ordavin::Kern::Krypto {

/// A secret could not be protected or encrypted: the secret is missing, the key is malformed, or the
/// cryptographic library failed. The message is German and shown to the user unchanged.
class SchluesselFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ordavin::Kern::Krypto
