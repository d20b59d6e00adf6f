#include "Bildschirmplatz.h"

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
    fenster.setPosition(bereich.x() + (bereich.width() - neu.Groesse.width()) / 2,
                        bereich.y() +
                            std::max(0, (bereich.height() - Rahmen.height() - neu.Groesse.height()) / 2));
}

} // namespace Ordavin
