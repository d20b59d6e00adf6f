/*
 * Checks the colour table, the card shadow and the choice between light and dark, both through the
 * C++ interface and through QML bindings. The cases that switch the variant act on the single
 * object behind Farben::instanz(), so each must leave it light for the next one. The
 * Themenvariante cases go from the bare decision, over reading the portal's answer, to a live
 * object that combines both with the application palette.
 */
#include "Ordavin/Themes/Farben.h"

#include "Ordavin/Themes/Themenvariante.h"
#include "Probefenster.h"

#include <QDBusVariant>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

using namespace Ordavin::Themes;
using Ordavin::Tests::Probefenster;

class FarbenTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a case early, so a dark variant can't leak into the next case.
    void TearDown() override { Farben::instanz().setDunkel(false); }

    /// What QML reads from the theme's property of this key.
    static QColor gelesen(std::string_view schluessel) {
        // The copy gives property() the terminating zero that a string_view doesn't promise, and
        // lets the first letter change: "TinteBrush" becomes "tinteBrush".
        auto name = QByteArray(schluessel.data(), static_cast<qsizetype>(schluessel.size()));
        name[0] = static_cast<char>(std::tolower(name[0]));
        // An unknown property yields an invalid colour that reads as opaque black, so the
        // comparison with the table has to catch it; the alpha check can't.
        return Farben::instanz().property(name.constData()).value<QColor>();
    }
};

TEST_F(FarbenTest, JederSchluesselZeigtSeineDeckendeFarbeInBeidenVarianten) {
    std::set<std::string_view> namen;
    for (const bool dunkel : {false, true}) {
        Farben::instanz().setDunkel(dunkel);
        for (const auto& eintrag : Farben::tabelle()) {
            SCOPED_TRACE(std::string(eintrag.name) + (dunkel ? " dunkel" : " hell"));
            const auto farbe = gelesen(eintrag.name);
            EXPECT_EQ(farbe.rgba(), dunkel ? eintrag.dunkel : eintrag.hell);
            EXPECT_EQ(farbe.alpha(), 255);
            EXPECT_TRUE(eintrag.name.ends_with("Brush"));
            namen.insert(eintrag.name);
        }
    }
    // The second pass inserts the same names again without effect, so this counts distinct keys;
    // adding a key means raising the number.
    EXPECT_EQ(namen.size(), 25u);
}

struct Farbfall {
    Farbschluessel schluessel;
    bool dunkel;
    QRgb farbe;
};

TEST_F(FarbenTest, DieFarbenDerGrenzfaelleStimmen) {
    using enum Farbschluessel;
    // Written-out values, because the case above compares the properties only with the table and
    // would accept a wrong entry there.
    const Farbfall faelle[] = {
        {TinteBrush, false, 0xFF1D2329},
        {TinteBrush, true, 0xFFE8EBF0},
        {MarkeBrush, false, 0xFFF39100},
        {MarkeBrush, true, 0xFFF39100},
        // Keys that share a colour stay separate keys.
        {KarteBrush, false, 0xFFFFFFFF},
        {HauptknopfTextBrush, false, 0xFFFFFFFF},
        {KnopfBrush, false, 0xFFFFFFFF},
        {MarkeTextBrush, false, 0xFFB45309},
        {HauptknopfBrush, false, 0xFFB45309},
        {HauptknopfTextBrush, true, 0xFF1D2329},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(static_cast<int>(fall.schluessel));
        EXPECT_EQ(Farben::farbe(fall.schluessel, fall.dunkel).rgba(), fall.farbe);
    }
}

TEST_F(FarbenTest, DerKartenschattenFolgtDerVariante) {
    const auto hell = Farben::instanz().property("schattenKarte").value<Schatten>();
    // fromRgba keeps the alpha byte, here 0x0F or 15 of 255; fromRgb would make the shadow opaque.
    EXPECT_EQ(hell, (Schatten{0, 1, 2, 0, QColor::fromRgba(0x0F1D2329)}));
    Farben::instanz().setDunkel(true);
    const auto dunkel = Farben::instanz().property("schattenKarte").value<Schatten>();
    EXPECT_EQ(dunkel, (Schatten{0, 1, 2, 0, QColor::fromRgba(0x66000000)}));
}

TEST_F(FarbenTest, BindungenUndUniversalStilFolgenDemWechselDerVariante) {
    Probefenster probe(R"(
import QtQuick
import QtQuick.Controls.Universal
import Ordavin
OFenster {
    width: 40
    height: 40
    Item {
        objectName: "probe"
        property color tinte: Farben.tinteBrush
        property color akzent: Universal.accent
        property color hintergrund: Universal.background
        property int thema: Universal.theme
    }
})");
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    auto* element = probe.finden("probe");
    // The scene is loaded once, so new values can arrive only through its bindings; the third pass
    // proves the way back from dark.
    for (const bool dunkel : {false, true, false}) {
        Farben::instanz().setDunkel(dunkel);
        SCOPED_TRACE(dunkel ? "dunkel" : "hell");
        const auto farbe = [&](const char* name) { return element->property(name).value<QColor>(); };
        EXPECT_EQ(farbe("tinte"), Farben::farbe(Farbschluessel::TinteBrush, dunkel));
        EXPECT_EQ(farbe("akzent"), Farben::farbe(Farbschluessel::HauptknopfBrush, dunkel));
        EXPECT_EQ(farbe("hintergrund"), Farben::farbe(Farbschluessel::FensterBrush, dunkel));
        EXPECT_EQ(element->property("thema").toInt(), dunkel ? 1 : 0);
        // The middle of the 40 by 40 window, where the Item paints nothing and the window's own
        // background shows.
        EXPECT_EQ(probe.bild().pixelColor(20, 20), Farben::farbe(Farbschluessel::FensterBrush, dunkel));
    }
}

QPalette palette(bool dunkel) {
    QPalette palette;
    palette.setColor(QPalette::Window, dunkel ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::WindowText, dunkel ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x10, 0x10, 0x10));
    return palette;
}

struct Variantenfall {
    std::optional<uint> portal;
    bool paletteDunkel;
    bool dunkel;
};

TEST(Themenvariante, DasPortalEntscheidetWoEsEinenWunschNenntSonstDieHelligkeitDerPalette) {
    // 1 means dark and 2 light, even against the palette; 0, no answer and the unknown 7 leave the
    // decision to the palette.
    const Variantenfall faelle[] = {
        {1u, false, true}, {1u, true, true},   {2u, true, false},          {2u, false, false},
        {0u, true, true},  {0u, false, false}, {std::nullopt, true, true}, {std::nullopt, false, false},
        {7u, true, true},
    };
    for (const auto& fall : faelle) {
        // 99 marks a missing answer in the trace, as no case uses it as a real value.
        SCOPED_TRACE(testing::Message() << fall.portal.value_or(99) << " " << fall.paletteDunkel);
        EXPECT_EQ(Themenvariante::istDunkel(fall.portal, palette(fall.paletteDunkel)), fall.dunkel);
    }
}

TEST(Themenvariante, LiestDasFarbschemaAuchAusVerschachteltenAntworten) {
    EXPECT_EQ(Themenvariante::farbschemaAus(QVariant::fromValue(1u)), 1u);
    EXPECT_EQ(Themenvariante::farbschemaAus(QVariant::fromValue(QDBusVariant(2u))), 2u);
    // Already one wrapping around the number; the next line adds a second, so the reader must
    // unwrap repeatedly.
    const auto einfach = QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
    EXPECT_EQ(Themenvariante::farbschemaAus(QVariant::fromValue(QDBusVariant(einfach))), 1u);
    EXPECT_EQ(Themenvariante::farbschemaAus(QVariant::fromValue(QDBusVariant(QStringLiteral("dunkel")))),
              std::nullopt);
    EXPECT_EQ(Themenvariante::farbschemaAus(QVariant()), std::nullopt);
}

TEST(Themenvariante, FolgtDemPortalUndDerPaletteWaehrendDasProgrammLaeuft) {
    const QPalette vorher = QGuiApplication::palette();
    std::optional<uint> portal;
    {
        // The lambda reads the local variable afresh at each call. The inner scope ends the object
        // before the palette is restored, so it can't react to that.
        Themenvariante variante(Farben::instanz(), [&] { return portal; });
        EXPECT_FALSE(Farben::instanz().dunkel());

        QGuiApplication::setPalette(palette(true));
        EXPECT_TRUE(Farben::instanz().dunkel());
        QGuiApplication::setPalette(palette(false));
        EXPECT_FALSE(Farben::instanz().dunkel());

        portal = 1u;
        // Assigning the variable signals nothing, so the check must be asked for; setPalette
        // triggers it by itself.
        variante.pruefen();
        EXPECT_TRUE(Farben::instanz().dunkel());
        // A light wish of the portal outweighs a dark palette.
        portal = 2u;
        // The variant was dark until here, so turning light shows that the palette change also
        // asked the portal again.
        QGuiApplication::setPalette(palette(true));
        EXPECT_FALSE(Farben::instanz().dunkel());
    }
    QGuiApplication::setPalette(vorher);
    Farben::instanz().setDunkel(false);
}

} // namespace
