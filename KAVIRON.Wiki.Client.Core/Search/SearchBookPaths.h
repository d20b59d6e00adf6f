#pragma once

#include "WikiSearchKey.h"
#include "WikiSearchResult.h"
#include "WikiSearchSubject.h"

#include <KAVIRON.Wiki.Contracts/Dto/BookDto.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// Where articles and book entries stand in the books of one library view: the readable paths shown
/// under a hit, and the search subject of every book entry that has no article of its own. Immutable
/// once built, so several searches may read it at a time.
class SearchBookPaths {
public:
    /// One place in a book: the entry and the chain of its parents from the root down.
    struct Node {
        Contracts::Dto::BookDto Book;
        Contracts::Dto::BookEntryDto Entry;
        std::vector<Contracts::Dto::BookEntryDto> Ancestors;

        bool operator==(const Node&) const = default;
    };

    using NodeMap = std::map<std::string, std::vector<std::shared_ptr<const Node>>, std::less<>>;
    using SubjectMap = std::map<std::string, std::shared_ptr<const WikiSearchSubject>, std::less<>>;
    /// DokumentId → article id of that article; none when unknown.
    using ArticleIdLookup = std::function<std::optional<std::string>(std::int64_t)>;
    /// Article id → title of that article; none when unknown.
    using TitleLookup = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

    /// Deeper parent chains are cut off above this many ancestors.
    static constexpr std::size_t MaxAncestors = 64;

    static SearchBookPaths Build(const std::vector<const Contracts::Dto::BookDto*>& books);

    /// The places of the key's subject; empty when it has none.
    std::vector<WikiSearchPath> Paths(const WikiSearchKey& key, const ArticleIdLookup& articleIdOf,
                                      const TitleLookup& titleOf) const;

    static std::string TitleOf(const Contracts::Dto::BookEntryDto& entry, const TitleLookup& titleOf);
    static std::vector<Contracts::Dto::BookEntryDto>
    Ancestors(const Contracts::Dto::BookEntryDto& entry,
              const std::map<std::string, const Contracts::Dto::BookEntryDto*, std::less<>>& byListId);
    /// The one subject of the entries that share an entry key (at least one entry).
    static WikiSearchSubject Subject(const std::vector<const Contracts::Dto::BookEntryDto*>& entries);

    const NodeMap& ArticlePaths() const { return articlePaths_; }
    const NodeMap& EntryPaths() const { return entryPaths_; }
    const SubjectMap& EntrySubjects() const { return entrySubjects_; }
    std::size_t BookCount() const { return bookCount_; }

private:
    static void Add(NodeMap& map, const std::string& key, std::shared_ptr<const Node> node);

    NodeMap articlePaths_;
    NodeMap entryPaths_;
    SubjectMap entrySubjects_;
    std::size_t bookCount_ = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
