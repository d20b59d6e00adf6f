#include "Ergebniskennwort.h"

#include "DatenbankrechnerZugang.h"

#include <Ordavin.Kern/Krypto/AesGcm.h>
#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <Velmora.Core/Base64.h>
#include <array>
#include <openssl/crypto.h>
#include <span>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner::Ergebniskennwort {
namespace {

// The blob layout of the machine scope's data protection: version, scope, then nonce, tag and
// ciphertext; version and scope are authenticated together with the entropy.
constexpr std::array<std::uint8_t, 2> Kopf{
    1, static_cast<std::uint8_t>(Plattform::Datenschutz::Bereich::Rechner)};
constexpr std::size_t Schluessellaenge = 32;

// The head goes in byte by byte: GCC 12 at -O3 takes a range copy of the two-byte constant for a read
// beyond its end and warns.
std::vector<std::uint8_t> MitKopf(std::span<const std::uint8_t> rest) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(Kopf.size() + rest.size());
    for (const auto b : Kopf)
        bytes.push_back(b);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

std::vector<std::uint8_t> Zusatzdaten() {
    return MitKopf(Zugangsentropie);
}

struct Schluessel {
    std::vector<std::uint8_t> Bytes;
    ~Schluessel() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

std::optional<Schluessel> Entschluesselt(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto bytes = Velmora::Core::Base64::Decode(*text);
    if (!bytes || bytes->size() != Schluessellaenge)
        return std::nullopt;
    return Schluessel{std::move(*bytes)};
}

} // namespace

std::optional<std::string> Schuetzen(const std::optional<std::string>& kennwort,
                                     const std::optional<std::string>& schluessel) {
    const auto key = Entschluesselt(schluessel);
    if (!kennwort || !key)
        return std::nullopt;
    const std::vector<std::uint8_t> klartext(kennwort->begin(), kennwort->end());
    const auto paket = Krypto::AesGcm::Verschluesseln(key->Bytes, Zusatzdaten(), klartext);
    return Velmora::Core::Base64::Encode(MitKopf(paket));
}

bool Oeffnen(std::optional<std::string>& kennwort, const std::optional<std::string>& schluessel) {
    if (!kennwort)
        return true;
    const auto key = Entschluesselt(schluessel);
    const auto blob = Velmora::Core::Base64::Decode(*kennwort);
    if (!key || !blob || blob->size() < Kopf.size() || !std::equal(Kopf.begin(), Kopf.end(), blob->begin()))
        return false;
    const std::span<const std::uint8_t> paket(blob->data() + Kopf.size(), blob->size() - Kopf.size());
    const auto klartext = Krypto::AesGcm::Entschluesseln(key->Bytes, Zusatzdaten(), paket);
    if (!klartext)
        return false;
    kennwort = std::string(klartext->begin(), klartext->end());
    return true;
}

} // namespace Ordavin::Kern::Datenbankrechner::Ergebniskennwort
