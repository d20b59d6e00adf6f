/*
 * Turns an article's names into its title, subtitle, caption, sort key and recipe names by the
 * templates of a catalog. The constructor reads the catalog once into lookup tables and compiles
 * the templates of its active profiles, keeping parse errors as diagnostics. `Resolve` chooses a
 * profile, lines up its templates and those of its base profiles as stages, and searches them in
 * order for a text. Behind the stages, a rule generated from the name systems can still give a
 * title. These rules are cached on demand under a mutex; resolving changes no other state of the
 * resolver.
 */
#include "NameResolver.h"

#include "NameKey.h"
#include "NameNormalizations.h"
#include "NameText.h"

#include <KAVIRON.Wiki.Contracts/Settings/NameScopes.h>
#include <KAVIRON.Wiki.Contracts/Settings/SettingsStatus.h>
#include <algorithm>
#include <mutex>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

using Settings::SettingsStatus;

constexpr std::string_view NoName = "(ohne Namen)";

std::string_view TextOf(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : "";
}

template <typename T>
const std::vector<std::optional<T>>& ListOf(const std::optional<std::vector<std::optional<T>>>& list) {
    // Static because a reference is returned; a local empty list would be gone by then.
    static const std::vector<std::optional<T>> empty;
    return list ? *list : empty;
}

bool IsActive(const std::optional<std::string>& status) {
    return status == SettingsStatus::Active;
}

// The first template of the stages that renders a name.
std::string FirstRendered(const std::vector<const NameResolver::Templates*>& stages,
                          std::optional<NameTemplate> NameResolver::Templates::*purpose,
                          const INameValues& names, const NameRenderContext& context) {
    // A template that renders nothing is passed over like a missing one, so a later stage can
    // still supply the text.
    for (const auto* stage : stages)
        if (const auto& found = stage->*purpose)
            if (std::string text = found->Render(names, context); !text.empty())
                return text;
    return {};
}

// Subtitle and caption: a stage that hides the purpose ends the walk.
std::optional<std::string>
FirstUnlessSuppressed(const std::vector<const NameResolver::Templates*>& stages,
                      std::optional<NameTemplate> NameResolver::Templates::*purpose,
                      bool NameResolver::Templates::*suppressed, const INameValues& names,
                      const NameRenderContext& context) {
    for (const auto* stage : stages) {
        // Tested before the template, since a hiding stage has none. A stage that neither hides
        // nor defines the purpose hands on to the next one.
        if (stage->*suppressed)
            return std::nullopt;
        if (const auto& found = stage->*purpose)
            if (std::string text = found->Render(names, context); !text.empty())
                return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> NameResolver::CatalogValues::Get(std::string_view key) const {
    const auto system = resolver_.systems_.find(NameKey::SystemOf(key));
    if (system == resolver_.systems_.end())
        return std::nullopt;
    const bool hasLanguage = key.find(':') != std::string_view::npos;
    // The key's form must fit the system: where "lat" holds for all languages, "lat:de" gives
    // none, and where "name" is kept per language, "name" alone gives none.
    if (hasLanguage != system->second.PerLanguage)
        return std::nullopt;
    return names_.Get(key);
}

NameResolver::NameResolver(const Settings::WikiCatalog& catalog)
    : defaultProfile_(TextOf(catalog.DefaultProfile)), defaultLanguage_(TextOf(catalog.DefaultLanguage)) {
    // Of several languages with one key the first is kept; the same holds for name systems and
    // profiles below.
    for (const auto& language : ListOf(catalog.Languages))
        if (language && !TextOf(language->Key).empty())
            languages_.try_emplace(*language->Key, *language);

    // "*" is no kind of its own: it marks the templates for all kinds, and `StagesOf` would add
    // those twice if it were let in. Any status except deleted counts here, whereas systems and
    // profiles must be active.
    for (const auto& kind : ListOf(catalog.ArticleKinds))
        if (kind && !TextOf(kind->Key).empty() && *kind->Key != "*" &&
            SettingsStatus::Of(kind->Status) != SettingsStatus::Deleted)
            articleKinds_.insert(*kind->Key);

    for (const auto& system : ListOf(catalog.NameSystems)) {
        if (!system || !system->Key || !IsActive(system->Status) ||
            !Settings::NameScopes::IsKnown(system->Scope))
            continue;
        // The key has to be a plain system token without language, because `ComputeBuiltInRule`
        // writes it into a template text and adds the language part itself.
        const auto parts = NameKey::TryParse(*system->Key);
        if (!parts || parts->Language || systems_.contains(*system->Key))
            continue;
        SystemInfo info{*system->Key,
                        system->Scope == Settings::NameScopes::Language,
                        std::string(NameNormalizations::Of(TextOf(system->Normalization))),
                        system->Order,
                        {}};
        for (const auto& kind : ListOf(system->ArticleKinds))
            if (kind)
                info.ArticleKinds.insert(*kind);
        // `info` is moved from here, so the key is read from the catalog entry afterwards.
        systems_.emplace(info.Key, std::move(info));
        if (system->HiddenWithoutPinyin)
            hiddenSystems_.push_back(*system->Key);
    }

    for (const auto& profile : ListOf(catalog.Profiles))
        if (profile && !TextOf(profile->Key).empty() && IsActive(profile->Status) &&
            !profiles_.contains(*profile->Key))
            Compile(*profile);

    // The function holds `this`, so it may be called only while this resolver exists at the same
    // address. It is made once and shared by the sorting contexts of all calls.
    sortForm_ = NameValueTransform(
        [this](std::string_view system, std::string_view name) { return SortForm(system, name); });
}

void NameResolver::Compile(const Settings::DisplayProfile& definition) {
    // `BasedOn` is kept as a key and looked up during each walk, so a profile may name a base that
    // comes later in the catalog.
    Profile profile{*definition.Key, definition.Language, definition.BasedOn, {}};
    if (definition.Templates) {
        for (const auto& [kind, texts] : *definition.Templates) {
            if (kind.empty() || !texts)
                continue;
            Templates compiled;
            // An absent or empty text gives no template and no diagnostic. A text that does not
            // parse is recorded with profile, kind and field, and the remaining fields are still
            // compiled.
            const auto compile = [&](const std::optional<std::string>& text, std::string_view field) {
                std::optional<NameTemplate> result;
                if (!text || text->empty())
                    return result;
                std::optional<NameTemplateError> error;
                if (!NameTemplate::TryParse(*text, result, error))
                    diagnostics_.push_back({profile.Key, kind, std::string(field), *error});
                return result;
            };
            compiled.Title = compile(texts->Title, "Title");
            compiled.Subtitle = compile(texts->Subtitle, "Subtitle");
            compiled.Caption = compile(texts->Caption, "Caption");
            compiled.SortKey = compile(texts->SortKey, "SortKey");
            compiled.RecipeName = compile(texts->RecipeName, "RecipeName");
            compiled.RecipeNameWithoutPinyin =
                compile(texts->RecipeNameWithoutPinyin, "RecipeNameWithoutPinyin");
            // Absent and empty differ: an absent subtitle is inherited from the next stage, an
            // empty one hides it. The compiled template cannot show this, as there is none in
            // either case.
            compiled.SubtitleSuppressed = texts->Subtitle && texts->Subtitle->empty();
            compiled.CaptionSuppressed = texts->Caption && texts->Caption->empty();
            profile.Templates.Set(kind, std::move(compiled));
        }
    }
    profiles_.emplace(profile.Key, std::move(profile));
}

const NameResolver::Profile* NameResolver::FindProfile(std::string_view key) const {
    if (key.empty())
        return nullptr;
    const auto found = profiles_.find(key);
    return found == profiles_.end() ? nullptr : &found->second;
}

const NameResolver::Profile* NameResolver::ChooseProfile(std::string_view profile,
                                                         std::string_view language) const {
    // A named profile that is unknown or not active is no error; the search goes on with the
    // language.
    if (const Profile* named = FindProfile(profile))
        return named;
    // The default language steps in only for an empty one. A language that the catalog lacks leads
    // straight to the default profile, and the result is null if that is missing too.
    const std::string_view chosenLanguage = language.empty() ? std::string_view(defaultLanguage_) : language;
    if (const auto found = languages_.find(chosenLanguage); found != languages_.end())
        if (const Profile* ofLanguage = FindProfile(TextOf(found->second.DefaultProfile)))
            return ofLanguage;
    return FindProfile(defaultProfile_);
}

const NameResolver::Profile* NameResolver::BaseOf(const Profile& profile) const {
    if (const Profile* base = FindProfile(TextOf(profile.BasedOn)))
        return base;
    // Every other profile without a usable base rests on the default profile; stopping here keeps
    // the default from becoming its own base.
    if (profile.Key == defaultProfile_)
        return nullptr;
    return FindProfile(defaultProfile_);
}

NameResolver::Stages NameResolver::StagesOf(const Profile* profile, std::string_view kind) const {
    Stages stages;
    std::vector<std::string_view> visited;
    // For kind "herb" and a profile A based on B the order is A "herb", A "*", B "herb", B "*":
    // the nearer profile wins even with its general templates. An empty kind leaves just the "*"
    // entries.
    for (; profile != nullptr; profile = BaseOf(*profile)) {
        // A profile met again ends the walk, so that cycles of BasedOn end.
        if (std::find(visited.begin(), visited.end(), profile->Key) != visited.end())
            break;
        visited.push_back(profile->Key);
        if (!kind.empty())
            if (const auto* forKind = profile->Templates.Find(kind))
                stages.push_back(forKind);
        if (const auto* forAll = profile->Templates.Find("*"))
            stages.push_back(forAll);
    }
    return stages;
}

std::vector<std::string> NameResolver::FallbacksOf(std::string_view language) const {
    std::vector<std::string> fallbacks;
    const auto found = languages_.find(language);
    if (found == languages_.end())
        return fallbacks;
    // Only the language's own list is read; the fallbacks of a fallback are not followed.
    for (const auto& entry : ListOf(found->second.Fallback))
        if (entry)
            fallbacks.push_back(*entry);
    return fallbacks;
}

std::optional<NameTemplate> NameResolver::ComputeBuiltInRule(std::string_view kind) const {
    std::vector<const SystemInfo*> systems;
    // A system without kinds serves every article; one with kinds serves just those, and none of
    // them when `kind` is empty.
    for (const auto& [key, system] : systems_)
        if (system.ArticleKinds.empty() || (!kind.empty() && system.ArticleKinds.contains(kind)))
            systems.push_back(&system);
    if (systems.empty())
        return std::nullopt;
    std::stable_sort(systems.begin(), systems.end(), [](const SystemInfo* a, const SystemInfo* b) {
        // Equal orders are decided by key, so the rule is the same each time.
        return a->Order != b->Order ? a->Order < b->Order : a->Key < b->Key;
    });
    // With "lat" before a per-language "name" the text becomes "{lat|name:*}".
    std::string text = "{";
    for (const SystemInfo* system : systems) {
        if (text.size() > 1)
            text += '|';
        text += system->Key;
        if (system->PerLanguage)
            text += ":*";
    }
    text += '}';
    return NameTemplate::Parse(text);
}

const NameTemplate* NameResolver::BuiltInRule(std::string_view kind) const {
    {
        // Readers share the lock. An entry without template is a stored answer too, so a kind
        // without systems is not computed again.
        const std::shared_lock lock(rulesMutex_);
        if (const auto found = rules_.find(kind); found != rules_.end())
            return found->second ? &*found->second : nullptr;
    }
    // Built outside the lock; where two threads build the same rule, the first stored one is used by both.
    auto rule = ComputeBuiltInRule(kind);
    const std::unique_lock lock(rulesMutex_);
    // The pointer is used after the lock is released, which works because stored rules are neither
    // changed nor removed.
    const auto& stored = rules_.try_emplace(std::string(kind), std::move(rule)).first->second;
    return stored ? &*stored : nullptr;
}

std::string NameResolver::SortForm(std::string_view system, std::string_view name) const {
    const auto found = systems_.find(system);
    // A system unknown to the catalog is normalised as text.
    return NameText::SortKey(name, found == systems_.end() ? NameNormalizations::Text
                                                           : std::string_view(found->second.Normalization));
}

ResolvedName NameResolver::Resolve(const NameSet& names, std::string_view articleKind,
                                   std::string_view profileKey, std::string_view language,
                                   std::string_view title) const {
    const Profile* profile = ChooseProfile(profileKey, language);
    std::string chosenLanguage(language);
    // The profile was chosen by the language as passed; only now does an empty one take the
    // profile's language, or the default language if the profile has none.
    if (chosenLanguage.empty())
        chosenLanguage =
            profile && !TextOf(profile->Language).empty() ? *profile->Language : defaultLanguage_;
    // An unknown kind becomes the empty one and gets the general templates. This also bounds the
    // rule cache to one entry for each known kind and one for the empty kind.
    const std::string_view kind = articleKinds_.contains(articleKind) ? articleKind : std::string_view();
    const Stages stages = StagesOf(profile, kind);
    const NameTemplate* rule = BuiltInRule(kind);

    const CatalogValues values(*this, names);
    const NameRenderContext plain{chosenLanguage, FallbacksOf(chosenLanguage), std::nullopt, {}};

    // The title, and the template that gave it, for the sort text.
    const auto titleWith = [&](const NameRenderContext& context, const NameTemplate** source) {
        // `source` is set only together with a non-empty text, so it stays null when no template
        // gave a name.
        for (const auto* stage : stages)
            if (stage->Title)
                if (std::string text = stage->Title->Render(values, context); !text.empty()) {
                    *source = &*stage->Title;
                    return text;
                }
        if (rule)
            if (std::string text = rule->Render(values, context); !text.empty()) {
                *source = rule;
                return text;
            }
        return std::string();
    };

    ResolvedName result;
    const NameTemplate* titleTemplate = nullptr;
    const std::string fromNames = titleWith(plain, &titleTemplate);
    std::string fallback = NameText::Display(title);
    if (fallback.empty())
        fallback = NoName;
    result.Title = fromNames.empty() ? fallback : fromNames;
    result.TitleFromNames = !fromNames.empty();

    result.Subtitle =
        FirstUnlessSuppressed(stages, &Templates::Subtitle, &Templates::SubtitleSuppressed, values, plain);
    result.Caption =
        FirstUnlessSuppressed(stages, &Templates::Caption, &Templates::CaptionSuppressed, values, plain);
    if (result.Subtitle == result.Title)
        result.Subtitle.reset();
    // The caption is compared with the title as well, because a subtitle equal to the title has
    // just been removed: if all three are "A", only the title remains.
    if (result.Caption && (result.Caption == result.Title || result.Caption == result.Subtitle))
        result.Caption.reset();

    // The sort text comes from a `SortKey` template, else from the template that gave the title,
    // else from the title itself. In the first two cases each name is put into its system's sort
    // form before it enters the text.
    NameRenderContext sorting = plain;
    sorting.ValueTransform = sortForm_;
    std::string sortText = FirstRendered(stages, &Templates::SortKey, values, sorting);
    if (sortText.empty() && titleTemplate)
        sortText = titleTemplate->Render(values, sorting);
    // The finished text is normalised once more as a whole, which also covers the fixed parts of a
    // template and a title taken over unchanged.
    result.SortKey = NameText::SortKey(sortText.empty() ? result.Title : sortText, NameNormalizations::Text);

    result.RecipeName = FirstRendered(stages, &Templates::RecipeName, values, plain);
    if (result.RecipeName.empty())
        result.RecipeName = fromNames.empty() ? fallback : fromNames;

    NameRenderContext withoutPinyin = plain;
    // Key alternatives of these systems are skipped, so a template can move on to its next
    // alternative.
    withoutPinyin.SuppressedSystems = hiddenSystems_;
    // Both purposes are tried within one stage before the next: a `RecipeName` of the first stage
    // that still gives a text wins over a `RecipeNameWithoutPinyin` of the second.
    for (const auto* stage : stages) {
        if (stage->RecipeNameWithoutPinyin)
            result.RecipeNameWithoutPinyin = stage->RecipeNameWithoutPinyin->Render(values, withoutPinyin);
        if (result.RecipeNameWithoutPinyin.empty() && stage->RecipeName)
            result.RecipeNameWithoutPinyin = stage->RecipeName->Render(values, withoutPinyin);
        if (!result.RecipeNameWithoutPinyin.empty())
            break;
    }
    if (result.RecipeNameWithoutPinyin.empty()) {
        const NameTemplate* ignored = nullptr;
        // The title is rendered anew, since `result.Title` may hold a name of a hidden system. The
        // separate pointer leaves `titleTemplate` alone.
        result.RecipeNameWithoutPinyin = titleWith(withoutPinyin, &ignored);
    }
    if (result.RecipeNameWithoutPinyin.empty())
        result.RecipeNameWithoutPinyin = fallback;
    return result;
}

} // namespace KAVIRON::Wiki::Contracts::Names
