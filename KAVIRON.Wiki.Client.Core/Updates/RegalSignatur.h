#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// The signature of a shelf release: an ECDSA signature over SHA-256 in the fixed-width form r‖s, in
/// Base64, over the domain tag line followed by the manifest JSON text exactly as the service sent it.
/// Keys are Base64 texts of DER SubjectPublicKeyInfo of elliptic-curve keys with a named curve.
class RegalSignatur {
public:
    RegalSignatur() = delete;

    /// Marks the signed text as a shelf release of the library service: 20 ASCII characters and a
    /// line feed. The signing side uses the same line.
    static constexpr std::string_view Kennzeile = "KAVIRON-WIKI-REGAL-1\n";

    /// The signed bytes: the tag line, then the manifest text unchanged.
    static std::string Nutzdaten(std::string_view manifest);

    /// None when one of the keys verifies the signature; else the German reason. Never throws for bad
    /// input.
    static std::optional<std::string> Pruefe(const std::optional<std::string>& manifest,
                                             const std::optional<std::string>& signatur,
                                             const std::vector<std::string>& schluessel);
};

} // namespace KAVIRON::Wiki::Client::Core::Updates
