/*
 * Feeds RTF and plain strings to RtfText and compares the UTF-8 text that comes back. A table of
 * named cases pins down single rules, a second table sends one probe through each listed font
 * charset, and the last test feeds cut and random input, where just general properties of the
 * result can be checked. Dokument wraps a fragment in a minimal RTF group, so that a table row
 * shows little more than the control words under test. The tests share no state and may run in any
 * order; the random one has a fixed seed, so a failure repeats.
 */
#include <Ordavin.Kern/Rtf/Codeseiten.h>
#include <Ordavin.Kern/Rtf/RtfText.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Ordavin::Kern::Rtf::Codeseiten;
using Ordavin::Kern::Rtf::RtfText;

// The blank after \rtf1 ends that control word and is swallowed with it, so a fragment may begin
// with a letter without becoming part of the word and without a leading space in the text.
std::string Dokument(const std::string& fragment) {
    return "{\\rtf1 " + fragment + "}";
}

struct Fall {
    const char* name;
    std::string eingabe;
    std::string erwartet;
};

TEST(RtfText, WandeltDieFaelleDesLesersUm) {
    const std::vector<Fall> faelle = {
        {"Probe des Selbsttests",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}}\\f0 Gr\\'fc\\'df "
         "D\\u257?ng \\f1\\'b5\\'b1\\'b9\\'e9\\f0\\par{\\listtext\\'b7\\tab}Ende\\par}",
         "Grüß Dāng 当归\n• Ende"},
        {"leer", "", ""},
        {"nur Leerraum", " \t\r\n\u00A0", ""},
        {"einfacher Text mit Zeilenenden", "a\r\n\r\n\r\nb  \r\n", "a\n\nb"},
        {"einfacher Text mit CR, Seitenvorschub und Unicode-Zeilenenden", "a\rb\fc\u0085d\u2028e\u2029f",
         "a\nb\nc\nd\ne\nf"},
        {"Leerraum vor dem Kopf", "  \n{\\rtf1 x\\par y}", "x\ny"},
        {"Kopf in Großbuchstaben ist Text", "{\\RTF1 x}", "{\\RTF1 x}"},
        {"anderer Anfang ist Text", "x{\\rtf1 y}", "x{\\rtf1 y}"},
        {"Unicode-Punkt im Listentext", Dokument("{\\listtext\\u-3913?\\tab}a"), "• a"},
        {"u8226 ist überall der Punkt", Dokument("\\u8226? a"), "• a"},
        {"uc0", Dokument("\\uc0\\u8364 x"), "€x"},
        {"uc2", Dokument("\\uc2\\u8364 ab"), "€"},
        {"Hexbyte zählt als Ersatzzeichen", Dokument("\\uc1\\u8364\\'80x"), "€x"},
        {"Ersatzzahl gilt nur in der Gruppe", Dokument("{\\uc0\\u8364}\\u8364?x"), "€€x"},
        {"unbekanntes Ziel mit Stern", Dokument("a{\\*\\foo text}b"), "ab"},
        {"Feld", Dokument("{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt Link}}"), "Link"},
        {"Feldergebnis mit Stern", Dokument("{\\*\\fldrslt Link}"), "Link"},
        {"verborgener Text behält seinen Absatz", Dokument("x{\\v hidden\\par}y"), "x\ny"},
        {"cpg936 wie Zeichensatz 134", "{\\rtf1{\\fonttbl{\\f1\\cpg936 SimSun;}}\\f1\\'b5\\'b1}", "当"},
        {"Zeichensatz 1 folgt der Dokument-Codeseite",
         "{\\rtf1\\ansicpg1251{\\fonttbl{\\f1\\fcharset1 X;}}\\f1\\'c4\\'e0}", "Да"},
        {"Symbol-Schrift", "{\\rtf1{\\fonttbl{\\f2\\fcharset2 Symbol;}}\\f2\\'b7\\'41}", "•A"},
        {"eine Klammer zu viel", "{\\rtf1 a}}b}", "ab"},
        {"die letzte Klammer fehlt", "{\\rtf1 a\\par b", "a\nb"},
        {"bin überspringt genau seine Zeichen", Dokument("a\\bin5 {}\\x\\b"), "ab"},
        {"Steuersymbole", Dokument("a\\~b\\_c\\{\\}\\\\\\-d"), "a b-c{}\\d"},
        {"Typografie", Dokument("\\lquote a\\rquote \\ldblquote b\\rdblquote \\emdash\\endash\\bullet"),
         "‘a’“b”—–•"},
        {"Tabelle", Dokument("a\\cell b\\cell\\row c"), "a\tb\nc"},
        {"übersprungene Ziele", Dokument("{\\colortbl;\\red0;}{\\info{\\title T}}{\\pict 0a0b}x"), "x"},
        {"Hex mit Leerraum und kaputtes Hex", Dokument("\\' e\\'zz"), "zz"},
        // Escaped control characters: a CR ends the line, every other one but TAB goes.
        {"CR als Hexbyte", "{\\rtf1 Ren Shen\\'0d9 g\\par Gan Cao}", "Ren Shen\n9 g\nGan Cao"},
        {"CR als Unicode-Zeichen vor dem Absatz", Dokument("a\\u13?\\par b"), "a\nb"},
        {"NUL, BEL, ESC, DEL und C1-Steuerzeichen", Dokument("a\\'00b\\'07c\\u27?d\\u127?e\\u150?f\\u133?g"),
         "abcdef\ng"},
        {"TAB bleibt", Dokument("a\\'09b"), "a\tb"},
        {"Steuerzeichen im einfachen Text",
         std::string("a\0b\x1b"
                     "c\td\re",
                     9),
         "abc\td\ne"},
        {"Leerzeilen zusammengefasst", Dokument("\\par\\par a\\par\\par\\par b\\par\\par"), "a\n\nb"},
        {"gesch\u00FCtztes Leerzeichen und Zeilenende ohne Leerraum", Dokument("a\\u160?\\tab\\par b"),
         "a\nb"},
        {"plain schaltet verborgen ab", Dokument("{\\v x\\plain y}"), "y"},
        {"Parameter außerhalb von 32 Bit", Dokument("\\u99999999999 a"), "a"},
        {"größter Parameter", Dokument("\\uc2147483647\\u8364 ab"), "€"},
        {"ein Parameter über 32 Bit gilt nicht", Dokument("\\uc2147483648\\u8364 ab"), "€b"},
        {"kleinster Parameter", Dokument("\\u-2147483648?x\\u-2147483649 y"), "xy"},
        {"Minus ohne Ziffern ist kein Parameter", Dokument("\\uc-\\u8364 ab"), "€b"},
        {"Zeilenenden im Quelltext sind kein Text", "{\\rtf1 Ren\r\n Shen\n9\rg {\\v a\nb}c}",
         "Ren Shen9g c"},
        // Line and paragraph separators end a line; direction controls and the byte order mark go.
        {"Unicode-Zeilenenden im RTF", Dokument("a\\u8232?b\\u8233?c"), "a\nb\nc"},
        {"Richtungszeichen im RTF", Dokument("a\\u8238?b\\u8234?c\\u8236?d\\u8294?e\\u8297?f\\u-257?g"),
         "abcdefg"},
        {"Richtungszeichen im einfachen Text", "\uFEFF1\u202E0 g\u2066x\u2069", "10 gx"},
    };
    // EXPECT lets the rows after a mismatch still run; the name in the message tells which row
    // failed.
    for (const auto& fall : faelle)
        EXPECT_EQ(RtfText::Umwandeln(fall.eingabe), fall.erwartet) << fall.name;
    // The overload for an optional string gives an empty text when there is no value.
    EXPECT_EQ(RtfText::Umwandeln(std::optional<std::string>()), "");
}

TEST(RtfText, DieProbeHatNeunzehnZeichen) {
    // The same RTF as the first row of the table above. Its text counts 12 units up to the second
    // Chinese character, 1 for the line break, 2 for the bullet and its space and 4 for "Ende",
    // together 19.
    const auto text = RtfText::Umwandeln(std::string_view(
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}}\\f0 Gr\\'fc\\'df "
        "D\\u257?ng \\f1\\'b5\\'b1\\'b9\\'e9\\f0\\par{\\listtext\\'b7\\tab}Ende\\par}"));
    EXPECT_EQ(Velmora::Core::Text::Utf16Length(text), 19u) << text;
}

TEST(RtfText, JedeCodeseiteDerZeichensatztabelleDekodiert) {
    struct Probe {
        int zeichensatz;
        std::string bytes;
        std::string erwartet;
    };
    // The byte takes its meaning from the font's charset: \'e0 is a Hebrew letter under 177 and a
    // Baltic one under 186. Charsets 128, 129, 134 and 136 need two bytes for one character.
    const std::vector<Probe> proben = {
        {0, "\\'e4", "ä"},         {77, "\\'8a", "ä"},        {128, "\\'82\\'a0", "あ"},
        {129, "\\'b0\\'a1", "가"}, {134, "\\'b5\\'b1", "当"}, {136, "\\'a4\\'a4", "中"},
        {161, "\\'e1", "α"},       {162, "\\'fd", "ı"},       {163, "\\'f5", "ơ"},
        {177, "\\'e0", "א"},       {178, "\\'c7", "ا"},       {186, "\\'e0", "ą"},
        {204, "\\'c4", "Д"},       {222, "\\'a1", "ก"},       {238, "\\'b9", "ą"},
    };
    for (const auto& p : proben) {
        // The document names no code page of its own, so the expected letter can come out just
        // through the charset of font f1, which is selected before the bytes.
        const auto rtf =
            "{\\rtf1{\\fonttbl{\\f1\\fcharset" + std::to_string(p.zeichensatz) + " X;}}\\f1 " + p.bytes + "}";
        EXPECT_EQ(RtfText::Umwandeln(rtf), p.erwartet) << "Zeichensatz " << p.zeichensatz;
    }
    for (const int codepage :
         {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000})
        EXPECT_TRUE(Codeseiten::Verfuegbar(codepage)) << codepage;
    // A code page nobody has decodes as 1252.
    EXPECT_EQ(RtfText::Umwandeln(std::string_view("{\\rtf1\\ansicpg4711 \\'80}")), "€");
}

TEST(RtfText, NotbehelfEntferntSteuerwoerterUndKlammern) {
    // \par becomes a line break and leaves the blank behind it, giving "a\n b". \pard and \parx
    // together add a single break, and \b0 goes with its blank, which joins c and d.
    EXPECT_EQ(RtfText::Notbehelf("{\\rtf1\\ansi a\\par b\\pard\\parx c\\b0 d}"), "a\n b\ncd");
    // Line breaks at both ends go, blanks at a line's end go, three breaks in a row shrink to two,
    // but the blank that indents b stays.
    EXPECT_EQ(RtfText::Aufraeumen("\n\na \t\r\n\n\n b\u00A0\n\n"), "a\n\n b");
    EXPECT_EQ(RtfText::Aufraeumen("\u00A9\u00A0x\u00A0\u00A0\n\u00A0\ny\xC2"), "\u00A9 x\n\ny\xC2");
}

// Random and cut RTF: the converter always gives a text and never hangs or throws.
TEST(RtfText, ZufaelligesUndAbgeschnittenesRtfGibtImmerEinenText) {
    const std::string probe =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}{\\f2\\fcharset2 "
        "Symbol;}}{\\colortbl;\\red0\\green0\\blue0;}\\uc1\\f0 Angelicae sinensis radix "
        "(D\\u257?nggu\\u299?) 9 g"
        "\\par{\\listtext\\f2\\'b7\\tab}\\f1\\'b5\\'b1\\'b9\\'e9\\f0\\par{\\*\\fldinst x}{\\fldrslt y}\\bin3 "
        "abc{\\v z}\\u-3913?\\'e4\\par}";
    const std::string bausteine[] = {"{",    "}",     "\\",    "\\'",      "\\'b", "\\u",  "\\u-",
                                     "\\uc", "\\bin", "\\par", "\\*",      "a",    " ",    "9",
                                     "-",    "\\f1",  "\\'e4", "\xC3\xA4", "\xFF", "\\'0", "\\u1"};
    std::mt19937 zufall(57);
    for (int i = 0; i < 2000; ++i) {
        std::string rtf;
        if (i % 2 == 0) {
            // The + 1 lets the cut fall behind the last character, so lengths run from 0 to the
            // whole probe.
            rtf = probe.substr(0, zufall() % (probe.size() + 1));
        } else {
            // No closing brace is added, so many of these documents end inside an open group.
            rtf = "{\\rtf1";
            const auto n = zufall() % 40;
            for (unsigned j = 0; j < n; ++j)
                rtf += bausteine[zufall() % std::size(bausteine)];
        }
        std::string text;
        EXPECT_NO_THROW(text = RtfText::Umwandeln(rtf)) << rtf;
        EXPECT_FALSE(text.ends_with('\n')) << rtf;
        EXPECT_TRUE(Velmora::Core::Text::IsValidUtf8(text)) << rtf;
        // The cast is needed where char is signed: a byte of 0x80 or more would be negative, count
        // as below 0x20 and fail on ordinary UTF-8 letters.
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return (b < 0x20 && c != '\n' && c != '\t') || b == 0x7F;
        })) << rtf;
    }
}

} // namespace
