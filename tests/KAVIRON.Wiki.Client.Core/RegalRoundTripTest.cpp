/*
 * Writes a generated shelf once, then reads it back record by record and searches the index in the
 * same file. The generated content stays in memory as the expected side of the comparisons, and
 * the tests only read it. Searches go through a helper that opens a reader and an engine for one
 * query and returns document keys, so a test needs just the key of the article it looks for.
 */
#include "RegalTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchSchema.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchStored.h>
#include <RegalGenerator.h>
#include <Velmora.Search/SearchBuilder.h>
#include <algorithm>
#include <set>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchStored;

class RegalRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new RegalTests::TempFolder();
        // The expected content is kept apart from the copy that is written, so changes to that
        // copy do not reach the comparisons.
        content_ = new TestRegale::Inhalt(TestRegale::Erzeugen({.ZusatzArtikel = 8}));
        // The writer must leave a manifest's own file members out of the file it describes.
        auto manifest = *content_;
        // These values go only into the copy. content_ keeps its manifest without them, so the
        // comparison on reading fails if one of the three ends up in the file.
        manifest.Manifest.FileName = "anders.regal";
        manifest.Manifest.Size = 12345;
        manifest.Manifest.Sha256 = std::string(64, 'a');
        TestRegale::Schreiben(manifest, Path());
    }
    static void TearDownTestSuite() {
        delete content_;
        delete folder_;
    }
    static std::string Path() { return folder_->File("test-regal-1.regal"); }

    /// The keys of the hits of a search in one field (all fields when empty), as a set.
    static std::set<std::string> Keys(const std::string& field, const std::string& query) {
        const auto reader = RegalReader::Oeffnen(Path());
        const auto engine = reader->Suche();
        auto find = engine->Find();
        if (!field.empty())
            find.InField(field);
        std::set<std::string> keys;
        // At most 100 hits are taken, so a key beyond that number would be missing from the set if
        // the test shelf grew much larger. A hit without a key enters as an empty string.
        for (const auto& hit : find.Match(query).Take(100).Run())
            keys.insert(hit.Key().value_or(""));
        engine->Dispose();
        return keys;
    }

    static RegalTests::TempFolder* folder_;
    static TestRegale::Inhalt* content_;
};

RegalTests::TempFolder* RegalRoundTrip::folder_ = nullptr;
TestRegale::Inhalt* RegalRoundTrip::content_ = nullptr;

TEST_F(RegalRoundTrip, EveryRecordReadsBackEqual) {
    const auto reader = RegalReader::Oeffnen(Path());
    EXPECT_EQ(reader->Manifest(), content_->Manifest);
    // The members must be absent altogether; this also guards against a generated manifest that
    // already carried them, in which case the comparison above would prove nothing.
    EXPECT_FALSE(reader->Manifest().FileName || reader->Manifest().Size || reader->Manifest().Sha256);
    EXPECT_EQ(reader->Katalog(), content_->Katalog);
    EXPECT_EQ(reader->Aenderungen(), content_->Aenderungen);
    EXPECT_EQ(reader->Buecher(), content_->Buecher);
    EXPECT_EQ(reader->ArtikelAnzahl(), static_cast<int>(content_->Artikel.size()));
    for (const auto& artikel : content_->Artikel)
        EXPECT_EQ(reader->Artikel(artikel.DokumentId), artikel) << artikel.DokumentId;
    // An unknown number gives an empty result and does not throw.
    EXPECT_FALSE(reader->Artikel(424242));
    // The name rows are separate from the articles: writing articles alone leaves that list empty.
    EXPECT_TRUE(reader->VerweisNamen().empty());
}

TEST_F(RegalRoundTrip, ArticleHeadsFollowTheArticlesInNumberOrder) {
    const auto reader = RegalReader::Oeffnen(Path());
    const auto heads = reader->ArtikelKoepfe();
    auto articles = content_->Artikel;
    // The heads come in ascending DokumentId order, which need not be the order of writing. The
    // copy is sorted so that both lists can be compared by position.
    std::sort(articles.begin(), articles.end(),
              [](const auto& a, const auto& b) { return a.DokumentId < b.DokumentId; });
    ASSERT_EQ(heads.size(), articles.size());
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const auto& article = articles[i];
        EXPECT_EQ(heads[i].DokumentId, article.DokumentId);
        // An empty id is stored as no id.
        EXPECT_EQ(heads[i].ArticleId, article.Id == "" ? std::nullopt : article.Id);
        EXPECT_EQ(heads[i].Kind, article.Kind);
        EXPECT_EQ(heads[i].Title, article.Title);
        EXPECT_EQ(heads[i].Names, article.Names);
        EXPECT_EQ(heads[i].IsImportant, article.IsImportant);
        EXPECT_EQ(heads[i].IsCaution, article.IsCaution);
        EXPECT_EQ(heads[i].CautionText, article.CautionText);
    }
}

TEST_F(RegalRoundTrip, IndexFindsArticlesByNamePinyinAndIngredient) {
    // An article key is made of "a:", the document number and the language, so article 1001 in
    // German is "a:1001:de". One article has one document per language, which is why the language
    // belongs to the key.
    const std::string renShen = "a:" + std::to_string(TestRegale::Ids::RenShen) + ":de";
    const std::string siJunZi = "a:" + std::to_string(TestRegale::Ids::SiJunZiTang) + ":de";
    const std::string buZhong = "a:" + std::to_string(TestRegale::Ids::BuZhongYiQiTang) + ":de";
    EXPECT_TRUE(Keys("names", "Ginsengwurzel").contains(renShen));
    EXPECT_TRUE(Keys("names", "ginseng radix").contains(renShen));
    EXPECT_TRUE(Keys("names", "Ren Shen").contains(renShen));
    EXPECT_TRUE(Keys("names", "renshen").contains(renShen)) << "the joined Pinyin form";
    EXPECT_TRUE(Keys("names", "人参").contains(renShen));
    EXPECT_TRUE(Keys("synonyms", "Kraftwurzel").contains(renShen));
    EXPECT_TRUE(Keys("keywords", "Erschöpfung").contains(renShen));
    EXPECT_TRUE(Keys("names", "Lu7").contains("a:" + std::to_string(TestRegale::Ids::Lu7) + ":de"));

    // One recipe contains Fu Ling and the other does not. Both directions are checked, because a
    // search that ignored the field or mixed up the articles could still satisfy the positive
    // half.
    const auto fuLing = Keys("ingredients", "Fu Ling");
    EXPECT_TRUE(fuLing.contains(siJunZi));
    EXPECT_FALSE(fuLing.contains(buZhong));
    const auto withRenShen = Keys("ingredients", "ren shen");
    EXPECT_TRUE(withRenShen.contains(siJunZi));
    EXPECT_TRUE(withRenShen.contains(buZhong));
    EXPECT_FALSE(withRenShen.contains(renShen)) << "an article is no ingredient of itself";

    // Every language has a document; the text follows the language.
    EXPECT_TRUE(Keys("text", "Tonifies").contains("a:" + std::to_string(TestRegale::Ids::RenShen) + ":en"));
    EXPECT_TRUE(Keys("text", "Tonifica").contains("a:" + std::to_string(TestRegale::Ids::RenShen) + ":es"));
    EXPECT_TRUE(Keys("text", "大补元气").empty()) << "drafts are not indexed by the writer";

    // A book entry without article is found by its own names; group entries get no document.
    EXPECT_TRUE(Keys("names", "Qi-Tonika").contains("e:" + std::to_string(TestRegale::Ids::KapitelTonika)));
    EXPECT_TRUE(Keys("names", "Bu Qi Yao").contains("e:" + std::to_string(TestRegale::Ids::KapitelTonika)));
    // Other documents may match the word, so the result need not be empty; only the group's own
    // key must be missing.
    EXPECT_TRUE(Keys("names", "Tonika").count("l:g1") == 0);
    EXPECT_TRUE(Keys("names", "Rezepturen").contains("l:r1"));
}

TEST_F(RegalRoundTrip, HitsCarryTheirStoredValues) {
    const auto reader = RegalReader::Oeffnen(Path());
    const auto engine = reader->Suche();
    const auto hits = engine->Find().InField("names").Match("Si Jun Zi").Run();
    // Both language documents carry the same names; the German one is looked at.
    const auto german = std::find_if(hits.begin(), hits.end(), [](const auto& hit) {
        return hit.Key() == "a:" + std::to_string(TestRegale::Ids::SiJunZiTang) + ":de";
    });
    // Asserted, not expected, because the next line dereferences the iterator and must not run at
    // the end of the list.
    ASSERT_NE(german, hits.end());
    const auto& hit = *german;
    const WikiSearchStored stored(hit);
    EXPECT_EQ(stored.Language(), "de");
    EXPECT_EQ(stored.Languages(), (std::vector<std::string>{"de", "en"}));
    // The references have two forms: "d:" with a document number and a name, and "s:" with a name
    // alone. Fu Ling has no number here, yet the ingredient search finds it by name. Comparing
    // vectors also fixes the order of the references.
    EXPECT_EQ(stored.IngredientRefs(),
              (std::vector<std::string>{"d:1001:Ren Shen", "d:1005:Bai Zhu", "s:Fu Ling", "d:1002:Gan Cao"}));
    EXPECT_FALSE(stored.IsDraft());
    EXPECT_FALSE(hit.HasField("names")) << "searchable fields are not stored";
    // This marker belongs to documents of book entries, so an article's hit must lack it.
    EXPECT_FALSE(hit.HasField("entry"));
    engine->Dispose();
}

} // namespace
