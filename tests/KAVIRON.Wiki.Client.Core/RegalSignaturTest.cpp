/*
 * Checks the signature of a manifest, which is made over a tag line followed by the manifest text.
 * A freshly made test key signs those bytes, the signature and the public key are passed on as
 * Base64, and Pruefe answers nullopt when one of the given keys fits or a German reason when it
 * refuses. The cases vary the manifest text, the signature text and the key list separately.
 */
#include <EcTestschluessel.h>
#include <KAVIRON.Wiki.Client.Core/Updates/RegalSignatur.h>
#include <Velmora.Core/Base64.h>
#include <gtest/gtest.h>

using KAVIRON::Wiki::Client::Core::Updates::RegalSignatur;
using Testnetz::EcTestschluessel;

namespace {

const std::string Manifest = R"({"Code":"tcm-arzneimittel","Number":12,"Size":1000})";

std::string Signed(const EcTestschluessel& key, const std::string& manifest) {
    return Velmora::Core::Base64::Encode(key.Signieren(RegalSignatur::Nutzdaten(manifest)));
}

} // namespace

TEST(RegalSignatur, SignedBytesAreTheTagLineAndTheManifestUnchanged) {
    // The blank in front and the line break at the end would be lost if the text were trimmed or
    // parsed, so they show that it is taken over as it stands.
    const auto bytes = RegalSignatur::Nutzdaten(" {\"a\":1}\n");
    // The tag line takes 21 bytes including its line break, and the manifest adds 9: the blank,
    // the seven characters of the object and the final line break.
    EXPECT_EQ(bytes.size(), 21u + 9u);
    EXPECT_EQ(bytes.substr(0, 21).back(), '\n');
    EXPECT_EQ(bytes.substr(21), " {\"a\":1}\n");
}

TEST(RegalSignatur, AValidSignatureVerifiesWithBlanksAndLineBreaksAroundIt) {
    const EcTestschluessel key;
    const auto signature = Signed(key, Manifest);
    // Only white space around the signature is ignored. The manifest gets no such tolerance: the
    // next test refuses it with a single line break added.
    for (const auto& text : {signature, signature + "\n", "  " + signature, "\r\n" + signature + " \r\n"})
        EXPECT_EQ(RegalSignatur::Pruefe(Manifest, text, {key.OeffentlichBase64()}), std::nullopt) << text;
}

TEST(RegalSignatur, TheCheckRunsOnTheReceivedTextNotOnAReserialisedManifest) {
    const EcTestschluessel key;
    const auto signature = Signed(key, Manifest);
    // The first three texts mean the same JSON as the signed one, with other member order, added
    // blanks and an escaped hyphen. A check that parsed the manifest and wrote it anew could
    // accept them.
    for (const std::string& other : std::vector<std::string>{
             R"({"Number":12,"Code":"tcm-arzneimittel","Size":1000})",
             R"({ "Code": "tcm-arzneimittel", "Number": 12, "Size": 1000 })",
             R"({"Code":"tcm\u002Darzneimittel","Number":12,"Size":1000})", Manifest + "\n"})
        EXPECT_EQ(RegalSignatur::Pruefe(other, signature, {key.OeffentlichBase64()}),
                  "Signatur passt zu keinem hinterlegten Schlüssel.")
            << other;
}

TEST(RegalSignatur, AnyKeyOfTheListMayFitAndUnusableKeysAreSkipped) {
    const EcTestschluessel key;
    const EcTestschluessel other;
    const EcTestschluessel p384("P-384");
    const auto signature = Signed(key, Manifest);
    // A key that does not fit must not end the search; the matching one comes second here.
    EXPECT_EQ(
        RegalSignatur::Pruefe(Manifest, signature, {other.OeffentlichBase64(), key.OeffentlichBase64()}),
        std::nullopt);
    EXPECT_EQ(RegalSignatur::Pruefe(Manifest, signature, {"kein Base64!", "", key.OeffentlichBase64()}),
              std::nullopt);
    // The key names its curve: a P-384 key checks its 96-byte signatures.
    EXPECT_EQ(RegalSignatur::Pruefe(Manifest, Signed(p384, Manifest),
                                    {key.OeffentlichBase64(), p384.OeffentlichBase64()}),
              std::nullopt);
    // A key that cannot be read gets no message of its own. If none of the others fits, the
    // general refusal is returned.
    EXPECT_EQ(RegalSignatur::Pruefe(Manifest, signature, {"kein Base64!", other.OeffentlichBase64()}),
              "Signatur passt zu keinem hinterlegten Schlüssel.");
}

TEST(RegalSignatur, EveryRefusalHasItsReasonInTheOrderOfTheChecks) {
    const EcTestschluessel key;
    const auto keys = std::vector<std::string>{key.OeffentlichBase64()};
    const auto signature = Signed(key, Manifest);
    // This signature covers the right bytes with the right key, but in DER encoding. It passes as
    // Base64 and is refused all the same, because the check takes the plain fixed-length form.
    const auto der = Velmora::Core::Base64::Encode(key.SignierenDer(RegalSignatur::Nutzdaten(Manifest)));
    struct Case {
        std::optional<std::string> manifest;
        std::optional<std::string> signature;
        std::vector<std::string> keys;
        std::string reason;
    };
    // An empty manifest counts as missing, but one of blanks is text like any other and fails only
    // at the keys. A signature of blanks is missing, since it is trimmed first. The "*" replaces
    // one character at index 10, so the length stays the same and only the Base64 alphabet is
    // violated.
    const std::vector<Case> cases = {
        {std::nullopt, signature, keys, "Manifest fehlt."},
        {"", signature, keys, "Manifest fehlt."},
        {Manifest, std::nullopt, keys, "Signatur fehlt."},
        {Manifest, " \n ", keys, "Signatur fehlt."},
        // The signature is asked for before the keys.
        {Manifest, std::nullopt, {}, "Signatur fehlt."},
        {Manifest, signature, {}, "Kein öffentlicher Schlüssel hinterlegt."},
        {Manifest, signature.substr(0, 10) + "*" + signature.substr(11), keys, "Signatur ist kein Base64."},
        {Manifest, der, keys, "Signatur passt zu keinem hinterlegten Schlüssel."},
        {"   ", signature, keys, "Signatur passt zu keinem hinterlegten Schlüssel."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegalSignatur::Pruefe(c.manifest, c.signature, c.keys), c.reason) << c.reason;
}
