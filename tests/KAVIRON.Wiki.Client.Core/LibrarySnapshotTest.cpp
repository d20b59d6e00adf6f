#include "LibraryTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <Velmora.Core/Cancellation.h>
#include <gtest/gtest.h>

namespace {

using namespace RegalTests;
using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchKey;
using TestRegale::Ids::GanCao;
using TestRegale::Ids::RenShen;

constexpr std::int64_t Fremd = 7777;

/// Shelf "alpha" (older, catalog version 9) and shelf "beta" (newer, catalog version 4). Beta renames
/// Ren Shen and its book, drops Gan Cao and gives Gan Cao's article id to an article of its own, and
/// moves its second book to an id of its own.
class LibrarySnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        alphaPath_ = WriteShelf(folder_.File("alpha.regal"), "alpha", 1, [](TestRegale::Inhalt& c) {
            c.Manifest.CreatedAt = Day(5);
            c.Manifest.Name = "Pflanzen";
            c.Katalog.Version = 9;
            ArticleOf(c, RenShen).Title = "Ren Shen Alpha";
        });
        betaPath_ = WriteShelf(folder_.File("beta.regal"), "beta", 1, [](TestRegale::Inhalt& c) {
            c.Manifest.CreatedAt = Day(7);
            c.Manifest.Name = "Östliche Kräuter";
            c.Katalog.Version = 4;
            ArticleOf(c, RenShen).Title = "Ren Shen Beta";
            std::erase_if(c.Artikel, [](const auto& a) { return a.DokumentId == GanCao; });
            auto fremd = ArticleOf(c, RenShen);
            fremd.DokumentId = Fremd;
            fremd.Id = "art-" + std::to_string(GanCao);
            fremd.Title = "Fremd";
            c.Artikel.push_back(fremd);
            c.Buecher[0].Title = "Arzneimittellehre Beta";
            c.Buecher[1].Id = "buch-beta";
        });
    }

    TempFolder folder_;
    std::filesystem::path alphaPath_;
    std::filesystem::path betaPath_;
};

TEST_F(LibrarySnapshotTest, TheNewerShelfWinsArticlesAndBooksWhileTheNewestCatalogGovernsNames) {
    const auto alpha = OpenShelf(alphaPath_, "alpha", 1);
    const auto beta = OpenShelf(betaPath_, "beta", 1);
    // The order the shelves are handed in does not matter.
    for (const auto& order :
         {LibrarySnapshot::ShelfList{alpha, beta}, LibrarySnapshot::ShelfList{beta, alpha}}) {
        const LibrarySnapshot snapshot(3, order, {}, Velmora::Core::Instant{});

        EXPECT_EQ(snapshot.ArticleHeads().at(RenShen).Shelf, beta);
        EXPECT_EQ(snapshot.Article(RenShen)->Title, "Ren Shen Beta");
        EXPECT_EQ(snapshot.Subjects().at(RenShen)->Title, "Ren Shen Beta");
        // The quick look-up of one subject gives the very entry of the ordered map, and none for an id
        // the library does not hold.
        for (const auto& [id, subject] : snapshot.Subjects())
            ASSERT_EQ(snapshot.SubjectOf(id), &subject) << id;
        EXPECT_EQ(snapshot.SubjectOf(-1), nullptr);
        // Gan Cao is only in alpha and keeps its place, but its article id points to beta's article.
        EXPECT_EQ(snapshot.ArticleHeads().at(GanCao).Shelf, alpha);
        EXPECT_EQ(snapshot.ArticleHeads().at(Fremd).Shelf, beta);
        EXPECT_EQ(snapshot.DokumentIdsByArticleId().at("art-" + std::to_string(GanCao)), Fremd);
        // The text article without id is there, but not under an empty id.
        EXPECT_TRUE(snapshot.ArticleHeads().contains(TestRegale::Ids::Qi));
        EXPECT_FALSE(snapshot.DokumentIdsByArticleId().contains(""));

        std::vector<std::string> books;
        for (const auto& book : snapshot.BookList())
            books.push_back(*book.Book->Id + "@" + book.Shelf->File().Code);
        // Display order: "Östliche Kräuter" (beta) before "Pflanzen" (alpha) under German collation.
        EXPECT_EQ(books, (std::vector<std::string>{"buch-arzneien@beta", "buch-beta@beta",
                                                   "buch-rezepturen@alpha"}));
        ASSERT_EQ(snapshot.Shelves().size(), 2u);
        EXPECT_EQ(snapshot.Shelves()[0], beta);

        EXPECT_EQ(snapshot.Catalog().Version, 9);
        EXPECT_NE(snapshot.Resolver(), nullptr);

        // Paths come from the winning book and name the winning article's title.
        const auto paths = snapshot.PathsOf(WikiSearchKey::Article(RenShen, "de"));
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].Text, "Arzneimittellehre Beta › Tonika › Qi-Tonika › Ren Shen Beta");
        EXPECT_TRUE(snapshot.EntrySubjects().contains("e:" + std::to_string(TestRegale::Ids::KapitelTonika)));
    }
}

TEST_F(LibrarySnapshotTest, EqualReleaseTimesLetTheSmallerCodeWin) {
    const auto later = WriteShelf(folder_.File("aaa.regal"), "aaa", 1, [](TestRegale::Inhalt& c) {
        c.Manifest.CreatedAt = Day(7);
        ArticleOf(c, RenShen).Title = "Ren Shen aaa";
    });
    const LibrarySnapshot snapshot(1, {OpenShelf(betaPath_, "beta", 1), OpenShelf(later, "aaa", 1)}, {},
                                   Velmora::Core::Instant{});
    EXPECT_EQ(snapshot.Article(RenShen)->Title, "Ren Shen aaa");
    EXPECT_EQ(snapshot.Books().at("buch-arzneien").Shelf->File().Code, "aaa");
}

TEST_F(LibrarySnapshotTest, ShelvesWithoutNameSortUnderTheirCodeInGermanOrder) {
    const auto nameless = WriteShelf(folder_.File("kodex.regal"), "kodex", 1, [](TestRegale::Inhalt& c) {
        c.Manifest.Name = "";
        c.Manifest.NameTranslations.reset();
    });
    const LibrarySnapshot snapshot(
        1,
        {OpenShelf(alphaPath_, "alpha", 1), OpenShelf(nameless, "kodex", 1), OpenShelf(betaPath_, "beta", 1)},
        {}, Velmora::Core::Instant{});
    std::vector<std::string> names;
    for (const auto& shelf : snapshot.Shelves())
        names.push_back(shelf->Name(std::nullopt, snapshot.CatalogOrNull()));
    EXPECT_EQ(names, (std::vector<std::string>{"kodex", "Östliche Kräuter", "Pflanzen"}));
}

TEST(LibrarySnapshotEmpty, HasNoCatalogNoArticlesAndVersionZero) {
    const auto& empty = *LibrarySnapshot::Empty();
    EXPECT_EQ(empty.Version(), 0);
    EXPECT_EQ(empty.Resolver(), nullptr);
    EXPECT_FALSE(empty.Article(RenShen));
    EXPECT_TRUE(empty.PathsOf(WikiSearchKey::Article(RenShen, "de")).empty());
    try {
        empty.Catalog();
        FAIL() << "no catalog expected";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Die Bibliothek hat keine Regale.");
    }
}

TEST_F(LibrarySnapshotTest, ArticlesReadsTheFoundIdsAndStopsWhenAsked) {
    const LibrarySnapshot snapshot(1, {OpenShelf(alphaPath_, "alpha", 1)}, {}, Velmora::Core::Instant{});
    const auto articles = snapshot.Articles({RenShen, 424242, RenShen, GanCao}, {});
    EXPECT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles.at(RenShen).Title, "Ren Shen Alpha");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(snapshot.Articles({RenShen}, stop.get_token()), Velmora::Core::OperationCanceled);
}

} // namespace
