/*
 * Checks that a release manifest was signed with one of the accepted keys. Pruefe sorts out
 * missing or undecodable input first, each with its own reason, then rebuilds the signed bytes
 * through Nutzdaten and tries the keys in turn.
 */
#include "RegalSignatur.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/Paket/EcdsaPruefung.h>

namespace KAVIRON::Wiki::Client::Core::Updates {

// The line feed counts as the 21st character; a changed tag line would make existing signatures
// fail.
static_assert(RegalSignatur::Kennzeile.size() == 21);

std::string RegalSignatur::Nutzdaten(std::string_view manifest) {
    std::string bytes(Kennzeile);
    bytes += manifest;
    return bytes;
}

std::optional<std::string> RegalSignatur::Pruefe(const std::optional<std::string>& manifest,
                                                 const std::optional<std::string>& signatur,
                                                 const std::vector<std::string>& schluessel) {
    if (!manifest || manifest->empty())
        return "Manifest fehlt.";
    const auto text = signatur ? Velmora::Core::Text::TrimBytes(*signatur) : std::string_view();
    if (text.empty())
        return "Signatur fehlt.";
    if (schluessel.empty())
        return "Kein öffentlicher Schlüssel hinterlegt.";
    const auto rs = Velmora::Core::Base64::Decode(text);
    if (!rs)
        return "Signatur ist kein Base64.";
    // Built from the manifest text as received, because parsing and rewriting the JSON could
    // change bytes that the signature covers.
    const auto nutzdaten = Nutzdaten(*manifest);
    for (const auto& key : schluessel) {
        if (Velmora::Selbstupdate::Paket::EcdsaVerifiziert(Velmora::Core::Text::TrimBytes(key), *rs,
                                                           nutzdaten))
            return std::nullopt;
    }
    return "Signatur passt zu keinem hinterlegten Schlüssel.";
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
