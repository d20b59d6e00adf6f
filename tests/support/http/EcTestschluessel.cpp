/*
 * Generates an elliptic-curve key pair with OpenSSL, exports its public half and signs data with
 * ECDSA over SHA-256. Signieren builds on SignierenDer and only repacks its signature from DER
 * into r and s side by side. The object owns the key until its destructor frees it.
 */
#include "EcTestschluessel.h"

#include <Velmora.Core/Base64.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <span>
#include <stdexcept>

namespace Testnetz {

EcTestschluessel::EcTestschluessel(const char* kurve)
    : schluessel_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kurve)) {
    if (!schluessel_)
        throw std::runtime_error("Testschlüssel nicht erzeugt");
}

EcTestschluessel::~EcTestschluessel() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(schluessel_));
}

std::string EcTestschluessel::OeffentlichBase64() const {
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, so it has to be released with
    // OPENSSL_free after encoding.
    unsigned char* der = nullptr;
    const int laenge = i2d_PUBKEY(static_cast<EVP_PKEY*>(schluessel_), &der);
    std::string text =
        Velmora::Core::Base64::Encode(std::span<const std::uint8_t>(der, static_cast<std::size_t>(laenge)));
    OPENSSL_free(der);
    return text;
}

std::vector<std::uint8_t> EcTestschluessel::SignierenDer(std::string_view nutzdaten) const {
    EVP_MD_CTX* kontext = EVP_MD_CTX_new();
    std::size_t laenge = 0;
    EVP_DigestSignInit(kontext, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(schluessel_));
    const auto* daten = reinterpret_cast<const unsigned char*>(nutzdaten.data());
    // Without a buffer this call only reports the maximum size. The second call signs and sets the
    // actual length, which can be shorter because DER integers vary in length.
    EVP_DigestSign(kontext, nullptr, &laenge, daten, nutzdaten.size());
    std::vector<std::uint8_t> der(laenge);
    EVP_DigestSign(kontext, der.data(), &laenge, daten, nutzdaten.size());
    EVP_MD_CTX_free(kontext);
    der.resize(laenge);
    return der;
}

std::vector<std::uint8_t> EcTestschluessel::Signieren(std::string_view nutzdaten) const {
    const auto der = SignierenDer(nutzdaten);
    // d2i_ECDSA_SIG advances the pointer it is given, hence a separate variable.
    const unsigned char* zeiger = der.data();
    ECDSA_SIG* signatur = d2i_ECDSA_SIG(nullptr, &zeiger, static_cast<long>(der.size()));
    // Rounded up to whole bytes: 256 bits give 32 and a signature of 64 bytes, 521 bits give 66
    // and 132.
    const int breite = (EVP_PKEY_get_bits(static_cast<EVP_PKEY*>(schluessel_)) + 7) / 8;
    std::vector<std::uint8_t> rs(static_cast<std::size_t>(breite) * 2);
    BN_bn2binpad(ECDSA_SIG_get0_r(signatur), rs.data(), breite);
    BN_bn2binpad(ECDSA_SIG_get0_s(signatur), rs.data() + breite, breite);
    ECDSA_SIG_free(signatur);
    return rs;
}

} // namespace Testnetz
