#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Testnetz {

/// An elliptic-curve key pair made for a test: the public half as a signer publishes it, and
/// signatures in the fixed-width form r‖s.
class EcTestschluessel {
public:
    /// "P-256", or another curve.
    explicit EcTestschluessel(const char* kurve = "P-256");
    ~EcTestschluessel();
    EcTestschluessel(const EcTestschluessel&) = delete;
    EcTestschluessel& operator=(const EcTestschluessel&) = delete;

    /// Base64 of the DER SubjectPublicKeyInfo.
    std::string OeffentlichBase64() const;
    /// The ECDSA signature over the SHA-256 of `nutzdaten` in the fixed-width form r‖s.
    std::vector<std::uint8_t> Signieren(std::string_view nutzdaten) const;
    /// The same signature in the ASN.1 (DER) form.
    std::vector<std::uint8_t> SignierenDer(std::string_view nutzdaten) const;

private:
    void* schluessel_;
};

} // namespace Testnetz
