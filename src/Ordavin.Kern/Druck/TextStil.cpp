#include "TextStil.h"

#include "Schriftarten.h"

namespace Ordavin::Kern::Druck {

TextStil TextStil::Mit(const TextStil& innen) const {
    TextStil s = *this;
    if (innen.Groesse)
        s.Groesse = innen.Groesse;
    if (innen.Familien)
        s.Familien = innen.Familien;
    if (innen.Farbe)
        s.Farbe = innen.Farbe;
    if (innen.Gewicht)
        s.Gewicht = innen.Gewicht;
    if (innen.Kursiv)
        s.Kursiv = innen.Kursiv;
    if (innen.Zeilenhoehe)
        s.Zeilenhoehe = innen.Zeilenhoehe;
    return s;
}

QFont TextStil::Schrift() const {
    QFont f;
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
