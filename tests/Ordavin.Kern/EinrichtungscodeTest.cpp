/*
 * Pins down the set-up code, a line of text that carries database access and practice key between
 * workstations: a prefix, the settings as JSON in base64url, a hyphen and four check characters.
 * Helpers build codes around arbitrary content, so that the tests can reach each stage of reading
 * and compare the message it gives. Further tests cover the round trip, the hiding of secrets in
 * printed text and the saved file. The last one runs the whole way with two separate folders and
 * protection keys.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <Ordavin.Kern/Einstellungen/EinrichtungscodeJson.h>
#include <Ordavin.Kern/Sicherheit/DpapiSchutz.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <Velmora.Core/Base64.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using Ordavin::Kern::Einstellungen::ArbeitsplatzSpeicher;
using Ordavin::Kern::Einstellungen::DatenbankZugang;
using Ordavin::Kern::Einstellungen::Einrichtungscode;
using Ordavin::Kern::Einstellungen::EinrichtungscodeFehler;
using Ordavin::Kern::Einstellungen::EinrichtungscodeJson;
using Ordavin::Kern::Sicherheit::DpapiSchutz;
using Ordavin::Kern::Sicherheit::Praxisschluessel;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;
namespace Base64 = Velmora::Core::Base64;
namespace fs = std::filesystem;

namespace {

// The four messages follow the stages of reading: the prefix, then the separator with the check
// characters, then decoding and JSON types, and last a usable server and port. A code with several
// faults gets the message of the earliest stage.
const std::string KeinCode = "Das ist kein Einrichtungscode von Ordavin. Er beginnt mit „ORDAVIN1-“.";
const std::string Unvollstaendig =
    "Der Einrichtungscode ist unvollständig. Bitte ihn noch einmal ganz kopieren und einfügen.";
const std::string NichtLesbar = "Der Einrichtungscode ließ sich nicht lesen. Bitte ihn noch einmal kopieren.";
const std::string OhneRechner = "Im Einrichtungscode fehlt der Rechner der Datenbank.";

// A code around any content, with matching check characters.
std::string Code(std::string_view nutzlast) {
    // The check characters are taken over the encoded text, not the decoded bytes. Content that is
    // not even base64url therefore passes the check and reaches the decoder.
    return "ORDAVIN1-" + std::string(nutzlast) + "-" + Einrichtungscode::Pruefzeichen(nutzlast);
}
std::string CodeMitJson(std::string_view json) {
    return Code(Base64::EncodeUrl(json));
}

// Every field is set. The "+", "/", "=" and "ü" in the secrets are there for the escaping and the
// encoding.
const Einrichtungscode Voll{"db.praxis.local", 27018, "praxis", "ordavin", "Pa+ss-ü", "c2VjcmV0+/8="};
// Hand-made from the JSON {"s":"db.praxis.local","p":27018,"d":"praxis","u":"ordavin",
// "k":"Pa\u002Bss-\u00FC","x":"c2VjcmV0\u002B/8="}; codes in circulation must keep reading.
const std::string VollText = "ORDAVIN1-"
                             "eyJzIjoiZGIucHJheGlzLmxvY2FsIiwicCI6MjcwMTgsImQiOiJwcmF4aXMiLCJ1Ijoib3JkYXZp"
                             "biIsImsiOiJQYVx1MDAyQnNzLVx1MDBGQyIsIngiOiJjMlZqY21WMFx1MDAyQi84PSJ9-c34f";

// The database name stays at its default, "ordavin", and the optional fields stay unset.
Einrichtungscode Minimal() {
    Einrichtungscode code;
    code.Server = "db";
    code.Port = 27017;
    return code;
}

// A code that is accepted by mistake gives a text that equals no expected message, so the
// comparison in the caller fails.
std::string Meldung(std::string_view text) {
    try {
        Einrichtungscode::Lesen(text);
    } catch (const EinrichtungscodeFehler& fehler) {
        return fehler.what();
    }
    return "(keine Ausnahme)";
}

} // namespace

TEST(Einrichtungscode, WritesTheKnownFormAndTheCheckCharactersOfSha256) {
    // The SHA-256 of "abc" begins with the bytes ba 78; the check characters are these first two
    // bytes in lowercase hex.
    EXPECT_EQ(Einrichtungscode::Pruefzeichen("abc"), "ba78");
    EXPECT_EQ(EinrichtungscodeJson::Schreiben(Minimal()), R"({"s":"db","p":27017,"d":"ordavin"})");
    EXPECT_EQ(EinrichtungscodeJson::Schreiben(Voll),
              R"({"s":"db.praxis.local","p":27018,"d":"praxis","u":"ordavin","k":"Pa\u002Bss-\u00FC",)"
              R"("x":"c2VjcmV0\u002B/8="})");
    EXPECT_EQ(Minimal().AlsText(), "ORDAVIN1-eyJzIjoiZGIiLCJwIjoyNzAxNywiZCI6Im9yZGF2aW4ifQ-e5a6");
    EXPECT_EQ(Voll.AlsText(), VollText);
    EXPECT_EQ(Einrichtungscode::Lesen(VollText), Voll);
}

TEST(Einrichtungscode, ReadsBackEveryRecordWithServerAndPort) {
    // The ports 1 and 65535 are the ends of the valid range. The second and third records differ
    // in unset and empty fields, and reading must keep that difference.
    const Einrichtungscode faelle[] = {
        Voll,
        {"localhost", 1, "ordavin", std::nullopt, std::nullopt, std::nullopt},
        {"10.0.0.7", 65535, "", "", "", ""},
        {"[::1]", 27017, "Praxis Müller", "user@praxis",
         R"(-+/"\'<>&`)"
         "\n\t",
         Praxisschluessel::Neu()},
        {"db", 27017, "ordavin", std::nullopt, "漢方 und 😀 und \u2028", std::nullopt},
        // base64url of this JSON holds "-", so the split must take the last one.
        {"db~~", 27017, "ordavin", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& code : faelle) {
        SCOPED_TRACE(code.Server);
        const auto text = code.AlsText();
        // Blanks and line breaks would be lost in reading, and "=" is padding that the reader
        // refuses.
        EXPECT_EQ(text.find_first_of(" \t\r\n="), std::string::npos) << text;
        EXPECT_EQ(Einrichtungscode::Lesen(text), code);
    }
    // Secures the premise of the last record: the "~" that ends a group of three bytes has 62 as
    // its low six bits, which base64url writes as "-". Without that hyphen, splitting at the first
    // one after the prefix would pass too.
    ASSERT_NE(Base64::EncodeUrl(EinrichtungscodeJson::Schreiben(faelle[5])).find('-'), std::string::npos);
}

TEST(Einrichtungscode, IgnoresWhiteSpaceAnywhereAndTheCaseOfThePrefix) {
    std::string umbrochen;
    // Breaks the code every 20 characters and indents the next line, as a mail program may do.
    for (std::size_t i = 0; i < VollText.size(); i += 20)
        umbrochen += VollText.substr(i, 20) + "\r\n    ";
    // White space after every single character, including no-break space, em space and line
    // separator, so skipping only the ASCII kinds would not be enough.
    std::string ueberall;
    for (const char c : VollText)
        ueberall += std::string(1, c) + " \t\u00A0\u2003\u2028";

    // The prefix has nine characters, so substr(9) is the rest of the code. Only the prefix may
    // change its case, since base64url tells upper from lower.
    const std::string texte[] = {
        umbrochen,
        ueberall,
        "\n\t  " + VollText + "  \r\n",
        "ordavin1-" + VollText.substr(9),
        "Ordavin1-" + VollText.substr(9),
    };
    for (const auto& text : texte) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Einrichtungscode::Lesen(text), Voll);
    }
}

TEST(Einrichtungscode, ReadsTheContentFromDefaultsAndSkipsOtherKeys) {
    // A missing "d" gives the default name, and null counts as missing, but an empty "u" stays an
    // empty string. Keys are case-sensitive: "S" does not replace "s". Unknown keys are skipped
    // even when they hold nested values.
    const struct {
        const char* json;
        Einrichtungscode erwartet;
    } faelle[] = {
        {R"({"s":"db","p":27017})", {"db", 27017, "ordavin", std::nullopt, std::nullopt, std::nullopt}},
        {R"({"p":1,"s":"db","S":"x","k":null,"z":[1,{}],"d":"p2"})", {"db", 1, "p2", {}, {}, {}}},
        {R"({"s":"db","p":2,"u":"","x":"schluessel"})", {"db", 2, "ordavin", "", std::nullopt, "schluessel"}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.json);
        EXPECT_EQ(Einrichtungscode::Lesen(CodeMitJson(fall.json)), fall.erwartet);
    }
}

TEST(Einrichtungscode, RejectsBrokenCodesWithTheMessageForTheUser) {
    // The content lies between the nine characters of the prefix and the last hyphen.
    const auto nutzlast = VollText.substr(9, VollText.rfind('-') - 9);
    const auto pruef = VollText.substr(VollText.rfind('-') + 1);
    auto geaendert = VollText;
    // Position 20 lies inside the content. Choosing between two letters makes sure that the
    // character really changes.
    geaendert[20] = geaendert[20] == 'A' ? 'B' : 'A';
    auto pruefGeaendert = VollText;
    pruefGeaendert.back() = pruefGeaendert.back() == '0' ? '1' : '0';
    std::string pruefGross = pruef;
    for (auto& c : pruefGross)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Check characters made of digits alone would have no upper case, and the case below would
    // then test an intact code.
    ASSERT_NE(pruefGross, pruef);

    // A value of the wrong type, such as the port "27017" as text, is unreadable, whereas a number
    // outside 1 to 65535 counts as a missing server. 1e999 does not fit a double and so fails at
    // the earlier stage. A JSON null is read like an empty object, and a server of nothing but
    // white space like none.
    const struct {
        std::string name, text, meldung;
    } faelle[] = {
        {"leer", "", KeinCode},
        {"nur Leerraum", " \r\n", KeinCode},
        {"kürzer als der Präfix", "ORDAVIN1", KeinCode},
        {"anderer Präfix", "ORDAVIN2-" + VollText.substr(9), KeinCode},
        {"Präfix nicht am Anfang", "X" + VollText, KeinCode},
        {"nur der Präfix", "ORDAVIN1-", Unvollstaendig},
        {"kein Trenner", "ORDAVIN1-" + nutzlast + pruef, Unvollstaendig},
        {"Prüfzeichen groß", "ORDAVIN1-" + nutzlast + "-" + pruefGross, Unvollstaendig},
        {"ein Prüfzeichen geändert", pruefGeaendert, Unvollstaendig},
        {"ein Prüfzeichen fehlt", VollText.substr(0, VollText.size() - 1), Unvollstaendig},
        {"Prüfzeichen fehlen", "ORDAVIN1-" + nutzlast + "-", Unvollstaendig},
        {"Inhalt um ein Zeichen gekürzt", "ORDAVIN1-" + nutzlast.substr(1) + "-" + pruef, Unvollstaendig},
        {"ein Zeichen des Inhalts geändert", geaendert, Unvollstaendig},
        {"leerer Inhalt", Code(""), NichtLesbar},
        {"kein base64url", Code("e$J9"), NichtLesbar},
        {"base64url mit Füllzeichen", Code(Base64::EncodeUrl(R"({"s":"db","p":27017})") + "=="), NichtLesbar},
        {"Standard-Base64", Code(Base64::Encode(R"({"s":"db~~","p":27017})")), NichtLesbar},
        {"kein JSON", CodeMitJson("Hallo"), NichtLesbar},
        {"JSON-Liste", CodeMitJson(R"([{"s":"db","p":27017}])"), NichtLesbar},
        {"JSON-Text", CodeMitJson(R"("db")"), NichtLesbar},
        {"kein UTF-8", CodeMitJson("{\"s\":\"d\xFF\",\"p\":27017}"), NichtLesbar},
        {"Port als Text", CodeMitJson(R"({"s":"db","p":"27017"})"), NichtLesbar},
        {"Port mit Nachkommastellen", CodeMitJson(R"({"s":"db","p":27017.5})"), NichtLesbar},
        {"Port jenseits von double", CodeMitJson(R"({"s":"db","p":1e999})"), NichtLesbar},
        {"Server als Zahl", CodeMitJson(R"({"s":1,"p":27017})"), NichtLesbar},
        {"null", CodeMitJson("null"), OhneRechner},
        {"leeres Objekt", CodeMitJson("{}"), OhneRechner},
        {"ohne Port", CodeMitJson(R"({"s":"db"})"), OhneRechner},
        {"Port 0", CodeMitJson(R"({"s":"db","p":0})"), OhneRechner},
        {"Port 65536", CodeMitJson(R"({"s":"db","p":65536})"), OhneRechner},
        {"Port negativ", CodeMitJson(R"({"s":"db","p":-1})"), OhneRechner},
        {"ohne Server", CodeMitJson(R"({"p":27017})"), OhneRechner},
        {"Server nur Leerraum", CodeMitJson(R"({"s":" \t\u00A0","p":27017})"), OhneRechner},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(Meldung(fall.text), fall.meldung);
    }
}

TEST(Einrichtungscode, AttachesTheDecodingFailureAsCauseWithoutRevealingTheSecret) {
    // One failure each from the JSON syntax, a field's type and the base64url decoding, all with
    // the secret in the input.
    const std::string texte[] = {
        CodeMitJson(R"({"s":"db","p":1,"k":"Geheim-123)"),
        CodeMitJson(R"({"s":"db","p":"Geheim-123"})"),
        Code("Geheim-123$"),
    };
    for (const auto& text : texte) {
        SCOPED_TRACE(text);
        try {
            Einrichtungscode::Lesen(text);
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const EinrichtungscodeFehler& fehler) {
            EXPECT_EQ(fehler.what(), NichtLesbar);
            try {
                // This returns normally when no cause is attached, and the next line then reports
                // it. ADD_FAILURE does not throw, so the handlers here cannot swallow the report.
                std::rethrow_if_nested(fehler);
                ADD_FAILURE() << "keine Ursache";
            } catch (const std::exception& ursache) {
                // The cause's own text is checked as well, because a decoder's message could quote
                // its input.
                EXPECT_EQ(std::string(ursache.what()).find("Geheim"), std::string::npos) << ursache.what();
            }
        }
    }
}

TEST(Einrichtungscode, PrintableFormHidesPasswordAndPracticeKey) {
    EXPECT_EQ(Velmora::Core::ToPrintable(Voll), "Einrichtungscode { Server = db.praxis.local, Port = 27018, "
                                                "Datenbankname = praxis, Benutzer = ordavin, Kennwort = ***, "
                                                "Praxisschluessel = *** }");
}

TEST(Einrichtungscode, SavesTheCodeAsALineInAFileOnlyItsOwnerCanRead) {
    const TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "Ordavin-Einrichtungscode.txt";
    {
        // The old content is longer than the code, so writing over it without truncating would
        // leave a tail behind. The block closes the stream before the file is written again.
        std::ofstream alt(datei);
        alt << "alter Inhalt, der viel länger ist als der neue Code und ganz ersetzt werden muss";
    }
    // A mode given when opening applies only to a new file; here the existing one, readable by
    // all, has to be narrowed.
    fs::permissions(datei, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    // With an empty mask the process removes no permission bits by itself, so the narrow mode must
    // come from the function. The mask belongs to the whole process and is put back right after
    // the call.
    const auto alteMaske = ::umask(0);

    Einrichtungscode::DateiSchreiben(VollText, datei);

    ::umask(alteMaske);
    std::ifstream ein(datei, std::ios::binary);
    const std::string inhalt(std::istreambuf_iterator<char>(ein), {});
    EXPECT_EQ(inhalt, VollText + "\r\n");
    EXPECT_EQ(fs::status(datei).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // What was saved reads back as it was.
    EXPECT_EQ(Einrichtungscode::Lesen(inhalt), Voll);
}

// The way through two workstations: A makes the code from its settings, B reads it, protects the
// secrets for its own user and ends with the same database access and practice key.
TEST(Einrichtungscode, CarriesDatabaseAccessAndPracticeKeyFromOneWorkstationToAnother) {
    const TemporaererOrdner a;
    const TemporaererOrdner b;
    const auto praxisschluessel = Praxisschluessel::Neu();
    // Declared outside the blocks because B's result is compared with it.
    Ordavin::Kern::Datenbank::Verbindungsangaben angabenA;
    std::string code;
    {
        const Umgebungsvariable testordner("ORDAVIN_TESTORDNER", a.Pfad().string());
        const DpapiSchutz schutz(a.Pfad() / "schluessel");
        auto einstellungen = ArbeitsplatzSpeicher::Laden();
        einstellungen.Datenbank = DatenbankZugang{"db.praxis.local", 27018, "ordavin",
                                                  schutz.Schuetzen("Kenn-wort+/\"ü"), "praxis"};
        einstellungen.PraxisschluesselGeschuetzt = schutz.Schuetzen(praxisschluessel);
        ArbeitsplatzSpeicher::Speichern(einstellungen);

        // Loaded again, so that the code is made from what was stored and not from the values in
        // memory.
        const auto geladen = ArbeitsplatzSpeicher::Laden();
        angabenA = geladen.Datenbank->Angaben(schutz);
        // Both secrets are opened first, since B could not open A's protection. The database name
        // comes third here but last in DatenbankZugang.
        code = Einrichtungscode{angabenA.Server,        angabenA.Port,
                                angabenA.Datenbankname, angabenA.Benutzer,
                                angabenA.Kennwort,      schutz.Oeffnen(geladen.PraxisschluesselGeschuetzt)}
                   .AlsText();
    }
    {
        const Umgebungsvariable testordner("ORDAVIN_TESTORDNER", b.Pfad().string());
        const DpapiSchutz schutz(b.Pfad() / "schluessel");
        // Pasted from a mail that wrapped it.
        const auto gelesen = Einrichtungscode::Lesen(code.substr(0, 30) + "\r\n" + code.substr(30));
        auto einstellungen = ArbeitsplatzSpeicher::Laden();
        // Shows that B starts blank; if A's settings were still read, the comparisons below would
        // hold without the code.
        ASSERT_FALSE(einstellungen.IstEingerichtet());
        einstellungen.Datenbank =
            DatenbankZugang{gelesen.Server, gelesen.Port, gelesen.Benutzer,
                            schutz.Schuetzen(gelesen.Kennwort.value()), gelesen.Datenbankname};
        einstellungen.PraxisschluesselGeschuetzt = schutz.Schuetzen(gelesen.Praxisschluessel.value());
        ArbeitsplatzSpeicher::Speichern(einstellungen);

        const auto geladen = ArbeitsplatzSpeicher::Laden();
        // The opened values are compared, as the protected texts come from different keys.
        EXPECT_EQ(geladen.Datenbank->Angaben(schutz), angabenA);
        EXPECT_EQ(schutz.Oeffnen(geladen.PraxisschluesselGeschuetzt), praxisschluessel);
        // B's file holds B's protection, which A's key does not open.
        const DpapiSchutz schutzA(a.Pfad() / "schluessel");
        // A foreign key gives an empty result, not an exception.
        EXPECT_EQ(schutzA.Oeffnen(geladen.PraxisschluesselGeschuetzt), std::nullopt);
    }
    // Ties the comparison to the password typed in at the start; otherwise both sides could be
    // equally wrong.
    EXPECT_EQ(angabenA.Kennwort, "Kenn-wort+/\"ü");
}
