/*
 * Pins down which bytes an update list's signature covers, which forms of the signature file are
 * read and which keys may verify it. The tests build the payload with Nutzdaten, sign it with a
 * Testschluessel and hand list, signature file and public keys to Pruefe. Its result carries
 * either an error text or the issue time taken from the signature file's first line. Cases that
 * must fail often carry a signature that fits, so that the refusal has to come from the rule under
 * test.
 */
#include "Testhilfen.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Selbstupdate/FeedSignatur.h>
#include <gtest/gtest.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;

namespace {

constexpr std::string_view Liste = R"({"Assets":[]})";
constexpr std::string_view Datei = "releases.linux-x64.json";
constexpr std::string_view Zeit = "2024-05-01T12:00:00Z";
// One text stands for a bad layout, a bad time and a signature that does not fit. It is compared
// in full, so a change of the wording has to be made here too.
const std::string Ungueltig =
    "Die Signatur der Update-Liste ist ungültig - sie stammt nicht vom Hersteller oder "
    "wurde unterwegs verändert. Updates werden deshalb nicht installiert.";

// The span only borrows the characters. It holds for literals and for strings that live until the
// end of the call, but must not be stored beyond them.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Signs the time line exactly as given, even a malformed one. That way a case can offer a fitting
// signature over a time that has to be refused for its format.
std::string Base64Von(const Testschluessel& schluessel, std::string_view zeitzeile) {
    return Velmora::Core::Base64::Encode(
        schluessel.Signieren(FeedSignatur::Nutzdaten("Probe", Datei, Bytes(Liste), zeitzeile)));
}

} // namespace

TEST(FeedSignatur, PayloadIsTagPackIdFileNameListDigestAndTimeLine) {
    // "VELMORA-UPDATE-LISTE-1" has 22 characters, so the tag does not include the line break that
    // follows it in the payload.
    EXPECT_EQ(FeedSignatur::Kennung.size(), 22u);
    // Blanks and tabs around the pack id, the file name and the time are trimmed before signing.
    // The list enters only as the lower-case hex SHA-256 of its bytes, here that of "abc", and no
    // line break follows the time.
    EXPECT_EQ(FeedSignatur::Nutzdaten(" Probe ", " releases.linux-x64.json\t", Bytes("abc"),
                                      " 2024-05-01T12:00:00Z "),
              "VELMORA-UPDATE-LISTE-1\nProbe\nreleases.linux-x64.json\n"
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n2024-05-01T12:00:00Z");
}

TEST(FeedSignatur, AcceptsTheSignatureFileInEveryLayoutOfItsTwoLinesAndNothingElse) {
    Testschluessel schluessel;
    const auto sig = Base64Von(schluessel, Zeit);
    // The times with offset, with fraction and on 30 February are each signed with that very line,
    // so only the time format can refuse them. "Signatur einer anderen Zeit" is the reverse: a
    // well-formed time, one second later than the one that was signed.
    const struct {
        const char* name;
        std::string text;
        bool gut;
    } faelle[] = {
        {"zwei Zeilen", std::string(Zeit) + "\n" + sig, true},
        {"mit Zeilenende", std::string(Zeit) + "\n" + sig + "\n", true},
        {"CR LF", std::string(Zeit) + "\r\n" + sig + "\r\n", true},
        {"Byte-Order-Mark", "\xEF\xBB\xBF" + std::string(Zeit) + "\n" + sig, true},
        {"zwei Byte-Order-Marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + std::string(Zeit) + "\n" + sig, true},
        {"Leerzeilen und Leerraum", "\n  \n " + std::string(Zeit) + " \n\n\t" + sig + "  \n\n", true},
        {"dritte Zeile", std::string(Zeit) + "\n" + sig + "\nnoch etwas", false},
        {"nur eine Zeile", std::string(Zeit) + " " + sig, false},
        {"Zeit mit Versatz",
         "2024-05-01T12:00:00+00:00\n" + Base64Von(schluessel, "2024-05-01T12:00:00+00:00"), false},
        {"Zeit mit Bruchteil", "2024-05-01T12:00:00.5Z\n" + Base64Von(schluessel, "2024-05-01T12:00:00.5Z"),
         false},
        {"unmögliches Datum", "2024-02-30T12:00:00Z\n" + Base64Von(schluessel, "2024-02-30T12:00:00Z"),
         false},
        {"kein Base64", std::string(Zeit) + "\n" + sig.substr(1), false},
        {"Signatur einer anderen Zeit", "2024-05-01T12:00:01Z\n" + sig, false},
        {"kein UTF-8", std::string(Zeit) + "\n" + sig + "\n\xFF", false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto ergebnis =
            FeedSignatur::Pruefe("Probe", Datei, Bytes(Liste), fall.text, {schluessel.OeffentlichBase64()});
        if (fall.gut) {
            // Error and time exclude each other: an accepted file yields no error and the signed
            // time, a refused one the error and no time that a caller could go on to store.
            EXPECT_EQ(ergebnis, (FeedSignatur::Ergebnis{std::nullopt, Zeitpunkt(2024, 5, 1, 12, 0, 0)}));
        } else {
            EXPECT_EQ(ergebnis, (FeedSignatur::Ergebnis{Ungueltig, std::nullopt}));
        }
    }
}

TEST(FeedSignatur, AnyChangeOfWhatIsSignedBreaksTheSignature) {
    Testschluessel schluessel;
    const auto datei = schluessel.Signaturdatei("Probe", Datei, Liste, Zeit);
    std::string geaendert(Liste);
    // Index 2 is the "A" of "Assets" (0x41), which becomes "@" (0x40). The list stays well-formed
    // JSON, so only the digest can notice the change.
    geaendert[2] ^= 0x01;
    // Each case alters one of the three signed inputs and keeps the other two, while the signature
    // file stays the same.
    const struct {
        const char* name;
        std::string packId;
        std::string dateiname;
        std::string liste;
    } faelle[] = {
        {"ein Byte der Liste", "Probe", std::string(Datei), geaendert},
        {"die Paket-Id", "Andere", std::string(Datei), std::string(Liste)},
        {"der Dateiname (ein anderer Kanal)", "Probe", "releases.win-x64.json", std::string(Liste)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(FeedSignatur::Pruefe(fall.packId, fall.dateiname, Bytes(fall.liste), datei,
                                       {schluessel.OeffentlichBase64()})
                      .Fehler,
                  Ungueltig);
    }
}

TEST(FeedSignatur, TriesEachKeyInTurnAndSkipsOnesThatAreNoP256Key) {
    Testschluessel hersteller;
    Testschluessel fremder;
    Testschluessel p384("P-384");
    const auto datei = hersteller.Signaturdatei("Probe", Datei, Liste, Zeit);
    const auto pruefe = [&](std::vector<std::string> schluessel) {
        return FeedSignatur::Pruefe("Probe", Datei, Bytes(Liste), datei, schluessel).Fehler;
    };
    // "AAAA" is valid Base64 for three bytes and so fails only as a key, while the P-384 key is
    // sound but on the wrong curve. None of them may end the search, because the fitting key comes
    // last.
    EXPECT_EQ(pruefe({"kein Base64!", "AAAA", p384.OeffentlichBase64(), hersteller.OeffentlichBase64()}),
              std::nullopt);
    EXPECT_EQ(pruefe({fremder.OeffentlichBase64(), hersteller.OeffentlichBase64()}), std::nullopt);
    EXPECT_EQ(pruefe({fremder.OeffentlichBase64()}), Ungueltig);

    // A P-384 key never verifies, even its own signature.
    const auto datei384 = std::string(Zeit) + "\n" +
                          Velmora::Core::Base64::Encode(
                              p384.Signieren(FeedSignatur::Nutzdaten("Probe", Datei, Bytes(Liste), Zeit)));
    EXPECT_EQ(FeedSignatur::Pruefe("Probe", Datei, Bytes(Liste), datei384, {p384.OeffentlichBase64()}).Fehler,
              Ungueltig);
}

TEST(FeedSignatur, NamesAMissingKeyAndAMissingSignatureApart) {
    Testschluessel schluessel;
    const auto datei = schluessel.Signaturdatei("Probe", Datei, Liste, Zeit);
    // The signature file is good here, so the empty key list has to be reported as such and not as
    // an invalid signature.
    EXPECT_EQ(
        FeedSignatur::Pruefe("Probe", Datei, Bytes(Liste), datei, {}).Fehler,
        "In dieser Version ist kein Prüfschlüssel für Updates hinterlegt - Updates werden deshalb nicht "
        "installiert.");
    // A file of nothing but white space counts as unsigned, the same as an empty one.
    for (const char* leer : {"", "  \r\n\t"})
        EXPECT_EQ(
            FeedSignatur::Pruefe("Probe", Datei, Bytes(Liste), leer, {schluessel.OeffentlichBase64()}).Fehler,
            "Die Update-Liste ist nicht signiert - Updates werden deshalb nicht installiert.");
}
