#include "Druckfehlertext.h"

#include "Befehl.h"
#include "Fehlertext.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>

namespace Ordavin::ViewModels {

QString Druckfehlertext(std::exception_ptr fehler, const QString& anfang, const QString& ende) {
    fehler = Ursache(fehler);
    if (const auto druckfehler = Kern::Druck::DruckFehler::Finde(fehler))
        return QString::fromStdString(druckfehler->what());
    return anfang + Befehl::meldungAus(fehler) + ende;
}

} // namespace Ordavin::ViewModels
