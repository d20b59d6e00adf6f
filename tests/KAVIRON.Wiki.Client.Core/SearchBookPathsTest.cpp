/*
 * Checks how book entries are turned into the paths shown with a search hit, in the form book ›
 * parent entries › title. Each test makes books with the helpers, hands them to Build as pointers,
 * and asks Paths with a search key for an article, a list entry or an entry. Titles that the books
 * lack come from two lookups that know a single article. The tests also pin the fallbacks for
 * missing titles and the merging of entries that share a key.
 */
#include <KAVIRON.Wiki.Client.Core/Search/SearchBookPaths.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using KAVIRON::Wiki::Client::Core::Search::SearchBookPaths;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchKey;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchPath;
using KAVIRON::Wiki::Contracts::Dto::BookDto;
using KAVIRON::Wiki::Contracts::Dto::BookEntryDto;
using KAVIRON::Wiki::Contracts::Names::NameSet;

// Empty texts leave their field unset, while a blank such as " " is set; the title tests use that
// to tell a missing title from a blank one.
BookEntryDto Entry(std::string listId, std::string parent, std::int32_t sortOrder, std::string title = "",
                   std::string articleId = "") {
    BookEntryDto entry;
    entry.ListId = std::move(listId);
    if (!parent.empty())
        entry.ParentId = std::move(parent);
    if (!title.empty())
        entry.Title = std::move(title);
    if (!articleId.empty())
        entry.ArticleId = std::move(articleId);
    entry.Kind = "Kapitel";
    entry.SortOrder = sortOrder;
    return entry;
}

BookDto Book(std::string id, std::optional<std::string> title, std::vector<BookEntryDto> entries) {
    BookDto book;
    book.Id = std::move(id);
    book.Title = std::move(title);
    for (auto& entry : entries)
        book.Entries.emplace_back(std::move(entry));
    return book;
}

/// Article 7 carries the id "art-7" and the title "Ren Shen"; nothing else is known.
const SearchBookPaths::ArticleIdLookup ArticleIds = [](std::int64_t id) -> std::optional<std::string> {
    return id == 7 ? std::optional<std::string>("art-7") : std::nullopt;
};
const SearchBookPaths::TitleLookup Titles =
    [](const std::optional<std::string>& id) -> std::optional<std::string> {
    // An unset id compares unequal to the text, so it gives no title.
    return id == "art-7" ? std::optional<std::string>("Ren Shen") : std::nullopt;
};

std::vector<std::string> Texts(const std::vector<WikiSearchPath>& paths) {
    std::vector<std::string> texts;
    for (const auto& path : paths)
        texts.push_back(path.Text);
    return texts;
}

TEST(SearchBookPaths, AnArticleStandsInEveryBookInGermanTitleOrderThenByEntryPosition) {
    // Ordinal order would put "Zucker" before "apfel" and the umlaut last; German order does not.
    const std::vector<BookDto> books = {
        Book("b-zucker", "Zucker", {Entry("z", "", 0, "", "art-7")}),
        Book("b-umlaut", "Äpfel", {Entry("u", "", 0, "", "art-7")}),
        Book("b-apfel", "apfel",
             {Entry("late", "k", 9, "", "art-7"), Entry("k", "", 1, "Kapitel"),
              Entry("early", "k", 2, "", "art-7")}),
        Book("b-ohne", std::nullopt, {Entry("o", "", 0, "", "art-7")}),
        Book("", "Ohne Id", {Entry("x", "", 0, "", "art-7")}),
    };
    std::vector<const BookDto*> pointers;
    for (const auto& book : books)
        pointers.push_back(&book);
    // A null pointer among the books must be passed over, not followed.
    pointers.push_back(nullptr);

    const auto paths = SearchBookPaths::Build(pointers);
    // Of five books and one null, the null and the book with the empty id drop out; the book
    // without a title stays.
    EXPECT_EQ(paths.BookCount(), 4u);
    const auto found = paths.Paths(WikiSearchKey::Article(7, "de"), ArticleIds, Titles);
    // The untitled book is shown as "Buch" but is not sorted under that word, which would place it
    // between "Äpfel" and "Zucker"; it comes first.
    EXPECT_EQ(Texts(found), (std::vector<std::string>{
                                "Buch › Ren Shen",
                                "apfel › Kapitel › Ren Shen",
                                "apfel › Kapitel › Ren Shen",
                                "Äpfel › Ren Shen",
                                "Zucker › Ren Shen",
                            }));
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[1].BookId, "b-apfel");
    // The book lists "late" before "early"; their sort orders 9 and 2 turn them round.
    EXPECT_EQ(found[1].EntryId, "early");
    EXPECT_EQ(found[2].EntryId, "late");
    EXPECT_TRUE(paths.Paths(WikiSearchKey::Article(8, "de"), ArticleIds, Titles).empty());
}

TEST(SearchBookPaths, ParentChainsStopAtACycleAMissingParentAndSixtyFourLevels) {
    std::vector<BookEntryDto> deep;
    // A single chain: d0 has no parent, d1 hangs under d0, and so on up to d69 with 69 entries
    // above it.
    for (int level = 0; level < 70; ++level)
        deep.push_back(Entry("d" + std::to_string(level), level ? "d" + std::to_string(level - 1) : "", level,
                             "L" + std::to_string(level)));
    // In "zyklus" a hangs under c, b under a and c under b, so no entry is a root. In "lose" the
    // parent "fehlt" does not exist.
    const std::vector<BookDto> books = {
        Book("zyklus", "Zyklus", {Entry("a", "c", 0, "A"), Entry("b", "a", 1, "B"), Entry("c", "b", 2, "C")}),
        Book("lose", "Lose", {Entry("x", "fehlt", 0, "X")}),
        Book("tief", "Tief", deep),
    };
    std::vector<const BookDto*> pointers;
    for (const auto& book : books)
        pointers.push_back(&book);
    const auto paths = SearchBookPaths::Build(pointers);
    const auto text = [&](std::string listId) {
        const auto found = paths.Paths(WikiSearchKey::ListEntry(listId), ArticleIds, Titles);
        return found.empty() ? std::string("-") : found.front().Text;
    };
    // Going up from c meets b, then a, then c again, where the climb ends; read from the top, that
    // is A › B › C.
    EXPECT_EQ(text("c"), "Zyklus › A › B › C");
    EXPECT_EQ(text("x"), "Lose › X");

    // The limit counts parents, not the entry itself: from d69 the 64 parents are d68 down to d5,
    // so L5 to L69 remain, 65 names in all. The book title still leads although L0 to L4 are cut
    // off.
    std::string nearest64 = "Tief";
    for (int level = 5; level <= 69; ++level)
        nearest64 += " › L" + std::to_string(level);
    EXPECT_EQ(text("d69"), nearest64);
}

TEST(SearchBookPaths, EntryTitlesFallBackThroughOverrideLookupNamesAndDefaults) {
    NameSet names;
    // A blank name must not win: the pinyin is only spaces, so the German name is taken.
    names.Values.Set("pinyin", std::string("  "));
    names.Values.Set("de", std::string("Deutscher Name"));
    struct Case {
        BookEntryDto Entry;
        std::string Title;
    };
    auto withOverride = Entry("1", "", 0, "", "art-7");
    withOverride.TitleOverride = "Eigener Titel";
    auto withNames = Entry("2", "", 0, " ");
    withNames.Names = names;
    // From strongest to weakest: the entry's override, the looked-up article title, the entry's
    // own title, its names, then a default word. The default is "Artikel" where an article id is
    // set and "Eintrag" where none is.
    const std::vector<Case> cases = {
        {withOverride, "Eigener Titel"},
        {Entry("1", "", 0, "", "art-7"), "Ren Shen"},
        {Entry("1", "", 0, "", "art-unbekannt"), "Artikel"},
        {Entry("2", "", 0, "Kapitel"), "Kapitel"},
        {withNames, "Deutscher Name"},
        {Entry("2", "", 0, " "), "Eintrag"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchBookPaths::TitleOf(c.Entry, Titles), c.Title) << c.Title;
}

TEST(SearchBookPaths, EntriesSharingAKeyFormOneSubjectWithMergedNames) {
    // The list ids k1 and k2 differ; the shared DokumentId 9001 alone gives both entries the key
    // "e:9001".
    auto first = Entry("k1", "", 0, " ");
    first.DokumentId = 9001;
    first.Kind.reset();
    first.Names = NameSet{};
    first.Names->Values.Set("pinyin", std::string("Bu Qi Yao"));
    first.Names->Synonyms.Set("de", std::vector<std::optional<std::string>>{"Qi-Tonika", " "});
    auto second = Entry("k2", "", 1, "Qi stärkende Mittel");
    second.DokumentId = 9001;
    second.Names = NameSet{};
    second.Names->Values.Set("pinyin", std::string("anders"));
    second.Names->Values.Set("hanzi", std::string("补气药"));
    second.Names->Synonyms.Set("de", std::vector<std::optional<std::string>>{"Qi-Tonika", "Tonika"});
    const auto book = Book("b", "Buch", {first, second});
    const auto paths = SearchBookPaths::Build({&book});

    ASSERT_EQ(paths.EntrySubjects().size(), 1u);
    const auto& subject = *paths.EntrySubjects().at("e:9001");
    EXPECT_FALSE(subject.ArticleId);
    EXPECT_EQ(subject.DokumentId, 9001);
    // The first entry has no kind and a blank title, so both are filled from the second.
    EXPECT_EQ(subject.Kind, "Kapitel");
    EXPECT_EQ(subject.Title, "Qi stärkende Mittel");
    // Where both entries have a value the earlier one stays, so "anders" is dropped, while the
    // missing hanzi is added.
    EXPECT_EQ(*subject.Names.Values.Find("pinyin"), "Bu Qi Yao");
    EXPECT_EQ(*subject.Names.Values.Find("hanzi"), "补气药");
    // Synonyms are joined in order: the blank one falls out and "Qi-Tonika", present in both,
    // appears once.
    EXPECT_EQ(*subject.Names.Synonyms.Find("de"),
              (std::vector<std::optional<std::string>>{"Qi-Tonika", "Tonika"}));
    // Merging joins the subject only; each of the two entries keeps its own path.
    EXPECT_EQ(paths.Paths(WikiSearchKey::Entry(9001), ArticleIds, Titles).size(), 2u);
}

} // namespace
