/*
 * Filters, relabels and prefixes each line of the packaging layer before handing it to the log
 * function it was built with.
 */
#include "UpdatePaketProtokoll.h"

#include <string>

namespace Velmora::Selbstupdate {

void UpdatePaketProtokoll::operator()(Paket::PackageLogLevel ebene, std::string_view text) const noexcept {
    using Paket::PackageLogLevel;
    if (!ziel_ || ebene < PackageLogLevel::Information)
        return;
    const auto unsere = ebene == PackageLogLevel::Information ? ProtokollEbene::Info
                        : ebene == PackageLogLevel::Warning   ? ProtokollEbene::Warnung
                                                              : ProtokollEbene::Fehler;
    // The operator is noexcept, so an exception leaving it would end the process; joining the
    // strings can throw too and therefore lies inside the try.
    try {
        ziel_(unsere, std::string(Praefix) + std::string(text), nullptr);
    } catch (...) {
        // The packaging layer's own lines are never worth a failure.
    }
}

} // namespace Velmora::Selbstupdate
