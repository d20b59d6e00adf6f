/*
 * Checks how GdtSchreiber turns an answer into GDT bytes and puts them on disk. Schreiben builds
 * the record, Zeile one line, Umschreiben replaces what the target encoding can't hold, and
 * Speichern writes the file. The record tests start from Minimal, take the output apart again with
 * Zeilen and then compare ids with Kennungen or values with Inhalte, so each of them also checks
 * the length prefixes. The file tests share a fixture that gives them a folder of their own.
 */
#include <Ordavin.Kern/Gdt/GdtSchreiber.h>
#include <Velmora.Core/Text.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace Ordavin::Kern::Gdt;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// One line taken apart, without its length prefix and CR LF. The content is still in the encoding
// of the record.
struct Zeile {
    std::string kennung;
    std::string inhalt;
};

// Splits a record into its lines and checks each line's own length prefix on the way.
std::vector<Zeile> Zeilen(const std::string& satz) {
    std::vector<Zeile> zeilen;
    std::size_t pos = 0;
    while (pos < satz.size()) {
        const auto ende = satz.find("\r\n", pos);
        EXPECT_NE(ende, std::string::npos);
        const auto zeile = satz.substr(pos, ende + 2 - pos);
        // stoul reads base ten by default, so a prefix such as "013" means 13 and not an octal
        // number.
        EXPECT_EQ(std::stoul(zeile.substr(0, 3)), zeile.size()) << zeile;
        // The prefix takes three characters, the id four and CR LF two: of the 13 bytes of
        // "01330004711" plus CR LF, 4 from position 7 on are content.
        zeilen.push_back({zeile.substr(3, 4), zeile.substr(7, zeile.size() - 9)});
        pos = ende + 2;
    }
    return zeilen;
}

std::vector<std::string> Kennungen(const std::vector<Zeile>& zeilen) {
    std::vector<std::string> k;
    for (const auto& z : zeilen)
        k.push_back(z.kennung);
    return k;
}

// Returns the values in record order, as an id may occur many times; an empty list means the field
// was not written.
std::vector<std::string> Inhalte(const std::vector<Zeile>& zeilen, std::string_view kennung) {
    std::vector<std::string> i;
    for (const auto& z : zeilen)
        if (z.kennung == kennung)
            i.push_back(z.inhalt);
    return i;
}

GdtAntwort Minimal() {
    GdtAntwort a;
    a.Patient.Nachname = "Muster";
    a.Datum = 2026y / December / 16d;
    // Fixed values keep the output independent of the clock, and the single-digit minute and
    // second show whether zeros are padded: "090507".
    a.Uhrzeit = Velmora::Core::TimeOfDay(9, 5, 7);
    return a;
}

} // namespace

TEST(GdtSchreiber, SatzMitPflichtfeldernUndLaenge) {
    const auto satz = GdtSchreiber::Schreiben(Minimal(), GdtZeichensatz::Cp437);
    const auto zeilen = Zeilen(satz);
    EXPECT_EQ(Kennungen(zeilen), (std::vector<std::string>{"8000", "8100", "9206", "9218", "3101", "8402",
                                                           "6200", "6201", "8432", "8439"}));
    EXPECT_EQ(Inhalte(zeilen, "8000"), std::vector<std::string>{"6310"});
    // The value counts the whole record, its own line included, and is padded with zeros to five
    // digits.
    EXPECT_EQ(Inhalte(zeilen, "8100"),
              std::vector<std::string>{std::string(5 - std::to_string(satz.size()).size(), '0') +
                                       std::to_string(satz.size())});
    EXPECT_EQ(Inhalte(zeilen, "9206"), std::vector<std::string>{"2"});
    EXPECT_EQ(Inhalte(zeilen, "9218"), std::vector<std::string>{"02.10"});
    EXPECT_EQ(Inhalte(zeilen, "8402"), std::vector<std::string>{"ALLG00"});
    EXPECT_EQ(Inhalte(zeilen, "6200"), std::vector<std::string>{"16122026"});
    EXPECT_EQ(Inhalte(zeilen, "8439"), std::vector<std::string>{"090507"});

    auto voll = Minimal();
    voll.EmpfaengerId = "PRAXIS";
    voll.AbsenderId = "ORDAVIN";
    voll.Patient.Nummer = "4711";
    voll.Patient.Vorname = "Eva";
    voll.Patient.Geburtsdatum = 1970y / May / 1d;
    // A blank value counts as missing, so field 8402 falls back to "ALLG00".
    voll.Kennfeld = "  ";
    // Setting the PDF path is what adds the block 6302 to 6305 at the end of the record.
    voll.PdfDatei = "/praxis/pdf/rezept.pdf";
    const auto z = Zeilen(GdtSchreiber::Schreiben(voll, GdtZeichensatz::Utf8));
    EXPECT_EQ(Kennungen(z), (std::vector<std::string>{"8000", "8100", "8315", "8316", "9218", "3000", "3101",
                                                      "3102", "3103", "8402", "6200", "6201", "8432", "8439",
                                                      "6302", "6303", "6304", "6305"}));
    EXPECT_EQ(Inhalte(z, "3103"), std::vector<std::string>{"01051970"});
    EXPECT_EQ(Inhalte(z, "8402"), std::vector<std::string>{"ALLG00"});
    EXPECT_EQ(Inhalte(z, "6304"), std::vector<std::string>{"Chinesisches Rezept"});
    EXPECT_EQ(Inhalte(z, "6305"), std::vector<std::string>{"/praxis/pdf/rezept.pdf"});
    EXPECT_TRUE(Inhalte(z, "9206").empty()) << "UTF-8 is not announced";
    EXPECT_EQ(Inhalte(Zeilen(GdtSchreiber::Schreiben(voll, GdtZeichensatz::Iso885915)), "9206"),
              std::vector<std::string>{"3"});
}

TEST(GdtSchreiber, LaengenfeldZaehltSeineEigenenZiffern) {
    // Past 99,999 bytes the 8100 value needs a sixth digit, which lengthens its own line.
    auto a = Minimal();
    // Each of these lines takes 60 + 9 = 69 bytes, so 1600 of them make 110,400 bytes and pass the
    // limit safely above the header fields.
    for (int i = 0; i < 1600; ++i)
        a.Befundzeilen.push_back(std::string(60, 'x'));
    const auto satz = GdtSchreiber::Schreiben(a, GdtZeichensatz::Cp437);
    // Guards the test itself: with a shorter record the sixth digit would never be needed.
    ASSERT_GT(satz.size(), 99999u);
    EXPECT_EQ(Inhalte(Zeilen(satz), "8100"), std::vector<std::string>{std::to_string(satz.size())});
}

TEST(GdtSchreiber, BefundzeilenWerdenUmbrochenUndBereinigt) {
    const std::string wort = "abcdefghi ";
    auto a = Minimal();
    a.Befundzeilen = {
        wort + wort + wort + wort + wort + wort + wort + wort + wort + wort + wort + wort +
            wort, // 130 characters
        std::string(70, 'w'),
        "eins\r\n\r\nzwei",
        "   ",
        "mit\tTab",
        "\r\n\n",
    };
    // The limit is 60 characters. Six words of ten fill it, and the trailing blank is trimmed to
    // leave 59, so the 13 words split into 6, 6 and 1. A word of 70 has no blank to break at and
    // is cut into 60 and 10. Line ends inside an entry start a new line, blank lines vanish, and a
    // tab becomes a blank.
    const auto befunde = Inhalte(Zeilen(GdtSchreiber::Schreiben(a, GdtZeichensatz::Cp437)), "6220");
    const auto sechs = wort + wort + wort + wort + wort + "abcdefghi";
    EXPECT_EQ(befunde, (std::vector<std::string>{sechs, sechs, "abcdefghi", std::string(60, 'w'),
                                                 std::string(10, 'w'), "eins", "zwei", "mit Tab"}));
}

TEST(GdtSchreiber, UmschreibenJeZeichensatz) {
    // Replacement goes to the closest form the set can hold: "é" loses its accent only in the
    // 7-bit set, U+01D6 keeps its dots and loses the macron, and typographic marks become plain
    // ones. What has no such form becomes "?", one for the euro but two for the emoji. The eight
    // ASCII characters between a and b gave their places to German letters or, like "@", to the
    // section sign.
    const struct {
        const char* text;
        GdtZeichensatz zeichensatz;
        const char* ergebnis;
    } faelle[] = {
        {"Café", GdtZeichensatz::Cp437, "Café"},
        {"Café", GdtZeichensatz::SiebenBit, "Cafe"},
        {"\u01D6", GdtZeichensatz::Cp437, "ü"},
        {"5 €", GdtZeichensatz::Cp437, "5 ?"},
        {"5 €", GdtZeichensatz::Iso88591, "5 ?"},
        {"5 €", GdtZeichensatz::Iso885915, "5 €"},
        {"a@[]{}|~\\b", GdtZeichensatz::SiebenBit, "a????????b"},
        {"„zitiert“ – ‚so‘ …", GdtZeichensatz::Cp437, "\"zitiert\" - 'so' ..."},
        {"Tee 😀", GdtZeichensatz::Cp437, "Tee ??"},
        {"Tee 😀 €", GdtZeichensatz::Utf8, "Tee 😀 €"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(GdtSchreiber::Umschreiben(f.text, GdtKodierungen::Kodierung(f.zeichensatz)), f.ergebnis)
            << f.text;

    auto a = Minimal();
    a.Patient.Nachname = "Müller";
    const auto satz = GdtSchreiber::Schreiben(a, GdtZeichensatz::SiebenBit);
    // In the 7-bit set "ü" has the byte 0x7D, which ASCII shows as "}".
    EXPECT_NE(satz.find("3101M}ller\r\n"), std::string::npos);
}

TEST(GdtSchreiber, LangerInhaltWirdGekuerzt) {
    const auto& cp437 = GdtKodierungen::Kodierung(GdtZeichensatz::Cp437);
    // Three digits can state at most 999 bytes, which leaves 990 for content after the nine of the
    // frame.
    const auto zeile = GdtSchreiber::Zeile("6220", std::string(1200, 'a'), cp437);
    EXPECT_EQ(zeile.size(), 999u);
    EXPECT_EQ(zeile.substr(0, 3), "999");

    // In UTF-8 the cut ends on a whole character, so the practice system never gets invalid text.
    std::string umlaute;
    for (int i = 0; i < 600; ++i)
        umlaute += "ä";
    const auto utf8 =
        GdtSchreiber::Zeile("6220", "x" + umlaute, GdtKodierungen::Kodierung(GdtZeichensatz::Utf8));
    // The leading "x" shifts the two-byte letters so that the limit of 990 falls inside one. 494
    // letters fit, which makes 1 + 988 + 9 = 998 bytes; a 495th would need 1000.
    EXPECT_EQ(utf8.size(), 998u);
    EXPECT_EQ(utf8.substr(0, 3), "998");
    EXPECT_TRUE(Velmora::Core::Text::IsValidUtf8(utf8));
}

namespace {

// Gives each test a folder path that does not exist yet, so that creating it is part of what
// Speichern has to prove.
class GdtSpeichern : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        ordner_ = fs::temp_directory_path() / ("ordavin-gdt-" + std::to_string(::getpid()));
        fs::remove_all(ordner_);
    }
    void TearDown() override {
        // Restores the owner's rights so that remove_all can clear the folder. This overload
        // throws when the path does not exist, so a test must have created the folder.
        fs::permissions(ordner_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(ordner_);
    }
    static std::string Lesen(const fs::path& p) {
        // Binary mode hands over the bytes as they lie on disk, without translating line ends.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path ordner_;
};

} // namespace

TEST_F(GdtSpeichern, LegtOrdnerAnUndErsetztDieDatei) {
    const auto ziel = ordner_ / "unter" / "TCM2PVS.gdt";
    GdtSchreiber::Speichern(ziel, "alt");
    // The second save meets an existing file and must replace it, not append to it or refuse.
    GdtSchreiber::Speichern(ziel, "neu");
    EXPECT_EQ(Lesen(ziel), "neu");
    EXPECT_EQ(std::distance(fs::directory_iterator(ziel.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(GdtSpeichern, MisslungenesErsetzenLaesstAltesUnveraendert) {
    // A folder in place of the answer file makes the move fail.
    const auto ziel = ordner_ / "TCM2PVS.gdt";
    // The inner folder keeps the target from being empty, so it can't be swapped for a file as an
    // empty folder might be.
    fs::create_directories(ziel / "gesperrt");
    EXPECT_ANY_THROW(GdtSchreiber::Speichern(ziel, "neu"));
    EXPECT_TRUE(fs::is_directory(ziel));
    // The one entry left is the target folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(ordner_), fs::directory_iterator()), 1)
        << "the temporary file is removed";
}
