/*
 * Fills the service address and the release keys from values fixed at compile time, replacing what
 * the options held and leaving the other settings alone; compilation stops if either macro is
 * undefined.
 */
#include "ShelfUpdateOptions.h"

#include <Velmora.Selbstupdate/UpdateSchluessel.h>

#ifndef KAVIRON_WIKI_ADRESSE
#error "KAVIRON_WIKI_ADRESSE must be set by the build"
#endif
#ifndef KAVIRON_REGAL_SCHLUESSEL
#error "KAVIRON_REGAL_SCHLUESSEL must be set by the build"
#endif

namespace KAVIRON::Wiki::Client::Core::Updates {

ShelfUpdateOptions ShelfUpdateBuildSettings::Apply(ShelfUpdateOptions options) {
    options.WikiBaseUrl = KAVIRON_WIKI_ADRESSE;
    options.PublicKeys = Velmora::Selbstupdate::UpdateSchluessel::Zerlegen(KAVIRON_REGAL_SCHLUESSEL);
    return options;
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
