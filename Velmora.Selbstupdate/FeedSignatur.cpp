#include "FeedSignatur.h"

#include "Paket/Sha256.h"
#include "Zeittext.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>
#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace Velmora::Selbstupdate {
namespace {

constexpr std::string_view OhneSchluessel = "In dieser Version ist kein Prüfschlüssel für Updates hinterlegt "
                                            "- Updates werden deshalb nicht installiert.";
constexpr std::string_view OhneSignatur =
    "Die Update-Liste ist nicht signiert - Updates werden deshalb nicht installiert.";
constexpr std::string_view Ungueltig = "Die Signatur der Update-Liste ist ungültig - sie stammt nicht vom "
                                       "Hersteller oder wurde unterwegs verändert. "
                                       "Updates werden deshalb nicht installiert.";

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

// Blanks in the sense of the Unicode White_Space property; the text is valid UTF-8 here.
std::string_view Trim(std::string_view text) {
    return Velmora::Core::Text::Trim(text);
}

std::vector<std::string_view> Zeilen(std::string_view text) {
    std::vector<std::string_view> zeilen;
    for (;;) {
        const auto umbruch = text.find('\n');
        const auto zeile = Trim(text.substr(0, umbruch));
        if (!zeile.empty())
            zeilen.push_back(zeile);
        if (umbruch == std::string_view::npos)
            return zeilen;
        text.remove_prefix(umbruch + 1);
    }
}

// The key only when it is an EC key on P-256; any other key or malformed text counts as none.
std::unique_ptr<EVP_PKEY, KeyFree> P256Schluessel(std::string_view base64) {
    const auto der = Velmora::Core::Base64::Decode(base64);
    if (!der || der->empty())
        return nullptr;
    const unsigned char* zeiger = der->data();
    std::unique_ptr<EVP_PKEY, KeyFree> schluessel(
        d2i_PUBKEY(nullptr, &zeiger, static_cast<long>(der->size())));
    if (!schluessel || zeiger != der->data() + der->size() || !EVP_PKEY_is_a(schluessel.get(), "EC"))
        return nullptr;
    char gruppe[64] = {};
    std::size_t laenge = 0;
    if (EVP_PKEY_get_utf8_string_param(schluessel.get(), OSSL_PKEY_PARAM_GROUP_NAME, gruppe, sizeof gruppe,
                                       &laenge) != 1 ||
        std::string_view(gruppe, laenge) != "prime256v1")
        return nullptr;
    return schluessel;
}

// OpenSSL verifies the DER form; the file carries r‖s.
std::optional<std::vector<unsigned char>> AlsDer(const std::vector<std::uint8_t>& rs) {
    if (rs.size() != 64)
        return std::nullopt;
    std::unique_ptr<BIGNUM, BnFree> r(BN_bin2bn(rs.data(), 32, nullptr));
    std::unique_ptr<BIGNUM, BnFree> s(BN_bin2bn(rs.data() + 32, 32, nullptr));
    std::unique_ptr<ECDSA_SIG, SigFree> signatur(ECDSA_SIG_new());
    if (!r || !s || !signatur || ECDSA_SIG_set0(signatur.get(), r.get(), s.get()) != 1)
        return std::nullopt;
    r.release(); // owned by the signature now
    s.release();
    const int laenge = i2d_ECDSA_SIG(signatur.get(), nullptr);
    if (laenge <= 0)
        return std::nullopt;
    std::vector<unsigned char> der(static_cast<std::size_t>(laenge));
    unsigned char* zeiger = der.data();
    if (i2d_ECDSA_SIG(signatur.get(), &zeiger) != laenge)
        return std::nullopt;
    return der;
}

bool Verifiziert(EVP_PKEY* schluessel, const std::vector<unsigned char>& der, std::string_view nutzdaten) {
    std::unique_ptr<EVP_MD_CTX, ContextFree> kontext(EVP_MD_CTX_new());
    if (!kontext || EVP_DigestVerifyInit(kontext.get(), nullptr, EVP_sha256(), nullptr, schluessel) != 1)
        return false;
    return EVP_DigestVerify(kontext.get(), der.data(), der.size(),
                            reinterpret_cast<const unsigned char*>(nutzdaten.data()), nutzdaten.size()) == 1;
}

FeedSignatur::Ergebnis Fehler(std::string_view text) {
    return {std::string(text), std::nullopt};
}

std::string_view OhneBom(std::string_view text) {
    while (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

} // namespace

std::string FeedSignatur::Nutzdaten(std::string_view packId, std::string_view dateiname,
                                    std::span<const std::uint8_t> liste, std::string_view zeitzeile) {
    std::string text(Kennung);
    text += '\n';
    text += Trim(packId);
    text += '\n';
    text += Trim(dateiname);
    text += '\n';
    text += Paket::Sha256Hex(liste);
    text += '\n';
    text += Trim(zeitzeile);
    return text;
}

FeedSignatur::Ergebnis FeedSignatur::Pruefe(std::string_view packId, std::string_view dateiname,
                                            std::span<const std::uint8_t> liste,
                                            std::string_view signaturtext,
                                            const std::vector<std::string>& schluessel) {
    if (schluessel.empty())
        return Fehler(OhneSchluessel);
    signaturtext = OhneBom(signaturtext);
    // Invalid UTF-8 cannot carry the two ASCII lines, so it is simply an invalid signature.
    if (!Velmora::Core::Text::IsValidUtf8(signaturtext))
        return Fehler(Ungueltig);
    if (Trim(signaturtext).empty())
        return Fehler(OhneSignatur);
    const auto zeilen = Zeilen(signaturtext);
    if (zeilen.size() != 2)
        return Fehler(Ungueltig);
    const auto ausgestellt = Zeittext::SignaturzeitLesen(zeilen[0]);
    const auto rs = Velmora::Core::Base64::Decode(zeilen[1]);
    if (!ausgestellt || !rs)
        return Fehler(Ungueltig);
    const auto der = AlsDer(*rs);
    if (!der)
        return Fehler(Ungueltig);
    const auto nutzdaten = Nutzdaten(packId, dateiname, liste, zeilen[0]);
    for (const auto& text : schluessel) {
        const auto key = P256Schluessel(text);
        if (key && Verifiziert(key.get(), *der, nutzdaten))
            return {std::nullopt, *ausgestellt};
    }
    return Fehler(Ungueltig);
}

} // namespace Velmora::Selbstupdate
