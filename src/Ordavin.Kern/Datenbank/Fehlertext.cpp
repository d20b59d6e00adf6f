/*
 * Turns a caught failure into text for a message: a MongoFehler by its domain and code, other
 * failures through Plattform or by their own message.
 */
#include "Fehlertext.h"

#include "MongoFehler.h"

#include <Ordavin.Kern/Plattform/Fehlerwort.h>
#include <QtGlobal>

namespace Ordavin::Kern::Datenbank {

std::string Fehlertext(const std::exception& fehler) {
    if (const auto* datenbank = dynamic_cast<const MongoFehler*>(&fehler)) {
        qWarning("Datenbankfehler %u/%u: %s", datenbank->Domaene(), datenbank->Code(), datenbank->what());
        return datenbank->Satz();
    }
    return Plattform::Fehlerwort(fehler);
}

std::string EigeneMeldung(const std::exception& fehler) {
    return dynamic_cast<const MongoFehler*>(&fehler) ? Fehlertext(fehler) : std::string(fehler.what());
}

// The held exception can only be examined by throwing it again, so fehler must not be empty.
std::string Fehlertext(const std::exception_ptr& fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        return Fehlertext(e);
    } catch (...) {
        return Plattform::Fehlermeldung(fehler);
    }
}

} // namespace Ordavin::Kern::Datenbank
