#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Plattform;

TEST(ProzessLaeufer, RunsAProgramWithSeparateArgumentsAndReturnsItsExitCodeAndOutput) {
    ProzessLaeufer laeufer;
    const auto ergebnis =
        laeufer.Ausfuehren("/bin/sh", {"-c", "echo \"$1\"; echo fehler >&2; exit 3", "sh", "a b; rm -rf /"},
                           IProzessLaeufer::StandardGrenze);
    EXPECT_EQ(ergebnis.Exitcode, 3);
    EXPECT_EQ(ergebnis.Ausgabe, "a b; rm -rf /\nfehler\n");
}

TEST(ProzessLaeufer, TellsAProgramThatCannotStartFromOneThatTakesTooLong) {
    ProzessLaeufer laeufer;
    EXPECT_THROW(laeufer.Ausfuehren("/gibt/es/nicht", {}, IProzessLaeufer::StandardGrenze),
                 ProzessNichtGestartet);
    EXPECT_THROW(laeufer.Ausfuehren("/bin/sleep", {"30"}, std::chrono::milliseconds(200)),
                 ProzessZeitueberschreitung);
}
