/*
 * Draws an icon from geometry that Symbole owns and this item only points to. A new name replaces
 * the pointer before the signals go out, so their handlers already see the new area.
 * zeichenflaeche() computes the placement, and paint() derives its transform from that.
 */
#include "Symbol.h"

#include "Symbole.h"

#include <QPainter>
#include <algorithm>

namespace Ordavin::Themes {

Symbol::Symbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void Symbol::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    m_geometrie = Symbole::geometrie(name);
    emit nameChanged();
    emit zeichenflaecheChanged();
    update();
}

void Symbol::setFarbe(const QColor& farbe) {
    if (m_farbe == farbe)
        return;
    m_farbe = farbe;
    emit farbeChanged();
    update();
}

QRectF Symbol::zeichenflaeche() const {
    if (!m_geometrie || width() <= 0 || height() <= 0)
        return {};
    const auto& grenzen = m_geometrie->grenzen;
    // The tighter side decides: bounds of 512 by 512 in an item of 100 by 40 become 40 by 40,
    // placed at (30, 0).
    const qreal massstab = std::min(width() / grenzen.width(), height() / grenzen.height());
    const QSizeF groesse = grenzen.size() * massstab;
    return {QPointF((width() - groesse.width()) / 2, (height() - groesse.height()) / 2), groesse};
}

void Symbol::paint(QPainter* maler) {
    const auto flaeche = zeichenflaeche();
    if (flaeche.isEmpty())
        return;
    const auto& grenzen = m_geometrie->grenzen;
    const qreal massstab = flaeche.width() / grenzen.width();
    maler->setRenderHint(QPainter::Antialiasing);
    // Acts on the path in reverse order: its bounds move to the origin, are scaled, then shifted
    // into place.
    maler->translate(flaeche.topLeft());
    maler->scale(massstab, massstab);
    maler->translate(-grenzen.topLeft());
    maler->fillPath(m_geometrie->pfad, m_farbe);
}

void Symbol::geometryChange(const QRectF& neu, const QRectF& alt) {
    QQuickPaintedItem::geometryChange(neu, alt);
    // The area is in item coordinates, so a mere move leaves it unchanged.
    if (neu.size() != alt.size())
        emit zeichenflaecheChanged();
}

} // namespace Ordavin::Themes
