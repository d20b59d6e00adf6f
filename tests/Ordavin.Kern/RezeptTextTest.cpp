/*
 * Pins down the printed text of a prescription by running Rezept and Position values through
 * RezeptText and comparing the strings exactly, blanks and decimal commas included. The results
 * fit together: Menge gives one amount, Position sets it behind a name, Summe adds amounts by
 * unit, and Zeilen lists all of it under a heading. A prescription whose Herkunft is Altversion
 * takes another path, where only its AltText is split into lines.
 */
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Modell;
using Ordavin::Kern::Dokumente::RezeptText;
using Velmora::Core::Dezimal;

namespace {

// Amounts come in as text and are parsed, so a case holds an exact decimal. Without one Menge
// stays unset, which the tests keep apart from an amount of 0.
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
    // The sum expected below is 10 + 7.50 = 17.5 g, with 3 Btl. as a group of its own. The 2 OP
    // are packs and stay out; Ohne has no amount, so its unit is not printed either.
    r.Positionen = {P("Dang Gui", "10", "g", " nachkochen "), P("Bai Shao", "7.50", "g"),
                    P("Dose", "2", "OP"), P("Beutel", "3", "Btl."), P("Ohne", std::nullopt, "g", "  ")};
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
    // With a count of 0 its line drops out and the preparation moves up from index 9 to 8:
    // heading, formula, five positions and sum fill 0 to 7.
    r.AnzahlTagesdosen = 0;
    r.Darreichungsform = static_cast<Darreichungsform>(9);
    EXPECT_EQ(RezeptText::Zeilen(r).front(), "Rp. (ohne Darreichungsform):");
    EXPECT_EQ(RezeptText::Zeilen(r)[8], "Zubereitung: 30 min kochen") << "no daily-dose line for 0";
}

// The old text is split at the line feed alone, so carriage returns, trailing blanks and empty
// lines survive. An unset text still gives one empty line, not an empty list.
TEST(RezeptText, AltrezeptUnveraendert) {
    Rezept r;
    r.Herkunft = RezeptHerkunft::Altversion;
    EXPECT_EQ(RezeptText::Zeilen(r), std::vector<std::string>{""});
    r.AltText = "eins\r\n\nzwei ";
    EXPECT_EQ(RezeptText::Zeilen(r), (std::vector<std::string>{"eins\r", "", "zwei "}));
}

TEST(RezeptText, SummeUndMenge) {
    EXPECT_EQ(RezeptText::Summe({P("a", "1", " g "), P("b", "2", "g"), P("c", "1", "G")}), "3 g · 1 G");
    // Once packs, zero and negative amounts are left out nothing remains, and the result is no
    // value rather than a sum of 0.
    EXPECT_EQ(RezeptText::Summe({P("a", "2", "op"), P("b", "0", "g"), P("c", "-1", "g")}), std::nullopt);
    EXPECT_EQ(RezeptText::Summe({P("a", "1.5", std::nullopt)}), "1,5");
    // 2.345 lies exactly halfway and goes up; rounding halves to the even digit would give 2,34.
    EXPECT_EQ(RezeptText::Menge(Dezimal::Parse("2.345"), "g"), "2,35 g");
    EXPECT_EQ(RezeptText::Menge(std::nullopt, "g"), std::nullopt);
}

TEST(RezeptText, SummeUeberDemDezimalbereichBleibtEinText) {
    // One amount of this size fits a Dezimal, two overflow it. Summe then reports the g group as
    // more than this number instead of throwing; the later 1 g changes nothing, and the Btl. group
    // is still added up.
    const std::string groesste = "79228162514264337593543950335";
    EXPECT_EQ(RezeptText::Summe(
                  {P("a", groesste, "g"), P("b", groesste, "g"), P("c", "2", "Btl."), P("d", "1", "g")}),
              "mehr als " + groesste + " g · 2 Btl.");
    Rezept r;
    r.Positionen = {P("a", groesste, "g"), P("b", groesste, "g")};
    const auto zeilen = RezeptText::Zeilen(r);
    EXPECT_EQ(zeilen.back(), "Summe je Tagesdosis: mehr als " + groesste + " g");
}

TEST(RezeptText, MengenImDeutschenFormat) {
    struct Fall {
        std::optional<std::string> menge;
        std::optional<std::string> einheit;
        std::optional<std::string> text;
    };
    // At most two decimals are shown, without trailing zeros or a thousands separator. A blank
    // unit is dropped together with its separator, but the leading blank of " g " stays, which
    // gives two blanks before the g.
    const std::vector<Fall> faelle = {
        {"12.5", "g", "12,5 g"},
        {"3.00", "g", "3 g"},
        {"7.50", "Btl.", "7,5 Btl."},
        {"2.344", "g", "2,34 g"},
        {"2.345", "g", "2,35 g"},
        {"0.005", "g", "0,01 g"},
        {"0.004", "g", "0 g"},
        {"0", "g", "0 g"},
        {"-1.5", "g", "-1,5 g"},
        {"1234567.891", "mg", "1234567,89 mg"},
        {"12.5", std::nullopt, "12,5"},
        {"12.5", "", "12,5"},
        {"12.5", "   ", "12,5"},
        {"12.5", " g ", "12,5  g"},
        {std::nullopt, "g", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& fall : faelle) {
        const auto menge = fall.menge ? std::optional(Dezimal::Parse(*fall.menge)) : std::nullopt;
        EXPECT_EQ(RezeptText::Menge(menge, fall.einheit), fall.text)
            << fall.menge.value_or("(keine)") << " " << fall.einheit.value_or("(keine)");
    }
}

TEST(RezeptText, EinePositionAlsZeile) {
    // An amount of 0 is written here although Summe leaves it out. A unit without an amount is
    // dropped, and an empty name keeps the separating blank.
    const std::vector<std::pair<Position, std::string>> faelle = {
        {P("Dang Gui", "10", "g", " nachkochen "), "Dang Gui 10 g (nachkochen)"},
        {P("Dang Gui", "10", "g"), "Dang Gui 10 g"},
        {P("Dang Gui", std::nullopt, "g", "zuletzt"), "Dang Gui (zuletzt)"},
        {P("Dang Gui", std::nullopt, "g", " \t "), "Dang Gui"},
        {P("Dang Gui", "0", "g", ""), "Dang Gui 0 g"},
        {P("Pillen", "1", "OP"), "Pillen 1 OP"},
        {P("", "5", std::nullopt), " 5"},
    };
    for (const auto& [position, zeile] : faelle)
        EXPECT_EQ(RezeptText::Position(position), zeile);
}

TEST(RezeptText, SummeJeEinheit) {
    struct Fall {
        std::string was;
        std::vector<Position> positionen;
        std::optional<std::string> summe;
    };
    // Amounts are added exactly and rounded once: 0.333 + 0.333 + 0.334 gives 1, while rounding
    // each first would give 0,99. OP is matched in any case but not with blanks, so the 2 of "OP "
    // are summed and the 1 of "OP" is skipped.
    const std::vector<Fall> faelle = {
        {"packs never count; groups in the order of their first lines",
         {P("a", "10", "g"), P("b", "2", "OP"), P("c", "3", "Btl."), P("d", "5", "g")},
         "15 g · 3 Btl."},
        {"only packs in any case", {P("a", "2", "op"), P("b", "1", "Op")}, std::nullopt},
        {"nothing at all", {}, std::nullopt},
        {"zero, negative and missing amounts are left out",
         {P("a", "0", "g"), P("b", "-3", "g"), P("c", std::nullopt, "g"), P("d", "1.25", "g")},
         "1,25 g"},
        {"units differing by blanks are one group, by case two",
         {P("a", "1", " g"), P("b", "2", "g "), P("c", "4", "G")},
         "3 g · 4 G"},
        {"no unit, an empty and a blank one form one group",
         {P("a", "1", std::nullopt), P("b", "2", ""), P("c", "0.5", " ")},
         "3,5"},
        {"the pack unit is compared as stored: with blanks it is summed",
         {P("a", "2", "OP "), P("b", "1", "OP")},
         "2 OP"},
        {"exact sums shown rounded",
         {P("a", "0.333", "g"), P("b", "0.333", "g"), P("c", "0.334", "g")},
         "1 g"},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(RezeptText::Summe(fall.positionen), fall.summe) << fall.was;
}

TEST(RezeptText, NamenDerDarreichungsformen) {
    // The casts reach values just outside the listed ones. They share the name of Unbekannt, so a
    // number the enum does not list still gives a usable heading.
    const std::vector<std::pair<Darreichungsform, std::string>> faelle = {
        {Darreichungsform::Unbekannt, "ohne Darreichungsform"},
        {Darreichungsform::Rohdroge, "Rohdroge"},
        {Darreichungsform::Granulat, "Granulat"},
        {Darreichungsform::Tropfen, "Tropfen"},
        {static_cast<Darreichungsform>(4), "ohne Darreichungsform"},
        {static_cast<Darreichungsform>(-1), "ohne Darreichungsform"},
    };
    for (const auto& [form, name] : faelle)
        EXPECT_EQ(RezeptText::Darreichung(form), name) << static_cast<int>(form);
}

TEST(RezeptText, ZeilenEinesAltrezepts) {
    // A closing line break adds one more empty line at the end.
    const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> faelle = {
        {std::nullopt, {""}},
        {"", {""}},
        {"Ren Shen\n\nDang Gui", {"Ren Shen", "", "Dang Gui"}},
        {" Rp.:\r\n  Ren Shen 10 g \n", {" Rp.:\r", "  Ren Shen 10 g ", ""}},
    };
    for (const auto& [text, zeilen] : faelle) {
        Rezept r;
        r.Herkunft = RezeptHerkunft::Altversion;
        r.AltText = text;
        // Nothing of the prescription's own fields shows.
        r.Positionen = {P("Dang Gui", "10", "g")};
        r.Einnahmehinweis = "morgens";
        EXPECT_EQ(RezeptText::Zeilen(r), zeilen) << text.value_or("(keiner)");
    }
}

TEST(RezeptText, ZeilenMitRezepturenUndHinweisen) {
    Rezept r;
    r.Darreichungsform = Darreichungsform::Tropfen;
    // A formula with an empty name still gets its line. The only position is in packs, so no sum
    // line follows it.
    r.Rezepturen = {RezepturVerweis{1, "Erste"}, RezepturVerweis{2, ""}};
    r.Positionen = {P("Bai Zhu", "2", "OP")};
    r.AnzahlTagesdosen = 1;
    r.Zubereitungshinweis = "\t";
    r.Einnahmehinweis = " dreimal täglich ";
    EXPECT_EQ(RezeptText::Zeilen(r),
              (std::vector<std::string>{"Rp. (Tropfen):", "Rezeptur: Erste", "Rezeptur: ", "Bai Zhu 2 OP",
                                        "Anzahl Tagesdosen: 1", "Einnahme: dreimal täglich"}));
    // A negative count is treated like 0.
    r.AnzahlTagesdosen = -2;
    r.Positionen.clear();
    r.Rezepturen.clear();
    r.Einnahmehinweis.reset();
    EXPECT_EQ(RezeptText::Zeilen(r), std::vector<std::string>{"Rp. (Tropfen):"});
}
