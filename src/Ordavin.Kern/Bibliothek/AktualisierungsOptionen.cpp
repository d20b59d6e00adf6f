/*
 * Turns the address and keys built into the library client into update settings, or into none when
 * the address is blank.
 */
#include "AktualisierungsOptionen.h"

#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdateOptions.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::Kern::Bibliothek {

std::optional<AktualisierungsOptionen> AktualisierungAusDemBau() {
    const auto gebaut = KAVIRON::Wiki::Client::Core::Updates::ShelfUpdateBuildSettings::Apply({});
    if (Velmora::Core::Text::Trim(gebaut.WikiBaseUrl).empty())
        return std::nullopt;
    // The three time spans keep the defaults of the struct.
    AktualisierungsOptionen optionen;
    optionen.WikiAdresse = gebaut.WikiBaseUrl;
    optionen.Schluessel = gebaut.PublicKeys;
    return optionen;
}

} // namespace Ordavin::Kern::Bibliothek
