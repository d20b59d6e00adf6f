/*
 * Loads small QML scenes into a Probefenster and checks the styled controls by the property values
 * they end up with and, for the painted surface, by single pixels. Each test writes its scene as
 * inline QML, asserts that it loaded before touching an item, and finds the items by objectName.
 * Most checks then go through a control's background, cast to Flaeche, and compare its corners,
 * borders and colours with what Farben yields for a key and a light or dark variant. That variant
 * sits in one Farben instance, so a test that switches it has to switch it back.
 */
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/Themes/Flaeche.h"
#include "Probefenster.h"

#include <QQuickItem>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin::Themes;
using Ordavin::Tests::Probefenster;

// Gives nullptr when the control has no background or one that is not a Flaeche, so callers assert
// on the result before using it. The control itself must not be null.
Flaeche* hintergrundVon(QObject* steuerelement) {
    return qobject_cast<Flaeche*>(steuerelement->property("background").value<QQuickItem*>());
}

TEST(Komponenten, EinKleinerKnopfNimmtAbstandHoeheUndSchriftDerSpaeterenRegel) {
    Probefenster probe(R"(
import QtQuick
import Ordavin
Item {
    width: 200
    height: 60
    OButton { objectName: "knopf"; klassen: "knopf klein"; text: "Neu" }
})");
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    auto* knopf = probe.finden("knopf");
    EXPECT_EQ(knopf->property("leftPadding").toDouble(), 10);
    EXPECT_EQ(knopf->property("topPadding").toDouble(), 4);
    EXPECT_GE(knopf->property("implicitHeight").toDouble(), 28);
    EXPECT_LT(knopf->property("implicitHeight").toDouble(), 36);
    // The size is written as 12.5 pixels at 96 per inch turned into points, 12.5 * 72 / 96 =
    // 9.375. Qt reports a pointSizeF of -1 for a font sized in pixels, so this also fails if the
    // size is set that way.
    EXPECT_DOUBLE_EQ(knopf->property("font").value<QFont>().pointSizeF(), 12.5 * 72 / 96);
    const auto* grund = hintergrundVon(knopf);
    ASSERT_NE(grund, nullptr);
    EXPECT_EQ(grund->ecken(), (Ecken{8, 8, 8, 8}));
    EXPECT_EQ(grund->farbe(), Farben::farbe(Farbschluessel::KnopfBrush, false));
}

TEST(Komponenten, SegmenteEinerLeisteRundenNurDieAeusserenEckenUndTeilenSichDieRaender) {
    Probefenster probe(R"(
import QtQuick
import Ordavin
Column {
    width: 300
    height: 80
    OSegmentleiste {
        OSegment { objectName: "erstes"; text: "Rohdroge"; checked: true }
        OSegment { objectName: "mitte"; text: "Granulat" }
        OSegment { objectName: "letztes"; text: "Tropfen" }
    }
    OSegmentleiste {
        OSegment { objectName: "einzeln"; text: "Einzeln" }
    }
})");
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    struct Erwartet {
        const char* name;
        Ecken ecken;
        Abstaende rand;
    };
    // Corners run clockwise from the top left, borders left, top, right, bottom. The first two
    // segments leave out their right border because the neighbour's left one stands there; with
    // both, the line between them would be two wide. The lone segment is first and last at once
    // and is expected to look like the last.
    const Erwartet faelle[] = {{"erstes", {8, 0, 0, 8}, {1, 1, 0, 1}},
                               {"mitte", {0, 0, 0, 0}, {1, 1, 0, 1}},
                               {"letztes", {0, 8, 8, 0}, {1, 1, 1, 1}},
                               {"einzeln", {0, 8, 8, 0}, {1, 1, 1, 1}}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto* grund = hintergrundVon(probe.finden(QString::fromLatin1(fall.name)));
        ASSERT_NE(grund, nullptr);
        EXPECT_EQ(grund->ecken(), fall.ecken);
        EXPECT_EQ(grund->rand(), fall.rand);
    }
    // The checked segment takes the accent for its border, the unchecked one the ordinary border
    // colour. Both backgrounds were found non-null in the loop above, so they are used here
    // directly.
    EXPECT_EQ(hintergrundVon(probe.finden("erstes"))->randfarbe(),
              Farben::farbe(Farbschluessel::MarkeTextBrush, false));
    EXPECT_EQ(hintergrundVon(probe.finden("mitte"))->randfarbe(),
              Farben::farbe(Farbschluessel::RandBrush, false));
}

TEST(Komponenten, EinRoterChipFaerbtSeinenTextAuchNachDemWechselDerVariante) {
    Probefenster probe(R"(
import QtQuick
import Ordavin
Item {
    width: 200
    height: 40
    OChip { objectName: "chip"; ton: "rot"; text: "Fehler" }
})");
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    auto* chip = probe.finden("chip");
    QObject* text = nullptr;
    // The label has no objectName of its own, so it is found by the text it shows, at any depth
    // below the chip.
    for (auto* kind : chip->findChildren<QQuickItem*>()) {
        if (kind->property("text").toString() == QStringLiteral("Fehler") && kind != chip)
            text = kind;
    }
    ASSERT_NE(text, nullptr);
    // The same chip is read in both variants, without loading the scene again, so its colours have
    // to follow setDunkel by themselves.
    for (const bool dunkel : {false, true}) {
        Farben::instanz().setDunkel(dunkel);
        EXPECT_EQ(text->property("color").value<QColor>(), Farben::farbe(Farbschluessel::RotBrush, dunkel));
        EXPECT_EQ(hintergrundVon(chip)->farbe(), Farben::farbe(Farbschluessel::RotFlaecheBrush, dunkel));
    }
    // The instance outlives this test, and the other tests compare with the light colours.
    Farben::instanz().setDunkel(false);
}

TEST(Komponenten, EinAnkreuzfeldBrichtSeinenTextUmUndZeigtGesperrtSeinenHaken) {
    Probefenster probe(R"qml(
import QtQuick
import Ordavin
Column {
    width: 400
    height: 200
    OAnkreuzfeld { objectName: "breit"; width: 400; text: "Den Text des Rezepts mitschicken" }
    OAnkreuzfeld {
        objectName: "schmal"; width: 160; checked: true; enabled: false
        text: "Das PDF im Praxissystem zum Patienten legen (Verweis in der Rückmeldung)"
    }
})qml");
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    auto* breit = probe.finden("breit");
    auto* schmal = probe.finden("schmal");
    // The narrow one wraps to several lines within its width instead of running past it.
    EXPECT_GT(schmal->height(), 2 * breit->height() - 4);
    const auto* text = schmal->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(text, nullptr);
    // Height alone would not prove the wrapping, so the right edge of the text must also lie
    // inside the control.
    EXPECT_LE(text->x() + text->width(), schmal->width());

    // Disabled, the tick stays on screen; a click changes nothing.
    const auto* haken = schmal->property("indicator").value<QQuickItem*>();
    ASSERT_NE(haken, nullptr);
    EXPECT_EQ(haken->property("color").value<QColor>(),
              Farben::farbe(Farbschluessel::HauptknopfBrush, false));
    const auto bild = probe.bild();
    // A point in the middle of the indicator, two below its top edge, in scene coordinates, which
    // serve as pixel positions in the grabbed picture. The colour property could be right while
    // nothing is painted; this pixel must differ from the window's ground.
    const auto mitte = haken->mapToScene(QPointF(haken->width() / 2, 2)).toPoint();
    EXPECT_NE(bild.pixelColor(mitte), Farben::farbe(Farbschluessel::FensterBrush, false));
    probe.klicken(schmal);
    EXPECT_TRUE(schmal->property("checked").toBool());

    // Enabled, a click ticks it.
    probe.klicken(breit);
    EXPECT_TRUE(breit->property("checked").toBool());
}

TEST(Flaeche, ZeichnetEckenEinzelnRaenderEinseitigUndDenSchattenAusserhalb) {
    Probefenster probe(R"(
import QtQuick
import Ordavin
Rectangle {
    width: 60
    height: 40
    color: "#0000ff"
    Flaeche { objectName: "kasten"; width: 40; height: 20; farbe: "#ffffff"; randfarbe: "#ff0000" }
    Flaeche { objectName: "schattig"; x: 36; y: 16; width: 24; height: 24; farbe: "#ffffff" }
})");
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    auto* kasten = probe.finden<Flaeche>("kasten");
    kasten->setRand({0, 0, 0, 2});
    // Only the top left corner is round. The centre of pixel (0, 0) is about 13.4 away from the
    // arc's centre at (10, 10), more than the radius of 10, so the blue ground shows there.
    kasten->setEcken({10, 0, 0, 0});
    // The item reaches four beyond its box on each side, so the box is 16 x 16 from (40, 20).
    probe.finden<Flaeche>("schattig")->setSchatten({0, 0, 4, 0, Qt::black});
    const QImage bild = probe.bild();
    const QColor blau(0, 0, 255), weiss(255, 255, 255), rot(255, 0, 0);
    EXPECT_EQ(bild.pixelColor(0, 0), blau) << "the rounded corner leaves the ground";
    EXPECT_EQ(bild.pixelColor(39, 0), weiss) << "a square corner";
    EXPECT_EQ(bild.pixelColor(20, 0), weiss) << "no border on top";
    // Row 12 lies below the rounded corner, which ends at row 10, so a left border would be
    // visible here.
    EXPECT_EQ(bild.pixelColor(0, 12), weiss) << "no border on the left";
    // The box is 20 high with a bottom border of 2: rows 18 and 19 are red, row 17 is still the
    // fill.
    EXPECT_EQ(bild.pixelColor(20, 19), rot) << "the bottom border";
    EXPECT_EQ(bild.pixelColor(20, 17), weiss) << "inside the bottom border";
    // The shadow darkens the ground beside the second box, which stays white, and fades out.
    EXPECT_EQ(bild.pixelColor(48, 28), weiss);
    // Columns 36 to 39 are the margin between the item's edge and its box, where only the shadow
    // paints. Column 39 touches the box and must be darker than column 37; column 30 is outside
    // the item and keeps the plain ground.
    EXPECT_LT(bild.pixelColor(38, 28).lightness(), blau.lightness());
    EXPECT_LT(bild.pixelColor(39, 28).lightness(), bild.pixelColor(37, 28).lightness());
    EXPECT_EQ(bild.pixelColor(30, 28), blau);
}

} // namespace
