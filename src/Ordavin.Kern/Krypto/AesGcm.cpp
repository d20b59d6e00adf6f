/*
 * Encrypts and decrypts byte buffers with AES-GCM through OpenSSL's EVP interface. Both directions
 * take the cipher from the key's length, feed the associated data before the text and share one
 * packet layout. They differ in the tag: encryption fetches it after the final step, decryption
 * must set it before. Encryption reports failure by exception, decryption by an empty result,
 * though a context that cannot be allocated throws in both.
 */
#include "AesGcm.h"

#include "SchluesselFehler.h"

#include <memory>
#include <new>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace Ordavin::Kern::Krypto::AesGcm {
namespace {

// Frees the context on every way out, including the throws and early returns between the steps.
struct KontextFreigabe {
    void operator()(EVP_CIPHER_CTX* kontext) const { EVP_CIPHER_CTX_free(kontext); }
};
using Kontext = std::unique_ptr<EVP_CIPHER_CTX, KontextFreigabe>;

Kontext NeuerKontext() {
    Kontext kontext(EVP_CIPHER_CTX_new());
    if (!kontext)
        throw std::bad_alloc();
    return kontext;
}

// The null result doubles as the length check, so IstSchluessellaenge and the two operations
// cannot disagree on which keys are valid.
const EVP_CIPHER* Verfahren(std::size_t schluessellaenge) {
    switch (schluessellaenge) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

// OpenSSL takes lengths as int, so n must fit into one.
int Laenge(std::size_t n) {
    return static_cast<int>(n);
}

[[noreturn]] void Fehlgeschlagen() {
    throw SchluesselFehler("Die Verschlüsselung ist fehlgeschlagen (Fehler der Kryptobibliothek).");
}

} // namespace

bool IstSchluessellaenge(std::size_t laenge) {
    return Verfahren(laenge) != nullptr;
}

std::vector<std::uint8_t> Verschluesseln(std::span<const std::uint8_t> schluessel,
                                         std::span<const std::uint8_t> zusatzdaten,
                                         std::span<const std::uint8_t> klartext) {
    const EVP_CIPHER* verfahren = Verfahren(schluessel.size());
    if (!verfahren)
        throw SchluesselFehler("Der Schlüssel hat keine gültige Länge für AES (16, 24 oder 32 Bytes).");

    // The packet is allocated once at full size and the pointers below lead into it, so it must
    // not be resized afterwards. Ten bytes of plaintext make 38: nonce at 0, tag at 12, ciphertext
    // from 28.
    std::vector<std::uint8_t> paket(Mehrlaenge + klartext.size());
    std::uint8_t* const nonce = paket.data();
    std::uint8_t* const tag = nonce + NonceLaenge;
    std::uint8_t* const geheimtext = tag + TagLaenge;
    // GCM loses its protection when a nonce repeats under the same key, so each packet draws its
    // own.
    if (RAND_bytes(nonce, Laenge(NonceLaenge)) != 1)
        Fehlgeschlagen();

    const auto kontext = NeuerKontext();
    // The default GCM nonce length is the 12 bytes used here.
    if (EVP_EncryptInit_ex2(kontext.get(), verfahren, schluessel.data(), nonce, nullptr) != 1)
        Fehlgeschlagen();
    int geschrieben = 0;
    // A null output buffer marks the input as associated data: authenticated, but not part of the
    // packet. The reader must supply the same bytes.
    if (!zusatzdaten.empty() && EVP_EncryptUpdate(kontext.get(), nullptr, &geschrieben, zusatzdaten.data(),
                                                  Laenge(zusatzdaten.size())) != 1)
        Fehlgeschlagen();
    int laenge = 0;
    if (!klartext.empty() &&
        EVP_EncryptUpdate(kontext.get(), geheimtext, &laenge, klartext.data(), Laenge(klartext.size())) != 1)
        Fehlgeschlagen();
    int rest = 0;
    // GCM ciphertext is as long as its plaintext; any other total would not fit the layout.
    if (EVP_EncryptFinal_ex(kontext.get(), geheimtext + laenge, &rest) != 1 ||
        static_cast<std::size_t>(laenge + rest) != klartext.size())
        Fehlgeschlagen();
    // The tag exists only once the final step has run.
    if (EVP_CIPHER_CTX_ctrl(kontext.get(), EVP_CTRL_GCM_GET_TAG, Laenge(TagLaenge), tag) != 1)
        Fehlgeschlagen();
    return paket;
}

std::optional<std::vector<std::uint8_t>> Entschluesseln(std::span<const std::uint8_t> schluessel,
                                                        std::span<const std::uint8_t> zusatzdaten,
                                                        std::span<const std::uint8_t> paket) {
    const EVP_CIPHER* verfahren = Verfahren(schluessel.size());
    // A packet of exactly 28 bytes is accepted: it holds an empty plaintext, whose tag is still
    // checked.
    if (!verfahren || paket.size() < Mehrlaenge)
        return std::nullopt;
    const auto nonce = paket.subspan(0, NonceLaenge);
    const auto tag = paket.subspan(NonceLaenge, TagLaenge);
    const auto geheimtext = paket.subspan(Mehrlaenge);

    const auto kontext = NeuerKontext();
    if (EVP_DecryptInit_ex2(kontext.get(), verfahren, schluessel.data(), nonce.data(), nullptr) != 1)
        return std::nullopt;
    int geschrieben = 0;
    if (!zusatzdaten.empty() && EVP_DecryptUpdate(kontext.get(), nullptr, &geschrieben, zusatzdaten.data(),
                                                  Laenge(zusatzdaten.size())) != 1)
        return std::nullopt;
    // Until the final step succeeds these bytes are unauthenticated, so no earlier path returns
    // them.
    std::vector<std::uint8_t> klartext(geheimtext.size());
    int laenge = 0;
    if (!geheimtext.empty() && EVP_DecryptUpdate(kontext.get(), klartext.data(), &laenge, geheimtext.data(),
                                                 Laenge(geheimtext.size())) != 1)
        return std::nullopt;
    // The library only reads the expected tag, but its interface is not const-correct.
    if (EVP_CIPHER_CTX_ctrl(kontext.get(), EVP_CTRL_GCM_SET_TAG, Laenge(TagLaenge),
                            const_cast<std::uint8_t*>(tag.data())) != 1)
        return std::nullopt;
    int rest = 0;
    // The tag is compared here. A wrong key, changed associated data and a damaged packet all fail
    // alike.
    if (EVP_DecryptFinal_ex(kontext.get(), klartext.data() + laenge, &rest) != 1)
        return std::nullopt;
    klartext.resize(static_cast<std::size_t>(laenge + rest));
    return klartext;
}

} // namespace Ordavin::Kern::Krypto::AesGcm
