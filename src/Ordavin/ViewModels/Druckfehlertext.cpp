/*
 * Builds the user's messages for a failed print and for characters without a font.
 */
#include "Druckfehlertext.h"

#include "Befehl.h"
#include "Fehlertext.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>

namespace Ordavin::ViewModels {

QString Druckfehlertext(std::exception_ptr fehler, const QString& anfang, const QString& ende) {
    // Reassigned first, so that the search below and the fallback text both start from the same
    // cause.
    fehler = Ursache(fehler);
    if (const auto druckfehler = Kern::Druck::DruckFehler::Finde(fehler))
        return QString::fromStdString(druckfehler->what());
    return anfang + Befehl::meldungAus(fehler) + ende;
}

QString Schriftwarnung(const QStringList& fehlend) {
    if (fehlend.isEmpty())
        return {};
    // With Ω and ℞ missing, the middle reads "Rechners: Ω ℞. Sie bleiben".
    return QStringLiteral("Diese Zeichen fehlen in den Schriften dieses Rechners: ") + fehlend.join(u' ') +
           QStringLiteral(
               ". Sie bleiben im Ausdruck und im PDF leer, bis die passenden Schriften installiert "
               "sind.");
}

} // namespace Ordavin::ViewModels
