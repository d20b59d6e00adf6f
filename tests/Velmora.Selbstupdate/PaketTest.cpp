/*
 * Covers the way of a package from the signed list to the running new version: unpacking, finding
 * the installation, applying, going back and the manager that downloads and checks. Archives are
 * built on the spot, and the installed "program" is a shell script that notes its hook runs and
 * starts in files, which is how the tests see what the updater started. The links "current" and
 * "previous" in the install folder hold the state that the updater changes and the manager reads.
 * Many tests also check what a failed step leaves on disk.
 */
#include "TestHttpServer.h"
#include "Testhilfen.h"

#include <Fremdkonto.h>
#include <Gelegtes.h>
#include <Velmora.Selbstupdate/GepruefterFeed.h>
#include <Velmora.Selbstupdate/Paket/HttpDownloader.h>
#include <Velmora.Selbstupdate/Paket/Installation.h>
#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/Paket/ProcessStart.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <Velmora.Selbstupdate/Paket/UpdateManager.h>
#include <Velmora.Selbstupdate/Paket/Updater.h>
#include <Velmora.Selbstupdate/Paket/ZipExtractor.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
using namespace Velmora::Selbstupdate::Paket;
namespace fs = std::filesystem;

namespace {

// Opens the archive itself because ExtractZip takes a descriptor, and closes it on the way out of
// an exception too. The function returns void because ASSERT_GE leaves it with a plain return.
void Entpacken(const fs::path& zip, const fs::path& ziel) {
    const int fd = ::open(zip.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    try {
        ExtractZip(fd, ziel);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// Uses lstat so that a link is described itself and not its target. The zeroed struct makes a
// missing path come out as 0, which matches no expected mode.
unsigned Modus(const fs::path& pfad) {
    struct stat info {};
    ::lstat(pfad.c_str(), &info);
    return info.st_mode;
}

// The text of the link as stored, not resolved. With the error code nothing is thrown, and a path
// that is missing or no link gives an empty text.
std::string Verweis(const fs::path& link) {
    std::error_code fehler;
    return fs::read_symlink(link, fehler).string();
}

// A program of one version for the updater tests: a shell script that notes its hook run and its start
// (with the version the updater reports) in `marken`.
std::string Skript(const std::string& version, const fs::path& marken, int hookErgebnis = 0) {
    // With --velmora-nach-update as first argument the script notes "<version> hook <second
    // argument>" and exits with hookErgebnis. Otherwise it notes "<version> start", then
    // VELMORA_NEUSTART or "-" if that is not set, then its arguments. Without arguments the line
    // ends in a blank, as in "1.0.0 start - ", and the expected texts below contain that blank.
    return "#!/bin/sh\n"
           "if [ \"$1\" = \"--velmora-nach-update\" ]; then echo \"" +
           version + " hook $2\" >> '" + (marken / "hooks").string() + "'; exit " +
           std::to_string(hookErgebnis) +
           "; fi\n"
           "echo \"" +
           version + " start ${VELMORA_NEUSTART:--} $*\" >> '" + (marken / "starts").string() + "'\n";
}

// An install folder with version folders holding the script as "prog", and the link "current".
struct Installationsordner {
    // Declared first because the two paths below are built from it. The marks lie beside the
    // install folder and not in it, so the updater's tidying there cannot remove them.
    Testordner ordner;
    fs::path wurzel = ordner.Pfad() / "app";
    fs::path marken = ordner.Pfad() / "marken";

    Installationsordner() { fs::create_directories(marken); }

    void Version(const std::string& version, int hookErgebnis = 0) {
        DateiSchreiben(wurzel / version / "prog", Skript(version, marken, hookErgebnis), 0755);
    }
    // The target is only the version's name, so the link is resolved within the install folder.
    // Removing the old link leaves the folder it pointed to alone.
    void Aktuell(const std::string& version) {
        fs::remove(wurzel / "current");
        fs::create_directory_symlink(version, wurzel / "current");
    }
    // Builds the package of a version with the same script as "prog". A hookErgebnis other than 0
    // gives a version whose hook fails after unpacking. For a link entry the content is the link's
    // target.
    fs::path Paket(const std::string& version, int hookErgebnis = 0) {
        const auto datei = ordner.Pfad() / ("Probe-" + version + ".zip");
        ZipBauen(datei, {{"prog", Skript(version, marken, hookErgebnis), S_IFREG | 0755},
                         {"lib/", "", S_IFDIR | 0755},
                         {"lib/libx.so.1", "bibliothek", S_IFREG | 0644},
                         {"lib/libx.so", "libx.so.1", S_IFLNK | 0777}});
        return datei;
    }
    // Reads "hooks" or "starts". A mark that was never written reads as empty, which the tests use
    // both for "did not run" and for "not yet".
    std::string Marken(const char* welche) const { return DateiLesen(marken / welche); }
};

} // namespace

TEST(ZipExtractor, UnpacksFilesFoldersAndLinksWithTheirModes) {
    Testordner ordner;
    // 04755 carries the set-uid bit, which has to be dropped, while 0600 must come through without
    // being widened.
    ZipBauen(ordner.Pfad() / "a.zip", {{"bin/", "", S_IFDIR | 0755},
                                       {"bin/prog", "#!/bin/sh\n", S_IFREG | 04755},
                                       {"daten/text.txt", "hallo", S_IFREG | 0600},
                                       {"bin/verweis", "../daten/text.txt", S_IFLNK | 0777}});
    Entpacken(ordner.Pfad() / "a.zip", ordner.Pfad() / "ziel");
    const auto ziel = ordner.Pfad() / "ziel";
    EXPECT_EQ(Modus(ziel / "bin/prog"), static_cast<unsigned>(S_IFREG | 0755)) << "never a set-id bit";
    EXPECT_EQ(Modus(ziel / "daten/text.txt"), static_cast<unsigned>(S_IFREG | 0600));
    EXPECT_EQ(DateiLesen(ziel / "bin/verweis"), "hallo");
    EXPECT_TRUE(fs::is_symlink(ziel / "bin/verweis"));
}

TEST(ZipExtractor, RefusesArchivesThatReachOutsideTheirFolder) {
    // In "Verweis über einen Verweis" the target "a/.." looks like the folder itself when read as
    // text. Since a points to ".", following it leads to the folder's parent, so a check of the
    // text alone would let it pass.
    const struct {
        const char* name;
        std::vector<ZipEintrag> eintraege;
    } faelle[] = {
        {"..", {{"../boese", "x"}}},
        {".. in der Mitte", {{"a/../../boese", "x"}}},
        {"absoluter Name", {{"/tmp/boese", "x"}}},
        {"Backslash", {{"a\\..\\boese", "x"}}},
        {"Verweis nach außen", {{"v", "../../etc/passwd", S_IFLNK | 0777}}},
        {"absoluter Verweis", {{"v", "/etc/passwd", S_IFLNK | 0777}}},
        {"Verweis über einen Verweis", {{"a", ".", S_IFLNK | 0777}, {"b", "a/..", S_IFLNK | 0777}}},
        {"doppelter Eintrag", {{"a", "1"}, {"a", "2"}}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Testordner ordner;
        try {
            ZipBauen(ordner.Pfad() / "a.zip", fall.eintraege);
        } catch (const std::exception&) {
            continue; // libzip itself refuses to write it (a duplicate name): nothing to unpack
        }
        // The target lies one level deeper, in "x". A name that climbs one level would land in
        // x/boese, one that climbs two levels in boese beside it, and both places are checked.
        fs::create_directory(ordner.Pfad() / "x");
        EXPECT_THROW(Entpacken(ordner.Pfad() / "a.zip", ordner.Pfad() / "x" / "ziel"), PackageError);
        EXPECT_FALSE(fs::exists(ordner.Pfad() / "boese"));
        EXPECT_FALSE(fs::exists(ordner.Pfad() / "x" / "boese"));
    }
}

TEST(ZipExtractor, FollowsEveryLinkThroughTheOtherLinksOfTheArchiveAndRefusesWaysOut) {
    constexpr unsigned L = S_IFLNK | 0777;
    // Read as text, "a/../boese" is "boese" inside the folder. Through a, which points to ".", the
    // ".." starts at the target folder and leaves it. In the third case c goes by a to d, by e
    // back to the top and from there out. Reversed pairs are included because a link may come
    // before the one it leads through. An entry below a link is refused even where, as with v to
    // d, the link stays inside.
    const struct {
        const char* name;
        std::vector<ZipEintrag> eintraege;
    } faelle[] = {
        {"Kette zu einem Ort, den es noch nicht gibt", {{"a", ".", L}, {"b", "a/../boese", L}}},
        {"dieselbe Kette, der Verweis vor seinem Ziel", {{"b", "a/../boese", L}, {"a", ".", L}}},
        {"Kette über einen Verweis in einem Ordner",
         {{"d/", "", S_IFDIR | 0755}, {"d/e", "..", L}, {"a", "d", L}, {"c", "a/e/../boese", L}}},
        {"absolutes Ziel am Ende der Kette", {{"a", "b", L}, {"b", "/tmp", L}}},
        {"Verweise im Kreis", {{"a", "b", L}, {"b", "a", L}}},
        {"Datei unter einem Verweis", {{"v", "d", L}, {"d/", "", S_IFDIR | 0755}, {"v/boese", "x"}}},
        {"Datei unter einem Verweis, der Verweis danach", {{"v/boese", "x"}, {"v", "..", L}}},
        {"Verweis unter einem Verweis", {{"v", ".", L}, {"v/w", "../boese", L}}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Testordner ordner;
        ZipBauen(ordner.Pfad() / "a.zip", fall.eintraege);
        fs::create_directory(ordner.Pfad() / "x");
        EXPECT_THROW(Entpacken(ordner.Pfad() / "a.zip", ordner.Pfad() / "x" / "ziel"), PackageError);
        EXPECT_FALSE(fs::exists(ordner.Pfad() / "boese"));
        EXPECT_FALSE(fs::exists(ordner.Pfad() / "x" / "boese"));
        EXPECT_FALSE(fs::exists(ordner.Pfad() / "x" / "ziel")) << "refused before anything is written";
    }

    // Chains that stay inside are what packages of shared libraries hold, in either order.
    const std::vector<ZipEintrag> erlaubt[] = {
        {{"lib/libx.so.1.2", "bibliothek"},
         {"lib/libx.so.1", "libx.so.1.2", L},
         {"lib/libx.so", "libx.so.1", L},
         {"d/f", "inhalt"},
         {"a", "d", L},
         {"b", "a/f", L},
         {"offen", "kommt/noch", L}},
        {{"b", "a/f", L},
         {"a", "d", L},
         {"lib/libx.so", "libx.so.1", L},
         {"lib/libx.so.1", "libx.so.1.2", L},
         {"lib/libx.so.1.2", "bibliothek"},
         {"d/f", "inhalt"},
         {"offen", "kommt/noch", L}},
    };
    for (const auto& eintraege : erlaubt) {
        Testordner ordner;
        ZipBauen(ordner.Pfad() / "a.zip", eintraege);
        const auto ziel = ordner.Pfad() / "ziel";
        ASSERT_NO_THROW(Entpacken(ordner.Pfad() / "a.zip", ziel));
        // Read through two links, libx.so to libx.so.1 to libx.so.1.2, so the chain has to work on
        // disk and not merely be accepted.
        EXPECT_EQ(DateiLesen(ziel / "lib/libx.so"), "bibliothek");
        // b leads to a/f, and a to d, so this reads d/f.
        EXPECT_EQ(DateiLesen(ziel / "b"), "inhalt");
        // No entry creates "kommt/noch". A link into nothing is kept with its text as long as its
        // path stays inside.
        EXPECT_EQ(Verweis(ziel / "offen"), "kommt/noch");
    }
}

TEST(ZipExtractor, StreamsEachEntryAndRefusesOneThatGrowsBeyondItsDeclaredSize) {
    // A ZIP bomb: 16 MiB of zeros packed into a few kilobytes, whose headers claim 1000 bytes.
    Testordner ordner;
    const auto bombe = ordner.Pfad() / "bombe.zip";
    ZipBauen(bombe, {{"klein", "davor"}, {"bombe", std::string(16u << 20, '\0')}});
    auto bytes = DateiLesen(bombe);
    // Makes sure that the zeros were really compressed; a stored entry would be more than 16 MiB.
    ASSERT_LT(bytes.size(), 100'000u);
    // Overwrites the declared size in the header of "bombe" that starts with the signature `kopf`;
    // `stelle` is the field's offset from the start of that header.
    const auto setzeGroesse = [&](const std::string& kopf, std::size_t stelle) {
        std::size_t gefunden = 0;
        for (auto pos = bytes.find(kopf); pos != std::string::npos; pos = bytes.find(kopf, pos + 1)) {
            // The entry's name begins 30 bytes into a local header and 46 bytes into a central
            // one. Comparing it skips the headers of "klein".
            if (bytes.compare(pos + (kopf[2] == '\x03' ? 30 : 46), 5, "bombe") != 0)
                continue;
            const std::uint32_t angabe = 1000;
            // ZIP stores numbers with the lowest byte first: 1000 is 0x3E8 and becomes E8 03 00
            // 00.
            for (int i = 0; i < 4; ++i)
                bytes[pos + stelle + static_cast<std::size_t>(i)] =
                    static_cast<char>((angabe >> (8 * i)) & 0xFF);
            ++gefunden;
        }
        ASSERT_EQ(gefunden, 1u) << "one local and one central header";
    };
    // The uncompressed size lies at offset 22 in the local header and at 24 in the central one.
    // Both are set, so the headers agree with each other and only the data contradicts them.
    setzeGroesse(std::string("PK\x03\x04", 4), 22);
    setzeGroesse(std::string("PK\x01\x02", 4), 24);
    DateiSchreiben(bombe, bytes);

    const auto ziel = ordner.Pfad() / "ziel";
    EXPECT_THROW(Entpacken(bombe, ziel), PackageError);
    // Entries are written one after the other, so "klein", which comes first, is complete when the
    // failure occurs. A caller has to expect a partly filled target folder after such an error.
    EXPECT_EQ(DateiLesen(ziel / "klein"), "davor");
    EXPECT_LE(fs::file_size(ziel / "bombe"), 1000u) << "never more than the header declares";
}

TEST(ZipExtractor, RefusesAPackageWhoseEntriesTogetherExceedTheLimitBeforeWritingAnything) {
    Testordner ordner;
    const auto paket = ordner.Pfad() / "a.zip";
    // The sizes add up to 1000 + 1000 + 1 for the link's target "a", that is 2001 bytes.
    ZipBauen(paket,
             {{"a", std::string(1000, 'a')}, {"b/c", std::string(1000, 'c')}, {"v", "a", S_IFLNK | 0777}});
    // Like Entpacken, but with a limit of its own in place of the default.
    const auto entpacken = [&](const fs::path& ziel, std::uint64_t grenze) {
        const int fd = ::open(paket.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        try {
            ExtractZip(fd, ziel, grenze);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    };
    EXPECT_THROW(entpacken(ordner.Pfad() / "z1", 2000), PackageError) << "the link's target counts too";
    // The sum is taken from the declared sizes before the target folder is made, so a refusal
    // leaves nothing to tidy up.
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "z1"));
    // Exactly at the limit is still allowed.
    EXPECT_NO_THROW(entpacken(ordner.Pfad() / "z2", 2001));
    EXPECT_EQ(DateiLesen(ordner.Pfad() / "z2" / "v"), std::string(1000, 'a'));
    EXPECT_GE(MaxUnpackedBytes, 1ull << 30) << "room for a whole program";
}

TEST(ZipExtractor, RefusesWhatIsNoArchiveAndAnEntryThatFailsItsCrc) {
    Testordner ordner;
    DateiSchreiben(ordner.Pfad() / "kein.zip", "kein Archiv");
    EXPECT_THROW(Entpacken(ordner.Pfad() / "kein.zip", ordner.Pfad() / "z1"), PackageError);

    // The last field switches compression off, so the run of "a" can be found and altered in the
    // file itself.
    ZipBauen(ordner.Pfad() / "a.zip", {{"text", std::string(1000, 'a'), S_IFREG | 0644, false}});
    auto bytes = DateiLesen(ordner.Pfad() / "a.zip");
    const auto stelle = bytes.find(std::string(100, 'a'));
    ASSERT_NE(stelle, std::string::npos) << "stored uncompressed";
    // Length and headers stay as they were, so the changed byte shows only in the comparison with
    // the stored CRC.
    bytes[stelle] = 'b';
    DateiSchreiben(ordner.Pfad() / "a.zip", bytes);
    EXPECT_THROW(Entpacken(ordner.Pfad() / "a.zip", ordner.Pfad() / "z2"), PackageError);
}

TEST(Installation, IsFoundFromTheProgramFileInAVersionFolderBesideTheLinkCurrent) {
    Testordner ordner;
    const auto wurzel = ordner.Pfad() / "app";
    fs::create_directories(wurzel / "1.2.0" / "bin");
    fs::create_directories(wurzel / "01.2.0");
    fs::create_directory_symlink("1.2.0", wurzel / "current");

    // Only the folders and the link exist here. The search goes by the path, and the program file
    // need not be there.
    const auto gefunden = Installation::Find(wurzel / "1.2.0" / "bin" / "prog");
    ASSERT_TRUE(gefunden);
    EXPECT_EQ(gefunden->RootFolder, wurzel);
    EXPECT_EQ(gefunden->Version.ToString(), "1.2.0");
    // The program is kept relative to its version folder, so the same path can be used in another
    // version's folder.
    EXPECT_EQ(gefunden->Program, fs::path("bin/prog"));
    EXPECT_EQ(gefunden->Updater(), wurzel / "1.2.0" / "bin" / "prog-aktualisieren");

    EXPECT_FALSE(Installation::Find(wurzel / "01.2.0" / "prog")) << "only a folder under its normalised name";
    // "build" is no version number, and a relative path, as in the next line, cannot name an
    // install folder reliably.
    EXPECT_FALSE(Installation::Find(ordner.Pfad() / "build" / "prog"));
    EXPECT_FALSE(Installation::Find("relativ/1.2.0/prog"));
}

TEST(Paketordner, WhatOthersOfTheGroupPutThereIsNeverWrittenThrough) {
    using Ordavin::Test::Gelegtes;
    const Ordavin::Test::GewoehnlichesKonto konto;
    if (!konto.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    TestHttpServer server;
    server.Setze("/p.zip", "PK-Paket");
    Testordner ordner;
    const auto draussen = ordner.Pfad() / "draussen";
    fs::create_directory(draussen);
    // The packages folder is the program's group's: another member may have put a link, or a second
    // name of a file of the writer's own, where the download's part or the updater's log goes.
    const struct {
        const char* name;
        const char* datei;
        std::function<void(const fs::path&)> schreiben;
    } schreiber[] = {
        {"Teil des Downloads", "p.zip.partial",
         [&](const fs::path& datei) {
             HttpDownloader().DownloadFile(server.Basis() + "p.zip", datei, {}, std::chrono::seconds(20));
         }},
        {"Protokoll des Updaters", "aktualisieren.log",
         [](const fs::path& datei) {
             ProcessOptions optionen;
             optionen.Output = datei;
             RunProcess("/bin/echo", {"Protokollzeile"}, std::chrono::seconds(20), optionen);
         }},
    };
    // `gelegt` is filled for the two kinds of links and empty for the hard link, and the checks at
    // the end choose by that.
    struct Fall {
        std::string name;
        fs::path datei;
        std::function<void(const fs::path&)> schreiben;
        std::optional<Gelegtes> gelegt;
    };
    std::vector<Fall> faelle;
    // Two writers with two kinds of links and one hard link each give six cases. The size is read
    // after the new case was added, so the folders are numbered from packages1 to packages6 and no
    // case meets the files of another. The references into the vector are used only until the next
    // emplace_back, which may move its elements.
    for (const auto& s : schreiber) {
        for (const auto art : {Gelegtes::Art::LinkAufDatei, Gelegtes::Art::LinkInsLeere}) {
            auto& fall = faelle.emplace_back();
            fall.name = std::string(s.name) + ", " + Gelegtes::Name(art);
            fall.datei = ordner.Pfad() / ("packages" + std::to_string(faelle.size())) / s.datei;
            fall.schreiben = s.schreiben;
            fs::create_directory(fall.datei.parent_path());
            fall.gelegt.emplace(art, fall.datei, draussen);
        }
        auto& hart = faelle.emplace_back();
        hart.name = std::string(s.name) + ", zweiter Name einer eigenen Datei";
        hart.datei = ordner.Pfad() / ("packages" + std::to_string(faelle.size())) / s.datei;
        hart.schreiben = s.schreiben;
        fs::create_directory(hart.datei.parent_path());
        DateiSchreiben(draussen / ("hart" + std::to_string(faelle.size())), "eigen", 0600);
        // Both names lead to the same file, so a write through the one in the packages folder
        // would replace "eigen" outside. The number in the name is the case's index plus one,
        // which the check below relies on.
        fs::create_hard_link(draussen / ("hart" + std::to_string(faelle.size())), hart.datei);
    }
    // Comes after the last case is built, so that the hand-over covers all of their folders.
    konto.Uebergeben(ordner.Pfad());

    {
        // Bound to this block: `rechte` ends before the results are checked.
        const Ordavin::Test::GewoehnlichesKonto::Rechte rechte(konto);
        // The writer has to fail loudly. Quietly writing nothing would leave a caller believing
        // that the download or the log is there.
        for (const auto& fall : faelle)
            EXPECT_ANY_THROW(fall.schreiben(fall.datei)) << fall.name;
    }
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        SCOPED_TRACE(faelle[i].name);
        if (faelle[i].gelegt) {
            EXPECT_TRUE(faelle[i].gelegt->DraussenUnberuehrt());
            EXPECT_TRUE(faelle[i].gelegt->Liegt());
        } else {
            EXPECT_EQ(DateiLesen(draussen / ("hart" + std::to_string(i + 1))), "eigen");
        }
    }
}

TEST(Updater, InstallsTheVerifiedPackageBesideTheOldVersionSwitchesTheLinkAndRestarts) {
    Installationsordner inst;
    inst.Version("1.0.0");
    inst.Version("0.9.0"); // an old version that is neither current nor previous any more
    inst.Aktuell("1.0.0");
    const auto paket = inst.Paket("1.1.0");
    // The += works on a temporary copy, so `paket` keeps its own name. The file stands for the
    // description kept beside a package, which has to disappear together with it.
    DateiSchreiben(fs::path(paket) += ".json", "{}");
    // The program's process: the updater waits for it to end.
    const pid_t programm = StartProcess("/bin/sleep", {"0.3"});
    std::vector<std::string> zeilen;

    // The fields are filled by position: install folder, package, checksum, version, program
    // within the version folder, process to wait for, arguments for the restart. The checksum is
    // taken from the finished file and therefore fits.
    const int ergebnis = ApplyUpdate({inst.wurzel,
                                      paket,
                                      Sha256HexOfFile(paket),
                                      *SemanticVersion::Parse("1.1.0"),
                                      "prog",
                                      programm,
                                      {"--fenster", "neu"}},
                                     [&](std::string_view z) { zeilen.emplace_back(z); });
    int status = 0;
    ::waitpid(programm, &status, 0);

    EXPECT_EQ(ergebnis, 0);
    // The links hold bare version names. The old version is not deleted but becomes "previous",
    // which is what RollBack needs later.
    EXPECT_EQ(Verweis(inst.wurzel / "current"), "1.1.0");
    EXPECT_EQ(Verweis(inst.wurzel / "previous"), "1.0.0");
    EXPECT_EQ(Verweis(inst.wurzel / "1.1.0" / "lib" / "libx.so"), "libx.so.1");
    // Only the versions that the two links name are kept; 0.9.0 is named by neither.
    EXPECT_FALSE(fs::exists(inst.wurzel / "0.9.0"));
    EXPECT_FALSE(fs::exists(paket)) << "an applied package is removed";
    EXPECT_FALSE(fs::exists(fs::path(paket) += ".json"));
    // The new version's hook ran exactly once and got the new version as its argument.
    EXPECT_EQ(inst.Marken("hooks"), "1.1.0 hook 1.1.0\n");
    // The restarted program runs on its own and may write its mark only after ApplyUpdate has
    // returned, hence the waiting.
    ASSERT_TRUE(WarteBis([&] { return !inst.Marken("starts").empty(); }));
    // The first 1.1.0 comes from the script itself, the second from VELMORA_NEUSTART, by which the
    // new program learns that it was started after an update. The restart arguments follow in
    // their order.
    EXPECT_EQ(inst.Marken("starts"), "1.1.0 start 1.1.0 --fenster neu\n");
}

TEST(Updater, AFailedApplyLeavesTheOldVersionInPlaceAndStartsItAgain) {
    // The flipped bit is caught by the checksum before the hook can run, so there is no hook mark.
    // In the second case the package is sound and its hook runs, but the result 1 has to undo what
    // was unpacked.
    const struct {
        const char* name;
        int hookErgebnis;
        bool bitKippen;
        const char* hooks;
    } faelle[] = {
        {"ein gekipptes Bit im Paket", 0, true, ""},
        {"die neue Version startet nicht", 1, false, "1.1.0 hook 1.1.0\n"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Installationsordner inst;
        inst.Version("1.0.0");
        inst.Aktuell("1.0.0");
        const auto paket = inst.Paket("1.1.0", fall.hookErgebnis);
        // Taken before the bit is flipped, as the checksum in a signed list would be.
        const auto sha = Sha256HexOfFile(paket);
        if (fall.bitKippen) {
            auto bytes = DateiLesen(paket);
            bytes[bytes.size() / 2] ^= 0x01;
            DateiSchreiben(paket, bytes);
        }
        // No program is running here, so the process number is 0 and there is nothing to wait for.
        const int ergebnis =
            ApplyUpdate({inst.wurzel, paket, sha, *SemanticVersion::Parse("1.1.0"), "prog", 0, {}},
                        [](std::string_view) {});
        EXPECT_EQ(ergebnis, 1);
        EXPECT_EQ(Verweis(inst.wurzel / "current"), "1.0.0");
        EXPECT_FALSE(fs::exists(inst.wurzel / "1.1.0"));
        // A failed update must not create a way back, or a later RollBack would "return" to the
        // version that is already current.
        EXPECT_FALSE(fs::exists(inst.wurzel / "previous"));
        EXPECT_EQ(inst.Marken("hooks"), fall.hooks);
        ASSERT_TRUE(WarteBis([&] { return !inst.Marken("starts").empty(); }));
        // The "-" shows that VELMORA_NEUSTART is not set: the old version must not report an
        // update that did not happen.
        EXPECT_EQ(inst.Marken("starts"), "1.0.0 start - \n") << "the old version runs again";
        // Nothing half-unpacked is left beside the versions.
        for (const auto& eintrag : fs::directory_iterator(inst.wurzel))
            EXPECT_FALSE(eintrag.path().filename().string().starts_with(".")) << eintrag.path();
    }
}

TEST(Updater, GoesBackOneVersionAndForgetsTheWayBack) {
    Installationsordner inst;
    inst.Version("1.0.0");
    inst.Version("1.1.0");
    inst.Aktuell("1.1.0");
    // The state an applied update leaves behind: 1.1.0 is current and 1.0.0 is the way back.
    fs::create_directory_symlink("1.0.0", inst.wurzel / "previous");

    EXPECT_EQ(RollBack({inst.wurzel, "prog", 0, {}}, [](std::string_view) {}), 0);
    EXPECT_EQ(Verweis(inst.wurzel / "current"), "1.0.0");
    // The link is used up by going back. If it stayed, current and previous would name the same
    // version.
    EXPECT_FALSE(fs::is_symlink(inst.wurzel / "previous"));
    ASSERT_TRUE(WarteBis([&] { return !inst.Marken("starts").empty(); }));
    EXPECT_EQ(inst.Marken("starts"), "1.0.0 start - \n");

    // Without a way back the current version starts again, unchanged.
    EXPECT_EQ(RollBack({inst.wurzel, "prog", 0, {}}, [](std::string_view) {}), 1);
    EXPECT_EQ(Verweis(inst.wurzel / "current"), "1.0.0");
}

TEST(Updater, CommandLineCarriesEveryPartOfARequest) {
    // The values are picked to break a careless command line: a pre-release version, a program in
    // a subfolder, a "--" among the restart arguments and an argument with a blank that has to
    // stay one argument.
    const ApplyRequest anwenden{"/opt/app",           "/opt/app/packages/p.zip",
                                std::string(64, 'c'), *SemanticVersion::Parse("1.1.0-rc.1"),
                                "bin/prog",           4711,
                                {"--a", "--", "b c"}};
    const auto gelesen = ParseUpdaterArguments(UpdaterArguments(anwenden));
    ASSERT_TRUE(gelesen);
    const auto& a = std::get<ApplyRequest>(*gelesen);
    EXPECT_EQ(a.RootFolder, anwenden.RootFolder);
    EXPECT_EQ(a.Package, anwenden.Package);
    EXPECT_EQ(a.Sha256, anwenden.Sha256);
    EXPECT_EQ(a.Version, anwenden.Version);
    EXPECT_EQ(a.Program, anwenden.Program);
    EXPECT_EQ(a.WaitFor, 4711);
    EXPECT_EQ(a.RestartArguments, anwenden.RestartArguments);

    // A relative install folder, an absolute program path and an unknown action each yield no
    // request at all, so the updater never starts with a partly understood command line.
    EXPECT_FALSE(
        ParseUpdaterArguments({"anwenden", "--wurzel", "relativ", "--programm", "p", "--warten", "1"}));
    EXPECT_FALSE(
        ParseUpdaterArguments({"zurueck", "--wurzel", "/opt/app", "--programm", "/abs", "--warten", "1"}));
    EXPECT_FALSE(
        ParseUpdaterArguments({"loeschen", "--wurzel", "/opt/app", "--programm", "p", "--warten", "1"}));
}

namespace {

// An installed version 1.0.0 whose manager reads a signed list from a loopback server.
struct Managerumgebung {
    // Server, key and installation are declared before the feed and the manager, which are built
    // from them in the constructor body.
    TestHttpServer server;
    Testschluessel schluessel;
    Installationsordner inst;
    std::shared_ptr<GepruefterFeed> feed;
    std::unique_ptr<UpdateManager> manager;

    Managerumgebung() {
        inst.Version("1.0.0");
        inst.Aktuell("1.0.0");
        // Both callbacks return nothing: there is no version cap and no earlier issue time, so the
        // fixed time used below is accepted.
        feed = std::make_shared<GepruefterFeed>(
            server.Basis() + "feed/", std::make_shared<const HttpDownloader>(), std::chrono::seconds(20),
            UpdateOptionen{"Probe", "Probe", "", "", {}, {schluessel.OeffentlichBase64()}},
            [] { return std::nullopt; }, [] { return std::nullopt; });
        // The version folder and the link "current" have to exist by now, because
        // Installation::Find looks for them.
        manager = std::make_unique<UpdateManager>(feed, Installation::Find(inst.wurzel / "1.0.0" / "prog"));
    }

    // Publishes the package, then a list with its checksum, then the signature over exactly that
    // list. The additional 0.9.0 lies below the installed version and must not be offered; its
    // package is not on the server. The entry is returned so that a test can compare it or pass it
    // straight to DownloadUpdate.
    ReleaseEntry Veroeffentlichen(const std::string& version, const std::string& inhalt) {
        auto eintrag = Eintrag(version, Sha256Hex(inhalt));
        server.Setze("/feed/" + eintrag.FileName, inhalt);
        const auto liste = WriteReleaseFeed({{Eintrag("0.9.0"), eintrag}});
        server.Setze("/feed/releases.linux-x64.json", liste);
        server.Setze(
            "/feed/releases.linux-x64.json.sig",
            schluessel.Signaturdatei("Probe", "releases.linux-x64.json", liste, "2024-05-01T12:00:00Z"));
        return eintrag;
    }
};

} // namespace

TEST(UpdateManager, FindsDownloadsAndChecksTheNewestFullPackageAboveTheInstalledVersion) {
    Managerumgebung m;
    const auto eintrag = m.Veroeffentlichen("1.1.0", DateiLesen(m.inst.Paket("1.1.0")));

    const auto angebot = m.manager->CheckForUpdates({});
    ASSERT_EQ(angebot, eintrag);
    // Checking alone downloads nothing, so no package is waiting yet.
    EXPECT_EQ(m.manager->PendingUpdate(), std::nullopt);

    m.manager->DownloadUpdate(*angebot, {}, {});
    EXPECT_EQ(m.manager->PendingUpdate(), eintrag);
    EXPECT_EQ(Sha256HexOfFile(m.inst.wurzel / "packages" / eintrag.FileName), eintrag.SHA256);
    // The part file is gone once the download is complete, so a package under its final name has
    // been fully loaded.
    EXPECT_FALSE(fs::exists(m.inst.wurzel / "packages" / (eintrag.FileName + ".partial")));
}

TEST(UpdateManager, RefusesAPackageWithOneFlippedByteAndKeepsNothingOfIt) {
    Managerumgebung m;
    auto inhalt = DateiLesen(m.inst.Paket("1.1.0"));
    const auto eintrag = m.Veroeffentlichen("1.1.0", inhalt);
    // Changed only after the list was published, so the signed checksum still belongs to the
    // untouched bytes. The length stays the same and gives no hint.
    inhalt[inhalt.size() / 2] ^= 0x01;
    m.server.Setze("/feed/" + eintrag.FileName, inhalt);

    EXPECT_THROW(m.manager->DownloadUpdate(eintrag, {}, {}), ChecksumMismatch);
    EXPECT_EQ(m.manager->PendingUpdate(), std::nullopt);
    // The folder was created, but neither the part file nor a description of the package may
    // remain. A kept part would be resumed by the next attempt and fail again.
    EXPECT_TRUE(fs::is_empty(m.inst.wurzel / "packages"));
}

TEST(UpdateManager, ChecksAWaitingPackageAgainBeforeTheUpdaterStarts) {
    Managerumgebung m;
    const auto eintrag = m.Veroeffentlichen("1.1.0", DateiLesen(m.inst.Paket("1.1.0")));
    m.manager->DownloadUpdate(eintrag, {}, {});
    const auto paket = m.inst.wurzel / "packages" / eintrag.FileName;
    auto bytes = DateiLesen(paket);
    bytes[10] ^= 0x01; // changed on disk while it waited
    DateiSchreiben(paket, bytes);

    // Passes this process's own number, for which an updater would wait. The exception has to come
    // before one is started.
    EXPECT_THROW(m.manager->Apply(eintrag, ::getpid(), {}), ChecksumMismatch);
    // The altered package is deleted and no longer counts as waiting, so it can be downloaded
    // afresh.
    EXPECT_FALSE(fs::exists(paket));
    EXPECT_EQ(m.manager->PendingUpdate(), std::nullopt);
    EXPECT_FALSE(fs::exists(m.inst.wurzel / "packages" / "aktualisieren.log")) << "no updater was started";
}

TEST(UpdateManager, NamesThePreviousVersionOnlyWhenItsFolderHoldsTheProgram) {
    Managerumgebung m;
    EXPECT_EQ(m.manager->PreviousVersion(), std::nullopt);
    // The link alone is not enough: its folder does not exist yet, and going back would lead to
    // nothing.
    fs::create_directory_symlink("0.9.0", m.inst.wurzel / "previous");
    EXPECT_EQ(m.manager->PreviousVersion(), std::nullopt);
    // Creates the folder together with "prog", and from then on the same link counts as a way
    // back.
    m.inst.Version("0.9.0");
    EXPECT_EQ(m.manager->PreviousVersion(), SemanticVersion::Parse("0.9.0"));
}
