/*
 * Builds the content of a small shelf in memory and writes it to a shelf file. Erzeugen starts
 * from the default catalogue, lets Kern add hand-written articles and two books and Zusatz add
 * random articles, and then derives the manifest and changelog from the result. Schreiben passes
 * the finished content to the writer. EinzeldosenGeben is an optional step between the two that
 * gives single herbs their doses. Articles, recipes and book entries refer to each other through
 * the fixed numbers in Ids, so a change to one of them has to keep those links intact.
 */
#include "RegalGenerator.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalWriter.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchDocumentContext.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <Velmora.Core/JsonWriter.h>
#include <array>
#include <chrono>
#include <random>
#include <tuple>

namespace TestRegale {

using namespace KAVIRON::Wiki::Contracts;
using Dto::ArticleDto;
using Dto::BookDto;
using Dto::BookEntryDto;
using Dto::IngredientDto;
using Dto::RecipeDto;
using Dto::RecipeVariantDto;
using Names::NameSet;
using Translations::TranslationText;
using Velmora::Core::Dezimal;

namespace {

// A null pointer means that the article has no name of that sort. The struct just borrows the
// strings, so they must outlive the call to Namensatz.
struct Namen {
    const char* Pinyin;
    const char* Latein;
    const char* Hanzi;
    const char* Deutsch;
};

// The four main names become single values, while `weitere` fills the synonym lists. Pairs that
// repeat a key collect in one list, in the order given, and a key may have synonyms without having
// a main value.
NameSet Namensatz(const Namen& namen,
                  std::initializer_list<std::pair<const char*, const char*>> weitere = {}) {
    NameSet set;
    if (namen.Pinyin)
        set.Values.Set("pinyin", namen.Pinyin);
    if (namen.Latein)
        set.Values.Set("lat", namen.Latein);
    if (namen.Hanzi)
        set.Values.Set("hanzi", namen.Hanzi);
    if (namen.Deutsch)
        set.Values.Set("name:de", namen.Deutsch);
    for (const auto& [schluessel, wert] : weitere) {
        auto* liste = set.Synonyms.Find(schluessel);
        // The list is created on first use and then looked up again, so that the push below
        // reaches the stored list and not the temporary one.
        if (!liste) {
            set.Synonyms.Set(schluessel, std::vector<std::optional<std::string>>{});
            liste = set.Synonyms.Find(schluessel);
        }
        (*liste)->push_back(std::string(wert));
    }
    return set;
}

// The flag decides between the two states a translation can have here. The Chinese text of Ren
// Shen is the one draft in this content; the other translations are released.
TranslationText Uebersetzung(std::string inhalt, bool freigegeben) {
    TranslationText text;
    text.Content = std::move(inhalt);
    text.Status = freigegeben ? "released" : "draft";
    return text;
}

// Fixed times at nine o'clock UTC keep the content independent of the clock. The days used rise
// from articles (2) over books (3) to the shelf and its changelog (5), so no part is newer than
// the shelf that holds it.
DateTime Zeit(int tag) {
    using namespace std::chrono;
    return DateTime::Utc(time_point_cast<Ticks>(sys_days{year{2026} / 11 / tag} + hours{9}));
}

ArticleDto Artikel(std::int64_t dokumentId, const char* art, const char* titel, NameSet namen) {
    ArticleDto artikel;
    // Eintrag builds the same "art-" id from the number to link a book entry to its article, so
    // the two forms must stay alike.
    artikel.Id = "art-" + std::to_string(dokumentId);
    artikel.DokumentId = dokumentId;
    artikel.Kind = art;
    artikel.Title = titel;
    artikel.Names = std::move(namen);
    artikel.Version = 1;
    artikel.LastModifiedAt = Zeit(2);
    return artikel;
}

// `dokumentId` is empty for a substance that has no article on the shelf, such as Fu Ling or Chen
// Pi; the name alone then identifies it. The amount is decimal text with a point, and the unit is
// grams throughout.
IngredientDto Zutat(const char* stoff, std::optional<std::int64_t> dokumentId, const char* menge,
                    const char* rolle) {
    IngredientDto zutat;
    zutat.Substance = stoff;
    zutat.DokumentId = dokumentId;
    zutat.Amount = Dezimal::Parse(menge);
    zutat.Unit = "g";
    zutat.Role = rolle;
    return zutat;
}

RecipeVariantDto Variante(const char* einheit, std::vector<IngredientDto> zutaten) {
    RecipeVariantDto variante;
    variante.Unit = einheit;
    double ordnung = 0;
    for (auto& zutat : zutaten) {
        // Numbers the ingredients from 0 in the order of the list, so the four herbs of Si Jun Zi
        // Tang get 0 to 3.
        zutat.Order = ordnung++;
        variante.Ingredients.emplace_back(std::move(zutat));
    }
    return variante;
}

// Makes two sorts of entry. A heading has `art` and `titel` but no article; an article entry
// passes null for both and carries just the link. A null `eltern` puts the entry at the top level,
// otherwise it names the ListId of the entry above it.
BookEntryDto Eintrag(const char* listId, const char* eltern, std::optional<std::int64_t> artikel,
                     const char* art, const char* titel, std::int32_t ordnung) {
    BookEntryDto eintrag;
    eintrag.ListId = listId;
    if (eltern)
        eintrag.ParentId = eltern;
    if (artikel) {
        eintrag.ArticleId = "art-" + std::to_string(*artikel);
        eintrag.DokumentId = artikel;
    }
    if (art)
        eintrag.Kind = art;
    if (titel)
        eintrag.Title = titel;
    // Callers count this through the whole book and not afresh under each parent: chapter k2 has 5
    // because four entries of k1's branch and the group come before it.
    eintrag.SortOrder = ordnung;
    return eintrag;
}

BookDto Buch(const char* id, const char* titel, std::vector<std::optional<BookEntryDto>> eintraege) {
    BookDto buch;
    buch.Id = id;
    buch.Title = titel;
    buch.LastModifiedAt = Zeit(3);
    buch.Entries = std::move(eintraege);
    return buch;
}

// Each article covers different cases, so tests can rely on particular gaps as well as on the
// values. Huang Qi and Bai Zhu have no content, Bai Zhu also lacks a German name, and Bai Zhu,
// Xiao Yao Wan, Lu 7, Hirse and Qi appear in no book. Filling such a gap changes what a test sees.
void Kern(Inhalt& inhalt) {
    auto renShen = Artikel(Ids::RenShen, "Arzneien", "Ren Shen",
                           Namensatz({"Rén Shēn", "Ginseng Radix", "人参", "Ginsengwurzel"},
                                     {{"name:de", "Kraftwurzel"}, {"lat", "Panax ginseng"}}));
    renShen.Names.Values.Set("lat_pharm", "Radix Ginseng");
    renShen.Content = Bloecke("Wirkung", {"Stärkt das <b>Qi</b> von Milz und Lunge.", "Beruhigt den Geist."});
    renShen.Translations.Set("en", Uebersetzung(Bloecke("Action", {"Tonifies the original qi."}), true));
    renShen.Translations.Set("es", Uebersetzung(Bloecke("Acción", {"Tonifica el qi original."}), true));
    renShen.Translations.Set("zh", Uebersetzung(Bloecke("功效", {"大补元气"}), false));
    // Two of the keywords differ by the umlaut alone, so they become the same word once diacritics
    // are folded away.
    renShen.Keywords = {std::string("Erschöpfung"), std::string("ginseng"), std::string("Erschopfung")};
    renShen.IsImportant = true;
    inhalt.Artikel.push_back(renShen);

    auto ganCao = Artikel(Ids::GanCao, "Arzneien", "Gan Cao",
                          Namensatz({"Gān Cǎo", "Glycyrrhizae Radix", "甘草", "Süßholzwurzel"}));
    ganCao.Content = Bloecke("Wirkung", {"Harmonisiert die Wirkung der anderen Arzneien."});
    ganCao.IsCaution = true;
    // Holds a bare ampersand and umlauts as plain text, unlike the content blocks, whose
    // paragraphs are HTML.
    ganCao.CautionText = "Nicht bei Bluthochdruck & Ödemen über längere Zeit geben.";
    inhalt.Artikel.push_back(ganCao);

    auto dangGui =
        Artikel(Ids::DangGui, "Arzneien", "Dang Gui",
                Namensatz({"Dāng Guī", "Angelicae sinensis Radix", "当归", "Chinesische Engelwurz"}));
    dangGui.Content = Bloecke("Wirkung", {"Nährt das Blut und bewegt es."});
    dangGui.Translations.Set("en", Uebersetzung(Bloecke("Action", {"Nourishes the blood."}), true));
    inhalt.Artikel.push_back(dangGui);

    inhalt.Artikel.push_back(Artikel(Ids::HuangQi, "Arzneien", "Huang Qi",
                                     Namensatz({"Huáng Qí", "Astragali Radix", "黄芪", "Tragantwurzel"})));
    inhalt.Artikel.push_back(
        Artikel(Ids::BaiZhu, "Arzneien", "Bai Zhu",
                Namensatz({"Bái Zhú", "Atractylodis macrocephalae Rhizoma", "白术", nullptr})));

    auto siJunZi = Artikel(Ids::SiJunZiTang, "Rezepturen", "Si Jun Zi Tang",
                           Namensatz({"Sì Jūn Zǐ Tāng", nullptr, "四君子汤", "Vier-Edle-Abkochung"}));
    RecipeDto rezept;
    // The two dosage forms differ in both length and amount: the granules have four ingredients
    // with 9 g of Ren Shen, the raw herbs two with 10 g. Picking the wrong variant therefore shows
    // in the result.
    rezept.Variants.emplace_back(Variante("Granulat", {Zutat("Ren Shen", Ids::RenShen, "9", "Kaiser"),
                                                       Zutat("Bai Zhu", Ids::BaiZhu, "9", "Minister"),
                                                       Zutat("Fu Ling", std::nullopt, "9", "Assistent"),
                                                       Zutat("Gan Cao", Ids::GanCao, "6", "Bote")}));
    rezept.Variants.emplace_back(Variante("Rohdroge", {Zutat("Ren Shen", Ids::RenShen, "10", "Kaiser"),
                                                       Zutat("Fu Ling", std::nullopt, "10", "Assistent")}));
    rezept.Dosage = "<p>2 x täglich 3 g</p>";
    rezept.PreparationMethod = "In warmem Wasser lösen.";
    rezept.Notes = "Klassische Grundrezeptur";
    siJunZi.Recipe = rezept;
    siJunZi.Content = Bloecke("Indikation", {"Qi-Mangel von Milz und Magen."});
    siJunZi.Translations.Set("en", Uebersetzung(Bloecke("Indication", {"Spleen qi deficiency."}), true));
    inhalt.Artikel.push_back(siJunZi);

    auto buZhong =
        Artikel(Ids::BuZhongYiQiTang, "Rezepturen", "Bu Zhong Yi Qi Tang",
                Namensatz({"Bǔ Zhōng Yì Qì Tāng", nullptr, "补中益气汤", "Mitte-stärkende Abkochung"}));
    RecipeDto buZhongRezept;
    buZhongRezept.Variants.emplace_back(
        Variante("Granulat", {Zutat("Huang Qi", Ids::HuangQi, "15", "Kaiser"),
                              Zutat("Ren Shen", Ids::RenShen, "9", "Minister"),
                              Zutat("Dang Gui", Ids::DangGui, "6", "Assistent"),
                              Zutat("Chen Pi", std::nullopt, "6", "Assistent")}));
    buZhong.Recipe = buZhongRezept;
    inhalt.Artikel.push_back(buZhong);

    auto xiaoYao = Artikel(Ids::XiaoYaoWan, "Fertigarzneien", "Xiao Yao Wan",
                           Namensatz({"Xiāo Yáo Wán", nullptr, "逍遥丸", "Pillen des freien Wanderers"}));
    RecipeDto fertig;
    // The ingredients have an empty role and a nominal amount of 1; the quantity of this medicine
    // is described by the package size below.
    fertig.Variants.emplace_back(
        Variante("Ohne", {Zutat("Dang Gui", Ids::DangGui, "1", ""), Zutat("Bai Zhu", Ids::BaiZhu, "1", "")}));
    fertig.PackageSize = Dto::PackageSizeDto{Dezimal(200), std::string("Pillen")};
    xiaoYao.Recipe = fertig;
    inhalt.Artikel.push_back(xiaoYao);

    auto lu7 = Artikel(Ids::Lu7, "Akupunkte", "Lu 7",
                       Namensatz({"Liè Quē", nullptr, "列缺", "Unterbrochene Reihe"}));
    // The point carries different short names in German and Latin, Lu7 and P7, besides its title
    // "Lu 7" with a space.
    lu7.Names.Values.Set("punkt_de", "Lu7");
    lu7.Names.Values.Set("punkt_lat", "P7");
    lu7.Content = Bloecke("Lage", {"Oberhalb des Processus styloideus radii."});
    inhalt.Artikel.push_back(lu7);

    auto hirse = Artikel(Ids::Hirse, "Diätetik", "Hirse",
                         Namensatz({"Xiǎo Mǐ", "Panicum miliaceum", "小米", "Hirse"}));
    hirse.Content = Bloecke("Wirkung", {"Stärkt die Mitte."});
    inhalt.Artikel.push_back(hirse);

    auto qi = Artikel(Ids::Qi, "Freitext", "Qi", Namensatz({nullptr, nullptr, nullptr, "Lebensenergie"}));
    qi.Content = Bloecke("Begriff", {"Qi ist die Lebenskraft, die den Körper durchströmt."});
    qi.Id = ""; // a text article without its own id
    inhalt.Artikel.push_back(qi);

    // Group g1 holds the chapters k1 and k2, with three herbs under the first and one under the
    // second. Parents are found by list id, so these ids must be unique within the book.
    auto arzneien = Buch("buch-arzneien", "Arzneimittellehre",
                         {
                             Eintrag("g1", nullptr, std::nullopt, "Gruppen", "Tonika", 0),
                             Eintrag("k1", "g1", std::nullopt, "Kapitel", "Qi-Tonika", 1),
                             Eintrag("e1", "k1", Ids::RenShen, nullptr, nullptr, 2),
                             Eintrag("e2", "k1", Ids::HuangQi, nullptr, nullptr, 3),
                             Eintrag("e3", "k1", Ids::GanCao, nullptr, nullptr, 4),
                             Eintrag("k2", "g1", std::nullopt, "Kapitel", "Blut-Tonika", 5),
                             Eintrag("e4", "k2", Ids::DangGui, nullptr, nullptr, 6),
                         });
    // Index 1 is chapter k1, "Qi-Tonika", which thereby gets a number and names of its own like an
    // article. An entry inserted before it would shift the index.
    arzneien.Entries[1]->DokumentId = Ids::KapitelTonika;
    arzneien.Entries[1]->Names = Namensatz({"Bǔ Qì Yào", nullptr, "补气药", nullptr});
    inhalt.Buecher.push_back(arzneien);

    inhalt.Buecher.push_back(
        Buch("buch-rezepturen", "Rezepturenlehre",
             {
                 Eintrag("f1", nullptr, std::nullopt, "Fachbereiche", "Innere Medizin", 0),
                 Eintrag("r1", "f1", std::nullopt, "Kapitel", "Qi-tonisierende Rezepturen", 1),
                 Eintrag("r2", "r1", Ids::SiJunZiTang, nullptr, nullptr, 2),
                 Eintrag("r3", "r1", Ids::BuZhongYiQiTang, nullptr, nullptr, 3),
             }));
}

// Adds `ZusatzArtikel` herbs with made-up text; 0 adds none. All text comes from one generator in
// a fixed order, so a seed gives the same articles again, and a larger count keeps the earlier
// ones unchanged. An extra call to `zufall` or `wort` would change the text that follows it.
void Zusatz(Inhalt& inhalt, const Optionen& optionen) {
    static constexpr std::array<const char*, 20> Silben = {"ra", "dix",  "gin", "seng", "lu", "mi", "ko",
                                                           "ta", "phel", "zu",  "an",   "bo", "ci", "dor",
                                                           "el", "fu",   "gar", "hu",   "is", "jo"};
    std::mt19937 zufall(optionen.Seed);
    const auto wort = [&](int silben) {
        std::string text;
        // The standard fixes the sequence of mt19937, and the remainder picks one of the 20
        // syllables. A standard distribution could give other words with another library.
        for (int i = 0; i < silben; ++i)
            text += Silben[zufall() % Silben.size()];
        return text;
    };
    for (int i = 0; i < optionen.ZusatzArtikel; ++i) {
        const auto dokumentId = Ids::ErsteZusatz + i;
        auto latein = wort(3);
        // The arithmetic works because each syllable begins with a lower-case ASCII letter: "gin"
        // becomes "Gin".
        latein[0] = static_cast<char>(latein[0] - 'a' + 'A');
        const auto pinyin = wort(2);
        auto artikel = Artikel(dokumentId, "Arzneien", pinyin.c_str(),
                               Namensatz({pinyin.c_str(), (latein + " Radix").c_str(), nullptr, nullptr}));
        std::vector<std::string> absaetze;
        // Three paragraphs of 25 words, each word two or three syllables long, give a text of 75
        // words per article.
        for (int a = 0; a < 3; ++a) {
            std::string absatz;
            for (int w = 0; w < 25; ++w)
                absatz += (w ? " " : "") + wort(2 + static_cast<int>(zufall() % 2));
            absaetze.push_back(absatz);
        }
        artikel.Content = Bloecke("Wirkung", absaetze);
        // Every fourth article has an English text, starting with the first: 20 articles give
        // five, at 0, 4, 8, 12 and 16. It repeats the first paragraph of the main text.
        if (i % 4 == 0)
            artikel.Translations.Set("en", Uebersetzung(Bloecke("Action", {absaetze.front()}), true));
        inhalt.Artikel.push_back(std::move(artikel));
    }
}

} // namespace

// Returns a JSON array with one heading followed by a text block per paragraph. Paragraphs are put
// into their p element without HTML escaping, so they may carry markup, like the bold "Qi" of Ren
// Shen, and a literal ampersand or angle bracket has to come already escaped.
std::string Bloecke(const std::string& ueberschrift, const std::vector<std::string>& absaetze) {
    Velmora::Core::JsonWriter json;
    json.BeginArray();
    json.BeginObject()
        .Name("BlockType")
        .String("Heading")
        .Name("Text")
        .String(ueberschrift)
        .Name("Level")
        .Int(2)
        .Name("Id")
        .String("h0")
        .Name("Order")
        .Int(0)
        .EndObject();
    // The heading took order 0 and id h0, so two paragraphs become t1 and t2 with the orders 1 and
    // 2.
    int ordnung = 1;
    for (const auto& absatz : absaetze) {
        json.BeginObject()
            .Name("BlockType")
            .String("Text")
            .Name("Content")
            .String("<p>" + absatz + "</p>")
            .Name("Id")
            .String("t" + std::to_string(ordnung))
            .Name("Order")
            .Int(ordnung)
            .EndObject();
        ++ordnung;
    }
    json.EndArray();
    return json.Take();
}

Inhalt Erzeugen(const Optionen& optionen) {
    Inhalt inhalt;
    inhalt.Katalog = Settings::WikiCatalogDefaults::Create();
    inhalt.Katalog.Version = 3;
    Kern(inhalt);
    Zusatz(inhalt, optionen);

    inhalt.Manifest.Code = optionen.Code;
    inhalt.Manifest.Number = optionen.Nummer;
    inhalt.Manifest.Name = "Testregal";
    inhalt.Manifest.NameTranslations.emplace();
    inhalt.Manifest.NameTranslations->Set("en", std::string("Test shelf"));
    inhalt.Manifest.CreatedAt = Zeit(5);
    inhalt.Manifest.CatalogVersion = inhalt.Katalog.Version;
    // Counted after Kern and Zusatz have run: the 11 core articles and 20 extra ones give 31. A
    // caller that adds or removes articles afterwards has to set the count again.
    inhalt.Manifest.ArticleCount = static_cast<std::int32_t>(inhalt.Artikel.size());
    for (const auto& buch : inhalt.Buecher)
        inhalt.Manifest.Books->push_back(Regale::ShelfManifestBook{buch.Id, buch.Title});
    // Chinese is not listed, although Ren Shen has a Chinese text, which is a draft.
    inhalt.Manifest.Languages = {std::string("de"), std::string("en"), std::string("es")};

    // The changelog carries the same number as the manifest, so both describe the same issue of
    // the shelf.
    inhalt.Aenderungen.Number = optionen.Nummer;
    inhalt.Aenderungen.CreatedAt = Zeit(5);
    Dto::ChangelogEntryDto aenderung;
    aenderung.Kind = "new";
    aenderung.DokumentId = Ids::RenShen;
    aenderung.Title = "Ren Shen";
    aenderung.Text = "Neu aufgenommen";
    inhalt.Aenderungen.Entries->push_back(aenderung);
    return inhalt;
}

void Schreiben(const Inhalt& inhalt, const std::string& pfad) {
    using KAVIRON::Wiki::Client::Core::Regale::RegalWriter;
    const auto writer = RegalWriter::Erstellen(pfad);
    std::int32_t position = 0;
    // The position counts from 0 in the order of Buecher, which thus decides the order of the
    // books.
    for (const auto& buch : inhalt.Buecher)
        writer->SchreibeBuch(buch, position++);
    for (const auto& artikel : inhalt.Artikel)
        writer->SchreibeArtikel(artikel);
    const KAVIRON::Wiki::Client::Core::Search::WikiSearchDocumentContext kontext(inhalt.Katalog);
    // Comes last, after all books and articles have been handed over. The search context is built
    // from the same catalogue that is stored with the shelf.
    writer->Abschliessen(inhalt.Manifest, inhalt.Katalog, inhalt.Aenderungen, kontext);
}

// The single herbs get the doses a practice's shelf gives them, per dosage form, so that a herb taken
// into a prescription comes with its amount and unit (drops in millilitres).
void EinzeldosenGeben(Inhalt& inhalt) {
    using namespace KAVIRON::Wiki::Contracts::Dto;
    // Doses as decimal text for Dezimal::Parse: raw herb and granules in grams, drops in
    // millilitres.
    struct Dosen {
        std::int64_t id;
        const char* roh;
        const char* granulat;
        const char* tropfen;
    };
    const Dosen dosen[] = {{Ids::RenShen, "9", "1.5", "2"},
                           {Ids::GanCao, "6", "1", "2"},
                           {Ids::DangGui, "9", "1.5", "2"},
                           {Ids::HuangQi, "15", "2.5", "3"},
                           {Ids::BaiZhu, "9", "1.5", "2"}};
    for (auto& artikel : inhalt.Artikel) {
        for (const auto& dosis : dosen) {
            // An article that already has a recipe keeps it, so a second call changes nothing.
            // Herbs without a row in the table, such as the random ones, stay without a dose.
            if (artikel.DokumentId != dosis.id || artikel.Recipe)
                continue;
            RecipeDto rezept;
            // Each form becomes a variant with the herb itself as its single ingredient. Ren Shen
            // gets 9 g as raw herb, 1.5 g as granules and 2 ml as drops.
            for (const auto& [form, menge, einheit] :
                 {std::tuple{"Rohdroge", dosis.roh, "g"}, std::tuple{"Granulat", dosis.granulat, "g"},
                  std::tuple{"Tropfen", dosis.tropfen, "ml"}}) {
                IngredientDto zutat;
                zutat.Substance = artikel.Title;
                zutat.DokumentId = artikel.DokumentId;
                zutat.Amount = Dezimal::Parse(menge);
                zutat.Unit = einheit;
                RecipeVariantDto variante;
                variante.Unit = form;
                variante.Ingredients.emplace_back(std::move(zutat));
                rezept.Variants.emplace_back(std::move(variante));
            }
            artikel.Recipe = std::move(rezept);
        }
    }
}

} // namespace TestRegale
