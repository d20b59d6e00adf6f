/*
 * Replays recorded pages by a number counted from one, and joins the texts of all pages into one
 * string for the font check.
 */
#include "Satz.h"

#include "Schriftarten.h"

#include <stdexcept>

namespace Ordavin::Kern::Druck {

void Satz::Zeichnen(QPainter& maler, int seite) const {
    if (seite < 1 || seite > Seitenzahl())
        throw std::out_of_range("Die Seite " + std::to_string(seite) + " gibt es nicht.");
    // Page 1 is entry 0.
    Seiten[static_cast<std::size_t>(seite - 1)].Zeichnen(maler);
}

QStringList Satz::FehlendeZeichen() const {
    QString text;
    for (const auto& seite : Seiten)
        text += seite.Texte();
    return Schriftarten::FehlendeZeichen(text);
}

} // namespace Ordavin::Kern::Druck
