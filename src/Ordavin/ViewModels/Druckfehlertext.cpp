#include "Druckfehlertext.h"

#include "Befehl.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <QException>

namespace Ordavin::ViewModels {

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

QString Druckfehlertext(std::exception_ptr fehler, const QString& anfang, const QString& ende) {
    fehler = Ursache(fehler);
    if (const auto druckfehler = Kern::Druck::DruckFehler::Finde(fehler))
        return QString::fromStdString(druckfehler->what());
    return anfang + Befehl::meldungAus(fehler) + ende;
}

} // namespace Ordavin::ViewModels
