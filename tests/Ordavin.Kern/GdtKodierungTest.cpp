#include <Ordavin.Kern/Gdt/Din66003Kodierung.h>
#include <Ordavin.Kern/Gdt/GdtKodierung.h>

#include <gtest/gtest.h>

using namespace Ordavin::Kern::Gdt;

TEST(Din66003, SetztDieDeutschenZeichenAufIhreAsciiPlaetze) {
    const auto& din = Din66003Kodierung::Instanz();
    const struct {
        const char* zeichen;
        char byte;
    } hin[] = {{"§", 0x40}, {"Ä", 0x5B}, {"Ö", 0x5C}, {"Ü", 0x5D}, {"ä", 0x7B}, {"ö", 0x7C}, {"ü", 0x7D},
               {"ß", 0x7E}, {"A", 0x41}, {"@", '?'},  {"~", '?'},  {"[", '?'},  {"é", '?'},  {"€", '?'}};
    for (const auto& f : hin)
        EXPECT_EQ(din.Kodieren(f.zeichen), std::string(1, f.byte)) << f.zeichen;
    EXPECT_EQ(din.Kodieren(std::string_view("\0", 1)), std::string(1, '\0'));

    EXPECT_EQ(din.Dekodieren("\x40\x5C\x7E\x41"), "§ÖßA");
    EXPECT_EQ(din.Dekodieren("\x80\xFF"), "??");
    const std::string text = "Müller § Straße";
    EXPECT_EQ(din.Kodieren(text).size(), 15u) << "one byte per character";
    EXPECT_EQ(din.Dekodieren(din.Kodieren(text)), text);
    EXPECT_TRUE(din.Darstellbar(text));
    EXPECT_FALSE(din.Darstellbar("a@b"));
}

TEST(GdtKodierungen, ZeichensatzZuKodierungUndFeld9206) {
    EXPECT_EQ(GdtKodierungen::Kodierung(GdtZeichensatz::SiebenBit).Name(), "din_66003");
    EXPECT_EQ(GdtKodierungen::Kodierung(GdtZeichensatz::Cp437).Name(), "ibm437");
    EXPECT_EQ(GdtKodierungen::Kodierung(static_cast<GdtZeichensatz>(0)).Name(), "ibm437");
    EXPECT_EQ(GdtKodierungen::Kodierung(static_cast<GdtZeichensatz>(6)).Name(), "ibm437");
    const struct {
        int zeichensatz;
        std::optional<std::string> feld;
    } faelle[] = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "3"}, {5, std::nullopt}, {0, std::nullopt}, {6, std::nullopt}};
    for (const auto& f : faelle)
        EXPECT_EQ(GdtKodierungen::Feld9206(static_cast<GdtZeichensatz>(f.zeichensatz)), f.feld) << f.zeichensatz;
}

TEST(GdtKodierungen, StandardtabellenUndDarstellbarkeit) {
    const auto& cp437 = GdtKodierungen::Kodierung(GdtZeichensatz::Cp437);
    const auto& latin1 = GdtKodierungen::Kodierung(GdtZeichensatz::Iso88591);
    const auto& latin9 = GdtKodierungen::Kodierung(GdtZeichensatz::Iso885915);
    const auto& utf8 = GdtKodierungen::Kodierung(GdtZeichensatz::Utf8);

    // Every byte below 0x80 stands for itself, control codes included.
    std::string ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii += static_cast<char>(b);
    EXPECT_EQ(cp437.Dekodieren(ascii), ascii);
    EXPECT_EQ(cp437.Kodieren(ascii), ascii);
    EXPECT_EQ(cp437.Dekodieren("\x81\xE1\x84"), "üßä");
    EXPECT_EQ(cp437.Kodieren("Müßig"), "M\x81\xE1ig");
    EXPECT_EQ(latin1.Kodieren("ä"), "\xE4");
    EXPECT_EQ(latin9.Kodieren("€"), "\xA4");

    // A character the set lacks is caught, not silently substituted.
    EXPECT_FALSE(cp437.Darstellbar("5 €"));
    EXPECT_FALSE(latin1.Darstellbar("€"));
    EXPECT_TRUE(latin9.Darstellbar("€"));
    EXPECT_TRUE(cp437.Darstellbar("é"));
    EXPECT_EQ(cp437.Kodieren("€"), "?");

    EXPECT_EQ(utf8.Kodieren("ä"), "\xC3\xA4") << "no byte-order mark";
    EXPECT_EQ(utf8.Dekodieren("a\xFF"), "a\uFFFD");
}
