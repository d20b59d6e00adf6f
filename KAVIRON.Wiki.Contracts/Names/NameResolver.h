#pragma once

#include "INameValues.h"
#include "NameSet.h"
#include "NameTemplate.h"
#include "NameTemplateError.h"
#include "ResolvedName.h"

#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// Gives every article its title, subtitle, caption, sort key and prescription names from its names,
/// following the display profiles of one catalog. Built once per catalog snapshot and then called from
/// any number of threads; the only state that changes is the cache of built-in rules, one per article
/// kind met. Templates that do not parse are left out and reported in `Diagnostics`.
class NameResolver {
public:
    /// A name system that templates may read.
    struct SystemInfo {
        std::string Key;
        /// The system keeps its names per language (scope "language").
        bool PerLanguage = false;
        std::string Normalization;
        std::int32_t Order = 0;
        std::set<std::string, std::less<>> ArticleKinds;

        bool operator==(const SystemInfo&) const = default;
    };

    /// The six templates of one article kind in one profile. A purpose whose text is the empty text
    /// hides that purpose for the profiles behind it (the two flags); an absent text does not.
    struct Templates {
        std::optional<NameTemplate> Title;
        std::optional<NameTemplate> Subtitle;
        std::optional<NameTemplate> Caption;
        std::optional<NameTemplate> SortKey;
        std::optional<NameTemplate> RecipeName;
        std::optional<NameTemplate> RecipeNameWithoutPinyin;
        bool SubtitleSuppressed = false;
        bool CaptionSuppressed = false;

        bool operator==(const Templates&) const = default;
    };

    /// A compiled display profile; "*" in `Templates` stands for every kind.
    struct Profile {
        std::string Key;
        std::optional<std::string> Language;
        std::optional<std::string> BasedOn;
        TextMap<NameResolver::Templates> Templates;

        bool operator==(const Profile&) const = default;
    };

    /// One article's names as templates read them: only keys of usable systems answer, and only with
    /// a language part where the system keeps names per language ("name:de", never "name" or "lat:de").
    class CatalogValues final : public INameValues {
    public:
        CatalogValues(const NameResolver& resolver, const NameSet& names)
            : resolver_(resolver), names_(names) {}
        std::optional<std::string> Get(std::string_view key) const override;

    private:
        const NameResolver& resolver_;
        const NameSet& names_;
    };

    explicit NameResolver(const Settings::WikiCatalog& catalog);
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    /// Kind, profile and language may be empty; keys the catalog does not hold lead to the fallbacks,
    /// never to an error. `title` is the article's own title, shown where no name gives one.
    ResolvedName Resolve(const NameSet& names, std::string_view articleKind, std::string_view profile,
                         std::string_view language, std::string_view title) const;

    /// The templates that did not parse, in the order met.
    const std::vector<NameTemplateDiagnostic>& Diagnostics() const { return diagnostics_; }

    /// The value transform of sort texts: the name's sort key by its system's normalisation, or by
    /// "text" for a system the resolver does not know.
    std::string SortForm(std::string_view system, std::string_view name) const;

private:
    using Stages = std::vector<const NameResolver::Templates*>;

    const Profile* FindProfile(std::string_view key) const;
    const Profile* ChooseProfile(std::string_view profile, std::string_view language) const;
    const Profile* BaseOf(const Profile& profile) const;
    Stages StagesOf(const Profile* profile, std::string_view kind) const;
    std::vector<std::string> FallbacksOf(std::string_view language) const;
    const NameTemplate* BuiltInRule(std::string_view kind) const;
    std::optional<NameTemplate> ComputeBuiltInRule(std::string_view kind) const;
    void Compile(const Settings::DisplayProfile& profile);

    std::string defaultProfile_;
    std::string defaultLanguage_;
    std::map<std::string, Settings::LanguageDefinition, std::less<>> languages_;
    std::set<std::string, std::less<>> articleKinds_;
    std::map<std::string, SystemInfo, std::less<>> systems_;
    std::vector<std::string> hiddenSystems_;
    std::map<std::string, Profile, std::less<>> profiles_;
    std::vector<NameTemplateDiagnostic> diagnostics_;
    NameValueTransform sortForm_;

    // Article kind ("" for none) → built-in rule; entries are added, never changed or removed, so a
    // reference into the map stays valid.
    mutable std::shared_mutex rulesMutex_;
    mutable std::map<std::string, std::optional<NameTemplate>, std::less<>> rules_;
};

} // namespace KAVIRON::Wiki::Contracts::Names
