/*
 * Checks the two ways of taking a name key apart. TryParse validates the form system or
 * system:language and gives both parts or nothing, while SystemOf cuts at the first colon and
 * takes any text.
 */
#include <KAVIRON.Wiki.Contracts/Names/NameKey.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using KAVIRON::Wiki::Contracts::Names::NameKey;
using KAVIRON::Wiki::Contracts::Names::NameKeyParts;

TEST(NameKey, TryParseAcceptsSystemTokensWithAnOptionalLanguageOnly) {
    // These are the longest parts allowed; the last two cases add one letter to each and are
    // refused.
    const std::string system32(32, 's');
    const std::string language16(16, 'l');
    const struct {
        std::string key;
        // A missing language is an empty optional inside the parts, whereas a refused key has no
        // parts at all. Underscores are accepted only in the system, hyphens only in the language.
        std::optional<NameKeyParts> parts;
    } cases[] = {
        {"name:de", NameKeyParts{"name", "de"}},
        {"lat", NameKeyParts{"lat", std::nullopt}},
        {"lat_pharm", NameKeyParts{"lat_pharm", std::nullopt}},
        {"punkt2", NameKeyParts{"punkt2", std::nullopt}},
        {"name:zh-hans", NameKeyParts{"name", "zh-hans"}},
        {system32, NameKeyParts{system32, std::nullopt}},
        {"name:" + language16, NameKeyParts{"name", language16}},
        {"", std::nullopt},
        {"Lat", std::nullopt},
        {"name:De", std::nullopt},
        {"1lat", std::nullopt},
        {"_lat", std::nullopt},
        {"name:1de", std::nullopt},
        {":de", std::nullopt},
        {"name:", std::nullopt},
        {"name:de:at", std::nullopt},
        {"na-me", std::nullopt},
        {"name:de_at", std::nullopt},
        {"name:*", std::nullopt},
        {"lät", std::nullopt},
        {system32 + "s", std::nullopt},
        {"name:" + language16 + "l", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameKey::TryParse(c.key), c.parts) << c.key;
}

// A text without a colon comes back whole, and one that starts with a colon gives an empty system.
TEST(NameKey, SystemOfIsThePartBeforeTheFirstColonWithoutValidation) {
    EXPECT_EQ(NameKey::SystemOf("name:de"), "name");
    EXPECT_EQ(NameKey::SystemOf("lat"), "lat");
    EXPECT_EQ(NameKey::SystemOf("a:b:c"), "a");
    EXPECT_EQ(NameKey::SystemOf(":de"), "");
    EXPECT_EQ(NameKey::SystemOf("Not A Key"), "Not A Key");
}
