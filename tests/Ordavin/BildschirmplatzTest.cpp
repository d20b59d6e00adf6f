/*
 * Checks the two calculations that keep a window usable on a small screen: Angepasst reduces size
 * and minimum size to the work area, and Innerhalb moves a wished position so that window and
 * frame stay inside. Both are called with plain numbers in tables of cases, so no window or screen
 * is needed.
 */
#include "Ordavin/Bildschirmplatz.h"

#include <gtest/gtest.h>

namespace {

using Ordavin::Bildschirmplatz;
using M = Bildschirmplatz::Masse;

// The room is the work area less 16 in width and 40 in height: 1024 × 600 leaves 1008 × 560. The
// minimum drops as well where it would exceed that, here from 580 to 560. In an area as small as
// 640 × 320 the measures stay as they were.
TEST(Bildschirmplatz, EinFensterPasstSichDemArbeitsbereichAnUndBleibtSonstWieEsIst) {
    struct Fall {
        const char* name;
        M jetzt;
        QSize bereich;
        M erwartet;
    };
    const std::vector<Fall> faelle{
        {"genug Platz", {{1280, 800}, {960, 580}}, {1600, 1000}, {{1280, 800}, {960, 580}}},
        {"1366 x 768 ohne Leiste", {{1280, 800}, {960, 580}}, {1366, 768}, {{1280, 728}, {960, 580}}},
        {"1366 x 768 mit Leiste", {{820, 860}, {700, 600}}, {1366, 740}, {{820, 700}, {700, 600}}},
        {"schmal und niedrig", {{1280, 800}, {960, 580}}, {1024, 600}, {{1008, 560}, {960, 560}}},
        {"zu klein für jedes Fenster", {{820, 860}, {700, 600}}, {640, 320}, {{820, 860}, {700, 600}}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto neu = Bildschirmplatz::Angepasst(fall.jetzt, fall.bereich);
        EXPECT_EQ(neu.Groesse.width(), fall.erwartet.Groesse.width());
        EXPECT_EQ(neu.Groesse.height(), fall.erwartet.Groesse.height());
        EXPECT_EQ(neu.Minimum.width(), fall.erwartet.Minimum.width());
        EXPECT_EQ(neu.Minimum.height(), fall.erwartet.Minimum.height());
    }
}

// The margins are 8 at the left, right and bottom and 32 at the top. A window 825 high in an area
// of 900 therefore starts at 900 - 8 - 825 = 67 at the latest. If it is too high for both edges,
// the top margin wins.
TEST(Bildschirmplatz, EinFensterBleibtMitSeinemRahmenImArbeitsbereich) {
    struct Fall {
        const char* name;
        QPoint wunsch;
        QSize groesse;
        QRect bereich;
        QPoint erwartet;
    };
    const std::vector<Fall> faelle{
        {"passt", {300, 100}, {780, 600}, {0, 0, 1400, 900}, {300, 100}},
        {"über den oberen Rand", {310, -20}, {780, 860}, {0, 0, 1400, 900}, {310, 32}},
        {"über den unteren Rand", {320, 95}, {760, 825}, {0, 0, 1400, 900}, {320, 67}},
        {"links hinaus", {-7, 200}, {700, 500}, {0, 0, 1366, 768}, {8, 200}},
        {"rechts hinaus", {900, 200}, {700, 500}, {0, 0, 1366, 768}, {658, 200}},
        {"unter einer Leiste oben", {100, 10}, {600, 400}, {0, 28, 1366, 740}, {100, 60}},
        {"höher als der Bereich: die Titelleiste bleibt sichtbar",
         {10, -86},
         {1350, 800},
         {0, 0, 1366, 768},
         {8, 32}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(Bildschirmplatz::Innerhalb(fall.wunsch, fall.groesse, fall.bereich), fall.erwartet);
    }
}

} // namespace
