// The whole way of an update with real programs: a program installed as version 1.0.0 in a temporary
// install folder, its updater beside it, and a signed release list on a loopback server.

#include "TestHttpServer.h"
#include "Testhilfen.h"

#include <Velmora.Selbstupdate/Paket/ProcessStart.h>
#include <Velmora.Selbstupdate/Paket/ReleaseEntry.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <Velmora.Selbstupdate/UpdateZustand.h>
#include <gtest/gtest.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
namespace fs = std::filesystem;

namespace {

// Names the program file in the version folders and in the package alike; the updater's file is
// this name plus "-aktualisieren". Both layouts have to agree, or an unpacked version could not be
// started through "current".
constexpr const char* Programm = "selbstupdate-probe";

// One throwaway installation with its own release server and signing key. The order of the members
// matters: wurzel and daten are computed from ordner, so it has to be constructed first, and it is
// destroyed last, after the server has gone.
struct Probeinstallation {
    Testordner ordner;
    fs::path wurzel = ordner.Pfad() / "probe";
    // Lies beside the install root, not in it, so the program's records survive a change of
    // version.
    fs::path daten = ordner.Pfad() / "daten";
    TestHttpServer server;
    Testschluessel schluessel;

    Probeinstallation() { fs::create_directories(daten); }

    // Every version gets the same two binaries, so a version number that the program reports
    // cannot be compiled into it; it has to come from the installation.
    void Version(const std::string& version) {
        const auto ziel = wurzel / version;
        fs::create_directories(ziel);
        fs::copy_file(SELBSTUPDATE_PROBE, ziel / Programm);
        fs::copy_file(SELBSTUPDATE_AKTUALISIERER, ziel / (std::string(Programm) + "-aktualisieren"));
    }

    void Aktuell(const std::string& version) {
        std::error_code ignoriert;
        fs::remove(wurzel / "current", ignoriert);
        // The link target is relative and resolves against wurzel. An existing link has to go
        // first, since creating over it fails; remove deletes the link itself, not the version
        // folder behind it.
        fs::create_directory_symlink(version, wurzel / "current");
    }

    // A missing link gives an empty string instead of an exception, which lets a test assert that
    // a link is gone.
    std::string Verweis(const char* name) const {
        std::error_code fehler;
        return fs::read_symlink(wurzel / name, fehler).string();
    }

    /// The package of a version: the program and its updater, as the maker builds it.
    std::string Paket() const {
        const auto datei = ordner.Pfad() / "paket.zip";
        // The mode bits are part of the package: without 0755 the unpacked program and updater
        // could not be executed.
        ZipBauen(datei, {{Programm, DateiLesen(SELBSTUPDATE_PROBE), S_IFREG | 0755},
                         {std::string(Programm) + "-aktualisieren", DateiLesen(SELBSTUPDATE_AKTUALISIERER),
                          S_IFREG | 0755}});
        return DateiLesen(datei);
    }

    /// Publishes a signed list with the given versions; `paket` is served for the newest one, whose
    /// entry carries the SHA-256 of `sha256Von`.
    void Veroeffentlichen(const std::vector<std::string>& versionen, const std::string& paket,
                          const std::string& sha256Von) {
        // Needs at least one version, with the newest last, because back() picks the one that is
        // served. All entries share one hash and size. Passing different bytes for `paket` and
        // `sha256Von` makes a package that contradicts its signed entry.
        Paket::ReleaseFeed liste;
        for (const auto& version : versionen)
            liste.Assets.push_back({"Probe", version, Paket::ReleaseKind::Full, "Probe-" + version + ".zip",
                                    Paket::Sha256Hex(sha256Von), static_cast<std::int64_t>(paket.size())});
        server.Setze("/feed/Probe-" + versionen.back() + ".zip", paket);
        // The text is written once and used for both the served file and the signature, since the
        // signature covers exactly these bytes.
        const auto text = Paket::WriteReleaseFeed(liste);
        server.Setze("/feed/releases.linux-x64.json", text);
        server.Setze(
            "/feed/releases.linux-x64.json.sig",
            schluessel.Signaturdatei("Probe", "releases.linux-x64.json", text, "2024-05-01T12:00:00Z"));
    }

    /// Starts the installed program through "current" and waits for it to end; its exit code.
    std::optional<int> Starten(std::vector<std::string> argumente = {}) {
        Paket::ProcessOptions optionen;
        optionen.InheritOutput = true;
        optionen.Environment = {{"VELMORA_UPDATE_BASIS", server.Basis() + "feed/"},
                                {"VELMORA_UPDATE_SCHLUESSEL", schluessel.OeffentlichBase64()},
                                {"PROBE_DATEN", daten.string()}};
        // Values of these variables in the test's own environment would otherwise reach the
        // program and change how it starts.
        optionen.RemoveFromEnvironment = {"VELMORA_SELBSTUPDATE", "VELMORA_NEUSTART"};
        // Waits for the started process alone. An updater or restarted program may still be
        // running afterwards, so the tests poll with WarteBis before they look at the result.
        return Paket::RunProcess(wurzel / "current" / Programm, argumente, std::chrono::minutes(2), optionen);
    }

    std::string Starts() const { return DateiLesen(daten / "starts.txt"); }
    std::string Status() const { return DateiLesen(daten / "status.txt"); }
    /// The versions that reached a clean end.
    std::string Enden() const { return DateiLesen(daten / "enden.txt"); }
    /// What went wrong, for a failing test.
    std::string Protokolle() const {
        return "probe.log:\n" + DateiLesen(daten / "probe.log") + "aktualisieren.log:\n" +
               DateiLesen(wurzel / "packages" / "aktualisieren.log");
    }
};

} // namespace

// The program exits with 0 while the updater is still to switch versions, so the checks begin once
// 1.1.0 has recorded its clean end. By then "current" and "previous" have moved on by one version.
TEST(EndeZuEnde, Version100FindsDownloadsVerifiesAndApplies110AndRestartsIntoIt) {
    Probeinstallation p;
    p.Version("1.0.0");
    p.Aktuell("1.0.0");
    const auto paket = p.Paket();
    p.Veroeffentlichen({"1.0.0", "1.1.0"}, paket, paket);

    EXPECT_EQ(p.Starten({"pruefen"}), 0) << p.Protokolle();
    ASSERT_TRUE(WarteBis([&] { return p.Enden().find("1.1.0") != std::string::npos; })) << p.Protokolle();

    EXPECT_EQ(p.Verweis("current"), "1.1.0");
    EXPECT_EQ(p.Verweis("previous"), "1.0.0");
    // The restarted program gets no arguments: "pruefen" appears in the first line only, and the
    // second has "-" in its place.
    EXPECT_EQ(p.Starts(), "1.0.0 pruefen -\n1.1.0 - Aktualisiert\n");
    EXPECT_EQ(DateiLesen(p.daten / "hooks.txt"), "nach-update 1.1.0\n");
    EXPECT_EQ(p.Status().substr(0, 7), "Bereit ") << p.Status();
    EXPECT_FALSE(fs::exists(p.wurzel / "packages" / "Probe-1.1.0.zip")) << "the applied package is removed";
    const auto zustand = UpdateZustand::Laden(p.daten.string(), {});
    EXPECT_EQ(zustand.Eingespielt, std::nullopt) << "the outcome was judged";
    EXPECT_EQ(zustand.FeedVersionen, (std::vector<std::string>{"1.0.0", "1.1.0"}));
    EXPECT_EQ(zustand.OffeneStarts, 0);
}

TEST(EndeZuEnde, APackageWithOneFlippedByteIsRefusedAnd100KeepsRunning) {
    Probeinstallation p;
    p.Version("1.0.0");
    p.Aktuell("1.0.0");
    const auto paket = p.Paket();
    auto gekippt = paket;
    // Flips a single bit and keeps the length, so the size in the list still fits and only the
    // SHA-256 can reveal the change.
    gekippt[gekippt.size() / 3] ^= 0x10;
    // Serves the altered bytes under the hash of the intact package; the list and its signature
    // remain valid, so the refusal comes from the package check.
    p.Veroeffentlichen({"1.0.0", "1.1.0"}, gekippt, paket);

    // A refused update is no failure of the program itself: it still exits with 0 and records its
    // clean end.
    EXPECT_EQ(p.Starten({"pruefen"}), 0) << p.Protokolle();
    EXPECT_EQ(p.Starts(), "1.0.0 pruefen -\n");
    EXPECT_EQ(p.Enden(), "1.0.0\n");
    EXPECT_EQ(p.Status(), "Fehler Das Update kam beschädigt an und wird beim nächsten Versuch neu geladen.\n"
                          "Fehler Das Update kam beschädigt an und wird beim nächsten Versuch neu geladen.\n")
        << "nothing was applied, and the program ran to its end";
    EXPECT_EQ(p.Verweis("current"), "1.0.0");
    EXPECT_FALSE(fs::exists(p.wurzel / "1.1.0"));
    EXPECT_TRUE(fs::is_empty(p.wurzel / "packages")) << "nothing of the damaged package is kept";
}

TEST(EndeZuEnde, AVersionThatKeepsFailingAtStartIsRolledBackByTheStartGuard) {
    Probeinstallation p;
    p.Version("1.0.0");
    p.Version("1.1.0");
    p.Aktuell("1.1.0");
    // Gives the guard a version to go back to, the state a finished update from 1.0.0 would leave.
    fs::create_directory_symlink("1.0.0", p.wurzel / "previous");
    const auto paket = p.Paket();
    p.Veroeffentlichen({"1.0.0", "1.1.0"}, paket, paket); // nothing newer to repair with

    // The first two starts crash with exit code 3 and are counted as open. The third returns 0
    // without adding a line to starts.txt, since the guard acts before the program's own work; the
    // next line there is 1.0.0, started without "absturz".
    EXPECT_EQ(p.Starten({"absturz"}), 3);
    EXPECT_EQ(p.Starten({"absturz"}), 3);
    EXPECT_EQ(p.Starten({"absturz"}), 0) << "the third start hands over to the updater" << p.Protokolle();
    ASSERT_TRUE(WarteBis([&] { return p.Enden() == "1.0.0\n"; })) << p.Protokolle();

    EXPECT_EQ(p.Starts(), "1.1.0 absturz -\n1.1.0 absturz -\n1.0.0 - -\n");
    EXPECT_EQ(p.Verweis("current"), "1.0.0");
    // The link is used up by the rollback, so "previous" does not point to the version that
    // failed.
    EXPECT_EQ(p.Verweis("previous"), "");
    const auto zustand = UpdateZustand::Laden(p.daten.string(), {});
    EXPECT_EQ(zustand.FehlgeschlagenVersion, "1.1.0") << "not applied again for a day";
    EXPECT_EQ(zustand.StartVersion, "1.0.0");
    // The clean end of 1.0.0 leaves no open starts, so the crashes of 1.1.0 do not count against
    // it.
    EXPECT_EQ(zustand.OffeneStarts, 0);
}
