#include "Ordavin/Grafikwahl.h"

#include <gtest/gtest.h>

namespace {

using Ordavin::Grafikwahl;

// Xvfb offers OpenGL through Mesa's software rasteriser only: the probe context names it, so even where
// a graphics device were there (a remote desktop's X server on a machine with a card) the program would
// draw with the software scene graph.
TEST(GrafikwahlProbe, DieProbeErkenntMesasSoftwareRasterizerUnterXvfb) {
    const auto renderer = Grafikwahl::Renderername();
    ASSERT_TRUE(renderer.has_value()) << "keine OpenGL-Probe auf diesem Bildschirm";
    EXPECT_TRUE(Grafikwahl::IstSoftwareRasterizer(*renderer)) << renderer->toStdString();
    EXPECT_EQ(Grafikwahl::Waehlen({{}, {}, true}, &Grafikwahl::Renderername), Ordavin::Zeichenweg::Software);
}

} // namespace
