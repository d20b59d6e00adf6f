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
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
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

void Alternatives(SearchBuilder& builder, const std::vector<std::string>& alternatives) {
    bool first = true;
    for (const auto& alternative : alternatives) {
        if (!first)
            builder.Or();
        builder.Match(alternative);
        first = false;
    }
}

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

void AppendNames(SearchBuilder& builder, const WikiSearchIndexQuery& query) {
    AppendGroups(builder, query, [](SearchBuilder& b, const std::vector<std::string>& alternatives) {
        b.And([&](SearchBuilder& nested) { InNameColumns(nested, alternatives); });
    });
}

std::optional<std::set<std::string, std::less<>>>
FilterSet(const std::optional<std::vector<std::string>>& list) {
    if (!list || list->empty())
        return std::nullopt;
    return std::set<std::string, std::less<>>(list->begin(), list->end());
}

bool LanguageCounts(const WikiIndexSearch::Doc& doc, const std::vector<std::string>& chain,
                    const WikiSearchRules& rules) {
    auto language = doc.Key.Language();
    if (!language)
        language = doc.Stored->Language();
    const auto& defaultLanguage = rules.DefaultLanguage();
    const auto documentLanguage = language.value_or(defaultLanguage);
    if (doc.Stored->IsDraft())
        return false;
    std::set<std::string, std::less<>> available{defaultLanguage};
    for (const auto& entry : doc.Stored->Languages()) {
        const auto [key, draft] = WikiSearchLanguages::Parse(entry);
        if (!key.empty() && !draft)
            available.insert(key);
    }
    auto wanted = defaultLanguage;
    for (const auto& candidate : chain)
        if (available.contains(candidate)) {
            wanted = candidate;
            break;
        }
    return documentLanguage == wanted;
}

// Scores compare as floats with NaN the smallest.
bool ScoreAbove(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a > b;
}

bool SameScore(float a, float b) {
    return !ScoreAbove(a, b) && !ScoreAbove(b, a);
}

Contracts::Names::ResolvedName Resolve(const WikiSearchRules& rules, const WikiSearchSubject& subject,
                                       const WikiSearchRequest& request) {
    return rules.Resolver().Resolve(subject.Names, subject.Kind.value_or(""), request.Profile.value_or(""),
                                    WikiIndexSearch::TitleLanguage(request).value_or(""),
                                    subject.Title.value_or(""));
}

WikiSearchFinding IngredientFinding(const WikiIndexSearch::IngredientMatch& match,
                                    const WikiSearchRules& rules, const WikiSearchRequest& request) {
    return WikiSearchFinding{
        WikiSearchFindingKind::Ingredient, "als Inhaltsstoff",
        match.Target ? Resolve(rules, *match.Target, request).Title : match.Ref.Substance, std::nullopt};
}

} // namespace

std::int64_t WikiIndexSearch::Entry::DokumentId() const {
    return Of->Info->DokumentId.value_or(std::numeric_limits<std::int64_t>::max());
}

WikiIndexSearch::WikiIndexSearch(SourceList sources) : sources_(std::move(sources)) {}

std::optional<std::string> WikiIndexSearch::TitleLanguage(const WikiSearchRequest& request) {
    if (request.Language && !request.Language->empty() && *request.Language != "*")
        return request.Language;
    return std::nullopt;
}

std::shared_ptr<const WikiSearchRules> WikiIndexSearch::Rules(const IWikiSearchContext& context) const {
    const auto& catalog = context.Catalog();
    if (const auto cached = rules_.load(); cached && cached->Catalog == &catalog)
        return cached->Rules;
    auto made = std::make_shared<const CachedRules>(
        CachedRules{&catalog, std::make_shared<const WikiSearchRules>(catalog)});
    rules_.store(made);
    return made->Rules;
}

std::vector<SearchResult> WikiIndexSearch::Find(Velmora::Search::SearchEngine& engine, Fts kind,
                                                const WikiSearchIndexQuery& query, std::stop_token stop) {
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
    builder.Take(MaxHits + 1);
    return builder.Run(stop);
}

bool WikiIndexSearch::Collect(Fts kind, const std::vector<SearchResult>& hits, DocMap& docs,
                              std::vector<std::shared_ptr<Doc>>& order) {
    const auto count = std::min<std::size_t>(hits.size(), MaxHits);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& hit = hits[i];
        if (!hit.Key() || hit.Key()->empty())
            continue;
        auto found = docs.find(*hit.Key());
        if (found == docs.end()) {
            auto doc = std::make_shared<Doc>();
            doc->Key = WikiSearchKey{*hit.Key()};
            doc->Hit = std::make_shared<const SearchResult>(hit);
            doc->Stored = std::make_shared<const WikiSearchStored>(*doc->Hit);
            found = docs.emplace(*hit.Key(), doc).first;
            order.push_back(doc);
        }
        auto& doc = *found->second;
        const auto raise = [&](std::optional<float>& score) {
            score = std::max(score.value_or(0.0F), hit.Score());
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
            doc.InText = true;
            break;
        }
    }
    return hits.size() > static_cast<std::size_t>(MaxHits);
}

std::vector<WikiIndexSearch::Subject> WikiIndexSearch::Subjects(const std::vector<std::shared_ptr<Doc>>& docs,
                                                                const WikiSearchRequest& request,
                                                                const WikiSearchRules& rules,
                                                                const IWikiSearchContext& context) {
    const auto chain =
        Contracts::Translations::TranslationLanguages::Chain(rules.Catalog(), request.Language.value_or(""));
    const auto kinds = FilterSet(request.Kinds);
    const auto recipeTypes = FilterSet(request.RecipeTypes);
    const auto bookIds = FilterSet(request.BookIds);

    const auto passes = [&](const WikiSearchSubject& info, const WikiSearchKey& key) {
        const auto* kind = info.Kind ? rules.KindOf(*info.Kind) : nullptr;
        if (kinds && (!info.Kind || !kinds->contains(*info.Kind)))
            return false;
        if (recipeTypes &&
            (kind == nullptr || !kind->RecipeType || !recipeTypes->contains(*kind->RecipeType)))
            return false;
        if (!request.IncludeTerms && kind != nullptr && kind->IsTerm)
            return false;
        if (bookIds) {
            const auto paths = context.PathsOf(key);
            if (std::ranges::none_of(
                    paths, [&](const WikiSearchPath& path) { return bookIds->contains(path.BookId); }))
                return false;
        }
        return true;
    };

    std::vector<Subject> subjects;
    std::map<std::string, std::size_t, std::less<>> known;
    std::set<std::string, std::less<>> rejected;
    for (const auto& doc : docs) {
        std::string subjectKey;
        const auto text = doc->Key.Text();
        const bool isArticle = text.starts_with("a:") && doc->Key.DokumentId();
        if (isArticle) {
            if (!LanguageCounts(*doc, chain, rules))
                continue;
            subjectKey = "a:" + std::to_string(*doc->Key.DokumentId());
        } else if (doc->Key.IsEntry() && request.IncludeEntries) {
            subjectKey = std::string(text);
        } else {
            continue;
        }
        if (rejected.contains(subjectKey))
            continue;
        if (const auto found = known.find(subjectKey); found != known.end()) {
            subjects[found->second].Docs.push_back(doc);
            continue;
        }
        std::shared_ptr<const WikiSearchSubject> info;
        if (isArticle) {
            const auto found = context.Subjects().find(*doc->Key.DokumentId());
            if (found != context.Subjects().end())
                info = found->second;
        } else {
            const auto found = context.EntrySubjects().find(text);
            if (found != context.EntrySubjects().end())
                info = found->second;
        }
        if (!info || !passes(*info, doc->Key)) {
            rejected.insert(subjectKey);
            continue;
        }
        known.emplace(subjectKey, subjects.size());
        subjects.push_back(Subject{info, {doc}});
    }
    return subjects;
}

std::optional<WikiIndexSearch::NameMatch>
WikiIndexSearch::BestName(const std::shared_ptr<const WikiSearchSubject>& subject, const Doc& doc,
                          const WikiSearchQuery& nameQuery, const WikiSearchRules& rules) {
    std::optional<NameMatch> best;
    const auto consider = [&](const WikiSearchName& name, WikiSearchFindingKind kind,
                              const std::string& label, const std::optional<std::string>& valueLang) {
        const auto rank = nameQuery.Rank(&name);
        if (rank <= 0)
            return;
        if (!best || rank > best->Rank ||
            (rank == best->Rank && Contracts::Names::Utf16Text::UnitsOfValidUtf8(name.Display()) <
                                       Contracts::Names::Utf16Text::UnitsOfValidUtf8(best->Display)))
            best = NameMatch{rank, kind, label, valueLang, name.Display()};
    };
    for (const auto& prepared : *rules.Names(subject))
        consider(prepared.Name, prepared.Kind, prepared.Label, prepared.ValueLang);
    for (const auto& term : doc.Stored->KeywordTerms())
        consider(WikiSearchName::Of(term, "text"), WikiSearchFindingKind::Keyword, "Suchbegriff",
                 std::nullopt);
    return best;
}

std::optional<WikiIndexSearch::IngredientMatch>
WikiIndexSearch::BestIngredient(const Doc& doc, const WikiSearchQuery& nameQuery,
                                const WikiSearchRules& rules, const IWikiSearchContext& context) {
    std::optional<IngredientMatch> best;
    for (const auto& text : doc.Stored->IngredientRefs()) {
        const auto ingredient = rules.Ingredient(text);
        if (!ingredient.Ref)
            continue;
        std::shared_ptr<const WikiSearchSubject> target;
        if (ingredient.Ref->DokumentId) {
            const auto found = context.Subjects().find(*ingredient.Ref->DokumentId);
            if (found != context.Subjects().end())
                target = found->second;
        }
        auto rank = nameQuery.Rank(&ingredient.Name);
        if (target)
            for (const auto& value : *rules.Values(target))
                rank = std::max(rank, nameQuery.Rank(&value));
        if (rank > 0 && (!best || rank > best->Rank))
            best = IngredientMatch{rank, *ingredient.Ref, target};
    }
    return best;
}

std::vector<std::pair<std::vector<WikiIndexSearch::Entry>, WikiSearchCategory>>
WikiIndexSearch::Categorize(const std::vector<Subject>& subjects, const WikiSearchQuery& nameQuery,
                            const WikiSearchRequest& request, const WikiSearchRules& rules, bool all,
                            const IWikiSearchContext& context) {
    std::vector<Entry> names, ingredients, texts;
    for (const auto& subject : subjects) {
        auto docs = subject.Docs;
        const auto first = [&](const Doc& doc) {
            return doc.Key.Language() == rules.DefaultLanguage() || doc.Key.IsEntry();
        };
        std::ranges::stable_sort(docs, [&](const auto& a, const auto& b) {
            const bool fa = first(*a), fb = first(*b);
            return fa != fb ? fa : a->Key.Text() < b->Key.Text();
        });
        bool done = false;
        for (const auto& doc : docs) {
            if (!doc->NameScore)
                continue;
            if (auto match = BestName(subject.Info, *doc, nameQuery, rules)) {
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
        std::shared_ptr<Doc> best;
        for (const auto& doc : docs)
            if (doc->TextScore && (!best || ScoreAbove(*doc->TextScore, *best->TextScore)))
                best = doc;
        if (best)
            texts.push_back(Entry{WikiSearchCategory::Text, &subject, best, *best->TextScore, {}, {}});
    }

    // The sort key of the resolved title is made once per entry, not once per comparison.
    std::vector<std::string> sortKeys;
    sortKeys.reserve(names.size());
    for (auto& entry : names)
        sortKeys.push_back(Resolve(rules, *entry.Of->Info, request).SortKey);
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t ia, std::size_t ib) {
        const auto& a = names[ia];
        const auto& b = names[ib];
        if (a.Name->Rank != b.Name->Rank)
            return a.Name->Rank > b.Name->Rank;
        if (!SameScore(a.Score, b.Score))
            return ScoreAbove(a.Score, b.Score);
        const auto la = Contracts::Names::Utf16Text::UnitsOfValidUtf8(a.Name->Display);
        const auto lb = Contracts::Names::Utf16Text::UnitsOfValidUtf8(b.Name->Display);
        if (la != lb)
            return la < lb;
        if (sortKeys[ia] != sortKeys[ib])
            return sortKeys[ia] < sortKeys[ib];
        return a.DokumentId() < b.DokumentId();
    });
    std::vector<Entry> sortedNames;
    sortedNames.reserve(names.size());
    for (const auto i : order)
        sortedNames.push_back(std::move(names[i]));

    std::vector<std::pair<Entry, std::string>> keyedIngredients;
    for (auto& entry : ingredients) {
        auto key = Contracts::Names::NameText::SortKey(entry.Of->Info->Title.value_or(""), "text");
        keyedIngredients.emplace_back(std::move(entry), std::move(key));
    }
    std::ranges::stable_sort(keyedIngredients, [](const auto& a, const auto& b) {
        if (!SameScore(a.first.Score, b.first.Score))
            return ScoreAbove(a.first.Score, b.first.Score);
        if (a.second != b.second)
            return a.second < b.second;
        return a.first.DokumentId() < b.first.DokumentId();
    });
    ingredients.clear();
    for (auto& [entry, key] : keyedIngredients)
        ingredients.push_back(std::move(entry));

    std::ranges::stable_sort(texts, [](const Entry& a, const Entry& b) {
        if (!SameScore(a.Score, b.Score))
            return ScoreAbove(a.Score, b.Score);
        return a.DokumentId() < b.DokumentId();
    });

    std::vector<std::pair<std::vector<Entry>, WikiSearchCategory>> result;
    result.emplace_back(std::move(sortedNames), WikiSearchCategory::Names);
    if (all) {
        result.emplace_back(std::move(ingredients), WikiSearchCategory::Ingredients);
        result.emplace_back(std::move(texts), WikiSearchCategory::Text);
    }
    return result;
}

std::vector<WikiSearchHit>
WikiIndexSearch::Hits(const std::vector<Entry>& page, const IWikiSearchContext& context,
                      const WikiSearchIndexQuery& indexQuery, const WikiSearchRequest& request,
                      const WikiSearchRules& rules, const WikiSearchQuery& nameQuery, std::stop_token stop) {
    if (page.empty())
        return {};
    std::vector<std::int64_t> ids;
    for (const auto& entry : page) {
        if (entry.Category != WikiSearchCategory::Text || !entry.Document->Key.Text().starts_with("a:") ||
            !entry.Of->Info->DokumentId)
            continue;
        if (std::ranges::find(ids, *entry.Of->Info->DokumentId) == ids.end())
            ids.push_back(*entry.Of->Info->DokumentId);
    }
    std::map<std::int64_t, Contracts::Dto::ArticleDto> articles;
    if (!ids.empty())
        articles = context.Articles(ids, stop);
    Velmora::Core::ThrowIfStopRequested(stop);

    const auto matcher = WikiSearchMatcher::From(indexQuery);
    std::vector<WikiSearchHit> hits;
    for (const auto& entry : page) {
        const auto& info = *entry.Of->Info;
        const auto& doc = *entry.Document;
        const auto resolved = Resolve(rules, info, request);
        auto paths = context.PathsOf(doc.Key);
        std::vector<WikiSearchFinding> findings;
        std::optional<std::string> snippet;
        switch (entry.Category) {
        case WikiSearchCategory::Names:
            findings.push_back(WikiSearchFinding{entry.Name->Kind, entry.Name->Label, entry.Name->Display,
                                                 entry.Name->ValueLang});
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
            if (!found && !doc.Key.IsEntry())
                findings.push_back({WikiSearchFindingKind::Text, "Text", std::nullopt, std::nullopt});
            if (isArticle && language != rules.DefaultLanguage())
                findings.push_back({WikiSearchFindingKind::Translation, "Übersetzung " + language,
                                    std::nullopt, std::nullopt});
            break;
        }
        }
        if (entry.Category != WikiSearchCategory::Text && doc.InText)
            findings.push_back({WikiSearchFindingKind::Text, "Text", std::nullopt, std::nullopt});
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
        hit.NameRank = entry.Name ? entry.Name->Rank : 0;
        hit.Score = entry.Score;
        hit.Paths = std::move(paths);
        hit.TitleLang = "";
        hit.SubtitleLang = "";
        hits.push_back(std::move(hit));
    }
    return hits;
}

WikiSearchResult WikiIndexSearch::Search(const WikiSearchRequest& request, const IWikiSearchContext& context,
                                         std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const auto indexQuery = WikiSearchIndexQuery::Parse(request.Query.value_or(""));
    if (indexQuery.Groups().empty() && IsBlank(request.Query))
        return WikiSearchResult::Empty(std::nullopt);
    if (indexQuery.Groups().empty() || !indexQuery.CountsAsSearch())
        return WikiSearchResult::Empty(std::string(ShortQueryNotice));

    const auto rules = Rules(context);
    const bool all = request.Scope == WikiSearchScope::All;
    DocMap docs;
    std::vector<std::shared_ptr<Doc>> order;
    std::vector<WikiSearchError> errors;
    bool capped = false;

    for (const auto& source : sources_ ? sources_() : std::vector<WikiSearchSource>{}) {
        if (!source.Engine)
            continue;
        std::vector<Fts> kinds{Fts::Names};
        if (all)
            kinds = {Fts::Names, Fts::Ingredients, Fts::Text, Fts::TextOnly};
        std::vector<std::future<std::vector<SearchResult>>> running;
        for (const auto kind : kinds)
            running.push_back(Velmora::Core::ThreadPool::Shared().Submit(
                [engine = source.Engine, kind, &indexQuery, stop](std::stop_token) {
                    return Find(*engine, kind, indexQuery, stop);
                }));
        // Every query of the shelf ends before its results are read or the search moves on.
        std::vector<std::optional<std::vector<SearchResult>>> results(kinds.size());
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
        if (canceled && stop.stop_requested())
            throw Velmora::Core::OperationCanceled();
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
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (results[i] && Collect(kinds[i], *results[i], docs, order) && kinds[i] != Fts::TextOnly)
                capped = true;
    }
    Velmora::Core::ThrowIfStopRequested(stop);

    const auto subjects = Subjects(order, request, *rules, context);
    const auto nameQuery = WikiSearchQuery::Parse(indexQuery.Text());
    auto categories = Categorize(subjects, nameQuery, request, *rules, all, context);
    Velmora::Core::ThrowIfStopRequested(stop);

    const auto take = std::clamp(request.Take, 0, 200);
    std::vector<Entry> page;
    for (const auto& [entries, category] : categories) {
        if (request.Category && *request.Category != category)
            continue;
        const auto skip = request.Category ? static_cast<std::size_t>(std::max(request.Skip, 0)) : 0U;
        for (std::size_t i = skip; i < entries.size() && i < skip + static_cast<std::size_t>(take); ++i)
            page.push_back(entries[i]);
    }
    if (!request.Category && request.TotalTake)
        page.resize(std::min(page.size(), static_cast<std::size_t>(std::max(*request.TotalTake, 0))));

    WikiSearchResult result;
    result.Hits = Hits(page, context, indexQuery, request, *rules, nameQuery, stop);
    for (const auto& [entries, category] : categories)
        result.Counts[category] = static_cast<std::int32_t>(entries.size());
    if (request.WithKeys) {
        result.Keys.emplace();
        for (const auto& [entries, category] : categories)
            for (const auto& entry : entries)
                result.Keys->push_back(entry.Document->Key);
    }
    result.Errors = std::move(errors);
    if (capped)
        result.Notice = std::string(CappedNotice);
    return result;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
