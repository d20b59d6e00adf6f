/*
 * Gives system errors their wording through Velmora.Core and recognises missing rights, whether
 * reported as EACCES or as EPERM.
 */
#include "Systemfehler.h"

#include <Velmora.Core/SystemErrorText.h>
#include <cerrno>

namespace Ordavin::Kern::Plattform {

std::string SystemfehlerText(std::error_code fehler) {
    return Velmora::Core::SystemErrorText(fehler);
}

bool IstFehlendesRecht(std::error_code fehler) {
    return fehler == std::errc::permission_denied || fehler == std::errc::operation_not_permitted;
}

} // namespace Ordavin::Kern::Plattform
