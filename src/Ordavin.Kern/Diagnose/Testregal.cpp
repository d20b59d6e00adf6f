/*
 * Builds a small library shelf with fixed content and writes it to a file. Artikel assembles the
 * articles with Arznei, Variante and Namen; Schreiben wraps the articles it is given in one book,
 * a manifest and a changelog and hands them to a RegalWriter in the order book, articles,
 * completion, close. Ingredients refer to articles by document number, and book entries refer to
 * them by the id text made from that number, so a number may occur only once in a shelf.
 */
#include "Testregal.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalFormat.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalWriter.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchDocumentContext.h>
#include <KAVIRON.Wiki.Contracts/Names/NameText.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <chrono>
#include <filesystem>

namespace Ordavin::Kern::Diagnose {
namespace {

using namespace KAVIRON::Wiki::Contracts;
using KAVIRON::Wiki::Client::Core::Regale::RegalFormat;
using KAVIRON::Wiki::Client::Core::Regale::RegalWriter;
using Velmora::Core::Dezimal;

constexpr std::string_view Code = "ordavin-test";

// A fixed instant, 8 December 2026 at 10:00 UTC, instead of the clock, so manifest and changelog
// carry the same time on every run. The sum counts in hours and is cast to the tick unit that
// DateTime::Utc is given.
DateTime Erstellt() {
    using namespace std::chrono;
    return DateTime::Utc(time_point_cast<Ticks>(sys_days{2026y / 12 / 8} + 10h));
}

// Fills what all kinds of article share. The id is derived from the number, 2001 giving "id2001",
// and Buch copies it into the entry that points to the article.
Dto::ArticleDto Grundartikel(std::int64_t dokumentId, std::string_view art, std::string_view titel,
                             Names::NameSet namen) {
    Dto::ArticleDto artikel;
    artikel.Id = "id" + std::to_string(dokumentId);
    artikel.DokumentId = dokumentId;
    artikel.Kind = std::string(art);
    artikel.Title = std::string(titel);
    artikel.Names = std::move(namen);
    return artikel;
}

// Makes one entry per article in the order of the vector, counting from 0: article 1001 in first
// place becomes entry "e1001" with ArticleId "id1001" and SortOrder 0. The book's own id and title
// are the same whatever articles come in.
Dto::BookDto Buch(const std::vector<Dto::ArticleDto>& artikel) {
    Dto::BookDto buch;
    buch.Id = "b-test";
    buch.Title = "Materia Medica (Test)";
    std::int32_t position = 0;
    for (const auto& a : artikel) {
        Dto::BookEntryDto eintrag;
        eintrag.ListId = "e" + std::to_string(a.DokumentId);
        eintrag.ArticleId = a.Id;
        eintrag.SortOrder = position++;
        buch.Entries.emplace_back(std::move(eintrag));
    }
    return buch;
}

} // namespace

// Pairs take effect one after another, so a blank text also takes back a key that an earlier pair
// in the same list has set.
Names::NameSet Testregal::Namen(const std::vector<std::pair<std::string_view, std::string_view>>& namen) {
    Names::NameSet set;
    for (const auto& [schluessel, text] : namen) {
        // The display form only decides whether the text counts as empty; what is stored is the
        // text as given.
        if (!Names::NameText::Display(text).empty()) {
            set.Values.Set(std::string(schluessel), std::string(text));
            continue;
        }
        // Removal copies all other entries into a new map. It replaces the old one only after the
        // loop, which is still reading from it.
        TextMap<std::optional<std::string>> ohne;
        for (const auto& [k, v] : set.Values)
            if (k != schluessel)
                ohne.Set(k, v);
        set.Values = std::move(ohne);
    }
    return set;
}

// The herb is the sole ingredient of each variant and is linked to its own article number: doses
// of 9 for Rohdroge and 1.5 for Granulat give two variants of 9 g and 1.5 g. With no doses the
// article still gets a recipe, but one without variants.
Dto::ArticleDto Testregal::Arznei(std::int64_t dokumentId, std::string_view titel, std::string_view pinyin,
                                  std::string_view hanzi, std::string_view latein,
                                  std::string_view pharmLatein, std::string_view deutsch,
                                  const std::vector<Dosis>& dosen) {
    auto artikel = Grundartikel(dokumentId, "Arzneien", titel,
                                Namen({{"pinyin", pinyin},
                                       {"hanzi", hanzi},
                                       {"lat", latein},
                                       {"lat_pharm", pharmLatein},
                                       {"name:de", deutsch}}));
    Dto::RecipeDto rezept;
    for (const auto& [form, menge] : dosen) {
        Dto::IngredientDto zutat;
        zutat.Substance = std::string(pinyin);
        zutat.DokumentId = dokumentId;
        zutat.Amount = menge;
        zutat.Unit = "g";
        Dto::RecipeVariantDto variante;
        // Unit means two things here: on the variant it holds the dosage form, on the ingredient
        // the measure of the amount.
        variante.Unit = std::string(form);
        variante.Ingredients.emplace_back(std::move(zutat));
        rezept.Variants.emplace_back(std::move(variante));
    }
    artikel.Recipe = std::move(rezept);
    return artikel;
}

Dto::RecipeVariantDto Testregal::Variante(std::string_view darreichungsform,
                                          const std::vector<Zutat>& zutaten) {
    Dto::RecipeVariantDto variante;
    variante.Unit = std::string(darreichungsform);
    double ordnung = 0;
    for (const auto& [stoff, rolle, dokumentId, menge] : zutaten) {
        Dto::IngredientDto zutat;
        zutat.Substance = std::string(stoff);
        zutat.Role = rolle ? std::optional<std::string>(*rolle) : std::nullopt;
        zutat.DokumentId = dokumentId;
        zutat.Amount = menge;
        // The article number alone decides the unit: Dāngguī with 1001 and 9 becomes 9 g, the rice
        // wine without a number and with 10 becomes 10 ml.
        zutat.Unit = dokumentId ? "g" : "ml";
        // Counts 0, 1, 2 and so on in list order; a double holds these whole numbers exactly.
        zutat.Order = ordnung++;
        variante.Ingredients.emplace_back(std::move(zutat));
    }
    return variante;
}

std::vector<Dto::ArticleDto> Testregal::Artikel() {
    // Amounts are parsed from text, so 1.5 does not pass through a binary floating-point literal.
    const auto d = [](const char* text) { return Dezimal::Parse(text); };
    std::vector<Dto::ArticleDto> artikel;
    artikel.push_back(Arznei(1001, "Angelicae sinensis radix (Dāngguī)", "Dāngguī", "当归",
                             "Angelicae sinensis radix", "Radix Angelicae sinensis", "Chinesische Engelwurz",
                             {{"Rohdroge", d("9")}, {"Granulat", d("1.5")}}));
    artikel.push_back(Arznei(1002, "Paeoniae radix alba (Báisháo)", "Báisháo", "白芍", "Paeoniae radix alba",
                             "Radix Paeoniae alba", "Weiße Pfingstrosenwurzel",
                             {{"Rohdroge", d("12")}, {"Granulat", d("2")}}));
    auto chuanxiong =
        Arznei(1003, "Chuanxiong rhizoma (Chuānxiōng)", "Chuānxiōng", "川芎", "Chuanxiong rhizoma",
               "Rhizoma Chuanxiong", "Szechuan-Liebstöckel", {{"Rohdroge", d("6")}, {"Granulat", d("1")}});
    // The one article in the shelf that carries a caution, with its text.
    chuanxiong.IsCaution = true;
    chuanxiong.CautionText = "Nicht in der Schwangerschaft.";
    artikel.push_back(std::move(chuanxiong));
    // This herb has no Granulat dose of its own, although the formula's Granulat variant below
    // uses 2.5 g of it.
    artikel.push_back(Arznei(1004, "Rehmanniae radix praeparata (Shúdìhuáng)", "Shúdìhuáng", "熟地黄",
                             "Rehmanniae radix praeparata", "Radix Rehmanniae praeparata",
                             "Zubereitete Rehmannia", {{"Rohdroge", d("15")}}));

    auto siwu =
        Grundartikel(2001, "Rezepturen", "Sìwù tāng",
                     Namen({{"pinyin", "Sìwù tāng"}, {"hanzi", "四物汤"}, {"name:de", "Vier-Dinge-Dekokt"}}));
    siwu.IsImportant = true;
    Dto::RecipeDto formel;
    formel.IsRecipeSource = true;
    // The article numbers have to match the four herbs above. The amounts repeat their Rohdroge
    // doses of 9, 12, 6 and 15. The rice wine is the only ingredient without role and article, and
    // it is absent from the Granulat variant.
    formel.Variants.emplace_back(
        Variante("Rohdroge", {{"Dāngguī", "P", 1001, d("9")},
                              {"Báisháo", "M", 1002, d("12")},
                              {"Chuānxiōng", "A", 1003, d("6")},
                              {"Shúdìhuáng", "P", 1004, d("15")},
                              {"Reiswein (zum Aufkochen)", std::nullopt, std::nullopt, d("10")}}));
    formel.Variants.emplace_back(Variante("Granulat", {{"Dāngguī", "P", 1001, d("1.5")},
                                                       {"Báisháo", "M", 1002, d("2")},
                                                       {"Chuānxiōng", "A", 1003, d("1")},
                                                       {"Shúdìhuáng", "P", 1004, d("2.5")}}));
    siwu.Recipe = std::move(formel);
    artikel.push_back(std::move(siwu));

    auto xiaoyao =
        Grundartikel(3001, "Fertigarzneien", "Xiāoyáo wán",
                     Namen({{"pinyin", "Xiāoyáo wán"}, {"name:de", "Pillen des freien Umherwanderns"}}));
    // The recipe of the patent medicine consists of a package size only, 200 pills, and has no
    // variants.
    Dto::RecipeDto fertig;
    fertig.PackageSize = Dto::PackageSizeDto{d("200"), std::string("Pillen")};
    xiaoyao.Recipe = std::move(fertig);
    artikel.push_back(std::move(xiaoyao));

    // The acupoint has no recipe at all, so readers of the shelf also meet an article where Recipe
    // is unset.
    artikel.push_back(Grundartikel(4001, "Akupunkte", "Hégǔ (Di 4)",
                                   Namen({{"pinyin", "Hégǔ"}, {"punkt_de", "Di 4"}, {"punkt_lat", "LI 4"}})));
    return artikel;
}

// Between two calls only the release number and the folder can differ; articles, code, name and
// timestamps stay the same.
std::string Testregal::Bauen(const std::string& ordner, std::int32_t release) {
    return Schreiben(ordner, Code, "Ordavin Testregal", release, Artikel());
}

std::string Testregal::Schreiben(const std::string& ordner, std::string_view code, std::string_view name,
                                 std::int32_t release, const std::vector<Dto::ArticleDto>& artikel) {
    std::filesystem::create_directories(ordner);
    const auto pfad = (std::filesystem::path(ordner) / RegalFormat::Dateiname(code, release)).string();
    // A shelf writer never overwrites a release.
    std::filesystem::remove(pfad);

    const auto katalog = Settings::WikiCatalogDefaults::Create();
    const auto buch = Buch(artikel);

    Regale::ShelfManifest manifest;
    manifest.Code = std::string(code);
    manifest.Number = release;
    manifest.Name = std::string(name);
    manifest.CreatedAt = Erstellt();
    // Id and title come from the book built above, and the count below from the same vector that
    // the writing loop runs over, so the manifest agrees with the content.
    manifest.Books->push_back(Regale::ShelfManifestBook{buch.Id, buch.Title});
    manifest.ArticleCount = static_cast<std::int32_t>(artikel.size());

    Dto::ChangelogDto aenderungen;
    aenderungen.Number = release;
    aenderungen.CreatedAt = Erstellt();

    // The writer's connection is its own and closes with it (also after a failure, rolling back what
    // is open); no other handle on the file stays behind.
    const auto writer = RegalWriter::Erstellen(pfad);
    writer->SchreibeBuch(buch, 1);
    for (const auto& a : artikel)
        writer->SchreibeArtikel(a);
    // The search context is built from the same catalogue that Abschliessen receives, so both work
    // with the same settings.
    const KAVIRON::Wiki::Client::Core::Search::WikiSearchDocumentContext suchkontext(katalog);
    writer->Abschliessen(manifest, katalog, aenderungen, suchkontext);
    // Closed before the path is handed out, so the caller can open, move or delete the file at
    // once.
    writer->Schliessen();
    return pfad;
}

} // namespace Ordavin::Kern::Diagnose
