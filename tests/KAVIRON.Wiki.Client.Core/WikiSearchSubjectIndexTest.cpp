#include "LibraryTestSupport.h"

#include <EditorSuche.h>
#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiIndexSearch.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchSubjectIndex.h>
#include <KAVIRON.Wiki.Contracts/Settings/RecipeTypes.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace RegalTests;
using namespace KAVIRON::Wiki::Client::Core::Search;
using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using KAVIRON::Wiki::Contracts::Settings::RecipeTypes;
using TestRegale::Ids::RenShen;

/// A library that keeps no subject index: the search finds every subject through the ordered map and
/// judges each one by itself.
class WithoutIndex : public IWikiSearchContext {
public:
    explicit WithoutIndex(const LibrarySnapshot& snapshot) : snapshot_(snapshot) {}

    const KAVIRON::Wiki::Contracts::Settings::WikiCatalog& Catalog() const override {
        return snapshot_.Catalog();
    }
    const SubjectMap& Subjects() const override { return snapshot_.Subjects(); }
    const EntrySubjectMap& EntrySubjects() const override { return snapshot_.EntrySubjects(); }
    std::vector<WikiSearchPath> PathsOf(const WikiSearchKey& key) const override {
        return snapshot_.PathsOf(key);
    }
    std::map<std::int64_t, KAVIRON::Wiki::Contracts::Dto::ArticleDto>
    Articles(const std::vector<std::int64_t>& ids, std::stop_token stop) const override {
        return snapshot_.Articles(ids, stop);
    }

private:
    const LibrarySnapshot& snapshot_;
};

/// Searches over whichever snapshot `current` names at the moment, as the program's search does across
/// reloads of the library.
WikiIndexSearch SearchOverCurrent(const std::shared_ptr<LibrarySnapshot>& current) {
    return WikiIndexSearch([&current] {
        std::vector<WikiSearchSource> sources;
        for (const auto& shelf : current->Shelves())
            sources.push_back({shelf->File().Code, shelf->Search()});
        return sources;
    });
}

TEST(WikiSearchSubjectIndexTest, AnswersEveryFilterAsTheSearchWithoutIndex) {
    TempFolder folder;
    std::vector<std::pair<std::filesystem::path, std::string>> shelves;
    for (const auto& [name, seed] : {std::pair{"alpha", 1U}, std::pair{"beta", 2U}}) {
        TestRegale::Optionen options;
        options.Code = name;
        options.ZusatzArtikel = 200;
        options.Seed = seed;
        const auto path = folder.File(std::string(name) + ".regal");
        TestRegale::Schreiben(TestRegale::Erzeugen(options), path);
        shelves.emplace_back(path, name);
    }
    const auto snapshot = SnapshotOf(shelves);
    const auto* index = snapshot->SubjectIndex();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->Size(), snapshot->Subjects().size());
    // Every subject has its own number and shares its kind number exactly with the subjects of its kind.
    for (const auto& [id, subject] : snapshot->Subjects()) {
        const auto number = index->NumberOf(id);
        ASSERT_NE(number, WikiSearchSubjectIndex::None) << id;
        ASSERT_EQ(&index->Subject(number), &subject) << id;
        ASSERT_EQ(index->Kind(index->KindOf(number)), subject->Kind) << id;
    }
    EXPECT_EQ(index->NumberOf(-1), WikiSearchSubjectIndex::None);

    const auto search = SearchOver(*snapshot);
    const WithoutIndex plain(*snapshot);
    const std::vector<std::pair<const char*, std::function<void(WikiSearchRequest&)>>> requests = {
        {"as the editor sends it", TestRegale::WieDerEditor},
        {"everything with terms and entries",
         [](WikiSearchRequest& r) {
             r.IncludeTerms = true;
             r.IncludeEntries = true;
             r.WithKeys = true;
         }},
        {"formulas only",
         [](WikiSearchRequest& r) {
             r.RecipeTypes = std::vector<std::string>{std::string(RecipeTypes::Formula)};
         }},
        {"two kinds in English",
         [](WikiSearchRequest& r) {
             r.Kinds = std::vector<std::string>{"Arzneien", "Akupunkte"};
             r.Language = "en";
             r.WithKeys = true;
         }},
        {"one book",
         [](WikiSearchRequest& r) {
             r.BookIds = std::vector<std::string>{"buch-rezepturen"};
             r.IncludeEntries = true;
             r.WithKeys = true;
         }},
        {"a kind no subject has", [](WikiSearchRequest& r) { r.Kinds = std::vector<std::string>{"Keine"}; }},
    };
    const std::vector<std::string> queries = {"ra", "gi", "qi", "Ren Shen", "tang", "人", "lu 7", "hirse"};
    for (const auto& [what, shape] : requests)
        for (const auto& query : queries) {
            WikiSearchRequest request;
            request.Query = query;
            shape(request);
            const auto expected = search.Search(request, plain, {});
            // Twice: the second search finds the names the first one left in the index.
            EXPECT_EQ(search.Search(request, *snapshot, {}), expected) << what << ": " << query;
            EXPECT_EQ(search.Search(request, *snapshot, {}), expected) << what << ", again: " << query;
        }
}

// A prefix table's document is met by the searches of every library view that holds its shelf, and
// each view numbers its subjects its own way: the number a document keeps is only ever the one of the
// view that asks.
TEST(WikiSearchSubjectIndexTest, ADocumentsRememberedNumberServesOnlyTheViewThatMadeIt) {
    const auto subject = [](const char* kind) {
        auto made = std::make_shared<WikiSearchSubject>();
        made->Kind = kind;
        return std::shared_ptr<const WikiSearchSubject>(std::move(made));
    };
    const WikiSearchSubjectIndex::SubjectMap wide = {
        {3, subject("Arzneien")}, {7, subject("Arzneien")}, {9, subject("Rezepturen")}};
    const WikiSearchSubjectIndex::SubjectMap narrow = {{7, subject("Arzneien")}, {9, subject("Rezepturen")}};
    const WikiSearchSubjectIndex first(wide), second(narrow);
    ASSERT_NE(first.NumberOf(9), second.NumberOf(9));

    WikiSearchSubjectIndex::Memo nine{0}, absent{0};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(first.NumberOf(9, nine), first.NumberOf(9)) << round;
        EXPECT_EQ(first.Remembered(nine), first.NumberOf(9)) << round;
        EXPECT_EQ(second.Remembered(nine), WikiSearchSubjectIndex::None) << round;
        EXPECT_EQ(second.NumberOf(9, nine), second.NumberOf(9)) << round;
        EXPECT_EQ(first.Remembered(nine), WikiSearchSubjectIndex::None) << round;
        EXPECT_EQ(second.NumberOf(3, absent), WikiSearchSubjectIndex::None) << round;
        EXPECT_EQ(first.NumberOf(3, absent), first.NumberOf(3)) << round;
    }
    // An index made later at the place of a gone one still tells its numbers apart.
    std::optional<WikiSearchSubjectIndex> again(std::in_place, narrow);
    EXPECT_EQ(again->NumberOf(9, nine), again->NumberOf(9));
    again.reset();
    again.emplace(wide);
    EXPECT_EQ(again->Remembered(nine), WikiSearchSubjectIndex::None);
    EXPECT_EQ(again->NumberOf(9, nine), again->NumberOf(9));
}

TEST(WikiSearchSubjectIndexTest, ASearchAfterANewerShelfReplacedAnArticleMeetsItsNewNames) {
    TempFolder folder;
    const auto older = WriteShelf(folder.File("alpha.regal"), "alpha", 1, [](TestRegale::Inhalt& c) {
        c.Manifest.CreatedAt = Day(5);
        // The older shelf's catalog governs both views, so the search keeps its rules across them.
        c.Katalog.Version = 9;
        ArticleOf(c, RenShen).Title = "Ren Shen Alpha";
    });
    const auto newer = WriteShelf(folder.File("beta.regal"), "beta", 1, [](TestRegale::Inhalt& c) {
        c.Manifest.CreatedAt = Day(7);
        c.Katalog.Version = 4;
        ArticleOf(c, RenShen).Title = "Ren Shen Beta";
    });
    const auto alpha = OpenShelf(older, "alpha", 1);
    const auto first = std::make_shared<LibrarySnapshot>(
        1, LibrarySnapshot::ShelfList{alpha},
        std::vector<KAVIRON::Wiki::Client::Core::Library::LibraryProblem>{}, Velmora::Core::Instant{});
    const auto second = std::make_shared<LibrarySnapshot>(
        2, LibrarySnapshot::ShelfList{alpha, OpenShelf(newer, "beta", 1)},
        std::vector<KAVIRON::Wiki::Client::Core::Library::LibraryProblem>{}, Velmora::Core::Instant{});

    // One search object across the reload, as the program keeps it while the catalog stays the same.
    auto current = first;
    const auto search = SearchOverCurrent(current);
    const auto titleMatch = [&](const std::string& query) {
        WikiSearchRequest request;
        request.Query = query;
        request.Scope = WikiSearchScope::Names;
        const auto result = search.Search(request, *current, {});
        // The result of a search object that never met another snapshot.
        EXPECT_EQ(result, SearchOver(*current).Search(request, *current, {})) << query;
        return result.Hits.empty() || result.Hits.front().Findings.empty()
                   ? std::string()
                   : result.Hits.front().Findings.front().Value.value_or("");
    };
    EXPECT_EQ(titleMatch("ren shen al"), "Ren Shen Alpha");
    current = second;
    EXPECT_EQ(titleMatch("ren shen be"), "Ren Shen Beta");
    EXPECT_EQ(titleMatch("ren shen al"), "");
    current = first;
    EXPECT_EQ(titleMatch("ren shen al"), "Ren Shen Alpha");
}

} // namespace
