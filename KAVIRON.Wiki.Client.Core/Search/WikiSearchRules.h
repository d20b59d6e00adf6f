#pragma once

#include "WikiSearchEnums.h"
#include "WikiSearchIngredientRef.h"
#include "WikiSearchSubject.h"

#include <KAVIRON.Wiki.Contracts/Names/NameResolver.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSearchText.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchName.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// One name of a subject made ready for ranking, with how a finding of it is shown.
struct WikiSearchPreparedName {
    Contracts::Names::WikiSearchName Name = Contracts::Names::WikiSearchName::Empty();
    WikiSearchFindingKind Kind = WikiSearchFindingKind::Name;
    std::string Label;
    std::optional<std::string> ValueLang;

    bool operator==(const WikiSearchPreparedName&) const = default;
};

/// What the library search knows of one catalog: name systems and article kinds, their German labels,
/// the order of name systems, and the names and ingredients of subjects prepared for ranking. One
/// object serves all concurrent searches over the same catalog.
class WikiSearchRules {
public:
    using PreparedNames = std::vector<WikiSearchPreparedName>;
    using NameValues = std::vector<Contracts::Names::WikiSearchName>;
    struct IngredientName {
        std::optional<WikiSearchIngredientRef> Ref;
        Contracts::Names::WikiSearchName Name = Contracts::Names::WikiSearchName::Empty();
    };

    /// The ingredient cache is emptied when it passes this many texts.
    static constexpr std::size_t MaxIngredients = 99'999;

    explicit WikiSearchRules(Contracts::Settings::WikiCatalog catalog);
    WikiSearchRules(const WikiSearchRules&) = delete;
    WikiSearchRules& operator=(const WikiSearchRules&) = delete;

    std::optional<std::string> KindLabel(const std::optional<std::string>& kind) const;
    std::string Label(std::string_view prefix, std::string_view nameKey) const;
    std::int32_t SystemOrder(std::string_view nameKey) const;
    std::optional<std::string> HtmlLang(std::string_view nameKey) const;

    PreparedNames PrepareNames(const WikiSearchSubject& subject) const;
    /// Cached per subject object for as long as that object lives.
    std::shared_ptr<const PreparedNames> Names(const std::shared_ptr<const WikiSearchSubject>& subject) const;
    /// The same without a share of its own, for a search that meets thousands of subjects: the names stay
    /// while `subject` and these rules live.
    const PreparedNames& NamesWhileAlive(const std::shared_ptr<const WikiSearchSubject>& subject) const;
    std::shared_ptr<const NameValues> Values(const std::shared_ptr<const WikiSearchSubject>& subject) const;
    IngredientName Ingredient(const std::string& text) const;
    /// A stored keyword term prepared for ranking (normalisation "text"), cached by its text like the
    /// ingredients, so that a search meets the same term of a thousand documents prepared once.
    std::shared_ptr<const Contracts::Names::WikiSearchName> Keyword(const std::string& term) const;

    const Contracts::Settings::WikiCatalog& Catalog() const { return catalog_; }
    const Contracts::Names::NameResolver& Resolver() const { return resolver_; }
    const std::string& DefaultLanguage() const { return defaultLanguage_; }
    const Contracts::Settings::ArticleKindDefinition* KindOf(std::string_view kind) const;
    std::size_t CachedIngredients() const;

private:
    template <typename T> class SubjectCache {
    public:
        std::shared_ptr<const T> Get(const std::shared_ptr<const WikiSearchSubject>& subject) const;
        /// The cached value without taking a share of it; null when there is none.
        const T* Peek(const std::shared_ptr<const WikiSearchSubject>& subject) const;
        void Put(const std::shared_ptr<const WikiSearchSubject>& subject, std::shared_ptr<const T>& value);

    private:
        struct Entry {
            // Keeps the subject's own control block: a new subject at the address of a gone one is
            // told apart by it and never meets the old entry.
            std::weak_ptr<const WikiSearchSubject> Subject;
            std::shared_ptr<const T> Value;
        };
        static bool Same(const std::weak_ptr<const WikiSearchSubject>& kept,
                         const std::shared_ptr<const WikiSearchSubject>& subject);

        mutable std::mutex mutex_;
        // By address, found in one step: a search looks up every subject it meets.
        std::unordered_map<const WikiSearchSubject*, Entry> entries_;
        std::size_t pruneAt_ = 1024;
    };

    const Contracts::Settings::NameSystemDefinition* SystemOf(std::string_view system) const;
    std::string_view NormalizationOf(std::string_view nameKey) const;
    void Add(PreparedNames& names, const std::optional<std::string>& value, std::string_view key,
             WikiSearchFindingKind kind, const std::string& label) const;
    std::vector<std::string> KeysBySystemOrder(std::vector<std::string> keys) const;

    Contracts::Settings::WikiCatalog catalog_;
    std::map<std::string, Contracts::Settings::NameSystemDefinition, std::less<>> systems_;
    std::map<std::string, Contracts::Settings::ArticleKindDefinition, std::less<>> kinds_;
    Contracts::Names::NameResolver resolver_;
    Contracts::Names::NameSearchText nameSearchText_;
    std::string defaultLanguage_;
    mutable SubjectCache<PreparedNames> names_;
    mutable SubjectCache<NameValues> values_;
    mutable std::mutex ingredientMutex_;
    mutable std::unordered_map<std::string, IngredientName> ingredients_;
    mutable std::mutex keywordMutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Contracts::Names::WikiSearchName>>
        keywords_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

template <>
struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchPreparedName> {
    using P = KAVIRON::Wiki::Client::Core::Search::WikiSearchPreparedName;
    static constexpr std::string_view Name = "WikiSearchPreparedName";
    static constexpr auto Members =
        std::tuple{Member("Name", &P::Name), Member("Kind", &P::Kind), Member("Label", &P::Label),
                   Member("ValueLang", &P::ValueLang)};
};
