#pragma once

#include "Seitenbild.h"

#include <QColor>
#include <QStringList>
#include <vector>

class QPainter;

namespace Ordavin::Kern::Druck {

/// A document laid out on its pages: what each page draws, recorded once. The PDF, the page images and
/// the characters no font has all come from the same layout. Drawn by the thread that laid it out.
struct Satz {
    double BreiteMm = 148;
    double HoeheMm = 210;
    std::vector<Seitenbild> Seiten;

    int Seitenzahl() const { return static_cast<int>(Seiten.size()); }
    /// Draws page `seite` (from 1) onto a painter whose unit is one point, origin at the page's top left
    /// corner.
    void Zeichnen(QPainter& maler, int seite) const;
    /// The characters of the document's text that no font of this machine has, each once, in the order
    /// they first appear: they stay empty in the PDF and on the pages.
    QStringList FehlendeZeichen() const;
};

} // namespace Ordavin::Kern::Druck
