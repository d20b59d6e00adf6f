/*
 * Runs real programs through the process runner and checks the exit code and the output of a
 * finished run. A program that never started and one that ran past its time limit must end in two
 * different exception types.
 */
#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Plattform;

TEST(ProzessLaeufer, RunsAProgramWithSeparateArgumentsAndReturnsItsExitCodeAndOutput) {
    ProzessLaeufer laeufer;
    // With -c, the shell takes the word after the script as $0 and the next one as $1. So "a b; rm
    // -rf /" reaches echo as one piece of text; were it split or parsed by another shell, the
    // printed line would differ.
    const auto ergebnis =
        laeufer.Ausfuehren("/bin/sh", {"-c", "echo \"$1\"; echo fehler >&2; exit 3", "sh", "a b; rm -rf /"},
                           IProzessLaeufer::StandardGrenze);
    EXPECT_EQ(ergebnis.Exitcode, 3);
    // Standard output and standard error arrive in the same string, here in the order they were
    // written.
    EXPECT_EQ(ergebnis.Ausgabe, "a b; rm -rf /\nfehler\n");
}

TEST(ProzessLaeufer, TellsAProgramThatCannotStartFromOneThatTakesTooLong) {
    ProzessLaeufer laeufer;
    try {
        laeufer.Ausfuehren("/gibt/es/nicht", {}, IProzessLaeufer::StandardGrenze);
        ADD_FAILURE() << "gestartet";
    } catch (const ProzessNichtGestartet& fehler) {
        // The reason in the user's language, not the C library's English.
        EXPECT_STREQ(fehler.what(),
                     "/gibt/es/nicht ließ sich nicht starten (Datei oder Ordner nicht gefunden).");
    }
    // The limit of 200 ms ends a wait that would otherwise take 30 seconds.
    EXPECT_THROW(laeufer.Ausfuehren("/bin/sleep", {"30"}, std::chrono::milliseconds(200)),
                 ProzessZeitueberschreitung);
}
