/*
 * Picks the protector in one place, so callers hold only the interface and user scope matches the
 * key file.
 */
#include "Geheimnisschutz.h"

#include "DpapiSchutz.h"

#include <Ordavin.Kern/Plattform/Datenschutz.h>

namespace Ordavin::Kern::Sicherheit {

std::unique_ptr<IGeheimnisschutz> Geheimnisschutz::FuerDiesenBenutzer() {
    using Plattform::Datenschutz;
    return std::make_unique<DpapiSchutz>(
        Datenschutz::StandardSchluesseldatei(Datenschutz::Bereich::Benutzer));
}

} // namespace Ordavin::Kern::Sicherheit
