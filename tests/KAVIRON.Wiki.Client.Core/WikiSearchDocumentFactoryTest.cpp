/*
 * Checks how an article, or a list of book entries, turns into search documents, and how an
 * article breaks down into text parts. The article tests start from the same sample article and
 * change only what they examine: translations, names and keywords, recipe lines, or text parts.
 * Where several documents are expected, their keys are compared first, because the keys fix number
 * and order and the positions used afterwards rely on both. The context holds the default catalog;
 * a test that needs drafts or lookups of other articles sets them on it before calling the
 * factory.
 */
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchDocumentFactory.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <RegalGenerator.h>
#include <gtest/gtest.h>

namespace {

using namespace KAVIRON::Wiki::Client::Core::Search;
using namespace KAVIRON::Wiki::Contracts;

// GoogleTest builds a new fixture object for each test, so a draft flag or lookup set on the
// context in one test does not reach the next.
class DocumentFactory : public ::testing::Test {
protected:
    DocumentFactory() : context_(Settings::WikiCatalogDefaults::Create()) {}

    static Dto::ArticleDto Article() {
        Dto::ArticleDto article;
        article.Id = "art-7";
        article.DokumentId = 7;
        article.Kind = "Arzneien";
        article.Title = "Ren Shen";
        // The tone marks make this value differ from the title "Ren Shen", so both spellings are
        // expected side by side in the document's names.
        article.Names.Values.Set("pinyin", "Rén Shēn");
        article.Names.Values.Set("lat", "Ginseng Radix");
        article.Content = TestRegale::Bloecke("Wirkung", {"Stärkt das Qi."});
        return article;
    }

    static Translations::TranslationText Translation(const std::string& text, const char* status) {
        Translations::TranslationText translation;
        translation.Content = TestRegale::Bloecke("Action", {text});
        translation.Status = status;
        return translation;
    }

    static std::vector<std::string> Keys(const std::vector<WikiSearchDocument>& documents) {
        std::vector<std::string> keys;
        for (const auto& document : documents)
            keys.emplace_back(document.Key->Text());
        return keys;
    }

    WikiSearchDocumentContext context_;
};

TEST_F(DocumentFactory, OneDocumentPerUsableLanguage) {
    auto article = Article();
    auto documents = WikiSearchDocumentFactory::Create(article, context_);
    ASSERT_EQ(Keys(documents), (std::vector<std::string>{"a:7:de"}));
    EXPECT_EQ(documents[0].Languages, (std::vector<std::string>{"de"}));
    EXPECT_EQ(documents[0].Text, "Wirkung\nStärkt das Qi.") << "a heading block is text of its own";
    EXPECT_EQ(documents[0].Kind, "Arzneien");
    EXPECT_EQ(documents[0].ArticleId, "art-7");
    EXPECT_EQ(documents[0].DokumentId, 7);

    // The translations go in as zh, es, en, yet the documents are expected as en, es after the
    // German one, so insertion order must not show in the result.
    article.Translations.Set("zh", Translation("大补元气", "draft"));
    article.Translations.Set("es", Translation("Tonifica el qi.", "released"));
    article.Translations.Set("en", Translation("Tonifies the qi.", "released"));
    // The article's own content already stands for German, so this released translation must
    // neither add a second "a:7:de" nor replace the text.
    article.Translations.Set("de", Translation("Doppelt", "released"));
    auto emptyContent = Translation("", "released");
    // Blank content yields no document even though the status is released.
    emptyContent.Content = "  ";
    article.Translations.Set("fr", emptyContent);
    documents = WikiSearchDocumentFactory::Create(article, context_);
    ASSERT_EQ(Keys(documents), (std::vector<std::string>{"a:7:de", "a:7:en", "a:7:es"}));
    EXPECT_EQ(documents[1].Text, "Action\nTonifies the qi.");
    EXPECT_EQ(documents[1].Names, documents[0].Names) << "names are not translated";
    EXPECT_EQ(documents[2].Languages, (std::vector<std::string>{"de", "en", "es"}));

    // Only the flag changes here, so the additional Chinese document comes from the draft alone.
    context_.IncludeDrafts = true;
    documents = WikiSearchDocumentFactory::Create(article, context_);
    ASSERT_EQ(Keys(documents), (std::vector<std::string>{"a:7:de", "a:7:en", "a:7:es", "a:7:zh"}));
    EXPECT_TRUE(documents[3].IsDraft);
    EXPECT_FALSE(documents[1].IsDraft);
    // The star marks a draft in the language list only; the key of the same document stays
    // "a:7:zh".
    EXPECT_EQ(documents[3].Languages, (std::vector<std::string>{"de", "en", "es", "zh*"}));
    EXPECT_EQ(documents[3].Text, "Action\n大补元气");
}

TEST_F(DocumentFactory, NamesCarryTheirIndexFormsAndKeywordsOnlyAddWords) {
    auto article = Article();
    // The null synonym is dropped without leaving an empty line.
    article.Names.Synonyms.Set("name:de",
                               std::vector<std::optional<std::string>>{"Kraftwurzel", std::nullopt});
    // Two of the six keywords survive. "ginseng" is already a word of the names, "ERSCHOPFUNG"
    // equals "Erschöpfung" once case and umlaut are folded, so the first spelling stays, and the
    // blank and the null are skipped.
    article.Keywords = {
        std::string("ginseng"), std::string("Erschöpfung"),     std::string("ERSCHOPFUNG"), std::string("  "),
        std::nullopt,           std::string("Müdigkeit am Tag")};
    const auto document = WikiSearchDocumentFactory::Create(article, context_).front();
    // Title first, then the values by key: "lat" before "pinyin"; the Pinyin name adds its joined form.
    EXPECT_TRUE(document.Names.starts_with("Ren Shen\nGinseng Radix\nRén Shēn\n")) << document.Names;
    EXPECT_NE(document.Names.find("renshen"), std::string::npos) << document.Names;
    EXPECT_EQ(document.Synonyms, "Kraftwurzel");
    EXPECT_EQ(document.KeywordTerms, (std::vector<std::string>{"Erschöpfung", "Müdigkeit am Tag"}));
    EXPECT_EQ(document.Keywords, "Erschöpfung\nMüdigkeit am Tag");
}

TEST_F(DocumentFactory, IngredientLinesAndReferences) {
    auto article = Article();
    Dto::RecipeDto recipe;
    Dto::RecipeVariantDto first;
    const auto ingredient = [](std::optional<std::string> substance, std::optional<std::int64_t> number) {
        Dto::IngredientDto value;
        value.Substance = std::move(substance);
        value.DokumentId = number;
        return std::optional<Dto::IngredientDto>(value);
    };
    // Each line tests one rule: the double space shrinks to one, a number goes into the reference,
    // number 7 is the article itself and is left out, a number without a name still counts, and a
    // line with neither, or a null line, gives nothing.
    first.Ingredients = {ingredient("Fu  Ling", std::nullopt),
                         ingredient("Gan Cao", 12),
                         ingredient("Selbst", 7),
                         ingredient(std::nullopt, 13),
                         ingredient(std::nullopt, std::nullopt),
                         std::nullopt};
    Dto::RecipeVariantDto second;
    // Duplicates are found across variants: "fu ling" matches the earlier line despite its case,
    // and number 12 matches despite another name, with the first name kept.
    second.Ingredients = {ingredient("fu ling", std::nullopt), ingredient("Gan Cao (anders)", 12),
                          ingredient("Dang Gui", std::nullopt)};
    recipe.Variants = {first, std::nullopt, second};
    article.Recipe = recipe;

    // Supplies a number for a substance that has none: "Dang Gui" becomes "d:14:", while "Fu Ling"
    // is not found and keeps its "s:" reference.
    context_.ArticleOf = [](std::string_view substance) -> std::optional<std::int64_t> {
        return substance == "Dang Gui" ? std::optional<std::int64_t>(14) : std::nullopt;
    };
    // Only number 14 has further names, which is why one ingredient line alone gets a second name
    // after the dot.
    context_.NamesOf = [](std::int64_t number) -> std::optional<Names::NameSet> {
        if (number != 14)
            return std::nullopt;
        Names::NameSet names;
        names.Values.Set("name:de", "Engelwurz");
        return names;
    };
    const auto document = WikiSearchDocumentFactory::Create(article, context_).front();
    EXPECT_EQ(document.IngredientRefs,
              (std::vector<std::string>{"s:Fu Ling", "d:12:Gan Cao", "d:13:", "d:14:Dang Gui"}));
    // The lines stand in the order of the references; the nameless number 13 keeps its place as an
    // empty line.
    EXPECT_EQ(document.Ingredients, "Fu Ling\nGan Cao\n\nDang Gui \u00B7 Engelwurz");
}

TEST_F(DocumentFactory, TextPartsOfBlocksCautionAndRecipe) {
    auto article = Article();
    // A caution of nothing but punctuation and spaces must not become a part.
    article.CautionText = " ?! … ";
    Dto::RecipeDto recipe;
    recipe.Notes = "<p>Nur &amp; ausschließlich warm</p>";
    article.Recipe = recipe;
    auto parts =
        WikiSearchDocumentFactory::TextParts(article, std::nullopt, context_.Catalog, false, nullptr);
    ASSERT_EQ(parts.size(), 3u);
    // The heading is a part of its own and also serves as the heading of the text block after it.
    EXPECT_EQ(parts[0], (WikiSearchTextPart{WikiSearchTextPartKind::Block, "Wirkung", "Wirkung", "h0"}));
    EXPECT_EQ(parts[1],
              (WikiSearchTextPart{WikiSearchTextPartKind::Block, "Stärkt das Qi.", "Wirkung", "t1"}));
    EXPECT_EQ(parts[2], (WikiSearchTextPart{WikiSearchTextPartKind::Recipe, "Nur & ausschließlich warm",
                                            "Bemerkung", std::nullopt}));

    article.CautionText = "Nicht in der Schwangerschaft.";
    // The JSON breaks off, so the blocks are lost and one warning is written, but the parts from
    // outside the content must still come.
    article.Content = "[{\"BlockType\":\"Text\"";
    std::vector<std::string> warnings;
    parts = WikiSearchDocumentFactory::TextParts(article, "de", context_.Catalog, false, &warnings);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Kind, WikiSearchTextPartKind::Caution);
    EXPECT_EQ(parts[0].Text, "Nicht in der Schwangerschaft.");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("Inhalt nicht lesbar: ")) << warnings[0];

    // Well-formed JSON that holds no blocks gives no parts and no warning of its own.
    article.Content = "{\"kein\":\"Block\"}";
    // Without this the warning of the previous call would still be in the list and the last check
    // would fail.
    warnings.clear();
    parts = WikiSearchDocumentFactory::TextParts(article, "de", context_.Catalog, false, &warnings);
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DocumentFactory, EntriesWithoutArticleGetOneDocumentPerKey) {
    // A null pointer leaves the optional field unset; the list id is assigned unchecked, so an
    // entry without one passes an empty string.
    const auto entry = [](const char* listId, std::optional<std::int64_t> number, const char* articleId,
                          const char* kind, const char* title) {
        Dto::BookEntryDto value;
        value.ListId = listId;
        value.DokumentId = number;
        if (articleId)
            value.ArticleId = articleId;
        if (kind)
            value.Kind = kind;
        if (title)
            value.Title = title;
        return std::optional<Dto::BookEntryDto>(value);
    };
    // Shares number 9001 with "k1" further up the list, so both must merge into one document.
    auto named = entry("k2", 9001, nullptr, nullptr, "Zweiter Titel");
    named->Names.emplace();
    named->Names->Values.Set("pinyin", "Bǔ Qì");
    const std::vector<std::optional<Dto::BookEntryDto>> entries = {
        entry("g1", std::nullopt, nullptr, "Gruppen", "Tonika"),
        entry("f1", 77, nullptr, "Fachbereiche", "Innere"),
        entry("a1", 7, "art-7", nullptr, "Mit Artikel"),
        entry("k1", 9001, nullptr, nullptr, "Kapitel"),
        std::nullopt,
        entry("l1", std::nullopt, nullptr, "Kapitel", "Nur Liste"),
        entry("", std::nullopt, nullptr, nullptr, "Ohne Schlüssel"),
        entry("l2", std::nullopt, nullptr, nullptr, "  "),
        named,
    };
    const auto documents = WikiSearchDocumentFactory::CreateEntries(entries, context_);
    ASSERT_EQ(Keys(documents), (std::vector<std::string>{"e:9001", "l:l1"}));
    // The first 22 bytes are the two titles with their line breaks, 8 and 14; the forms of the
    // Pinyin name follow and are not compared.
    EXPECT_EQ(documents[0].Names.substr(0, 22), "Kapitel\nZweiter Titel\n");
    EXPECT_EQ(documents[0].DokumentId, 9001);
    EXPECT_FALSE(documents[0].Kind);
    EXPECT_TRUE(documents[0].IsEntry);
    EXPECT_EQ(documents[1].Kind, "Kapitel");
    EXPECT_FALSE(documents[1].DokumentId);

    // A group has a key, but not one for the index, which is why "g1" gave no document; an entry
    // with an article has no entry key at all.
    EXPECT_FALSE(WikiSearchDocumentFactory::IndexedEntryKey(*entries[0]));
    EXPECT_EQ(WikiSearchDocumentFactory::EntryKey(*entries[0]), WikiSearchKey::ListEntry("g1"));
    EXPECT_FALSE(WikiSearchDocumentFactory::EntryKey(*entries[2]));
}

} // namespace
