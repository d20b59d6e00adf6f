#include "Bildschirmplatz.h"

#include <QPoint>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>

namespace Ordavin {

Bildschirmplatz::Masse Bildschirmplatz::Angepasst(Masse jetzt, QSize arbeitsbereich) {
    const QSize platz = arbeitsbereich - Rahmen;
    // A screen this small would make no window usable: the sizes stay as they are.
    if (platz.width() < 300 || platz.height() < 300)
        return jetzt;
    Masse neu = jetzt;
    neu.Groesse = jetzt.Groesse.boundedTo(platz);
    neu.Minimum = jetzt.Minimum.boundedTo(neu.Groesse);
    return neu;
}

void Bildschirmplatz::Einpassen(QQuickWindow& fenster) {
    const QScreen* bildschirm = fenster.screen();
    if (!bildschirm)
        return;
    const QRect bereich = bildschirm->availableGeometry();
    const auto neu = Angepasst({fenster.size(), fenster.minimumSize()}, bereich.size());
    fenster.setMinimumSize(neu.Minimum);
    fenster.resize(neu.Groesse);
    // In the middle of the area, its frame and title bar inside it too.
    fenster.setPosition(Innerhalb({bereich.x() + (bereich.width() - neu.Groesse.width()) / 2,
                                   bereich.y() + (bereich.height() - neu.Groesse.height()) / 2},
                                  neu.Groesse, bereich));
}

QPoint Bildschirmplatz::Innerhalb(QPoint wunsch, QSize groesse, QRect arbeitsbereich) {
    // The frame: half its width on each side, the title bar above, a side's width below.
    const int seite = Rahmen.width() / 2;
    const int oben = Rahmen.height() - seite;
    const int links = arbeitsbereich.x() + seite;
    const int rechts = arbeitsbereich.x() + arbeitsbereich.width() - seite - groesse.width();
    const int hoch = arbeitsbereich.y() + oben;
    const int tief = arbeitsbereich.y() + arbeitsbereich.height() - seite - groesse.height();
    return {std::max(links, std::min(wunsch.x(), rechts)), std::max(hoch, std::min(wunsch.y(), tief))};
}

void Bildschirmplatz::Halten(QQuickWindow& fenster) {
    const QScreen* bildschirm = fenster.screen();
    if (!bildschirm)
        return;
    const QPoint lage = Innerhalb(fenster.position(), fenster.size(), bildschirm->availableGeometry());
    if (lage != fenster.position())
        fenster.setPosition(lage);
}

} // namespace Ordavin
