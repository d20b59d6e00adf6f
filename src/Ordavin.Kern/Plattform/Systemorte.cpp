/*
 * Gathers the system's set-up paths, redirecting the units folder for tests.
 */
#include "Systemorte.h"

#include "BekannteOrdner.h"
#include "Datenschutz.h"

namespace Ordavin::Kern::Plattform {

Systemorte Systemorte::Standard() {
    Systemorte orte;
    const auto test = BekannteOrdner::Prozessumgebung("ORDAVIN_TESTORDNER");
    // An empty variable counts as unset; a relative folder is resolved against the current
    // directory.
    orte.Unitordner =
        test && !test->empty() ? std::filesystem::absolute(*test) / "Systemd" : "/etc/systemd/system";
    orte.Rechnerschluessel = Datenschutz::StandardSchluesseldatei(Datenschutz::Bereich::Rechner);
    return orte;
}

} // namespace Ordavin::Kern::Plattform
