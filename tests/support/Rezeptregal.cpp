/*
 * Builds six fixed articles in memory and hands them to the shelf writer, whose return value Bauen
 * passes on. Kraut makes an herb with a dose for each dosage form, while Grund makes an article
 * without a recipe, to which Bauen attaches one where the case needs it. The formula refers to the
 * herbs by the same id constants under which they were added, so ids and doses have to change
 * together.
 */
#include "Rezeptregal.h"

#include <Ordavin.Kern/Diagnose/Testregal.h>

namespace Ordavin::Test {

namespace {

using KAVIRON::Wiki::Contracts::Dto::ArticleDto;
using KAVIRON::Wiki::Contracts::Dto::RecipeDto;
using Kern::Diagnose::Testregal;
using Velmora::Core::Dezimal;

// Doses are written as text, so that a value such as "0.5" never passes through a binary
// floating-point number.
Dezimal D(const char* text) {
    return Dezimal::Parse(text);
}

/// A herb with a dose for each dosage form; drops are measured in millilitres.
ArticleDto Kraut(std::int64_t id, const char* titel, const char* pinyin, const char* latein,
                 const char* deutsch, const char* roh, const char* granulat, const char* tropfen) {
    auto artikel =
        Testregal::Arznei(id, titel, pinyin, "", latein, latein, deutsch,
                          {{"Rohdroge", D(roh)}, {"Granulat", D(granulat)}, {"Tropfen", D(tropfen)}});
    // Only the ingredients of the "Tropfen" variant are changed: for Gancao the 2 becomes 2 ml,
    // while the 6 and the 1 keep the unit that Arznei gave them. Variants and ingredients may be
    // null and are then passed over, but the recipe itself must be there.
    for (auto& variante : artikel.Recipe->Variants)
        if (variante && variante->Unit == "Tropfen")
            for (auto& zutat : variante->Ingredients)
                if (zutat)
                    zutat->Unit = "ml";
    return artikel;
}

// The number serves twice: 6001 gives the Id "rt6001" and the DokumentId 6001. Recipe stays unset
// for the caller to fill.
ArticleDto Grund(std::int64_t id, const char* art, const char* titel, const char* pinyin) {
    ArticleDto artikel;
    artikel.Id = "rt" + std::to_string(id);
    artikel.DokumentId = id;
    artikel.Kind = std::string(art);
    artikel.Title = std::string(titel);
    artikel.Names = Testregal::Namen({{"pinyin", pinyin}});
    return artikel;
}

} // namespace

std::string Rezeptregal::Bauen(const std::string& ordner, std::int32_t release) {
    std::vector<ArticleDto> artikel;
    artikel.push_back(Kraut(Gancao, "Glycyrrhizae radix (Gāncǎo)", "Gāncǎo", "Glycyrrhizae radix",
                            "Süßholzwurzel", "6", "1", "2"));
    auto ganoderma = Kraut(Ganoderma, "Ganoderma (Língzhī)", "Língzhī", "Ganoderma", "Glänzender Lackporling",
                           "10", "2", "3");
    ganoderma.IsCaution = true;
    ganoderma.CautionText = Vorsicht;
    artikel.push_back(std::move(ganoderma));
    // The mark without a text, as opposed to Ganoderma above, which has both.
    auto ganjiang = Kraut(Ganjiang, "Zingiberis rhizoma (Gānjiāng)", "Gānjiāng", "Zingiberis rhizoma",
                          "Getrockneter Ingwer", "3", "0.5", "1");
    ganjiang.IsCaution = true;
    artikel.push_back(std::move(ganjiang));

    auto formel = Grund(Formel, "Rezepturen", "Gān sān tāng", "Gān sān tāng");
    RecipeDto rezept;
    // Each variant repeats the herbs' own doses for its form, for example Ganoderma with 10, 2 and
    // 3.
    rezept.IsRecipeSource = true;
    rezept.Variants.emplace_back(Testregal::Variante("Rohdroge", {{"Gāncǎo", "P", Gancao, D("6")},
                                                                  {"Língzhī", "M", Ganoderma, D("10")},
                                                                  {"Gānjiāng", "A", Ganjiang, D("3")}}));
    rezept.Variants.emplace_back(Testregal::Variante("Granulat", {{"Gāncǎo", "P", Gancao, D("1")},
                                                                  {"Língzhī", "M", Ganoderma, D("2")},
                                                                  {"Gānjiāng", "A", Ganjiang, D("0.5")}}));
    rezept.Variants.emplace_back(Testregal::Variante("Tropfen", {{"Gāncǎo", "P", Gancao, D("2")},
                                                                 {"Língzhī", "M", Ganoderma, D("3")},
                                                                 {"Gānjiāng", "A", Ganjiang, D("1")}}));
    formel.Recipe = std::move(rezept);
    artikel.push_back(std::move(formel));

    // Added just as Grund leaves it, which makes it the formula without recipe data.
    artikel.push_back(Grund(OhneDaten, "Rezepturen", "Gān lù yǐn", "Gān lù yǐn"));

    auto fertig = Grund(Fertigarznei, "Fertigarzneien", "Gānmào wán", "Gānmào wán");
    // This recipe holds a package size of 100 "Pillen" and no variants.
    RecipeDto packung;
    packung.PackageSize = KAVIRON::Wiki::Contracts::Dto::PackageSizeDto{D("100"), std::string("Pillen")};
    fertig.Recipe = std::move(packung);
    artikel.push_back(std::move(fertig));

    return Testregal::Schreiben(ordner, "rezept-test", "Rezept-Testregal", release, artikel);
}

} // namespace Ordavin::Test
