/*
 * Checks how a Stil works out colours, font and shadow from its type, its classes and the
 * surrounding Stil set as its Umgebung. What an element does not set itself comes from there, or
 * from the window if there is none. The light or dark variant comes from the shared Farben
 * instance, and changes reach a Stil later, without setting it up again.
 */
#include "Ordavin/Themes/Stil.h"

#include "Ordavin/Themes/Farben.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Ordavin::Themes;

class StilTest : public ::testing::Test {
protected:
    // The variant belongs to the whole process, so it goes back to light here; otherwise the
    // result of a test would depend on the one before.
    void TearDown() override { Farben::instanz().setDunkel(false); }

    // The surrounding Stil is passed as a plain pointer and stays owned by the test.
    static std::unique_ptr<Stil> stil(const char* typ, const char* klassen = "", Stil* umgebung = nullptr) {
        auto stil = std::make_unique<Stil>();
        stil->setTyp(QString::fromLatin1(typ));
        stil->setKlassen(QString::fromLatin1(klassen));
        stil->setUmgebung(umgebung);
        return stil;
    }
};

TEST_F(StilTest, TextfarbeUndSchriftKommenVonDerUmgebungSonstVomFenster) {
    const auto rot = stil("Border", "chip rot");
    const auto schlicht = stil("Border", "chip");
    const auto imRoten = stil("TextBlock", "", rot.get());
    const auto imSchlichten = stil("TextBlock", "", schlicht.get());
    const auto draussen = stil("TextBlock");

    EXPECT_EQ(imRoten->vordergrund(), Farben::farbe(Farbschluessel::RotBrush, false));
    EXPECT_EQ(imSchlichten->vordergrund(), Farben::farbe(Farbschluessel::TinteBrush, false));
    EXPECT_EQ(draussen->vordergrund(), Farben::farbe(Farbschluessel::TinteBrush, false));
    EXPECT_EQ(draussen->schriftgroesse(), 14);
    EXPECT_EQ(draussen->schriftgewicht(), QFont::Normal);
    // Chip text is 12.5 pixels of 1/96 inch, medium.
    EXPECT_DOUBLE_EQ(imSchlichten->schrift().pointSizeF(), 12.5 * 72 / 96);
    EXPECT_EQ(imSchlichten->schrift().weight(), QFont::Medium);
}

TEST_F(StilTest, SchlusselfarbenWechselnMitDerVarianteFesteFarbenNicht) {
    const auto rot = stil("Border", "chip rot");
    const auto blatt = stil("Border", "blatt");
    const auto link = stil("Button", "link");
    const auto karte = stil("Border", "karte");
    int meldungen = 0;
    QObject::connect(rot.get(), &Stil::geaendert, [&] { ++meldungen; });

    for (const bool dunkel : {false, true}) {
        Farben::instanz().setDunkel(dunkel);
        SCOPED_TRACE(dunkel ? "dunkel" : "hell");
        EXPECT_EQ(rot->hintergrund(), Farben::farbe(Farbschluessel::RotFlaecheBrush, dunkel));
        EXPECT_EQ(rot->vordergrund(), Farben::farbe(Farbschluessel::RotBrush, dunkel));
        EXPECT_EQ(karte->schatten(), Farben::schattenKarte(dunkel));
        // Fixed colours as ARGB: opaque white here, and white with alpha 0, fully transparent, for
        // the link.
        EXPECT_EQ(blatt->hintergrund().rgba(), 0xFFFFFFFFu);
        EXPECT_EQ(link->hintergrund().rgba(), 0x00FFFFFFu);
    }
    // The first round sets light, which already holds, and sends nothing; the change to dark sends
    // one signal.
    EXPECT_EQ(meldungen, 1);
}

TEST_F(StilTest, EinZustandDerUmgebungAendertDieWerteDerElementeDarin) {
    const auto liste = stil("ListBox", "navigation");
    const auto eintrag = stil("ListBoxItem", "", liste.get());
    const auto text = stil("TextBlock", "", eintrag.get());
    EXPECT_EQ(text->schriftgewicht(), QFont::Normal);

    // Set on the middle of three nested elements, the state has to reach the text inside it, which
    // has no selection of its own.
    eintrag->setAusgewaehlt(true);
    EXPECT_EQ(text->schriftgewicht(), QFont::DemiBold);
    EXPECT_EQ(eintrag->hintergrund(), Farben::farbe(Farbschluessel::MarkeFlaecheBrush, false));

    eintrag.get()->setAusgewaehlt(false);
    EXPECT_EQ(text->schriftgewicht(), QFont::Normal);
}

TEST_F(StilTest, EineVerschwundeneUmgebungLaesstDasFensterErben) {
    auto rot = stil("Border", "chip rot");
    const auto text = stil("TextBlock", "", rot.get());
    // Destroys the surrounding Stil while the text still refers to it; the reference has to become
    // null instead of dangling.
    rot.reset();
    EXPECT_EQ(text->umgebung(), nullptr);
    EXPECT_EQ(text->vordergrund(), Farben::farbe(Farbschluessel::TinteBrush, false));
}

} // namespace
