/*
 * Guards the built-in wiki catalog against unintended change. One test compares its complete JSON
 * with a fixture and reads it back; the others look at keys, order numbers, section headings,
 * references between entries and the template order of the standard profile. The helpers reduce
 * the nested optional lists to plain strings so that whole lists can be compared at once. Changing
 * a catalog entry therefore usually means changing the fixture and the lists here together.
 */
#include "ContractsTestSupport.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <KAVIRON.Wiki.Contracts/Settings/RecipeTypes.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalogDefaults.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace KAVIRON::Wiki::Contracts;
using Settings::WikiCatalogDefaults;

namespace {

// Both the list and each of its entries may be absent in the catalog types, so reaching an entry
// takes two dereferences.
template <typename T> using CatalogList = std::optional<std::vector<std::optional<T>>>;

// The list and its entries must be present, which the built-in catalog has to guarantee. Only a
// missing key is tolerated: it appears as "(none)", so a failed comparison shows where it is.
template <typename T> std::vector<std::string> Keys(const CatalogList<T>& list) {
    std::vector<std::string> keys;
    for (const auto& entry : *list)
        keys.push_back(entry->Key.value_or("(none)"));
    return keys;
}

// Same conventions as Keys, for lists whose entries are the strings themselves.
std::vector<std::string> Texts(const std::optional<std::vector<std::optional<std::string>>>& list) {
    std::vector<std::string> texts;
    for (const auto& text : *list)
        texts.push_back(text.value_or("(none)"));
    return texts;
}

// Order must equal the index plus one, so the first entry has 1 and inserting an entry shifts the
// numbers of those after it. The key is printed to show which entry is off.
template <typename T> void ExpectOrdersCountFromOne(const CatalogList<T>& list) {
    for (std::size_t i = 0; i < list->size(); ++i)
        EXPECT_EQ((*list)[i]->Order, static_cast<std::int32_t>(i + 1)) << (*list)[i]->Key.value_or("");
}

} // namespace

// The fixture is the whole built-in catalog in its JSON form, made from the tables of the catalog's
// description, independently of the code that builds it.
TEST(WikiCatalogDefaults, WritesExactlyTheBuiltInCatalogAndReadsBackUnchanged) {
    const auto catalog = WikiCatalogDefaults::Create();
    const auto expected = ContractsTests::Fixture("builtin-catalog.json");
    // The comparison is on the exact text, so property order, spacing and the writing of nulls
    // count as much as the values.
    const auto written = ContractsJsonContext::Write(ContractsJsonContext::WikiCatalog(), catalog);
    EXPECT_EQ(written, expected);

    const auto read = ContractsJsonContext::Read(ContractsJsonContext::WikiCatalog(), written);
    // Stops the test here on a failed read, because the lines below dereference the result.
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, catalog);
    // A built-in catalog was never saved, so it carries no save time, and reading must not invent
    // one.
    EXPECT_FALSE(read->SavedAt);
    // Writing the catalog that was read must give the same text again, so that loading and saving
    // alone does not alter a stored catalog.
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::WikiCatalog(), *read), written);
}

TEST(WikiCatalogDefaults, CountsAndKeys) {
    const auto catalog = WikiCatalogDefaults::Create();
    // With version 0 the built-in catalog gives way in WikiCatalog::Newest to a catalog with a
    // higher version.
    EXPECT_EQ(catalog.Version, 0);
    EXPECT_EQ(catalog.DefaultProfile, "standard");
    EXPECT_EQ(catalog.DefaultLanguage, "de");

    // Vectors are compared, so the position of a key matters as well as its presence; the same
    // positions return as Order numbers below.
    EXPECT_EQ(Keys(catalog.Languages), (std::vector<std::string>{"de", "en", "es", "zh", "py"}));
    EXPECT_EQ(Keys(catalog.NameSystems), (std::vector<std::string>{"name", "lat", "pinyin", "hanzi",
                                                                   "lat_pharm", "punkt_de", "punkt_lat"}));
    // These keys are the German labels themselves, with umlauts, blanks and slashes, so a
    // reference to a kind must match them character for character.
    EXPECT_EQ(Keys(catalog.ArticleKinds),
              (std::vector<std::string>{"Arzneien", "Rezepturen", "Klinische Rezepturen", "Fertigarzneien",
                                        "Akupunkte", "Diätetik", "Akupläne", "Fertigarznei-Plan",
                                        "Diät / Lebensführung", "Diätetische Rezepte", "Freitext",
                                        "Klinische Texte", "Gruppen", "Fachbereiche"}));
    EXPECT_EQ(Keys(catalog.BookGroups), (std::vector<std::string>{"klinisch", "klassisch"}));
    EXPECT_EQ(Keys(catalog.Profiles),
              (std::vector<std::string>{"standard", "sms_latein", "daegfa_pinyin", "pinyin", "chinesisch"}));
    // Section keys are plain lower-case ASCII, unlike the article kinds; their German labels are
    // stored separately and checked in the next test.
    EXPECT_EQ(Keys(catalog.Sections), (std::vector<std::string>{"namen",
                                                                "wirkungen",
                                                                "wirkort",
                                                                "funktionskreise",
                                                                "literatur",
                                                                "inhaltsstoffe",
                                                                "wirkrichtung",
                                                                "klinik_kompakt",
                                                                "temperaturverhalten",
                                                                "geschmacksrichtung",
                                                                "fachbereiche",
                                                                "kommentar",
                                                                "gruppenzugehoerigkeiten",
                                                                "weitere_namen",
                                                                "modifikationen",
                                                                "rezeptur",
                                                                "westliche_wirkungen",
                                                                "syndrome",
                                                                "symptome",
                                                                "kombinationen",
                                                                "verwandte",
                                                                "freitexte",
                                                                "toxizitaet",
                                                                "kontraindikationen",
                                                                "stammpflanzen",
                                                                "arzneimittel",
                                                                "dosierung",
                                                                "physio_pharma_wirkung",
                                                                "kompatibilitaeten",
                                                                "weitere_indikationen",
                                                                "lage",
                                                                "nadelung",
                                                                "fertigarznei",
                                                                "namensquellen",
                                                                "akupunktur",
                                                                "beruehrte_leitbahnen",
                                                                "bezugsquellen",
                                                                "punktsuche_technik",
                                                                "qualifikationen",
                                                                "besonderes",
                                                                "aku_moxi_kommentar",
                                                                "westl_pharmakologie",
                                                                "diaetetik",
                                                                "zubereitungsart",
                                                                "vorsicht",
                                                                "hersteller",
                                                                "zusatzangaben",
                                                                "meldearznei",
                                                                "paozhi",
                                                                "merksatz",
                                                                "wirkbeschreibung",
                                                                "westliche_inhaltsstoffe"}));

    // The key lists above fix the sequence and these calls fix the numbers, so a list that is
    // reordered without renumbering fails here.
    ExpectOrdersCountFromOne(catalog.Languages);
    ExpectOrdersCountFromOne(catalog.NameSystems);
    ExpectOrdersCountFromOne(catalog.ArticleKinds);
    ExpectOrdersCountFromOne(catalog.Sections);
    ExpectOrdersCountFromOne(catalog.BookGroups);
    ExpectOrdersCountFromOne(catalog.Profiles);

    // This refers to the list inside the catalog, so the catalog variable must stay alive while it
    // is used.
    const auto& titles = *catalog.NameSourceTitles;
    // A fatal check, since front() and back() below must not be called on an empty list.
    ASSERT_EQ(titles.size(), 42u);
    EXPECT_EQ(titles.front()->DokumentId, 44927);
    EXPECT_EQ(titles.back()->DokumentId, 62515);
    // The comparison looks at the document number alone and accepts equal neighbours, so this
    // proves ascending order but not that the numbers are unique.
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(),
                               [](const auto& a, const auto& b) { return a->DokumentId < b->DokumentId; }));
    // A missing title and an empty one fail alike, and the document number identifies the entry.
    for (const auto& title : titles)
        EXPECT_FALSE(title->Title.value_or("").empty()) << title->DokumentId;
}

TEST(WikiCatalogDefaults, SectionsHeadingsAndStatus) {
    // The loop below refers to keys inside this list, so it is kept in a variable rather than
    // requested again for each section.
    const auto sections = WikiCatalogDefaults::Sections();
    for (const auto& section : sections) {
        const auto& key = *section->Key;
        EXPECT_EQ(section->Status, "active") << key;
        // The list must be present but empty: no section is tied to particular article kinds.
        EXPECT_TRUE(section->ArticleKinds->empty()) << key;
        // One label means German only, which makes the lookup of "de" below sufficient.
        EXPECT_EQ(section->Label->size(), 1u) << key;
        const auto label = section->Label->Find("de")->value();
        // By default a section is recognised by a single heading equal to its German label.
        // "namen" has no heading at all, and "kontraindikationen" also accepts the singular form.
        std::vector<std::string> headings{label};
        if (key == "namen")
            headings = {};
        else if (key == "kontraindikationen")
            headings = {"Kontraindikationen", "Kontraindikation"};
        EXPECT_EQ(Texts(section->Headings), headings) << key;
    }
}

TEST(WikiCatalogDefaults, ReferencesBetweenEntriesHold) {
    const auto catalog = WikiCatalogDefaults::Create();
    // The keys are stored first because a set built from two iterators needs both to come from the
    // same vector; two separate calls to Keys would give iterators of different lists.
    const auto kinds = Keys(catalog.ArticleKinds);
    const std::set<std::string> kindKeys(kinds.begin(), kinds.end());
    const auto languages = Keys(catalog.Languages);
    const std::set<std::string> languageKeys(languages.begin(), languages.end());
    const auto profiles = Keys(catalog.Profiles);
    const std::set<std::string> profileKeys(profiles.begin(), profiles.end());

    // The list of kinds in the test above has 14 entries, so 14 distinct keys mean that none
    // occurs twice.
    EXPECT_EQ(kindKeys.size(), 14u);
    // A name system refers to article kinds by key, so renaming a kind without updating the name
    // systems shows up here.
    for (const auto& system : *catalog.NameSystems)
        for (const auto& kind : *system->ArticleKinds)
            EXPECT_TRUE(kindKeys.contains(*kind)) << *kind;
    for (const auto& profile : *catalog.Profiles) {
        // The built-in profiles stand alone; none inherits its templates from another.
        EXPECT_FALSE(profile->BasedOn) << *profile->Key;
        for (const auto& [kind, templates] : *profile->Templates) {
            // Template keys are article kinds, apart from "*", which is not a kind and has to be
            // allowed explicitly.
            EXPECT_TRUE(kind == "*" || kindKeys.contains(kind)) << kind;
            EXPECT_FALSE(templates->RecipeNameWithoutPinyin) << kind;
        }
        // A profile may leave its language open; if it names one, the catalog must define it.
        if (profile->Language) {
            EXPECT_TRUE(languageKeys.contains(*profile->Language));
        }
    }
    for (const auto& language : *catalog.Languages) {
        // The default profile is optional as well, and points from the language back to a profile
        // key.
        if (language->DefaultProfile) {
            EXPECT_TRUE(profileKeys.contains(*language->DefaultProfile)) << *language->Key;
        }
        // Fallbacks have to be defined languages here, although TranslationLanguages::Chain also
        // accepts keys without a definition.
        for (const auto& fallback : *language->Fallback)
            EXPECT_TRUE(languageKeys.contains(*fallback)) << *fallback;
    }
    // Collects the distinct recipe types, since several kinds could share one and some kinds may
    // have none.
    std::set<std::string> recipeTypes;
    for (const auto& kind : *catalog.ArticleKinds) {
        EXPECT_EQ(kind->Status, "active");
        EXPECT_FALSE(kind->IsTerm);
        // Ties the label to the key: changing the German label of a kind would also require
        // changing its key and with it the references checked above.
        EXPECT_EQ(*kind->Label->Find("de"), kind->Key) << "the key is the German label";
        if (kind->RecipeType) {
            EXPECT_TRUE(Settings::RecipeTypes::IsKnown(*kind->RecipeType)) << *kind->RecipeType;
            recipeTypes.insert(*kind->RecipeType);
        }
    }
    // Each collected type has passed RecipeTypes::IsKnown, so nine distinct entries are nine
    // different known types.
    EXPECT_EQ(recipeTypes.size(), 9u) << "every recipe type occurs";
}

TEST(WikiCatalogDefaults, StandardProfileListsItsTemplatesInTheOrderAdded) {
    const auto json =
        ContractsJsonContext::Write(ContractsJsonContext::WikiCatalog(), WikiCatalogDefaults::Create());
    // The profile is requested on its own here, while the JSON comes from the whole catalog; the
    // two views are checked separately.
    const auto standard = WikiCatalogDefaults::Standard();
    std::vector<std::string> kinds;
    // Iterating the template map yields insertion order, not alphabetical order: "Diätetik" comes
    // before "Rezepturen" but after "Arzneien", and "*" leads because it was added first.
    for (const auto& [kind, templates] : *standard.Templates)
        kinds.push_back(kind);
    const std::vector<std::string> added{"*",
                                         "Arzneien",
                                         "Diätetik",
                                         "Rezepturen",
                                         "Klinische Rezepturen",
                                         "Fertigarzneien",
                                         "Akupunkte",
                                         "Akupläne",
                                         "Fertigarznei-Plan",
                                         "Diät / Lebensführung",
                                         "Gruppen"};
    // The sequence matters beyond this test, because the templates are written to JSON in the same
    // order and that text is compared with the fixture.
    EXPECT_EQ(kinds, added);
    // Searches for a literal piece of the output: "*" must be the first template, directly
    // followed by "Arzneien", unset templates are written as null instead of being left out, and
    // placeholders such as {hanzi} stay unexpanded.
    EXPECT_NE(json.find(R"("Templates":{"*":{"Title":null,"Subtitle":"{hanzi}","Caption":"{pinyin}",)"
                        R"("SortKey":null,"RecipeName":null,"RecipeNameWithoutPinyin":null},)"
                        R"("Arzneien":{"Title":)"),
              std::string::npos);
    // Shows one complete section as written: an empty list appears as [] rather than null, and
    // "namen" has no headings.
    EXPECT_NE(json.find(R"({"Key":"namen","Label":{"de":"Namen"},"Headings":[],"ArticleKinds":[],"Order":1,)"
                        R"("Status":"active"})"),
              std::string::npos);
}
