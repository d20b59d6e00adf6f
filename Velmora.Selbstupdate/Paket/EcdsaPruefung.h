#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Velmora::Selbstupdate::Paket {

/// Whether `rs`, an ECDSA signature over the SHA-256 of `data` in the fixed-width form (r and s
/// big-endian, each as long as the key's curve field, concatenated), verifies with the key given as
/// the Base64 of a DER SubjectPublicKeyInfo. A key text that is not Base64, not an elliptic-curve key
/// or, when `curve` names one ("prime256v1"), on another curve never verifies; nothing throws.
bool EcdsaVerifiziert(std::string_view schluesselBase64, std::span<const std::uint8_t> rs,
                      std::string_view data, std::string_view curve = {});

} // namespace Velmora::Selbstupdate::Paket
