/*
 * Checks what the self-update remembers in selbstupdate.json and what it decides from that memory.
 * Speichern and Laden are driven against a fresh folder and report trouble through a log callback,
 * which the tests collect and count. The decisions about released versions, blocked versions and
 * repeated starts run on a state built in memory, with times passed in as arguments where they
 * matter. The last two tests set environment variables through local objects and look at the
 * switch-off and at the feed address that results.
 */
#include "Testhilfen.h"

#include <Velmora.Selbstupdate/UpdateOptionen.h>
#include <Velmora.Selbstupdate/UpdateZustand.h>
#include <gtest/gtest.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
using Paket::SemanticVersion;
namespace fs = std::filesystem;

namespace {

// The result of Parse is dereferenced unchecked, so pass only literals that are valid versions.
SemanticVersion V(const char* text) {
    return *SemanticVersion::Parse(text);
}

// Fills all ten members, and no two version strings or times held singly are equal, so a member
// that is lost or swapped on the way through the file shows up in the comparison. A new member
// belongs here too, or the round trip no longer covers it.
UpdateZustand Voll() {
    UpdateZustand z;
    z.FeedBasis = "https://updates.example/programm/linux-x64/";
    z.FeedVersionen = {"1.0.0", "1.1.0"};
    // The quarter second shows how fractions are written: 250000 microseconds become ".25" without
    // trailing zeros, while the times on a whole second get no fraction at all.
    z.FeedGelesenUtc = Zeitpunkt(2024, 5, 1, 18, 30, 0) + std::chrono::microseconds(250000);
    z.FeedAusgestelltUtc = Zeitpunkt(2024, 5, 1, 12, 0, 0);
    z.HoechsteVersion = "1.4.0";
    z.Eingespielt = "1.1.0";
    z.FehlgeschlagenVersion = "1.0.5";
    z.FehlgeschlagenUtc = Zeitpunkt(2024, 4, 30, 22, 0, 0);
    z.StartVersion = "1.0.0";
    z.OffeneStarts = 2;
    return z;
}

} // namespace

TEST(UpdateZustand, WritesTheTenMembersCompactInOrderAndReadsThemBack) {
    Testordner ordner;
    Protokollsammler protokoll;
    const auto zustand = Voll();
    zustand.Speichern(ordner.Pfad().string(), protokoll.Funktion());

    // Compares the whole text, so the member names, their order and the absence of spaces are all
    // fixed by this test.
    EXPECT_EQ(
        DateiLesen(ordner.Pfad() / "selbstupdate.json"),
        "{\"FeedBasis\":\"https://updates.example/programm/linux-x64/"
        "\",\"FeedVersionen\":[\"1.0.0\",\"1.1.0\"],"
        "\"FeedGelesenUtc\":\"2024-05-01T18:30:00.25Z\",\"FeedAusgestelltUtc\":\"2024-05-01T12:00:00Z\","
        "\"HoechsteVersion\":\"1.4.0\",\"Eingespielt\":\"1.1.0\",\"FehlgeschlagenVersion\":\"1.0.5\","
        "\"FehlgeschlagenUtc\":\"2024-04-30T22:00:00Z\",\"StartVersion\":\"1.0.0\",\"OffeneStarts\":2}");
    EXPECT_EQ(UpdateZustand::Laden(ordner.Pfad().string(), protokoll.Funktion()), zustand);
    EXPECT_TRUE(protokoll.Zeilen().empty());
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(ordner.Pfad()), fs::directory_iterator()), 1);
}

// A missing file and a JSON null both count as an ordinary empty state and stay silent. Broken
// JSON, a wrong type or an unreadable time each give one warning and the same empty state.
TEST(UpdateZustand, ReadsAnEmptyStateWhereThereIsNoUsableFile) {
    const struct {
        const char* name;
        std::optional<std::string> inhalt; // none: no file
        std::size_t warnungen;
    } faelle[] = {
        {"keine Datei", std::nullopt, 0},
        {"null", "null", 0},
        {"kein JSON", "{\"FeedBasis\":", 1},
        {"falscher Typ", "{\"OffeneStarts\":\"zwei\"}", 1},
        {"keine Zeit", "{\"FeedGelesenUtc\":\"gestern\"}", 1},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Folder and log collector are new for each case, so neither a file nor a warning carries
        // over into the next count.
        Testordner ordner;
        Protokollsammler protokoll;
        if (fall.inhalt)
            DateiSchreiben(ordner.Pfad() / "selbstupdate.json", *fall.inhalt);
        const auto zustand = UpdateZustand::Laden(ordner.Pfad().string(), protokoll.Funktion());
        EXPECT_EQ(zustand, UpdateZustand());
        EXPECT_TRUE(zustand.FeedVersionen.empty());
        EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, "nicht lesbar"), fall.warnungen);
    }
}

TEST(UpdateZustand, ToleratesUnknownMembersAndAByteOrderMark) {
    Testordner ordner;
    Protokollsammler protokoll;
    // The three leading bytes are the UTF-8 byte order mark. The last hex escape ends there only
    // because the brace after it is no hex digit.
    DateiSchreiben(ordner.Pfad() / "selbstupdate.json", "\xEF\xBB\xBF{\"Neu\":[1,2],\"OffeneStarts\":3}");
    EXPECT_EQ(UpdateZustand::Laden(ordner.Pfad().string(), protokoll.Funktion()).OffeneStarts, 3);
    EXPECT_TRUE(protokoll.Zeilen().empty());
}

TEST(UpdateZustand, AFileThatCannotBeReadIsTriedThreeTimes200MsApartThenCountsAsEmpty) {
    auto uhr = std::make_shared<TestUhr>(Zeitpunkt(2024, 5, 1));
    UhrGesetzt gesetzt(uhr);
    Testordner ordner;
    Protokollsammler protokoll;
    // A folder in the file's place fails every read, as a file locked by another program would.
    fs::create_directory(ordner.Pfad() / "selbstupdate.json");
    const auto vorher = uhr->JetztUtc();

    EXPECT_EQ(UpdateZustand::Laden(ordner.Pfad().string(), protokoll.Funktion()), UpdateZustand());
    // The tries themselves are not counted. Three tries have two pauses between them, and 2 x 200
    // ms gives the 400 ms by which the test clock must have moved.
    EXPECT_EQ(uhr->JetztUtc() - vorher, std::chrono::milliseconds(400));
    // ASSERT ends the test here if the count is wrong, because the next lines index the first
    // entry.
    ASSERT_EQ(protokoll.Zeilen().size(), 1u);
    EXPECT_EQ(protokoll.Zeilen()[0].ebene, ProtokollEbene::Warnung);
    EXPECT_EQ(protokoll.Zeilen()[0].text, "Zustand des Selbst-Updates (" +
                                              (ordner.Pfad() / "selbstupdate.json").string() +
                                              ") nicht lesbar");
    EXPECT_TRUE(protokoll.Zeilen()[0].mitAusnahme);
}

TEST(UpdateZustand, SavingWhereNoFolderCanBeMadeWarnsInsteadOfThrowing) {
    Testordner ordner;
    Protokollsammler protokoll;
    // A plain file stands where a parent folder would be needed, so creating the folder fails even
    // for root, which missing write permission would not ensure.
    DateiSchreiben(ordner.Pfad() / "datei", "x");
    EXPECT_NO_THROW(Voll().Speichern((ordner.Pfad() / "datei" / "unter").string(), protokoll.Funktion()));
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, "nicht gespeichert"), 1u);
}

TEST(UpdateZustand, AnotherFeedBaseForgetsTheFeedButKeepsCapApplyFailureAndStarts) {
    auto zustand = Voll();
    // Matching against the same base must change nothing, or the list just read would be lost.
    zustand.FeedBasisAbgleichen(*zustand.FeedBasis);
    EXPECT_EQ(zustand, Voll());

    zustand.FeedBasisAbgleichen("https://anderer.example/");
    // Starting from the full state means the six members not touched below must come through
    // unchanged.
    auto erwartet = Voll();
    erwartet.FeedBasis = "https://anderer.example/";
    erwartet.FeedVersionen.clear();
    erwartet.FeedGelesenUtc.reset();
    erwartet.FeedAusgestelltUtc.reset();
    EXPECT_EQ(zustand, erwartet);
}

// The cap is inclusive: with 1.4.0 as the highest version, 1.4.0 passes and 1.5.0 does not. It
// also overrides the list, so a listed 1.5.0 is refused under a cap of 1.4.9. A cap that is no
// version, such as "neu", is ignored.
TEST(UpdateZustand, AVersionIsReleasedWhileTheLastListHoldsItAndNoCapForbidsIt) {
    const struct {
        const char* name;
        bool gelesen;
        std::vector<std::string> versionen;
        std::optional<std::string> hoechste;
        const char* version;
        bool freigegeben;
    } faelle[] = {
        {"noch keine Liste gelesen", false, {}, std::nullopt, "1.5.0", true},
        {"ohne Liste, aber gedeckelt", false, {}, "1.4.0", "1.5.0", false},
        {"ohne Liste, genau die Höchste", false, {}, "1.4.0", "1.4.0", true},
        {"in der Liste", true, {"1.5.0"}, std::nullopt, "1.5.0", true},
        {"zurückgezogen", true, {"1.4.0"}, std::nullopt, "1.5.0", false},
        {"leere Liste zieht alles zurück", true, {}, std::nullopt, "1.5.0", false},
        {"ungültige Höchste gilt nicht", false, {}, "neu", "9.0.0", true},
        {"in der Liste, aber gedeckelt", true, {"1.5.0"}, "1.4.9", "1.5.0", false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        UpdateZustand zustand;
        // The read time alone separates "no list read yet" from "an empty list was read". Both
        // have no versions, yet 1.5.0 is released in the first case and withdrawn in the second.
        if (fall.gelesen)
            zustand.FeedGelesenUtc = Zeitpunkt(2024, 5, 1);
        zustand.FeedVersionen = fall.versionen;
        zustand.HoechsteVersion = fall.hoechste;
        EXPECT_EQ(zustand.Freigegeben(V(fall.version)), fall.freigegeben);
    }
}

TEST(UpdateZustand, AFailedVersionIsBlockedForExactlyTwentyFourHours) {
    UpdateZustand zustand;
    const auto fehlschlag = Zeitpunkt(2024, 5, 1, 20, 0, 0);
    zustand.FehlgeschlagenVersion = "1.3.0";
    zustand.FehlgeschlagenUtc = fehlschlag;
    const auto bis = fehlschlag + std::chrono::hours(24);
    EXPECT_EQ(zustand.GesperrtBisUtc(V("1.3.0"), fehlschlag + std::chrono::hours(1)), bis);
    // The end is exclusive: a failure at 20:00 on 1 May still blocks one microsecond before 20:00
    // on 2 May, but no longer at that instant.
    EXPECT_EQ(zustand.GesperrtBisUtc(V("1.3.0"), bis - std::chrono::microseconds(1)), bis);
    EXPECT_EQ(zustand.GesperrtBisUtc(V("1.3.0"), bis), std::nullopt);
    EXPECT_EQ(zustand.GesperrtBisUtc(V("1.3.1"), fehlschlag), std::nullopt);
}

TEST(Startwaechter, ReportsTheThirdAndEveryFurtherStartWithoutACleanEnd) {
    UpdateZustand zustand;
    std::vector<bool> ergebnisse;
    for (int i = 0; i < 4; ++i)
        ergebnisse.push_back(Startwaechter::StartZaehlen(zustand, "1.0.0"));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(ergebnisse, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(zustand.OffeneStarts, 4);

    // A different version starts its own count at 1, so the four open starts of 1.0.0 are not held
    // against 1.1.0.
    EXPECT_FALSE(Startwaechter::StartZaehlen(zustand, "1.1.0"));
    EXPECT_EQ(zustand.StartVersion, "1.1.0");
    EXPECT_EQ(zustand.OffeneStarts, 1);
}

// Case does not matter but spaces do: "AUS" switches off, "aus " does not.
TEST(UpdateOptionen, TheEnvironmentSwitchesTheSelfUpdateOffOnlyWithAus) {
    const struct {
        std::optional<std::string> wert;
        bool abgeschaltet;
    } faelle[] = {{std::nullopt, false}, {"aus", true}, {"AUS", true}, {"Aus", true},
                  {"aus ", false},       {"an", false}, {"", false}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.wert.value_or("(nicht gesetzt)"));
        Umgebung umgebung("VELMORA_SELBSTUPDATE", fall.wert);
        EXPECT_EQ(UpdateOptionen::Abgeschaltet(), fall.abgeschaltet);
    }
}

// Unlike the switch above, this value is trimmed, and a blank one falls back to FeedBasis. A slash
// is added only where it is missing, so an empty base turns into "/".
TEST(UpdateOptionen, TheEffectiveFeedBaseComesFromTheEnvironmentWhenItHoldsOneAndEndsWithASlash) {
    const struct {
        std::optional<std::string> umgebung;
        std::string basis;
        std::string wirksam;
    } faelle[] = {
        {std::nullopt, "https://a.example/x/", "https://a.example/x/"},
        {std::nullopt, "https://a.example/x", "https://a.example/x/"},
        {std::nullopt, "", "/"},
        {"  https://b.example/y  ", "https://a.example/x/", "https://b.example/y/"},
        {"   ", "https://a.example/x/", "https://a.example/x/"},
        {"", "https://a.example/x/", "https://a.example/x/"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.umgebung.value_or("(nicht gesetzt)") + " / " + fall.basis);
        Umgebung umgebung("VELMORA_UPDATE_BASIS", fall.umgebung);
        UpdateOptionen optionen;
        optionen.FeedBasis = fall.basis;
        EXPECT_EQ(optionen.WirksameFeedBasis(), fall.wirksam);
    }
}
