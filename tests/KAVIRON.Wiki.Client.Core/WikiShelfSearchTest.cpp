/*
 * Runs whole searches over two small shelf files and checks hit order, counts, findings, paging,
 * filters, error reports and cancellation. The fixture writes the files once; its tests take a
 * snapshot over them, build a search on that snapshot and compare the hits as short strings. Two
 * tests go through WikiShelfSearch instead, which sits on a library that may be empty or hold a
 * shelf it can't search. The last test calls the collecting step directly with made-up results.
 */
#include "LibraryTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiIndexSearch.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiShelfSearch.h>
#include <Regalliste.h>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace RegalTests;
using namespace KAVIRON::Wiki::Client::Core::Search;
using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using TestRegale::Ids::RenShen;

// Number of the article that beta adds to the common ones. The expected keys spell it out as
// "a:7001:de", so both must change together.
constexpr std::int64_t BetaKraut = 7001;

// The members are static because the two files are written once for the whole suite. Tests must
// leave them as they are, which is why the one that removes a shelf works on copies.
class WikiShelfSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        alpha_ = WriteShelf(folder_->File("alpha.regal"), "alpha", 1, [](TestRegale::Inhalt& c) {
            c.Manifest.CreatedAt = Day(5);
            c.Manifest.Name = "Alpha";
        });
        beta_ = WriteShelf(folder_->File("beta.regal"), "beta", 1, [](TestRegale::Inhalt& c) {
            c.Manifest.CreatedAt = Day(7);
            c.Manifest.Name = "Beta";
            // A copy of the Ren Shen article whose names, keywords and translations are replaced,
            // so that none of the old ones can match. "Ginseng" then stands in its content alone,
            // which makes it a text hit for that word and not a name hit.
            auto kraut = ArticleOf(c, RenShen);
            kraut.DokumentId = BetaKraut;
            kraut.Id = "art-7001";
            kraut.Title = "Beta Kraut";
            kraut.Names = {};
            kraut.Names.Values.Set("pinyin", std::string("Bèi Tǎ"));
            kraut.Keywords = {};
            kraut.Translations = {};
            kraut.Content = TestRegale::Bloecke("Wirkung", {"Wirkt wie Ginseng, nur milder."});
            c.Artikel.push_back(kraut);
        });
    }
    static void TearDownTestSuite() { delete folder_; }

    std::shared_ptr<LibrarySnapshot> Snapshot() const {
        return SnapshotOf({{alpha_, "alpha"}, {beta_, "beta"}});
    }
    static WikiIndexSearch Over(const LibrarySnapshot& snapshot) { return SearchOver(snapshot); }

    static inline TempFolder* folder_ = nullptr;
    static inline std::filesystem::path alpha_;
    static inline std::filesystem::path beta_;
};

/// The hits as "key category", in page order.
std::vector<std::string> Keys(const WikiSearchResult& result) {
    std::vector<std::string> keys;
    for (const auto& hit : result.Hits)
        keys.push_back(std::string(hit.Key.Text()) + " " + Velmora::Core::EnumName(hit.Category));
    return keys;
}

// The findings as shown to the reader, in the order the hit holds them, so comparisons check that
// order too.
std::vector<std::string> Findings(const WikiSearchHit& hit) {
    std::vector<std::string> texts;
    for (const auto& finding : hit.Findings)
        texts.push_back(finding.Text());
    return texts;
}

// Sets the query and leaves the other fields at their defaults; a test changes just the field it
// is about.
WikiSearchRequest Ask(std::string query) {
    WikiSearchRequest request;
    request.Query = std::move(query);
    return request;
}

TEST_F(WikiShelfSearchTest, SortsSubjectsIntoCategoriesWithTheirTieBreaks) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    struct Case {
        const char* query;
        std::map<WikiSearchCategory, std::int32_t> counts;
        std::vector<std::string> hits;
    };
    using C = WikiSearchCategory;
    // For "qi", a:6001 is titled "Qi" and is equal, "Qi-Tonika" starts with it, and "Bǔ Zhōng Yì
    // Qì Tāng" has it as a later word, its tone mark ignored. The whole count map is compared, so
    // a category that was searched without a hit must be there with 0.
    const Case cases[] = {
        // Name rank first: equal, then prefix (shorter matched name first), then word starts.
        {"qi",
         {{C::Names, 5}, {C::Ingredients, 0}, {C::Text, 2}},
         {"a:6001:de Names", "e:9001 Names", "l:r1 Names", "a:1004:de Names", "a:2002:de Names",
          "a:1001:de Text", "a:2001:de Text"}},
        // A formula whose names miss the query but whose ingredient has it is an ingredient hit.
        {"ren shen",
         {{C::Names, 1}, {C::Ingredients, 2}, {C::Text, 0}},
         {"a:1001:de Names", "a:2002:de Ingredients", "a:2001:de Ingredients"}},
        // The same article in two shelves is one hit; the article only in the second shelf is found too.
        {"ginseng",
         {{C::Names, 1}, {C::Ingredients, 0}, {C::Text, 1}},
         {"a:1001:de Names", "a:7001:de Text"}},
        {"süßholz", {{C::Names, 1}, {C::Ingredients, 0}, {C::Text, 0}}, {"a:1002:de Names"}},
        {"suessholz", {{C::Names, 1}, {C::Ingredients, 0}, {C::Text, 0}}, {"a:1002:de Names"}},
        {"人", {{C::Names, 1}, {C::Ingredients, 0}, {C::Text, 0}}, {"a:1001:de Names"}},
        {"lu7", {{C::Names, 1}, {C::Ingredients, 0}, {C::Text, 0}}, {"a:4001:de Names"}},
        {"gibtesnicht", {{C::Names, 0}, {C::Ingredients, 0}, {C::Text, 0}}, {}},
    };
    // Spelling variants must meet the same article: "süßholz" and "suessholz" both find a:1002. A
    // single Chinese character is long enough for a search, and "lu7" matches without a space.
    for (const auto& c : cases) {
        const auto result = search.Search(Ask(c.query), *snapshot, {});
        EXPECT_EQ(result.Counts, c.counts) << c.query;
        EXPECT_EQ(Keys(result), c.hits) << c.query;
        EXPECT_TRUE(result.Errors.empty()) << c.query;
        EXPECT_EQ(result.Notice, std::nullopt) << c.query;
    }
}

TEST_F(WikiShelfSearchTest, HitsCarryFindingsSnippetsAndBookPlaces) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    const auto qi = search.Search(Ask("qi"), *snapshot, {});
    // The checks below index up to Hits[5], so a wrong size has to end the test here.
    ASSERT_EQ(qi.Hits.size(), 7u);
    // A hit lists its further matches as well, not just the one that set its category: this name
    // hit also shows "Text". An equal name has rank 3, while the pure text hit Hits[5] has rank 0.
    EXPECT_EQ(Findings(qi.Hits[0]), (std::vector<std::string>{"Titel: Qi", "Text"}));
    EXPECT_EQ(qi.Hits[0].NameRank, 3);
    EXPECT_EQ(Findings(qi.Hits[1]),
              (std::vector<std::string>{"Titel: Qi-Tonika",
                                        "Eintrag in Buch: Arzneimittellehre › Tonika › Qi-Tonika"}));
    // The hit is an entry of a book, e:9001, so it has no article; its finding gives the path
    // through the book instead.
    EXPECT_EQ(qi.Hits[1].ArticleId, std::nullopt);
    // The formula matches by its own name and by an ingredient, and the name decides: it counts
    // under Names, not Ingredients.
    EXPECT_EQ(Findings(qi.Hits[4]),
              (std::vector<std::string>{"Name (Pinyin): Bǔ Zhōng Yì Qì Tāng",
                                        "als Inhaltsstoff: Astragali Radix (Huáng Qí)"}));
    EXPECT_EQ(Findings(qi.Hits[5]), (std::vector<std::string>{"Text › Wirkung"}));
    EXPECT_EQ(qi.Hits[5].SnippetHtml, "Stärkt das <mark>Qi</mark> von Milz und Lunge.");
    EXPECT_EQ(qi.Hits[5].NameRank, 0);

    // In English the translated document stands for the article, and says so.
    auto english = Ask("tonifies");
    english.Language = "en";
    const auto translated = search.Search(english, *snapshot, {});
    ASSERT_EQ(Keys(translated), (std::vector<std::string>{"a:1001:en Text"}));
    EXPECT_EQ(Findings(translated.Hits[0]), (std::vector<std::string>{"Text › Action", "Übersetzung en"}));
    EXPECT_EQ(translated.Hits[0].SnippetHtml, "<mark>Tonifies</mark> the original qi.");
}

TEST_F(WikiShelfSearchTest, PagesByCategorySkipTakeAndTotalTake) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    struct Case {
        std::optional<WikiSearchCategory> category;
        std::int32_t skip;
        std::int32_t take;
        std::optional<std::int32_t> totalTake;
        std::vector<std::string> hits;
    };
    // "qi" has five hits in Names and two in Text. Without a category, Take holds for each
    // category, so 4/1 ignores the skip and gives the first of Names and the first of Text, while
    // TotalTake cuts the joined page: 3 leaves the first three names. Inside a category TotalTake
    // has no effect, as the 0 in the Text case shows. A negative Skip or TotalTake acts like 0.
    const Case cases[] = {
        {WikiSearchCategory::Names, 1, 2, std::nullopt, {"e:9001 Names", "l:r1 Names"}},
        {WikiSearchCategory::Text, 1, 20, 0, {"a:2001:de Text"}},
        {WikiSearchCategory::Ingredients, 0, 20, std::nullopt, {}},
        // Skip counts only inside a category.
        {std::nullopt, 4, 1, std::nullopt, {"a:6001:de Names", "a:1001:de Text"}},
        {std::nullopt, 0, 20, 3, {"a:6001:de Names", "e:9001 Names", "l:r1 Names"}},
        {std::nullopt, 0, 20, -1, {}},
        {std::nullopt, 0, 0, std::nullopt, {}},
        {WikiSearchCategory::Names, -5, 1, std::nullopt, {"a:6001:de Names"}},
    };
    for (const auto& c : cases) {
        auto request = Ask("qi");
        request.Category = c.category;
        request.Skip = c.skip;
        request.Take = c.take;
        request.TotalTake = c.totalTake;
        const auto result = search.Search(request, *snapshot, {});
        EXPECT_EQ(Keys(result), c.hits) << c.skip << "/" << c.take;
        // Counts are taken before paging, so they stay at 5 even where the page is empty.
        EXPECT_EQ(result.Counts.at(WikiSearchCategory::Names), 5);
    }

    auto withKeys = Ask("qi");
    withKeys.Take = 1;
    // Keys covers all matches in page order, whatever Take says: the page is cut to one hit per
    // category, yet seven keys come back.
    withKeys.WithKeys = true;
    const auto all = search.Search(withKeys, *snapshot, {});
    ASSERT_TRUE(all.Keys);
    EXPECT_EQ(all.Keys->size(), 7u);
    EXPECT_EQ(all.Keys->back().Text(), "a:2001:de");
}

TEST_F(WikiShelfSearchTest, ScopeFiltersAndShortQueries) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    auto names = Ask("qi");
    names.Scope = WikiSearchScope::Names;
    const auto onlyNames = search.Search(names, *snapshot, {});
    // A scope of Names leaves the other categories out of the map; they are absent, not 0, because
    // they were not searched.
    EXPECT_EQ(onlyNames.Counts, (std::map<WikiSearchCategory, std::int32_t>{{WikiSearchCategory::Names, 5}}));

    auto formulas = Ask("qi");
    // The filter on a kind also drops the book entries e:9001 and l:r1, which the unfiltered
    // search lists among the names.
    formulas.Kinds = std::vector<std::string>{"Rezepturen"};
    EXPECT_EQ(Keys(search.Search(formulas, *snapshot, {})),
              (std::vector<std::string>{"a:2002:de Names", "a:2001:de Text"}));

    // Both filters apply together: the entries go, and of the articles just those of the named
    // book stay.
    auto noEntries = Ask("qi");
    noEntries.IncludeEntries = false;
    noEntries.BookIds = std::vector<std::string>{"buch-arzneien"};
    EXPECT_EQ(Keys(search.Search(noEntries, *snapshot, {})),
              (std::vector<std::string>{"a:1004:de Names", "a:1001:de Text"}));

    // A query that is too short gives a notice and no counts at all, whereas a blank one gives the
    // plain empty result without a notice.
    const auto shortQuery = search.Search(Ask("a"), *snapshot, {});
    EXPECT_EQ(shortQuery.Notice,
              "Bitte mindestens zwei Buchstaben oder Ziffern oder ein chinesisches Schriftzeichen eingeben.");
    EXPECT_TRUE(shortQuery.Counts.empty());
    EXPECT_EQ(search.Search(Ask("   "), *snapshot, {}), WikiSearchResult::Empty(std::nullopt));
}

TEST_F(WikiShelfSearchTest, HostileQueriesFindLiteralMatchesOrNothing) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    // Mixes quotes, brackets, column names and operators of full-text query syntax with a zero
    // byte and bytes that are no valid UTF-8. The string with the zero byte needs its length of
    // 11, since it would otherwise end after "q".
    const std::string hostile[] = {
        "\"",
        "\"qi",
        "NEAR(qi ginseng)",
        "names:qi",
        "{names text}:qi",
        "qi*",
        "^qi",
        "(qi",
        "qi)",
        "qi AND",
        "OR qi",
        "NOT qi",
        "q\"i",
        std::string("q\0i ginseng", 11),
        "\xff\xfeqi",
        "\xc3",
        "qi - ginseng",
        "*",
        "^",
        "((((((((((((((((qi",
        "\"\"\"\"",
        "qi'--",
        "a:1001:de",
    };
    for (const auto& query : hostile) {
        WikiSearchResult result;
        ASSERT_NO_THROW(result = search.Search(Ask(query), *snapshot, {})) << query;
        // The failure of a single shelf is reported in Errors and not thrown, so a query that
        // broke the index syntax would show up here and not in the check above.
        EXPECT_TRUE(result.Errors.empty())
            << query << ": " << (result.Errors.empty() ? "" : result.Errors[0].Message);
    }
    // Operator characters are no syntax: "^qi*" finds the documents that "qi" finds.
    const auto documents = [&](const char* query) {
        // Keys are compared instead of hits so that paging can't hide a difference.
        auto request = Ask(query);
        request.WithKeys = true;
        auto keys = *search.Search(request, *snapshot, {}).Keys;
        std::vector<std::string> texts;
        for (const auto& key : keys)
            texts.emplace_back(key.Text());
        // Only the set of documents has to agree; sorting takes the ranking out of the comparison.
        std::ranges::sort(texts);
        return texts;
    };
    EXPECT_EQ(documents("^qi*"), documents("qi"));
    // "names:" is not read as a column filter: if it were, this would find the name hits of "qi".
    EXPECT_EQ(documents("names:qi").size(), 0u);
}

TEST_F(WikiShelfSearchTest, AShelfThatFailsMidSearchGivesItsErrorAndTheOthersHitsStay) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    // Closed after the snapshot and the search were made, so the shelf is still among the sources
    // and fails when it is asked. Its article a:7001 is then missing from the hits, while a:1001,
    // which alpha holds too, stays.
    snapshot->Shelves()[1]->Search()->Dispose();
    const auto result = search.Search(Ask("ginseng"), *snapshot, {});
    ASSERT_EQ(result.Errors.size(), 1u);
    EXPECT_EQ(result.Errors[0].Source, "beta");
    EXPECT_FALSE(result.Errors[0].Message.empty());
    EXPECT_EQ(Keys(result), (std::vector<std::string>{"a:1001:de Names"}));
}

TEST_F(WikiShelfSearchTest, ASupersededSearchStopsWithCancellation) {
    const auto snapshot = Snapshot();
    std::stop_source superseded;
    std::vector<WikiSearchSource> sources;
    for (const auto& shelf : snapshot->Shelves())
        sources.push_back({shelf->File().Code, shelf->Search()});
    int asked = 0;
    // The next keystroke arrives while the first shelf's queries start.
    const WikiIndexSearch search([&] {
        ++asked;
        superseded.request_stop();
        return sources;
    });
    EXPECT_THROW(search.Search(Ask("qi"), *snapshot, superseded.get_token()),
                 Velmora::Core::OperationCanceled);
    EXPECT_EQ(asked, 1);
    // The other case: the token is already stopped before the search begins.
    EXPECT_THROW(Over(*snapshot).Search(Ask("qi"), *snapshot, superseded.get_token()),
                 Velmora::Core::OperationCanceled);
}

TEST(WikiShelfSearchEmpty, NoShelvesGiveTheirNoticeButNotForABlankQuery) {
    // The list of shelves is empty, so the library loads without a single shelf.
    auto library = std::make_shared<KAVIRON::Wiki::Client::Core::Library::ShelfLibrary>(
        std::make_shared<TestRegale::Regalliste>());
    WikiShelfSearch search(library);
    // A search that is stopped while the library still loads ends with cancellation.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(search.Search(Ask("qi"), stopped.get_token()), Velmora::Core::OperationCanceled);
    // White space is Unicode white space: the ideographic space and the no-break space among it.
    for (const char* blank : {" ", "", "\t\r\n", "\u3000", "\u00a0", " \u3000\u00a0\u2003 "})
        EXPECT_EQ(search.Search(Ask(blank)), WikiSearchResult::Empty(std::nullopt)) << blank;
    // The missing shelves are reported before the length of the query is judged: with shelves, "a"
    // would bring the notice about two letters. A blank query comes before both and gives no
    // notice.
    EXPECT_EQ(search.Search(Ask("a")).Notice, "Es sind keine Regale installiert.");
    EXPECT_EQ(search.Search(Ask("\u3000a\u3000")).Notice, "Es sind keine Regale installiert.");
    // Bytes that are no UTF-8 are no white space.
    EXPECT_EQ(search.Search(Ask("\xff")).Notice, "Es sind keine Regale installiert.");
}

TEST_F(WikiShelfSearchTest, AShelfWithoutSearchEngineIsReportedWithEverySearchOfItsSnapshot) {
    TempFolder copies;
    const auto alpha = copies.File("alpha.regal");
    const auto beta = copies.File("beta.regal");
    std::filesystem::copy_file(alpha_, std::filesystem::path(alpha));
    std::filesystem::copy_file(beta_, std::filesystem::path(beta));
    auto source = std::make_shared<TestRegale::Regalliste>();
    source->Files = {{"alpha", 1, alpha}, {"beta", 1, beta}};
    auto library = std::make_shared<KAVIRON::Wiki::Client::Core::Library::ShelfLibrary>(source);
    // Loading has to come before the removal, so that the snapshot holds beta as an open shelf,
    // and the first search after it, so that the index is looked for when the file is gone.
    library->EnsureLoaded();
    // The shelf is open, but its index can no longer be opened.
    std::filesystem::remove(beta);
    WikiShelfSearch search(library);

    // The error names the shelf as its manifest does, "Beta", and not by its code "beta". It must
    // come with each search of this snapshot, not just with the one that met the failure.
    const WikiSearchError expected{
        "Beta", "Dieses Regal lässt sich nicht durchsuchen; die übrigen werden durchsucht."};
    const auto first = search.Search(Ask("ginseng"));
    EXPECT_EQ(first.Errors, std::vector<WikiSearchError>{expected});
    EXPECT_EQ(Keys(first), (std::vector<std::string>{"a:1001:de Names"}));

    // Another language reuses the names of the prepared snapshot.
    auto english = Ask("ginseng");
    english.Language = "en";
    EXPECT_EQ(search.Search(english).Errors, std::vector<WikiSearchError>{expected});
    // Prepare is called with two different languages for one snapshot; the equal results show that
    // the language does not lead to a second preparation.
    const auto prepared = search.Prepare(library->Current(), std::string("en"));
    EXPECT_EQ(search.Prepare(library->Current(), std::nullopt), prepared);
}

} // namespace

namespace {

using KAVIRON::Wiki::Client::Core::Search::WikiIndexSearch;
using Velmora::Search::SearchResult;

TEST(WikiIndexSearchCollect, KeepsTheBestScorePerDocumentAndReadsAtMostTenThousandHits) {
    WikiIndexSearch::DocMap docs;
    std::vector<std::shared_ptr<WikiIndexSearch::Doc>> order;
    // "a:1:de" comes twice and keeps the higher score, 2.5. The result without a key is skipped
    // although its 9.0 is the highest, so two documents remain, in the order they were first met.
    const std::vector<SearchResult> names = {
        SearchResult(1, 2.5F, {}, std::string("a:1:de")), SearchResult(2, 1.0F, {}, std::string("a:1:de")),
        SearchResult(3, 9.0F, {}, std::nullopt), SearchResult(4, 0.5F, {}, std::string("e:7"))};
    EXPECT_FALSE(WikiIndexSearch::Collect(WikiIndexSearch::Fts::Names, names, docs, order));
    // The same map and list are passed again, so the text score of 4.0 joins the document already
    // there instead of making a third one. The ingredient score stays absent because no such
    // results were collected.
    EXPECT_FALSE(WikiIndexSearch::Collect(WikiIndexSearch::Fts::Text,
                                          {SearchResult(5, 4.0F, {}, std::string("a:1:de"))}, docs, order));
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->NameScore, 2.5F);
    EXPECT_EQ(order[0]->TextScore, 4.0F);
    EXPECT_EQ(order[0]->IngredientScore, std::nullopt);
    EXPECT_EQ(order[1]->Key.Text(), "e:7");

    std::vector<SearchResult> many;
    // The bound is inclusive and makes 10,001 results with different keys, one more than is read.
    // Collect returns true to say that some were left out.
    for (std::uint32_t i = 0; i <= 10'000; ++i)
        many.emplace_back(i, 1.0F, SearchResult::FieldMap{}, "e:" + std::to_string(i + 100));
    WikiIndexSearch::DocMap capped;
    std::vector<std::shared_ptr<WikiIndexSearch::Doc>> cappedOrder;
    EXPECT_TRUE(WikiIndexSearch::Collect(WikiIndexSearch::Fts::Ingredients, many, capped, cappedOrder));
    EXPECT_EQ(cappedOrder.size(), 10'000u);
    // With exactly 10,000 results nothing is left out, so the answer is false; the limit itself is
    // still allowed.
    many.pop_back();
    EXPECT_FALSE(WikiIndexSearch::Collect(WikiIndexSearch::Fts::Ingredients, many, capped, cappedOrder));
}

} // namespace
