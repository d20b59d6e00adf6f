/*
 * Pins two static functions of RegalFormat: how a file name is put together from a code and a
 * number, and which German message a rejected code gets. PruefeCode answers nullopt for a code it
 * accepts, so one table can hold good and bad input alike.
 */
#include <KAVIRON.Wiki.Client.Core/Regale/RegalFormat.h>
#include <gtest/gtest.h>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalFormat;

TEST(RegalFormatTest, FileNameIsCodeHyphenNumber) {
    EXPECT_EQ(RegalFormat::Dateiname("tcm-arzneimittel", 12), "tcm-arzneimittel-12.regal");
    EXPECT_EQ(RegalFormat::Dateiname("abc", 0), "abc-0.regal");
    // The number is appended with its sign and without a range check, so -3 leads to two hyphens
    // in a row.
    EXPECT_EQ(RegalFormat::Dateiname("abc", -3), "abc--3.regal");
}

TEST(RegalFormatTest, CodeRulesInTheirOrder) {
    const std::string empty = "Bitte einen Code eintragen, z. B. „tcm-arzneimittel“.";
    const std::string length = "Der Code muss 3 bis 40 Zeichen lang sein.";
    const std::string characters =
        "Der Code darf nur Kleinbuchstaben ohne Umlaute, Ziffern und Bindestriche enthalten.";
    const std::string hyphens =
        "Der Code darf nicht mit einem Bindestrich beginnen oder enden und keine zwei hintereinander haben.";
    struct Case {
        std::optional<std::string> Code;
        std::optional<std::string> Message;
    };
    // The first rule that fails decides the message. "A" is too short and also upper case, yet it
    // gets the length message; "Abc" has a fitting length and so reaches the character rule.
    const Case cases[] = {
        {std::nullopt, empty},
        {"", empty},
        {"   ", empty},
        {"ab", length},
        {std::string(41, 'a'), length},
        {std::string(40, 'a'), std::nullopt},
        {"A", length},
        {"ärz", characters},
        {"Abc", characters},
        {"ab c", characters},
        {"-abc", hyphens},
        {"abc-", hyphens},
        {"ab--c", hyphens},
        {"tcm-arznei-2", std::nullopt},
        {"a1b", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegalFormat::PruefeCode(c.Code), c.Message) << c.Code.value_or("<none>");
}

} // namespace
