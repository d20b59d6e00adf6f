/*
 * Merges nested styles member by member and turns the result into a font, filling members still
 * unset with fixed defaults.
 */
#include "TextStil.h"

#include "Schriftarten.h"

namespace Ordavin::Kern::Druck {

TextStil TextStil::Mit(const TextStil& innen) const {
    TextStil s = *this;
    const auto nimm = [&](auto TextStil::*feld) {
        // Tests whether the member is set, not its value, so an inner Kursiv of false switches off
        // an outer true.
        if (innen.*feld)
            s.*feld = innen.*feld;
    };
    nimm(&TextStil::Groesse);
    nimm(&TextStil::Familien);
    nimm(&TextStil::Farbe);
    nimm(&TextStil::Gewicht);
    nimm(&TextStil::Kursiv);
    nimm(&TextStil::Zeilenhoehe);
    return s;
}

QFont TextStil::Schrift() const {
    QFont f;
    // Without families the font keeps the application's default family.
    if (Familien && !Familien->isEmpty())
        f.setFamilies(Schriftarten::Installierbar(*Familien));
    f.setPointSizeF(Groesse.value_or(10.0));
    f.setWeight(static_cast<QFont::Weight>(Gewicht.value_or(400)));
    f.setItalic(Kursiv.value_or(false));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

} // namespace Ordavin::Kern::Druck
