/*
 * Words the editor's hint about a match result; unrecognised lines take precedence over the
 * success text.
 */
#include "Abgleich.h"

#include "Textzeilen.h"

namespace Ordavin::Kern::Dokumente {

std::vector<std::string> Abgleich::Hinweise() const {
    if (!NichtErkannt.empty())
        return {std::string(NichtGefunden) + Verbunden(NichtErkannt, "; ")};
    return {std::string(AlleGefunden)};
}

} // namespace Ordavin::Kern::Dokumente
