/*
 * Checks how a wiki article becomes a recipe draft: which variant supplies the data, which
 * positions and dose come out, and which German notice explains a gap. The helpers assemble
 * articles in memory, and Bauen sends them through Build with the fixture's resolver and target
 * lookup, while the selection rules are also tested directly through the builder's static
 * functions. A form number runs through all of it: 0 is Rohdroge, 1 Granulat and 2 Tropfen, and a
 * variant belongs to a form through its Unit text.
 */
#include <KAVIRON.Wiki.Client.Core/Recipes/RecipeDraftBuilder.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <gtest/gtest.h>

namespace {

using namespace KAVIRON::Wiki::Client::Core::Recipes;
using namespace KAVIRON::Wiki::Contracts;
using Velmora::Core::Dezimal;

// Without menge the Amount stays unset, which is a different input from an amount of "0"; the dose
// test needs both.
Dto::IngredientDto Zutat(std::optional<std::string> menge, std::optional<std::string> einheit = "g") {
    Dto::IngredientDto zutat;
    zutat.Substance = "Fu Ling";
    if (menge)
        zutat.Amount = Dezimal::Parse(*menge);
    zutat.Unit = std::move(einheit);
    return zutat;
}

// Here einheit names the form the variant is for, such as "Granulat", not a unit of measure like
// the "g" of an ingredient. Entries of zutaten may be null.
Dto::RecipeVariantDto Variante(std::optional<std::string> einheit,
                               std::vector<std::optional<Dto::IngredientDto>> zutaten) {
    Dto::RecipeVariantDto variante;
    variante.Unit = std::move(einheit);
    variante.Ingredients = std::move(zutaten);
    return variante;
}

class RecipeDraftBuilderTest : public ::testing::Test {
protected:
    // The recipe type is passed apart from the article's Kind and nothing here checks that they
    // fit, so a test must choose a matching pair, such as "Fertigarzneien" with "patent".
    RecipeDraft Bauen(const Dto::ArticleDto& artikel, std::optional<std::string> typ, int form) const {
        RecipeSelection auswahl;
        auswahl.DokumentId = artikel.DokumentId;
        auswahl.RecipeType = std::move(typ);
        auswahl.Article = artikel;
        return RecipeDraftBuilder::Build(auswahl, form, true, &resolver_, keinZiel_, "", "de");
    }

    static Dto::ArticleDto Artikel(const char* art, Dto::RecipeDto rezept) {
        Dto::ArticleDto artikel;
        artikel.DokumentId = 77;
        artikel.Kind = art;
        // The stray blanks are deliberate: drafts are expected to show "Mein Eintrag", trimmed and
        // with inner runs reduced to one blank.
        artikel.Title = "  Mein   Eintrag ";
        artikel.Recipe = std::move(rezept);
        return artikel;
    }

    Settings::WikiCatalog katalog_ = Settings::WikiCatalogDefaults::Create();
    // Built from katalog_, so it must stay declared after it; members are initialised in
    // declaration order.
    Names::NameResolver resolver_{katalog_};
    // Finds no target for any id, yet is a callable and so passes the check that an empty lookup
    // fails.
    RecipeDraftBuilder::TargetLookup keinZiel_ = [](std::int64_t) { return std::nullopt; };
};

// Each call leaves out just one argument, so the exception text, which is the parameter's name,
// shows which check fired.
TEST_F(RecipeDraftBuilderTest, OhneResolverOderZielsucheIstDerAufrufEinArgumentfehler) {
    RecipeSelection auswahl;
    try {
        RecipeDraftBuilder::Build(auswahl, 1, true, nullptr, keinZiel_, "", "de");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "resolver");
    }
    try {
        RecipeDraftBuilder::Build(auswahl, 1, true, &resolver_, {}, "", "de");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "targetOf");
    }
}

TEST_F(RecipeDraftBuilderTest, DieVarianteDerFormSonstDieAllgemeineSonstDieErste) {
    // einheit and hinweis are the expected results; a null einheit means that no variant is
    // chosen, a null hinweis that the form's own variant was found.
    struct Fall {
        std::vector<std::optional<Dto::RecipeVariantDto>> varianten;
        int form;
        std::optional<std::string> einheit;
        std::optional<std::string> hinweis;
    };
    const auto mit = [](const char* einheit) { return Variante(einheit, {Zutat("1")}); };
    // For form 2, "Ohne" wins over the earlier "Granulat" because general data comes before the
    // first variant. A blank unit counts as general too. "granulat " matches form 1 despite its
    // case and trailing blank, and its unit comes back unchanged.
    const std::vector<Fall> faelle = {
        {{mit("Granulat"), mit("Ohne")},
         2,
         "Ohne",
         "Für Tropfen gibt es keine eigenen Angaben; übernommen sind die allgemeinen Angaben."},
        {{mit("Rohdroge")},
         1,
         "Rohdroge",
         "Für Granulat gibt es keine eigenen Angaben; übernommen sind die Angaben für Rohdroge."},
        {{mit("Rohdroge"), mit("granulat ")}, 1, "granulat ", std::nullopt},
        {{mit(" "), mit("Tropfen")},
         0,
         " ",
         "Für Rohdroge gibt es keine eigenen Angaben; übernommen sind die allgemeinen Angaben."},
        // A variant without ingredients is no candidate, also for its own form.
        {{std::nullopt, Variante("Granulat", {std::nullopt}), mit("Tropfen")},
         1,
         "Tropfen",
         "Für Granulat gibt es keine eigenen Angaben; übernommen sind die Angaben für Tropfen."},
        {{std::nullopt, Variante("Granulat", {std::nullopt}), Variante("Ohne", {})},
         1,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& fall : faelle) {
        Dto::RecipeDto rezept;
        rezept.Variants = fall.varianten;
        const auto wahl = RecipeDraftBuilder::Variant(rezept, fall.form);
        EXPECT_EQ(wahl.Variant ? wahl.Variant->Unit : std::nullopt, fall.einheit);
        EXPECT_EQ(wahl.Notice, fall.hinweis);
    }
}

TEST_F(RecipeDraftBuilderTest, EineRezepturOhneZutatenGibtKeineZeilenUndSagtWarum) {
    Dto::RecipeDto rezept;
    // Three ways to have no ingredients: a null variant, a list holding only a null entry, and an
    // empty list.
    rezept.Variants = {std::nullopt, Variante("Granulat", {std::nullopt}), Variante("Ohne", {})};
    const auto artikel = Artikel("Rezepturen", rezept);
    EXPECT_EQ(RecipeDraftBuilder::WhyNot(artikel, "formula"),
              "Für diesen Eintrag gibt es keine Rezeptdaten.");
    const auto entwurf = Bauen(artikel, "formula", 1);
    EXPECT_TRUE(entwurf.Positions.empty());
    EXPECT_EQ(entwurf.Variant, std::nullopt);
    EXPECT_EQ(entwurf.Notice, "Für diesen Eintrag gibt es keine Rezeptdaten.");
    EXPECT_EQ(entwurf.SourceName, "Mein Eintrag");
    // The missing recipe type is reported before the missing data, although this article lacks
    // both.
    EXPECT_EQ(RecipeDraftBuilder::WhyNot(artikel, std::nullopt),
              "Diese Art von Eintrag lässt sich nicht auf ein Rezept setzen.");
    EXPECT_EQ(RecipeDraftBuilder::WhyNot(artikel, "herb"), std::nullopt) << "a herb goes on without data";
}

TEST_F(RecipeDraftBuilderTest, EineFertigarzneiOhnePackungsgroesseHatKeinenHinweisAberEineMeldung) {
    const auto ohne = Bauen(Artikel("Fertigarzneien", {}), "patent", 1);
    ASSERT_EQ(ohne.Positions.size(), 1U);
    EXPECT_EQ(ohne.Positions[0],
              (RecipeDraftPosition{77, "Mein Eintrag", Dezimal(1), "OP", std::nullopt, std::nullopt}));
    EXPECT_EQ(ohne.Notice, "Der Packungsinhalt fehlt in den Rezeptdaten.");

    Dto::RecipeDto rezept;
    // 2.005 lies exactly halfway between two cents and must round up to 2,01; rounding to even, or
    // a binary double slightly below 2.005, would give 2,00.
    rezept.PackageSize = Dto::PackageSizeDto{Dezimal::Parse("2.005"), std::nullopt};
    const auto mit = Bauen(Artikel("Fertigarzneien", rezept), "patent", 1);
    EXPECT_EQ(mit.Positions[0].Notes, "2,01") << "two decimals, rounded, no blank without unit";
    EXPECT_EQ(mit.Notice, std::nullopt);
}

// Missing, zero and negative amounts all count as no dose. The herb still gets its position, but
// the "g" of the ingredients is dropped along with the amount.
TEST_F(RecipeDraftBuilderTest, EineArzneiOhneMengeInIhrerVarianteHatKeineDosis) {
    Dto::RecipeDto rezept;
    rezept.Variants = {Variante("Granulat", {Zutat(std::nullopt), Zutat("0"), Zutat("-2")})};
    const auto entwurf = Bauen(Artikel("Arzneien", rezept), "herb", 1);
    ASSERT_EQ(entwurf.Positions.size(), 1U);
    EXPECT_EQ(entwurf.Positions[0].Amount, std::nullopt);
    EXPECT_EQ(entwurf.Positions[0].Unit, std::nullopt);
    EXPECT_EQ(entwurf.Variant, std::nullopt);
    EXPECT_EQ(RecipeDraftBuilder::OwnDose(rezept, 1), std::nullopt);

    // The first Granulat variant has ingredients, so it remains the one for form 1 and the 5 g
    // behind it are not reached.
    rezept.Variants.push_back(Variante("Granulat", {Zutat("5")}));
    EXPECT_EQ(RecipeDraftBuilder::OwnDose(rezept, 1), std::nullopt)
        << "only the first variant of the form counts";
}

TEST_F(RecipeDraftBuilderTest, DerRezepttypKommtVonDerErstenArtMitDemSchluessel) {
    EXPECT_EQ(RecipeDraftBuilder::RecipeTypeOf(katalog_, std::string("Rezepturen")), "formula");
    EXPECT_EQ(RecipeDraftBuilder::RecipeTypeOf(katalog_, std::string("Freitext")), std::nullopt);
    // Kind keys are compared with case, unlike the units of variants.
    EXPECT_EQ(RecipeDraftBuilder::RecipeTypeOf(katalog_, std::string("rezepturen")), std::nullopt);
    EXPECT_EQ(RecipeDraftBuilder::RecipeTypeOf(katalog_, std::nullopt), std::nullopt);

    // Changes go to a copy, so the fixture's catalog stays as it was. With the new kind in front,
    // two kinds share the key "Rezepturen", and the search must not go on to the second one, which
    // would give "formula".
    auto eigener = katalog_;
    Settings::ArticleKindDefinition fremd;
    fremd.Key = "Rezepturen";
    fremd.RecipeType = "potion";
    eigener.ArticleKinds->insert(eigener.ArticleKinds->begin(), fremd);
    EXPECT_EQ(RecipeDraftBuilder::RecipeTypeOf(eigener, std::string("Rezepturen")), std::nullopt)
        << "the first kind with the key decides, also with a type that is not known";
    // A catalog without a list of kinds gives no type instead of throwing.
    eigener.ArticleKinds.reset();
    EXPECT_EQ(RecipeDraftBuilder::RecipeTypeOf(eigener, std::string("Rezepturen")), std::nullopt);

    EXPECT_EQ(RecipeDraftBuilder::UnitOf(0), "Rohdroge");
    EXPECT_EQ(RecipeDraftBuilder::UnitOf(1), "Granulat");
    EXPECT_EQ(RecipeDraftBuilder::UnitOf(2), "Tropfen");
    // A number outside the known forms falls back to Rohdroge, the same as 0.
    EXPECT_EQ(RecipeDraftBuilder::UnitOf(7), "Rohdroge");
}

} // namespace
