/*
 * Checks the icon table, the geometries built from it and the Symbol element that draws them. The
 * first tests go through the table and look geometries up by name, the next computes the drawing
 * area without a window, and the SymbolBild tests render a small QML scene and examine its pixels.
 * An unknown name is followed through all three stages: no geometry, an empty drawing area and an
 * untouched picture.
 */
#include "Ordavin/Themes/Symbole.h"

#include "Ordavin/Themes/Symbol.h"
#include "Probefenster.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using namespace Ordavin::Themes;
using Ordavin::Tests::Probefenster;

TEST(Symbole, SiebenundsiebzigEindeutigeNamenMitIhrenKaesten) {
    // The box widths that occur; the height is the same for every icon, so the width alone sets
    // the proportions.
    const std::set<int> breiten{320, 384, 448, 512, 576, 640};
    std::set<std::string_view> namen;
    for (const auto& eintrag : Symbole::eintraege()) {
        EXPECT_TRUE(eintrag.name.starts_with("fa-")) << eintrag.name;
        EXPECT_TRUE(breiten.contains(eintrag.breite)) << eintrag.name;
        namen.insert(eintrag.name);
    }
    EXPECT_EQ(Symbole::eintraege().size(), 77u);
    // The set drops duplicates, so it reaches 77 only if no name occurs twice.
    EXPECT_EQ(namen.size(), 77u);
    EXPECT_EQ(Symbole::namen().size(), 77);
    EXPECT_EQ(Symbole::namen().constFirst(), QStringLiteral("fa-prescription"));
}

TEST(Symbole, JedeZeichnungFuelltSichtbarIhrenKastenOhneIhnZuVerlassen) {
    for (const auto& eintrag : Symbole::eintraege()) {
        // The name is a string view, which need not end in a null character, so its length is
        // passed along.
        const auto name =
            QString::fromLatin1(eintrag.name.data(), static_cast<qsizetype>(eintrag.name.size()));
        SCOPED_TRACE(name.toStdString());
        const auto* geometrie = Symbole::geometrie(name);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(geometrie, nullptr);
        const QRectF kasten(0, 0, eintrag.breite, Symbole::Hoehe);
        // Allows for rounding in the curve bounds: an outline may leave its box by a hundredth of
        // a unit at most.
        const QRectF knapp = kasten.adjusted(-0.01, -0.01, 0.01, 0.01);
        const auto umriss = geometrie->pfad.boundingRect();
        EXPECT_TRUE(knapp.contains(umriss));
        // Holds the stored bounds from both sides: at least the whole box, and at most a hundredth
        // more on each side.
        EXPECT_TRUE(knapp.contains(geometrie->grenzen) && geometrie->grenzen.contains(kasten));
        // Every drawing spans most of its box one way or the other, so that none is a speck in a corner.
        EXPECT_GT(std::max(umriss.width() / kasten.width(), umriss.height() / kasten.height()), 0.7);
    }
}

TEST(Symbole, DerselbeNameGibtDieselbeGeometrieEinUnbekannterKeine) {
    // Compares the pointers, not the contents: a repeated lookup has to return the same object.
    const auto* einmal = Symbole::geometrie(u"fa-trash-can");
    EXPECT_EQ(Symbole::geometrie(u"fa-trash-can"), einmal);
    EXPECT_EQ(Symbole::geometrie(u"fa-gibt-es-nicht"), nullptr);
    EXPECT_EQ(Symbole::geometrie(u""), nullptr);
}

TEST(Symbole, SternUmrissUndGefuellterSternSindZweiGeometrienImSelbenKasten) {
    const auto* umriss = Symbole::geometrie(u"fa-star");
    const auto* gefuellt = Symbole::geometrie(u"fa-star-solid");
    ASSERT_NE(umriss, nullptr);
    ASSERT_NE(gefuellt, nullptr);
    EXPECT_NE(umriss, gefuellt);
    EXPECT_EQ(umriss->grenzen, QRectF(0, 0, 576, 512));
    EXPECT_EQ(gefuellt->grenzen, umriss->grenzen);
    // The outline leaves the star's middle open; the filled star covers it.
    const QPointF mitte = umriss->pfad.boundingRect().center();
    EXPECT_FALSE(umriss->pfad.contains(mitte));
    EXPECT_TRUE(gefuellt->pfad.contains(mitte));
}

/// Columns and rows of the picture in which something is drawn.
QRect gezeichnet(const QImage& bild, const QColor& grund) {
    // Starts as a null rectangle. Uniting it with the first pixel gives just that pixel, and a
    // picture without any drawing leaves it empty.
    QRect bereich;
    for (int y = 0; y < bild.height(); ++y) {
        for (int x = 0; x < bild.width(); ++x) {
            // Any deviation from the background counts, so faint pixels at smoothed edges widen
            // the area too.
            if (bild.pixelColor(x, y) != grund)
                bereich |= QRect(x, y, 1, 1);
        }
    }
    return bereich;
}

struct Symbolfall {
    const char* name;
    QSizeF groesse;
    QRectF zeichenflaeche;
};

// The scale is the smaller of the two ratios, and the remaining space is split evenly. fa-users
// fills the width of 16 at a scale of 1/40, so its height is 512 / 40 = 12.8 and the top lies at
// (16 - 12.8) / 2 = 1.6.
TEST(Symbol, DasElementPasstDieGrenzenGleichmaessigUndMittigEin) {
    const Symbolfall faelle[] = {
        // 320 wide in 16 x 16: ten wide, centred, not stretched to sixteen.
        {"fa-chevron-right", {16, 16}, {3, 0, 10, 16}},
        {"fa-minus", {16, 16}, {1, 0, 14, 16}},
        {"fa-users", {16, 16}, {0, 1.6, 16, 12.8}},
        {"fa-circle-solid", {32, 16}, {8, 0, 16, 16}},
        {"fa-gibt-es-nicht", {16, 16}, {}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Symbol symbol;
        symbol.setName(QString::fromLatin1(fall.name));
        symbol.setSize(fall.groesse);
        EXPECT_EQ(symbol.zeichenflaeche(), fall.zeichenflaeche);
    }
}

class SymbolBild : public ::testing::Test {
protected:
    /// The icon drawn black in a 16 x 16 item on white.
    static QImage zeichnen(const char* name) {
        Probefenster probe(QByteArray(R"(
import QtQuick
import Ordavin
Rectangle {
    width: 16
    height: 16
    color: "white"
    Symbol { anchors.fill: parent; farbe: "black"; name: ")") +
                           name + R"(" }
})");
        // Not fatal, since ASSERT cannot be used in a function that returns a value. The empty
        // picture returned after a failed load would satisfy the test for the unknown name, so
        // this line is what makes it fail.
        EXPECT_TRUE(probe.geladen()) << probe.fehler().toStdString();
        return probe.geladen() ? probe.bild() : QImage();
    }
};

TEST_F(SymbolBild, EinSchmalesSymbolBleibtSchmalUndMittig) {
    const auto bereich = gezeichnet(zeichnen("fa-chevron-right"), Qt::white);
    // The drawing area runs from 3 to 13, which covers the pixel columns 3 to 12; QRect::right()
    // names the last column inside.
    EXPECT_GE(bereich.left(), 3);
    EXPECT_LE(bereich.right(), 12);
    EXPECT_GE(bereich.width(), 7);
}

TEST_F(SymbolBild, DerMinusstrichIstEinSchmalerBalkenInDerMitte) {
    const auto bereich = gezeichnet(zeichnen("fa-minus"), Qt::white);
    // Rows 6 to 9 are the middle four of sixteen.
    EXPECT_GE(bereich.top(), 6);
    EXPECT_LE(bereich.bottom(), 9);
    EXPECT_GE(bereich.width(), 10);
}

TEST_F(SymbolBild, EinUnbekannterNameZeichnetNichts) {
    EXPECT_TRUE(gezeichnet(zeichnen("fa-gibt-es-nicht"), Qt::white).isEmpty());
}

} // namespace
