/*
 * Checks what the search rules derive from a catalog: labels, sort order and language tags for
 * name keys, and the prepared names of subjects and ingredients. Where a test needs its own
 * definitions, it adds them to the built-in catalog before the rules are built from it. Pointer
 * identity and the cache size show whether an answer was prepared anew or came from a cache.
 */
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchRules.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace KAVIRON::Wiki::Client::Core::Search;
using KAVIRON::Wiki::Contracts::Settings::ArticleKindDefinition;
using KAVIRON::Wiki::Contracts::Settings::NameSystemDefinition;
using KAVIRON::Wiki::Contracts::Settings::WikiCatalog;
using KAVIRON::Wiki::Contracts::Settings::WikiCatalogDefaults;

WikiCatalog Builtin() {
    return WikiCatalogDefaults::Create();
}

TEST(WikiSearchRulesTest, LabelsOfNameKeysAndKinds) {
    const WikiSearchRules rules(Builtin());
    // A key's system and language go into the brackets, joined by a comma: "lat:en" gives "Latein,
    // English", and "name:de" gives the language alone. A key of an unknown system is shown
    // unchanged.
    const std::pair<std::string, std::string> labels[] = {
        {rules.Label("Name", "lat"), "Name (Latein)"},
        // "*" is no language token of a name key, so the key is shown as it stands.
        {rules.Label("Name", "lat:*"), "Name (lat:*)"},
        {rules.Label("Name", "name:de"), "Name (Deutsch)"},
        {rules.Label("Weitere Namen", "lat:en"), "Weitere Namen (Latein, English)"},
        {rules.Label("Name", "Kein Schlüssel"), "Name (Kein Schlüssel)"},
        {rules.Label("Name", "fremd"), "Name (fremd)"},
    };
    for (const auto& [actual, expected] : labels)
        EXPECT_EQ(actual, expected);
    EXPECT_EQ(rules.KindLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(rules.KindLabel(std::string()), std::nullopt);
    EXPECT_EQ(rules.KindLabel(std::string("unbekannt")), "unbekannt");
    // An undefined system gets the largest possible order, so it sorts behind those with a smaller
    // one.
    EXPECT_EQ(rules.SystemOrder("fremd:de"), std::numeric_limits<std::int32_t>::max());
}

TEST(WikiSearchRulesTest, FirstDefinitionWinsAndHtmlLangPrefersTheSystem) {
    auto catalog = Builtin();
    NameSystemDefinition first;
    first.Key = "zz";
    first.Label = {{"de", "Erstes"}};
    first.Order = -5;
    first.HtmlLang = "la";
    // The copy keeps the key and the language tag but differs in label and order, so "Erstes" and
    // -5 below prove that the first definition was taken.
    NameSystemDefinition second = first;
    second.Label = {{"de", "Zweites"}};
    second.Order = 99;
    catalog.NameSystems->push_back(first);
    catalog.NameSystems->push_back(second);
    ArticleKindDefinition blank;
    blank.Key = "leer";
    // A label of white space counts as none, so the kind is shown by its key "leer".
    blank.Label = {{"de", "  "}};
    catalog.ArticleKinds->push_back(blank);
    const WikiSearchRules rules(std::move(catalog));

    EXPECT_EQ(rules.Label("Name", "zz"), "Name (Erstes)");
    EXPECT_EQ(rules.SystemOrder("zz:en"), -5);
    EXPECT_EQ(rules.HtmlLang("zz:en"), "la");
    EXPECT_EQ(rules.HtmlLang("Kein Schlüssel"), std::nullopt);
    EXPECT_EQ(rules.KindLabel(std::string("leer")), "leer");
}

TEST(WikiSearchRulesTest, PrepareNamesOrdersValuesTitleSynonyms) {
    auto catalog = Builtin();
    NameSystemDefinition early;
    early.Key = "aa";
    early.Order = -100;
    catalog.NameSystems->push_back(early);
    const WikiSearchRules rules(std::move(catalog));

    auto subject = std::make_shared<WikiSearchSubject>();
    subject->Title = "Titelname";
    // "aa" leads through its order of -100, the two undefined systems tie and follow by key, then
    // come the title and the synonyms. The blank "bb" and the absent synonym drop out, which
    // leaves six names of the eight given.
    subject->Names.Values.Set("zzfremd", std::string("Fremdname"));
    subject->Names.Values.Set("yyfremd", std::string("Anderer"));
    subject->Names.Values.Set("aa", std::string("Früh"));
    subject->Names.Values.Set("bb", std::string("   "));
    subject->Names.Synonyms.Set("aa", std::vector<std::optional<std::string>>{
                                          std::string("Syn eins"), std::nullopt, std::string("Syn zwei")});
    const auto names = rules.Names(subject);
    std::vector<std::string> shown;
    for (const auto& name : *names)
        shown.push_back(name.Name.Display() + "|" + name.Label);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Früh|Name (aa)", "Anderer|Name (yyfremd)", "Fremdname|Name (zzfremd)",
                         "Titelname|Titel", "Syn eins|Weitere Namen (aa)", "Syn zwei|Weitere Namen (aa)"}));
    EXPECT_EQ(names->back().Kind, WikiSearchFindingKind::Synonym);
    // The same subject object gets the same prepared list; an equal copy is another subject.
    EXPECT_EQ(rules.Names(subject).get(), names.get());
    EXPECT_NE(rules.Names(std::make_shared<WikiSearchSubject>(*subject)).get(), names.get());
    // Values leaves out the title and the synonyms: "aa", "yyfremd" and "zzfremd" remain.
    EXPECT_EQ(rules.Values(subject)->size(), 3u);
}

TEST(WikiSearchRulesTest, ASubjectMadeWhereAGoneOneLivedGetsItsOwnNames) {
    const WikiSearchRules rules(Builtin());
    // Subjects made and dropped one after another often take the same address; each must be prepared
    // from its own names, never served the entry of the one before.
    for (int i = 0; i < 50; ++i) {
        auto subject = std::make_shared<WikiSearchSubject>();
        subject->Title = "Titel " + std::to_string(i);
        // Kept to say in a failure message whether the address was taken again; it must not be
        // dereferenced once the subject is gone.
        const auto* address = subject.get();
        ASSERT_EQ(rules.Names(subject)->front().Name.Display(), "Titel " + std::to_string(i));
        ASSERT_EQ(rules.Values(subject)->size(), 0u);
        // Freed before the next subject is made, or its address could not be reused.
        subject.reset();
        auto next = std::make_shared<WikiSearchSubject>();
        next->Title = "Nachfolger " + std::to_string(i);
        next->Names.Values.Set("lat", std::string("Radix"));
        // Values come before the title, so with "lat" set the title is at the back; in the first
        // subject it is the sole name.
        ASSERT_EQ(rules.Names(next)->back().Name.Display(), "Nachfolger " + std::to_string(i))
            << (next.get() == address ? "same address" : "other address");
        ASSERT_EQ(rules.Values(next)->size(), 1u);
    }
}

TEST(WikiSearchRulesTest, IngredientParsesCachesAndEmptiesAFullCache) {
    const WikiSearchRules rules(Builtin());
    const auto substance = rules.Ingredient("s:Ginseng");
    ASSERT_TRUE(substance.Ref);
    EXPECT_EQ(substance.Ref->DokumentId, std::nullopt);
    EXPECT_EQ(substance.Name.Display(), "Ginseng");
    const auto broken = rules.Ingredient("kaputt");
    EXPECT_FALSE(broken.Ref);
    EXPECT_TRUE(broken.Name.Forms().empty());

    // Starting at the current size fills the cache exactly: with two texts held, i runs from 2 to
    // 99,999 and adds 99,998 new ones.
    for (int i = rules.CachedIngredients(); i < 100'000; ++i)
        rules.Ingredient("s:x" + std::to_string(i));
    EXPECT_EQ(rules.CachedIngredients(), 100'000u);
    rules.Ingredient("s:Ginseng"); // cached: no clearing
    EXPECT_EQ(rules.CachedIngredients(), 100'000u);
    // A new text that meets a full cache empties it first and is then stored itself, hence the
    // size of 1.
    rules.Ingredient("s:neu");
    EXPECT_EQ(rules.CachedIngredients(), 1u);
}

} // namespace
