/*
 * Checks how a parsed query ranks a prepared name: 3 for the whole name, 2 for its beginning, 1
 * when the terms stand at word starts, 0 when they are merely contained and -1 when one is not
 * found. Most cases go through RankOf, which prepares both sides from plain text. Further tests
 * look at the parts kept by Parse and call Joined and RankTerms directly with made-up input.
 */
#include "NamesTestPrinting.h"

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchQuery.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace Names = KAVIRON::Wiki::Contracts::Names;
using Names::WikiSearchName;
using Names::WikiSearchQuery;
using Texts = std::vector<std::string>;

namespace {

std::int32_t RankOf(std::string_view query, std::string_view name, std::string_view normalization) {
    const auto prepared = WikiSearchName::Of(name, normalization);
    // Rank takes a pointer because a null name is allowed; it ranks -1, just like the empty name.
    return WikiSearchQuery::Parse(query).Rank(&prepared);
}

} // namespace

TEST(WikiSearchQuery, RanksExactPrefixWordStartsAnywhereAndMissing) {
    // Ranks come from the folded forms and their word starts. LU7 has starts at 0 and 2, so `7`
    // gives 1. `Xian Anxi` is searched as `xiananxi` with starts 0 and 4: `an` is met at 2 first,
    // and the hit at 4 decides. For `lu qi` the syllable `qi` begins no word, but the joined
    // `luqi` stands at start 4 of `xianluqi`.
    const struct {
        std::string query;
        std::string name;
        std::string normalization;
        std::int32_t rank;
    } cases[] = {
        {"danggui", "Danggui", "pinyin", 3},
        {"dang gui", "Danggui", "pinyin", 3},
        {"dang", "Dang Shen", "pinyin", 2},
        {"shen", "Dang Shen", "pinyin", 1},
        {"ang", "Dang Shen", "pinyin", 0},
        {"xyz", "Dang Shen", "pinyin", -1},
        {"Lu-7", "LU7", "code", 3},
        {"7", "LU7", "code", 1},
        {"wurzel ginseng", "Ginseng-Wurzel", "text", 1},
        {"shen shen", "Dang Shen", "pinyin", 1},
        // The exact test runs over all forms before the prefix test.
        {"renshen", "Renshen-", "none", 3},
        // Found at no start in the first form, at a start in the second.
        {"ue", "Aue Übel", "text", 1},
        // Found at no start, then again at a start.
        {"an", "Xian Anxi", "text", 1},
        // Joined syllables meet a word start; code names never use them.
        {"lu qi", "Xian Luqi", "text", 1},
        {"lu qi", "Xian Luqi", "code", 0},
        // A term of punctuation only has an empty code term.
        {".", "LU7", "code", -1},
        {"Strasse", "Straße", "text", 3},
        {"lv dou", "Lǜ Dòu", "pinyin", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RankOf(c.query, c.name, c.normalization), c.rank) << c.query << " / " << c.name;
    EXPECT_EQ(WikiSearchQuery::Parse("dang").Rank(nullptr), -1);
    EXPECT_EQ(WikiSearchQuery::Parse("dang").Rank(&WikiSearchName::Empty()), -1);
}

TEST(WikiSearchQuery, ParseKeepsTermsCodeTermsAndKeys) {
    // Terms are split at blanks and lose their hyphens; code terms lose the full stop as well. The
    // lone `.` leaves an empty code term instead of being dropped, so both lists keep the same
    // length and order.
    const auto query = WikiSearchQuery::Parse("  Süß-Holz  LU.7 . ");
    EXPECT_EQ(query.Text(), "Süß-Holz  LU.7 .");
    EXPECT_EQ(query.Terms(), (Texts{"sussholz", "lu.7", "."}));
    EXPECT_EQ(query.CodeTerms(), (Texts{"sussholz", "lu7", ""}));
    EXPECT_EQ(query.Key(), "sussholzlu.7.");
    EXPECT_EQ(query.CodeKey(), "sussholzlu7");
    EXPECT_EQ(query.JoinedTerms(), std::nullopt);
    EXPECT_TRUE(query.CountsAsSearch());
    EXPECT_FALSE(WikiSearchQuery::Parse("a").CountsAsSearch());

    for (const auto* nothing : {"", "   ", "- ' -"}) {
        EXPECT_EQ(WikiSearchQuery::Parse(nothing), WikiSearchQuery::Empty()) << nothing;
        // A query without terms must give -1; otherwise having no unmet term could pass for a
        // match with every name.
        EXPECT_EQ(RankOf(nothing, "Dang Shen", "pinyin"), -1) << nothing;
    }
}

TEST(WikiSearchQuery, BytesThatAreNoUtf8ReadAsReplacementCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"M\xC3\xBCsli \xC3", "Müsli \uFFFD"},
        {"Stra\xFFsse", "Stra\uFFFDsse"},
        {"\xED\xA0\x80"
         "dang gui",
         "\uFFFD\uFFFD\uFFFDdang gui"},
    };
    for (const auto& [typed, read] : cases) {
        SCOPED_TRACE(read);
        const auto query = WikiSearchQuery::Parse(typed);
        EXPECT_EQ(query.Text(), read);
        EXPECT_EQ(query.Terms(), WikiSearchQuery::Parse(read).Terms());
    }
    EXPECT_EQ(RankOf("M\xC3\xBCsli \xC3", "Müsli", "text"), RankOf("Müsli \uFFFD", "Müsli", "text"));
}

TEST(WikiSearchQuery, SingleSyllablesInARowAreJoined) {
    // Only syllables standing next to each other are joined, and the result is nullopt rather than
    // an unchanged list when there is no such pair. With the flags {false, true, true, true} the
    // terms a, b, c, d become `a` and `bcd`.
    EXPECT_EQ(WikiSearchQuery::Parse("dang gui shen").JoinedTerms(), Texts{"dangguishen"});
    EXPECT_EQ(WikiSearchQuery::Parse("ren shen wurzel").JoinedTerms(), (Texts{"renshen", "wurzel"}));
    EXPECT_EQ(WikiSearchQuery::Parse("wurzel ren shen").JoinedTerms(), (Texts{"wurzel", "renshen"}));
    EXPECT_EQ(WikiSearchQuery::Parse("danggui").JoinedTerms(), std::nullopt);
    EXPECT_EQ(WikiSearchQuery::Parse("dang wurzel gui").JoinedTerms(), std::nullopt);
    EXPECT_EQ(WikiSearchQuery::Joined({"a", "b", "c"}, {true, false, true}), std::nullopt);
    EXPECT_EQ(WikiSearchQuery::Joined({"a", "b", "c", "d"}, {false, true, true, true}), (Texts{"a", "bcd"}));
}

TEST(WikiSearchQuery, AQueryIsCutTo200CharactersBeforeItIsSplit) {
    // 198 letters, the blank and the `b` make 200 characters, so the second term is just `b`.
    const auto query = WikiSearchQuery::Parse(std::string(198, 'a') + " bcdef");
    EXPECT_EQ(query.Terms(), (Texts{std::string(198, 'a'), "b"}));
}

TEST(WikiSearchQuery, RankTermsNeedsEveryTermAndLooksForStartsInAllForms) {
    // `apfel` begins a word only in the first form and `oel` only in the second, at 6. Each term
    // may therefore find its start in a different form and the rank is still 1. An empty term
    // counts as not found.
    const std::vector<Names::WikiSearchForm> forms = {{"apfelol", {0, 5}}, {"aepfeloel", {0, 6}}};
    EXPECT_EQ(WikiSearchQuery::RankTerms(forms, {"apfel", "oel"}), 1);
    EXPECT_EQ(WikiSearchQuery::RankTerms(forms, {"pfel"}), 0);
    EXPECT_EQ(WikiSearchQuery::RankTerms(forms, {"apfel", "x"}), -1);
    EXPECT_EQ(WikiSearchQuery::RankTerms(forms, {"apfel", ""}), -1);
    // In `süßöl` the `öl` begins at code unit 3 but at byte 5, so starts compared with UTF-8
    // offsets would miss it.
    EXPECT_EQ(WikiSearchQuery::RankTerms({{"süßöl", {0, 3}}}, {"öl"}), 1) << "starts count UTF-16 code units";
}
