/*
 * Prepares the names of wiki subjects for ranking, following the name systems and article kinds of
 * one catalog. Names() and Values() look in a per-subject cache first and, on a miss, build the
 * list outside its lock; Put then settles which result is kept. Ingredient() and Keyword() work
 * the same way with maps keyed by text, which are emptied when they grow too large. The catalog
 * and the lookup maps made from it are filled in the constructor and only read afterwards, so the
 * mutexes guard the caches alone.
 */
#include "WikiSearchRules.h"

#include <KAVIRON.Wiki.Contracts/Names/NameFields.h>
#include <KAVIRON.Wiki.Contracts/Names/NameKey.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationLanguages.h>
#include <algorithm>
#include <limits>

namespace KAVIRON::Wiki::Client::Core::Search {

namespace {

using Contracts::Names::NameFields;
using Contracts::Names::NameKey;
using Contracts::Names::WikiSearchName;
using Contracts::Translations::TranslationLanguages;

// Folds A to Z only: "NAME" equals "name", while bytes outside ASCII must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The first definition of a key wins, because try_emplace ignores later duplicates. Absent
// definitions and those with a missing or empty key are skipped.
template <typename Definition, typename Map>
void AddFirst(Map& map, const std::optional<std::vector<std::optional<Definition>>>& definitions) {
    if (!definitions)
        return;
    for (const auto& definition : *definitions)
        if (definition && definition->Key && !definition->Key->empty())
            map.try_emplace(*definition->Key, *definition);
}

} // namespace

// Two owners of which neither orders before the other share one control block. The test also works
// on an expired weak_ptr, without locking it.
template <typename T>
bool WikiSearchRules::SubjectCache<T>::Same(const std::weak_ptr<const WikiSearchSubject>& kept,
                                            const std::shared_ptr<const WikiSearchSubject>& subject) {
    return !kept.owner_before(subject) && !subject.owner_before(kept);
}

template <typename T>
std::shared_ptr<const T>
WikiSearchRules::SubjectCache<T>::Get(const std::shared_ptr<const WikiSearchSubject>& subject) const {
    std::scoped_lock lock(mutex_);
    const auto found = entries_.find(subject.get());
    return found == entries_.end() || !Same(found->second.Subject, subject) ? nullptr : found->second.Value;
}

// The bare pointer stays valid after the lock is released because the entry holds its own share of
// the value. The caller must keep `subject` alive meanwhile, since Put drops or overwrites entries
// whose subject is gone.
template <typename T>
const T*
WikiSearchRules::SubjectCache<T>::Peek(const std::shared_ptr<const WikiSearchSubject>& subject) const {
    std::scoped_lock lock(mutex_);
    const auto found = entries_.find(subject.get());
    return found == entries_.end() || !Same(found->second.Subject, subject) ? nullptr
                                                                            : found->second.Value.get();
}

// `value` goes in and out: on return it may point to another thread's result, so the caller must
// go on with it and not with a copy taken before.
template <typename T>
void WikiSearchRules::SubjectCache<T>::Put(const std::shared_ptr<const WikiSearchSubject>& subject,
                                           std::shared_ptr<const T>& value) {
    std::scoped_lock lock(mutex_);
    auto [at, added] = entries_.try_emplace(subject.get(), Entry{subject, value});
    if (!added && !Same(at->second.Subject, subject)) {
        // The entry of a subject that is gone, whose address the new one took.
        at->second = Entry{subject, value};
        added = true;
    }
    // Two threads may have prepared the same subject; the first stored result is the one both keep.
    value = at->second.Value;
    // Pruning walks the whole map, so the threshold moves with the number of survivors to keep it
    // rare. If 900 of 1024 entries are still alive, the next pruning comes at 1800; with 300 alive
    // it comes at 1024 again.
    if (added && entries_.size() >= pruneAt_) {
        std::erase_if(entries_, [](const auto& entry) { return entry.second.Subject.expired(); });
        pruneAt_ = std::max<std::size_t>(1024, entries_.size() * 2);
    }
}

// catalog_ is declared ahead of resolver_ and nameSearchText_, so it is filled before they are
// built from it. The moved-from parameter must not be used here.
WikiSearchRules::WikiSearchRules(Contracts::Settings::WikiCatalog catalog)
    : catalog_(std::move(catalog)), resolver_(catalog_), nameSearchText_(catalog_),
      defaultLanguage_(catalog_.DefaultLanguage.value_or("")) {
    AddFirst(systems_, catalog_.NameSystems);
    AddFirst(kinds_, catalog_.ArticleKinds);
}

// The pointer leads into systems_, which does not change after construction, so it is valid as
// long as these rules live.
const Contracts::Settings::NameSystemDefinition* WikiSearchRules::SystemOf(std::string_view system) const {
    const auto found = systems_.find(system);
    return found == systems_.end() ? nullptr : &found->second;
}

const Contracts::Settings::ArticleKindDefinition* WikiSearchRules::KindOf(std::string_view kind) const {
    const auto found = kinds_.find(kind);
    return found == kinds_.end() ? nullptr : &found->second;
}

// No kind gives no label, while a kind the catalog does not know is shown by its bare key.
std::optional<std::string> WikiSearchRules::KindLabel(const std::optional<std::string>& kind) const {
    if (!kind || kind->empty())
        return std::nullopt;
    const auto* definition = KindOf(*kind);
    if (definition == nullptr)
        return *kind;
    return NameFields::LabelOf(definition->Label ? &*definition->Label : nullptr, *kind, "de");
}

// Builds the text shown beside a finding. A key that cannot be parsed appears whole in the
// brackets, and a system missing from the catalog appears by its own key.
std::string WikiSearchRules::Label(std::string_view prefix, std::string_view nameKey) const {
    const auto parts = NameKey::TryParse(nameKey);
    if (!parts)
        return std::string(prefix) + " (" + std::string(nameKey) + ")";
    const auto* system = SystemOf(parts->System);
    const auto systemLabel =
        system == nullptr
            ? parts->System
            : NameFields::LabelOf(system->Label ? &*system->Label : nullptr, parts->System, "de");
    if (!parts->Language || *parts->Language == "*")
        return std::string(prefix) + " (" + systemLabel + ")";
    const auto language = TranslationLanguages::Name(&catalog_, *parts->Language);
    // A system labelled "Name" would only repeat itself, so with the language name "Deutsch" the
    // result is "Name (Deutsch)" and not "Name (Name, Deutsch)".
    if (EqualsIgnoringAsciiCase(systemLabel, "Name"))
        return std::string(prefix) + " (" + language + ")";
    return std::string(prefix) + " (" + systemLabel + ", " + language + ")";
}

// Names of an unknown system get the largest order and so sort behind the known ones.
std::int32_t WikiSearchRules::SystemOrder(std::string_view nameKey) const {
    const auto* system = SystemOf(NameKey::SystemOf(nameKey));
    return system == nullptr ? std::numeric_limits<std::int32_t>::max() : system->Order;
}

// The name system's own HTML language takes precedence over that of the key's language. The
// language "*" stands for no particular one and yields nothing.
std::optional<std::string> WikiSearchRules::HtmlLang(std::string_view nameKey) const {
    const auto parts = NameKey::TryParse(nameKey);
    if (!parts)
        return std::nullopt;
    if (const auto* system = SystemOf(parts->System);
        system != nullptr && system->HtmlLang && !system->HtmlLang->empty())
        return system->HtmlLang;
    if (parts->Language && !parts->Language->empty() && *parts->Language != "*") {
        const auto* language = TranslationLanguages::Find(&catalog_, *parts->Language);
        if (language != nullptr && language->HtmlLang && !language->HtmlLang->empty())
            return language->HtmlLang;
    }
    return std::nullopt;
}

std::string_view WikiSearchRules::NormalizationOf(std::string_view nameKey) const {
    const auto& normalizations = nameSearchText_.Normalizations();
    // Systems without an entry of their own are normalised as "text".
    const auto found = normalizations.find(NameKey::SystemOf(nameKey));
    return found == normalizations.end() ? std::string_view("text") : std::string_view(found->second);
}

// A missing value counts as empty, and a value that leaves no searchable form is dropped, so the
// list holds only names that can be matched.
void WikiSearchRules::Add(PreparedNames& names, const std::optional<std::string>& value, std::string_view key,
                          WikiSearchFindingKind kind, const std::string& label) const {
    auto name = WikiSearchName::Of(value.value_or(""), NormalizationOf(key));
    if (name.Forms().empty())
        return;
    names.push_back(WikiSearchPreparedName{std::move(name), kind, label, HtmlLang(key)});
}

std::vector<std::string> WikiSearchRules::KeysBySystemOrder(std::vector<std::string> keys) const {
    std::ranges::stable_sort(keys, [&](const std::string& a, const std::string& b) {
        const auto orderA = SystemOrder(a);
        const auto orderB = SystemOrder(b);
        // Equal orders fall back to comparing the keys, which makes the result independent of the
        // input order. Keys b (order 1), a (order 2) and c (order 1) come out as b, c, a.
        return orderA != orderB ? orderA < orderB : a < b;
    });
    return keys;
}

// The list runs from names through the title to the synonyms, and a title equal to a name is not
// filtered out.
WikiSearchRules::PreparedNames WikiSearchRules::PrepareNames(const WikiSearchSubject& subject) const {
    PreparedNames names;
    std::vector<std::string> valueKeys;
    for (const auto& [key, value] : subject.Names.Values)
        valueKeys.push_back(key);
    // Find can be dereferenced because the keys were just collected from the same set.
    for (const auto& key : KeysBySystemOrder(std::move(valueKeys)))
        Add(names, *subject.Names.Values.Find(key), key, WikiSearchFindingKind::Name, Label("Name", key));

    // The title belongs to no name system, so it is always normalised as "text" and carries no
    // HTML language, yet it counts as a name and not as a synonym.
    auto title = WikiSearchName::Of(subject.Title.value_or(""), "text");
    if (!title.Forms().empty())
        names.push_back(
            WikiSearchPreparedName{std::move(title), WikiSearchFindingKind::Name, "Titel", std::nullopt});

    std::vector<std::string> synonymKeys;
    for (const auto& [key, values] : subject.Names.Synonyms)
        synonymKeys.push_back(key);
    for (const auto& key : KeysBySystemOrder(std::move(synonymKeys))) {
        const auto& values = *subject.Names.Synonyms.Find(key);
        if (!values)
            continue;
        const auto label = Label("Weitere Namen", key);
        for (const auto& value : *values)
            Add(names, value, key, WikiSearchFindingKind::Synonym, label);
    }
    return names;
}

std::shared_ptr<const WikiSearchRules::PreparedNames>
WikiSearchRules::Names(const std::shared_ptr<const WikiSearchSubject>& subject) const {
    if (auto cached = names_.Get(subject))
        return cached;
    std::shared_ptr<const PreparedNames> made = std::make_shared<const PreparedNames>(PrepareNames(*subject));
    // Put may exchange `made` for a list another thread stored first, so all callers share one
    // list per subject.
    names_.Put(subject, made);
    return made;
}

const WikiSearchRules::PreparedNames&
WikiSearchRules::NamesWhileAlive(const std::shared_ptr<const WikiSearchSubject>& subject) const {
    // An entry leaves the cache only once its subject is gone, so the cached names outlive this call.
    if (const auto* cached = names_.Peek(subject))
        return *cached;
    // The temporary share ends with this statement; the cache entry made by Names keeps the list.
    return *Names(subject);
}

// Holds only the primary names, without title, synonyms or labels, in the order of the set and not
// by system order.
std::shared_ptr<const WikiSearchRules::NameValues>
WikiSearchRules::Values(const std::shared_ptr<const WikiSearchSubject>& subject) const {
    if (auto cached = values_.Get(subject))
        return cached;
    NameValues values;
    for (const auto& [key, value] : subject->Names.Values) {
        auto name = WikiSearchName::Of(value.value_or(""), NormalizationOf(key));
        if (!name.Forms().empty())
            values.push_back(std::move(name));
    }
    std::shared_ptr<const NameValues> made = std::make_shared<const NameValues>(std::move(values));
    values_.Put(subject, made);
    return made;
}

// Parsing runs between the two locks, so two threads may prepare the same text; each returns its
// own equal copy. A text that does not parse is cached too, with no Ref and a name made from empty
// text.
WikiSearchRules::IngredientName WikiSearchRules::Ingredient(const std::string& text) const {
    {
        std::scoped_lock lock(ingredientMutex_);
        if (const auto found = ingredients_.find(text); found != ingredients_.end())
            return found->second;
    }
    IngredientName made;
    made.Ref = WikiSearchIngredientRef::Parse(std::string_view(text));
    made.Name =
        WikiSearchName::Of(made.Ref ? std::string_view(made.Ref->Substance) : std::string_view(), "text");
    std::scoped_lock lock(ingredientMutex_);
    // The check comes before the insert: the map can reach 100,000 texts, and the next new one
    // empties it and is then stored alone. Results are copies, so clearing does not affect
    // callers.
    if (ingredients_.size() > MaxIngredients)
        ingredients_.clear();
    ingredients_.try_emplace(text, made);
    return made;
}

std::shared_ptr<const WikiSearchName> WikiSearchRules::Keyword(const std::string& term) const {
    {
        std::scoped_lock lock(keywordMutex_);
        if (const auto found = keywords_.find(term); found != keywords_.end())
            return found->second;
    }
    auto made = std::make_shared<const WikiSearchName>(WikiSearchName::Of(term, "text"));
    std::scoped_lock lock(keywordMutex_);
    if (keywords_.size() > MaxIngredients)
        keywords_.clear();
    // When another thread stored the term first, try_emplace returns that entry and `made` is
    // discarded. The shared pointer keeps the term usable after the map is cleared.
    return keywords_.try_emplace(term, std::move(made)).first->second;
}

// Can fall between calls, as a full cache is cleared at once.
std::size_t WikiSearchRules::CachedIngredients() const {
    std::scoped_lock lock(ingredientMutex_);
    return ingredients_.size();
}

} // namespace KAVIRON::Wiki::Client::Core::Search
