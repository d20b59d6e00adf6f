/*
 * Tests the library bridge that turns wiki shelves into search hits, article views and
 * prescription lines. A generated shelf is adapted to hold the awkward cases, written to disk and
 * installed, and the answers are compared with text made from their lines. The read tests share
 * one started library; the others build their own, because they change its state. A library is
 * constructed, started and then given shelves, with a change event after its rebuilds, and once
 * disposed it shows nothing more. Since rebuilds and updates also run on background threads,
 * several tests wait with a deadline and guard what their handlers touch.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <RegalGenerator.h>
#include <Regaldienst.h>
#include <Velmora.Core/Cancellation.h>
#include <barrier>
#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace Ordavin::Kern::Bibliothek;
using Ordavin::Kern::Modell::Darreichungsform;
using Ordavin::Kern::Modell::Position;
using Ordavin::Kern::Modell::Rezeptart;
using Ordavin::Kern::Test::TemporaererOrdner;
using Velmora::Core::Dezimal;
namespace Dto = KAVIRON::Wiki::Contracts::Dto;
namespace Ids = TestRegale::Ids;

// The two added formulas continue the numbers of the generated ones, 2001 and 2002.
constexpr std::int64_t LeereRezeptur = 2003;
constexpr std::int64_t TropfenRezeptur = 2004;

// The reference points into the article list and is valid until that list grows. A missing number
// throws, so a changed generator shows up as an error and not as a silently skipped adaptation.
Dto::ArticleDto& ArtikelVon(TestRegale::Inhalt& inhalt, std::int64_t dokumentId) {
    for (auto& artikel : inhalt.Artikel)
        if (artikel.DokumentId == dokumentId)
            return artikel;
    throw std::out_of_range("kein solcher Artikel");
}

Dto::IngredientDto Zutat(std::optional<std::string> stoff, std::optional<std::int64_t> dokumentId,
                         std::optional<std::string> menge, std::optional<std::string> einheit,
                         double ordnung) {
    Dto::IngredientDto zutat;
    zutat.Substance = std::move(stoff);
    zutat.DokumentId = dokumentId;
    // The amount arrives as text and is parsed as a decimal, so `12.50` or `2.5` never passes
    // through a binary fraction. Without text the amount stays unset, which is different from 0.
    if (menge)
        zutat.Amount = Dezimal::Parse(*menge);
    zutat.Unit = std::move(einheit);
    zutat.Order = ordnung;
    return zutat;
}

Dto::RecipeVariantDto Variante(std::string einheit, std::vector<Dto::IngredientDto> zutaten) {
    Dto::RecipeVariantDto variante;
    variante.Unit = std::move(einheit);
    // The ingredients keep the sequence in which they are passed; their order number may say
    // something else, and the tests make use of that.
    for (auto& zutat : zutaten)
        variante.Ingredients.emplace_back(std::move(zutat));
    return variante;
}

/// The generated shelf with doses for the herb, a patent medicine with a package of 12.50 capsules, a
/// formula without recipe data and one whose only variants are the general one and granules.
std::filesystem::path Regal(const std::filesystem::path& ordner) {
    // The references taken below are used before the two copies are appended, because appending
    // can move the articles in memory.
    auto inhalt = TestRegale::Erzeugen();
    auto& renShen = ArtikelVon(inhalt, Ids::RenShen);
    renShen.Recipe.emplace();
    // Listed against their order: the dose is the first amount above 0 by order.
    renShen.Recipe->Variants.emplace_back(
        Variante("Rohdroge", {Zutat("Ren Shen", std::nullopt, "10", " g ", 2),
                              Zutat("Ren Shen", std::nullopt, "0", "g", 1)}));
    // Lower case and surrounding blanks are intended: the unit must still be recognised as
    // granules.
    renShen.Recipe->Variants.emplace_back(
        Variante(" granulat ", {Zutat("Ren Shen", std::nullopt, "3", "g", 0)}));
    ArtikelVon(inhalt, Ids::XiaoYaoWan).Recipe->PackageSize =
        Dto::PackageSizeDto{Dezimal::Parse("12.50"), "Kapseln"};
    // A caution without a text and one whose text is blank both have to lead to the general
    // warning sentence.
    ArtikelVon(inhalt, Ids::HuangQi).IsCaution = true;
    ArtikelVon(inhalt, Ids::BaiZhu).IsCaution = true;
    ArtikelVon(inhalt, Ids::BaiZhu).CautionText = "   ";

    // `auto` makes a copy here, so the changes below leave the original formula 2002 as it was.
    auto leer = ArtikelVon(inhalt, Ids::BuZhongYiQiTang);
    leer.DokumentId = LeereRezeptur;
    leer.Id = "art-2003";
    leer.Title = "Leere Rezeptur";
    // The copied names go first; otherwise the new article would still be shown and found under
    // those of the original.
    leer.Names = {};
    leer.Names.Values.Set("name:de", std::string("Leere Rezeptur"));
    // A variant exists but has no ingredients. That must count as an entry without recipe data.
    leer.Recipe->Variants = {Variante("Granulat", {})};
    inhalt.Artikel.push_back(leer);

    auto tropfen = ArtikelVon(inhalt, Ids::BuZhongYiQiTang);
    tropfen.DokumentId = TropfenRezeptur;
    tropfen.Id = "art-2004";
    tropfen.Title = "Tropfenrezeptur";
    tropfen.Names = {};
    tropfen.Names.Values.Set("name:de", std::string("Tropfenrezeptur"));
    // The general variant stands second, so it can be chosen for its unit and not for its place.
    // Its lines have the orders 1, 0 and 2 and come out as the nameless one, Dang Gui and
    // `Unbekannt`.
    tropfen.Recipe->Variants = {
        Variante("Granulat", {Zutat("Dang Gui", Ids::DangGui, "4", "g", 0)}),
        Variante("ohne", {Zutat("Dang Gui", Ids::DangGui, "2", "ml", 1),
                          Zutat("", std::nullopt, "1", "  ", 0), Zutat("Unbekannt", 999999, "-1", "g", 2)}),
    };
    inhalt.Artikel.push_back(tropfen);
    // The manifest has to follow the two additions: 11 generated articles plus 2 make the 13 that
    // the status test expects.
    inhalt.Manifest.ArticleCount = static_cast<std::int32_t>(inhalt.Artikel.size());

    std::filesystem::create_directories(ordner);
    const auto pfad = ordner / "test-regal-1.regal";
    TestRegale::Schreiben(inhalt, pfad.string());
    return pfad;
}

/// A line of an answer in one text: name, amount and unit, [role], {remark}, <formula>.
std::string Zeile(const Position& p) {
    // Parts without a value leave no gap. The article number comes last with a `#`, so a full line
    // reads `Ginseng Radix 9 g [Kaiser] <2001> #1001`.
    std::string text = p.Name;
    if (p.Menge)
        text += " " + p.Menge->ToString();
    if (p.Einheit)
        text += " " + *p.Einheit;
    if (p.Rolle)
        text += " [" + *p.Rolle + "]";
    if (p.Hinweis)
        text += " {" + *p.Hinweis + "}";
    if (p.AusRezeptur)
        text += " <" + std::to_string(*p.AusRezeptur) + ">";
    if (p.DokumentId)
        text += " #" + std::to_string(*p.DokumentId);
    return text;
}

std::vector<std::string> Zeilen(const Uebernahme& u) {
    std::vector<std::string> zeilen;
    for (const auto& p : u.Positionen)
        zeilen.push_back(Zeile(p));
    return zeilen;
}

BibliotheksOptionen Optionen(const std::filesystem::path& datenordner) {
    // The update settings stay empty, so a library with these options contacts no service.
    BibliotheksOptionen optionen;
    optionen.Datenordner = datenordner.string();
    return optionen;
}

/// One library over the shelf, started once for all tests that only read.
class WikiBibliothekLesen : public ::testing::Test {
protected:
    // Building, installing and indexing a shelf is costly, so it happens once. The tests of this
    // fixture must not install, dispose or otherwise change the library, or they would affect one
    // another.
    static void SetUpTestSuite() {
        ordner_ = new TemporaererOrdner();
        const auto datei = Regal(ordner_->Pfad() / "bau");
        bibliothek_ = new WikiBibliothek(Optionen(ordner_->Pfad() / "daten"));
        bibliothek_->Starten({});
        ASSERT_EQ(bibliothek_->RegalEinspielen(datei, {}), std::nullopt);
    }
    static void TearDownTestSuite() {
        // The library goes before the folder, because it works with files inside it.
        delete bibliothek_;
        delete ordner_;
    }

    static inline TemporaererOrdner* ordner_ = nullptr;
    static inline WikiBibliothek* bibliothek_ = nullptr;
};

TEST_F(WikiBibliothekLesen, DieUebernahmeFolgtArtUndDarreichungsform) {
    // One row is one question with its whole expected answer. Lines, formula name, kind of
    // prescription, notice and warnings are compared together, so a value that appears where none
    // belongs fails too.
    struct Fall {
        std::int64_t id;
        Darreichungsform form;
        bool mitPinyin;
        std::vector<std::string> zeilen;
        // The name of the formula the lines come from; empty for a single herb, a patent medicine,
        // an acupoint or a food.
        std::optional<std::string> rezeptur;
        Rezeptart rezeptart;
        // A notice explains a substituted variant or why nothing could be taken over. Cautions go
        // into the warnings instead.
        std::optional<std::string> hinweis;
        std::vector<std::string> warnungen;
    };
    const std::string kein = "Für diesen Eintrag gibt es keine Rezeptdaten.";
    const std::string RenShenName = "Ginseng Radix (Rén Shēn)";
    const std::string BaiZhuName = "Atractylodis macrocephalae Rhizoma (Bái Zhú)";
    const std::string GanCaoName = "Glycyrrhizae Radix (Gān Cǎo)";
    const std::string HuangQiName = "Astragali Radix (Huáng Qí)";
    const std::string DangGuiName = "Angelicae sinensis Radix (Dāng Guī)";
    // The rows follow the choice of the dose. Ren Shen as raw herb skips the amount 0 at order 1
    // and takes 10 at order 2. With an unknown form it gets the 3 g of the granules, while drops
    // give the name without a dose: a herb does not borrow the dose of another form. A formula
    // does borrow, first from its general variant and then from its first one, and says so in the
    // notice.
    const std::vector<Fall> faelle = {
        // A herb: its own dose of the form, the variant unit matched in any case and with blanks.
        {Ids::RenShen,
         Darreichungsform::Rohdroge,
         true,
         {RenShenName + " 10 g #1001"},
         {},
         Rezeptart::Arzneimittel,
         {},
         {}},
        {Ids::RenShen,
         Darreichungsform::Granulat,
         true,
         {RenShenName + " 3 g #1001"},
         {},
         Rezeptart::Arzneimittel,
         {},
         {}},
        {Ids::RenShen,
         Darreichungsform::Unbekannt,
         true,
         {RenShenName + " 3 g #1001"},
         {},
         Rezeptart::Arzneimittel,
         {},
         {}},
        {Ids::RenShen,
         Darreichungsform::Tropfen,
         true,
         {RenShenName + " #1001"},
         {},
         Rezeptart::Arzneimittel,
         {},
         {}},
        // A herb with a caution text warns with it.
        {Ids::GanCao,
         Darreichungsform::Granulat,
         true,
         {GanCaoName + " #1002"},
         {},
         Rezeptart::Arzneimittel,
         {},
         {GanCaoName + ": Nicht bei Bluthochdruck & Ödemen über längere Zeit geben."}},
        // A formula: its variant of the form, each line from the formula, cautions of the ingredients.
        {Ids::SiJunZiTang,
         Darreichungsform::Granulat,
         true,
         {RenShenName + " 9 g [Kaiser] <2001> #1001", BaiZhuName + " 9 g [Minister] <2001> #1005",
          "Fu Ling 9 g [Assistent] <2001>", GanCaoName + " 6 g [Bote] <2001> #1002"},
         "Vier-Edle-Abkochung (Sì Jūn Zǐ Tāng)",
         Rezeptart::Arzneimittel,
         {},
         {BaiZhuName + ": Vorsicht - in der Bibliothek mit „Cave“ gekennzeichnet.",
          GanCaoName + ": Nicht bei Bluthochdruck & Ödemen über längere Zeit geben."}},
        {Ids::SiJunZiTang,
         Darreichungsform::Rohdroge,
         true,
         {RenShenName + " 10 g [Kaiser] <2001> #1001", "Fu Ling 10 g [Assistent] <2001>"},
         "Vier-Edle-Abkochung (Sì Jūn Zǐ Tāng)",
         Rezeptart::Arzneimittel,
         {},
         {}},
        // No variant of the form and no general one: the first, with a notice naming it.
        {Ids::BuZhongYiQiTang,
         Darreichungsform::Rohdroge,
         true,
         {HuangQiName + " 15 g [Kaiser] <2002> #1004", RenShenName + " 9 g [Minister] <2002> #1001",
          DangGuiName + " 6 g [Assistent] <2002> #1003", "Chen Pi 6 g [Assistent] <2002>"},
         "Mitte-stärkende Abkochung (Bǔ Zhōng Yì Qì Tāng)",
         Rezeptart::Arzneimittel,
         "Für Rohdroge gibt es keine eigenen Angaben; übernommen sind die Angaben für Granulat.",
         {HuangQiName + ": Vorsicht - in der Bibliothek mit „Cave“ gekennzeichnet."}},
        // The general variant before the first; lines by order; a blank unit and a nameless line; an
        // ingredient the library lacks keeps its number and its amount of -1.
        {TropfenRezeptur,
         Darreichungsform::Tropfen,
         true,
         {"(ohne Namen) 1 <2004>", DangGuiName + " 2 ml <2004> #1003", "Unbekannt -1 g <2004> #999999"},
         "Tropfenrezeptur",
         Rezeptart::Arzneimittel,
         "Für Tropfen gibt es keine eigenen Angaben; übernommen sind die allgemeinen Angaben.",
         {}},
        // Without Pinyin the formula and its lines carry the names without their Pinyin part.
        {Ids::SiJunZiTang,
         Darreichungsform::Rohdroge,
         false,
         {"Ginseng Radix 10 g [Kaiser] <2001> #1001", "Fu Ling 10 g [Assistent] <2001>"},
         "Vier-Edle-Abkochung",
         Rezeptart::Arzneimittel,
         {},
         {}},
        // A patent medicine: one package, its size as the remark.
        {Ids::XiaoYaoWan,
         Darreichungsform::Rohdroge,
         true,
         {"Pillen des freien Wanderers (Xiāo Yáo Wán) 1 OP {12,5 Kapseln} #3001"},
         {},
         Rezeptart::Fertigarznei,
         {},
         {}},
        // Nothing to take over: the reason alone.
        {LeereRezeptur, Darreichungsform::Granulat, true, {}, {}, Rezeptart::Neutral, kein, {}},
        {Ids::Qi,
         Darreichungsform::Granulat,
         true,
         {},
         {},
         Rezeptart::Neutral,
         "Diese Art von Eintrag lässt sich nicht auf ein Rezept setzen.",
         {}},
        // An acupoint goes on as a line of its own, without a dose.
        {Ids::Lu7,
         Darreichungsform::Granulat,
         true,
         {"Lu7/P7 Unterbrochene Reihe (Liè Quē) #4001"},
         {},
         Rezeptart::Akupunktur,
         {},
         {}},
        {Ids::Hirse,
         Darreichungsform::Granulat,
         true,
         {"Panicum miliaceum (Xiǎo Mǐ) #5001"},
         {},
         Rezeptart::Diaet,
         {},
         {}},
    };
    for (const auto& fall : faelle) {
        // Names the row in a failure message, since the same check runs for all of them.
        SCOPED_TRACE(std::to_string(fall.id) + " in " + Velmora::Core::EnumName(fall.form));
        const auto antwort = bibliothek_->FuerRezept(fall.id, fall.form, fall.mitPinyin);
        ASSERT_TRUE(antwort.has_value());
        EXPECT_EQ(Zeilen(*antwort), fall.zeilen);
        // Reduces the optional formula to its optional name, so that a missing formula and a wrong
        // name are both caught by one comparison.
        EXPECT_EQ(antwort->Rezeptur ? std::optional(antwort->Rezeptur->Name) : std::nullopt, fall.rezeptur);
        if (antwort->Rezeptur) {
            EXPECT_EQ(antwort->Rezeptur->DokumentId, fall.id);
        }
        EXPECT_EQ(antwort->Rezeptart, fall.rezeptart);
        EXPECT_EQ(antwort->Hinweis, fall.hinweis);
        EXPECT_EQ(antwort->Warnungen, fall.warnungen);
    }
    // An unknown number gives no answer. An entry that exists but cannot be prescribed gives an
    // answer with a notice, as the rows above show.
    EXPECT_EQ(bibliothek_->FuerRezept(424242, Darreichungsform::Granulat, true), std::nullopt);
}

TEST_F(WikiBibliothekLesen, EinArtikelZeigtNamenDosenUndWarnungen) {
    const auto renShen = bibliothek_->Artikel(Ids::RenShen);
    ASSERT_TRUE(renShen.has_value());
    EXPECT_EQ(renShen->Titel, "Ginseng Radix (Rén Shēn)");
    EXPECT_EQ(renShen->Untertitel, "人参");
    EXPECT_EQ(renShen->Art, Artikelart::Arznei);
    EXPECT_EQ(renShen->Pinyin, "Rén Shēn");
    EXPECT_EQ(renShen->Latein, "Radix Ginseng") << "the pharmaceutical name before the Latin one";
    EXPECT_EQ(renShen->Deutsch, "Ginsengwurzel");
    EXPECT_EQ(renShen->Hanzi, "人参");
    EXPECT_TRUE(renShen->Wichtig);
    EXPECT_FALSE(renShen->Warnung);
    EXPECT_EQ(renShen->Warnhinweis, std::nullopt);
    // One dose per form, without the amount 0 and with the blanks around the unit removed. ` g `
    // becomes `g`.
    const std::vector<Dosis> dosen{{Darreichungsform::Rohdroge, Dezimal(10), "g"},
                                   {Darreichungsform::Granulat, Dezimal(3), "g"}};
    EXPECT_EQ(renShen->Dosen, dosen);
    EXPECT_EQ(renShen->Packung, std::nullopt);
    EXPECT_EQ(renShen->NichtAufsRezept, std::nullopt);

    const auto ganCao = bibliothek_->Artikel(Ids::GanCao);
    ASSERT_TRUE(ganCao.has_value());
    EXPECT_EQ(ganCao->Latein, "Glycyrrhizae Radix");
    EXPECT_TRUE(ganCao->Warnung);
    EXPECT_EQ(ganCao->Warnhinweis, "Nicht bei Bluthochdruck & Ödemen über längere Zeit geben.");
    // The generated herb has no recipe of its own; its amounts inside formulas are not taken for
    // doses.
    EXPECT_TRUE(ganCao->Dosen.empty());

    const auto baiZhu = bibliothek_->Artikel(Ids::BaiZhu);
    ASSERT_TRUE(baiZhu.has_value());
    EXPECT_TRUE(baiZhu->Warnung);
    EXPECT_EQ(baiZhu->Warnhinweis, std::nullopt) << "a caution text of blanks is none";
    EXPECT_EQ(baiZhu->Deutsch, std::nullopt);

    // The size 12.50 loses its trailing zero and gets a decimal comma for display.
    EXPECT_EQ(bibliothek_->Artikel(Ids::XiaoYaoWan)->Packung, "12,5 Kapseln");
    EXPECT_EQ(bibliothek_->Artikel(Ids::XiaoYaoWan)->Art, Artikelart::Fertigarznei);
    EXPECT_EQ(bibliothek_->Artikel(Ids::SiJunZiTang)->Art, Artikelart::Rezeptur);
    EXPECT_EQ(bibliothek_->Artikel(Ids::Lu7)->Art, Artikelart::Akupunkturpunkt);
    EXPECT_EQ(bibliothek_->Artikel(Ids::Qi)->Art, Artikelart::Sonstiges);
    // The article view gives the same reason as the prescription answer, so a caller can know it
    // before asking for the lines.
    EXPECT_EQ(bibliothek_->Artikel(Ids::Qi)->NichtAufsRezept,
              "Diese Art von Eintrag lässt sich nicht auf ein Rezept setzen.");
    EXPECT_EQ(bibliothek_->Artikel(LeereRezeptur)->NichtAufsRezept,
              "Für diesen Eintrag gibt es keine Rezeptdaten.");
    EXPECT_EQ(bibliothek_->Artikel(424242), std::nullopt);
}

TEST_F(WikiBibliothekLesen, DerStandNenntRegalAusgabeUndArtikelzahl) {
    const auto stand = bibliothek_->Stand();
    EXPECT_TRUE(stand.Geladen);
    // Loaded and not empty are two separate facts; a started library without a shelf is loaded and
    // empty.
    EXPECT_FALSE(stand.Leer());
    EXPECT_EQ(stand.Regale, std::vector<std::string>{"Testregal (Ausgabe 1)"});
    EXPECT_EQ(stand.Artikel, 13);
    EXPECT_TRUE(stand.GeladenAm.has_value());
    EXPECT_TRUE(stand.Probleme.empty());
}

TEST_F(WikiBibliothekLesen, DieSucheGibtJeArtikelEinenTrefferNurFuerArzneienRezepturenUndFertigarzneien) {
    // Blanks around the query are ignored, and `danggui` in one word finds the name written in
    // two.
    const auto dangGui = bibliothek_->Suchen("  danggui ", 20, {});
    ASSERT_FALSE(dangGui.empty());
    EXPECT_EQ(dangGui.front().DokumentId, Ids::DangGui);
    EXPECT_EQ(dangGui.front().Art, Artikelart::Arznei);
    EXPECT_EQ(bibliothek_->Suchen("当归", 20, {}).front().DokumentId, Ids::DangGui);

    const auto ginseng = bibliothek_->Suchen("ginseng", 20, {});
    // An article can match in several of its names. The insertion fails on a repeated number,
    // which shows that the matches were not merged into one hit.
    std::set<std::int64_t> ids;
    for (const auto& treffer : ginseng)
        EXPECT_TRUE(ids.insert(treffer.DokumentId).second) << "twice: " << treffer.DokumentId;
    // Ends the test when Ren Shen is missing, because the iterator found below is dereferenced
    // without a further check.
    ASSERT_TRUE(ids.contains(Ids::RenShen));
    const auto renShen = std::find_if(ginseng.begin(), ginseng.end(), [](const BibliotheksTreffer& t) {
        return t.DokumentId == Ids::RenShen;
    });
    EXPECT_TRUE(renShen->Wichtig);
    EXPECT_FALSE(renShen->Warnung);

    const auto ganCao = bibliothek_->Suchen("Gan Cao", 20, {});
    ASSERT_FALSE(ganCao.empty());
    EXPECT_EQ(ganCao.front().DokumentId, Ids::GanCao);
    EXPECT_TRUE(ganCao.front().Warnung);

    EXPECT_EQ(bibliothek_->Suchen("xiao yao", 20, {}).front().Art, Artikelart::Fertigarznei);
    // Acupoints, foods and terms are in the shelf but are kept out of this search. The first two
    // can still be taken over by their number.
    for (const auto* text : {"lie que", "Lu7", "Hirse", "Lebensenergie"})
        EXPECT_TRUE(bibliothek_->Suchen(text, 20, {}).empty()) << text;
    EXPECT_TRUE(bibliothek_->Suchen("   ", 20, {}).empty());
    // The second argument is the upper limit of hits.
    EXPECT_LE(bibliothek_->Suchen("radix", 2, {}).size(), 2U);

    // The stop is requested before the call, so the outcome does not depend on timing. Cancelling
    // is reported by an exception, not by an empty list that would look like no hits.
    std::stop_source abbruch;
    abbruch.request_stop();
    EXPECT_THROW(bibliothek_->Suchen("ginseng", 20, abbruch.get_token()), Velmora::Core::OperationCanceled);
}

TEST(WikiBibliothek, OhneDatenordnerIstDieKonstruktionEinArgumentfehler) {
    // The missing folder is reported on construction, before a start could try to create files.
    EXPECT_THROW(WikiBibliothek(BibliotheksOptionen{}), std::invalid_argument);
}

TEST(WikiBibliothek, VorDemStartIstNichtsGeladenUndNichtsZuFinden) {
    TemporaererOrdner ordner;
    // The inner block matters: the first library is destroyed before the second one opens the same
    // data folder.
    const auto datei = Regal(ordner.Pfad() / "bau");
    {
        // Installed before, but not loaded until the start.
        WikiBibliothek vorher(Optionen(ordner.Pfad() / "daten"));
        vorher.Starten({});
        ASSERT_EQ(vorher.RegalEinspielen(datei, {}), std::nullopt);
    }
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    EXPECT_EQ(bibliothek.Stand(), BibliotheksStand::NichtGeladen);
    // Not loaded is not the same as empty. Otherwise a window could claim that there are no
    // shelves while they are still waiting to be loaded.
    EXPECT_FALSE(bibliothek.Stand().Leer());
    EXPECT_TRUE(bibliothek.Suchen("ginseng", 20, {}).empty());
    EXPECT_EQ(bibliothek.Artikel(Ids::RenShen), std::nullopt);
    EXPECT_EQ(bibliothek.FuerRezept(Ids::RenShen, Darreichungsform::Granulat, true), std::nullopt);
    // No second installation takes place; the start finds the shelf that the earlier library left
    // in the data folder.
    bibliothek.Starten({});
    EXPECT_EQ(bibliothek.Suchen("ginseng", 20, {}).front().DokumentId, Ids::RenShen);
}

TEST(WikiBibliothek, AchtGleichzeitigeStartsLadenEinmalUndMeldenEinmalAmEnde) {
    TemporaererOrdner ordner;
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    // Atomic because the event is raised on whichever of the eight threads does the work.
    std::atomic<int> meldungen{0};
    bibliothek.Geaendert().Abonnieren([&] { ++meldungen; });

    constexpr int Anzahl = 8;
    // Holds the threads back until all eight have arrived, so that their starts really overlap.
    std::barrier start(Anzahl);
    std::vector<std::thread> starter;
    for (int i = 0; i < Anzahl; ++i)
        starter.emplace_back([&] {
            start.arrive_and_wait();
            bibliothek.Starten({});
        });
    // The joins make sure the start and its events are over before the counter is read.
    for (auto& t : starter)
        t.join();
    // One build and one end of the start; a second start would raise once more.
    EXPECT_EQ(meldungen.load(), 2);
    const auto stand = bibliothek.Stand();
    EXPECT_TRUE(stand.Geladen);
    EXPECT_TRUE(stand.Leer());
    EXPECT_EQ(stand.Artikel, 0);
    // A start after the finished one is a no-op and raises nothing.
    bibliothek.Starten({});
    EXPECT_EQ(meldungen.load(), 2);
}

TEST(WikiBibliothek, GeaendertKommtNachJedemNeubauUndAmEndeDesStartsAufDemArbeitendenFaden) {
    TemporaererOrdner ordner;
    const auto datei = Regal(ordner.Pfad() / "bau");
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    // The event arrives on two different threads, so the list of thread numbers is guarded by this
    // lock, also while the test reads it.
    std::mutex sperre;
    std::condition_variable neu;
    std::vector<std::thread::id> faeden;
    bibliothek.Geaendert().Abonnieren([&] {
        std::lock_guard halten(sperre);
        faeden.push_back(std::this_thread::get_id());
        neu.notify_all();
    });
    bibliothek.Starten({});
    {
        std::lock_guard halten(sperre);
        // Two entries with this thread's number: the build and the end of the start both report on
        // the calling thread.
        EXPECT_EQ(faeden, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    }

    // The install rebuilds here and, told by the store, once more in the background.
    ASSERT_EQ(bibliothek.RegalEinspielen(datei, {}), std::nullopt);
    std::unique_lock warten(sperre);
    // The wait releases the lock so that the handler can add its entry. Two events from the start
    // and two from the installation make four.
    ASSERT_TRUE(neu.wait_for(warten, 5s, [&] { return faeden.size() >= 4; }));
    // Of the two later events exactly one comes from this thread, the rebuild inside the call. The
    // other belongs to the background; their sequence is left open.
    EXPECT_EQ(std::count(faeden.begin() + 2, faeden.end(), std::this_thread::get_id()), 1);
    EXPECT_EQ(faeden.size(), 4U);
}

TEST(WikiBibliothek, EinEingespieltesRegalIstDanachDurchsuchbar) {
    TemporaererOrdner ordner;
    const auto datei = Regal(ordner.Pfad() / "bau");
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    bibliothek.Starten({});
    // Before the installation the same query finds nothing, so the hit below can come from the new
    // shelf alone.
    EXPECT_TRUE(bibliothek.Suchen("danggui", 20, {}).empty());

    ASSERT_EQ(bibliothek.RegalEinspielen(datei, {}), std::nullopt);
    // The installation copies the shelf and does not move it.
    EXPECT_TRUE(std::filesystem::exists(datei)) << "the user's file stays";
    const auto treffer = bibliothek.Suchen("danggui", 20, {});
    ASSERT_FALSE(treffer.empty());
    EXPECT_EQ(treffer.front().DokumentId, Ids::DangGui);
    const auto uebernahme = bibliothek.FuerRezept(Ids::SiJunZiTang, Darreichungsform::Rohdroge, true);
    ASSERT_TRUE(uebernahme.has_value());
    // The raw-herb variant has two ingredients and the granule variant four, so the count also
    // proves that the right one was chosen.
    EXPECT_EQ(uebernahme->Positionen.size(), 2U);
    EXPECT_EQ(bibliothek.Stand().Regale, std::vector<std::string>{"Testregal (Ausgabe 1)"});
}

TEST(WikiBibliothek, DasBeispielregalGibtDenEinzelkraeuternMengeUndEinheit) {
    TemporaererOrdner ordner;
    auto inhalt = TestRegale::Erzeugen();
    // Adds doses to the generated herbs, which otherwise have none. Amounts and units are then
    // checked for three forms.
    TestRegale::EinzeldosenGeben(inhalt);
    std::filesystem::create_directories(ordner.Pfad() / "bau");
    const auto datei = ordner.Pfad() / "bau" / "test-regal-1.regal";
    TestRegale::Schreiben(inhalt, datei.string());
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    bibliothek.Starten({});
    ASSERT_EQ(bibliothek.RegalEinspielen(datei, {}), std::nullopt);
    const struct {
        std::int64_t id;
        Darreichungsform form;
        const char* zeile;
    } faelle[] = {{Ids::GanCao, Darreichungsform::Granulat, "Glycyrrhizae Radix 1 g #1002"},
                  {Ids::GanCao, Darreichungsform::Rohdroge, "Glycyrrhizae Radix 6 g #1002"},
                  {Ids::HuangQi, Darreichungsform::Granulat, "Astragali Radix 2.5 g #1004"},
                  {Ids::DangGui, Darreichungsform::Tropfen, "Angelicae sinensis Radix 2 ml #1003"},
                  {Ids::RenShen, Darreichungsform::Rohdroge, "Ginseng Radix 9 g #1001"}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.zeile);
        // Without Pinyin the names end before the bracket, as in `Astragali Radix`.
        const auto uebernahme = bibliothek.FuerRezept(fall.id, fall.form, false);
        ASSERT_TRUE(uebernahme.has_value());
        ASSERT_EQ(uebernahme->Positionen.size(), 1U);
        // The line uses the plain decimal text with a point, `2.5`, unlike the package size with
        // its comma.
        EXPECT_EQ(Zeile(uebernahme->Positionen[0]), fall.zeile);
    }
}

TEST(WikiBibliothek, EineDateiDieKeinRegalIstWirdMitDerMeldungDesLesersAbgewiesen) {
    TemporaererOrdner ordner;
    const auto datei = Regal(ordner.Pfad() / "bau");
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    bibliothek.Starten({});
    ASSERT_EQ(bibliothek.RegalEinspielen(datei, {}), std::nullopt);
    // The state before the failed attempts. Shelves and article count are compared with it later;
    // the load time is left out because a background rebuild may still follow the first
    // installation.
    const auto vorher = bibliothek.Stand();

    const auto keinRegal = ordner.Pfad() / "notizen.txt";
    std::ofstream(keinRegal) << "Dies ist kein Regal.";
    // A file that is no shelf gives a message and no exception, so the caller can show it as it
    // is.
    const auto meldung = bibliothek.RegalEinspielen(keinRegal, {});
    ASSERT_TRUE(meldung.has_value());
    EXPECT_TRUE(meldung->starts_with("Das Regal ließ sich nicht einspielen: ")) << *meldung;
    // The text must be longer than its fixed beginning, which means that the reason of the failure
    // was appended.
    EXPECT_GT(meldung->size(), std::string_view("Das Regal ließ sich nicht einspielen: ").size());
    EXPECT_EQ(bibliothek.Stand().Regale, vorher.Regale);
    EXPECT_EQ(bibliothek.Stand().Artikel, vorher.Artikel);

    // A missing file takes the same path as an unreadable one.
    const auto fehlt = bibliothek.RegalEinspielen(ordner.Pfad() / "fehlt.regal", {});
    ASSERT_TRUE(fehlt.has_value());
    EXPECT_TRUE(fehlt->starts_with("Das Regal ließ sich nicht einspielen: ")) << *fehlt;

    std::stop_source abbruch;
    abbruch.request_stop();
    // The shelf itself is good here, so the exception comes from the stop request alone and is not
    // turned into a message.
    EXPECT_THROW(bibliothek.RegalEinspielen(datei, abbruch.get_token()), Velmora::Core::OperationCanceled);
}

TEST(WikiBibliothek, SchliessenAusDerMeldungEinesNeubausImHintergrundHaengtNicht) {
    TemporaererOrdner ordner;
    const auto datei = Regal(ordner.Pfad() / "bau");
    auto bibliothek = std::make_shared<WikiBibliothek>(Optionen(ordner.Pfad() / "daten"));
    bibliothek->Starten({});
    // Remembered so that the handler can tell the rebuild inside the call from the one in the
    // background.
    const auto testfaden = std::this_thread::get_id();
    std::promise<void> geschlossen;
    std::atomic<bool> einmal{false};
    // The store's news of the install rebuilds the library on a thread of its own; its handler closes.
    bibliothek->Geaendert().Abonnieren([&] {
        // Events on the test's own thread are passed over, since the case in question is closing
        // from the background build. The exchange lets one event through: fulfilling the promise
        // twice would throw.
        if (std::this_thread::get_id() == testfaden || einmal.exchange(true))
            return;
        // Closes the library from within its own event. If closing waited for the build that is
        // raising this event, both would wait for each other without end.
        bibliothek->Dispose();
        geschlossen.set_value();
    });
    ASSERT_EQ(bibliothek->RegalEinspielen(datei, {}), std::nullopt);
    auto fertig = geschlossen.get_future();
    // The long deadline turns such a standstill into a failed test; it is not a time the closing
    // is expected to need.
    ASSERT_EQ(fertig.wait_for(60s), std::future_status::ready) << "closing inside the build's handler hangs";
    // The closing goes on beside the build; whatever the build still publishes, the closed library shows
    // no shelf from the moment it is closed.
    EXPECT_TRUE(bibliothek->Stand().Regale.empty()) << "closed, the library shows no shelf";
    EXPECT_EQ(bibliothek->Stand(), BibliotheksStand::NichtGeladen);
}

TEST(WikiBibliothek, NachDemSchliessenLaedtUndInstalliertSieNichtsMehr) {
    TemporaererOrdner ordner;
    const auto datei = Regal(ordner.Pfad() / "bau");
    WikiBibliothek bibliothek(Optionen(ordner.Pfad() / "daten"));
    std::atomic<int> meldungen{0};
    bibliothek.Geaendert().Abonnieren([&] { ++meldungen; });
    bibliothek.Dispose();
    // Closing twice is allowed and has no further effect.
    bibliothek.Dispose();
    bibliothek.Starten({});
    // The start after closing raises no event, so neither a build nor the end of a start took
    // place.
    EXPECT_EQ(meldungen.load(), 0);
    EXPECT_EQ(bibliothek.Stand(), BibliotheksStand::NichtGeladen);
    const auto meldung = bibliothek.RegalEinspielen(datei, {});
    ASSERT_TRUE(meldung.has_value());
    EXPECT_TRUE(meldung->starts_with("Das Regal ließ sich nicht einspielen: ")) << *meldung;
    // The refusal comes before the store is touched: there is no list of installed shelves on
    // disk.
    EXPECT_FALSE(std::filesystem::exists(ordner.Pfad() / "daten" / "regale" / "installed.json"));
}

TEST(WikiBibliothek, SchliessenWaehrendDesStartsEndetBeidesOhneHaengen) {
    TemporaererOrdner ordner;
    const auto datei = Regal(ordner.Pfad() / "bau");
    {
        WikiBibliothek vorher(Optionen(ordner.Pfad() / "daten"));
        // Installing works without a start as well. The shelf gives the starts below something to
        // load, which makes the overlap with closing longer.
        ASSERT_EQ(vorher.RegalEinspielen(datei, {}), std::nullopt);
    }
    for (int runde = 0; runde < 5; ++runde) {
        // The two tasks hold the library through their own shared pointers, so it outlives
        // whichever of them ends last.
        auto bibliothek = std::make_shared<WikiBibliothek>(Optionen(ordner.Pfad() / "daten"));
        auto start = std::async(std::launch::async, [bibliothek] { bibliothek->Starten({}); });
        // Delays of 0, 2, 4, 6 and 8 ms let the closing meet the start at different stages.
        std::this_thread::sleep_for(std::chrono::milliseconds(runde * 2));
        auto schliessen = std::async(std::launch::async, [bibliothek] { bibliothek->Dispose(); });
        ASSERT_EQ(start.wait_for(5s), std::future_status::ready);
        ASSERT_EQ(schliessen.wait_for(5s), std::future_status::ready);
        // Fetching the results rethrows what a task may have thrown, so an exception also fails
        // the test.
        start.get();
        schliessen.get();
    }
}

} // namespace

TEST(WikiBibliothek, NeueOptionenHabenIhreVorgabenUndKeineAktualisierung) {
    BibliotheksOptionen optionen;
    optionen.Datenordner = "/daten";
    EXPECT_EQ(optionen.Sprache, "de");
    // An empty profile and empty update settings are valid; without the latter there is no
    // updater.
    EXPECT_EQ(optionen.Profil, std::nullopt);
    EXPECT_EQ(optionen.Aktualisierung, std::nullopt);
    EXPECT_EQ(optionen.ErstePruefungNach, 1min);
    // Empty optional values print as nothing after the equals sign, and one minute prints as
    // `00:01:00`.
    EXPECT_EQ(Velmora::Core::ToPrintable(optionen),
              "BibliotheksOptionen { Datenordner = /daten, Sprache = de, Profil = , Aktualisierung = , "
              "ErstePruefungNach = 00:01:00 }");
    const AktualisierungsOptionen aktualisierung;
    EXPECT_EQ(aktualisierung.Pruefabstand, 12h);
    EXPECT_EQ(aktualisierung.AbfrageFrist, 60s);
    EXPECT_EQ(aktualisierung.DownloadFrist, 1h);
    // A build without the library service's address switches no updater on.
    EXPECT_EQ(AktualisierungAusDemBau(), std::nullopt);
}

// A bridge with update settings fetches a signed release from the library service in the background once
// its library has loaded, and the library shows it; closing the bridge stops the updater. Without update
// settings nothing is ever asked.
TEST(WikiBibliothek, MitAktualisierungKommenNeueRegaleImHintergrundUndOhneWirdNichtsGefragt) {
    TemporaererOrdner ordner;
    TestRegale::Regaldienst dienst(ordner.Pfad() / "angebote");
    TestRegale::Optionen regal;
    regal.Code = "tcm-test";
    // Edition 2 returns in the offer, in the path of the download and in the title `Testregal
    // (Ausgabe 2)`.
    regal.Nummer = 2;
    const auto datei = (ordner.Pfad() / "bau" / "tcm-test-2.regal").string();
    std::filesystem::create_directories(ordner.Pfad() / "bau");
    TestRegale::Schreiben(TestRegale::Erzeugen(regal), datei);
    std::ifstream lesen(datei, std::ios::binary);
    // The extra brackets around the first iterator are needed; without them the line could be read
    // as the declaration of a function.
    const std::string inhalt((std::istreambuf_iterator<char>(lesen)), std::istreambuf_iterator<char>());
    // The offer carries the bytes of the shelf, so the service can sign and deliver exactly what
    // was written.
    dienst.Answer({dienst.Offer("tcm-test", 2, inhalt)});

    {
        auto optionen = Optionen(ordner.Pfad() / "ohne");
        // The first check would be due after 10 ms. Waiting 200 ms gives it ample time to happen
        // if the delay alone were enough to start an updater.
        optionen.ErstePruefungNach = 10ms;
        WikiBibliothek ohne(optionen);
        ohne.Starten({});
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(ohne.Stand().Leer());
    }
    EXPECT_TRUE(dienst.server.Anfragen().empty());

    auto optionen = Optionen(ordner.Pfad() / "daten");
    optionen.ErstePruefungNach = 50ms;
    AktualisierungsOptionen aktualisierung;
    aktualisierung.WikiAdresse = dienst.server.Basis();
    // The library must know the service's key to accept the signed shelf.
    aktualisierung.Schluessel = {dienst.Schluessel()};
    optionen.Aktualisierung = aktualisierung;
    WikiBibliothek bibliothek(optionen);
    EXPECT_TRUE(dienst.server.Anfragen().empty()) << "nothing is asked before the start";
    bibliothek.Starten({});
    // A monotonic clock, so that a change of the system time cannot shorten or extend the wait of
    // at most 10 seconds.
    const auto frist = std::chrono::steady_clock::now() + 10s;
    while (bibliothek.Stand().Regale.empty() && std::chrono::steady_clock::now() < frist)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(bibliothek.Stand().Regale, std::vector<std::string>{"Testregal (Ausgabe 2)"});
    ASSERT_FALSE(bibliothek.Suchen("ginseng", 20, {}).empty());
    EXPECT_EQ(bibliothek.Suchen("ginseng", 20, {}).front().DokumentId, Ids::RenShen);
    const auto anfragen = dienst.server.Anfragen();
    // One question for updates and one download, in this sequence. More requests would mean that
    // the updater repeats itself before its regular interval of 12 hours.
    ASSERT_EQ(anfragen.size(), 2u);
    EXPECT_EQ(anfragen[0].pfad, TestRegale::Regaldienst::UpdatesPath);
    EXPECT_EQ(anfragen[0].methode, "POST");
    EXPECT_EQ(anfragen[1].pfad, "/dateien/tcm-test-2.regal");

    // Closed, the bridge stops the updater and waits for it; nothing more is asked.
    bibliothek.Dispose();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(dienst.server.Anfragen().size(), 2u);
}
