/*
 * Checks the notice about missing fonts in two steps. The first test feeds chosen fonts into the
 * text and compares it word for word; the second lets the search run against a font configuration
 * of its own and then against the machine's.
 */
#include <Ordavin.Setup/Schriftpruefung.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Ordavin::Setup;

TEST(Schriftpruefung, NenntDieFehlendenSchriftenUndIhrePakete) {
    EXPECT_EQ(Schriftenhinweis({}), std::nullopt);
    const auto& alle = BenoetigteSchriften();
    // Stops the test before the fixed positions 0, 1 and 4 are read from a list of another length.
    ASSERT_EQ(alle.size(), 6u);
    // Both Liberation families come from one package, named once.
    EXPECT_EQ(
        Schriftenhinweis({alle[0], alle[1], alle[4]}),
        "Ordavin ist installiert, aber auf diesem Rechner fehlen Schriften für die Rezepte: Liberation Sans, "
        "Liberation Serif, eine chinesische Schrift wie Noto Sans CJK SC. Ohne sie bleiben chinesische "
        "Zeichen und Emoji im Ausdruck leer und Vorlagen brechen anders um. Bitte nachinstallieren mit: "
        "sudo apt-get install fonts-liberation2 fonts-noto-cjk");
}

TEST(Schriftpruefung, FindetMitNurEinerSchriftfamilieAlleAnderenFehlend) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    if (!std::filesystem::exists(dejavu))
        GTEST_SKIP() << "no DejaVu fonts in " << dejavu;
    const auto ordner =
        std::filesystem::temp_directory_path() / ("ordavin-setup-schriften-" + std::to_string(::getpid()));
    // Creates both levels at once; the stream below would not create a missing folder.
    std::filesystem::create_directories(ordner / "cache");
    // The unnamed stream is closed at the end of this statement, so the configuration is fully
    // written before the search reads it.
    std::ofstream(ordner / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
        << dejavu.string() << "</dir>\n  <cachedir>" << (ordner / "cache").string()
        << "</cachedir>\n</fontconfig>\n";
    EXPECT_EQ(FehlendeSchriften(ordner / "fonts.conf"), BenoetigteSchriften());
    std::filesystem::remove_all(ordner);
    // The machine of the tests has them all (scripts/setup installs them).
    EXPECT_EQ(FehlendeSchriften(), std::vector<Schrift>{});
}
