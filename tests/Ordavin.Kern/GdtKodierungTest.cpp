/*
 * Pins how GDT text turns into bytes and back. GdtKodierungen picks an encoding by character set;
 * Dekodieren turns bytes into UTF-8, Kodieren goes the other way and puts "?" for what the set
 * lacks, KodierenStreng returns nothing instead, and Darstellbar tells beforehand. The 7-bit
 * German set is tested on its own, code page 437 byte by byte, the others by a few telling
 * characters. Some checks also run text through GdtSchreiber::Umschreiben, which leaves text alone
 * that the encoding can write.
 */
#include <Ordavin.Kern/Gdt/Din66003Kodierung.h>
#include <Ordavin.Kern/Gdt/GdtKodierung.h>
#include <Ordavin.Kern/Gdt/GdtSchreiber.h>
#include <Velmora.Core/Text.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Gdt;

TEST(Din66003, SetztDieDeutschenZeichenAufIhreAsciiPlaetze) {
    const auto& din = Din66003Kodierung::Instanz();
    // The German letters and the section sign take over ASCII places, so the characters that had
    // those places can no longer be written: 0x5B is "Ä", and "[" gives "?".
    const struct {
        const char* zeichen;
        char byte;
    } hin[] = {{"§", 0x40}, {"Ä", 0x5B}, {"Ö", 0x5C}, {"Ü", 0x5D}, {"ä", 0x7B}, {"ö", 0x7C}, {"ü", 0x7D},
               {"ß", 0x7E}, {"A", 0x41}, {"@", '?'},  {"~", '?'},  {"[", '?'},  {"é", '?'},  {"€", '?'}};
    for (const auto& f : hin)
        EXPECT_EQ(din.Kodieren(f.zeichen), std::string(1, f.byte)) << f.zeichen;
    // The explicit length keeps the NUL in the text; built from the bare pointer, the view would
    // be empty and the check would prove nothing.
    EXPECT_EQ(din.Kodieren(std::string_view("\0", 1)), std::string(1, '\0'));

    EXPECT_EQ(din.Dekodieren("\x40\x5C\x7E\x41"), "§ÖßA");
    EXPECT_EQ(din.Dekodieren("\x80\xFF"), "??");
    const std::string text = "Müller § Straße";
    // In UTF-8 the same text takes 18 bytes, as ü, § and ß need two each.
    EXPECT_EQ(din.Kodieren(text).size(), 15u) << "one byte per character";
    EXPECT_EQ(din.Dekodieren(din.Kodieren(text)), text);
    EXPECT_TRUE(din.Darstellbar(text));
    EXPECT_FALSE(din.Darstellbar("a@b"));
}

TEST(GdtKodierungen, ZeichensatzZuKodierungUndFeld9206) {
    EXPECT_EQ(GdtKodierungen::Kodierung(GdtZeichensatz::SiebenBit).Name(), "din_66003");
    EXPECT_EQ(GdtKodierungen::Kodierung(GdtZeichensatz::Cp437).Name(), "ibm437");
    // The values 0 and 6 get code page 437 rather than an error, so an odd setting still yields an
    // encoding.
    EXPECT_EQ(GdtKodierungen::Kodierung(static_cast<GdtZeichensatz>(0)).Name(), "ibm437");
    EXPECT_EQ(GdtKodierungen::Kodierung(static_cast<GdtZeichensatz>(6)).Name(), "ibm437");
    // 3 and 4 both announce themselves as "3", so field 9206 alone can't tell a reader which one
    // was meant. An empty result means there is no value to announce.
    const struct {
        int zeichensatz;
        std::optional<std::string> feld;
    } faelle[] = {{1, "1"},          {2, "2"},          {3, "3"},         {4, "3"},
                  {5, std::nullopt}, {0, std::nullopt}, {6, std::nullopt}};
    for (const auto& f : faelle)
        EXPECT_EQ(GdtKodierungen::Feld9206(static_cast<GdtZeichensatz>(f.zeichensatz)), f.feld)
            << f.zeichensatz;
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
    // 0xA4 is the euro in ISO 8859-15 but the currency sign in ISO 8859-1, so this byte tells the
    // two apart.
    EXPECT_EQ(latin9.Kodieren("€"), "\xA4");

    // A character the set lacks is caught, not silently substituted.
    EXPECT_FALSE(cp437.Darstellbar("5 €"));
    EXPECT_FALSE(latin1.Darstellbar("€"));
    EXPECT_TRUE(latin9.Darstellbar("€"));
    EXPECT_TRUE(cp437.Darstellbar("é"));
    EXPECT_EQ(cp437.Kodieren("€"), "?");

    EXPECT_EQ(utf8.Kodieren("ä"), "\xC3\xA4") << "no byte-order mark";
    // A broken byte gives U+FFFD here, not the "?" of the 7-bit set.
    EXPECT_EQ(utf8.Dekodieren("a\xFF"), "a\uFFFD");
}

TEST(GdtKodierungen, Cp437FolgtDerStandardtabelleInAllen256Bytes) {
    // The standard table of code page 437 (the one published with Unicode's mapping files): bytes
    // below 0x80 stand for themselves, control codes included; these are the characters from 0x80 on.
    constexpr char16_t oben[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 0x88
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 0x98
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 0xA8
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // 0xB8
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // 0xC8
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // 0xD8
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // 0xE8
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // 0xF8
    };
    const auto& cp437 = GdtKodierungen::Kodierung(GdtZeichensatz::Cp437);
    for (int b = 0; b < 256; ++b) {
        std::string zeichen;
        // The table starts at 0x80: byte 0x9B reads oben[0x1B], which is 0x00A2, the cent sign.
        const char16_t erwartet = b < 0x80 ? static_cast<char16_t>(b) : oben[b - 0x80];
        // No entry lies beyond U+FFFF, so one 16-bit unit is a whole character and widening it is
        // enough.
        Velmora::Core::Text::AppendUtf8(zeichen, char32_t{erwartet});
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(cp437.Dekodieren(byte), zeichen) << "Byte " << b;
        // The strict form is used for the way back because it can't hide a gap behind a "?".
        EXPECT_EQ(cp437.KodierenStreng(zeichen), byte) << "Byte " << b;
        EXPECT_TRUE(cp437.Darstellbar(zeichen)) << "Byte " << b;
    }

    // The micro sign of a dose goes out and comes back as itself; Greek mu has no place of its own
    // and is written on the same byte rather than as "?".
    EXPECT_EQ(cp437.Kodieren("500 µg"), "500 \xE6g");
    EXPECT_EQ(cp437.Dekodieren("500 \xE6g"), "500 µg");
    EXPECT_EQ(cp437.Kodieren("500 \u03BCg"), "500 \xE6g");
    // Umschreiben keeps both letters, since the encoding can write both; they merge onto 0xE6
    // later, in Kodieren.
    EXPECT_EQ(GdtSchreiber::Umschreiben("500 µg", cp437), "500 µg");
    EXPECT_EQ(GdtSchreiber::Umschreiben("500 \u03BCg", cp437), "500 \u03BCg");
    EXPECT_EQ(cp437.KodierenStreng("5 €"), std::nullopt);
}
