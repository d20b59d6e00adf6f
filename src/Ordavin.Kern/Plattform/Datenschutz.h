#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace Ordavin::Kern::Plattform {

/// The key file cannot be created or read, or it is not safe to use. German message.
class DatenschutzFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Protects data so that only the owner of a key file can open it again: the Linux counterpart of the
/// desktop's data-protection service. The data are encrypted with AES-256-GCM under a random 32-byte
/// key; the key file (mode 0600) is made on the first protection and reused afterwards. Another user
/// has another key file and so cannot open the data; the entropy is bound in as associated data, so
/// data protected with one entropy open only with the same.
///
/// Protected blob: version (1 byte, 1), scope (1 byte), nonce (12), tag (16), ciphertext. Version and
/// scope are authenticated with the entropy.
///
/// Holds no state beyond the key file's path; every call reads the key anew, so instances may be used
/// from any thread and several processes may share one key file.
class Datenschutz {
public:
    enum class Bereich : std::uint8_t {
        /// Data of the logged-in user; the key lies in the user's own data folder.
        Benutzer = 1,
        /// Data of the machine; the key lies in a folder only root may read.
        Rechner = 2,
    };

    Datenschutz(std::filesystem::path schluesseldatei, Bereich bereich);

    /// The key file of a scope: for the user under the local application data, "Velmora/Schutz/
    /// benutzer.schluessel" (kept apart from the workstation folder so that copying or moving that
    /// folder never carries the key along); for the machine under the common application data,
    /// "ordavin/schutz/rechner.schluessel".
    static std::filesystem::path StandardSchluesseldatei(Bereich bereich);

    const std::filesystem::path& Schluesseldatei() const { return schluesseldatei_; }

    /// Creates the key file when it does not exist yet. Throws DatenschutzFehler when the key file
    /// cannot be made or read, or is not the caller's own with mode 0600.
    std::vector<std::uint8_t> Schuetzen(std::span<const std::uint8_t> daten,
                                        std::span<const std::uint8_t> entropie) const;

    /// None for every blob that does not open: made under another key file, in another scope or with
    /// another entropy, damaged, or when the key file is missing or unusable. Never creates the key file.
    std::optional<std::vector<std::uint8_t>> Oeffnen(std::span<const std::uint8_t> blob,
                                                     std::span<const std::uint8_t> entropie) const;

private:
    std::filesystem::path schluesseldatei_;
    Bereich bereich_;
};

} // namespace Ordavin::Kern::Plattform
