/*
 * Checks which caution texts CautionRules::Text lets through and in what form. One table pairs
 * each input with its expected result and a single loop runs the rows: text without a countable
 * letter or digit gives no value, other text comes back with white space removed at its two ends
 * only.
 */
#include <KAVIRON.Wiki.Contracts/Dto/CautionRules.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using KAVIRON::Wiki::Contracts::Dto::CautionRules;

TEST(CautionRules, CountsOnlyTextWithALetterOrDigitAndTrimsIt) {
    const struct {
        const char* what;
        std::optional<std::string> text;
        // A letter such as U+20000 gives nullopt by itself, yet the digit in "\U00020000 1" makes
        // the whole text count.
        std::optional<std::string> counts;
    } cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"blanks and breaks", " \t\r\n\u00A0\u3000", std::nullopt},
        {"punctuation", "!?-- ...", std::nullopt},
        {"symbols", "€ § ★", std::nullopt},
        {"word framed by white space", " \n Vorsicht bei Kindern\u2028\t", "Vorsicht bei Kindern"},
        {"inner white space stays", "a \n b", "a \n b"},
        {"ASCII digit", "7", "7"},
        {"Arabic-Indic digit", "\u0663", "\u0663"},
        {"Devanagari digit framed", " \u0967 ", "\u0967"},
        {"superscript two", "\u00B2", std::nullopt},
        {"Roman numeral", "\u2163", std::nullopt},
        {"modifier letter", "\u02B0", "\u02B0"},
        {"Chinese character", "慎", "慎"},
        {"letter beyond the Basic Multilingual Plane", "\U00020000", std::nullopt},
        {"such a letter beside a digit", "\U00020000 1", "\U00020000 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CautionRules::Text(c.text), c.counts) << c.what;
}
