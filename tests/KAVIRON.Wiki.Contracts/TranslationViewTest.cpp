/*
 * Checks how a translated article is put together from a source, its translations and the language
 * chain, and how block lists are parsed and written. Compose picks the first usable translation,
 * replaces its outdated blocks from later languages or the source, and reports what it did in
 * Language, ForeignBlocks and Notice. The fixture holds the catalog and the translations; a test
 * fills them with Set and then calls Compose. The last two tests cover Parse and Serialize, whose
 * ordering and block keys the composing cases also show.
 */
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <KAVIRON.Wiki.Contracts/Translations/TolerantJson.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationView.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace Settings = KAVIRON::Wiki::Contracts::Settings;
namespace Translations = KAVIRON::Wiki::Contracts::Translations;
using KAVIRON::Wiki::Contracts::TextMap;
using Translations::ComposedTranslation;
using Translations::TranslationText;
using Translations::TranslationView;
using Texts = std::vector<std::string>;

namespace {

// Blocks written as "Id=Text" ("=Text" for a block without id) in array order.
std::string Blocks(const Texts& blocks) {
    // Ids and texts go into the JSON unescaped, so they must not contain quotes or backslashes,
    // and each entry needs its "=". For example {"a=A", "=P"} gives
    // [{"Id":"a","Text":"A","Order":0},{"Text":"P","Order":1}].
    std::string json = "[";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto equals = blocks[i].find('=');
        const std::string id = blocks[i].substr(0, equals);
        json += i == 0 ? "{" : ",{";
        // The property is left out altogether for a block without id, so that such a block has to
        // be matched by its position.
        if (!id.empty())
            json += R"("Id":")" + id + R"(",)";
        json += R"("Text":")" + blocks[i].substr(equals + 1) + R"(","Order":)" + std::to_string(i) + "}";
    }
    return json + "]";
}

// The texts of the composed blocks in order; each must carry its place as "Order".
Texts TextsOf(const ComposedTranslation& composed) {
    Texts texts;
    const auto array = Translations::TolerantJson::ParseElement(composed.Content);
    for (std::size_t i = 0; i < array.elements.size(); ++i) {
        const auto& block = array.elements[i];
        // Both properties are dereferenced directly, so this helper is meant for blocks that carry
        // "Order" and "Text".
        EXPECT_EQ(block.Find("Order")->text, std::to_string(i));
        texts.push_back(block.Find("Text")->text);
    }
    return texts;
}

// The outdated list holds block keys such as "b", "a#2" or "@2", and "#cave" for the caution text.
TranslationText Released(const Texts& blocks, std::optional<std::string> caution = std::nullopt,
                         std::vector<std::optional<std::string>> outdated = {}) {
    return TranslationText{Blocks(blocks), std::move(caution), "released", std::move(outdated)};
}

const std::string Source = Blocks({"a=A-de", "b=B-de", "c=C-de"});

// GoogleTest creates a new fixture object for each test, so translations_ starts out empty every
// time. Setting a language twice within a test replaces its earlier translation.
class TranslationViewCompose : public ::testing::Test {
protected:
    // Uses the shared three-block source and the caution "Vorsicht"; tests that need another
    // source or caution call TranslationView::Compose themselves and pass the same members.
    ComposedTranslation Compose(std::string_view language,
                                Translations::TranslationViewOptions options = {}) {
        return TranslationView::Compose(Source, "Vorsicht", &translations_, language, catalog_, options);
    }
    void Set(const char* language, TranslationText text) { translations_.Set(language, std::move(text)); }

    Settings::WikiCatalog catalog_ = Settings::WikiCatalogDefaults::Create();
    TextMap<std::optional<TranslationText>> translations_;
};

} // namespace

TEST_F(TranslationViewCompose, WithoutUsableTranslationTheSourceStandsUnchanged) {
    const auto none = TranslationView::Compose(Source, "Vorsicht", nullptr, "en", catalog_);
    EXPECT_EQ(none.Content, Source);
    EXPECT_EQ(none.CautionText, "Vorsicht");
    EXPECT_EQ(none.Language, "de");
    EXPECT_EQ(none.CautionLanguage, "de");
    EXPECT_TRUE(none.ForeignBlocks.empty());
    EXPECT_EQ(none.Notice, "Nicht übersetzt – angezeigt: Deutsch");
    // An empty request and the default language both ask for the source itself, so there is
    // nothing to report.
    for (const auto* language : {"", "de"})
        EXPECT_EQ(TranslationView::Compose(Source, "Vorsicht", nullptr, language, catalog_).Notice,
                  std::nullopt);

    Set("de", Released({"a=A-x"}));                                 // the default language is no translation
    Set("en", TranslationText{"[]", std::nullopt, "released", {}}); // no blocks
    Set("es", TranslationText{"[{", std::nullopt, "released", {}}); // malformed
    // The chain es, en, de finds a malformed list, then an empty one, then the default language,
    // whose entry does not count, and so ends at the source.
    EXPECT_EQ(Compose("es").Content, Source);
    EXPECT_EQ(Compose("es").Language, "de");
}

TEST_F(TranslationViewCompose, DraftsCountOnlyWhenAskedFor) {
    Set("es", TranslationText{Blocks({"a=A-es"}), "Cuidado", "draft", {}});
    EXPECT_EQ(Compose("es").Language, "de");
    // The braces set the first option, which lets drafts in. The draft has just block "a"; "b" and
    // "c" are not marked outdated, so they are neither filled in nor mentioned in the notice.
    const auto withDrafts = Compose("es", {true});
    EXPECT_EQ(withDrafts.Language, "es");
    EXPECT_EQ(TextsOf(withDrafts), Texts{"A-es"});
    EXPECT_EQ(withDrafts.Notice, std::nullopt);
}

TEST_F(TranslationViewCompose, TheFirstUsableLanguageOfTheChainSuppliesTheBlocks) {
    // "es" has no entry, so "en" supplies blocks and caution together, and the notice names that
    // language by its native name.
    Set("en", Released({"a=A-en", "b=B-en", "c=C-en"}, "Caution"));
    const auto english = Compose("es");
    EXPECT_EQ(english.Language, "en");
    EXPECT_EQ(TextsOf(english), (Texts{"A-en", "B-en", "C-en"}));
    EXPECT_EQ(english.CautionText, "Caution");
    EXPECT_EQ(english.CautionLanguage, "en");
    EXPECT_EQ(english.Notice, "Nicht übersetzt – angezeigt: English");
}

TEST_F(TranslationViewCompose, OutdatedBlocksComeFromTheNextLanguageThatHasThemUpToDate) {
    // "b" is outdated in "es" but current in "en". "c" is outdated in both, so it falls through to
    // the source. ForeignBlocks records the origin of each replaced block, and the notice counts
    // both.
    Set("es", Released({"a=A-es", "b=B-es", "c=C-es"}, "Cuidado", {"b", "c"}));
    Set("en", Released({"a=A-en", "b=B-en", "c=C-en"}, std::nullopt, {"c"}));
    const auto composed = Compose("es");
    EXPECT_EQ(composed.Language, "es");
    EXPECT_EQ(TextsOf(composed), (Texts{"A-es", "B-en", "C-de"}));
    EXPECT_EQ(composed.ForeignBlocks, (TextMap<std::string>{{"b", "en"}, {"c", "de"}}));
    EXPECT_EQ(composed.CautionText, "Cuidado");
    EXPECT_EQ(composed.Notice, "Teilweise älter als das Original: 2 Abschnitte noch nicht übersetzt");
}

TEST_F(TranslationViewCompose, OutdatedBlocksThatNobodyHasAreDropped) {
    // "x" is outdated and exists neither in another translation nor in the source, so it vanishes
    // without being counted. "c" is missing but not listed as outdated, so it is not added either.
    Set("es", Released({"a=A-es", "x=X-es", "b=B-es"}, "Cuidado", {"x"}));
    const auto composed = Compose("es");
    EXPECT_EQ(TextsOf(composed), (Texts{"A-es", "B-es"}));
    EXPECT_TRUE(composed.ForeignBlocks.empty());
    EXPECT_EQ(composed.Notice, std::nullopt);
}

TEST_F(TranslationViewCompose, BlocksAddedToTheSourceAreInsertedAtTheirPlace) {
    // "a" is new before all translated blocks, "n" new after "b"; "c" is missing but not outdated.
    const std::string source = Blocks({"a=A-de", "b=B-de", "n=N-de", "c=C-de", "d=D-de"});
    // Listing a key that the translation lacks is what requests the insertion. "a" has no
    // predecessor and goes to the front, "n" follows "b", and the unlisted "c" stays out, giving
    // a, b, n, d.
    Set("es", Released({"b=B-es", "d=D-es"}, std::nullopt, {"a", "n"}));
    const auto composed = TranslationView::Compose(source, "Vorsicht", &translations_, "es", catalog_);
    EXPECT_EQ(TextsOf(composed), (Texts{"A-de", "B-es", "N-de", "D-es"}));
    EXPECT_EQ(composed.ForeignBlocks, (TextMap<std::string>{{"a", "de"}, {"n", "de"}}));
}

TEST_F(TranslationViewCompose, CautionTextFollowsTheChainAndNamesItsAge) {
    // "#cave" makes the "es" caution outdated while its blocks remain usable, so the caution comes
    // from "en" although the content stays Spanish.
    Set("es", Released({"a=A-es"}, "Cuidado", {"#cave"}));
    Set("en", Released({"a=A-en"}, "Caution"));
    const auto fromEnglish = Compose("es");
    EXPECT_EQ(fromEnglish.CautionText, "Caution");
    EXPECT_EQ(fromEnglish.CautionLanguage, "en");
    EXPECT_EQ(fromEnglish.Notice, "Teilweise älter als das Original: Cave-Text noch nicht übersetzt");

    // Now "en" has no caution text, so the search goes on to the source; the notice is the same
    // wherever the replacement came from.
    Set("en", Released({"a=A-en"}));
    const auto fromSource = Compose("es");
    EXPECT_EQ(fromSource.CautionText, "Vorsicht");
    EXPECT_EQ(fromSource.CautionLanguage, "de");
    EXPECT_EQ(fromSource.Notice, "Teilweise älter als das Original: Cave-Text noch nicht übersetzt");
    // With a blank source caution there is nothing left to translate, so the outdated mark
    // produces no notice.
    const auto blankSource = TranslationView::Compose(Source, " ", &translations_, "es", catalog_);
    EXPECT_EQ(blankSource.CautionLanguage, "de");
    EXPECT_EQ(blankSource.Notice, std::nullopt);
}

TEST_F(TranslationViewCompose, NoticeJoinsLanguageAndAgeParts) {
    // Asking for "es" yields "en", which gives the language part; the outdated marks in "en" give
    // the age part. The two are joined by " · ", and within the age part the caution is named
    // before the block count.
    Set("en", Released({"a=A-en", "b=B-en", "c=C-en"}, "Caution", {"#cave", "b", "c"}));
    const auto composed = Compose("es");
    EXPECT_EQ(composed.Notice, "Nicht übersetzt – angezeigt: English · Teilweise älter als das Original: "
                               "Cave-Text und 2 Abschnitte noch nicht übersetzt");
    // The language asked for is the one shown, so the language part disappears, and a count of one
    // takes the singular "Abschnitt".
    Set("en", Released({"a=A-en", "b=B-en"}, "Caution", {"b"}));
    EXPECT_EQ(Compose("en").Notice, "Teilweise älter als das Original: 1 Abschnitt noch nicht übersetzt");
    // A translation without a caution text of its own shows the source's, which is older.
    Set("en", Released({"a=A-en"}));
    EXPECT_EQ(Compose("en").Notice, "Teilweise älter als das Original: Cave-Text noch nicht übersetzt");
}

TEST_F(TranslationViewCompose, MalformedSourceLeavesTheTranslationOnlyWhereNothingIsOutdated) {
    Set("es", Released({"a=A-es"}));
    // Nothing is outdated, so the unreadable source is not needed and the translation can be shown
    // whole.
    const auto whole = TranslationView::Compose("[{", "Vorsicht", &translations_, "es", catalog_);
    EXPECT_EQ(TextsOf(whole), Texts{"A-es"});
    // The outdated "b" would have to come from the source, which cannot be parsed. The translation
    // is then given up entirely: the source text is returned as it is, with the notice for an
    // untranslated article.
    Set("es", Released({"a=A-es", "b=B-es"}, std::nullopt, {"b"}));
    const auto untranslated = TranslationView::Compose("[{", "Vorsicht", &translations_, "es", catalog_);
    EXPECT_EQ(untranslated.Content, "[{");
    EXPECT_EQ(untranslated.Notice, "Nicht übersetzt – angezeigt: Deutsch");
}

TEST_F(TranslationViewCompose, BlocksAreMatchedByOccurrenceOfTheirIdOrByPosition) {
    // The keys are "a" for the first block with that id, "a#2" for the second, and "@2" for the
    // block without id, which is its position counted from zero.
    const std::string source = Blocks({"a=A1-de", "a=A2-de", "=P-de"});
    Set("es", Released({"a=A1-es", "a=A2-es", "=P-es"}, std::nullopt, {"a#2", "@2"}));
    Set("en", Released({"a=A1-en", "a=A2-en", "=P-en"}));
    // The first "a" is still current in "es"; "a#2" and "@2" are outdated there and come from the
    // matching blocks in "en".
    const auto composed = TranslationView::Compose(source, std::nullopt, &translations_, "es", catalog_);
    EXPECT_EQ(TextsOf(composed), (Texts{"A1-es", "A2-en", "P-en"}));
    EXPECT_EQ(composed.ForeignBlocks, (TextMap<std::string>{{"a#2", "en"}, {"@2", "en"}}));
    EXPECT_EQ(composed.CautionText, std::nullopt);
}

TEST(TranslationView, ParseSortsByOrderThenPositionAndSkipsWhatIsNoBlock) {
    // "c" and "a" share Order 5 and keep their array order, while "b" sorts ahead of them although
    // its Order is a string. The number 7 and the null are not objects and are skipped.
    const auto parsed = TranslationView::Parse(
        R"([{"Id":"c","Order":5},7,{"Id":"a","Order":5},{"Id":"b","Order":"1"},null])");
    ASSERT_TRUE(parsed);
    Texts keys;
    for (const auto& entry : *parsed)
        keys.push_back(entry.Key);
    EXPECT_EQ(keys, (Texts{"b", "c", "a"}));
    // Absent or blank content counts as an empty list, whereas a JSON value that is no array, or
    // text after the array, gives no result at all. Callers have to tell the two apart.
    EXPECT_TRUE(TranslationView::Parse(std::nullopt)->empty());
    EXPECT_TRUE(TranslationView::Parse(" \r\n")->empty());
    EXPECT_FALSE(TranslationView::Parse("{}"));
    EXPECT_FALSE(TranslationView::Parse("[1] [2]"));
}

TEST(TranslationView, SerializeNumbersTheBlocksAndWritesIndentedAsciiJson) {
    const auto parsed =
        TranslationView::Parse(R"([{"Id":"x","Order":7,"N":1.50,"T":"ä<\n","E":[],"O":{}},{"Id":"y"}])");
    std::vector<Velmora::Core::JsonValue> blocks;
    for (const auto& entry : *parsed)
        blocks.push_back(entry.Block);
    EXPECT_EQ(
        TranslationView::Serialize(blocks),
        "[\r\n  {\r\n    \"Id\": \"y\",\r\n    \"Order\": 0\r\n  },\r\n  {\r\n    \"Id\": \"x\",\r\n"
        "    \"Order\": 1,\r\n    \"N\": 1.50,\r\n    \"T\": \"\\u00E4\\u003C\\n\",\r\n    \"E\": [],\r\n"
        "    \"O\": {}\r\n  }\r\n]");
    EXPECT_EQ(TranslationView::Serialize({}), "[]");
}
