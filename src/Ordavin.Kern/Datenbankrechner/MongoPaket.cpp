/*
 * Provides the one server package pinned by the build's macros and derives its file name and a
 * rounded size text from those values.
 */
#include "MongoPaket.h"

#include <algorithm>

#ifndef ORDAVIN_MONGO_VERSION
#error "The build sets the pinned server package (ORDAVIN_MONGO_VERSION and the three beside it)."
#endif

namespace Ordavin::Kern::Datenbankrechner {

std::string MongoPaket::Dateiname() const {
    std::string_view pfad = Adresse;
    if (const auto schema = pfad.find("://"); schema != std::string_view::npos) {
        pfad.remove_prefix(schema + 3);
        const auto erster = pfad.find('/');
        // An address with nothing after the host gives an empty name, not the host.
        pfad = erster == std::string_view::npos ? std::string_view() : pfad.substr(erster);
    }
    // Query and fragment go before the last slash is sought, as they may contain slashes:
    // "/a/p.tgz?q=x/y" gives "p.tgz".
    pfad = pfad.substr(0, std::min(pfad.find('?'), pfad.find('#')));
    const auto letzter = pfad.rfind('/');
    return std::string(letzter == std::string_view::npos ? pfad : pfad.substr(letzter + 1));
}

std::string MongoPaket::GroesseText() const {
    constexpr std::int64_t MiB = 1048576;
    const auto m = Groesse / MiB;
    // Small sizes show whole MiB, at least 1; from 100 MiB on they round down to tens, so 187
    // becomes 180.
    if (Groesse < 100 * MiB)
        return "etwa " + std::to_string(std::max<std::int64_t>(m, 1)) + " MB";
    return "etwa " + std::to_string(m / 10 * 10) + " MB";
}

const MongoPaket& MongoPaket::Aktuell() {
    static const MongoPaket paket{ORDAVIN_MONGO_VERSION, ORDAVIN_MONGO_ADRESSE, ORDAVIN_MONGO_SHA256,
                                  ORDAVIN_MONGO_GROESSE};
    return paket;
}

} // namespace Ordavin::Kern::Datenbankrechner
