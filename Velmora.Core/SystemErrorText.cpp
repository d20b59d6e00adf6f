/*
 * Turns an error code into a short German phrase by switching on its number, after codes of other
 * categories have been answered with their own message.
 */
#include "SystemErrorText.h"

#include <cerrno>

namespace Velmora::Core {

std::string SystemErrorText(std::error_code error) {
    // The cases below are errno values, which both of these categories carry on Linux; in another
    // category the same number would mean something else.
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return error.message();
    switch (error.value()) {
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
        return "Ein-/Ausgabeerror";
    case EEXIST:
        return "Datei gibt es schon";
    case ENAMETOOLONG:
        return "Pfad ist zu lang";
    case EBUSY:
        return "Datei wird gerade benutzt";
    case ELOOP:
        return "an der Stelle liegt eine Verknüpfung";
    default:
        // A number without a phrase stays visible, so EINVAL reads "Systemerror 22" on Linux.
        return "Systemerror " + std::to_string(error.value());
    }
}

} // namespace Velmora::Core
