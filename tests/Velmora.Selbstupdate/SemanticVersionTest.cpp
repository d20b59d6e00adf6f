/*
 * Checks how version texts are parsed and ordered, with two tables of cases. NormalizedVersion is
 * held against the expected text or a refusal, and SemanticVersion::Parse supplies the values for
 * the comparison operators.
 */
#include <Velmora.Selbstupdate/Paket/SemanticVersion.h>
#include <gtest/gtest.h>

using Velmora::Selbstupdate::Paket::NormalizedVersion;
using Velmora::Selbstupdate::Paket::SemanticVersion;

// Leading zeros are dropped from the three main numbers ("01.002.3" gives "1.2.3") but refuse a
// numeric prerelease part ("1.2.3-01"). A build suffix must not be empty and is then left out of
// the result.
TEST(SemanticVersion, ReadsVersionsIntoTheirNormalisedTextAndRefusesEverythingElse) {
    const struct {
        const char* text;
        const char* normalisiert; // nullptr: no version
    } faelle[] = {
        {"1.2.3", "1.2.3"},
        {" 1.2.3 ", "1.2.3"},
        {"01.002.3", "1.2.3"},
        {"1.2.3-beta.1", "1.2.3-beta.1"},
        {"1.2.3-rc-1+build.5", "1.2.3-rc-1"},
        {"1.2.3+build", "1.2.3"},
        {"1.2", nullptr},
        {"1.2.3.4", nullptr},
        {"v1.2.3", nullptr},
        {"1.2.3-", nullptr},
        {"1.2.3-a..b", nullptr},
        {"1.2.3-01", nullptr},
        {"1.2.3+", nullptr},
        {"1.-2.3", nullptr},
        {"", nullptr},
        {"99999999999999999999.0.0", nullptr},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.text);
        const auto ergebnis = NormalizedVersion(fall.text);
        if (fall.normalisiert)
            EXPECT_EQ(ergebnis, std::optional<std::string>(fall.normalisiert));
        else
            EXPECT_FALSE(ergebnis);
    }
}

TEST(SemanticVersion, OrdersBySemVerPrecedence) {
    // Each one below the next.
    const char* aufsteigend[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                 "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                                 "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0"};
    // Only neighbours are compared, so a new entry must go in at its exact rank. The pair "beta.2"
    // and "beta.11" fails if numeric parts are compared as text.
    for (std::size_t i = 0; i + 1 < std::size(aufsteigend); ++i) {
        SCOPED_TRACE(std::string(aufsteigend[i]) + " < " + aufsteigend[i + 1]);
        const auto a = *SemanticVersion::Parse(aufsteigend[i]);
        const auto b = *SemanticVersion::Parse(aufsteigend[i + 1]);
        EXPECT_LT(a, b);
        EXPECT_GT(b, a);
        EXPECT_NE(a, b);
    }
    // Build metadata takes no part in equality.
    EXPECT_EQ(*SemanticVersion::Parse("1.2.3+a"), *SemanticVersion::Parse("1.2.3+b"));
}
