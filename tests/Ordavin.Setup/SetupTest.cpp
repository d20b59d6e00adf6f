// Ordavin-Setup's run: the table of the core over real files and the real process start of a stand-in
// setup program, and the executable itself with and without its resource.

#include "Hilfen.h"

#include <Ordavin.Setup/Installationslauf.h>
#include <Ordavin.Setup/Installationsordner.h>
#include <Ordavin.Setup/Program.h>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

using namespace Ordavin::Setup;
using namespace Ordavin::Setup::Test;
namespace fs = std::filesystem;

namespace {

enum class Ressource { Probe, Fehlt, Text };
// The second value places the temporary folder beneath a plain file, so the run fails before it
// can start anything.
enum class Ordner { Schreibbar, UnterEinerDatei };

// One row of the table below. Rows are filled by position and leave off trailing members that keep
// their defaults, so a new member belongs at the end; one put in between would shift the values of
// the longer rows.
struct Fall {
    const char* name;
    std::vector<std::string> argumente;
    // The exit code of the whole run: the program's own code, 128 plus the signal number when a
    // signal ended it (15 gives 143), 1 for a failed installation and 2 without a resource.
    int erwarteterCode;
    /// What the setup program received after its own path; none when it must not have run.
    std::optional<std::vector<std::string>> erhalten;
    /// The start of the one message; none when nothing may be shown.
    std::optional<std::string> meldung;
    Ressource ressource = Ressource::Probe;
    Ordner ordner = Ordner::Schreibbar;
    const char* code = nullptr;
    const char* signal = nullptr;
    /// A file planted under the name the run chooses.
    bool gepflanzt = false;
};

std::string Bytes(const fs::path& datei) {
    return DateiLesen(datei);
}

// "{ordner}" in an expected argument stands for the install folder of the test.
constexpr const char* InstallOrdner = "{ordner}";

// GoogleTest prints a row through this operator when a test fails. It has to stay in the namespace
// of Fall, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& aus, const Fall& fall) {
    return aus << fall.name;
}

class SetupLauf : public testing::TestWithParam<Fall> {};

} // namespace

// Runs one row through Ausfuehren with real files and a real process, then checks in turn the exit
// code, the arguments received, the messages shown and what is left in the temporary folder.
TEST_P(SetupLauf, PassesArgumentsAndExitCodesAndAlwaysRemovesItsTemporaryFile) {
    const auto& fall = GetParam();
    Testordner test;
    // Moves the install folder below the test's own folder, which is why the rows expect
    // "Programme/Ordavin" there and not the folder under /opt.
    const Umgebung testordner("ORDAVIN_TESTORDNER", test.Pfad().string());
    const auto argumentdatei = test.Pfad() / "argumente.txt";
    const Umgebung argumente("SETUP_PROBE_ARGUMENTE", argumentdatei.string());
    const Umgebung code("SETUP_PROBE_CODE", fall.code ? std::optional<std::string>(fall.code) : std::nullopt);
    const Umgebung signal("SETUP_PROBE_SIGNAL",
                          fall.signal ? std::optional<std::string>(fall.signal) : std::nullopt);

    auto temp = test.Pfad() / "tmp";
    fs::create_directory(temp);
    if (fall.ordner == Ordner::UnterEinerDatei) {
        // Root writes through every file mode; a path through a plain file stops it all the same.
        DateiSchreiben(test.Pfad() / "datei", "");
        temp = test.Pfad() / "datei" / "tmp";
    }
    const std::string gepflanzt = "von jemand anderem";
    if (fall.gepflanzt)
        DateiSchreiben(temp / "Ordavin-Setup-gepflanzt", gepflanzt);

    // The run gets only a span over these bytes, not a copy. Both strings are therefore locals
    // that live until Ausfuehren has returned.
    const std::string probe = Bytes(SETUP_PROBE);
    const std::string text = "kein Programm, nur Text\n";
    // Stays null for the row without a resource; the run's Ressource is then left as it was
    // constructed.
    const std::string* inhalt = fall.ressource == Ressource::Probe  ? &probe
                                : fall.ressource == Ressource::Text ? &text
                                                                    : nullptr;
    std::vector<std::string> meldungen;
    fs::path gestartet;
    Installationslauf lauf;
    if (inhalt)
        lauf.Ressource = std::as_bytes(std::span<const char>(inhalt->data(), inhalt->size()));
    lauf.Argumente = fall.argumente;
    lauf.Temporaerordner = temp;
    // Wraps the real process start to note the chosen path and to check that the file is on disk
    // at that moment. Later the path is compared with argv[0], and by then the file must be gone.
    lauf.Starten = [&](const Startinformation& start, int programm) {
        gestartet = start.Datei;
        EXPECT_TRUE(fs::exists(start.Datei));
        return Starten(start, programm);
    };
    lauf.Melden = [&](std::string_view meldung) { meldungen.emplace_back(meldung); };
    // The planted row needs a name known in advance so that it can collide with the file written
    // above. The other rows use the real random name.
    lauf.Dateiname = fall.gepflanzt ? std::function<std::string()>([] { return "Ordavin-Setup-gepflanzt"; })
                                    : std::function<std::string()>(ZufaelligerDateiname);

    EXPECT_EQ(Ausfuehren(lauf), fall.erwarteterCode);

    if (fall.erhalten) {
        auto erwartet = *fall.erhalten;
        // Resolves the placeholder here because the test folder is known only at run time, while
        // the table is built beforehand.
        for (auto& argument : erwartet)
            if (argument == InstallOrdner)
                argument = (test.Pfad() / "Programme" / "Ordavin").string();
        auto zeilen = Zeilen(argumentdatei);
        // Has to be an ASSERT: front() and begin() below need at least one line.
        ASSERT_FALSE(zeilen.empty()) << "the setup program did not run";
        EXPECT_EQ(zeilen.front(), gestartet.string()) << "argv[0] is the file's path";
        zeilen.erase(zeilen.begin());
        EXPECT_EQ(zeilen, erwartet);
    } else {
        EXPECT_FALSE(fs::exists(argumentdatei)) << "nothing may have run";
    }
    // Only the start is compared, since the rest can hold a path or a reason from the system. The
    // full wording is checked in SetupMeldung.
    if (fall.meldung) {
        ASSERT_EQ(meldungen.size(), 1u);
        EXPECT_EQ(meldungen[0].substr(0, fall.meldung->size()), *fall.meldung) << meldungen[0];
    } else {
        EXPECT_EQ(meldungen, std::vector<std::string>{});
    }
    // With the folder beneath a plain file there is no directory to list, so this check is left
    // out for that row.
    if (fall.ordner == Ordner::Schreibbar) {
        const auto uebrig = Inhalt(temp);
        // A file that was there before the run belongs to someone else: it must neither be
        // overwritten nor be removed by the cleanup. Its name and its content are both checked for
        // that reason.
        if (fall.gepflanzt) {
            EXPECT_EQ(uebrig, std::vector<std::string>{"Ordavin-Setup-gepflanzt"});
            EXPECT_EQ(DateiLesen(temp / "Ordavin-Setup-gepflanzt"), gepflanzt);
        } else {
            EXPECT_EQ(uebrig, std::vector<std::string>{}) << "the temporary file stays behind";
        }
    }
}

// The argument rows fix how a caller's install option is dropped. It matches in any case, and as a
// separate word it takes the next argument with it: "--INSTALLTO", "D:\x" both vanish. With "="
// only that one argument goes, so "D:\y" after it stays. "--installto:z" and "--installtox" are
// other options and pass through. The run's own option and folder come first. The name of a row
// becomes part of the test name and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faelle, SetupLauf,
    testing::Values(
        Fall{"OhneArgumente", {}, 0, std::vector<std::string>{"--installto", InstallOrdner}, std::nullopt},
        Fall{"InstallOptionInGrossbuchstabenMitWert",
             {"--silent", "--INSTALLTO", "D:\\x", "--log"},
             0,
             std::vector<std::string>{"--installto", InstallOrdner, "--silent", "--log"},
             std::nullopt},
        Fall{"InstallOptionMitGleichheitszeichenAllein",
             {"--InstallTo=D:\\x", "D:\\y", "--installto:z", "--installtox"},
             0,
             std::vector<std::string>{"--installto", InstallOrdner, "D:\\y", "--installto:z", "--installtox"},
             std::nullopt},
        Fall{"InstallOptionAmEnde",
             {"--log", "--installto"},
             0,
             std::vector<std::string>{"--installto", InstallOrdner, "--log"},
             std::nullopt},
        Fall{"Exitcode5OhneMeldung",
             {},
             5,
             std::vector<std::string>{"--installto", InstallOrdner},
             std::nullopt,
             Ressource::Probe,
             Ordner::Schreibbar,
             "5"},
        Fall{"DurchSigtermBeendet",
             {},
             143,
             std::vector<std::string>{"--installto", InstallOrdner},
             std::nullopt,
             Ressource::Probe,
             Ordner::Schreibbar,
             nullptr,
             "15"},
        Fall{"OhneRessource",
             {},
             2,
             std::nullopt,
             std::string("Dieses Installationsprogramm ist unvollständig. Bitte Ordavin-Setup neu von "),
             Ressource::Fehlt},
        Fall{"TemporaerordnerNichtSchreibbar",
             {},
             1,
             std::nullopt,
             std::string("Ordavin ließ sich nicht installieren ("),
             Ressource::Probe,
             Ordner::UnterEinerDatei},
        Fall{"RessourceNichtAusfuehrbar",
             {},
             1,
             std::nullopt,
             std::string("Ordavin ließ sich nicht installieren (Das Setup ließ sich nicht starten: "),
             Ressource::Text},
        Fall{"DateinameBelegt",
             {},
             1,
             std::nullopt,
             std::string("Ordavin ließ sich nicht installieren ("),
             Ressource::Probe,
             Ordner::Schreibbar,
             nullptr,
             nullptr,
             true}),
    [](const testing::TestParamInfo<Fall>& info) { return std::string(info.param.name); });

// Two runs share one message list, so the expected order is the order of the calls. The second
// keeps the unusable temporary folder and still ends with 2, which shows that a missing resource
// is noticed before the folder matters.
TEST(SetupMeldung, TheFailureMessagesReadInFull) {
    Testordner test;
    DateiSchreiben(test.Pfad() / "datei", "");
    std::vector<std::string> meldungen;
    Installationslauf lauf;
    const std::string inhalt = "x";
    lauf.Ressource = std::as_bytes(std::span<const char>(inhalt.data(), inhalt.size()));
    // The folder is itself a plain file, so creating "datei/Ordavin-Setup-x" fails with ENOTDIR,
    // for root too.
    lauf.Temporaerordner = test.Pfad() / "datei";
    lauf.Starten = Starten;
    lauf.Melden = [&](std::string_view meldung) { meldungen.emplace_back(meldung); };
    lauf.Dateiname = [] { return std::string("Ordavin-Setup-x"); };
    EXPECT_EQ(Ausfuehren(lauf), 1);
    // An empty span counts as no resource.
    lauf.Ressource = {};
    EXPECT_EQ(Ausfuehren(lauf), 2);
    const auto datei = (test.Pfad() / "datei" / "Ordavin-Setup-x").string();
    // The reason in brackets is the full path followed by the system's own text for the error. It
    // is built with strerror so that the test does not depend on that wording.
    EXPECT_EQ(
        meldungen,
        (std::vector<std::string>{
            "Ordavin ließ sich nicht installieren (" + datei + ": " + std::strerror(ENOTDIR) +
                "). Bitte prüfen, ob genug Platz auf dem Laufwerk ist, und es noch einmal versuchen. Hilft "
                "das nicht, wenden Sie sich bitte an den KAVIRON-Support.",
            "Dieses Installationsprogramm ist unvollständig. Bitte Ordavin-Setup neu von "
            "downloads.ordavin.example/ordavin/ laden."}));
}

TEST(SetupName, TheTemporaryFileIsNamedWith32HexDigitsOfFreshRandom) {
    const auto a = ZufaelligerDateiname();
    const auto b = ZufaelligerDateiname();
    // regex_match demands that the whole name fits, so extra characters before or after fail as
    // well.
    EXPECT_TRUE(std::regex_match(a, std::regex("Ordavin-Setup-[0-9a-f]{32}"))) << a;
    EXPECT_NE(a, b);
}

// An empty variable counts like one that is not set; otherwise the folder would become a path
// relative to nothing.
TEST(SetupOrdner, TheInstallFolderIsOptOrdavinOrMovesIntoTheTestFolder) {
    EXPECT_EQ(Installationsordner(std::nullopt), fs::path("/opt/Ordavin"));
    EXPECT_EQ(Installationsordner(std::string()), fs::path("/opt/Ordavin"));
    EXPECT_EQ(Installationsordner(std::string("/tmp/t")), fs::path("/tmp/t/Programme/Ordavin"));
}

TEST(SetupMeldung, AWindowOnlyOnADesktopThroughZenityElseKdialog) {
    const auto mit = [](std::vector<std::pair<std::string, std::string>> variablen) {
        return [variablen](std::string_view name) -> std::optional<std::string> {
            for (const auto& [n, w] : variablen)
                if (n == name)
                    return w;
            return std::nullopt;
        };
    };
    const auto nur = [](std::vector<std::string> programme) {
        return [programme](const std::string& datei) {
            return std::find(programme.begin(), programme.end(), datei) != programme.end();
        };
    };
    const std::vector<std::string> beide{"/usr/bin/zenity", "/usr/bin/kdialog"};
    EXPECT_EQ(Meldefenster("a & b", mit({}), nur(beide)), std::nullopt);
    // A variable that is set but empty is no desktop, even with both programs installed.
    EXPECT_EQ(Meldefenster("a & b", mit({{"DISPLAY", ""}}), nur(beide)), std::nullopt);
    // With both programs present zenity wins. "--no-markup" keeps zenity from reading the text as
    // markup, where the bare "&" would be an error.
    EXPECT_EQ(Meldefenster("a & b", mit({{"DISPLAY", ":0"}}), nur(beide)),
              (std::vector<std::string>{"/usr/bin/zenity", "--error", "--no-markup", "--title",
                                        "Ordavin installieren", "--text", "a & b"}));
    EXPECT_EQ(Meldefenster("a & b", mit({{"WAYLAND_DISPLAY", "wayland-0"}}), nur({"/usr/bin/kdialog"})),
              (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Ordavin installieren", "--error",
                                        "a & b"}));
    EXPECT_EQ(Meldefenster("a & b", mit({{"DISPLAY", ":0"}}), nur({})), std::nullopt);
}

// The same path through the finished executable: the settings that the table passes in the run
// object arrive here by environment variables, TMPDIR among them for the temporary folder.
TEST(SetupProgramm, TheExecutablePassesTheSetupProgramsExitCodeAndLeavesNoFileBehind) {
    Testordner test;
    const auto temp = test.Pfad() / "tmp";
    fs::create_directory(temp);
    const auto argumentdatei = test.Pfad() / "argumente.txt";
    const auto ergebnis = Ausfuehren(SETUP_MIT_PROBE, {"--silent", "--INSTALLTO", "D:\\x", "--log"},
                                     {{"TMPDIR", temp.string()},
                                      {"ORDAVIN_TESTORDNER", test.Pfad().string()},
                                      {"SETUP_PROBE_ARGUMENTE", argumentdatei.string()},
                                      {"SETUP_PROBE_CODE", "5"}});
    EXPECT_EQ(ergebnis.Code, 5);
    EXPECT_EQ(ergebnis.Ausgabe, "") << "the setup program reports itself";
    const auto zeilen = Zeilen(argumentdatei);
    // Five lines: the program's path, the install option with its folder, and the two arguments
    // left after "--INSTALLTO" and its value were dropped. It must be an ASSERT because the lines
    // are indexed below.
    ASSERT_EQ(zeilen.size(), 5u);
    EXPECT_TRUE(std::regex_match(zeilen[0], std::regex(temp.string() + "/Ordavin-Setup-[0-9a-f]{32}")))
        << zeilen[0];
    EXPECT_EQ(std::vector<std::string>(zeilen.begin() + 1, zeilen.end()),
              (std::vector<std::string>{"--installto", (test.Pfad() / "Programme" / "Ordavin").string(),
                                        "--silent", "--log"}));
    EXPECT_EQ(Inhalt(temp), std::vector<std::string>{});
}

TEST(SetupProgramm, TheCallersUmaskDoesNotReachTheSetupProgram) {
    Testordner test;
    const auto temp = test.Pfad() / "tmp";
    fs::create_directory(temp);
    const auto umaskdatei = test.Pfad() / "umask.txt";
    // The umask belongs to the whole test process; the old value is kept and put back right after
    // the run, before any check.
    const mode_t alt = ::umask(0);
    const auto ergebnis = Ausfuehren(SETUP_MIT_PROBE, {},
                                     {{"TMPDIR", temp.string()},
                                      {"ORDAVIN_TESTORDNER", test.Pfad().string()},
                                      {"SETUP_PROBE_UMASK", umaskdatei.string()}});
    ::umask(alt);
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    EXPECT_EQ(Zeilen(umaskdatei), std::vector<std::string>{"22"});
}

// The offsets count from the end of the file: the last 92 bytes follow the resource and begin with
// its length in 20 digits; the digest comes later in them. Each row damages one part and expects
// the same outcome.
TEST(SetupProgramm, ACutOrDamagedDownloadEndsWith2AndTheMessageBeforeAnythingIsWrittenOrRun) {
    // A release's Ordavin-Setup, whose resource (the installing step and the package) is most of it.
    const std::string ganz = Bytes(SETUP_RELEASE_100);
    const std::string probe = Bytes(fs::path(SETUP_RELEASE_100).parent_path() / "Ordavin-Setup.ressource");
    ASSERT_GT(ganz.size(), probe.size());
    // Flips one bit, so the byte surely changes while the file keeps its size. Only the digest can
    // reveal this damage, not a comparison of lengths.
    const auto gekippt = [&](std::size_t stelle) {
        auto text = ganz;
        text[stelle] = static_cast<char>(text[stelle] ^ 0x20);
        return text;
    };
    const struct {
        const char* name;
        std::string inhalt;
    } faelle[] = {
        {"halb", ganz.substr(0, ganz.size() / 2)},
        {"ohne das letzte Byte", ganz.substr(0, ganz.size() - 1)},
        {"ohne die Ressource", ganz.substr(0, ganz.size() - probe.size() - 92)},
        {"ein Byte der Ressource gekippt", gekippt(ganz.size() - 92 - probe.size() / 2)},
        // The digest is hex and read without regard to case: another digit, not another case, damages it.
        {"eine Ziffer der Prüfsumme geändert",
         [&] {
             auto text = ganz;
             auto& ziffer = text[text.size() - 40];
             // Turns '0' into '1' and any other digit into '0', so the result differs from the
             // original whatever stood there.
             ziffer = ziffer == '0' ? '1' : '0';
             return text;
         }()},
        {"Länge zu groß",
         [&] {
             auto text = ganz;
             // Twenty characters replace twenty, so nothing else moves. The number is above
             // 18446744073709551615, the largest a 64-bit integer holds, so reading it has to cope
             // with overflow as well.
             text.replace(text.size() - 92, 20, "99999999999999999999");
             return text;
         }()},
    };
    for (const auto& fall : faelle) {
        // A fresh folder for every row, so that traces of one run cannot pass for those of the
        // next.
        Testordner test;
        const auto temp = test.Pfad() / "tmp";
        fs::create_directory(temp);
        const auto setup = test.Pfad() / "Ordavin-Setup";
        DateiSchreiben(setup, fall.inhalt);
        // The file has just been written as data and needs the execute bits before it can be
        // started.
        fs::permissions(setup, fs::perms(0755), fs::perm_options::replace);
        const auto argumentdatei = test.Pfad() / "argumente.txt";
        const auto ergebnis = Ausfuehren(setup, {},
                                         {{"TMPDIR", temp.string()},
                                          {"ORDAVIN_TESTORDNER", test.Pfad().string()},
                                          {"SETUP_PROBE_ARGUMENTE", argumentdatei.string()}});
        EXPECT_EQ(ergebnis.Code, 2) << fall.name;
        EXPECT_EQ(ergebnis.Ausgabe, "Dieses Installationsprogramm ist unvollständig. Bitte Ordavin-Setup neu "
                                    "von downloads.ordavin.example/ordavin/ laden.\n")
            << fall.name;
        EXPECT_FALSE(fs::exists(argumentdatei)) << fall.name;
        EXPECT_FALSE(fs::exists(test.Pfad() / "Programme")) << fall.name;
        EXPECT_EQ(Inhalt(temp), std::vector<std::string>{}) << fall.name;
    }
}

// An executable that never had a resource must behave like a damaged one: same code and same
// message.
TEST(SetupProgramm, WithoutResourceTheExecutableEndsWith2AndSaysSoOnStandardError) {
    const auto ergebnis = Ausfuehren(SETUP_OHNE_RESSOURCE, {}, {});
    EXPECT_EQ(ergebnis.Code, 2);
    EXPECT_EQ(ergebnis.Ausgabe, "Dieses Installationsprogramm ist unvollständig. Bitte Ordavin-Setup neu von "
                                "downloads.ordavin.example/ordavin/ laden.\n");
}
