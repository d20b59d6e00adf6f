/*
 * Runs small shell scripts through Systembefehle and checks what comes back: output, exit code,
 * environment, program lookup, start errors and the time limit. Most tests go through Shell, which
 * passes the script to /bin/sh; the lookup and start tests call Systembefehle directly. LaeuftNoch
 * reads /proc to see whether a killed grandchild is really gone.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/Systembefehle.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Test::TemporaererOrdner;
namespace fs = std::filesystem;

namespace {

// The "sh" after the script becomes $0, so `weitere` starts at $1 in the script.
Befehlsergebnis Shell(const std::string& skript, std::vector<std::string> weitere = {},
                      std::chrono::milliseconds grenze = std::chrono::seconds(10)) {
    std::vector<std::string> argumente{"-c", skript, "sh"};
    argumente.insert(argumente.end(), weitere.begin(), weitere.end());
    return Systembefehle(grenze).Ausfuehren("/bin/sh", argumente);
}

// A killed process whose parent is gone may linger as a zombie until someone reaps it; it runs no more.
bool LaeuftNoch(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string zeile;
    if (!std::getline(stat, zeile))
        return false;
    // The program name stands in parentheses and may itself contain spaces or a ")", so the last
    // one is sought. In "123 (sleep) Z 1" it is at index 10 and the state letter at 12.
    const auto klammer = zeile.rfind(')');
    return klammer != std::string::npos && zeile.size() > klammer + 2 && zeile[klammer + 2] != 'Z';
}

} // namespace

TEST(Systembefehle, GivesStandardOutputThenErrorTrimmedAndTheExitCode) {
    struct Fall {
        std::string skript;
        Befehlsergebnis erwartet;
    };
    // In the first case standard error is written first yet comes second in the result. The third
    // shows that only the ends of the joined text are trimmed, not the line break inside. In the
    // last, the invalid byte 0xFF becomes U+FFFD.
    const std::vector<Fall> faelle = {
        {"printf b >&2; printf a; exit 3", {"ab", 3}},
        {"printf '  \\n \\t\\n'", {"", 0}},
        {"printf ' eins\\n'; printf 'zwei \\n' >&2", {"eins\nzwei", 0}},
        {"printf 'x\\377y'", {"x\xEF\xBF\xBDy", 0}},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Shell(fall.skript), fall.erwartet) << fall.skript;
}

TEST(Systembefehle, PassesEachArgumentUnchangedAndOnlyItsOwnEnvironment) {
    const std::string pfad = "/srv/Praxis Daten/ende\\";
    // printf repeats its format for each argument, so the empty one shows up as "[]" and would be
    // missed if dropped.
    EXPECT_EQ(Shell("printf '[%s]' \"$@\"", {pfad, "", "a\"b"}).Ausgabe, "[" + pfad + "][][a\"b]");

    const Ordavin::Kern::Test::Umgebungsvariable geheim("ORDAVIN_NICHT_WEITERGEBEN", "1");
    const auto umgebung = Shell("env").Ausgabe;
    EXPECT_NE(umgebung.find("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), std::string::npos) << umgebung;
    EXPECT_NE(umgebung.find("LC_ALL=C.UTF-8"), std::string::npos) << umgebung;
    EXPECT_EQ(umgebung.find("ORDAVIN_NICHT_WEITERGEBEN"), std::string::npos) << umgebung;
    EXPECT_EQ(umgebung.find("HOME="), std::string::npos) << umgebung;
}

TEST(Systembefehle, ABareNameIsTakenFromTheSystemFoldersNeverFromTheSearchPath) {
    TemporaererOrdner ordner;
    // A decoy that prints "falsch", placed in the first folder of PATH: a lookup through PATH
    // would find it.
    const auto falsch = ordner.Pfad() / "sh";
    std::ofstream(falsch) << "#!/bin/sh\necho falsch\n";
    fs::permissions(falsch, fs::perms::owner_all);
    const char* alt = std::getenv("PATH");
    const Ordavin::Kern::Test::Umgebungsvariable suchpfad("PATH",
                                                          ordner.Pfad().string() + ":" + (alt ? alt : ""));

    const auto datei = Systembefehle::Programmdatei("sh");
    ASSERT_TRUE(datei);
    EXPECT_TRUE(*datei == "/usr/sbin/sh" || *datei == "/usr/bin/sh") << *datei;
    EXPECT_EQ(Systembefehle().Ausfuehren("sh", {"-c", "echo echt"}).Ausgabe, "echt");
    // A name with a slash is taken as a path and not looked up.
    EXPECT_EQ(Systembefehle::Programmdatei("./sh"), fs::path("./sh"));
    EXPECT_THROW(Systembefehle().Ausfuehren("ordavin-gibt-es-nicht", {}), std::system_error);
}

TEST(Systembefehle, ACommandThatCannotStartIsReportedWithItsName) {
    TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "kein-programm";
    // The file exists but has no execute permission, so the failure comes from starting it, not
    // from finding it.
    std::ofstream(datei) << "nichts";
    try {
        Systembefehle().Ausfuehren(datei.string(), {});
        ADD_FAILURE();
    } catch (const DatenbankrechnerFehler& fehler) {
        EXPECT_EQ(fehler.what(), datei.string() + " ließ sich nicht starten.");
        EXPECT_TRUE(fehler.Ursache());
    }
}

TEST(Systembefehle, AHangingCommandIsKilledWithEverythingItStartedAtTheLimit) {
    TemporaererOrdner ordner;
    const auto pidDatei = ordner.Pfad() / "enkel";
    // The shell stores the pid of its background sleep and then hangs in `wait`, so the limit must
    // end both processes.
    const auto ergebnis = Shell("sleep 30 & echo $! > \"$1\"; printf x; printf y >&2; wait",
                                {pidDatei.string()}, std::chrono::milliseconds(200));
    // Standard output up to the limit is kept; the notice takes the place of the "y" from standard
    // error.
    EXPECT_EQ(ergebnis, (Befehlsergebnis{"x(abgebrochen nach 2 Minuten)", -1}));
    pid_t enkel = 0;
    std::ifstream(pidDatei) >> enkel;
    ASSERT_GT(enkel, 0);
    // A kill takes effect with some delay, so this polls for up to 2 seconds, far less than the 30
    // after which sleep would end by itself.
    for (int i = 0; i < 100 && LaeuftNoch(enkel); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(LaeuftNoch(enkel));
}

TEST(Systembefehle, MuchOutputOnStandardErrorDoesNotStallTheRun) {
    // One MiB is more than a pipe holds by default. If standard error were read only after
    // standard output had closed, the script would block and never reach "fertig".
    const auto ergebnis = Shell("head -c 1048576 /dev/zero | tr '\\0' e >&2; printf fertig");
    EXPECT_EQ(ergebnis.Exitcode, 0);
    EXPECT_EQ(ergebnis.Ausgabe.size(), 6u + 1048576u);
    EXPECT_EQ(ergebnis.Ausgabe.substr(0, 7), "fertige");
}
