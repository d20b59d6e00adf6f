/*
 * Works out the list texts and the mail flag of a practitioner from the record alone, so the same
 * answers can be had without building a row.
 */
#include "BehandlerZeile.h"

#include <Velmora.Core/Text.h>

namespace Ordavin::ViewModels {

std::string BehandlerZeile::Praxis(const Kern::Modell::Behandler& behandler) {
    const std::string_view zeilen = behandler.Praxiszeilen ? std::string_view(*behandler.Praxiszeilen) : "";
    std::size_t anfang = 0;
    // The bound is inclusive, and the last line moves anfang to size + 1, which ends the loop:
    // "\r\n Nord \n" gives an empty first piece, then "Nord".
    while (anfang <= zeilen.size()) {
        auto ende = zeilen.find('\n', anfang);
        if (ende == std::string_view::npos)
            ende = zeilen.size();
        // A carriage return of a Windows line end is white space and goes with the trimming.
        const auto zeile = Velmora::Core::Text::Trim(zeilen.substr(anfang, ende - anfang));
        if (!zeile.empty())
            return std::string(zeile);
        anfang = ende + 1;
    }
    return {};
}

bool BehandlerZeile::MitMail(const Kern::Modell::Behandler& behandler) {
    return behandler.Smtp && !behandler.Smtp->Server.empty();
}

std::string BehandlerZeile::Mail(const Kern::Modell::Behandler& behandler) {
    if (behandler.Smtp && !behandler.Smtp->AbsenderAdresse.empty())
        return behandler.Smtp->AbsenderAdresse;
    return "noch kein E-Mail-Konto";
}

} // namespace Ordavin::ViewModels
