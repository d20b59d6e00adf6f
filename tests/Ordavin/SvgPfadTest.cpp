/*
 * Checks the reader that turns SVG path data into a painter path. Valid data is judged by the
 * bounding box or the end position of the result, empty data has to give an empty path, and
 * malformed data has to throw std::invalid_argument.
 */
#include "Ordavin/Themes/SvgPfad.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using Ordavin::Themes::svgPfadLesen;

// The outline is given as x, y, width and height, not as two corners: a line from 10,20 to 30,40
// has the box 10, 20, 20, 20.
struct Pfadfall {
    const char* daten;
    QRectF umriss;
};

bool ungefaehrGleich(const QRectF& a, const QRectF& b) {
    // A painter path stores arcs as cubic curves, so their bounds are only nearly exact and need
    // this tolerance.
    const auto nah = [](qreal x, qreal y) { return std::abs(x - y) < 0.05; };
    return nah(a.left(), b.left()) && nah(a.top(), b.top()) && nah(a.right(), b.right()) &&
           nah(a.bottom(), b.bottom());
}

TEST(SvgPfad, LiestBefehleAbsolutUndRelativMitWiederholungenUndBoegen) {
    // The curve cases rely on the tight box of the curve, not that of its control points: with
    // both control points at height 10, the curve peaks at 0.75 × 10 = 7.5.
    const Pfadfall faelle[] = {
        {"M10,20L30,40", {10, 20, 20, 20}},
        {"m10,20l20,20", {10, 20, 20, 20}},
        // Further pairs after a move are lines.
        {"M0,0 10,0 10,10", {0, 0, 10, 10}},
        {"M0,0L10,0 10,10 -5,10", {-5, 0, 15, 10}},
        {"M0,0C0,10 10,10 10,0", {0, 0, 10, 7.5}},
        {"m0,0c0,10 10,10 10,0", {0, 0, 10, 7.5}},
        // S mirrors the last control point.
        {"M0,0C0,10 10,10 10,0S20,-10 20,0", {0, -7.5, 20, 15}},
        {"M0,0C0,10 10,10 10,0s10,-10 10,0", {0, -7.5, 20, 15}},
        {"M0,256a256,256 0 1 0 512,0a256,256 0 1 0 -512,0Z", {0, 0, 512, 512}},
        {"M0,0a10,10 0 0 0 20,0", {0, 0, 20, 10}},
        {"M0,0a10,10 0 0 1 20,0", {0, -10, 20, 10}},
        // Flags may stand without separators.
        {"M0,0a10 10 0 0120 0", {0, -10, 20, 10}},
        // Radii too small for the end points grow.
        {"M0,0a1,1 0 0 0 20,0", {0, 0, 20, 10}},
        {"M0,0L10,0L10,10Zl-5,-5", {-5, -5, 15, 15}},
        {"M1e1,.5E1L+20,-5", {10, -5, 10, 10}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.daten);
        const auto pfad = svgPfadLesen(fall.daten);
        EXPECT_TRUE(ungefaehrGleich(pfad.boundingRect(), fall.umriss))
            << pfad.boundingRect().x() << " " << pfad.boundingRect().y() << " " << pfad.boundingRect().width()
            << " " << pfad.boundingRect().height();
    }
}

TEST(SvgPfad, EinSchliessenKehrtZumAnfangDerFigurZurueck) {
    // Closing moves the current point back to 2,3, so the relative line ends at 3,4; counted from
    // the last corner it would end at 11,11.
    const auto pfad = svgPfadLesen("M2,3L10,3L10,10Zl1,1");
    EXPECT_EQ(pfad.currentPosition(), QPointF(3, 4));
}

TEST(SvgPfad, LeereDatenGebenEinenLeerenPfad) {
    EXPECT_TRUE(svgPfadLesen("").isEmpty());
    // Blanks alone count as empty data, not as an error.
    EXPECT_TRUE(svgPfadLesen("  ").isEmpty());
}

TEST(SvgPfad, FehlerhafteDatenWerdenAbgewiesen) {
    // Covers numbers without a command, a missing coordinate, numbers after a close, an arc flag
    // other than 0 or 1, and the commands Q and absolute A, which are refused instead of skipped.
    for (const char* daten : {"10,10", "M0,0L1", "M0,x", "M0,0Z5,5", "M0,0A10,10 0 0 1 5,5",
                              "M0,0a10,10 0 2 0 5,5", "M0,0Q1,1 2,2", "M0,0L1,1X"}) {
        SCOPED_TRACE(daten);
        EXPECT_THROW(svgPfadLesen(daten), std::invalid_argument);
    }
}

} // namespace
