/*
 * Pins how a list of command-line arguments becomes an Aufruf: start mode, document kind, file
 * paths and hints about arguments that were not used. A table of cases feeds one parameterized
 * test, which calls Aufruf::Lesen with Voll as the path resolver, so that expected paths do not
 * depend on the real working directory. Separate tests cover the parsers for a single argument,
 * the printed form, and arguments that are not valid UTF-8, whose bytes must survive in paths
 * while hints show replacement characters.
 */
#include <Ordavin.Kern/Befehlszeile/Aufruf.h>
#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <gtest/gtest.h>

using Ordavin::Kern::Befehlszeile::Aufruf;
using Ordavin::Kern::Befehlszeile::Startart;
using Ordavin::Kern::Dokumente::DokumentArten;

namespace {

// Stands in for making a path full: relative paths are resolved against a fixed folder.
std::string Voll(std::string_view pfad) {
    // Only a leading slash counts as absolute here. A drive path is therefore prefixed too, which
    // is why one row expects "/arbeit/C:\praxis\a.gdt".
    return pfad.starts_with('/') ? std::string(pfad) : "/arbeit/" + std::string(pfad);
}

// One row of the table, filled by position. The order of the fields is part of every row, so a new
// field belongs at the end with a default; the defaults let a row stop after the last value it
// cares about.
struct Fall {
    const char* name;
    std::vector<std::string> argumente;
    Startart startart;
    // True expects Art to point at the standard document kind, false expects a null pointer.
    bool mitArt = false;
    std::optional<std::string> gdt = {};
    std::optional<std::string> ergebnis = {};
    std::optional<std::string> auftrag = {};
    bool mitDaten = false;
    // Compared as a whole list, so both the wording and the order of the hints matter, and a row
    // without hints demands that none are given.
    std::vector<std::string> hinweise = {};
    // Handed to Lesen as its second argument. With false, "/gdt" stops being an option and is read
    // as an absolute path.
    bool schraegstrich = true;
};

// The rows also settle who wins when arguments compete. Of two bare paths the first stays and a
// hint is given, but of two gdt options the last one wins without a hint. Help gives way to a path
// or a kind; sicherung beats a kind but loses to a path; selbsttest drops the GDT file. With
// "--selbsttest -x a.json b.json" the first path becomes the result file, "-x" earns a hint, and
// "b.json" disappears without one.
const Fall Faelle[] = {
    {"leer", {}, Startart::Verwaltung},
    {"nur Leerzeichen", {"  ", "", "\t"}, Startart::Verwaltung},
    {"gdt, Pfad und Art", {"-gdt", "a.gdt", "rezept"}, Startart::Dokument, true, "/arbeit/a.gdt"},
    {"gdt gefolgt von der Art nimmt sie nicht als Datei", {"-gdt", "rezept"}, Startart::Dokument, true},
    {"nackter Pfad", {"a.gdt"}, Startart::Dokument, false, "/arbeit/a.gdt"},
    {"nackte Art", {"rezept"}, Startart::Dokument, true},
    {"zwei Pfade",
     {"a.gdt", "/x/b.gdt"},
     Startart::Dokument,
     false,
     "/arbeit/a.gdt",
     {},
     {},
     false,
     {"Mehr als eine GDT-Datei angegeben – es gilt „/arbeit/a.gdt“"}},
    {"gdt zweimal mit Wert", {"-gdt=a.gdt", "--gdt:b.gdt"}, Startart::Dokument, false, "/arbeit/b.gdt"},
    {"gdt mit Laufwerk nach dem Doppelpunkt",
     {"/gdt:C:\\praxis\\a.gdt"},
     Startart::Dokument,
     false,
     "/arbeit/C:\\praxis\\a.gdt"},
    {"selbsttest allein", {"--selbsttest"}, Startart::Selbsttest},
    {"selbsttest mit Datei",
     {"--selbsttest", "bericht.json"},
     Startart::Selbsttest,
     false,
     {},
     "/arbeit/bericht.json"},
    {"selbsttest mit Wert",
     {"--selbsttest=bericht.json"},
     Startart::Selbsttest,
     false,
     {},
     "/arbeit/bericht.json"},
    {"selbsttest verwirft gdt", {"--selbsttest", "-gdt", "a.gdt"}, Startart::Selbsttest},
    {"selbsttest nimmt nackten Pfad einmal",
     {"--selbsttest", "-x", "a.json", "b.json"},
     Startart::Selbsttest,
     false,
     {},
     "/arbeit/a.json",
     {},
     false,
     {"Unbekannte Angabe „-x“"}},
    {"Hilfe vor gdt", {"-h", "-gdt", "a.gdt"}, Startart::Dokument, false, "/arbeit/a.gdt"},
    {"Hilfe nach gdt", {"-gdt", "a.gdt", "/?"}, Startart::Dokument, false, "/arbeit/a.gdt"},
    {"Hilfe allein", {"--HELP"}, Startart::Hilfe},
    {"Hilfe und Art", {"--hilfe", "rezept"}, Startart::Dokument, true},
    {"sicherung und Art", {"--sicherung", "rezept"}, Startart::Sicherung},
    {"sicherung und Pfad", {"--sicherung", "a.gdt"}, Startart::Dokument, false, "/arbeit/a.gdt"},
    {"datenbank-entfernen mit Daten",
     {"--datenbank-entfernen", " --mit-daten"},
     Startart::DatenbankEntfernen,
     false,
     {},
     {},
     {},
     true},
    {"mit-daten allein", {"--mit-daten"}, Startart::Verwaltung},
    {"datenbankrechner mit Auftrag",
     {"--datenbankrechner", "/tmp/job/auftrag.json"},
     Startart::Datenbankrechner,
     false,
     {},
     {},
     "/tmp/job/auftrag.json"},
    {"datenbankrechner mit Wert in Anführung",
     {"--datenbankrechner= \"/tmp/a b.json\" "},
     Startart::Datenbankrechner,
     false,
     {},
     {},
     "/tmp/a b.json"},
    {"ein Bindestrich, zwei, Schrägstrich, Großschreibung",
     {"-GDT", "a.gdt", "--Gdt", "b.gdt", "/gDt", "c.gdt"},
     Startart::Dokument,
     false,
     "/arbeit/c.gdt"},
    {"ohne Schrägstrich-Optionen ist /gdt ein Pfad",
     {"/gdt"},
     Startart::Dokument,
     false,
     "/gdt",
     {},
     {},
     false,
     {},
     false},
    {"zwei Bindestriche mit Ziffer",
     {"--abc1"},
     Startart::Verwaltung,
     false,
     {},
     {},
     {},
     false,
     {"Unbekannte Angabe „--abc1“"}},
    {"Bindestrich mit Ziffer",
     {"-5"},
     Startart::Verwaltung,
     false,
     {},
     {},
     {},
     false,
     {"Unbekannte Angabe „-5“"}},
    {"zwei Bindestriche allein",
     {"--"},
     Startart::Verwaltung,
     false,
     {},
     {},
     {},
     false,
     {"Unbekannte Angabe „--“"}},
    {"Bindestrich-Wort mit Endung ist eine GDT-Datei",
     {"-x.gdt"},
     Startart::Dokument,
     false,
     "/arbeit/-x.gdt"},
    {"leerer Wert nimmt das nächste Argument",
     {"-gdt=", "a.gdt"},
     Startart::Dokument,
     false,
     "/arbeit/a.gdt"},
    {"unbekannte Option mit Wert",
     {"--farbe=rot"},
     Startart::Verwaltung,
     false,
     {},
     {},
     {},
     false,
     {"Unbekannte Angabe „--farbe=rot“"}},
    {"unbekanntes Wort",
     {"rezepte"},
     Startart::Verwaltung,
     false,
     {},
     {},
     {},
     false,
     {"Unbekannte Angabe „rezepte“"}},
    {"Rahmen-Argument mit Wort", {"--velmora-firstrun", "1.2.3"}, Startart::Verwaltung},
    {"Rahmen-Argument vor Option", {"--VELMORA-updated", "--sicherung"}, Startart::Sicherung},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fall.
// Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const Fall& fall, std::ostream* os) {
    *os << fall.name;
}

// Carries no state of its own; it only ties the Fall parameter to the test below.
class AufrufLesen : public ::testing::TestWithParam<Fall> {};

} // namespace

// Runs once per row and uses EXPECT throughout, so a single run reports each field that differs
// rather than just the first.
TEST_P(AufrufLesen, GibtStartartWerteUndHinweise) {
    const auto& f = GetParam();
    const auto a = Aufruf::Lesen(f.argumente, f.schraegstrich, Voll);
    EXPECT_EQ(a.Startart, f.startart);
    // Compares addresses, not contents: Lesen must hand out the very object that Standard() refers
    // to, and an equal copy would fail.
    EXPECT_EQ(a.Art, f.mitArt ? &DokumentArten::Standard() : nullptr);
    EXPECT_EQ(a.GdtDatei, f.gdt);
    EXPECT_EQ(a.Ergebnisdatei, f.ergebnis);
    EXPECT_EQ(a.Auftragsdatei, f.auftrag);
    EXPECT_EQ(a.MitDaten, f.mitDaten);
    EXPECT_EQ(a.Hinweise, f.hinweise);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique.
// The index in front keeps two rows apart even if their cleaned names coincide: row 2, "gdt, Pfad
// und Art", becomes "2_gdt__Pfad_und_Art". Inserting a row renumbers the ones after it, which
// matters to saved test filters.
INSTANTIATE_TEST_SUITE_P(Befehlszeile, AufrufLesen, ::testing::ValuesIn(Faelle), [](const auto& info) {
    std::string name;
    // Works byte by byte, so an umlaut in UTF-8 is two steps. The cast is needed because isalnum
    // is undefined for negative values other than EOF, which such bytes are where char is signed.
    for (const char c : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return std::to_string(info.index) + "_" + name;
});

TEST(Aufruf, OptionWertUndPfad) {
    // The name comes back in lower case, without its dashes and cut off before the value.
    EXPECT_EQ(Aufruf::Option("--GDT=x", true), "gdt");
    EXPECT_EQ(Aufruf::Option("/?", true), "?");
    EXPECT_EQ(Aufruf::Option("/?", false), std::nullopt);
    EXPECT_EQ(Aufruf::Option("-", true), std::nullopt);
    EXPECT_EQ(Aufruf::Option("-mit-daten", true), "mit-daten");
    // A letter outside ASCII does not start an option name, just as a lone dash does not.
    EXPECT_EQ(Aufruf::Option("-ä", true), std::nullopt);

    // Blanks around the value go first, then the quotes, so the blank inside the path is kept.
    // Quotes with nothing between them count as no value.
    EXPECT_EQ(Aufruf::Wert("--gdt= \"C:\\a b.gdt\" "), "C:\\a b.gdt");
    EXPECT_EQ(Aufruf::Wert("--gdt=\"\""), std::nullopt);
    EXPECT_EQ(Aufruf::Wert("--gdt"), std::nullopt);
    // Only the first separator splits, which is what lets a value contain a drive colon.
    EXPECT_EQ(Aufruf::Wert("/x:a:b"), "a:b");

    EXPECT_TRUE(Aufruf::SiehtAusWiePfad("a\\b"));
    // A dot needs something after it: ".gdt" passes, "datei." does not. A backslash is enough by
    // itself.
    EXPECT_TRUE(Aufruf::SiehtAusWiePfad(".gdt"));
    EXPECT_FALSE(Aufruf::SiehtAusWiePfad("datei."));
    EXPECT_FALSE(Aufruf::SiehtAusWiePfad("rezept"));
}

TEST(Aufruf, LeerUndDruckform) {
    EXPECT_EQ(Aufruf::Leer(), Aufruf{});
    // Fixes the exact text: absent values print as nothing after the equals sign, and an empty
    // list still prints as "Liste".
    EXPECT_EQ(Velmora::Core::ToPrintable(Aufruf::Leer()),
              "Aufruf { Startart = Verwaltung, Art = , GdtDatei = , Ergebnisdatei = , Auftragsdatei = , "
              "MitDaten = False, Hinweise = Liste }");
    const auto a = Aufruf::Lesen({"-gdt", "/praxis/a.gdt", "rezept"}, true, Voll);
    EXPECT_EQ(Velmora::Core::ToPrintable(a),
              "Aufruf { Startart = Dokument, Art = rezept, GdtDatei = /praxis/a.gdt, Ergebnisdatei = , "
              "Auftragsdatei = , MitDaten = False, Hinweise = Liste }");
}

TEST(Aufruf, ArgumenteDieKeinUtf8SindBleibenBytesUndWerdenZuHinweisenMitErsatzzeichen) {
    // A Latin-1 file name as older practice systems write it: "Müller" with the single byte 0xFC.
    const std::string latin1 = "/srv/gdt/M\xFCller.gdt";
    // Each raw byte must reach GdtDatei unchanged, while a hint shows one U+FFFD per invalid byte,
    // so "\xFF\xFE" gives two. Trimming still has to work on such text: the bare path loses a
    // leading tab and a trailing no-break space (C2 A0) although the bytes between them are not
    // valid UTF-8.
    const struct {
        const char* name;
        std::vector<std::string> argumente;
        Startart startart;
        std::optional<std::string> gdt;
        std::vector<std::string> hinweise;
    } faelle[] = {
        {"gdt mit Datei", {"--gdt", latin1}, Startart::Dokument, latin1, {}},
        {"gdt mit Wert und Leerraum", {"--gdt= " + latin1 + " "}, Startart::Dokument, latin1, {}},
        {"nackter Pfad mit Leerraum", {"\t" + latin1 + "\xC2\xA0"}, Startart::Dokument, latin1, {}},
        {"relativer Pfad", {"M\xFCller.gdt"}, Startart::Dokument, "/arbeit/M\xFCller.gdt", {}},
        {"zwei Pfade",
         {latin1, "/srv/gdt/b.gdt"},
         Startart::Dokument,
         latin1,
         {"Mehr als eine GDT-Datei angegeben – es gilt „/srv/gdt/M\uFFFDller.gdt“"}},
        {"unbekanntes Wort",
         {"M\xFCller"},
         Startart::Verwaltung,
         std::nullopt,
         {"Unbekannte Angabe „M\uFFFDller“"}},
        {"unbekannte Option mit Wert",
         {"--f\xFCr=\xFF\xFE"},
         Startart::Verwaltung,
         std::nullopt,
         {"Unbekannte Angabe „--f\uFFFDr=\uFFFD\uFFFD“"}},
        {"abgeschnittene Folge am Ende", {"--gdt", "/srv/a\xC3"}, Startart::Dokument, "/srv/a\xC3", {}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Aufruf a;
        // Declared before the macro so that the result outlives its statement. ASSERT leaves the
        // whole test on a throw, so the later rows are then not run.
        ASSERT_NO_THROW(a = Aufruf::Lesen(f.argumente, true, Voll));
        EXPECT_EQ(a.Startart, f.startart);
        EXPECT_EQ(a.GdtDatei, f.gdt);
        EXPECT_EQ(a.Hinweise, f.hinweise);
    }
}
