#include <Ordavin.Kern/Dokumente/RezeptText.h>

#include <gtest/gtest.h>

using namespace Ordavin::Kern::Modell;
using Ordavin::Kern::Dokumente::RezeptText;
using Velmora::Core::Dezimal;

namespace {

Position P(std::string name, std::optional<std::string> menge, std::optional<std::string> einheit,
           std::optional<std::string> hinweis = std::nullopt) {
    Position p;
    p.Name = std::move(name);
    if (menge)
        p.Menge = Dezimal::Parse(*menge);
    p.Einheit = std::move(einheit);
    p.Hinweis = std::move(hinweis);
    return p;
}

} // namespace

TEST(RezeptText, ZeilenEinesRezepts) {
    Rezept r;
    EXPECT_EQ(RezeptText::Zeilen(r), std::vector<std::string>{"Rp. (Granulat):"});

    r.Rezepturen = {RezepturVerweis{7, "Si Wu Tang"}};
    r.Positionen = {P("Dang Gui", "10", "g", " nachkochen "), P("Bai Shao", "7.50", "g"), P("Dose", "2", "OP"),
                    P("Beutel", "3", "Btl."), P("Ohne", std::nullopt, "g", "  ")};
    r.AnzahlTagesdosen = 7;
    r.Zubereitungshinweis = " 30 min kochen ";
    r.Einnahmehinweis = "   ";
    EXPECT_EQ(RezeptText::Zeilen(r), (std::vector<std::string>{
                                         "Rp. (Granulat):",
                                         "Rezeptur: Si Wu Tang",
                                         "Dang Gui 10 g (nachkochen)",
                                         "Bai Shao 7,5 g",
                                         "Dose 2 OP",
                                         "Beutel 3 Btl.",
                                         "Ohne",
                                         "Summe je Tagesdosis: 17,5 g · 3 Btl.",
                                         "Anzahl Tagesdosen: 7",
                                         "Zubereitung: 30 min kochen",
                                     }));
    r.AnzahlTagesdosen = 0;
    r.Darreichungsform = static_cast<Darreichungsform>(9);
    EXPECT_EQ(RezeptText::Zeilen(r).front(), "Rp. (ohne Darreichungsform):");
    EXPECT_EQ(RezeptText::Zeilen(r)[8], "Zubereitung: 30 min kochen") << "no daily-dose line for 0";
}

TEST(RezeptText, AltrezeptUnveraendert) {
    Rezept r;
    r.Herkunft = RezeptHerkunft::Altversion;
    EXPECT_EQ(RezeptText::Zeilen(r), std::vector<std::string>{""});
    r.AltText = "eins\r\n\nzwei ";
    EXPECT_EQ(RezeptText::Zeilen(r), (std::vector<std::string>{"eins\r", "", "zwei "}));
}

TEST(RezeptText, SummeUndMenge) {
    EXPECT_EQ(RezeptText::Summe({P("a", "1", " g "), P("b", "2", "g"), P("c", "1", "G")}), "3 g · 1 G");
    EXPECT_EQ(RezeptText::Summe({P("a", "2", "op"), P("b", "0", "g"), P("c", "-1", "g")}), std::nullopt);
    EXPECT_EQ(RezeptText::Summe({P("a", "1.5", std::nullopt)}), "1,5");
    EXPECT_EQ(RezeptText::Menge(Dezimal::Parse("2.345"), "g"), "2,35 g");
    EXPECT_EQ(RezeptText::Menge(std::nullopt, "g"), std::nullopt);
}
