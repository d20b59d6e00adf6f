#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Sicherheit {

/// The practice key: 32 random bytes shared by all workstations of a practice, held everywhere as
/// their standard Base64 text. Secrets that the workstations share through the database are encrypted
/// with it; the database itself holds only its check value.
class Praxisschluessel {
public:
    Praxisschluessel() = delete;

    static constexpr std::size_t Laenge = 32;
    static constexpr std::string_view Praefix = "v1:";

    /// A new key from the secure random generator, as Base64 text (44 characters).
    static std::string Neu();

    /// The check value of a key: Base64 of HMAC-SHA-256 keyed with the key's bytes over a fixed label.
    /// Throws SchluesselFehler when the key is no valid Base64.
    static std::string Pruefwert(std::string_view schluessel);

    /// "v1:" followed by Base64 of nonce (12), tag (16) and the AES-GCM ciphertext of the UTF-8 text.
    /// Throws SchluesselFehler when the text is missing or the key is no valid Base64 of an AES key.
    static std::string Verschluesseln(std::optional<std::string_view> text, std::string_view schluessel);

    /// The secret of a "v1:" text; none for everything that does not open under the key, never an
    /// exception.
    static std::optional<std::string> Entschluesseln(std::optional<std::string_view> text,
                                                     std::optional<std::string_view> schluessel);
};

} // namespace Ordavin::Kern::Sicherheit
