#pragma once

#include "LibraryShelf.h"

#include <KAVIRON.Wiki.Client.Core/Search/IWikiSearchContext.h>
#include <KAVIRON.Wiki.Client.Core/Search/SearchBookPaths.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchRules.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchSubjectIndex.h>
#include <KAVIRON.Wiki.Contracts/Names/NameResolver.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Library {

/// A book that won its id for a shelf. Both members are compared by identity.
struct LibraryBook {
    const Contracts::Dto::BookDto* Book = nullptr;
    std::shared_ptr<LibraryShelf> Shelf;

    bool operator==(const LibraryBook&) const = default;
};

/// An article head that won its DokumentId, and the shelf that holds the article.
struct LibraryArticleHead {
    const Regale::RegalArtikelKopf* Head = nullptr;
    std::shared_ptr<LibraryShelf> Shelf;

    std::int64_t DokumentId() const { return Head->DokumentId; }
    std::string ArticleId() const { return Head->ArticleId.value_or(""); }

    bool operator==(const LibraryArticleHead& other) const {
        return *Head == *other.Head && Shelf == other.Shelf;
    }
};

/// A shelf release that failed to open, with the German message for the user.
struct LibraryProblem {
    std::string Code;
    std::int32_t Number = 0;
    std::string Message;

    bool operator==(const LibraryProblem&) const = default;
};

class LibrarySnapshot;

/// What a new build of the library replaced, and what it put in place.
struct LibraryChangedEventArgs {
    std::shared_ptr<const LibrarySnapshot> Previous;
    std::shared_ptr<const LibrarySnapshot> Current;
};

/// The merged, read-only view of the shelves that were open at one moment. Where two shelves hold the
/// same article or book, the shelf created last wins (then the smaller code); the catalog with the
/// highest version governs names. Nothing changes after construction except the book paths, built on
/// first use, so one snapshot may be read from any number of threads.
class LibrarySnapshot : public Search::IWikiSearchContext {
public:
    using ShelfList = std::vector<std::shared_ptr<LibraryShelf>>;

    LibrarySnapshot(std::int64_t version, ShelfList shelves, std::vector<LibraryProblem> problems,
                    Velmora::Core::Instant loadedAt);
    LibrarySnapshot(const LibrarySnapshot&) = delete;
    LibrarySnapshot& operator=(const LibrarySnapshot&) = delete;

    /// Version 0, no shelves, no problems, no catalog.
    static const std::shared_ptr<const LibrarySnapshot>& Empty();

    std::int64_t Version() const { return version_; }
    /// The shelves in display order: by name under German collation, then by code.
    const ShelfList& Shelves() const { return shelves_; }
    const std::vector<LibraryProblem>& Problems() const { return problems_; }
    Velmora::Core::Instant LoadedAt() const { return loadedAt_; }
    /// The governing catalog; null when there is no shelf.
    const Contracts::Settings::WikiCatalog* CatalogOrNull() const { return catalog_; }
    /// Null when there is no catalog.
    const Contracts::Names::NameResolver* Resolver() const { return resolver_.get(); }
    const std::map<std::int64_t, LibraryArticleHead>& ArticleHeads() const { return articles_; }
    const std::map<std::string, std::int64_t, std::less<>>& DokumentIdsByArticleId() const {
        return dokumentIdsByArticleId_;
    }
    const std::map<std::string, LibraryBook, std::less<>>& Books() const { return books_; }
    /// The merged books in display order.
    const std::vector<LibraryBook>& BookList() const { return bookList_; }
    /// The book paths of the merged books, built on first use.
    const Search::SearchBookPaths& Paths() const;

    /// The full article from the shelf that won it; none when the snapshot does not hold it. Reads the
    /// file on every call; fails with the reader's error once the shelf has been closed.
    std::optional<Contracts::Dto::ArticleDto> Article(std::int64_t dokumentId) const;

    /// Throws std::logic_error "Die Bibliothek hat keine Regale." when there is no catalog.
    const Contracts::Settings::WikiCatalog& Catalog() const override;
    const SubjectMap& Subjects() const override { return subjects_; }
    const std::shared_ptr<const Search::WikiSearchSubject>* SubjectOf(std::int64_t dokumentId) const override;
    const Search::WikiSearchSubjectIndex* SubjectIndex() const override { return subjectIndex_.get(); }
    /// Made once for the governing catalog; null when there is none.
    std::shared_ptr<const Search::WikiSearchRules> Rules() const override { return rules_; }
    /// Prepares the names of every subject for the search under `Rules`, so that no search of this view
    /// prepares them for the subjects it meets. Runs once: a second caller waits for the first; one
    /// that `stop` ended throws OperationCanceled and leaves the work to the next caller.
    void PrepareNames(std::stop_token stop = {}) const;
    const EntrySubjectMap& EntrySubjects() const override { return Paths().EntrySubjects(); }
    std::vector<Search::WikiSearchPath> PathsOf(const Search::WikiSearchKey& key) const override;
    std::map<std::int64_t, Contracts::Dto::ArticleDto> Articles(const std::vector<std::int64_t>& ids,
                                                                std::stop_token stop) const override;

private:
    std::int64_t version_;
    ShelfList shelves_;
    std::vector<LibraryProblem> problems_;
    Velmora::Core::Instant loadedAt_;
    const Contracts::Settings::WikiCatalog* catalog_ = nullptr;
    std::unique_ptr<const Contracts::Names::NameResolver> resolver_;
    std::map<std::int64_t, LibraryArticleHead> articles_;
    std::map<std::string, std::int64_t, std::less<>> dokumentIdsByArticleId_;
    SubjectMap subjects_;
    // The entries of `subjects_` by number, and their numbers by DokumentId.
    std::unique_ptr<const Search::WikiSearchSubjectIndex> subjectIndex_;
    std::shared_ptr<const Search::WikiSearchRules> rules_;
    mutable std::once_flag namesOnce_;
    std::map<std::string, LibraryBook, std::less<>> books_;
    std::vector<LibraryBook> bookList_;
    mutable std::once_flag pathsOnce_;
    mutable std::optional<Search::SearchBookPaths> paths_;
};

} // namespace KAVIRON::Wiki::Client::Core::Library

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Library::LibraryProblem> {
    using P = KAVIRON::Wiki::Client::Core::Library::LibraryProblem;
    static constexpr std::string_view Name = "LibraryProblem";
    static constexpr auto Members =
        std::tuple{Member("Code", &P::Code), Member("Number", &P::Number), Member("Message", &P::Message)};
};

} // namespace Velmora::Core
