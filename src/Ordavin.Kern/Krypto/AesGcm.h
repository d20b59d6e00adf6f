#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// AES-GCM with a 12-byte nonce and a 16-byte tag, packed as nonce | tag | ciphertext: the form of the
// practice-key envelope, and the body of the workstation's protected blobs.
namespace Ordavin::Kern::Krypto::AesGcm {

inline constexpr std::size_t NonceLaenge = 12;
inline constexpr std::size_t TagLaenge = 16;
inline constexpr std::size_t Mehrlaenge = NonceLaenge + TagLaenge;

/// 16, 24 or 32 bytes (AES-128, -192, -256).
bool IstSchluessellaenge(std::size_t laenge);

/// Packs the plaintext under a fresh random nonce. Throws SchluesselFehler for a key of another length
/// or when the cryptographic library fails.
std::vector<std::uint8_t> Verschluesseln(std::span<const std::uint8_t> schluessel,
                                         std::span<const std::uint8_t> zusatzdaten,
                                         std::span<const std::uint8_t> klartext);

/// The plaintext of a packet; none for a key of another length, a packet shorter than nonce and tag,
/// and every packet that does not authenticate under this key and these associated data.
std::optional<std::vector<std::uint8_t>> Entschluesseln(std::span<const std::uint8_t> schluessel,
                                                        std::span<const std::uint8_t> zusatzdaten,
                                                        std::span<const std::uint8_t> paket);

} // namespace Ordavin::Kern::Krypto::AesGcm
