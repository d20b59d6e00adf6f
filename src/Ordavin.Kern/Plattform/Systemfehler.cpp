#include "Systemfehler.h"

#include <cerrno>

namespace Ordavin::Kern::Plattform {

std::string SystemfehlerText(std::error_code fehler) {
    if (fehler.category() != std::generic_category() && fehler.category() != std::system_category())
        return fehler.message();
    switch (fehler.value()) {
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case ENOENT:
        return "Datei oder Ordner nicht gefunden";
    case EWOULDBLOCK:
        return "Datei ist von einem anderen Programm gesperrt";
    case EISDIR:
        return "Pfad ist ein Ordner";
    case ENOTDIR:
        return "ein Teil des Pfades ist kein Ordner";
    case ENOSPC:
        return "kein Platz mehr auf dem Datenträger";
    case EROFS:
        return "Datenträger ist schreibgeschützt";
    case EIO:
        return "Ein-/Ausgabefehler";
    case EEXIST:
        return "Datei gibt es schon";
    case ENAMETOOLONG:
        return "Pfad ist zu lang";
    case EBUSY:
        return "Datei wird gerade benutzt";
    default:
        return "Systemfehler " + std::to_string(fehler.value());
    }
}

bool IstFehlendesRecht(std::error_code fehler) {
    return fehler == std::errc::permission_denied || fehler == std::errc::operation_not_permitted;
}

} // namespace Ordavin::Kern::Plattform
