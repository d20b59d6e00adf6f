#include "Rezeptbibliothek.h"

#include <Ordavin.Kern/Dokumente/Zeilenabgleich.h>
#include <Velmora.Core/Cancellation.h>
#include <gtest/gtest.h>

namespace {

using Ordavin::Kern::Dokumente::Abgleich;
using Ordavin::Kern::Dokumente::Zeilenabgleich;
using Ordavin::Kern::Dokumente::ZerlegteZeile;
using Ordavin::Kern::Modell::Darreichungsform;
using Velmora::Core::Dezimal;

const std::string RenShen = "Ginseng Radix (Rén Shēn)";
const std::string DangGui = "Angelicae sinensis Radix (Dāng Guī)";
const std::string XiaoYaoWan = "Pillen des freien Wanderers (Xiāo Yáo Wán)";

TEST(Zeilenabgleich, ZerlegtNameMengeEinheitUndRest) {
    struct Fall {
        std::string zeile;
        ZerlegteZeile teile;
    };
    const auto d = [](const char* text) { return std::optional(Dezimal::Parse(text)); };
    const std::vector<Fall> faelle = {
        {"Ren Shen 15 g", {"Ren Shen", "g", std::nullopt, d("15")}},
        {"Ren Shen 15g", {"Ren Shen", "g", std::nullopt, d("15")}},
        {"Ren Shen   10,5 G Abends", {"Ren Shen", "g", "Abends", d("10.5")}},
        {"Ren Shen 10.5 g  vor dem Essen ", {"Ren Shen", "g", "vor dem Essen", d("10.5")}},
        {"Bai Zhu 9", {"Bai Zhu", std::nullopt, std::nullopt, d("9")}},
        {"Bai Zhu 9 gramm", {"Bai Zhu", std::nullopt, "gramm", d("9")}},
        {"Tinktur 20 TROPFEN", {"Tinktur", "Tr.", std::nullopt, d("20")}},
        {"Tinktur 20 tr.", {"Tinktur", "Tr.", std::nullopt, d("20")}},
        {"Pulver 2 beutel", {"Pulver", "Btl.", std::nullopt, d("2")}},
        {"Xiao Yao Wan 2 op", {"Xiao Yao Wan", "OP", std::nullopt, d("2")}},
        {"Kapseln 3 kps", {"Kapseln", "Kps.", std::nullopt, d("3")}},
        {"Lösung 5 ML", {"Lösung", "ml", std::nullopt, d("5")}},
        // The name is as short as possible: the first number after a blank is the amount.
        {"Si Jun Zi Tang 2 x 3 g", {"Si Jun Zi Tang", std::nullopt, "x 3 g", d("2")}},
        {"Ren Shen", {"Ren Shen", std::nullopt, std::nullopt, std::nullopt}},
        {"1 OP", {"1 OP", std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.zeile);
        const auto teile = Zeilenabgleich::Zerlegen(fall.zeile);
        EXPECT_EQ(teile, fall.teile) << Velmora::Core::ToPrintable(teile);
    }
    // Long runs of blanks and digits are taken apart without the matcher giving up on them.
    const auto lang = "Ren Shen" + std::string(400, ' ') + std::string(1667, '7') + "x";
    EXPECT_EQ(Zeilenabgleich::Zerlegen(lang),
              (ZerlegteZeile{lang, std::nullopt, std::nullopt, std::nullopt}));
    const auto laenger = "Ren Shen" + std::string(20000, ' ') + std::string(20000, '7') + "x";
    EXPECT_EQ(Zeilenabgleich::Zerlegen(laenger).Name, laenger);
    const auto mitRest = "Ren Shen" + std::string(20000, ' ') + "15  g  " + std::string(20000, ' ') + "Rest";
    EXPECT_EQ(Zeilenabgleich::Zerlegen(mitRest), (ZerlegteZeile{"Ren Shen", "g", "Rest", Dezimal(15)}));
    // Digits of another script are digits to the pattern but no amount the program can read.
    EXPECT_THROW(Zeilenabgleich::Zerlegen("Ren Shen \u0663 g"), Velmora::Core::DezimalFehler);
    EXPECT_THROW(Zeilenabgleich::Zerlegen("Ren Shen 123456789012345678901234567890 g"),
                 Velmora::Core::DezimalFehler);
}

TEST(Zeilenabgleich, EinheitenInDerSchreibweiseDesProgramms) {
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"OP", "OP"},       {"op", "OP"},     {"Tr", "Tr."},      {"tropfen", "Tr."}, {"BTL.", "Btl."},
        {"Beutel", "Btl."}, {"kps.", "Kps."}, {"Stk", "Stk."},    {"tbl..", "Tbl."},  {"G", "g"},
        {"MG", "mg"},       {"Ml", "ml"},     {"Dosen", "dosen"},
    };
    for (const auto& [einheit, erwartet] : faelle)
        EXPECT_EQ(Zeilenabgleich::EinheitNormal(einheit), erwartet) << einheit;
}

TEST(Zeilenabgleich, VergleichsformUndGleichheit) {
    EXPECT_EQ(Zeilenabgleich::Normal("  Ginseng  RADIX (Rén Shēn) "), "ginseng radix ren shen");
    EXPECT_EQ(Zeilenabgleich::Normal("Süßholz-Wurzel, 2. Wahl"), "sußholz wurzel 2 wahl");
    EXPECT_EQ(Zeilenabgleich::Normal("Ärger über Öl"), "arger uber ol");
    EXPECT_EQ(Zeilenabgleich::Normal("人参 (Ren)"), "人参 ren");
    EXPECT_EQ(Zeilenabgleich::Normal("-- () --"), "");

    struct Fall {
        std::optional<std::string> a;
        std::optional<std::string> b;
        bool ohneLeerzeichen;
        bool gleich;
    };
    const std::vector<Fall> faelle = {
        {"Ginseng Radix (Rén Shēn)", "ginseng radix  ren shen", false, true},
        {"Rén Shēn", "RenShen", false, false},
        {"Rén Shēn", "RenShen", true, true},
        {"Dāng Guī", "dang gui", true, true},
        {"Radix Ginseng", "Ginseng Radix", true, false},
        {std::nullopt, "Ren Shen", true, false},
        {"Ren Shen", std::nullopt, true, false},
        {"  ", "  ", false, false},
        {"", "", true, false},
        // Both only punctuation: not blank, and equal in comparison form.
        {"()", "--", false, true},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Zeilenabgleich::Gleich(fall.a, fall.b, fall.ohneLeerzeichen), fall.gleich)
            << fall.a.value_or("(keiner)") << " / " << fall.b.value_or("(keiner)") << " / "
            << fall.ohneLeerzeichen;
}

TEST(Zeilenabgleich, PostleitzahlUndOrt) {
    using Paar = std::pair<std::string, std::string>;
    EXPECT_EQ(Zeilenabgleich::PlzOrt(" 12345  Bad Tölz "), Paar("12345", "Bad Tölz"));
    EXPECT_EQ(Zeilenabgleich::PlzOrt("1234 Wien"), Paar("1234", "Wien"));
    EXPECT_EQ(Zeilenabgleich::PlzOrt("Bad Tölz"), std::nullopt);
    EXPECT_EQ(Zeilenabgleich::PlzOrt("123 Ort"), std::nullopt);
}

TEST(Zeilenabgleich, HinweisNenntDieFehlendenZeilen) {
    Abgleich abgleich;
    EXPECT_FALSE(abgleich.Vollstaendig());
    EXPECT_EQ(abgleich.Hinweise(),
              std::vector<std::string>{"Alle Zeilen des alten Rezepts stehen jetzt als Arzneien aus "
                                       "der Bibliothek im Rezept. Bitte Mengen prüfen und speichern."});
    abgleich.NichtErkannt = {"Fantasiekraut 5 g", "", "Zimt"};
    EXPECT_EQ(
        abgleich.Hinweise(),
        std::vector<std::string>{"Diese Zeilen fanden sich nicht in der Bibliothek – bitte oben suchen und "
                                 "übernehmen: Fantasiekraut 5 g; ; Zimt"});
    abgleich.Positionen.emplace_back();
    EXPECT_FALSE(abgleich.Vollstaendig());
    abgleich.NichtErkannt.clear();
    EXPECT_TRUE(abgleich.Vollstaendig());
    EXPECT_EQ(Velmora::Core::ToPrintable(abgleich),
              "Abgleich { Positionen = Liste, NichtErkannt = Liste, Vollstaendig = True }");
}

class ZeilenabgleichBibliothek : public Ordavin::Kern::Test::Rezeptbibliothek {};

TEST_F(ZeilenabgleichBibliothek, AlteZeilenFindenIhreArtikel) {
    struct Fall {
        std::string text;
        Darreichungsform form;
        std::vector<std::string> positionen;
        std::vector<std::string> nichtErkannt;
    };
    const std::vector<Fall> faelle = {
        // Exact title; a bullet and a dash in front; the line's amount and unit over the library's.
        {"• Ginseng Radix (Rén Shēn) 15 g\n- Angelicae sinensis Radix (Dāng Guī) 15g",
         Darreichungsform::Granulat,
         {RenShen + " 15 g #1001", DangGui + " 15 g #1003"},
         {}},
        // Folded: capitals, no accents, double blanks; a decimal comma, a capital unit and a remark.
        {"GINSENG  radix (ren shen) 10,5 G Abends",
         Darreichungsform::Granulat,
         {RenShen + " 10.5 g {Abends} #1001"},
         {}},
        // Pinyin alone, with or without blanks: the library's amount for the form when the line has none.
        {"Ren Shen\r\n\r\nRenShen 4\r\n",
         Darreichungsform::Rohdroge,
         {RenShen + " 10 g #1001", RenShen + " 4 g #1001"},
         {}},
        // Latin name with the Pinyin inside the brackets, and the Latin name before a German one.
        {"Angelicae sinensis (Dang Gui) 6 g\nRadix Ginseng (Kraftwurzel) 9 g",
         Darreichungsform::Granulat,
         {DangGui + " 6 g #1003", RenShen + " 9 g #1001"},
         {}},
        // Pinyin first with the Latin name in brackets matches no rule; a formula brings several lines.
        {"Rp.:\nRen Shen (Radix Ginseng) 9 g\nSi Jun Zi Tang\nFantasiekraut 5 g",
         Darreichungsform::Granulat,
         {},
         {"Ren Shen (Radix Ginseng) 9 g", "Si Jun Zi Tang", "Fantasiekraut 5 g"}},
        // A patent medicine and its pack line, with an empty and a heading line between them.
        {"Xiao Yao Wan\n\nRezept\n· 1 op", Darreichungsform::Granulat, {XiaoYaoWan + " 1 OP #3001"}, {}},
        {"Xiao Yao Wan 3 Stk.", Darreichungsform::Granulat, {XiaoYaoWan + " 3 Stk. #3001"}, {}},
        // The pack line belongs to the medicine line, so a repeated one is taken up as well.
        {"Xiao Yao Wan 2\n1 OP\n1op", Darreichungsform::Granulat, {XiaoYaoWan + " 1 OP #3001"}, {}},
        // A pack line after a herb is a line of its own.
        {"Ren Shen 3 g\n1 OP", Darreichungsform::Granulat, {RenShen + " 3 g #1001"}, {"1 OP"}},
        // Any other line ends the pairing.
        {"Xiao Yao Wan\nRen Shen\n1 OP",
         Darreichungsform::Granulat,
         {XiaoYaoWan + " 1 OP #3001", RenShen + " 3 g #1001"},
         {"1 OP"}},
        // An amount the program cannot read leaves the line to the user.
        {"Ren Shen \u0663 g", Darreichungsform::Granulat, {}, {"Ren Shen \u0663 g"}},
        // So does a line the matcher finds nothing in however long it looks; the lines after it count.
        {"Ren Shen" + std::string(400, ' ') + std::string(1667, '7') + "x\nDang Gui 6 g",
         Darreichungsform::Granulat,
         {DangGui + " 6 g #1003"},
         {"Ren Shen" + std::string(400, ' ') + std::string(1667, '7') + "x"}},
        // A line after a patent medicine that names a medicine of its own is that medicine, not a pack
        // line; one with more than the pack in it stays to the user instead of vanishing.
        {"Xiao Yao Wan 2\nRen Shen 1 OP",
         Darreichungsform::Granulat,
         {XiaoYaoWan + " 2 OP #3001", RenShen + " 1 OP #1001"},
         {}},
        {"Xiao Yao Wan 2\n1 OP Fantasiekraut",
         Darreichungsform::Granulat,
         {XiaoYaoWan + " 2 OP #3001"},
         {"1 OP Fantasiekraut"}},
        {"Xiao Yao Wan 2\n(1 OP.)", Darreichungsform::Granulat, {XiaoYaoWan + " 1 OP #3001"}, {}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.text);
        const auto abgleich = Zeilenabgleich::Abgleichen(fall.text, *bibliothek_, fall.form, {});
        EXPECT_EQ(Zeilen(abgleich.Positionen), fall.positionen);
        EXPECT_EQ(abgleich.NichtErkannt, fall.nichtErkannt);
        EXPECT_EQ(abgleich.Vollstaendig(), fall.nichtErkannt.empty() && !fall.positionen.empty());
    }
}

TEST_F(ZeilenabgleichBibliothek, NurKopfUndLeerzeilenErgebenNichts) {
    const auto abgleich =
        Zeilenabgleich::Abgleichen("\r\nRp.\n  \n rezept: \n", *bibliothek_, Darreichungsform::Granulat, {});
    EXPECT_EQ(abgleich, Abgleich{});
    EXPECT_FALSE(abgleich.Vollstaendig());
    EXPECT_TRUE(abgleich.Hinweise().front().starts_with("Alle Zeilen des alten Rezepts"));
}

/// A library that fails on every question.
class KaputteBibliothek : public Ordavin::Kern::Bibliothek::IBibliothek {
public:
    Velmora::Selbstupdate::Ereignis<>& Geaendert() override { return geaendert_; }
    Ordavin::Kern::Bibliothek::BibliotheksStand Stand() const override { return {}; }
    void Starten(std::stop_token) override {}
    std::vector<Ordavin::Kern::Bibliothek::BibliotheksTreffer> Suchen(std::string_view, std::int32_t,
                                                                      std::stop_token) override {
        throw std::runtime_error("Suche kaputt");
    }
    std::optional<Ordavin::Kern::Bibliothek::BibliotheksArtikel> Artikel(std::int64_t) const override {
        throw std::runtime_error("Artikel kaputt");
    }
    std::optional<Ordavin::Kern::Bibliothek::Uebernahme> FuerRezept(std::int64_t, Darreichungsform,
                                                                    bool) const override {
        throw std::runtime_error("Regal kaputt");
    }
    std::optional<std::string> RegalEinspielen(const std::filesystem::path&, std::stop_token) override {
        return std::nullopt;
    }
    void Dispose() override {}

private:
    Velmora::Selbstupdate::Ereignis<> geaendert_;
};

TEST(Zeilenabgleich, FehlerDerBibliothekErreichenDenAufrufer) {
    KaputteBibliothek bibliothek;
    // Lines that need no search pass; the first search ends the whole matching.
    EXPECT_THROW(
        {
            try {
                Zeilenabgleich::Abgleichen("Rp.\n\nRen Shen 3 g\nDang Gui", bibliothek,
                                           Darreichungsform::Granulat, {});
            } catch (const std::runtime_error& fehler) {
                EXPECT_STREQ(fehler.what(), "Suche kaputt");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(ZeilenabgleichBibliothek, EinAbbruchBeendetDenGanzenAbgleich) {
    std::stop_source abbruch;
    abbruch.request_stop();
    EXPECT_THROW(
        Zeilenabgleich::Abgleichen("Ren Shen", *bibliothek_, Darreichungsform::Granulat, abbruch.get_token()),
        Velmora::Core::OperationCanceled);
}

} // namespace
