/*
 * Paints one image and derives the item's implicit size from it: the width from the image, the
 * height from the item's actual width. A new image or a changed width recomputes the height;
 * painting then fits the image into whatever size the item really has.
 */
#include "Bild.h"

#include <QPainter>
#include <algorithm>

namespace Ordavin::Themes {

Bild::Bild(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void Bild::setBild(const QImage& bild) {
    if (bild == m_bild)
        return;
    m_bild = bild;
    // In device-independent pixels: an image 800 pixels wide at a ratio of 2 asks for 400.
    setImplicitWidth(m_bild.isNull() ? 0 : m_bild.width() / std::max(1.0, m_bild.devicePixelRatio()));
    hoeheAnpassen();
    emit bildChanged();
    update();
}

double Bild::seitenverhaeltnis() const {
    if (m_bild.isNull() || m_bild.height() == 0)
        return 0;
    return static_cast<double>(m_bild.width()) / m_bild.height();
}

void Bild::geometryChange(const QRectF& neu, const QRectF& alt) {
    QQuickPaintedItem::geometryChange(neu, alt);
    if (neu.width() != alt.width())
        hoeheAnpassen();
}

void Bild::hoeheAnpassen() {
    const double verhaeltnis = seitenverhaeltnis();
    setImplicitHeight(verhaeltnis > 0 ? width() / verhaeltnis : 0);
}

void Bild::paint(QPainter* maler) {
    const double verhaeltnis = seitenverhaeltnis();
    if (verhaeltnis <= 0 || width() <= 0 || height() <= 0)
        return;
    // Uniform: as wide as the item unless that makes it too high, centred in the other direction.
    QSizeF groesse(width(), width() / verhaeltnis);
    // A square image in an item of 200 by 100 would be 200 high, so it becomes 100 by 100 with 50
    // free on either side.
    if (groesse.height() > height())
        groesse = QSizeF(height() * verhaeltnis, height());
    const QRectF ziel((width() - groesse.width()) / 2, (height() - groesse.height()) / 2, groesse.width(),
                      groesse.height());
    maler->setRenderHint(QPainter::SmoothPixmapTransform);
    maler->drawImage(ziel, m_bild);
}

} // namespace Ordavin::Themes
