#include "Ordavin/Bildschirmplatz.h"

#include <gtest/gtest.h>

namespace {

using Ordavin::Bildschirmplatz;
using M = Bildschirmplatz::Masse;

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

} // namespace
