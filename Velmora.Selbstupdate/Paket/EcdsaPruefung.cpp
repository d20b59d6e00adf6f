/*
 * Checks an ECDSA signature over SHA-256 with OpenSSL. EcdsaVerifiziert loads the public key,
 * derives the width of r and s from its size, converts the signature to DER and verifies the data.
 * Unusable input at any of these stages gives false, just like a signature that does not match.
 */
#include "EcdsaPruefung.h"

#include <Velmora.Core/Base64.h>
#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <optional>
#include <vector>

namespace Velmora::Selbstupdate::Paket {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct SigFree {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The key only when it is an EC key with a named curve (the given one, when there is one); any other
// key or malformed text counts as none.
Key EcSchluessel(std::string_view base64, std::string_view curve) {
    const auto der = Velmora::Core::Base64::Decode(base64);
    if (!der || der->empty())
        return nullptr;
    // d2i_PUBKEY moves this pointer past what it has read. Comparing it with the end of the buffer
    // rejects keys followed by extra bytes.
    const unsigned char* zeiger = der->data();
    Key schluessel(d2i_PUBKEY(nullptr, &zeiger, static_cast<long>(der->size())));
    if (!schluessel || zeiger != der->data() + der->size() || !EVP_PKEY_is_a(schluessel.get(), "EC"))
        return nullptr;
    char gruppe[64] = {};
    std::size_t laenge = 0;
    // The name is OpenSSL's own, so P-256 must be asked for as "prime256v1". An empty `curve`
    // accepts any named group.
    if (EVP_PKEY_get_utf8_string_param(schluessel.get(), OSSL_PKEY_PARAM_GROUP_NAME, gruppe, sizeof gruppe,
                                       &laenge) != 1 ||
        laenge == 0 || (!curve.empty() && std::string_view(gruppe, laenge) != curve))
        return nullptr;
    return schluessel;
}

// OpenSSL verifies the DER form; the signers send r‖s.
std::optional<std::vector<unsigned char>> AlsDer(std::span<const std::uint8_t> rs, std::size_t breite) {
    // For P-256 the width is 32, so exactly 64 bytes pass: the first half is r, the second s, both
    // big-endian.
    if (breite == 0 || rs.size() != 2 * breite)
        return std::nullopt;
    std::unique_ptr<BIGNUM, BnFree> r(BN_bin2bn(rs.data(), static_cast<int>(breite), nullptr));
    std::unique_ptr<BIGNUM, BnFree> s(BN_bin2bn(rs.data() + breite, static_cast<int>(breite), nullptr));
    std::unique_ptr<ECDSA_SIG, SigFree> signatur(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes over both numbers only when it succeeds. On failure the unique_ptrs
    // still own and free them.
    if (!r || !s || !signatur || ECDSA_SIG_set0(signatur.get(), r.get(), s.get()) != 1)
        return std::nullopt;
    r.release(); // owned by the signature now
    s.release();
    // The call with a null target only measures. The length has to be asked for because DER
    // integers vary in size with their leading bits.
    const int laenge = i2d_ECDSA_SIG(signatur.get(), nullptr);
    if (laenge <= 0)
        return std::nullopt;
    std::vector<unsigned char> der(static_cast<std::size_t>(laenge));
    // i2d_ECDSA_SIG advances the pointer it is given, so it gets a separate one and not the
    // vector's own.
    unsigned char* zeiger = der.data();
    if (i2d_ECDSA_SIG(signatur.get(), &zeiger) != laenge)
        return std::nullopt;
    return der;
}

} // namespace

bool EcdsaVerifiziert(std::string_view schluesselBase64, std::span<const std::uint8_t> rs,
                      std::string_view data, std::string_view curve) {
    const auto schluessel = EcSchluessel(schluesselBase64, curve);
    if (!schluessel)
        return false;
    // Rounds up to whole bytes: 256 bits give 32, and 521 bits give (521 + 7) / 8 = 66.
    const auto breite = static_cast<std::size_t>((EVP_PKEY_get_bits(schluessel.get()) + 7) / 8);
    const auto der = AlsDer(rs, breite);
    if (!der)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> kontext(EVP_MD_CTX_new());
    if (!kontext ||
        EVP_DigestVerifyInit(kontext.get(), nullptr, EVP_sha256(), nullptr, schluessel.get()) != 1)
        return false;
    // Only 1 means a match. Zero stands for a wrong signature and a negative value for an error,
    // so the result must not be used as a plain truth value.
    return EVP_DigestVerify(kontext.get(), der->data(), der->size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

} // namespace Velmora::Selbstupdate::Paket
