/*
 * Merges the heads and books of the given shelves into lookup tables, all in the constructor, and
 * answers lookups from them. Shelves are walked by precedence, and because a map's emplace keeps
 * an existing entry, the first shelf to bring an id holds it. Entries point straight into their
 * shelf's vectors and share ownership of that shelf, which keeps the pointers valid. Book paths
 * and prepared names follow later, each behind its own once flag, while full articles are read
 * from the winning shelf's reader on each call.
 */
#include "LibrarySnapshot.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/GermanCollation.h>
#include <algorithm>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Library {

namespace {

using ShelfPtr = std::shared_ptr<LibraryShelf>;

/// Newest release first, as a release's time is stored (its time zone does not count); then by code.
bool BeforeInPrecedence(const ShelfPtr& a, const ShelfPtr& b) {
    const auto createdA = a->Manifest().CreatedAt.Reading();
    const auto createdB = b->Manifest().CreatedAt.Reading();
    // Two releases with the same reading fall through to the code, where a missing code counts as
    // empty and so sorts first.
    if (createdA != createdB)
        return createdA > createdB;
    return a->Manifest().Code.value_or("") < b->Manifest().Code.value_or("");
}

} // namespace

LibrarySnapshot::LibrarySnapshot(std::int64_t version, ShelfList shelves,
                                 std::vector<LibraryProblem> problems, Velmora::Core::Instant loadedAt)
    : version_(version), shelves_(std::move(shelves)), problems_(std::move(problems)), loadedAt_(loadedAt) {
    // Sorted on a copy, because shelves_ is put into display order further down; the two orders
    // are independent.
    ShelfList precedence = shelves_;
    std::stable_sort(precedence.begin(), precedence.end(), BeforeInPrecedence);

    std::vector<const Contracts::Settings::WikiCatalog*> catalogs;
    for (const auto& shelf : precedence)
        catalogs.push_back(&shelf->Catalog());
    catalog_ = Contracts::Settings::WikiCatalog::Newest(catalogs);
    if (catalog_)
        resolver_ = std::make_unique<const Contracts::Names::NameResolver>(*catalog_);

    for (const auto& shelf : precedence) {
        for (const auto& head : shelf->ArticleHeads()) {
            // If two shelves hold document 7, the later release is met first and stays. The second
            // emplace reports false, and the skip also keeps the losing head's ArticleId and
            // subject out of the other tables, so all three agree.
            if (!articles_.emplace(head.DokumentId, LibraryArticleHead{&head, shelf}).second)
                continue;
            // When different documents carry one ArticleId, the first one met keeps it. Heads
            // without an ArticleId stay reachable by DokumentId.
            if (head.ArticleId && !head.ArticleId->empty())
                dokumentIdsByArticleId_.emplace(*head.ArticleId, head.DokumentId);
            subjects_.emplace(head.DokumentId,
                              std::make_shared<const Search::WikiSearchSubject>(Search::WikiSearchSubject{
                                  head.ArticleId, head.DokumentId, head.Kind, head.Title, head.Names}));
        }
        for (const auto& book : shelf->Books())
            if (book.Id && !book.Id->empty())
                books_.emplace(*book.Id, LibraryBook{&book, shelf});
    }

    // Built once subjects_ is complete, since the numbers are given out over the finished map.
    subjectIndex_ = std::make_unique<const Search::WikiSearchSubjectIndex>(subjects_);
    if (catalog_)
        rules_ = std::make_shared<const Search::WikiSearchRules>(*catalog_);

    // Names are compared once each, not once per comparison.
    std::vector<std::pair<std::string, ShelfPtr>> named;
    for (const auto& shelf : shelves_)
        named.emplace_back(shelf->Name(std::nullopt, catalog_), shelf);
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        const int byName = Velmora::Core::CompareGermanIgnoreCase(a.first, b.first);
        if (byName != 0)
            return byName < 0;
        return a.second->Manifest().Code.value_or("") < b.second->Manifest().Code.value_or("");
    });
    // The shared pointers in the sorted list keep the shelves alive while the member is emptied
    // and refilled.
    shelves_.clear();
    for (auto& [name, shelf] : named)
        shelves_.push_back(std::move(shelf));

    // Walks the display order but takes a book just from the shelf that won its id. If shelves A
    // and B both hold "x" and A won, "x" stands at A's place and B's copy is passed over. The
    // lookup cannot miss, as each non-empty id was entered above.
    for (const auto& shelf : shelves_)
        for (const auto& book : shelf->Books())
            if (book.Id && !book.Id->empty())
                if (const auto won = books_.find(*book.Id); won->second.Shelf == shelf)
                    bookList_.push_back(won->second);
}

const std::shared_ptr<const LibrarySnapshot>& LibrarySnapshot::Empty() {
    static const std::shared_ptr<const LibrarySnapshot> empty = std::make_shared<const LibrarySnapshot>(
        0, ShelfList{}, std::vector<LibraryProblem>{}, Velmora::Core::Instant{});
    return empty;
}

void LibrarySnapshot::PrepareNames(std::stop_token stop) const {
    if (!rules_)
        return;
    // An exception leaves the once flag unset, which is what lets the next caller run the work
    // again after a stop.
    std::call_once(namesOnce_, [&] {
        const auto names = subjectIndex_->NamesFor(rules_);
        for (std::uint32_t number = 0; number < subjectIndex_->Size(); ++number) {
            // Checked at 0, 1024, 2048 and so on, so a token that is already stopped ends the run
            // before the first subject.
            if (number % 1024 == 0)
                Velmora::Core::ThrowIfStopRequested(stop);
            if (const auto& subject = subjectIndex_->Subject(number))
                names->Of(number, subject, *rules_);
        }
    });
}

const Search::SearchBookPaths& LibrarySnapshot::Paths() const {
    // The paths are written before call_once lets a caller through, so the dereference below needs
    // no lock. bookList_ is fixed by then.
    std::call_once(pathsOnce_, [this] {
        std::vector<const Contracts::Dto::BookDto*> books;
        for (const auto& entry : bookList_)
            books.push_back(entry.Book);
        paths_ = Search::SearchBookPaths::Build(books);
    });
    return *paths_;
}

std::optional<Contracts::Dto::ArticleDto> LibrarySnapshot::Article(std::int64_t dokumentId) const {
    const auto found = articles_.find(dokumentId);
    if (found == articles_.end())
        return std::nullopt;
    return found->second.Shelf->Reader().Artikel(dokumentId);
}

const std::shared_ptr<const Search::WikiSearchSubject>*
LibrarySnapshot::SubjectOf(std::int64_t dokumentId) const {
    const auto number = subjectIndex_->NumberOf(dokumentId);
    return number == Search::WikiSearchSubjectIndex::None ? nullptr : &subjectIndex_->Subject(number);
}

const Contracts::Settings::WikiCatalog& LibrarySnapshot::Catalog() const {
    if (!catalog_)
        throw std::logic_error("Die Bibliothek hat keine Regale.");
    return *catalog_;
}

std::vector<Search::WikiSearchPath> LibrarySnapshot::PathsOf(const Search::WikiSearchKey& key) const {
    const auto articleIdOf = [this](std::int64_t dokumentId) -> std::optional<std::string> {
        const auto found = articles_.find(dokumentId);
        if (found == articles_.end())
            return std::nullopt;
        return found->second.Head->ArticleId;
    };
    // Goes from ArticleId to DokumentId to head, so the title comes from the shelf that won the
    // article.
    const auto titleOf = [this](const std::optional<std::string>& articleId) -> std::optional<std::string> {
        if (!articleId)
            return std::nullopt;
        const auto id = dokumentIdsByArticleId_.find(*articleId);
        if (id == dokumentIdsByArticleId_.end())
            return std::nullopt;
        const auto head = articles_.find(id->second);
        return head == articles_.end() ? std::nullopt : head->second.Head->Title;
    };
    return Paths().Paths(key, articleIdOf, titleOf);
}

std::map<std::int64_t, Contracts::Dto::ArticleDto>
LibrarySnapshot::Articles(const std::vector<std::int64_t>& ids, std::stop_token stop) const {
    std::map<std::int64_t, Contracts::Dto::ArticleDto> result;
    // Unknown ids are left out of the result instead of failing. The stop is checked before each
    // article because each one is a read from a shelf file.
    for (const auto id : ids) {
        if (stop.stop_requested())
            throw Velmora::Core::OperationCanceled();
        if (auto article = Article(id))
            result.insert_or_assign(id, std::move(*article));
    }
    return result;
}

} // namespace KAVIRON::Wiki::Client::Core::Library
