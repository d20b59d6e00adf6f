/*
 * Picks the base style, then creates the variant watcher as a child of the application.
 */
#include "Thema.h"

#include "Farben.h"
#include "Themenvariante.h"

#include <QGuiApplication>
#include <QQuickStyle>

namespace Ordavin::Themes {

void themaEinrichten() {
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    Themenvariante::desktop(Farben::instanz(), qApp);
}

} // namespace Ordavin::Themes
