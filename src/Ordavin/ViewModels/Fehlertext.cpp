#include "Fehlertext.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Plattform/Fehlerwort.h>
#include <QUnhandledException>

namespace Ordavin::ViewModels {

QString Fehlertext(const std::exception& fehler) {
    if (const auto* datenbank = dynamic_cast<const Kern::Datenbank::MongoFehler*>(&fehler)) {
        // The client's own words are English and technical: they go to the log, the user reads German.
        qWarning("Datenbankfehler %u/%u: %s", datenbank->Domaene(), datenbank->Code(), datenbank->what());
        return QString::fromStdString(datenbank->Satz());
    }
    return QString::fromStdString(Kern::Plattform::Fehlerwort(fehler));
}

std::exception_ptr Ursache(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const QUnhandledException& verpackt) {
        if (verpackt.exception())
            return Ursache(verpackt.exception());
    } catch (...) {
    }
    return fehler;
}

} // namespace Ordavin::ViewModels
