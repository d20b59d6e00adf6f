/*
 * Makes a practice key from random bytes, derives its check value by HMAC, and encrypts and
 * decrypts texts under it with AES-GCM. The functions keep no state: each takes the key as Base64
 * text and decodes it anew into a Schluesselbytes, which wipes the bytes on leaving the scope.
 * Check value and encryption decode through DekodierenOderFehler and throw on a bad key, whereas
 * decryption uses Dekodieren and answers with no value.
 */
#include "Praxisschluessel.h"

#include <Ordavin.Kern/Krypto/AesGcm.h>
#include <Ordavin.Kern/Krypto/SchluesselFehler.h>
#include <Velmora.Core/Base64.h>
#include <array>
#include <cstdint>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <span>
#include <utility>
#include <vector>

namespace Ordavin::Kern::Sicherheit {
namespace {

// The same 30 bytes in every installation, so that workstations agree on a key's check value.
constexpr std::string_view PruefwertEtikett = "Ordavin-Praxisschluessel-Probe";
// A changed label would change every check value, and stored ones would then match no key.
static_assert(PruefwertEtikett.size() == 30);

// Key bytes, wiped when they go out of scope.
class Schluesselbytes {
public:
    // The vector's buffer is taken over, not copied, so the destructor wipes the very buffer that
    // Decode returned.
    explicit Schluesselbytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // Declaring the copy deleted also leaves the class without a move, so an object stays where it
    // was built and is wiped once.
    Schluesselbytes(const Schluesselbytes&) = delete;
    Schluesselbytes& operator=(const Schluesselbytes&) = delete;
    ~Schluesselbytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

std::optional<Schluesselbytes> Dekodieren(std::string_view schluessel) {
    auto bytes = Velmora::Core::Base64::Decode(schluessel);
    if (!bytes)
        return std::nullopt;
    // Built inside the optional, because the type can be neither copied nor moved.
    return std::optional<Schluesselbytes>(std::in_place, std::move(*bytes));
}

Schluesselbytes DekodierenOderFehler(std::string_view schluessel) {
    auto bytes = Velmora::Core::Base64::Decode(schluessel);
    if (!bytes)
        throw Krypto::SchluesselFehler("Der Praxisschlüssel hat kein gültiges Format (kein Base64-Text).");
    return Schluesselbytes(std::move(*bytes));
}

// Only a view: the text must outlive the returned span.
std::span<const std::uint8_t> AlsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

std::string Praxisschluessel::Neu() {
    std::array<std::uint8_t, Laenge> bytes{};
    // Only 1 means success. Without the test a failure would turn the zero-filled array into a
    // key.
    if (RAND_priv_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw Krypto::SchluesselFehler(
            "Es ließ sich kein neuer Praxisschlüssel erzeugen (Zufallsquelle nicht bereit).");
    // 32 bytes are ten groups of three and two left over: 40 characters plus a last group of four
    // with one "=", 44 in all.
    auto text = Velmora::Core::Base64::Encode(bytes);
    // A plain array has no wiping destructor, so it is cleared by hand, after Encode has read it.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return text;
}

// The key's length is not checked, so a Base64 text that Verschluesseln refuses for its length
// still gets a check value.
std::string Praxisschluessel::Pruefwert(std::string_view schluessel) {
    const auto bytes = DekodierenOderFehler(schluessel);
    std::array<std::uint8_t, 32> mac{};
    std::size_t laenge = 0;
    // An empty key is a valid HMAC key; the library wants a pointer all the same.
    const std::uint8_t leer = 0;
    const auto key = bytes.Bytes();
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.empty() ? &leer : key.data(), key.size(),
                  reinterpret_cast<const unsigned char*>(PruefwertEtikett.data()), PruefwertEtikett.size(),
                  mac.data(), mac.size(), &laenge) == nullptr ||
        laenge != mac.size())
        throw Krypto::SchluesselFehler("Der Prüfwert des Praxisschlüssels ließ sich nicht berechnen.");
    return Velmora::Core::Base64::Encode(mac);
}

std::string Praxisschluessel::Verschluesseln(std::optional<std::string_view> text,
                                             std::string_view schluessel) {
    // Only a missing text is refused here; an empty one is present and goes on to be encrypted.
    if (!text)
        throw Krypto::SchluesselFehler("Es fehlt der Text, der verschlüsselt werden soll.");
    const auto bytes = DekodierenOderFehler(schluessel);
    if (!Krypto::AesGcm::IstSchluessellaenge(bytes.Bytes().size()))
        throw Krypto::SchluesselFehler("Der Praxisschlüssel hat keine gültige Länge.");
    const auto paket = Krypto::AesGcm::Verschluesseln(bytes.Bytes(), {}, AlsBytes(*text));
    return std::string(Praefix) + Velmora::Core::Base64::Encode(paket);
}

std::optional<std::string> Praxisschluessel::Entschluesseln(std::optional<std::string_view> text,
                                                            std::optional<std::string_view> schluessel) {
    // A text without the prefix yields no value instead of being passed through as plain text.
    if (!text || !text->starts_with(Praefix) || !schluessel)
        return std::nullopt;
    const auto bytes = Dekodieren(*schluessel);
    const auto paket = Velmora::Core::Base64::Decode(text->substr(Praefix.size()));
    if (!bytes || !paket)
        return std::nullopt;
    const auto klartext = Krypto::AesGcm::Entschluesseln(bytes->Bytes(), {}, *paket);
    // Same answer as for a bad prefix or bad Base64, so the caller cannot tell the causes apart.
    if (!klartext)
        return std::nullopt;
    return std::string(klartext->begin(), klartext->end());
}

} // namespace Ordavin::Kern::Sicherheit
