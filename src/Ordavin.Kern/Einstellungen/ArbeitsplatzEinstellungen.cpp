/*
 * Determines the workstation's display name anew on each call, so a changed setting or computer
 * name takes effect without any refresh.
 */
#include "ArbeitsplatzEinstellungen.h"

#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::Kern::Einstellungen {

std::string ArbeitsplatzEinstellungen::Name() const {
    if (Arbeitsplatzname) {
        const auto name = Velmora::Core::Text::Trim(*Arbeitsplatzname);
        if (!name.empty())
            return std::string(name);
    }
    return Plattform::Rechnername();
}

} // namespace Ordavin::Kern::Einstellungen
