/*
 * Paints a box with four separate corner radii, a border of four separate widths and a soft
 * shadow. paint() takes the shadow's room off the item's bounds, then draws shadow, border ring
 * and fill in that order. The shapes come from one path builder that first shrinks radii to fit;
 * shadow layers and the inner border edge differ only in the box and radii they hand it. A setter
 * that changes a value signals and asks for a repaint.
 */
#include "Flaeche.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace Ordavin::Themes {

namespace {

/// A corner's horizontal and vertical radius; inside a border of unequal sides the corner is elliptic.
struct Radius {
    qreal x = 0;
    qreal y = 0;
};

struct Radien {
    Radius obenLinks, obenRechts, untenRechts, untenLinks;
};

Radien radienAus(const Ecken& ecken) {
    return {{ecken.obenLinks, ecken.obenLinks},
            {ecken.obenRechts, ecken.obenRechts},
            {ecken.untenRechts, ecken.untenRechts},
            {ecken.untenLinks, ecken.untenLinks}};
}

/// Radii larger than the box allows shrink together, as far as the tightest side needs, so a radius of
/// 999 draws a pill.
Radien eingepasst(Radien r, const QRectF& kasten) {
    const auto faktor = [](qreal seite, qreal a, qreal b) { return a + b > seite ? seite / (a + b) : 1.0; };
    // One factor for all corners keeps their proportions. A box 100 by 20 with radii of 999 takes
    // it from the height, 20 / 1998, which makes each radius 10.
    const qreal f = std::min({faktor(kasten.width(), r.obenLinks.x, r.obenRechts.x),
                              faktor(kasten.width(), r.untenLinks.x, r.untenRechts.x),
                              faktor(kasten.height(), r.obenLinks.y, r.untenLinks.y),
                              faktor(kasten.height(), r.obenRechts.y, r.untenRechts.y)});
    for (auto* radius : {&r.obenLinks, &r.obenRechts, &r.untenRechts, &r.untenLinks}) {
        radius->x *= f;
        radius->y *= f;
    }
    return r;
}

QPainterPath kastenpfad(const QRectF& kasten, const Radien& roh) {
    QPainterPath pfad;
    // A shadow layer or a border can shrink the box to nothing; the empty path then fills nothing.
    if (kasten.width() <= 0 || kasten.height() <= 0)
        return pfad;
    const auto r = eingepasst(roh, kasten);
    const auto bogen = [&](qreal x, qreal y, const Radius& radius, qreal start) {
        // Angles count anticlockwise from three o'clock, so -90 turns clockwise, the way the path
        // runs round the box.
        pfad.arcTo(QRectF(x, y, 2 * radius.x, 2 * radius.y), start, -90);
    };
    pfad.moveTo(kasten.left() + r.obenLinks.x, kasten.top());
    pfad.lineTo(kasten.right() - r.obenRechts.x, kasten.top());
    bogen(kasten.right() - 2 * r.obenRechts.x, kasten.top(), r.obenRechts, 90);
    pfad.lineTo(kasten.right(), kasten.bottom() - r.untenRechts.y);
    bogen(kasten.right() - 2 * r.untenRechts.x, kasten.bottom() - 2 * r.untenRechts.y, r.untenRechts, 0);
    pfad.lineTo(kasten.left() + r.untenLinks.x, kasten.bottom());
    bogen(kasten.left(), kasten.bottom() - 2 * r.untenLinks.y, r.untenLinks, -90);
    pfad.lineTo(kasten.left(), kasten.top() + r.obenLinks.y);
    bogen(kasten.left(), kasten.top(), r.obenLinks, 180);
    pfad.closeSubpath();
    return pfad;
}

/// The inner edge of a border: each corner's radius less the two sides that meet there.
Radien innenradien(const Radien& aussen, const Abstaende& rand) {
    // A radius of 8 behind a left side of 1 and a top of 3 becomes 7 by 5; sides wider than the
    // radius leave a square corner.
    const auto innen = [](const Radius& r, qreal seite, qreal kopf) {
        return Radius{std::max<qreal>(0, r.x - seite), std::max<qreal>(0, r.y - kopf)};
    };
    return {innen(aussen.obenLinks, rand.links, rand.oben), innen(aussen.obenRechts, rand.rechts, rand.oben),
            innen(aussen.untenRechts, rand.rechts, rand.unten),
            innen(aussen.untenLinks, rand.links, rand.unten)};
}

// `um` may be negative, for layers smaller than the box; the radii stop at 0.
Radien gewachsen(const Radien& r, qreal um) {
    const auto wachsen = [um](const Radius& radius) {
        return Radius{std::max<qreal>(0, radius.x + um), std::max<qreal>(0, radius.y + um)};
    };
    return {wachsen(r.obenLinks), wachsen(r.obenRechts), wachsen(r.untenRechts), wachsen(r.untenLinks)};
}

// A soft edge from layers of the shadow's colour, from the largest to the smallest: where k of n layers
// overlap, the colour shows k/n of its strength, so it fades evenly across the blur radius.
void schattenMalen(QPainter& maler, const QRectF& kasten, const Radien& radien, const Schatten& schatten) {
    if (schatten.farbe.alpha() == 0)
        return;
    const auto grund = kasten.translated(schatten.x, schatten.y);
    // About one layer per pixel of blur: at least one, so that a hard shadow is drawn too, and at
    // most 16 to bound the work.
    const int schichten = std::clamp(static_cast<int>(std::ceil(schatten.unschaerfe)), 1, 16);
    const qreal staerke = schatten.farbe.alphaF();
    for (int k = 1; k <= schichten; ++k) {
        const qreal bisher = (k - 1) * staerke / schichten;
        QColor farbe = schatten.farbe;
        // The alpha this layer needs on top of the earlier ones. At a strength of 0.4 with two
        // layers the first gets 0.2 and the second 0.25, as 1 - 0.8 * 0.75 gives 0.4.
        farbe.setAlphaF(1.0 - (1.0 - k * staerke / schichten) / (1.0 - bisher));
        // The layers lie evenly on both sides of the edge: a blur of 2 in two layers gives +1 and
        // -1, each plus the spread.
        const qreal um = schatten.ausdehnung + schatten.unschaerfe * (1.0 - (2.0 * k - 1) / schichten);
        maler.fillPath(kastenpfad(grund.adjusted(-um, -um, um, um), gewachsen(radien, um)), farbe);
    }
}

} // namespace

Flaeche::Flaeche(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

template <typename T> void Flaeche::setzen(T& feld, const T& wert) {
    if (feld == wert)
        return;
    feld = wert;
    emit geaendert();
    update();
}

void Flaeche::setFarbe(const QColor& farbe) {
    setzen(m_farbe, farbe);
}

void Flaeche::setRandfarbe(const QColor& randfarbe) {
    setzen(m_randfarbe, randfarbe);
}

void Flaeche::setRand(const Abstaende& rand) {
    setzen(m_rand, rand);
}

void Flaeche::setEcken(const Ecken& ecken) {
    setzen(m_ecken, ecken);
}

void Flaeche::setSchatten(const Schatten& schatten) {
    setzen(m_schatten, schatten);
}

void Flaeche::paint(QPainter* maler) {
    const auto schattenweite = m_schatten.rand();
    // The shadow has to lie within the item's bounds, so the visible box is smaller than the item
    // by the shadow's reach.
    const QRectF kasten = boundingRect().adjusted(schattenweite.links, schattenweite.oben,
                                                  -schattenweite.rechts, -schattenweite.unten);
    const auto radien = radienAus(m_ecken);
    maler->setRenderHint(QPainter::Antialiasing);
    schattenMalen(*maler, kasten, radien, m_schatten);

    const auto aussen = kastenpfad(kasten, radien);
    const QRectF innenKasten = kasten.adjusted(m_rand.links, m_rand.oben, -m_rand.rechts, -m_rand.unten);
    // The radii are fitted before the border is taken off: 999 on a box 20 high is first 10, and a
    // border of 2 then leaves 8.
    const auto innen = kastenpfad(innenKasten, innenradien(eingepasst(radien, kasten), m_rand));
    if (m_randfarbe.alpha() > 0 && m_rand != Abstaende{}) {
        // Outer and inner edge together fill only the ring between them.
        QPainterPath ring = aussen;
        ring.addPath(innen);
        ring.setFillRule(Qt::OddEvenFill);
        maler->fillPath(ring, m_randfarbe);
    }
    // The fill stops at the inner edge, so a translucent border shows no fill beneath it.
    maler->fillPath(innen, m_farbe);
}

} // namespace Ordavin::Themes
