#pragma once

#include "IWikiSearchContext.h"
#include "WikiSearchKey.h"
#include "WikiSearchPrefixTable.h"
#include "WikiSearchRequest.h"
#include "WikiSearchResult.h"
#include "WikiSearchRules.h"
#include "WikiSearchSource.h"
#include "WikiSearchStored.h"
#include "WikiSearchSubjectIndex.h"

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchQuery.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchResult.h>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// Answers one request from the full-text indexes of a set of shelves: one to four queries per shelf,
/// merged per document over all shelves, grouped into subjects, sorted into the three categories,
/// paged and turned into hits. Several searches may use one instance at a time; the only shared
/// state is the cached rules of the last catalog.
class WikiIndexSearch {
public:
    using SourceList = std::function<std::vector<WikiSearchSource>()>;

    enum class Fts : std::int32_t { Names = 0, Ingredients = 1, Text = 2, TextOnly = 3 };

    /// A query reads at most this many hits; one more tells that the list was cut.
    static constexpr std::int32_t MaxHits = 10'000;

    /// One index document met during a search.
    struct Doc {
        WikiSearchKey Key;
        /// The first hit of the document; its stored values stand for the document.
        std::shared_ptr<const Velmora::Search::SearchResult> Hit;
        std::shared_ptr<const WikiSearchStored> Stored;
        /// What a prefix table read of the stored values beforehand, copied here because a search asks
        /// it of every document it meets; none where the stored values are to be asked.
        std::optional<bool> Draft;
        std::optional<bool> HasKeywords;
        /// Where the prefix table's document keeps its subject's number; null for a hit of the index.
        std::atomic<std::uint64_t>* SubjectMemo = nullptr;
        std::optional<float> NameScore;
        std::optional<float> IngredientScore;
        std::optional<float> TextScore;
        bool InText = false;
    };
    /// The documents of a search by their key text, which each document holds itself. They are made in
    /// blocks: a short prefix meets ten thousand of them on every keystroke.
    class DocMap {
    public:
        /// The hash of a key text that `Find` and `Add` take.
        static std::size_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

        /// Room for this many documents, so that the table need not grow while they come.
        void Reserve(std::size_t count);
        Doc* Find(std::string_view key, std::size_t hash) const;
        /// Asks the memory for the place of a key that `Find` is soon to look up.
        void Prefetch(std::size_t hash) const;
        /// A new document with this key, which `Find` does not know yet; the rest is for the caller to
        /// fill in.
        std::shared_ptr<Doc> Add(std::string_view key, std::size_t hash);
        std::size_t Size() const { return size_; }

    private:
        // Open addressing, at most half full: a look-up mostly reads one slot and the document.
        struct Slot {
            std::size_t Hash = 0;
            Doc* Of = nullptr;
        };
        void Rehash(std::size_t slots);

        std::vector<Slot> slots_;
        std::size_t size_ = 0;
        std::shared_ptr<std::vector<Doc>> block_;
    };

    struct Subject {
        /// The library's own entry of the subject; the library outlives the search.
        const std::shared_ptr<const WikiSearchSubject>* Shared = nullptr;
        /// The subject's documents in the order the search met them.
        std::span<Doc* const> Docs;
        /// The subject's number in the library's index; None without one.
        std::uint32_t Number = WikiSearchSubjectIndex::None;

        const WikiSearchSubject& Info() const { return **Shared; }
    };
    /// The subjects of a search, whose documents lie side by side in one list.
    struct Grouped {
        std::vector<Doc*> Docs;
        std::vector<Subject> Subjects;
        /// The prepared names of the library's subjects by number, when the library has an index.
        std::shared_ptr<WikiSearchSubjectIndex::Names> Names;
    };

    /// The best name of a subject for the query. It points into the subject's prepared names, which stay
    /// while the subject lives, or into a prepared keyword, which `Keep` holds; the texts are copied only
    /// for the hits of the page.
    struct NameMatch {
        std::int32_t Rank = 0;
        WikiSearchFindingKind Kind = WikiSearchFindingKind::Name;
        const std::string* Label = nullptr;
        const std::optional<std::string>* ValueLang = nullptr;
        const Contracts::Names::WikiSearchName* Name = nullptr;
        /// The name's length in UTF-16 units, the tie-break after rank and score.
        std::size_t Units = 0;
        std::shared_ptr<const void> Keep;

        const std::string& Display() const { return Name->Display(); }
    };

    struct IngredientMatch {
        std::int32_t Rank = 0;
        WikiSearchIngredientRef Ref;
        std::shared_ptr<const WikiSearchSubject> Target;
    };

    struct Entry {
        WikiSearchCategory Category = WikiSearchCategory::Names;
        const Subject* Of = nullptr;
        const Doc* Document = nullptr;
        float Score = 0;
        std::optional<NameMatch> Name;
        std::optional<IngredientMatch> Ingredient;
        std::int64_t DokumentId() const;
    };

    /// How many entries at the front of each category must stand in their final order. A page needs
    /// only the front it shows; counts need no order at all; the list of all keys needs the whole order.
    struct SortDepth {
        std::size_t Names = std::numeric_limits<std::size_t>::max();
        std::size_t Ingredients = std::numeric_limits<std::size_t>::max();
        std::size_t Text = std::numeric_limits<std::size_t>::max();

        /// The depths that the request's page and keys need.
        static SortDepth For(const WikiSearchRequest& request);
        std::size_t Of(WikiSearchCategory category) const;
    };

    explicit WikiIndexSearch(SourceList sources);

    /// Throws OperationCanceled when `stop` ends it; a shelf whose queries fail adds an error and the
    /// search goes on.
    WikiSearchResult Search(const WikiSearchRequest& request, const IWikiSearchContext& context,
                            std::stop_token stop) const;

    /// The full-text query of one kind, ready to run.
    static Velmora::Search::SearchBuilder Query(Velmora::Search::SearchEngine& engine, Fts kind,
                                                const Contracts::Names::WikiSearchIndexQuery& query);
    /// The words of a names query of several words as the prefix tokens that its phrases match, one
    /// list of alternatives per word, when every word is one prefix phrase per alternative; none for a
    /// single word, a word of several tokens, or syllables that are also matched joined.
    static std::optional<std::vector<std::vector<std::string>>>
    NameGroups(const Contracts::Names::WikiSearchIndexQuery& query, bool cjkSeparation);
    static std::vector<Velmora::Search::SearchResult>
    Find(Velmora::Search::SearchEngine& engine, Fts kind, const Contracts::Names::WikiSearchIndexQuery& query,
         std::stop_token stop);
    /// Merges one query's hits; true when it had more than 10,000.
    static bool Collect(Fts kind, const std::vector<Velmora::Search::SearchResult>& hits, DocMap& docs,
                        std::vector<std::shared_ptr<Doc>>& order);
    /// The same for hits listed in a shelf's prefix table; the documents share the table's stored values
    /// and keep the table alive.
    static bool Collect(Fts kind, const std::vector<WikiSearchPrefixTable::Listed>& hits,
                        const std::shared_ptr<const WikiSearchPrefixTable>& table, DocMap& docs,
                        std::vector<std::shared_ptr<Doc>>& order);
    static Grouped Subjects(const std::vector<std::shared_ptr<Doc>>& docs, const WikiSearchRequest& request,
                            const std::shared_ptr<const WikiSearchRules>& rules,
                            const IWikiSearchContext& context);
    std::shared_ptr<const WikiSearchRules> Rules(const IWikiSearchContext& context) const;

    /// Each category holds all its entries; the first `depth` of them are in their final order, the
    /// rest follow in no particular order. The front is exactly that of sorting the whole category.
    static std::vector<std::pair<std::vector<Entry>, WikiSearchCategory>>
    Categorize(const Grouped& grouped, const Contracts::Names::WikiSearchQuery& nameQuery,
               const WikiSearchRequest& request, const WikiSearchRules& rules, bool all,
               const IWikiSearchContext& context, const SortDepth& depth);
    static std::vector<WikiSearchHit> Hits(const std::vector<Entry>& page, const IWikiSearchContext& context,
                                           const Contracts::Names::WikiSearchIndexQuery& indexQuery,
                                           const WikiSearchRequest& request, const WikiSearchRules& rules,
                                           const Contracts::Names::WikiSearchQuery& nameQuery,
                                           std::stop_token stop);

    /// The best of the subject's prepared names and the document's keywords.
    static std::optional<NameMatch> BestName(const WikiSearchRules::PreparedNames& names, const Doc& doc,
                                             const Contracts::Names::WikiSearchQuery& nameQuery,
                                             const WikiSearchRules& rules);
    static std::optional<IngredientMatch> BestIngredient(const Doc& doc,
                                                         const Contracts::Names::WikiSearchQuery& nameQuery,
                                                         const WikiSearchRules& rules,
                                                         const IWikiSearchContext& context);
    static std::optional<std::string> TitleLanguage(const WikiSearchRequest& request);

private:
    struct CachedRules {
        const Contracts::Settings::WikiCatalog* Catalog = nullptr;
        std::shared_ptr<const WikiSearchRules> Rules;
    };

    SourceList sources_;
    mutable std::atomic<std::shared_ptr<const CachedRules>> rules_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
