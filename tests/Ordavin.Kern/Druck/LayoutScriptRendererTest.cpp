/*
 * Checks how a layout script becomes a drawn page. Most tests build a node tree with the helpers
 * N, T and Z, which Skript writes out as text and Skriptseite places on a page without margins.
 * The page is then rendered to images and probed by pixel, or rendered just to catch the error it
 * raises; one test measures a container directly. Pixel probes hold only for images made with Dpi,
 * because Punkt relies on that resolution.
 */
#include "DruckHilfen.h"
#include "LayoutSkript.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Druck;
using namespace DruckTest;
using L = LayoutCommandType;

namespace {

// 4 pixels per millimetre.
constexpr double Dpi = 101.6;

// The cast cuts off fractions, so 0.1 mm becomes 0.4 and then pixel 0, the outermost row. The
// point must lie on the page.
QColor Punkt(const QImage& bild, double xMm, double yMm) {
    return bild.pixelColor(static_cast<int>(xMm * 4), static_cast<int>(yMm * 4));
}

// Compares the alpha value too: a transparent pixel does not count as white.
bool Weiss(const QImage& bild) {
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            if (bild.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Renders only to provoke the error. An empty result means that nothing was thrown, so a
// comparison with an expected text then fails.
std::string Meldung(const std::string& skript) {
    try {
        Skriptseite(skript, nullptr).Bilder(Dpi);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(LayoutScriptRenderer, LeeresOderUnlesbaresSkriptZeichnetNichts) {
    // Three ways to have no content: no text, JSON that breaks off, and a valid document without
    // nodes. The page itself is still produced, hence one image.
    for (const std::string& skript : {std::string(), std::string("{kaputt"), Skript({})}) {
        const auto bilder = Skriptseite(skript, nullptr).Bilder(Dpi);
        ASSERT_EQ(bilder.size(), 1u);
        EXPECT_TRUE(Weiss(bilder[0]));
    }
}

TEST(LayoutScriptRenderer, RegelverstoesseWerdenImKonstruktorAbgewiesen) {
    // One item with two contents, "a" and "b", breaks the rules. The constructor alone must throw;
    // nothing is rendered here.
    const std::string skript = Skript({N(L::Item, {T(L::Text, "a"), T(L::Text, "b")})});
    try {
        LayoutScriptRenderer r(skript);
        FAIL();
    } catch (const LayoutScriptFehler& e) {
        const std::string m = e.what();
        // Searching with start position 0 matches only at the beginning. The size check then
        // demands that a reason follows the heading.
        EXPECT_EQ(m.rfind("Ungueltiges Layout-Script:\r\n", 0), 0u) << m;
        EXPECT_GT(m.size(), std::string("Ungueltiges Layout-Script:\r\n").size());
    }
    EXPECT_THROW(LayoutScriptRenderer(Skript({N(L::Bold)})), LayoutScriptFehler);
}

TEST(LayoutScriptRenderer, ZeileTeiltDieBreiteUndHintergruendeFuellen) {
    // 100 mm: the constant column without width is 50 mm, the relative ones share the rest equally.
    const auto bild =
        Skriptseite(
            Skript({N(
                L::Row,
                {N(L::ConstantItem, {Z(L::Height, 10), T(L::Background, "#FF0000"), T(L::Text, " ")}),
                 Z(L::RelativeItem, 5, {Z(L::Height, 10), T(L::Background, "rgb(0,255,0)"), T(L::Text, " ")}),
                 N(L::RelativeItem, {Z(L::Height, 10), T(L::Background, "#0000FF"), T(L::Text, " ")})})}),
            nullptr)
            .Bilder(Dpi)
            .at(0);
    // The column edges lie at 50 and 75 mm, and the probes stand 1 mm to either side. The 5 on the
    // green column must not act as a weight: at 5 to 1 green would reach about 91.7 mm and cover
    // the probe at 76 mm.
    EXPECT_EQ(Punkt(bild, 49, 5), QColor(255, 0, 0));
    EXPECT_EQ(Punkt(bild, 51, 5), QColor(0, 255, 0));
    EXPECT_EQ(Punkt(bild, 74, 5), QColor(0, 255, 0));
    EXPECT_EQ(Punkt(bild, 76, 5), QColor(0, 0, 255));
    // The cells are 10 mm high, so 11 mm is already below them and the background must have ended.
    EXPECT_EQ(Punkt(bild, 50, 11), QColor(Qt::white));
}

TEST(LayoutScriptRenderer, RahmenfarbeGiltNurDirektNachDemRahmen) {
    // Both scripts differ only in the padding between border and border colour. The probe at 20
    // mm, 0.1 mm hits the middle of the top edge of the 40 mm wide box.
    const auto rahmen = [](bool dazwischen) {
        const std::string skript =
            dazwischen ? Skript({Z(L::Width, 40), Z(L::Height, 20), Z(L::Border, 3), Z(L::Padding, 1),
                                 T(L::BorderColor, "#FF0000"), T(L::Text, " ")})
                       : Skript({Z(L::Width, 40), Z(L::Height, 20), Z(L::Border, 3),
                                 T(L::BorderColor, "#FF0000"), T(L::Text, " ")});
        return Punkt(Skriptseite(skript, nullptr).Bilder(Dpi).at(0), 20, 0.1);
    };
    EXPECT_EQ(rahmen(false), QColor(255, 0, 0));
    // With the padding in between, the colour is ignored without an error and the border stays
    // black.
    EXPECT_EQ(rahmen(true), QColor(0, 0, 0));
}

TEST(LayoutScriptRenderer, BedingungUndLeererTextUnterdrueckenDieListe) {
    auto werte = std::make_shared<Velmora::Scripting::Parameters>();
    werte->Set("Leer", std::string(""));
    werte->Set("Blank", std::string(" "));
    werte->Set("Aus", false);
    // Puts the list under test into a column item and renders it with the same variables for each
    // call.
    const auto seite = [&](std::initializer_list<LayoutScriptNodePtr> liste) {
        return Skriptseite(Skript({N(L::Column, {N(L::Item, liste)})}), werte).Bilder(Dpi).at(0);
    };
    // A false condition drops padding, border and content alike, and a Baustein with them.
    EXPECT_TRUE(Weiss(seite({T(L::ShowIf, "[Aus]"), T(L::ShowIf, "true"), Z(L::Border, 2), N(L::Baustein)})));
    // The border stands before the text in the list, yet it must vanish too, so whether the text
    // is empty has to be known before the border is drawn.
    EXPECT_TRUE(Weiss(seite({N(L::CollapseIfEmpty), Z(L::Border, 2), T(L::Text, "{[Leer]}")})));
    EXPECT_FALSE(Weiss(seite({N(L::CollapseIfEmpty), Z(L::Border, 2), T(L::Text, "{[Blank]}x")})));
    // A condition on an unknown variable counts as true, so border and text appear.
    EXPECT_FALSE(Weiss(seite({T(L::ShowIf, "[Fehlt]"), Z(L::Border, 2), T(L::Text, "a")})));
}

TEST(LayoutScriptRenderer, BildUndBausteinMeldenIhreStelle) {
    // The numbers in the path are zero-based positions among the siblings: the second item, and in
    // it the second node, because the padding is node 0.
    EXPECT_EQ(Meldung(Skript({N(L::Column, {N(L::Item), N(L::Item, {Z(L::Padding, 1), N(L::Baustein)})})})),
              "Das Drucklayout enthält einen Baustein (z. B. „Ganzes Formular“), den es bei diesem Druck "
              "nicht gibt. "
              "Bausteine gibt es nur im Druck eines Formulars – entfernen Sie ihn im Layout-Designer (Stelle "
              "$/Column[0]/Item[1]/Baustein[1]).");
    // The blanks around the variable name are gone in the message.
    EXPECT_EQ(
        Meldung(Skript({N(L::Row, {N(L::AutoItem, {T(L::Image, " Praxis.Logo ")})})})),
        "Die Bildvariable „Praxis.Logo“ im Drucklayout gibt es für diesen Druck nicht, oder sie enthält kein "
        "Bild. Wählen Sie im Drucklayout bei „Bildvariable“ einen Eintrag aus der Liste oder laden Sie ein "
        "Bild hoch (Stelle $/Row[0]/AutoItem[0]/Image[0]).");
    EXPECT_EQ(
        Meldung(Skript({N(L::Image)})),
        "Ein Bild im Drucklayout hat weder ein hochgeladenes Bild noch eine Bildvariable. Laden Sie im "
        "Drucklayout ein Bild hoch oder wählen Sie bei „Bildvariable“ einen Eintrag aus der Liste (Stelle "
        "$/Image[0]).");
    // The script page passes the plain exception on; only RezeptDokument wraps such errors in a
    // DruckFehler.
    EXPECT_THROW(Skriptseite(Skript({T(L::FontColor, "red"), T(L::Text, "x")}), nullptr).Pdf(),
                 std::invalid_argument);
    EXPECT_THROW(Skriptseite(Skript({N(L::Row, {Z(L::ConstantItem, -1)})}), nullptr).Pdf(),
                 std::invalid_argument);
}

TEST(LayoutScriptRenderer, AbstaendeInMillimeternLinienInPunkten) {
    // Measures the container without a page, in a space of 200 by 200, so that only the script
    // decides the height.
    const auto hoehe = [](const std::string& skript) {
        Behaelter ziel;
        LayoutScriptRenderer r(skript);
        r.RenderContainer(ziel, r.Document.Nodes, false, "$");
        return ziel.Messen(QSizeF(200, 200), Umgebung{}).Hoehe;
    };
    // Padding applies at the top and the bottom, which makes 2 mm, and a line without a number is
    // 1 point thick.
    EXPECT_DOUBLE_EQ(hoehe(Skript({Z(L::Padding, 1), N(L::Line)})), Mm(2) + 1);
    // Paddings add up instead of replacing one another: 2 mm above and below plus 1 mm on top give
    // 5 mm.
    EXPECT_DOUBLE_EQ(hoehe(Skript({Z(L::PaddingVertical, 2), Z(L::PaddingTop, 1), Z(L::Line, 3)})),
                     Mm(5) + 3);
    // A border takes no room; a height is exact even for a line.
    EXPECT_DOUBLE_EQ(hoehe(Skript({Z(L::Border, 1), Z(L::Height, 10), N(L::Line)})), Mm(10));
}

TEST(LayoutScriptRenderer, LeereBildvariableZeichnetNichts) {
    auto werte = std::make_shared<Velmora::Scripting::Parameters>();
    Velmora::Scripting::Parameters praxis;
    // The variable exists but has no value. That is not the error of a missing variable, which
    // would stop the print.
    praxis.Set("Logo", std::monostate{});
    werte->Set("Praxis", praxis);
    // The script writes the name in lower case, the values do not: the lookup ignores case.
    const auto bilder = Skriptseite(Skript({Z(L::Border, 2), T(L::Image, "praxis.logo")}), werte).Bilder(Dpi);
    ASSERT_EQ(bilder.size(), 1u);
    EXPECT_FALSE(Weiss(bilder[0])); // the border is there, the image is not
    // The centre of the 100 by 60 mm page, well away from the border.
    EXPECT_EQ(Punkt(bilder[0], 50, 30), QColor(Qt::white));
}
