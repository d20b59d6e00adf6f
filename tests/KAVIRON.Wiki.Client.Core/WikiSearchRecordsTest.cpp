/*
 * Feeds text to the small value types of the search and compares the parts or printed forms that
 * come back: keys, ingredient references, language tokens, findings and results. The parsing tests
 * run through tables in which std::nullopt stands for a part that must be absent. No shelf or
 * library is opened, and the tests share no state.
 */
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchIngredientRef.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchKey.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchLanguages.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchResult.h>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace KAVIRON::Wiki::Client::Core::Search;

TEST(WikiSearchKeyTest, ReadsNumberLanguageAndEntryFromTheText) {
    struct Case {
        std::optional<std::string> Text;
        std::optional<std::int64_t> DokumentId;
        std::optional<std::string> Language;
        bool IsEntry;
    };
    // The text is split at its first two colons, so "a:1:de:ch" gives 1 and "de:ch". Parts fail
    // one by one: "a:x:de" loses its number but keeps its language. The long run of nines
    // overflows 64 bits and gives no number, while the smallest 64-bit value is still read.
    const Case cases[] = {
        {"a:17:de", 17, "de", false},
        {"a:17:", 17, std::nullopt, false},
        {"a:17", 17, std::nullopt, false},
        {"e:5", 5, std::nullopt, true},
        {"l:x1", std::nullopt, std::nullopt, true},
        {"a:x:de", std::nullopt, "de", false},
        {"a:1:de:ch", 1, "de:ch", false},
        {"a: -3 :en", -3, "en", false},
        {"a:+4:en", 4, "en", false},
        {"a:99999999999999999999:en", std::nullopt, "en", false},
        {"a:-9223372036854775808:", std::numeric_limits<std::int64_t>::min(), std::nullopt, false},
        {"e:", std::nullopt, std::nullopt, true},
        {"x:5", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
        {std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const WikiSearchKey key{c.Text};
        // Tells the absent text apart from the empty one in a failure message; both are expected
        // to give the same answers.
        const auto text = c.Text.value_or("<none>");
        EXPECT_EQ(key.DokumentId(), c.DokumentId) << text;
        EXPECT_EQ(key.Language(), c.Language) << text;
        // The prefix alone makes an entry: "e:" and "l:x1" count although neither gives a number,
        // and "x:5" gives nothing at all.
        EXPECT_EQ(key.IsEntry(), c.IsEntry) << text;
    }
}

TEST(WikiSearchKeyTest, FormsPrintingAndEquality) {
    EXPECT_EQ(WikiSearchKey::Article(17, "de").Text(), "a:17:de");
    EXPECT_EQ(WikiSearchKey::Article(17, std::nullopt).Text(), "a:17:");
    EXPECT_EQ(WikiSearchKey::Entry(-5).Text(), "e:-5");
    EXPECT_EQ(WikiSearchKey::ListEntry("k1").Text(), "l:k1");
    EXPECT_EQ(WikiSearchKey{}, WikiSearchKey{""});
    std::string printed;
    PrintValue(printed, WikiSearchKey{});
    EXPECT_EQ(printed, "");
    WikiSearchHit hit;
    hit.Key = WikiSearchKey::Entry(5);
    // An absent ArticleId prints as nothing between the equals sign and the comma; starts_with
    // leaves the later fields free to change.
    EXPECT_TRUE(Velmora::Core::ToPrintable(hit).starts_with("WikiSearchHit { Key = e:5, ArticleId = , "));
}

TEST(WikiSearchIngredientRefTest, FormatAndParse) {
    EXPECT_EQ(WikiSearchIngredientRef::Format({std::nullopt, "Fu Ling"}), "s:Fu Ling");
    EXPECT_EQ(WikiSearchIngredientRef::Format({7, ""}), "d:7:");
    struct Case {
        std::optional<std::string> Text;
        std::optional<WikiSearchIngredientRef> Reference;
    };
    // Here a number that can't be read rejects the whole text, unlike in a key: "d:x:Ren Shen"
    // gives no reference. The name is all that follows the second colon, so "d:12:a:b" gives
    // "a:b", and the prefix must be lower case.
    const Case cases[] = {
        {"d:12", WikiSearchIngredientRef{12, ""}},
        {"d:12:Ren Shen", WikiSearchIngredientRef{12, "Ren Shen"}},
        {"d:12:a:b", WikiSearchIngredientRef{12, "a:b"}},
        {"d: 12 :x", WikiSearchIngredientRef{12, "x"}},
        {"d:x:Ren Shen", std::nullopt},
        {"d::x", std::nullopt},
        {"S:Ren Shen", std::nullopt},
        {"s:", WikiSearchIngredientRef{std::nullopt, ""}},
        {"s:Gān Cǎo", WikiSearchIngredientRef{std::nullopt, "Gān Cǎo"}},
        {"s", std::nullopt},
        {"sx", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiSearchIngredientRef::Parse(c.Text), c.Reference) << c.Text.value_or("<none>");
}

TEST(WikiSearchLanguagesTest, DraftsEndInAStar) {
    using Entry = std::pair<std::string, bool>;
    EXPECT_EQ(WikiSearchLanguages::Parse("en*"), Entry("en", true));
    // A lone star is a draft with an empty language.
    EXPECT_EQ(WikiSearchLanguages::Parse("*"), Entry("", true));
    EXPECT_EQ(WikiSearchLanguages::Parse("de"), Entry("de", false));
    EXPECT_EQ(WikiSearchLanguages::Parse(""), Entry("", false));
    EXPECT_EQ(WikiSearchLanguages::Parse(std::nullopt), Entry("", false));
}

TEST(WikiSearchResultTest, FindingTextAndEmptyResult) {
    EXPECT_EQ((WikiSearchFinding{WikiSearchFindingKind::Text, "Text", std::nullopt, std::nullopt}).Text(),
              "Text");
    // A blank value counts as none, so no colon is left hanging after the label.
    EXPECT_EQ((WikiSearchFinding{WikiSearchFindingKind::Text, "Text", "  ", std::nullopt}).Text(), "Text");
    EXPECT_EQ((WikiSearchFinding{WikiSearchFindingKind::Name, "Name (Latein)", "Ginseng Radix", "la"}).Text(),
              "Name (Latein): Ginseng Radix");
    const auto empty = WikiSearchResult::Empty(std::nullopt);
    EXPECT_TRUE(empty.Counts.empty());
    EXPECT_TRUE(empty.Hits.empty());
    EXPECT_FALSE(empty.Keys);
    EXPECT_FALSE(empty.Notice);
    EXPECT_EQ(WikiSearchResult::Empty("Bitte mindestens zwei Zeichen eingeben.").Notice,
              "Bitte mindestens zwei Zeichen eingeben.");
}

} // namespace
