#include "LibraryTestSupport.h"

#include <EditorSuche.h>
#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiIndexSearch.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchPrefixTable.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <sqlite3.h>

namespace {

using namespace RegalTests;
using namespace KAVIRON::Wiki::Client::Core::Search;
using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using KAVIRON::Wiki::Contracts::Names::WikiSearchIndexQuery;

/// Two shelves of a few hundred generated herbs each; both carry the fixed core, so the same articles
/// stand in both and the search merges them.
class WikiSearchPrefixTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        for (const auto& [name, seed] : {std::pair{"alpha", 1U}, std::pair{"beta", 2U}}) {
            TestRegale::Optionen options;
            options.Code = name;
            options.ZusatzArtikel = 300;
            options.Seed = seed;
            const auto path = folder_->File(std::string(name) + ".regal");
            TestRegale::Schreiben(TestRegale::Erzeugen(options), path);
            paths_.emplace_back(path, name);
        }
    }
    static void TearDownTestSuite() { delete folder_; }

    static inline TempFolder* folder_ = nullptr;
    static inline std::vector<std::pair<std::filesystem::path, std::string>> paths_;
};

std::string ExpressionOf(Velmora::Search::SearchEngine& engine, const std::string& query) {
    return WikiIndexSearch::Query(engine, WikiIndexSearch::Fts::Names, WikiSearchIndexQuery::Parse(query))
        .CreatePlan()
        ->MatchExpression;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// The table file with the score of its last hit (the four bytes before the checksum) set to `score`
/// and the checksum made to match, so that only the score is wrong.
std::string WithLastScore(const std::string& file, float score) {
    constexpr std::size_t checksum = 64;
    auto body = file.substr(0, file.size() - checksum);
    const auto bits = std::bit_cast<std::uint32_t>(score);
    for (std::size_t i = 0; i < 4; ++i)
        body[body.size() - 4 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return body + Velmora::Selbstupdate::Paket::Sha256Hex(std::string_view(body));
}

TEST_F(WikiSearchPrefixTableTest, AnswersEveryKindOfRequestExactlyAsTheIndexItself) {
    const auto snapshot = SnapshotOf(paths_);
    std::vector<WikiSearchSource> bare, tabled;
    std::size_t lists = 0;
    for (const auto& shelf : snapshot->Shelves()) {
        // Every prefix gets a list here, however few hits it has, so that every query below that can
        // be answered from the table is.
        const auto table = WikiSearchPrefixTable::Build(shelf->File().Path, *shelf->Search(), {}, 1);
        lists += table->Lists();
        auto slot = std::make_shared<WikiSearchPrefixSlot>();
        slot->Set(table);
        bare.push_back({shelf->File().Code, shelf->Search(), nullptr});
        tabled.push_back({shelf->File().Code, shelf->Search(), slot});
        EXPECT_TRUE(table->Find(ExpressionOf(*shelf->Search(), "ra"))) << shelf->File().Code;
        EXPECT_TRUE(table->Find(ExpressionOf(*shelf->Search(), "ginseng"))) << shelf->File().Code;
        EXPECT_FALSE(table->Find(ExpressionOf(*shelf->Search(), "radix ginseng"))) << shelf->File().Code;
    }
    EXPECT_GT(lists, 20U);
    const WikiIndexSearch withoutTable([bare] { return bare; });
    const WikiIndexSearch withTable([tabled] { return tabled; });

    const std::vector<std::pair<const char*, std::function<void(WikiSearchRequest&)>>> requests = {
        {"as the editor sends it", TestRegale::WieDerEditor},
        {"everything, all categories", [](WikiSearchRequest&) {}},
        {"names in English with all keys",
         [](WikiSearchRequest& r) {
             r.Scope = WikiSearchScope::Names;
             r.Language = "en";
             r.WithKeys = true;
         }},
        {"a later page of the names",
         [](WikiSearchRequest& r) {
             r.Category = WikiSearchCategory::Names;
             r.Skip = 7;
             r.Take = 5;
         }},
        {"herbs only, a total cap",
         [](WikiSearchRequest& r) {
             r.Kinds = std::vector<std::string>{"herb"};
             r.TotalTake = 9;
         }},
    };
    // Longer prefixes too: a shelf lists every prefix that enough names begin with, of any length.
    const std::vector<std::string> queries = {"ra", "Ra",    "gi",       "lu",      "ko",    "ta",
                                              "qi", "re",    "ba",       "da",      "ran",   "gin",
                                              "人", "ra gi", "Ren Shen", "ginseng", "Radix", "dixra"};
    for (const auto& [what, shape] : requests)
        for (const auto& query : queries) {
            WikiSearchRequest request;
            request.Query = query;
            shape(request);
            const auto expected = withoutTable.Search(request, *snapshot, {});
            EXPECT_EQ(withTable.Search(request, *snapshot, {}), expected) << what << ": " << query;
        }
}

/// The ids and scores of a list, to compare a table with the index.
std::vector<std::pair<std::uint32_t, float>> Ranked(const std::vector<Velmora::Search::SearchResult>& hits) {
    std::vector<std::pair<std::uint32_t, float>> ranked;
    for (const auto& hit : hits)
        ranked.emplace_back(hit.Id(), hit.Score());
    return ranked;
}

/// The same of a list of the table.
std::vector<std::pair<std::uint32_t, float>> Ranked(const std::vector<WikiSearchPrefixTable::Listed>& hits) {
    std::vector<std::pair<std::uint32_t, float>> ranked;
    for (const auto& hit : hits)
        ranked.emplace_back(hit.Of->Hit->Id(), hit.Score);
    return ranked;
}

TEST_F(WikiSearchPrefixTableTest, IsReadBackOnlyForItsOwnShelfFileAndMadeAnewOtherwise) {
    TempFolder copies;
    const std::filesystem::path alpha = copies.File("alpha.regal");
    const std::filesystem::path beta = copies.File("beta.regal");
    std::filesystem::copy_file(paths_[0].first, alpha);
    std::filesystem::copy_file(paths_[1].first, beta);
    const auto table = WikiSearchPrefixTable::FileOf(alpha);

    // The first open makes the table and leaves it beside the shelf, which stays as it was.
    const auto before = ReadBytes(alpha);
    auto shelf = OpenShelf(alpha, "alpha", 1);
    const auto made = shelf->WaitForPrefixes();
    ASSERT_TRUE(made);
    ASSERT_TRUE(std::filesystem::exists(table));
    EXPECT_EQ(ReadBytes(alpha), before);
    EXPECT_EQ(made->Bytes(), std::filesystem::file_size(table));
    EXPECT_GT(made->Lists(), 0U);
    EXPECT_EQ(shelf->Prefixes()->Current(), made);
    const auto expression = ExpressionOf(*shelf->Search(), "ra");
    const auto answer = Ranked(WikiIndexSearch::Find(*shelf->Search(), WikiIndexSearch::Fts::Names,
                                                     WikiSearchIndexQuery::Parse("ra"), {}));
    ASSERT_TRUE(made->Find(expression));
    EXPECT_EQ(Ranked(*made->Find(expression)), answer);
    const auto whole = ReadBytes(table);
    const auto loaded = WikiSearchPrefixTable::Load(alpha, *shelf->Search(), {});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Ranked(*loaded->Find(expression)), answer);

    // A damaged, cut or foreign file is not read; opening makes the table anew and replaces the file.
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"one byte changed",
         [&] {
             auto bytes = whole;
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
             WriteBytes(table, bytes);
         }},
        {"cut short", [&] { WriteBytes(table, whole.substr(0, whole.size() - 100)); }},
        {"empty", [&] { WriteBytes(table, ""); }},
        {"a score that is not a number, checksum made to match",
         [&] { WriteBytes(table, WithLastScore(whole, std::numeric_limits<float>::quiet_NaN())); }},
        {"an infinite score, checksum made to match",
         [&] { WriteBytes(table, WithLastScore(whole, std::numeric_limits<float>::infinity())); }},
        {"another shelf's table",
         [&] {
             OpenShelf(beta, "beta", 1)->WaitForPrefixes();
             std::filesystem::copy_file(WikiSearchPrefixTable::FileOf(beta), table,
                                        std::filesystem::copy_options::overwrite_existing);
         }},
        {"a link instead of a file",
         [&] {
             std::filesystem::remove(table);
             std::filesystem::create_symlink(WikiSearchPrefixTable::FileOf(beta), table);
         }},
    };
    for (const auto& c : cases) {
        c.spoil();
        EXPECT_FALSE(WikiSearchPrefixTable::Load(alpha, *shelf->Search(), {})) << c.what;
        const auto again = WikiSearchPrefixTable::Open(alpha, *shelf->Search(), {});
        ASSERT_TRUE(again->Find(expression)) << c.what;
        EXPECT_EQ(Ranked(*again->Find(expression)), answer) << c.what;
        EXPECT_FALSE(std::filesystem::is_symlink(table)) << c.what;
        EXPECT_EQ(ReadBytes(table), whole) << c.what;
        EXPECT_TRUE(WikiSearchPrefixTable::Load(alpha, *shelf->Search(), {})) << c.what;
    }

    // A new release under the same name is another file: its table is made from it, not read.
    shelf.reset();
    std::filesystem::remove(alpha);
    std::filesystem::copy_file(paths_[1].first, alpha);
    auto renewed = OpenShelf(alpha, "alpha", 2);
    EXPECT_FALSE(WikiSearchPrefixTable::Load(alpha, *renewed->Search(), {}));
    const auto remade = renewed->WaitForPrefixes();
    const auto renewedAnswer = Ranked(WikiIndexSearch::Find(*renewed->Search(), WikiIndexSearch::Fts::Names,
                                                            WikiSearchIndexQuery::Parse("ra"), {}));
    EXPECT_NE(renewedAnswer, answer);
    ASSERT_TRUE(remade->Find(expression));
    EXPECT_EQ(Ranked(*remade->Find(expression)), renewedAnswer);
    EXPECT_TRUE(WikiSearchPrefixTable::Load(alpha, *renewed->Search(), {}));
}

TEST_F(WikiSearchPrefixTableTest, RanksNamesOfSeveralWordsFromItsOwnIndexOfNamesWithTheIndexsHitsAndScores) {
    TempFolder copies;
    const std::filesystem::path alpha = copies.File("alpha.regal");
    std::filesystem::copy_file(paths_[0].first, alpha);
    // Words that every generated name shares ("Radix"), prefixes of syllables, a word twice, one that
    // no name holds, digits, and a word with alternatives.
    const std::vector<std::string> queries = {
        "radix gi", "radix gin", "ra gi",         "gi ra",     "radix dor phel", "dix ra",   "radix radix",
        "zz ra",    "radix 1",   "ginseng radix", "ren radix", "radix dor el",   "bo radix", "tragant radix"};
    const auto compare = [&](Velmora::Search::SearchEngine& engine, const WikiSearchPrefixTable& table,
                             const std::string& when) {
        for (const auto& query : queries) {
            const auto parsed = WikiSearchIndexQuery::Parse(query);
            const auto groups = WikiIndexSearch::NameGroups(parsed, engine.CurrentSchema()->CjkSeparation);
            ASSERT_TRUE(groups) << when << ": " << query;
            for (const std::size_t limit : {std::size_t{1}, std::size_t{12}, std::size_t{10'001}}) {
                auto builder = WikiIndexSearch::Query(engine, WikiIndexSearch::Fts::Names, parsed);
                builder.Take(static_cast<std::int32_t>(limit));
                const auto ranked = table.Rank(*groups, limit, {});
                ASSERT_TRUE(ranked) << when << ": " << query;
                EXPECT_EQ(Ranked(*ranked), Ranked(builder.Run({}))) << when << ": " << query << ", " << limit;
            }
        }
    };
    {
        auto shelf = OpenShelf(alpha, "alpha", 1);
        const auto table = shelf->WaitForPrefixes();
        ASSERT_TRUE(table);
        compare(*shelf->Search(), *table, "made");
        compare(*shelf->Search(), *WikiSearchPrefixTable::Load(alpha, *shelf->Search(), {}), "read back");

        // A single word is the lists' or the index's; syllables that also match joined, and a word of
        // several tokens, stay the index's.
        for (const char* query : {"radix", "ren shen", "radix ren shen", "ra-dix gi"})
            EXPECT_FALSE(WikiIndexSearch::NameGroups(WikiSearchIndexQuery::Parse(query), false)) << query;
        EXPECT_FALSE(table->Rank({{"radix"}, {"süß"}}, 12, {}));
    }

    // A row without stored data is left out as the index leaves it out: it ranks only the rows that
    // have their data once the page meets one without.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(alpha.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "DELETE FROM documents_wiki_data WHERE doc_id IN (SELECT rowid FROM "
                               "documents_wiki_fts WHERE documents_wiki_fts MATCH 'radix AND gi*' LIMIT 3)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 3);
        sqlite3_close(db);
    }
    auto damaged = OpenShelf(alpha, "alpha", 1);
    const auto table = WikiSearchPrefixTable::Build(alpha, *damaged->Search(), {});
    compare(*damaged->Search(), *table, "rows without data");
}

} // namespace
