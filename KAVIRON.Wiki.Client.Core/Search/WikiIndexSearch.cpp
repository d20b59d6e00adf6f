/*
 * Answers a wiki search over several full-text indexes and ranks the outcome as names, ingredients
 * and text. Search runs one or four queries per shelf, and Collect merges their hits by key into
 * shared documents with a score per kind. Subjects filters these and groups them by article or
 * book entry, Categorize puts a subject into at most one category and sorts as deep as the request
 * needs, and Hits adds titles, paths, findings and snippets to the chosen page. Entries point into
 * the documents and the grouping, so both must live until the hits are made.
 */
#include "WikiIndexSearch.h"

#include "WikiSearchDocumentFactory.h"
#include "WikiSearchJump.h"
#include "WikiSearchLanguages.h"
#include "WikiSearchMatcher.h"
#include "WikiSearchSchema.h"

#include <KAVIRON.Wiki.Contracts/Names/NameText.h>
#include <KAVIRON.Wiki.Contracts/Names/Utf16Text.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchText.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationLanguages.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/ThreadPool.h>
#include <Velmora.Search/QueryText.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <future>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Search {

namespace {

using Contracts::Names::WikiSearchIndexQuery;
using Contracts::Names::WikiSearchName;
using Contracts::Names::WikiSearchQuery;
using Contracts::Names::WikiSearchText;
using Velmora::Search::SearchBuilder;
using Velmora::Search::SearchResult;

constexpr std::string_view ShortQueryNotice =
    "Bitte mindestens zwei Buchstaben oder Ziffern oder ein chinesisches Schriftzeichen eingeben.";
constexpr std::string_view CappedNotice =
    "Mehr als 10.000 Treffer: Die Liste ist unvollständig, bitte die Suche eingrenzen.";

// The byte test settles an absent text and plain white space; Clip is asked only about what
// remains. Search uses the answer to tell a blank query, which gets an empty result without a
// notice, from one that is too short and gets the notice.
bool IsBlank(const std::optional<std::string>& text) {
    if (!text || std::ranges::all_of(*text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }))
        return true;
    try {
        return WikiSearchText::Clip(*text).empty();
    } catch (const std::exception&) {
        // Bytes that are no UTF-8 are no white space.
        return false;
    }
}

// Writes the alternatives as one row joined by Or, without brackets of its own: a caller that puts
// anything beside it must open a nested group first.
void Alternatives(SearchBuilder& builder, const std::vector<std::string>& alternatives) {
    bool first = true;
    for (const auto& alternative : alternatives) {
        if (!first)
            builder.Or();
        builder.Match(alternative);
        first = false;
    }
}

// Repeats the whole row of alternatives for each name column. With columns f and g and
// alternatives x and y the calls build f:(x or y) or g:(x or y); the nested group makes the column
// apply to the row and not to its first word alone.
void InNameColumns(SearchBuilder& builder, const std::vector<std::string>& alternatives) {
    bool first = true;
    for (const auto field : WikiSearchSchema::NameFields) {
        if (!first)
            builder.Or();
        builder.InField(field);
        builder.And([&](SearchBuilder& nested) { Alternatives(nested, alternatives); });
        first = false;
    }
}

// Builds the frame that the names query and the plain query share. The groups are joined by And;
// within a group its terms are too, or else the joined form alone suffices. A group with the terms
// a and b and the joined form ab becomes ((a) and (b)) or ab, with clause deciding how a single
// term is written.
template <typename TermClause>
void AppendGroups(SearchBuilder& builder, const WikiSearchIndexQuery& query, TermClause clause) {
    for (const auto& group : query.Groups()) {
        builder.And([&](SearchBuilder& inner) {
            for (const auto& term : group.Terms)
                inner.And([&](SearchBuilder& nested) { clause(nested, term.Alternatives); });
            if (group.Joined && !group.Joined->empty()) {
                inner.Or();
                clause(inner, std::vector<std::string>{*group.Joined});
            }
        });
    }
}

void AppendAny(SearchBuilder& builder, const WikiSearchIndexQuery& query) {
    AppendGroups(builder, query, [](SearchBuilder& b, const std::vector<std::string>& alternatives) {
        Alternatives(b, alternatives);
    });
}

// The extra group around the clause keeps its row of Or branches together; the joined form is
// added without a group of its own by AppendGroups, so the branches would otherwise stand loose
// beside it.
void AppendNames(SearchBuilder& builder, const WikiSearchIndexQuery& query) {
    AppendGroups(builder, query, [](SearchBuilder& b, const std::vector<std::string>& alternatives) {
        b.And([&](SearchBuilder& nested) { InNameColumns(nested, alternatives); });
    });
}

// An absent list and an empty one both mean no filter, so the callers need to test only whether
// there is a set.
std::optional<std::set<std::string, std::less<>>>
FilterSet(const std::optional<std::vector<std::string>>& list) {
    if (!list || list->empty())
        return std::nullopt;
    return std::set<std::string, std::less<>>(list->begin(), list->end());
}

// Lets one language version of an article count: the first of the chain that the article has, or
// the default one. With the chain en, fr, the default de and the stored languages "en*" and "fr",
// en is a draft and fr is wanted, so the de document is turned down.
bool LanguageCounts(const WikiIndexSearch::Doc& doc, const std::vector<std::string>& chain,
                    const WikiSearchRules& rules) {
    auto language = doc.Key.Language();
    if (!language)
        language = doc.Stored->Language();
    const auto& defaultLanguage = rules.DefaultLanguage();
    const std::string& documentLanguage = language ? *language : defaultLanguage;
    // The prefix table hands the draft mark over ready-made; a document from the index has to read
    // it from its stored values.
    if (doc.Draft ? *doc.Draft : doc.Stored->IsDraft())
        return false;
    // The article's languages are the default one and every stored one that is no draft (a draft ends
    // in "*"); looked up in place, and only past the default one, since this runs for each of ten
    // thousand documents.
    const auto available = [&](const std::string& candidate) {
        return candidate == defaultLanguage ||
               std::ranges::any_of(doc.Stored->Languages(), [&](const std::string& entry) {
                   return !entry.empty() && entry.back() != '*' && entry == candidate;
               });
    };
    const std::string* wanted = &defaultLanguage;
    for (const auto& candidate : chain)
        if (available(candidate)) {
            wanted = &candidate;
            break;
        }
    return documentLanguage == *wanted;
}

// Scores compare as floats with NaN the smallest.
bool ScoreAbove(float a, float b) {
    // With a plain comparison NaN would seem equal to every number, which is no valid order for
    // the sort functions. Here it stands below the numbers and equal to another NaN.
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a > b;
}

// Three-way forms of the sort keys: negative when a goes first.
int HigherScoreFirst(float a, float b) {
    return ScoreAbove(a, b) ? -1 : ScoreAbove(b, a) ? 1 : 0;
}

template <typename T> int Ascending(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// The order of `count` entries by a three-way comparison of their positions. Entries equal in every key
// keep their first-made order, which makes the order total: sorting only the first `depth` positions
// gives exactly the front of the full stable sort.
template <typename Compare>
std::vector<std::size_t> SortedFront(std::size_t count, std::size_t depth, Compare compare) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto less = [&](std::size_t a, std::size_t b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a < b;
    };
    // The caller reads only the front, so what lies behind depth stays unsorted, though it is
    // still a part of the order.
    if (depth >= count)
        std::sort(order.begin(), order.end(), less);
    else
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(depth), order.end(),
                          less);
    return order;
}

// Brings the first `depth` entries of `order` to the front of `entries` in that order; the others
// follow in no particular order. A short front is swapped into place, so that a page of twelve does not
// move ten thousand entries.
void InOrder(std::vector<WikiIndexSearch::Entry>& entries, const std::vector<std::size_t>& order,
             std::size_t depth) {
    // When the whole list is wanted, moving the entries into a new list is simpler than swapping.
    // It needs an order that names each entry once, since a moved entry is used up.
    if (depth >= entries.size()) {
        std::vector<WikiIndexSearch::Entry> sorted;
        sorted.reserve(entries.size());
        for (const auto i : order)
            sorted.push_back(std::move(entries[i]));
        entries = std::move(sorted);
        return;
    }
    // Where each entry stands now, and which entry stands at each place.
    std::vector<std::size_t> place(entries.size());
    std::iota(place.begin(), place.end(), std::size_t{0});
    auto standing = place;
    // Example with A B C D, depth 2 and the order 2, 0: the first step swaps A and C and notes
    // that A now stands at place 2. The second step looks A up there and swaps it with B, which
    // gives C A B D. Without the notes it would look for A at its old place and take C.
    for (std::size_t i = 0; i < depth; ++i) {
        const auto wanted = order[i];
        const auto at = place[wanted];
        if (at == i)
            continue;
        std::swap(entries[i], entries[at]);
        const auto displaced = standing[i];
        standing[at] = displaced;
        place[displaced] = at;
        standing[i] = wanted;
        place[wanted] = i;
    }
}

// Absent values go in as empty texts, and so does the language when the request names none or "*".
Contracts::Names::ResolvedName Resolve(const WikiSearchRules& rules, const WikiSearchSubject& subject,
                                       const WikiSearchRequest& request) {
    return rules.Resolver().Resolve(subject.Names, subject.Kind.value_or(""), request.Profile.value_or(""),
                                    WikiIndexSearch::TitleLanguage(request).value_or(""),
                                    subject.Title.value_or(""));
}

// A reference that leads to a known article shows that article's resolved title; otherwise the
// substance as the reference itself writes it.
WikiSearchFinding IngredientFinding(const WikiIndexSearch::IngredientMatch& match,
                                    const WikiSearchRules& rules, const WikiSearchRequest& request) {
    return WikiSearchFinding{
        WikiSearchFindingKind::Ingredient, "als Inhaltsstoff",
        match.Target ? Resolve(rules, *match.Target, request).Title : match.Ref.Substance, std::nullopt};
}

} // namespace

// Works out how many entries per category must stand in their final order, which has to cover the
// page that Search cuts. For the text category with Skip 20 and Take 12 that is 32 for text and 0
// for the others; without a category it is 12 for each. A request for keys lists whole categories,
// so it keeps the default depths.
WikiIndexSearch::SortDepth WikiIndexSearch::SortDepth::For(const WikiSearchRequest& request) {
    if (request.WithKeys)
        return {};
    // The same bounds as in Search; if they differed, the page could reach into the unsorted part.
    const auto take = static_cast<std::size_t>(std::clamp(request.Take, 0, 200));
    const auto depth = [&](WikiSearchCategory category) -> std::size_t {
        if (!request.Category)
            return take;
        if (*request.Category != category)
            return 0;
        return static_cast<std::size_t>(std::max(request.Skip, 0)) + take;
    };
    return {depth(WikiSearchCategory::Names), depth(WikiSearchCategory::Ingredients),
            depth(WikiSearchCategory::Text)};
}

std::size_t WikiIndexSearch::SortDepth::Of(WikiSearchCategory category) const {
    switch (category) {
    case WikiSearchCategory::Names:
        return Names;
    case WikiSearchCategory::Ingredients:
        return Ingredients;
    case WikiSearchCategory::Text:
        return Text;
    }
    // A value outside the listed categories gets the greatest depth, which SortedFront and InOrder
    // take as a full sort.
    return std::numeric_limits<std::size_t>::max();
}

// A subject without a number takes the greatest value and so comes last among entries that tie on
// everything else.
std::int64_t WikiIndexSearch::Entry::DokumentId() const {
    return Of->Info().DokumentId.value_or(std::numeric_limits<std::int64_t>::max());
}

WikiIndexSearch::WikiIndexSearch(SourceList sources) : sources_(std::move(sources)) {}

std::optional<std::string> WikiIndexSearch::TitleLanguage(const WikiSearchRequest& request) {
    if (request.Language && !request.Language->empty() && *request.Language != "*")
        return request.Language;
    return std::nullopt;
}

// Rules that the context brings along go first. Otherwise the last made set is used again as long
// as the catalogue is the same object, compared by address. Two searches that both miss make a set
// each and go on with their own; the later store is the one that stays.
std::shared_ptr<const WikiSearchRules> WikiIndexSearch::Rules(const IWikiSearchContext& context) const {
    if (auto kept = context.Rules())
        return kept;
    const auto& catalog = context.Catalog();
    if (const auto cached = rules_.load(); cached && cached->Catalog == &catalog)
        return cached->Rules;
    auto made = std::make_shared<const CachedRules>(
        CachedRules{&catalog, std::make_shared<const WikiSearchRules>(catalog)});
    rules_.store(made);
    return made->Rules;
}

// Turns the parsed query into an index query for one kind. The kinds bound to a single field wrap
// the query in a nested group, so that the field applies to the whole of it; the names kind brings
// its own columns, and the text kind searches without naming a field.
SearchBuilder WikiIndexSearch::Query(Velmora::Search::SearchEngine& engine, Fts kind,
                                     const WikiSearchIndexQuery& query) {
    auto builder = engine.Find();
    switch (kind) {
    case Fts::Names:
        AppendNames(builder, query);
        break;
    case Fts::Ingredients:
        builder.InField("ingredients");
        builder.And([&](SearchBuilder& nested) { AppendAny(nested, query); });
        break;
    case Fts::Text:
        AppendAny(builder, query);
        break;
    case Fts::TextOnly:
        builder.InField("text");
        builder.And([&](SearchBuilder& nested) { AppendAny(nested, query); });
        break;
    }
    // One hit more than is used: CollectHits tells from it that the list was cut, while a list of
    // exactly MaxHits counts as complete.
    builder.Take(MaxHits + 1);
    return builder;
}

// Puts the query into the form that the prefix table can rank by itself: two or more groups, each
// a list of single tokens of which any may match. None means that the query has another shape, and
// Search then asks the index.
std::optional<std::vector<std::vector<std::string>>>
WikiIndexSearch::NameGroups(const WikiSearchIndexQuery& query, bool cjkSeparation) {
    if (query.Groups().size() < 2)
        return std::nullopt;
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : query.Groups()) {
        // A joined form or a second term would need its own And and Or within the group, which a
        // flat list of tokens cannot express.
        if (group.Joined || group.Terms.size() != 1)
            return std::nullopt;
        std::vector<std::string> tokens;
        for (const auto& alternative : group.Terms.front().Alternatives) {
            // The names query matches each alternative as the builder cuts it: one word of one token
            // is one prefix phrase.
            auto terms = Velmora::Search::QueryText::TokenizeTerms(alternative, cjkSeparation);
            // An alternative that is cut into several words or tokens, or was shortened, is more
            // than one prefix; a single such case gives up the whole query, since a partial answer
            // would rank differently from the index.
            if (terms.size() != 1 || terms.front().Tokens.size() != 1 || terms.front().Truncated)
                return std::nullopt;
            tokens.push_back(std::move(terms.front().Tokens.front()));
        }
        groups.push_back(std::move(tokens));
    }
    return groups;
}

std::vector<SearchResult> WikiIndexSearch::Find(Velmora::Search::SearchEngine& engine, Fts kind,
                                                const WikiSearchIndexQuery& query, std::stop_token stop) {
    return Query(engine, kind, query).Run(stop);
}

namespace {

// `key(hit)` gives the hit's key text or null, `hash(hit, key)` the key's hash as the document table takes
// it, `score(hit)` the hit's score, `share(hit, doc)` gives a new document the hit's stored values, and
// `ahead(hits, i, count)` may ask the memory for what the hits after the i-th will read.
template <typename Hit, typename KeyOf, typename HashOf, typename ScoreOf, typename Share, typename Ahead>
bool CollectHits(WikiIndexSearch::Fts kind, const std::vector<Hit>& hits, WikiIndexSearch::DocMap& docs,
                 std::vector<std::shared_ptr<WikiIndexSearch::Doc>>& order, KeyOf key, HashOf hash,
                 ScoreOf score, Share share, Ahead ahead) {
    using Fts = WikiIndexSearch::Fts;
    // The surplus hit is left out here and only reported by the return value.
    const auto count = std::min<std::size_t>(hits.size(), WikiIndexSearch::MaxHits);
    for (std::size_t i = 0; i < count; ++i) {
        // The hits lie in memory in no order: what later hits read is asked for ahead of time.
        ahead(hits, i, count);
        const auto& hit = hits[i];
        const std::optional<std::string>& text = key(hit);
        if (!text || text->empty())
            continue;
        const auto hashed = hash(hit, *text);
        // The first hit of a key makes the document and gives it the stored values; later hits of
        // other queries or shelves only raise its scores. The order list therefore holds each
        // document once, in the order of first meeting.
        auto* found = docs.Find(*text, hashed);
        if (found == nullptr) {
            auto doc = docs.Add(*text, hashed);
            share(hit, *doc);
            found = doc.get();
            order.push_back(std::move(doc));
        }
        auto& doc = *found;
        // The best score starts at 0, so a score that is negative or NaN is kept as 0. What counts
        // for the later steps is that a value is present at all: it marks the document as found by
        // this kind of query.
        const auto raise = [&](std::optional<float>& best) {
            best = std::max(best.value_or(0.0F), score(hit));
        };
        switch (kind) {
        case Fts::Names:
            raise(doc.NameScore);
            break;
        case Fts::Ingredients:
            raise(doc.IngredientScore);
            break;
        case Fts::Text:
            raise(doc.TextScore);
            break;
        case Fts::TextOnly:
            // This query gives no score, just the fact that the text field matched, which Hits
            // shows as an additional finding.
            doc.InText = true;
            break;
        }
    }
    return hits.size() > static_cast<std::size_t>(WikiIndexSearch::MaxHits);
}

} // namespace

// Keeps the table at most half full, with a power of two as its size so that a mask can replace
// the remainder. With 16 slots, 8 documents fit; the ninth needs 18 and gets 32.
void WikiIndexSearch::DocMap::Reserve(std::size_t count) {
    if (count * 2 > slots_.size())
        Rehash(std::bit_ceil(std::max<std::size_t>(count * 2, 16)));
}

// Only the slots move; the documents stay where they are. The kept hashes spare hashing the keys
// again, and as the keys are already distinct, the first free slot will do without a comparison.
void WikiIndexSearch::DocMap::Rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    const auto mask = slots_.size() - 1;
    for (const auto& slot : old)
        if (slot.Of != nullptr) {
            auto at = slot.Hash & mask;
            while (slots_[at].Of != nullptr)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
}

// Merely a hint to the processor. The empty table has to be left out, since its mask would wrap
// round and there is no slot to point at.
void WikiIndexSearch::DocMap::Prefetch(std::size_t hash) const {
    if (!slots_.empty())
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

WikiIndexSearch::Doc* WikiIndexSearch::DocMap::Find(std::string_view key, std::size_t hash) const {
    if (slots_.empty())
        return nullptr;
    const auto mask = slots_.size() - 1;
    // Walks from the slot of the hash to the next ones and round the end. The loop has no other
    // limit than a free slot, which exists because Reserve keeps half the table empty. Comparing
    // the hashes first spares most key comparisons.
    for (auto at = hash & mask;; at = (at + 1) & mask) {
        const auto& slot = slots_[at];
        if (slot.Of == nullptr)
            return nullptr;
        if (slot.Hash == hash && slot.Of->Key.Text() == key)
            return slot.Of;
    }
}

// The key must not be in the table yet: there is no check here, and a second slot for the same key
// would stay hidden behind the first. CollectHits therefore asks Find before.
std::shared_ptr<WikiIndexSearch::Doc> WikiIndexSearch::DocMap::Add(std::string_view key, std::size_t hash) {
    // Has to come before the mask is taken, since growing changes the number of slots.
    Reserve(size_ + 1);
    // A block never grows past its first room, so its documents stay where they are; each block is
    // twice the last, up to a size that a few searches fill.
    if (!block_ || block_->size() == block_->capacity()) {
        const auto room = block_ ? std::min<std::size_t>(block_->capacity() * 2, 1024) : 16;
        block_ = std::make_shared<std::vector<Doc>>();
        block_->reserve(room);
    }
    auto& doc = block_->emplace_back();
    doc.Key = WikiSearchKey{std::string(key)};
    const auto mask = slots_.size() - 1;
    auto at = hash & mask;
    while (slots_[at].Of != nullptr)
        at = (at + 1) & mask;
    slots_[at] = Slot{hash, &doc};
    ++size_;
    // The pointer leads to the document but shares the count of its block, so one document held
    // keeps the whole block alive. The table itself holds on to the newest block only and has bare
    // pointers to the documents of earlier ones; the caller must keep the returned pointers as
    // long as it uses the table.
    return std::shared_ptr<Doc>(block_, &doc);
}

// Hits from the index: the key is hashed here, and the new document gets its own copy of the hit.
// Draft mark, keyword mark and subject memo are not set, so the later steps find these out from
// the stored values.
bool WikiIndexSearch::Collect(Fts kind, const std::vector<SearchResult>& hits, DocMap& docs,
                              std::vector<std::shared_ptr<Doc>>& order) {
    return CollectHits(
        kind, hits, docs, order, [](const SearchResult& hit) -> const auto& { return hit.Key(); },
        [](const SearchResult&, const std::string& key) { return DocMap::HashOf(key); },
        [](const SearchResult& hit) { return hit.Score(); },
        [](const SearchResult& hit, Doc& doc) {
            doc.Hit = std::make_shared<const SearchResult>(hit);
            // Made from the copy that the document keeps and not from the hit in the list, which
            // goes away with the query's results.
            doc.Stored = std::make_shared<const WikiSearchStored>(*doc.Hit);
        },
        [](const std::vector<SearchResult>&, std::size_t, std::size_t) {});
}

// Hits from the prefix table: hash, draft mark and keyword mark were worked out beforehand and are
// only taken over, so a short prefix with very many hits costs little per document.
bool WikiIndexSearch::Collect(Fts kind, const std::vector<WikiSearchPrefixTable::Listed>& hits,
                              const std::shared_ptr<const WikiSearchPrefixTable>& table, DocMap& docs,
                              std::vector<std::shared_ptr<Doc>>& order) {
    using Listed = WikiSearchPrefixTable::Listed;
    // The documents hold the table, which holds what they point at: one shared count for all of them
    // instead of one per document.
    return CollectHits(
        kind, hits, docs, order, [](const Listed& hit) -> const auto& { return hit.Of->Key; },
        [](const Listed& hit, const std::string&) { return hit.Of->KeyHash; },
        [](const Listed& hit) { return hit.Score; },
        [&table](const Listed& hit, Doc& doc) {
            doc.Hit = std::shared_ptr<const SearchResult>(table, hit.Of->Hit.get());
            doc.Stored = std::shared_ptr<const WikiSearchStored>(table, hit.Of->Stored.get());
            doc.Draft = hit.Of->Draft;
            doc.HasKeywords = hit.Of->HasKeywords;
            // A bare pointer into the table, valid because the document's Hit holds the table.
            doc.SubjectMemo = &hit.Of->SubjectMemo;
        },
        [&docs](const std::vector<Listed>& hits, std::size_t at, std::size_t count) {
            // The document of a hit a few steps on, and the place of one nearer in the search's table.
            constexpr std::size_t Document = 8, Place = 4;
            if (at + Document < count) {
                // Its first and last fields, and one between: every line of memory it may lie on.
                const auto& document = *hits[at + Document].Of;
                __builtin_prefetch(&document.Key);
                __builtin_prefetch(&document.Stored);
                __builtin_prefetch(&document.HasKeywords);
            }
            // The nearer distance lets the hash be read from a document that was asked for four
            // steps earlier. If the table grows in between, the hint is lost but nothing else.
            if (at + Place < count)
                docs.Prefetch(hits[at + Place].Of->KeyHash);
        });
}

// Works in three passes. The first gives each document the number of its subject or None, judging
// a subject by kind and book when it is first met. The second counts the documents per subject,
// and the third lays them side by side, so that a subject is a span over one common list. Subjects
// and their documents keep the order of first meeting.
WikiIndexSearch::Grouped WikiIndexSearch::Subjects(const std::vector<std::shared_ptr<Doc>>& docs,
                                                   const WikiSearchRequest& request,
                                                   const std::shared_ptr<const WikiSearchRules>& sharedRules,
                                                   const IWikiSearchContext& context) {
    const auto& rules = *sharedRules;
    const auto chain =
        Contracts::Translations::TranslationLanguages::Chain(rules.Catalog(), request.Language.value_or(""));
    const auto kinds = FilterSet(request.Kinds);
    const auto recipeTypes = FilterSet(request.RecipeTypes);
    const auto bookIds = FilterSet(request.BookIds);

    // The filters must all agree. With a filter by kind, a subject without a kind fails; with one
    // by recipe type, so does a kind that is unknown or has no such type. Terms drop out unless
    // the request includes them, while an unknown kind without filters passes.
    const auto kindPasses = [&](const std::optional<std::string>& kindKey) {
        const auto* kind = kindKey ? rules.KindOf(*kindKey) : nullptr;
        if (kinds && (!kindKey || !kinds->contains(*kindKey)))
            return false;
        if (recipeTypes &&
            (kind == nullptr || !kind->RecipeType || !recipeTypes->contains(*kind->RecipeType)))
            return false;
        if (!request.IncludeTerms && kind != nullptr && kind->IsTerm)
            return false;
        return true;
    };
    // One place in one of the wanted books is enough; with a filter set, a subject that stands in
    // no book fails. The paths are looked up only if there is a filter.
    const auto inBooks = [&](const WikiSearchKey& key) {
        if (!bookIds)
            return true;
        const auto paths = context.PathsOf(key);
        return std::ranges::any_of(
            paths, [&](const WikiSearchPath& path) { return bookIds->contains(path.BookId); });
    };

    // Each document is first given the number of its subject; the subjects' documents are then laid
    // side by side in one list, in the order they were met, without a list of their own per subject.
    constexpr auto None = WikiSearchSubjectIndex::None;
    // Two marks are needed: Unseen for a subject not judged yet, None for one judged and rejected.
    // The real numbers count up from 0 and cannot reach them with the number of documents a search
    // holds.
    constexpr auto Unseen = None - 1;
    // Starts as None for all, so a document that the loop leaves by continue belongs to no subject
    // and drops out below.
    std::vector<std::uint32_t> subjectOf(docs.size(), None);
    // Points at the shared pointers where the context or its index keeps them, which spares a
    // count per subject; they have to stay in place until the search is done.
    std::vector<const std::shared_ptr<const WikiSearchSubject>*> shared;
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint32_t> sizes;
    // Subject keys: "a:" and the DokumentId of an article, or the key text of a book entry; the two
    // forms never meet, so each has its own table. A rejected subject is kept as None. With the
    // library's index an article's subject is found by its number, and each kind is judged once.
    const auto* index = context.SubjectIndex();
    std::vector<std::uint32_t> byNumber(index ? index->Size() : 0, Unseen);
    std::vector<std::optional<bool>> kindVerdicts(index ? index->Kinds() : 0);
    std::unordered_map<std::int64_t, std::uint32_t> knownArticles;
    if (!index)
        knownArticles.reserve(docs.size());
    std::unordered_map<std::string_view, std::uint32_t> knownEntries;
    for (std::size_t at = 0; at < docs.size(); ++at) {
        // The subjects of the prefix table's documents lie far apart: the number that a document some
        // steps on keeps is asked for ahead of time, and some steps later what that number leads to.
        if (index) {
            constexpr std::size_t Memo = 16, Number = 8;
            if (at + Memo < docs.size() && docs[at + Memo]->SubjectMemo)
                __builtin_prefetch(docs[at + Memo]->SubjectMemo);
            if (at + Number < docs.size() && docs[at + Number]->SubjectMemo)
                if (const auto number = index->Remembered(*docs[at + Number]->SubjectMemo); number != None) {
                    index->Prefetch(number);
                    __builtin_prefetch(&byNumber[number]);
                }
        }
        const auto& doc = *docs[at];
        const auto text = doc.Key.Text();
        std::int64_t dokumentId = 0;
        bool isArticle = false;
        if (text.starts_with("a:"))
            if (const auto id = doc.Key.DokumentId()) {
                isArticle = true;
                dokumentId = *id;
            }
        std::uint32_t* known = nullptr;
        std::uint32_t number = None;
        if (isArticle) {
            // Comes before the subject is looked up: a version in the wrong language leaves no
            // mark, so the version that counts can still bring the article in when it is met
            // later.
            if (!LanguageCounts(doc, chain, rules))
                continue;
            if (index) {
                number = doc.SubjectMemo ? index->NumberOf(dokumentId, *doc.SubjectMemo)
                                         : index->NumberOf(dokumentId);
                if (number == None)
                    continue;
                known = &byNumber[number];
                // An article met before keeps its first verdict, be it a number or None, so kind
                // and books are judged once however many documents it has.
                if (*known != Unseen) {
                    subjectOf[at] = *known;
                    continue;
                }
                *known = None;
            } else {
                // Entered as None at first: if the checks below leave by continue, the article
                // stands as rejected without further work.
                const auto [found, added] = knownArticles.try_emplace(dokumentId, None);
                if (!added) {
                    subjectOf[at] = found->second;
                    continue;
                }
                known = &found->second;
            }
        } else if (doc.Key.IsEntry() && request.IncludeEntries) {
            // Entries have no language versions to choose from, so the key text alone decides
            // whether the subject is known.
            const auto [found, added] = knownEntries.try_emplace(text, None);
            if (!added) {
                subjectOf[at] = found->second;
                continue;
            }
            known = &found->second;
        } else {
            continue;
        }
        const std::shared_ptr<const WikiSearchSubject>* info = nullptr;
        // With the index, kinds have numbers as well, and one verdict per kind serves the subjects
        // that share it. The book filter depends on the single subject and is asked each time,
        // after the cheaper kind.
        if (number != None) {
            const auto kind = index->KindOf(number);
            if (kind == None)
                continue;
            auto& verdict = kindVerdicts[kind];
            if (!verdict)
                verdict = kindPasses(index->Kind(kind));
            if (!*verdict || !inBooks(doc.Key))
                continue;
            info = &index->Subject(number);
        } else {
            if (isArticle) {
                info = context.SubjectOf(dokumentId);
            } else {
                const auto found = context.EntrySubjects().find(text);
                if (found != context.EntrySubjects().end())
                    info = &found->second;
            }
            // The checks run in this order because the kind can be read only once a subject is
            // there; a document whose subject the context does not know is dropped.
            if (info == nullptr || !*info || !kindPasses((*info)->Kind) || !inBooks(doc.Key))
                continue;
        }
        *known = static_cast<std::uint32_t>(shared.size());
        subjectOf[at] = *known;
        // The three lists grow together. The position in them is the subject's number within this
        // search; the value put into numbers is its number in the library's index, or None without
        // one.
        shared.push_back(info);
        numbers.push_back(number);
        sizes.push_back(0);
    }

    // Counts first so that the list can be laid out in one go. With the subjects 0, 1, 0, None the
    // sizes are 2 and 1 and the starts 0 and 2, and the documents d0 to d3 end up as d0, d2, d1.
    for (const auto subject : subjectOf)
        if (subject != None)
            ++sizes[subject];
    Grouped grouped;
    grouped.Subjects.reserve(shared.size());
    std::vector<std::size_t> next(shared.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        next[i] = total;
        total += sizes[i];
    }
    // Gets its full size before spans are taken from it; growing later would move the memory under
    // them.
    grouped.Docs.resize(total);
    for (std::size_t at = 0; at < docs.size(); ++at)
        if (subjectOf[at] != None)
            grouped.Docs[next[subjectOf[at]]++] = docs[at].get();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        // The spans point into grouped.Docs. Moving the result keeps that memory, but a copy would
        // still have spans over the original's list.
        grouped.Subjects.push_back(
            Subject{shared[i], std::span<Doc* const>(grouped.Docs.data() + begin, sizes[i]), numbers[i]});
        begin += sizes[i];
    }
    if (index)
        grouped.Names = index->NamesFor(sharedRules);
    return grouped;
}

// Picks the name that fits the query best: the highest rank, then the shortest display text, then
// the first met. None when no name ranks above 0, even though the index reported a hit.
std::optional<WikiIndexSearch::NameMatch>
WikiIndexSearch::BestName(const WikiSearchRules::PreparedNames& names, const Doc& doc,
                          const WikiSearchQuery& nameQuery, const WikiSearchRules& rules) {
    // Static, because the match keeps pointers to the label and the language beyond this call.
    static const std::string KeywordLabel = "Suchbegriff";
    static const std::optional<std::string> NoValueLang;
    // The best candidate is only pointed at; the match is made once, at the end.
    struct Candidate {
        const WikiSearchName* Name = nullptr;
        std::int32_t Rank = 0;
        std::size_t Units = 0;
        WikiSearchFindingKind Kind = WikiSearchFindingKind::Name;
        const std::string* Label = nullptr;
        const std::optional<std::string>* ValueLang = nullptr;
    } best;
    std::shared_ptr<const WikiSearchName> bestKeyword;
    // Takes over the candidate if it is better and says so. After rank 3 with 12 units, a name of
    // rank 3 with 8 units wins, and one of rank 2 with 4 units does not. The length is counted
    // only when the rank has not decided already.
    const auto consider = [&](const WikiSearchName& name, WikiSearchFindingKind kind,
                              const std::string& label, const std::optional<std::string>& valueLang) {
        const auto rank = nameQuery.Rank(&name);
        if (rank <= 0 || (best.Name != nullptr && rank < best.Rank))
            return false;
        const auto units = Contracts::Names::Utf16Text::UnitsOfValidUtf8(name.Display());
        if (best.Name != nullptr && rank == best.Rank && units >= best.Units)
            return false;
        best = Candidate{&name, rank, units, kind, &label, &valueLang};
        return true;
    };
    for (const auto& prepared : names)
        consider(prepared.Name, prepared.Kind, prepared.Label, prepared.ValueLang);
    // An unset mark counts as yes, so the terms are read; only a clear no from the prefix table
    // spares it.
    if (doc.HasKeywords.value_or(true))
        for (const auto& term : doc.Stored->KeywordTerms()) {
            auto keyword = rules.Keyword(term);
            // The candidate points into the keyword, so the winner must be kept alive here.
            // Keywords come after the prepared names, so once one of them leads, only another
            // keyword can take its place and this pointer stays in step.
            if (consider(*keyword, WikiSearchFindingKind::Keyword, KeywordLabel, NoValueLang))
                bestKeyword = std::move(keyword);
        }
    if (best.Name == nullptr)
        return std::nullopt;
    return NameMatch{
        best.Rank, best.Kind, best.Label, best.ValueLang, best.Name, best.Units, std::move(bestKeyword)};
}

// Finds the ingredient reference that fits the query best. A reference may match by its own text
// or by a name of the article it leads to, and the better of the two ranks counts; texts that give
// no reference are passed over.
std::optional<WikiIndexSearch::IngredientMatch>
WikiIndexSearch::BestIngredient(const Doc& doc, const WikiSearchQuery& nameQuery,
                                const WikiSearchRules& rules, const IWikiSearchContext& context) {
    std::optional<IngredientMatch> best;
    for (const auto& text : doc.Stored->IngredientRefs()) {
        const auto ingredient = rules.Ingredient(text);
        if (!ingredient.Ref)
            continue;
        std::shared_ptr<const WikiSearchSubject> target;
        // The target stays null when the reference has no number or the context does not know it;
        // the rank then rests on the reference's own text.
        if (ingredient.Ref->DokumentId)
            if (const auto* found = context.SubjectOf(*ingredient.Ref->DokumentId))
                target = *found;
        auto rank = nameQuery.Rank(&ingredient.Name);
        if (target)
            for (const auto& value : *rules.Values(target))
                rank = std::max(rank, nameQuery.Rank(&value));
        // Strictly greater, so of equally good references the first stored one stays.
        if (rank > 0 && (!best || rank > best->Rank))
            best = IngredientMatch{rank, *ingredient.Ref, target};
    }
    return best;
}

// Gives each subject the first category that holds: names before ingredients before text, the
// latter two only if the whole scope is searched. A names or ingredients hit must be confirmed by
// ranking the actual names; if that fails, the subject goes on to the next category. The entries
// point at subjects and documents and stay valid only while the grouping lives.
std::vector<std::pair<std::vector<WikiIndexSearch::Entry>, WikiSearchCategory>>
WikiIndexSearch::Categorize(const Grouped& grouped, const WikiSearchQuery& nameQuery,
                            const WikiSearchRequest& request, const WikiSearchRules& rules, bool all,
                            const IWikiSearchContext& context, const SortDepth& depth) {
    std::vector<Entry> names, ingredients, texts;
    const auto& subjects = grouped.Subjects;
    // The names of a subject from the library's index, where the last search left them, or from the rules.
    const auto namesOf = [&](const Subject& subject) -> const WikiSearchRules::PreparedNames& {
        if (grouped.Names && subject.Number != WikiSearchSubjectIndex::None)
            return grouped.Names->Of(subject.Number, *subject.Shared, rules);
        return rules.NamesWhileAlive(*subject.Shared);
    };
    names.reserve(subjects.size());
    for (std::size_t at = 0; at < subjects.size(); ++at) {
        // A subject's names lie apart from the others': those of the subjects some steps on are asked
        // for ahead of time, one step of the way nearer with each subject.
        if (grouped.Names) {
            using Step = WikiSearchSubjectIndex::Names::Step;
            // At subject 0 the slot of subject 16 is asked for, the list of subject 12, the names
            // of subject 8 and the forms of subject 4. A subject thus passes through the four
            // steps before its turn, each step reading what the one before has fetched.
            constexpr std::pair<std::size_t, Step> Ahead[] = {
                {16, Step::Slot}, {12, Step::List}, {8, Step::Names}, {4, Step::Forms}};
            for (const auto& [distance, step] : Ahead)
                if (at + distance < subjects.size())
                    grouped.Names->Prefetch(subjects[at + distance].Number, step);
        }
        const auto& subject = subjects[at];
        // Most subjects have one document, which needs no copy and no order.
        std::vector<Doc*> ordered;
        if (subject.Docs.size() > 1) {
            const auto first = [&](const Doc& doc) {
                return doc.Key.Language() == rules.DefaultLanguage() || doc.Key.IsEntry();
            };
            ordered.assign(subject.Docs.begin(), subject.Docs.end());
            // Default language and book entries go first, the rest by key text, so which document
            // stands for a subject does not depend on the order in which the shelves delivered
            // them.
            std::ranges::stable_sort(ordered, [&](const auto& a, const auto& b) {
                const bool fa = first(*a), fb = first(*b);
                return fa != fb ? fa : a->Key.Text() < b->Key.Text();
            });
        }
        // The sorted list ends with this round; the entries therefore take the pointer to a
        // document and not the span.
        const auto docs = subject.Docs.size() > 1 ? std::span<Doc* const>(ordered) : subject.Docs;
        bool done = false;
        for (const auto& doc : docs) {
            if (!doc->NameScore)
                continue;
            // The first document in order whose names fit the query is taken, even if a later one
            // had a higher score.
            if (auto match = BestName(namesOf(subject), *doc, nameQuery, rules)) {
                names.push_back(
                    Entry{WikiSearchCategory::Names, &subject, doc, *doc->NameScore, std::move(match), {}});
                done = true;
                break;
            }
        }
        if (!all || done)
            continue;
        for (const auto& doc : docs) {
            if (!doc->IngredientScore)
                continue;
            if (auto match = BestIngredient(*doc, nameQuery, rules, context)) {
                ingredients.push_back(Entry{WikiSearchCategory::Ingredients,
                                            &subject,
                                            doc,
                                            *doc->IngredientScore,
                                            {},
                                            std::move(match)});
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // Text has no names to check, so the index's word suffices and the highest score decides;
        // at equal scores the earlier document stays.
        const Doc* best = nullptr;
        for (const auto* doc : docs)
            if (doc->TextScore && (!best || ScoreAbove(*doc->TextScore, *best->TextScore)))
                best = doc;
        if (best)
            texts.push_back(Entry{WikiSearchCategory::Text, &subject, best, *best->TextScore, {}, {}});
    }

    // The sort key of an entry's resolved title is made once, and only when two entries tie on
    // everything before it; only the front that is asked for is sorted, so a query with ten thousand
    // hits resolves few names.
    std::vector<std::optional<std::string>> sortKeys(names.size());
    const auto sortKey = [&](std::size_t i) -> const std::string& {
        if (!sortKeys[i])
            sortKeys[i] = Resolve(rules, names[i].Of->Info(), request).SortKey;
        return *sortKeys[i];
    };
    // Rank decides first, then the score, the shorter name, the title's sort key and the number.
    // The title comes this late because resolving it is the costly part.
    const auto nameOrder =
        SortedFront(names.size(), depth.Of(WikiSearchCategory::Names), [&](std::size_t ia, std::size_t ib) {
            const auto& a = names[ia];
            const auto& b = names[ib];
            if (a.Name->Rank != b.Name->Rank)
                return a.Name->Rank > b.Name->Rank ? -1 : 1;
            if (const int c = HigherScoreFirst(a.Score, b.Score))
                return c;
            if (const int c = Ascending(a.Name->Units, b.Name->Units))
                return c;
            if (const int c = sortKey(ia).compare(sortKey(ib)))
                return c;
            return Ascending(a.DokumentId(), b.DokumentId());
        });
    // Moves the entries only after the sort is complete: the cached sort keys and the positions in
    // the order both refer to where the entries stood before.
    InOrder(names, nameOrder, depth.Of(WikiSearchCategory::Names));

    std::vector<std::optional<std::string>> titleKeys(ingredients.size());
    // Uses the subject's plain title and not the resolved one, so no names have to be resolved for
    // this order.
    const auto titleKey = [&](std::size_t i) -> const std::string& {
        if (!titleKeys[i])
            titleKeys[i] =
                Contracts::Names::NameText::SortKey(ingredients[i].Of->Info().Title.value_or(""), "text");
        return *titleKeys[i];
    };
    const auto ingredientOrder = SortedFront(
        ingredients.size(), depth.Of(WikiSearchCategory::Ingredients), [&](std::size_t ia, std::size_t ib) {
            if (const int c = HigherScoreFirst(ingredients[ia].Score, ingredients[ib].Score))
                return c;
            if (const int c = titleKey(ia).compare(titleKey(ib)))
                return c;
            return Ascending(ingredients[ia].DokumentId(), ingredients[ib].DokumentId());
        });
    InOrder(ingredients, ingredientOrder, depth.Of(WikiSearchCategory::Ingredients));

    const auto textOrder =
        SortedFront(texts.size(), depth.Of(WikiSearchCategory::Text), [&](std::size_t ia, std::size_t ib) {
            if (const int c = HigherScoreFirst(texts[ia].Score, texts[ib].Score))
                return c;
            return Ascending(texts[ia].DokumentId(), texts[ib].DokumentId());
        });
    InOrder(texts, textOrder, depth.Of(WikiSearchCategory::Text));

    std::vector<std::pair<std::vector<Entry>, WikiSearchCategory>> result;
    // This sequence is also the order of the categories on a mixed page and in the list of keys.
    // Outside the full scope the other two are missing altogether, so the result has no counts for
    // them.
    result.emplace_back(std::move(names), WikiSearchCategory::Names);
    if (all) {
        result.emplace_back(std::move(ingredients), WikiSearchCategory::Ingredients);
        result.emplace_back(std::move(texts), WikiSearchCategory::Text);
    }
    return result;
}

// Turns the entries of one page into finished hits. Only here are titles resolved for display and
// article texts loaded, which keeps the costly work to what is shown.
std::vector<WikiSearchHit>
WikiIndexSearch::Hits(const std::vector<Entry>& page, const IWikiSearchContext& context,
                      const WikiSearchIndexQuery& indexQuery, const WikiSearchRequest& request,
                      const WikiSearchRules& rules, const WikiSearchQuery& nameQuery, std::stop_token stop) {
    if (page.empty())
        return {};
    // Collects the articles whose text is needed, so that they are fetched by one call. Only text
    // entries need them; hits by name or ingredient already carry what they show.
    std::vector<std::int64_t> ids;
    for (const auto& entry : page) {
        if (entry.Category != WikiSearchCategory::Text || !entry.Document->Key.Text().starts_with("a:") ||
            !entry.Of->Info().DokumentId)
            continue;
        if (std::ranges::find(ids, *entry.Of->Info().DokumentId) == ids.end())
            ids.push_back(*entry.Of->Info().DokumentId);
    }
    std::map<std::int64_t, Contracts::Dto::ArticleDto> articles;
    if (!ids.empty())
        articles = context.Articles(ids, stop);
    // Loading the articles may have taken a while, so a stop request is looked for again before
    // the texts are searched.
    Velmora::Core::ThrowIfStopRequested(stop);

    const auto matcher = WikiSearchMatcher::From(indexQuery);
    std::vector<WikiSearchHit> hits;
    for (const auto& entry : page) {
        const auto& info = entry.Of->Info();
        const auto& doc = *entry.Document;
        const auto resolved = Resolve(rules, info, request);
        auto paths = context.PathsOf(doc.Key);
        std::vector<WikiSearchFinding> findings;
        std::optional<std::string> snippet;
        switch (entry.Category) {
        case WikiSearchCategory::Names:
            findings.push_back(WikiSearchFinding{entry.Name->Kind, *entry.Name->Label, entry.Name->Display(),
                                                 *entry.Name->ValueLang});
            // A names hit may have been found by its ingredients as well. The category stays, and
            // the ingredient is added as a second finding.
            if (doc.IngredientScore)
                if (const auto match = BestIngredient(doc, nameQuery, rules, context))
                    findings.push_back(IngredientFinding(*match, rules, request));
            break;
        case WikiSearchCategory::Ingredients:
            findings.push_back(IngredientFinding(*entry.Ingredient, rules, request));
            break;
        case WikiSearchCategory::Text: {
            const auto language = doc.Key.Language().value_or(rules.DefaultLanguage());
            const bool isArticle = doc.Key.Text().starts_with("a:");
            bool found = false;
            if (isArticle && info.DokumentId) {
                if (const auto article = articles.find(*info.DokumentId); article != articles.end()) {
                    // Cuts the article into parts in the document's own language and draft state,
                    // so that the jump finds the passage in the version that the index matched.
                    const auto parts = WikiSearchDocumentFactory::TextParts(
                        article->second, language, rules.Catalog(), doc.Stored->IsDraft(), nullptr);
                    auto best = WikiSearchJump::BestPart(parts, matcher);
                    if (best.Found) {
                        found = true;
                        snippet = std::move(best.Snippet);
                        const auto& part = *best.Part;
                        switch (part.Kind) {
                        case WikiSearchTextPartKind::Caution:
                            findings.push_back(
                                {WikiSearchFindingKind::Caution, "Cave-Text", std::nullopt, std::nullopt});
                            break;
                        case WikiSearchTextPartKind::Recipe:
                            findings.push_back({WikiSearchFindingKind::Recipe,
                                                "Rezeptdaten › " + part.Heading.value_or(""), std::nullopt,
                                                std::nullopt});
                            break;
                        default:
                            findings.push_back(
                                {WikiSearchFindingKind::Text,
                                 part.Heading ? "Text › " + *part.Heading : std::string("Text"), std::nullopt,
                                 std::nullopt});
                        }
                    }
                }
            }
            // The fallback when the article could not be loaded or none of its parts matched; the
            // hit would otherwise have no reason to show. Book entries get theirs further down.
            if (!found && !doc.Key.IsEntry())
                findings.push_back({WikiSearchFindingKind::Text, "Text", std::nullopt, std::nullopt});
            if (isArticle && language != rules.DefaultLanguage())
                findings.push_back({WikiSearchFindingKind::Translation, "Übersetzung " + language,
                                    std::nullopt, std::nullopt});
            break;
        }
        }
        // A text hit has its finding already; for the other categories this tells that the words
        // occur in the text too.
        if (entry.Category != WikiSearchCategory::Text && doc.InText)
            findings.push_back({WikiSearchFindingKind::Text, "Text", std::nullopt, std::nullopt});
        // Reads the first path before the paths are moved into the hit below.
        if (doc.Key.IsEntry())
            findings.push_back({WikiSearchFindingKind::Entry, "Eintrag in Buch",
                                paths.empty() ? std::nullopt : std::optional<std::string>(paths.front().Text),
                                std::nullopt});

        WikiSearchHit hit;
        hit.Key = doc.Key;
        hit.ArticleId = info.ArticleId;
        hit.Category = entry.Category;
        hit.Title = resolved.Title;
        hit.Subtitle = resolved.Subtitle.value_or("");
        hit.KindLabel = rules.KindLabel(info.Kind).value_or("");
        hit.Findings = std::move(findings);
        hit.SnippetHtml = std::move(snippet);
        // Only the names category has a rank; the other hits carry 0.
        hit.NameRank = entry.Name ? entry.Name->Rank : 0;
        hit.Score = entry.Score;
        hit.Paths = std::move(paths);
        hit.TitleLang = "";
        hit.SubtitleLang = "";
        hits.push_back(std::move(hit));
    }
    return hits;
}

// Runs the whole search: parse, query the shelves, merge, group, categorize, cut the page. A
// failing shelf costs its own results and is named in the errors, while a stop request ends
// everything by OperationCanceled.
WikiSearchResult WikiIndexSearch::Search(const WikiSearchRequest& request, const IWikiSearchContext& context,
                                         std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const auto indexQuery = WikiSearchIndexQuery::Parse(request.Query.value_or(""));
    if (indexQuery.Groups().empty() && IsBlank(request.Query))
        return WikiSearchResult::Empty(std::nullopt);
    // Reached with text that is not blank but gives no group or is too short to count, so the user
    // is told what is missing.
    if (indexQuery.Groups().empty() || !indexQuery.CountsAsSearch())
        return WikiSearchResult::Empty(std::string(ShortQueryNotice));

    const auto rules = Rules(context);
    const bool all = request.Scope == WikiSearchScope::All;
    DocMap docs;
    // Owns the documents; the table only finds them, so this list must live as long as the table
    // and the entries.
    std::vector<std::shared_ptr<Doc>> order;
    std::vector<WikiSearchError> errors;
    bool capped = false;

    const auto sources = sources_ ? sources_() : std::vector<WikiSearchSource>{};
    // A shelf without its prefix table (found so at the start, until the background has made it) reads
    // and ranks every hit of a short prefix in its index: with several such shelves, the names queries
    // of all but the first of them start here on the pool, the first runs on this thread meanwhile, and
    // the loop below reads them in its order. Each is waited for before the search leaves, also when it
    // leaves by a failure.
    std::vector<std::future<std::vector<SearchResult>>> ahead(sources.size());
    // The tasks refer to indexQuery, so none may still run when it goes away. Being declared after
    // both the query and the futures, this guard is destroyed first and waits in time.
    struct WaitAhead {
        std::vector<std::future<std::vector<SearchResult>>>& Of;
        ~WaitAhead() {
            for (auto& query : Of)
                if (query.valid())
                    query.wait();
        }
    } waitAhead{ahead};
    // True until the first shelf without a table is met, which is thereby left to this thread.
    // std::exchange stands last in the condition, so shelves with a table do not use it up.
    bool firstWithout = true;
    if (!all)
        for (std::size_t at = 0; at < sources.size(); ++at)
            if (const auto& source = sources[at]; source.Engine &&
                                                  !(source.Prefixes && source.Prefixes->Current()) &&
                                                  !std::exchange(firstWithout, false))
                ahead[at] = Velmora::Core::ThreadPool::Shared().Submit(
                    [engine = source.Engine, &indexQuery, stop](std::stop_token) {
                        return Query(*engine, Fts::Names, indexQuery).Run(stop);
                    });
    for (const auto& source : sources) {
        if (!source.Engine)
            continue;
        std::vector<Fts> kinds{Fts::Names};
        if (all)
            kinds = {Fts::Names, Fts::Ingredients, Fts::Text, Fts::TextOnly};
        // One query's hits: from the index, or listed in the shelf's prefix table, which holds the
        // ranked hits of the names query for short prefixes as the index itself ranks them.
        struct Found {
            std::vector<SearchResult> Hits;
            /// A list of `Table` or ranked from its names; either way its documents are the table's.
            std::shared_ptr<const std::vector<WikiSearchPrefixTable::Listed>> Listed;
            std::shared_ptr<const WikiSearchPrefixTable> Table;
        };
        std::vector<std::future<Found>> running;
        // Holds the table by value, so the queries of a shelf all see the same one even if the
        // background replaces it meanwhile. The names query tries a ready list first, then a
        // ranking from the table's names, and goes to the index only if neither applies; the other
        // kinds ask the index at once.
        const auto run = [engine = source.Engine,
                          table = source.Prefixes ? source.Prefixes->Current() : nullptr, &indexQuery,
                          stop](Fts kind) {
            using Listed = std::vector<WikiSearchPrefixTable::Listed>;
            auto query = Query(*engine, kind, indexQuery);
            if (table && kind == Fts::Names) {
                if (const auto plan = query.CreatePlan())
                    if (const auto* listed = table->Find(plan->MatchExpression)) {
                        // The list lies inside the table, so the pointer shares the table's count
                        // instead of copying the list.
                        Velmora::Core::ThrowIfStopRequested(stop);
                        return Found{{}, std::shared_ptr<const Listed>(table, listed), table};
                    }
                // The cut into tokens has to follow the same separation of CJK characters as the
                // index, or the table would rank other words than the index finds.
                if (const auto groups = NameGroups(indexQuery, engine->CurrentSchema()->CjkSeparation))
                    if (auto ranked = table->Rank(*groups, MaxHits + 1, stop))
                        return Found{{}, std::make_shared<const Listed>(std::move(*ranked)), table};
            }
            return Found{query.Run(stop), nullptr, nullptr};
        };
        // The difference of the addresses is the shelf's position, which works because the loop
        // refers to the elements of the vector themselves.
        if (auto& started = ahead[static_cast<std::size_t>(&source - sources.data())]; started.valid()) {
            // Wrapped in a task although it runs at once: a failure then lands in the future, and
            // the loop below treats it like one from the pool.
            std::packaged_task<Found()> task([&] { return Found{started.get(), nullptr, nullptr}; });
            running.push_back(task.get_future());
            task();
        } else if (kinds.size() == 1) {
            // A single query gains nothing from the pool: it runs here and spares the hop to another thread.
            std::packaged_task<Found()> task([&] { return run(kinds.front()); });
            running.push_back(task.get_future());
            task();
        } else {
            for (const auto kind : kinds)
                running.push_back(Velmora::Core::ThreadPool::Shared().Submit(
                    [run, kind](std::stop_token) { return run(kind); }));
        }
        // Every query of the shelf ends before its results are read or the search moves on.
        std::vector<std::optional<Found>> results(kinds.size());
        // The first failure is remembered and the loop goes on, so that each future is waited for;
        // leaving early could let queries run on after the search.
        std::exception_ptr firstFailure;
        bool canceled = false;
        for (std::size_t i = 0; i < running.size(); ++i) {
            try {
                results[i] = running[i].get();
            } catch (const Velmora::Core::OperationCanceled&) {
                canceled = true;
                if (!firstFailure)
                    firstFailure = std::current_exception();
            } catch (...) {
                if (!firstFailure)
                    firstFailure = std::current_exception();
            }
        }
        // Only a stop that the caller asked for ends the search. A cancellation from elsewhere
        // counts as a failure of this shelf.
        if (canceled && stop.stop_requested())
            throw Velmora::Core::OperationCanceled();
        // One error per shelf, even if several of its queries failed. Those that succeeded still
        // have their results and are collected below.
        if (firstFailure) {
            std::string message;
            try {
                std::rethrow_exception(firstFailure);
            } catch (const std::exception& failure) {
                message = failure.what();
            } catch (...) {
                message = "Unbekannter Fehler";
            }
            errors.push_back(WikiSearchError{source.Name, std::move(message)});
        }
        if (order.empty()) {
            // Room for the first shelf's hits; the table grows by itself where the other shelves hold
            // other documents.
            std::size_t hits = 0;
            // Adds up the hits of the kinds, an upper bound, since a document found by several
            // kinds is counted more than once.
            for (const auto& found : results)
                if (found)
                    hits += found->Listed ? found->Listed->size() : found->Hits.size();
            docs.Reserve(std::min<std::size_t>(hits, MaxHits));
            order.reserve(std::min<std::size_t>(hits, MaxHits) * sources.size());
        }
        // The order of the conditions matters: Collect must also run for the text-only query,
        // whose marks are needed, but a cut list there does not raise the notice, because it
        // brings no score and only adds a finding.
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (results[i] &&
                (results[i]->Listed ? Collect(kinds[i], *results[i]->Listed, results[i]->Table, docs, order)
                                    : Collect(kinds[i], results[i]->Hits, docs, order)) &&
                kinds[i] != Fts::TextOnly)
                capped = true;
    }
    Velmora::Core::ThrowIfStopRequested(stop);

    // Must outlive the categories and the page, whose entries point at its subjects.
    const auto grouped = Subjects(order, request, rules, context);
    const auto nameQuery = WikiSearchQuery::Parse(indexQuery.Text());
    auto categories = Categorize(grouped, nameQuery, request, *rules, all, context, SortDepth::For(request));
    Velmora::Core::ThrowIfStopRequested(stop);

    const auto take = std::clamp(request.Take, 0, 200);
    std::vector<Entry> page;
    for (const auto& [entries, category] : categories) {
        if (request.Category && *request.Category != category)
            continue;
        // Skip applies only within a chosen category. On a mixed page each category gives its
        // first entries: with Take 12 and three full categories that makes 36, which a TotalTake
        // of 20 cuts to the 12 names and 8 ingredients.
        const auto skip = request.Category ? static_cast<std::size_t>(std::max(request.Skip, 0)) : 0U;
        // Copies the entries, since the counts and keys below still go through the full lists.
        for (std::size_t i = skip; i < entries.size() && i < skip + static_cast<std::size_t>(take); ++i)
            page.push_back(entries[i]);
    }
    if (!request.Category && request.TotalTake)
        page.resize(std::min(page.size(), static_cast<std::size_t>(std::max(*request.TotalTake, 0))));

    WikiSearchResult result;
    result.Hits = Hits(page, context, indexQuery, request, *rules, nameQuery, stop);
    // Counts the subjects of the whole category and not of the page, also for categories that the
    // request did not choose.
    for (const auto& [entries, category] : categories)
        result.Counts[category] = static_cast<std::int32_t>(entries.size());
    // Lists the keys of the found subjects' documents across the categories, regardless of page
    // and chosen category.
    if (request.WithKeys) {
        result.Keys.emplace();
        for (const auto& [entries, category] : categories)
            for (const auto& entry : entries)
                result.Keys->push_back(entry.Document->Key);
    }
    result.Errors = std::move(errors);
    // The hits up to the limit are shown all the same; the notice tells that both the list and the
    // counts may be short.
    if (capped)
        result.Notice = std::string(CappedNotice);
    return result;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
