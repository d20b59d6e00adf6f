/*
 * Checks how NameResolver turns the stored names of an article into title, subtitle, caption, sort
 * key and prescription names. Small helpers build name sets, profiles and catalogs; each test
 * finishes its catalog first and then constructs the resolver from it. The expected results follow
 * a chain: templates of the chosen profile, then those of the profile behind it, then the built-in
 * rule over the name systems, and last the article's own title or a fixed text. One test shares a
 * resolver between eight threads, and the last one covers the normalisation table of
 * NameSearchText.
 */
#include "NamesTestPrinting.h"

#include <KAVIRON.Wiki.Contracts/Names/NameResolver.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSearchText.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Names = KAVIRON::Wiki::Contracts::Names;
namespace Settings = KAVIRON::Wiki::Contracts::Settings;
using Names::NameResolver;
using Names::ResolvedName;
using Settings::WikiCatalog;

namespace {

using Texts = std::vector<std::optional<std::string>>;

// Keys are stored as given and not validated here, which lets a test store forms the catalog does
// not admit, such as "lat:de". An empty list gives an article without names.
Names::NameSet NamesOf(std::initializer_list<std::pair<const char*, const char*>> values) {
    Names::NameSet names;
    for (const auto& [key, value] : values)
        names.Values.Set(key, std::string(value));
    return names;
}

const Names::NameSet& Angelica() {
    // Built on the first call and then shared by the tests, so it is handed out as const.
    static const Names::NameSet names = NamesOf({{"lat", "Radix Angelicae sinensis"},
                                                 {"pinyin", "Dāng Guī"},
                                                 {"hanzi", "当归"},
                                                 {"name:de", "Chinesische Engelwurz"},
                                                 {"name:en", "Chinese Angelica"}});
    return names;
}

// The order decides which system the built-in rule reads first. With scope "global" a name is
// stored under the key alone, with "language" under key:language.
Settings::NameSystemDefinition System(std::string key, std::int32_t order, std::string scope = "global") {
    Settings::NameSystemDefinition system;
    system.Key = std::move(key);
    system.Order = order;
    system.Scope = std::move(scope);
    return system;
}

// An absent text means that the search goes on to the next stage. An empty text counts as given
// and ends the search, as the subtitle test below shows.
Settings::NameTemplates Title(std::optional<std::string> title,
                              std::optional<std::string> subtitle = std::nullopt) {
    Settings::NameTemplates templates;
    templates.Title = std::move(title);
    templates.Subtitle = std::move(subtitle);
    return templates;
}

// Templates are filed by article kind, with "*" standing for any kind. The optional last argument
// is the key of the profile to ask next.
Settings::DisplayProfile
Profile(std::string key, std::initializer_list<std::pair<const char*, Settings::NameTemplates>> templates,
        std::optional<std::string> basedOn = std::nullopt) {
    Settings::DisplayProfile profile;
    profile.Key = std::move(key);
    profile.BasedOn = std::move(basedOn);
    for (const auto& [kind, entry] : templates)
        profile.Templates->Set(kind, entry);
    return profile;
}

// The status matters for lookup: templates filed under an archived kind still apply, those under a
// deleted kind do not.
Settings::ArticleKindDefinition Kind(std::string key, std::string status = "active") {
    Settings::ArticleKindDefinition kind;
    kind.Key = std::move(key);
    kind.Status = std::move(status);
    return kind;
}

// Systems "name" (per language), "lat" and "pinyin"; kind "Arzneien"; default profile "standard" with
// the given profiles.
WikiCatalog SmallCatalog(std::vector<Settings::DisplayProfile> profiles) {
    // The default profile is not set here. It is "standard" from the start, so tests name their
    // fallback profile exactly that.
    WikiCatalog catalog;
    catalog.NameSystems->emplace_back(System("name", 1, "language"));
    catalog.NameSystems->emplace_back(System("lat", 2));
    catalog.NameSystems->emplace_back(System("pinyin", 3));
    catalog.ArticleKinds->emplace_back(Kind("Arzneien"));
    // German gets no default profile, so asking for "de" leads to the default profile of the
    // catalog.
    Settings::LanguageDefinition german;
    german.Key = "de";
    catalog.Languages->emplace_back(german);
    for (auto& profile : profiles)
        catalog.Profiles->emplace_back(std::move(profile));
    return catalog;
}

std::string TitleOf(const NameResolver& resolver, const Names::NameSet& names, std::string_view kind,
                    std::string_view profile = "", std::string_view language = "") {
    // Empty profile and language leave the choice to the catalog. The last argument is the
    // article's own title; being empty, it cannot hide that the templates gave nothing.
    return resolver.Resolve(names, kind, profile, language, "").Title;
}

} // namespace

TEST(NameResolver, BuiltInCatalogGivesTitleSubtitleCaptionSortKeyAndPrescriptionNames) {
    const NameResolver resolver(Settings::WikiCatalogDefaults::Create());
    // No diagnostics means that the templates of the built-in catalog could all be parsed.
    EXPECT_TRUE(resolver.Diagnostics().empty());
    // In the sort key the tone marks are gone and everything is lower case; the pinyin part also
    // loses its space, while the Latin words keep theirs. The two prescription names at the end
    // differ by the bracketed pinyin.
    const ResolvedName expected{"Radix Angelicae sinensis (Dāng Guī)",
                                true,
                                "当归",
                                "Dāng Guī",
                                "radix angelicae sinensis (danggui)",
                                "Radix Angelicae sinensis (Dāng Guī)",
                                "Radix Angelicae sinensis"};
    // The title "Titel" is passed in but must not appear, because the stored names already give
    // one. The second Resolve runs only to print a failure.
    EXPECT_EQ(resolver.Resolve(Angelica(), "Arzneien", "", "", "Titel"), expected)
        << Velmora::Core::ToPrintable(resolver.Resolve(Angelica(), "Arzneien", "", "", "Titel"));

    // Chinese picks its own profile; the star key reads Chinese, then English.
    const auto chinese = resolver.Resolve(Angelica(), "Arzneien", "unbekannt", "zh", "");
    // No profile has the key "unbekannt", so the language gets to choose.
    EXPECT_EQ(chinese.Title, "当归");
    EXPECT_EQ(chinese.Subtitle, "Dāng Guī");

    // A profile of the catalog, chosen by key, and its fallback to the standard profile.
    const auto pinyin = resolver.Resolve(Angelica(), "Rezepturen", "pinyin", "", "");
    EXPECT_EQ(pinyin.Title, "Dāng Guī");
    EXPECT_EQ(pinyin.SortKey, "danggui");
    EXPECT_EQ(pinyin.Subtitle, "Chinese Angelica") << "language py falls back to en";
    // The title is pinyin alone here, yet this name still comes from the Latin one.
    EXPECT_EQ(pinyin.RecipeNameWithoutPinyin, "Radix Angelicae sinensis");
}

TEST(NameResolver, BuiltInRuleListsTheSystemsOfTheKindInOrder) {
    auto catalog = Settings::WikiCatalogDefaults::Create();
    // Without profiles there are no templates left, so each title below comes from the built-in
    // rule. The list must be cleared before the resolver is built.
    catalog.Profiles->clear();
    const NameResolver resolver(catalog);
    // Arzneien: name:*, lat, pinyin, hanzi, lat_pharm; another kind lacks lat_pharm.
    const auto pharm = NamesOf({{"lat_pharm", "Angelicae sinensis radix"}, {"hanzi", "当归"}});
    // hanzi stands before lat_pharm in the rule, so it wins although the set lists it second.
    EXPECT_EQ(TitleOf(resolver, pharm, "Arzneien"), "当归");
    EXPECT_EQ(TitleOf(resolver, NamesOf({{"lat_pharm", "Angelicae sinensis radix"}}), "Arzneien"),
              "Angelicae sinensis radix");
    // lat_pharm does not belong to this kind, so the only stored name is ignored and the article's
    // own title "T" is used.
    EXPECT_EQ(
        resolver.Resolve(NamesOf({{"lat_pharm", "Angelicae sinensis radix"}}), "Rezepturen", "", "", "T")
            .Title,
        "T");
    EXPECT_EQ(TitleOf(resolver, NamesOf({{"lat", "Radix"}, {"pinyin", "Dang Gui"}}), "Rezepturen"), "Radix");
    // An empty kind gets a rule as well. No language was asked for, and name:* still finds the
    // German name, ahead of lat.
    EXPECT_EQ(TitleOf(resolver, NamesOf({{"lat", "Radix"}, {"name:de", "Engelwurz"}}), ""), "Engelwurz");
}

TEST(NameResolver, AnArticleWithoutNamesGetsTheFallbackTitle) {
    const NameResolver resolver(Settings::WikiCatalogDefaults::Create());
    // The sort key loses the opening bracket but keeps the closing one. The flag is false here and
    // true in the test with stored names above.
    const ResolvedName none{"(ohne Namen)", false,          std::nullopt,  std::nullopt,
                            "ohne namen)",  "(ohne Namen)", "(ohne Namen)"};
    EXPECT_EQ(resolver.Resolve(NamesOf({}), "Arzneien", "", "", ""), none);
    // The article's own title is trimmed and runs of spaces become one, before the fixed text is
    // considered.
    EXPECT_EQ(resolver.Resolve(NamesOf({}), "", "", "", "  Eigener   Titel ").Title, "Eigener Titel");
}

TEST(NameResolver, NamesOfHiddenSystemsStayOutOfThePrescriptionNameWithoutPinyin) {
    const NameResolver resolver(Settings::WikiCatalogDefaults::Create());
    const auto result = resolver.Resolve(NamesOf({{"pinyin", "Dang Gui"}}), "Arzneien", "", "", "Artikel 7");
    // The Latin part is missing, so only the bracketed pinyin of the template remains.
    EXPECT_EQ(result.Title, "(Dang Gui)");
    EXPECT_EQ(result.RecipeName, "(Dang Gui)");
    // With pinyin hidden nothing is left of the template, so the article's own title steps in and
    // not "(ohne Namen)".
    EXPECT_EQ(result.RecipeNameWithoutPinyin, "Artikel 7");
}

// Profiles "a" and "b" name each other as base. The search must end there and go on to the
// built-in rule, not to "standard": that would give Radix, while the rule gives Engelwurz.
TEST(NameResolver, ProfilesStandBehindEachOtherAndCyclesEnd) {
    // The default profile has templates only under "*"; "pinyin" has its own for the kind and for "*".
    const NameResolver resolver(SmallCatalog({
        Profile("standard", {{"*", Title("{lat}", "{name:*}")}}),
        Profile("pinyin", {{"Arzneien", Title("{hanzi}")}, {"*", Title("{pinyin}")}}),
        Profile("a", {{"*", Title("{hanzi}")}}, "b"),
        Profile("b", {{"*", Title("{hanzi}")}}, "a"),
    }));
    const auto all = NamesOf({{"lat", "Radix"}, {"pinyin", "Dang Gui"}, {"name:de", "Engelwurz"}});
    // The entry for the kind asks for hanzi and gives nothing, so the "*" entry of the same
    // profile is tried before the default profile.
    EXPECT_EQ(TitleOf(resolver, all, "Arzneien", "pinyin"), "Dang Gui");
    // Neither entry of "pinyin" finds a name here, so {lat} of the default profile answers.
    EXPECT_EQ(TitleOf(resolver, NamesOf({{"lat", "Radix"}}), "Arzneien", "pinyin"), "Radix");
    // Each field is searched on its own. The title comes from "pinyin", but that profile has no
    // subtitle, so {name:*} of "standard" fills it.
    EXPECT_EQ(resolver.Resolve(all, "Arzneien", "pinyin", "de", "").Subtitle, "Engelwurz");
    // hanzi is no system of this catalog, so both profiles of the cycle give nothing and the rule stands.
    EXPECT_EQ(TitleOf(resolver, all, "Arzneien", "a"), "Engelwurz");
}

TEST(NameResolver, StatusesAndUnknownKeysLeadToTheFallbacks) {
    auto catalog = SmallCatalog({
        Profile("standard", {{"*", Title("{lat}")}}),
        Profile("aktiv", {{"*", Title("{pinyin}")}}),
        Profile("nur-eigene", {{"Arzneien", Title("{pinyin}")}}),
    });
    // Index 1 is the profile "aktiv". Status texts are compared with their case, so this one no
    // longer counts as active.
    catalog.Profiles->at(1)->Status = "Active";
    // Order 0 would put "alt" and "regional" before the other systems if they counted, so a
    // mistake would not go unnoticed.
    catalog.NameSystems->emplace_back(System("alt", 0));
    // back() is the system just added, so each change must directly follow its emplace_back.
    catalog.NameSystems->back()->Status = "archived";
    catalog.NameSystems->emplace_back(System("regional", 0));
    // This scope is neither "global" nor "language", and names of such a system are not offered.
    catalog.NameSystems->back()->Scope = "region";
    catalog.ArticleKinds->emplace_back(Kind("Archiviert", "archived"));
    catalog.ArticleKinds->emplace_back(Kind("Geloescht", "deleted"));
    catalog.Profiles->emplace_back(
        Profile("archiv", {{"Archiviert", Title("{pinyin}")}, {"Geloescht", Title("{pinyin}")}}));
    const NameResolver resolver(catalog);

    const auto names =
        NamesOf({{"lat", "Radix"}, {"pinyin", "Dang Gui"}, {"alt", "Alt"}, {"regional", "Reg"}});
    EXPECT_EQ(TitleOf(resolver, names, "Arzneien", "aktiv"), "Radix") << "\"Active\" is not active";
    EXPECT_EQ(TitleOf(resolver, names, "Archiviert", "archiv"), "Dang Gui") << "archived kinds are known";
    EXPECT_EQ(TitleOf(resolver, names, "Geloescht", "archiv"), "Radix") << "deleted kinds are not";
    // "nur-eigene" has an entry for Arzneien only and none for "*", so another kind passes on to
    // the default profile.
    EXPECT_EQ(TitleOf(resolver, names, "Unbekannt", "nur-eigene"), "Radix");
    EXPECT_EQ(TitleOf(resolver, names, "Arzneien", "nur-eigene"), "Dang Gui");

    // name and lat are stored both with and without a language, so that the admitted form can be
    // told from the other.
    const auto stored = NamesOf(
        {{"name", "N"}, {"name:de", "D"}, {"lat", "L"}, {"lat:de", "LD"}, {"alt", "A"}, {"regional", "R"}});
    // Gives access to the stored names as the catalog admits them: a name is found only if its
    // system is active and the key has the form its scope asks for.
    const NameResolver::CatalogValues values(resolver, stored);
    EXPECT_EQ(values.Get("name:de"), "D");
    EXPECT_EQ(values.Get("lat"), "L");
    // A system with names per language has no value without one, and in the next line a global
    // system has none with one.
    EXPECT_EQ(values.Get("name"), std::nullopt);
    EXPECT_EQ(values.Get("lat:de"), std::nullopt);
    EXPECT_EQ(values.Get("alt"), std::nullopt);
    EXPECT_EQ(values.Get("regional"), std::nullopt);
}

TEST(NameResolver, ALanguageChoosesItsDefaultProfileWhenTheProfileKeyIsUnknown) {
    auto catalog = SmallCatalog(
        {Profile("standard", {{"*", Title("{lat}")}}), Profile("chinesisch", {{"*", Title("{pinyin}")}})});
    Settings::LanguageDefinition chinese;
    chinese.Key = "zh";
    // This is the only link from the language to the profile; the profile itself knows nothing of
    // languages.
    chinese.DefaultProfile = "chinesisch";
    catalog.Languages->emplace_back(chinese);
    const NameResolver resolver(catalog);
    const auto names = NamesOf({{"lat", "Radix"}, {"pinyin", "Dang Gui"}});
    // "fehlt" is no profile, so zh leads to "chinesisch" and its {pinyin}. With de the same call
    // ends at {lat} of "standard".
    EXPECT_EQ(TitleOf(resolver, names, "Arzneien", "fehlt", "zh"), "Dang Gui");
    EXPECT_EQ(TitleOf(resolver, names, "Arzneien", "fehlt", "de"), "Radix");
}

TEST(NameResolver, AnEmptySubtitleHidesTheStagesBehindItAndTitleEchoesAreDropped) {
    // The title is absent, so it still comes from "standard"; only the subtitle is cut off by the
    // empty text.
    Settings::NameTemplates hides = Title(std::nullopt, "");
    Settings::NameTemplates echoes = Title(std::nullopt, "{lat}");
    echoes.Caption = "{lat}";
    const NameResolver resolver(SmallCatalog({
        Profile("standard", {{"*", Title("{lat}", "{pinyin}")}}),
        Profile("leer", {{"Arzneien", hides}}),
        Profile("fehlt", {{"Arzneien", Title(std::nullopt)}}),
        Profile("echo", {{"Arzneien", echoes}}),
    }));
    const auto names = NamesOf({{"lat", "Radix"}, {"pinyin", "Dang Gui"}});
    // The empty template gives an absent subtitle, not an empty text.
    EXPECT_EQ(resolver.Resolve(names, "Arzneien", "leer", "", "").Subtitle, std::nullopt);
    EXPECT_EQ(resolver.Resolve(names, "Arzneien", "fehlt", "", "").Subtitle, "Dang Gui");
    const auto echo = resolver.Resolve(names, "Arzneien", "echo", "", "");
    EXPECT_EQ(echo.Title, "Radix");
    // {lat} yields Radix, the same as the title, and is dropped. The {pinyin} subtitle of
    // "standard" is not used in its place.
    EXPECT_EQ(echo.Subtitle, std::nullopt);
    EXPECT_EQ(echo.Caption, std::nullopt);
}

TEST(NameResolver, BrokenTemplatesAreReportedAndLeftOut) {
    // The subtitle fails because of the capital letter in its key, the prescription name because
    // its bracket is never closed. The title is valid and must survive both.
    Settings::NameTemplates broken = Title("{lat}", "{Pinyin}");
    broken.RecipeName = "[{pinyin}";
    const NameResolver resolver(SmallCatalog({Profile("standard", {{"Arzneien", broken}})}));
    // An entry names the profile, the kind and the field, then the position and the message.
    // Positions count from 0: the P of "{Pinyin}" is at 1, the opening bracket at 0. Subtitle is
    // reported before RecipeName.
    const std::vector<Names::NameTemplateDiagnostic> expected = {
        {"standard",
         "Arzneien",
         "Subtitle",
         {1, "Großbuchstaben sind in Schlüsseln nicht erlaubt („Pinyin“ → „pinyin“)."}},
        {"standard", "Arzneien", "RecipeName", {0, "„[“ wird nicht mit „]“ geschlossen."}},
    };
    EXPECT_EQ(resolver.Diagnostics(), expected);
    const auto result =
        resolver.Resolve(NamesOf({{"lat", "Radix"}, {"pinyin", "Dang Gui"}}), "Arzneien", "", "", "");
    EXPECT_EQ(result.Title, "Radix");
    EXPECT_EQ(result.Subtitle, std::nullopt);
    // Its own template was left out, so the prescription name comes out as the same text as the
    // title.
    EXPECT_EQ(result.RecipeName, "Radix");
}

TEST(NameResolver, SortFormUsesTheNormalisationOfTheSystem) {
    const NameResolver resolver(Settings::WikiCatalogDefaults::Create());
    // The same text gives two forms: pinyin drops the space between syllables, lat keeps it.
    EXPECT_EQ(resolver.SortForm("pinyin", "Dāng Guī"), "danggui");
    EXPECT_EQ(resolver.SortForm("lat", "Dāng Guī"), "dang gui");
    // A system the catalog does not have still gets a sort form. The opening quote is dropped, the
    // closing one stays.
    EXPECT_EQ(resolver.SortForm("unbekannt", "\"Lǜ\""), "lu\"");
}

// Searches resolve names on the thread pool; built-in rules are added to the cache while other threads
// read it. Built with -fsanitize=thread this test shows any data race.
TEST(NameResolver, ResolvesFromEightThreadsAtOnceLikeFromOne) {
    auto catalog = Settings::WikiCatalogDefaults::Create();
    catalog.Profiles->clear(); // every title comes from the built-in rules, one per kind
    for (int k = 0; k < 64; ++k) {
        // Each kind gets a system of its own, so each needs a separate rule and can give a
        // different title.
        catalog.ArticleKinds->emplace_back(Kind("Art" + std::to_string(k)));
        auto system = System("sys" + std::to_string(k), -1 - k); // before every built-in system
        // Limits the system to its kind. Otherwise the lowest order would win for all kinds.
        system.ArticleKinds = Texts{"Art" + std::to_string(k)};
        catalog.NameSystems->emplace_back(std::move(system));
    }
    const NameResolver reference(catalog);
    // The threads need a resolver that has not been used yet. The reference has met all kinds by
    // the time they start, so its rules would already be in place and nothing would be added while
    // others read.
    const NameResolver shared(catalog);

    std::vector<Names::NameSet> articles;
    // Article a also gets a name in system "sys" + a. So article 5 has a name of its own for Art5,
    // "Eins" for Art0 and the pinyin name for the other kinds.
    for (int a = 0; a < 64; ++a)
        articles.push_back(NamesOf({{"sys0", "Eins"}, {"pinyin", "Dang Gui"}}));
    for (int a = 0; a < 64; ++a)
        articles[static_cast<std::size_t>(a)].Values.Set("sys" + std::to_string(a),
                                                         "Name " + std::to_string(a));
    // Indexed by article, then by kind: 64 times 64 results, worked out on one thread before the
    // others start.
    std::vector<std::vector<ResolvedName>> expected(articles.size());
    for (std::size_t a = 0; a < articles.size(); ++a)
        for (int k = 0; k < 64; ++k)
            expected[a].push_back(reference.Resolve(articles[a], "Art" + std::to_string(k), "", "de", ""));

    // One counter per thread, so no lock is needed. The counters are checked by the main thread
    // after the join.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it. The rest is captured by reference
        // and must outlive the threads, which the join below ensures.
        threads.emplace_back([&, t] {
            for (int k = 0; k < 64; ++k) {
                // 7 and 64 have no common factor, so each thread visits all 64 kinds once. Thread
                // 0 starts with 0, 7, 14 and thread 1 with 13, 20, 27.
                const int kind = (k * 7 + t * 13) % 64; // each thread meets the kinds in another order
                for (std::size_t a = 0; a < articles.size(); ++a)
                    if (shared.Resolve(articles[a], "Art" + std::to_string(kind), "", "de", "") !=
                        expected[a][static_cast<std::size_t>(kind)])
                        ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    // All threads must have ended before the counters are read.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
    // Makes sure that the comparison was about real titles: article 5 has a name for kind 5 but
    // none for kind 6, where pinyin answers.
    EXPECT_EQ(expected[5][5].Title, "Name 5");
    EXPECT_EQ(expected[5][6].Title, "Dang Gui");
}

TEST(NameSearchText, MapsEverySystemKeyToItsNormalisationFirstEntryWinning) {
    WikiCatalog catalog;
    auto pinyin = System("pinyin", 1);
    pinyin.Normalization = "pinyin";
    // A deleted system keeps its entry in the table, unlike in the resolver, where status decides.
    pinyin.Status = "deleted";
    auto again = System("pinyin", 2);
    // The second entry with the same key must not replace the first, so "code" does not show up in
    // the result.
    again.Normalization = "code";
    // This key would fail NameKey::TryParse because of its capitals and space, but the table takes
    // it as it is.
    auto odd = System("Punkt Code", 3);
    // Normalisation names are compared with their case: "Code" is not recognised and becomes
    // "text".
    odd.Normalization = "Code";
    // An empty key gets no entry, even with a usable normalisation.
    auto unnamed = System("", 4);
    unnamed.Normalization = "hanzi";
    auto none = System("nichts", 5);
    // An absent normalisation counts as "text".
    none.Normalization = std::nullopt;
    // The order of this list is the order in the catalog, which decides which of the two "pinyin"
    // systems comes first.
    for (auto* system : {&pinyin, &again, &odd, &unnamed, &none})
        catalog.NameSystems->emplace_back(*system);
    // An absent list element must be passed over and not dereferenced.
    catalog.NameSystems->emplace_back(std::nullopt);
    const Names::NameSearchText search(catalog);
    // Six list elements leave three entries: the repeated key, the empty key and the absent
    // element add none. The comparator std::less<> is part of the map's type and must match that
    // of Normalizations() for the comparison to compile.
    const std::map<std::string, std::string, std::less<>> expected = {
        {"pinyin", "pinyin"}, {"Punkt Code", "text"}, {"nichts", "text"}};
    EXPECT_EQ(search.Normalizations(), expected);
}
