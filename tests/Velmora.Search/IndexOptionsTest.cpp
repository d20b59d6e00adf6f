/*
 * Checks the object that carries the options of an index: stemming, diacritics mode, prefix
 * lengths and CJK separation, given to the constructor in that order. Prefix lengths are checked
 * and normalized into a sorted list, whose text form then takes part in the comparison of two
 * option sets. Refusals are caught by hand rather than with EXPECT_THROW, because the message, the
 * parameter name and the refused value are checked as well.
 */
#include <Velmora.Search/IndexOptions.h>
#include <Velmora.Search/UsageErrors.h>
#include <gtest/gtest.h>

using namespace Velmora::Search;

TEST(IndexOptions, PrefixLengthsAreSortedWithoutRepeats) {
    EXPECT_EQ(IndexOptions::NormalizePrefixLengths({3, 2, 3}), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(IndexOptions::NormalizePrefixLengths({}), std::vector<std::int32_t>{});
    const IndexOptions options(true, DiacriticsRemoval::Full, {3, 2, 3}, false);
    // The constructor normalizes its list too, so {3, 2, 3} reads back as "2 3", the form that
    // also stands in the prefix clause of the created table.
    EXPECT_EQ(options.Prefix(), "2 3");
    EXPECT_EQ(IndexOptions().Prefix(), "");
}

TEST(IndexOptions, RefusedPrefixLengthsNameTheValue) {
    struct Case {
        std::vector<std::int32_t> lengths;
        std::string message;
        std::string value;
    };
    const std::string range = "Prefix index lengths must be between 1 and 20.";
    const std::string many = "At most 8 prefix index lengths are allowed.";
    // A length out of range is reported as the value itself, but a list that is too long is
    // reported by its count: nine distinct lengths give "9".
    const Case cases[] = {
        {{0}, range, "0"},
        {{21}, range, "21"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, many, "9"},
        // The range check comes first: eight valid lengths and a 25 fail on the 25.
        {{1, 2, 3, 4, 5, 6, 7, 8, 25}, range, "25"},
    };
    for (const auto& c : cases) {
        try {
            IndexOptions::NormalizePrefixLengths(c.lengths);
            ADD_FAILURE() << c.message;
        } catch (const ArgumentOutOfRange& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.ParamName(), "lengths");
            EXPECT_EQ(error.ActualValue(), c.value);
        }
    }
    // Nine entries, but 8 occurs twice: the limit applies to the eight lengths that remain once
    // repeats are dropped.
    EXPECT_NO_THROW(IndexOptions::NormalizePrefixLengths({8, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(IndexOptions, UnknownDiacriticsModeIsRefused) {
    try {
        // The cast is needed to get a mode outside the known ones; the error carries its number as
        // text.
        IndexOptions(true, static_cast<DiacriticsRemoval>(3), {}, false);
        ADD_FAILURE();
    } catch (const ArgumentOutOfRange& error) {
        EXPECT_STREQ(error.what(), "Unknown diacritics mode.");
        EXPECT_EQ(error.ParamName(), "diacritics");
        EXPECT_EQ(error.ActualValue(), "3");
    }
}

TEST(IndexOptions, TokenizerAndVersion1Compatibility) {
    EXPECT_EQ(IndexOptions::Default().Tokenizer(), "porter unicode61 remove_diacritics 2");
    EXPECT_TRUE(IndexOptions::Default().IsVersion1Compatible());

    const IndexOptions library(false, DiacriticsRemoval::Full, {2, 3}, true);
    EXPECT_EQ(library.Tokenizer(), "unicode61 remove_diacritics 2");
    EXPECT_FALSE(library.IsVersion1Compatible());

    // Each single change from the defaults loses compatibility.
    EXPECT_FALSE(IndexOptions(false, DiacriticsRemoval::Full, {}, false).IsVersion1Compatible());
    EXPECT_FALSE(IndexOptions(true, DiacriticsRemoval::Legacy, {}, false).IsVersion1Compatible());
    EXPECT_FALSE(IndexOptions(true, DiacriticsRemoval::Full, {2}, false).IsVersion1Compatible());
    EXPECT_FALSE(IndexOptions(true, DiacriticsRemoval::Full, {}, true).IsVersion1Compatible());
    EXPECT_EQ(IndexOptions(true, DiacriticsRemoval::None, {}, false).Tokenizer(),
              "porter unicode61 remove_diacritics 0");
}

TEST(IndexOptions, DifferencesListTheIndexValueFirstInFixedOrder) {
    const IndexOptions index;
    const IndexOptions configured(false, DiacriticsRemoval::Legacy, {2, 3}, true);
    // The receiver is the configured side and the argument the index side, so swapping the two
    // would swap the values in the expected lines.
    EXPECT_EQ(configured.DescribeDifferences(index),
              (std::vector<std::string>{
                  "stemming: index=on, configured=off", "diacritics removal: index=Full, configured=Legacy",
                  "prefix index: index='', configured='2 3'", "CJK separation: index=off, configured=on"}));
    EXPECT_TRUE(index.DescribeDifferences(IndexOptions::Default()).empty());
    EXPECT_EQ(IndexOptions(true, DiacriticsRemoval::Full, {2}, false)
                  .DescribeDifferences(IndexOptions(true, DiacriticsRemoval::Full, {2, 3}, false)),
              (std::vector<std::string>{"prefix index: index='2 3', configured='2'"}));
}
