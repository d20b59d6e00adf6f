/*
 * Decides whether a release list was signed by the holder of one of the given keys. Pruefe splits
 * the signature text into time line and signature, rebuilds the signed payload with Nutzdaten and
 * tries the keys until one verifies. Refusals come back as German messages in the result, not as
 * exceptions.
 */
#include "FeedSignatur.h"

#include "Paket/EcdsaPruefung.h"
#include "Paket/Sha256.h"
#include "Zeittext.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>

namespace Velmora::Selbstupdate {
namespace {

constexpr std::string_view OhneSchluessel = "In dieser Version ist kein Prüfschlüssel für Updates hinterlegt "
                                            "- Updates werden deshalb nicht installiert.";
constexpr std::string_view OhneSignatur =
    "Die Update-Liste ist nicht signiert - Updates werden deshalb nicht installiert.";
constexpr std::string_view Ungueltig = "Die Signatur der Update-Liste ist ungültig - sie stammt nicht vom "
                                       "Hersteller oder wurde unterwegs verändert. "
                                       "Updates werden deshalb nicht installiert.";

// Blanks in the sense of the Unicode White_Space property; the text is valid UTF-8 here.
std::string_view Trim(std::string_view text) {
    return Velmora::Core::Text::Trim(text);
}

// Returns views into `text`, so the caller's buffer must outlive them. "a\r\n\r\nb" gives "a" and
// "b": trimming removes the CR, and the blank line is dropped.
std::vector<std::string_view> Zeilen(std::string_view text) {
    std::vector<std::string_view> zeilen;
    for (;;) {
        const auto umbruch = text.find('\n');
        const auto zeile = Trim(text.substr(0, umbruch));
        if (!zeile.empty())
            zeilen.push_back(zeile);
        // The last piece needs no line end: with npos as the length, substr has already taken the
        // whole rest.
        if (umbruch == std::string_view::npos)
            return zeilen;
        text.remove_prefix(umbruch + 1);
    }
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

// The result must match the signer's text byte for byte, so a changed order, separator or trim
// invalidates existing signatures. The hash covers the list exactly as passed in, including any
// byte-order mark.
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
    // Checked first, so a missing key is reported even when the signature is absent or malformed
    // as well.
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
    // A P-256 signature is two 32-byte numbers, r and s, hence 64 bytes.
    if (rs->size() != 64)
        return Fehler(Ungueltig);
    // The time line goes in as it was read, not formatted anew from the parsed time, because the
    // signature covers its characters.
    const auto nutzdaten = Nutzdaten(packId, dateiname, liste, zeilen[0]);
    for (const auto& text : schluessel) {
        if (Paket::EcdsaVerifiziert(text, *rs, nutzdaten, "prime256v1"))
            return {std::nullopt, *ausgestellt};
    }
    return Fehler(Ungueltig);
}

} // namespace Velmora::Selbstupdate
