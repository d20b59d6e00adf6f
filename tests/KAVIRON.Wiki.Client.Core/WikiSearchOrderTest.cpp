// The search sorts only the front of a category that a page shows. These cases check that every page is
// exactly the slice of the full order (the order a request with all keys gets), and that the full order
// follows the five name keys, on a corpus made of few names so that ranks, scores, lengths and titles tie
// in large groups.
#include "LibraryTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiIndexSearch.h>
#include <KAVIRON.Wiki.Contracts/Names/NameResolver.h>
#include <KAVIRON.Wiki.Contracts/Names/Utf16Text.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace RegalTests;
using namespace KAVIRON::Wiki::Client::Core::Search;
using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using C = WikiSearchCategory;

// Few names for many herbs: equal names give equal scores, equal lengths and equal titles.
void GiveFewNames(TestRegale::Inhalt& content, int shift) {
    // The pair of names repeats after 5 times 4 articles, so among 180 herbs each pair occurs nine
    // times. Several names also share a length without being equal, which makes ties that only the
    // title can break.
    static const char* const pinyin[] = {"Ra Ta", "Ra Tu", "Ta Ra", "Rao Ta", "Ra"};
    static const char* const latin[] = {"Rara Radix", "Tara Radix", "Radix", "Rabe Radix"};
    int i = shift;
    for (auto& article : content.Artikel) {
        // Articles numbered below this keep their generated names and do not advance the counter.
        if (article.DokumentId < TestRegale::Ids::ErsteZusatz)
            continue;
        // The shift moves the start: with 0 the first herb is "Ra Ta", with 2 it is "Ta Ra", so
        // one herb can have different names on two shelves.
        const std::string title = pinyin[i % 5];
        article.Title = title;
        article.Names = {};
        article.Names.Values.Set("pinyin", title);
        article.Names.Values.Set("lat", std::string(latin[(i / 5) % 4]));
        article.Keywords = {};
        // Every third herb gets one more word beginning with "ra", in a rhythm that does not line
        // up with the names.
        if (i % 3 == 0)
            article.Keywords.push_back(std::string("Rapunzel"));
        ++i;
    }
}

// The names must be replaced between generating and writing, since the file is made from the
// content as it then stands. A file left at the path is removed first.
std::filesystem::path WriteTiedShelf(const std::filesystem::path& path, const std::string& code, int extra,
                                     unsigned seed, int shift) {
    TestRegale::Optionen options;
    options.Code = code;
    options.ZusatzArtikel = extra;
    options.Seed = seed;
    auto content = TestRegale::Erzeugen(options);
    GiveFewNames(content, shift);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    TestRegale::Schreiben(content, path.string());
    return path;
}

// The two shelf files are written once for the whole suite and shared by its tests, which only
// read them; each test makes its own snapshot.
class WikiSearchOrderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        // The second shelf holds some of the first one's herbs under other names: one document each.
        first_ = WriteTiedShelf(folder_->File("first.regal"), "first", 180, 3, 0);
        second_ = WriteTiedShelf(folder_->File("second.regal"), "second", 70, 5, 2);
    }
    static void TearDownTestSuite() { delete folder_; }

    static std::shared_ptr<LibrarySnapshot> Snapshot() {
        return SnapshotOf({{first_, "first"}, {second_, "second"}});
    }
    static WikiIndexSearch Over(const LibrarySnapshot& snapshot) { return SearchOver(snapshot); }

    static inline TempFolder* folder_ = nullptr;
    static inline std::filesystem::path first_;
    static inline std::filesystem::path second_;
};

// Without a category the page covers all categories of the scope, and without a total the sum of
// hits is not capped.
struct Page {
    std::optional<C> category;
    int skip = 0;
    int take = 20;
    std::optional<int> totalTake;
};

WikiSearchRequest Ask(const std::string& query, WikiSearchScope scope, const Page& page, bool withKeys) {
    WikiSearchRequest request;
    request.Query = query;
    request.Scope = scope;
    request.Language = "de";
    request.Category = page.category;
    request.Skip = page.skip;
    request.Take = page.take;
    request.TotalTake = page.totalTake;
    request.WithKeys = withKeys;
    return request;
}

/// The page that the paging rules cut from the full order of all keys.
std::vector<std::string> Slice(const WikiSearchResult& full, const std::vector<C>& categories,
                               const Page& page) {
    std::vector<std::string> keys;
    // The expected page is held to 200 hits per category, and a negative number counts as none.
    const auto take = static_cast<std::size_t>(std::clamp(page.take, 0, 200));
    std::size_t start = 0;
    for (const auto category : categories) {
        const auto count = static_cast<std::size_t>(full.Counts.at(category));
        if (!page.category || *page.category == category) {
            // A skip counts only together with a category, and a negative one starts at the front:
            // skip -3 with take 4 gives the first four keys.
            const std::size_t skip = page.category ? static_cast<std::size_t>(std::max(page.skip, 0)) : 0;
            // Stopping at the category's count keeps a late page from running into the keys of the
            // next category; a skip past the end gives an empty page.
            for (std::size_t i = skip; i < count && i < skip + take; ++i)
                keys.emplace_back((*full.Keys)[start + i].Text());
        }
        // The full key list holds the categories one after another, so the start moves on even
        // past a category the page did not ask for.
        start += count;
    }
    // The cap applies to the joined list: take 5 in three categories gives up to 15 keys, of which
    // a total of 7 keeps the first seven. The minimum keeps resize from padding a shorter list
    // with empty keys.
    if (!page.category && page.totalTake)
        keys.resize(std::min(keys.size(), static_cast<std::size_t>(std::max(*page.totalTake, 0))));
    return keys;
}

std::vector<std::string> HitKeys(const WikiSearchResult& result) {
    std::vector<std::string> keys;
    for (const auto& hit : result.Hits)
        keys.emplace_back(hit.Key.Text());
    return keys;
}

TEST_F(WikiSearchOrderTest, EveryPageIsTheSliceOfTheFullOrder) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    const Page pages[] = {
        {std::nullopt, 0, 12, std::nullopt},
        {std::nullopt, 0, 0, std::nullopt},
        {std::nullopt, 0, 5, 7},
        {std::nullopt, 25, 12, std::nullopt}, // Skip without a category skips nothing
        {C::Names, 0, 12, std::nullopt},
        {C::Names, 37, 20, std::nullopt},
        {C::Names, 150, 200, std::nullopt},
        {C::Names, 100000, 12, std::nullopt},
        {C::Names, -3, 4, 1}, // TotalTake has no effect with a category
        {C::Ingredients, 0, 3, std::nullopt},
        {C::Text, 2, 5, std::nullopt},
    };
    const struct {
        const char* query;
        WikiSearchScope scope;
    } queries[] = {{"ra", WikiSearchScope::Names}, {"ren", WikiSearchScope::All}};
    for (const auto& q : queries) {
        const bool all = q.scope == WikiSearchScope::All;
        // The order here must be the one in which the search lays out its keys, because Slice adds
        // up the counts in this order.
        const std::vector<C> categories =
            all ? std::vector<C>{C::Names, C::Ingredients, C::Text} : std::vector<C>{C::Names};
        // The default page does not matter here, as only the keys, counts and notice of this
        // result are used.
        const auto full = search.Search(Ask(q.query, q.scope, {}, true), *snapshot, {});
        ASSERT_TRUE(full.Keys.has_value()) << q.query;
        for (const auto& page : pages) {
            const auto label = std::string(q.query) + (all ? " all" : " names") + " skip " +
                               std::to_string(page.skip) + " take " + std::to_string(page.take);
            const auto paged = search.Search(Ask(q.query, q.scope, page, false), *snapshot, {});
            EXPECT_EQ(HitKeys(paged), Slice(full, categories, page)) << label;
            // Counts and notice describe the whole result, so they must not change with the page.
            EXPECT_EQ(paged.Counts, full.Counts) << label;
            EXPECT_EQ(paged.Notice, full.Notice) << label;
            EXPECT_EQ(paged.Keys, std::nullopt) << label;
            // The same page through the full sort: the very same hits, findings and all.
            if (!all) {
                const auto whole = search.Search(Ask(q.query, q.scope, page, true), *snapshot, {});
                EXPECT_EQ(paged.Hits, whole.Hits) << label;
            }
        }
    }
}

TEST_F(WikiSearchOrderTest, TheFullOrderFollowsTheFiveNameKeysThroughLargeTies) {
    const auto snapshot = Snapshot();
    const auto search = Over(*snapshot);
    // The sort key is worked out again from the snapshot's own names, so the order is checked
    // against something other than the search's result.
    const KAVIRON::Wiki::Contracts::Names::NameResolver resolver(snapshot->Catalog());
    // The first five fields are compared in this order; the key only names the hit in a failure
    // message.
    struct Keys {
        std::int32_t rank;
        float score;
        std::size_t units;
        std::string sortKey;
        std::int64_t dokumentId;
        std::string key;
    };
    for (const auto* query : {"ra", "ta"}) {
        std::vector<Keys> order;
        // Collects the whole order in pages of 200. A page that is not full ends the loop; if the
        // hits divide evenly, one more request returns an empty page and ends it.
        for (int skip = 0;; skip += 200) {
            // Articles only: every hit has a number and a subject.
            auto request = Ask(query, WikiSearchScope::Names, {C::Names, skip, 200, std::nullopt}, false);
            request.IncludeEntries = false;
            const auto result = search.Search(request, *snapshot, {});
            for (const auto& hit : result.Hits) {
                const auto id = hit.Key.DokumentId().value();
                const auto& subject = *snapshot->Subjects().at(id);
                const auto resolved = resolver.Resolve(subject.Names, subject.Kind.value_or(""), "", "de",
                                                       subject.Title.value_or(""));
                // The length that counts is that of the displayed name, taken from the first
                // finding and measured in UTF-16 units.
                const auto display = hit.Findings.at(0).Value.value_or("");
                order.push_back({hit.NameRank, hit.Score,
                                 KAVIRON::Wiki::Contracts::Names::Utf16Text::UnitsOfValidUtf8(display),
                                 resolved.SortKey, id, std::string(hit.Key.Text())});
            }
            if (result.Hits.size() < 200)
                break;
        }
        ASSERT_GT(order.size(), 100u) << query;
        std::size_t tiedBeforeTitle = 0, tiedBeforeNumber = 0;
        // Comparing neighbours is enough, because the order carries over from pair to pair.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const auto& a = order[i - 1];
            const auto& b = order[i];
            // Rank and score descending, the rest ascending.
            const auto before = std::tie(b.rank, b.score, a.units, a.sortKey, a.dokumentId);
            // Rank and score are swapped between the two tuples so that one less-than covers both
            // directions: with ranks 2 and then 1, it compares 1 with 2 and holds. The comparison
            // is strict, so an article that appeared twice in a row would fail it.
            const auto after = std::tie(a.rank, a.score, b.units, b.sortKey, b.dokumentId);
            EXPECT_LT(before, after) << query << ": " << a.key << " before " << b.key;
            // Counts the neighbours that rank, score and length leave tied, and among them those
            // that only the number can separate.
            if (a.rank == b.rank && a.score == b.score && a.units == b.units) {
                ++tiedBeforeTitle;
                if (a.sortKey == b.sortKey)
                    ++tiedBeforeNumber;
            }
        }
        // The corpus really puts the later keys to work.
        EXPECT_GT(tiedBeforeTitle, 50u) << query;
        // Without enough such pairs the order check could pass while the number never decided
        // anything.
        EXPECT_GT(tiedBeforeNumber, 20u) << query;
    }
}

} // namespace
