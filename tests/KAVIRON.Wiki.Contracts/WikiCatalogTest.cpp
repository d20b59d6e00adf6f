/*
 * Covers the choice of the newest catalog among several and the fixed vocabularies for status,
 * name scope and recipe type. WikiCatalog::Newest works on pointers and returns one of those it
 * was given, so the expected results are addresses of local catalogs. The vocabulary checks show
 * that words are compared exactly, without trimming or ignoring case.
 */
#include <KAVIRON.Wiki.Contracts/Settings/NameScopes.h>
#include <KAVIRON.Wiki.Contracts/Settings/RecipeTypes.h>
#include <KAVIRON.Wiki.Contracts/Settings/SettingsStatus.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace KAVIRON::Wiki::Contracts;
using Settings::WikiCatalog;

namespace {

// Sets just the two fields that the choice depends on; the rest keeps its defaults.
WikiCatalog Catalog(std::int64_t version, std::optional<DateTime> savedAt) {
    WikiCatalog catalog;
    catalog.Version = version;
    catalog.SavedAt = savedAt;
    return catalog;
}

// The parse result is dereferenced at once, so the text must be a valid date and time.
DateTime At(const char* text) {
    return *DateTime::Parse(text);
}

} // namespace

TEST(WikiCatalogNewest, PicksByVersionThenSaveTimeThenPosition) {
    const auto a3 = Catalog(3, std::nullopt);
    // One second after the zero time is enough to win, since a missing save time ranks equal to
    // the zero time.
    const auto b3 = Catalog(3, At("0001-01-01T00:00:01"));
    const auto c3 = Catalog(3, At("2024-05-01T12:00:00Z"));
    // Same content as c3 on purpose: only the address shows which of the two was returned.
    const auto d3 = Catalog(3, At("2024-05-01T12:00:00Z"));
    // Has no "Z" but a later clock reading than c3. 13:00 beats 12:00 as written, with no
    // conversion between time zones.
    const auto e3 = Catalog(3, At("2024-05-01T13:00:00"));
    const auto f4 = Catalog(4, std::nullopt);
    const auto zero3 = Catalog(3, DateTime());

    // Null pointers are allowed in the lists and skipped, and on a full tie the earlier position
    // wins, which is why several pairs appear in both orders.
    const struct {
        const char* what;
        std::vector<const WikiCatalog*> catalogs;
        const WikiCatalog* newest;
    } cases[] = {
        {"nothing", {}, nullptr},
        {"nulls only", {nullptr, nullptr}, nullptr},
        {"a save time beats none", {&a3, &b3}, &b3},
        {"whichever comes first", {&b3, &a3}, &b3},
        {"equal save times keep the first", {&c3, &d3}, &c3},
        {"equal save times keep the first, reversed", {&d3, &c3}, &d3},
        {"no save time and the zero time tie", {&a3, &zero3}, &a3},
        {"readings compare as stored, whatever the tag", {&c3, &e3, nullptr}, &e3},
        {"a higher version wins without a save time", {&c3, &f4, &e3}, &f4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WikiCatalog::Newest(c.catalogs), c.newest) << c.what;
}

TEST(WikiCatalogVocabularies, CompareExactly) {
    // Only the exact words "active" and "deleted" keep their meaning; other text, including a
    // different case, a leading blank, empty or no value, is read as "archived".
    const struct {
        std::optional<std::string> text;
        const char* status;
    } statuses[] = {
        {"active", "active"}, {"deleted", "deleted"}, {"archived", "archived"},   {"ACTIVE", "archived"},
        {"", "archived"},     {"Active", "archived"}, {std::nullopt, "archived"}, {" active", "archived"},
    };
    for (const auto& s : statuses)
        EXPECT_EQ(Settings::SettingsStatus::Of(s.text), s.status) << s.text.value_or("(none)");

    EXPECT_TRUE(Settings::NameScopes::IsKnown("global"));
    EXPECT_TRUE(Settings::NameScopes::IsKnown("language"));
    EXPECT_FALSE(Settings::NameScopes::IsKnown("Global"));
    EXPECT_FALSE(Settings::NameScopes::IsKnown(std::nullopt));

    // These are nine types, the same number the built-in catalog test expects its article kinds to
    // cover.
    for (const char* type : {"formula", "patent", "diet", "herb", "dietrecipe", "patentplan", "lifestyle",
                             "acupoint", "acuplan"})
        EXPECT_TRUE(Settings::RecipeTypes::IsKnown(type)) << type;
    for (const char* type : {"Formula", "", "formula ", "acu_plan"})
        EXPECT_FALSE(Settings::RecipeTypes::IsKnown(type)) << type;
    EXPECT_FALSE(Settings::RecipeTypes::IsKnown(std::nullopt));
}
