/*
 * Starts the built program as a child process in self-test mode and checks its exit code, its
 * error output and the JSON report it writes. Selbsttest prepares the environment and throwaway
 * folders, runs the child and returns a Lauf; the parameterised test then reads the report through
 * Lesen and Namen and compares it with the expectations in a Fall. Exit code 0 goes with a report
 * whose Ok is true, 1 with one whose Ok is false, and 2 with a run that stopped because it could
 * not write the report. Server addresses come from the test's own environment, and a case is
 * skipped when one it needs is unset.
 */
#include "TemporaererOrdner.h"

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Ordavin::Kern::Test::TemporaererOrdner;

// qgetenv gives an empty array both for an unset and for an empty variable, so both end as
// nullopt. A value made of blanks is not empty and comes back as it is.
std::optional<QString> Wert(const char* name) {
    const QByteArray wert = qgetenv(name);
    if (wert.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(wert);
}

// The -1 stands for a run without a usable exit code: no start, a timeout or a crash. No test
// expects it, so such a run fails the comparison of the codes.
struct Lauf {
    int code = -1;
    std::string fehlerausgabe;
};

/// The program in self-test mode with exactly the self-test's variables given, in folders of its own;
/// the print check reaches the test spooler, where there is one.
Lauf Selbsttest(const QStringList& argumente, const std::vector<std::pair<const char*, QString>>& variablen,
                const std::filesystem::path& arbeitsordner) {
    // Both folders must exist for as long as the child runs, so they are locals of this function
    // and the leftovers are looked for before it returns.
    TemporaererOrdner testordner;
    TemporaererOrdner tmp;
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    // The child starts from the environment of the test run, so values set there would leak in: a
    // MongoDB address in the shell would turn the case without variables into one with a database.
    // They are removed first, and just those of the case come back below.
    for (const char* name : {"ORDAVIN_SELBSTTEST_MONGO", "ORDAVIN_SELBSTTEST_SMTP",
                             "ORDAVIN_SELBSTTEST_POSTGRES", "CUPS_SERVER", "QT_QPA_PLATFORM"})
        umgebung.remove(QString::fromLatin1(name));
    for (const auto& [name, wert] : variablen)
        umgebung.insert(QString::fromLatin1(name), wert);
    // Set after the variables of the case, so this value wins. Without a test spooler the child
    // gets a fixed local address instead of the machine's own CUPS configuration.
    umgebung.insert(QStringLiteral("CUPS_SERVER"), Wert("ORDAVIN_TEST_CUPS_SERVER").value_or("127.0.0.1:9"));
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"), QString::fromStdString(testordner.Pfad().string()));
    umgebung.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.Pfad().string()));
    // Declared after the folders and so destroyed before them: on the timeout path the destructor
    // of QProcess kills the child while its folders still exist.
    QProcess programm;
    programm.setProcessEnvironment(umgebung);
    programm.setWorkingDirectory(QString::fromStdString(arbeitsordner.string()));
    programm.start(QStringLiteral(ORDAVIN_PROGRAMM), QStringList{QStringLiteral("--selbsttest")} + argumente);
    // False after 60 seconds and also when the program could not be started. Both give the default
    // Lauf with code -1 and no error output.
    if (!programm.waitForFinished(60000))
        return {};
    // The child must have cleared its own temporary files from TMPDIR by the time it ends. A
    // leftover is a non-fatal failure in the calling test, which still gets its Lauf.
    for (const auto& eintrag : std::filesystem::directory_iterator(tmp.Pfad()))
        EXPECT_FALSE(eintrag.path().filename().string().starts_with("ordavin-selbsttest"))
            << "left behind: " << eintrag.path();
    // exitCode() means nothing after a crash, so it is read only after a normal exit.
    return {programm.exitStatus() == QProcess::NormalExit ? programm.exitCode() : -1,
            programm.readAllStandardError().toStdString()};
}

// A file that cannot be opened gives an empty string, which the caller has to check before
// parsing. Binary mode keeps the bytes as written, so a byte-order mark would show.
std::string Lesen(const std::filesystem::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), {}};
}

// Keeps the order of the report, so comparing the result also checks the order of the checks. A
// missing key makes at() throw, which fails the test.
std::vector<std::string> Namen(const nlohmann::json& bericht) {
    std::vector<std::string> namen;
    for (const auto& eintrag : bericht.at("Pruefungen"))
        namen.push_back(eintrag.at("Name").get<std::string>());
    return namen;
}

// The names every case expects first, in report order; names that depend on the variables are
// appended behind them.
const std::vector<std::string> ZehnPruefungen{
    "JSON (Quellgenerator)",
    "Rezept-PDF (Qt, Schriften)",
    "Druckvorlage (Layout-Skript, Platzhalter, Logo)",
    "E-Mail (Rezept-PDF im Anhang)",
    "Drucken (CUPS)",
    "GDT (CP437 lesen, 6310 schreiben)",
    "RTF in Text (Codepages, GBK)",
    "Einstellungen (JSON-Datei)",
    "Kennwortschutz und Praxisschlüssel",
    "Bibliothek (Regal, Suche, Rezeptentwurf)",
};

// Takes the first list by value, so the shared constants stay unchanged. Mit(ZehnPruefungen,
// {Ueberspringen}) gives 11 names, and the case with all three servers gives 10 + 2 + 1 = 13.
std::vector<std::string> Mit(std::vector<std::string> namen, const std::vector<std::string>& dazu) {
    namen.insert(namen.end(), dazu.begin(), dazu.end());
    return namen;
}

// The same name as the first of the database checks: without a MongoDB address the report has this
// one entry, marked as skipped, in place of the two real ones.
const std::string Ueberspringen = "MongoDB (BsonDocument)";
const std::vector<std::string> Datenbankpruefungen{"MongoDB (BsonDocument)",
                                                   "Ablagen (Rezepte, Patienten, Stammdaten)"};
// Unlike the MongoDB check this one leaves no skipped entry: without its variable the name is
// missing from the report.
const std::string Uebernahme = "Übernahme (PostgreSQL lesen)";

enum class Angabe { Server, Leer };

struct Fall {
    const char* name;
    /// The self-test's variables given: the test server's value, or blanks.
    std::vector<std::pair<const char*, Angabe>> variablen;
    std::vector<std::string> namen;
    // In the table this is 0 exactly where a real MongoDB address is given, as a skipped database
    // check makes the whole self-test end with 1.
    int code;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Fall& fall, std::ostream* aus) {
    *aus << fall.name;
}

class SelbsttestProgrammLauf : public testing::TestWithParam<Fall> {};

TEST_P(SelbsttestProgrammLauf, DieVariablenEntscheidenWelchePruefungenLaufen) {
    const Fall& fall = GetParam();
    // Without a spooler the print check fails, as it must.
    if (!Wert("ORDAVIN_TEST_CUPS_SERVER"))
        GTEST_SKIP() << "the print check needs the CUPS test spooler (ORDAVIN_TEST_CUPS_SERVER is not set)";
    std::vector<std::pair<const char*, QString>> variablen;
    for (const auto& [name, angabe] : fall.variablen) {
        if (angabe == Angabe::Leer) {
            // Blanks reach the child as a set variable that is not empty. The case built on them
            // expects the same names and code as the one without variables, so the program has to
            // treat blanks as not set.
            variablen.emplace_back(name, QStringLiteral("  \t"));
            continue;
        }
        const auto wert = Wert(name);
        if (!wert)
            GTEST_SKIP() << name << " is not set (scripts/test sets it from its test servers)";
        variablen.emplace_back(name, *wert);
    }
    TemporaererOrdner arbeit;
    const auto datei = arbeit.Pfad() / "bericht.json";
    const auto lauf = Selbsttest({QString::fromStdString(datei.string())}, variablen, arbeit.Pfad());
    EXPECT_EQ(lauf.code, fall.code) << lauf.fehlerausgabe;
    const std::string text = Lesen(datei);
    // Must stop here when the report is missing: front() on an empty string is undefined, and the
    // parser would throw.
    ASSERT_FALSE(text.empty());
    // UTF-8 without a byte-order mark, in the program's escaping: pure ASCII.
    EXPECT_EQ(text.front(), '{');
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as less than 0x80.
    EXPECT_TRUE(
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const auto bericht = nlohmann::json::parse(text);
    EXPECT_EQ(Namen(bericht), fall.namen);
    EXPECT_EQ(bericht.at("Ok").get<bool>(), fall.code == 0);
    for (const auto& eintrag : bericht.at("Pruefungen")) {
        const auto name = eintrag.at("Name").get<std::string>();
        const auto meldung = eintrag.at("Meldung").get<std::string>();
        // The name alone does not tell a skipped check from a real one, because both kinds of
        // report contain it. The expected code does: with 1 the entry is the skipped one, with 0
        // it has to be Ok like the rest.
        if (name == Ueberspringen && fall.code == 1) {
            EXPECT_EQ(meldung, "übersprungen: ORDAVIN_SELBSTTEST_MONGO ist nicht gesetzt");
            EXPECT_EQ(eintrag.at("Millisekunden").get<std::int64_t>(), 0);
            // Searched in the raw text, since parsing has already turned the escape back into the
            // letter. This pins the form of the escape, with capital hex digits.
            EXPECT_NE(text.find(R"("\u00FCbersprungen: ORDAVIN_SELBSTTEST_MONGO ist nicht gesetzt")"),
                      std::string::npos);
        } else {
            EXPECT_TRUE(eintrag.at("Ok").get<bool>()) << name << ": " << meldung;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faelle, SelbsttestProgrammLauf,
                         testing::Values(Fall{"OhneVariablen", {}, Mit(ZehnPruefungen, {Ueberspringen}), 1},
                                         Fall{"NurLeerzeichen",
                                              {{"ORDAVIN_SELBSTTEST_MONGO", Angabe::Leer},
                                               {"ORDAVIN_SELBSTTEST_SMTP", Angabe::Leer},
                                               {"ORDAVIN_SELBSTTEST_POSTGRES", Angabe::Leer}},
                                              Mit(ZehnPruefungen, {Ueberspringen}),
                                              1},
                                         Fall{"AlleDrei",
                                              {{"ORDAVIN_SELBSTTEST_MONGO", Angabe::Server},
                                               {"ORDAVIN_SELBSTTEST_SMTP", Angabe::Server},
                                               {"ORDAVIN_SELBSTTEST_POSTGRES", Angabe::Server}},
                                              Mit(ZehnPruefungen, Mit(Datenbankpruefungen, {Uebernahme})),
                                              0},
                                         Fall{"NurMongo",
                                              {{"ORDAVIN_SELBSTTEST_MONGO", Angabe::Server}},
                                              Mit(ZehnPruefungen, Datenbankpruefungen),
                                              0},
                                         Fall{"NurPostgres",
                                              {{"ORDAVIN_SELBSTTEST_POSTGRES", Angabe::Server}},
                                              Mit(ZehnPruefungen, {Ueberspringen, Uebernahme}),
                                              1}),
                         [](const testing::TestParamInfo<Fall>& info) {
                             // The name becomes the end of the test's name, so it must be unique
                             // and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// Needs no spooler guard: no MongoDB address is given, so the code is 1 whether or not the print
// check succeeds.
TEST(SelbsttestProgramm, OhneDateiangabeSchreibtErDieDateiMitDerZeitInDenArbeitsordner) {
    TemporaererOrdner arbeit;
    const auto lauf = Selbsttest({}, {}, arbeit.Pfad());
    EXPECT_EQ(lauf.code, 1) << lauf.fehlerausgabe;
    std::vector<std::string> dateien;
    for (const auto& eintrag : std::filesystem::directory_iterator(arbeit.Pfad()))
        dateien.push_back(eintrag.path().filename().string());
    ASSERT_EQ(dateien.size(), 1u);
    const auto& name = dateien[0];
    // The pattern stands for its length: 11 characters of prefix, 8 for the date, a hyphen, 6 for
    // the time and 5 for the ending make 31. The hyphen after the date is therefore at index 19.
    EXPECT_EQ(name.size(), std::string("selbsttest-yyyyMMdd-HHmmss.json").size()) << name;
    EXPECT_TRUE(name.starts_with("selbsttest-20") && name.ends_with(".json") && name[19] == '-') << name;
}

TEST(SelbsttestProgramm, EineDateiInEinemFehlendenOrdnerBrichtMitZweiAbUndNenntDenGrund) {
    TemporaererOrdner arbeit;
    const auto datei = arbeit.Pfad() / "fehlt" / "bericht.json";
    const auto lauf = Selbsttest({QString::fromStdString(datei.string())}, {}, arbeit.Pfad());
    EXPECT_EQ(lauf.code, 2);
    // The program must not create the missing folder on its way to the error.
    EXPECT_FALSE(std::filesystem::exists(datei.parent_path()));
    EXPECT_TRUE(lauf.fehlerausgabe.find("Selbsttest abgebrochen: ") != std::string::npos)
        << lauf.fehlerausgabe;
    EXPECT_NE(lauf.fehlerausgabe.find("AtomicFileError: "), std::string::npos) << lauf.fehlerausgabe;
}

} // namespace
