// The whole way of a first installation: test releases of a stand-in program, made by the packaging step
// of the real release, installed by their Ordavin-Setup into a test folder.

#include "Hilfen.h"

#include <Velmora.Selbstupdate/Paket/FirstInstall.h>
#include <Velmora.Selbstupdate/Paket/SetupPackage.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Ordavin::Setup::Test;
namespace fs = std::filesystem;
namespace Paket = Velmora::Selbstupdate::Paket;

namespace {

// The paths are built in the order of their declaration, each from members above it, so `test`
// must stay first and `programme` before `ordner` and `rootkopie`. Only `temp` is created here; a
// test that needs `programme` before the setup runs makes it itself.
struct Testinstallation {
    Testordner test;
    fs::path temp = test.Pfad() / "tmp";
    fs::path marke = test.Pfad() / "nach-installation.txt";
    fs::path programme = test.Pfad() / "Programme";
    fs::path ordner = programme / "Ordavin";
    fs::path rootkopie = programme / "Ordavin-Root";
    fs::path eintrag = test.Pfad() / "Startmenue" / "ordavin.desktop";

    Testinstallation() {
        fs::create_directory(temp);
        // Open to the user "nobody" of the refusal test; the test folder itself stays private otherwise.
        fs::permissions(test.Pfad(), fs::perms(0755), fs::perm_options::replace);
        // The sticky bit lets everyone create files here but rename or delete only their own.
        // Setting the mode separately keeps the umask from reducing it.
        fs::permissions(temp, fs::perms(01777), fs::perm_options::replace);
    }

    // Points the setup at this test's folders through the environment. The first test also checks
    // that the run reports `--silent` as passed over.
    Ergebnis Setup(const fs::path& setup, bool alsNobody = false) const {
        return Ausfuehren(setup, {"--silent"},
                          {{"TMPDIR", temp.string()},
                           {"ORDAVIN_TESTORDNER", test.Pfad().string()},
                           {"SETUP_PROBE_ARGUMENTE", marke.string()}},
                          alsNobody);
    }

    // Returns the link's text as stored, without resolving it, so a relative link reads "1.0.0". A
    // missing link or an ordinary file gives an empty string.
    std::string Verweis(const char* name) const {
        std::error_code fehler;
        return fs::read_symlink(ordner / name, fehler).string();
    }

    /// What the program's after-install hook received (without its own path).
    std::vector<std::string> Hook() const {
        // A missing file gives no lines, and erasing the first element of an empty vector would be
        // undefined, hence the check.
        auto zeilen = Zeilen(marke);
        if (!zeilen.empty())
            zeilen.erase(zeilen.begin());
        return zeilen;
    }
};

// Installing is root's work; the installing step refuses everyone else before it changes anything.
#define NUR_ALS_ROOT()                                                                                       \
    if (::geteuid() != 0)                                                                                    \
    GTEST_SKIP() << "Ordavin-Setup installiert nur als root; dieser Test läuft ohne root-Rechte."

constexpr uid_t Nobody = 65534;

// Whether this process may start something with the rights of the user "nobody".
bool NobodyMoeglich() {
    if (::geteuid() != 0)
        return false;
    // The attempt runs in a child because a process that has given up root this way cannot take it
    // back, and the tests still need root. The child's exit code carries the answer.
    const pid_t pid = ::fork();
    // `_exit` ends the child without running the exit handlers or writing out the buffers it
    // inherited from the test process.
    if (pid == 0)
        ::_exit(::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A member of the program's group who, as "nobody", keeps pointing the link `link` at `ziel` until it
// is stopped.
class Umbieger {
public:
    Umbieger(const fs::path& link, const fs::path& ziel) {
        // The side name lies in the same folder as the link, so the rename stays within one file
        // system. All the strings are made before the fork.
        const auto neu = (link.parent_path() / ".umgebogen").string();
        const auto pfad = link.string();
        const auto zielText = ziel.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(125);
            for (;;) {
                ::unlink(neu.c_str());
                // symlink cannot replace an existing name, but rename can, and does so in one
                // step. Readers of `link` therefore see either the old target or the new one,
                // without a gap.
                if (::symlink(zielText.c_str(), neu.c_str()) == 0)
                    ::rename(neu.c_str(), pfad.c_str());
            }
        }
    }
    // The destructor kills and reaps the child, so two objects must not hold the same process id.
    Umbieger(const Umbieger&) = delete;
    Umbieger& operator=(const Umbieger&) = delete;
    ~Umbieger() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Waiting after the kill makes sure the child is gone when the destructor returns. Checks
        // placed after the object's scope then see a folder that no longer changes.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    pid_t pid_ = -1;
};

// Someone who, as "nobody", keeps putting a program of its own in the place of every file Ordavin-Setup
// writes into the temporary folder `ordner`, until it is stopped.
class Unterschieber {
public:
    Unterschieber(const fs::path& ordner, const std::string& programm) {
        const auto pfad = ordner.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(125);
            for (;;) {
                // The folder is opened anew in each round, so files created since the last pass
                // are found.
                DIR* d = ::opendir(pfad.c_str());
                if (!d)
                    continue;
                while (dirent* e = ::readdir(d)) {
                    const std::string name = e->d_name;
                    // Files already moved aside still begin with the prefix. Without the second
                    // condition they would be renamed again and again, as in "x.weg.weg".
                    if (!name.starts_with("Ordavin-Setup-") || name.ends_with(".weg"))
                        continue;
                    const auto alt = pfad + "/" + name;
                    if (::rename(alt.c_str(), (alt + ".weg").c_str()) != 0)
                        continue;
                    // O_EXCL succeeds only while the name is free, so a file that the setup has
                    // created again in the meantime is not overwritten here. Mode 0755 makes the
                    // planted file executable.
                    const int fd = ::open(alt.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
                    if (fd >= 0) {
                        [[maybe_unused]] const auto n = ::write(fd, programm.data(), programm.size());
                        ::close(fd);
                    }
                }
                ::closedir(d);
            }
        }
    }
    Unterschieber(const Unterschieber&) = delete;
    Unterschieber& operator=(const Unterschieber&) = delete;
    ~Unterschieber() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    pid_t pid_ = -1;
};

// Runs `was` with the process's umask set to `maske` (a started program inherits it).
template <typename F> auto MitUmask(mode_t maske, F was) {
    // The umask belongs to the whole process. The result is therefore held in a variable until the
    // old mask is back, and later files of the test are created as usual.
    const mode_t alt = ::umask(maske);
    auto ergebnis = was();
    ::umask(alt);
    return ergebnis;
}

struct stat Status(const fs::path& pfad) {
    struct stat info {};
    // lstat looks at a link itself and not at its target. After a failure the test goes on with a
    // zeroed structure, in which mode checks such as `& 0002` would pass, but the failure is
    // already recorded.
    EXPECT_EQ(::lstat(pfad.c_str(), &info), 0) << pfad;
    return info;
}

} // namespace

// Three runs build on each other in one folder: 1.0.0, then 1.1.0, then 1.1.0 again. Each stage
// relies on the state the one before it left, so they cannot be reordered.
TEST(Installation, SetupInstallsARelease_ANewerOneSwitchesCurrent_TheSameOneIsReplacedWhole) {
    NUR_ALS_ROOT();
    Testinstallation t;

    const auto erste = t.Setup(SETUP_RELEASE_100);
    ASSERT_EQ(erste.Code, 0) << erste.Ausgabe;
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "current"}));
    EXPECT_EQ(t.Verweis("current"), "1.0.0");
    EXPECT_EQ(Inhalt(t.ordner / "1.0.0"), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    EXPECT_EQ(DateiLesen(t.ordner / "1.0.0" / "ordavin"), DateiLesen(SETUP_PROBE));
    // The group's bits show the access list's mask where the group got its rights.
    EXPECT_EQ(Status(t.ordner / "1.0.0" / "ordavin").st_mode & 0707, 0705u);
    EXPECT_EQ(t.Hook(), (std::vector<std::string>{"--velmora-nach-installation", "1.0.0"}));
    EXPECT_EQ(DateiLesen(t.eintrag), "[Desktop Entry]\nType=Application\nName=Ordavin\nExec=" +
                                         (t.ordner / "current" / "ordavin").string() +
                                         "\nTerminal=false\nCategories=Office;\n");
    EXPECT_EQ(Inhalt(t.rootkopie), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    const auto kopie = Status(t.rootkopie);
    EXPECT_EQ(kopie.st_uid, ::geteuid()) << "root's own copy when root installs";
    EXPECT_EQ(kopie.st_mode & 07777, 0755u);
    EXPECT_EQ(DateiLesen(t.rootkopie / "ordavin"), DateiLesen(SETUP_PROBE));
    EXPECT_EQ(Status(t.rootkopie / "ordavin").st_mode & 0022, 0u);
    EXPECT_EQ(Inhalt(t.temp), std::vector<std::string>{});
    EXPECT_NE(erste.Ausgabe.find("Option „--silent“ wird übergangen."), std::string::npos) << erste.Ausgabe;
    // The group gets its rights on the new version and on the install folder, or the run says why not.
    if (::getgrnam("ordavin")) {
        // With size 0, getxattr copies nothing and returns the attribute's length. A positive
        // value thus means that an access list exists, and a negative one that there is none or it
        // cannot be read.
        for (const auto& pfad : {t.ordner, t.ordner / "1.0.0", t.ordner / "1.0.0" / "ordavin"})
            EXPECT_GT(::getxattr(pfad.c_str(), "system.posix_acl_access", nullptr, 0), 0) << pfad;
        EXPECT_GT(::getxattr(t.ordner.c_str(), "system.posix_acl_default", nullptr, 0), 0);
        // The root copy must carry no access list, since the group may not change what root runs.
        EXPECT_LT(::getxattr(t.rootkopie.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    } else {
        EXPECT_NE(erste.Ausgabe.find("Die Gruppe „ordavin“ fehlt; ihre Mitglieder können Ordavin nicht "
                                     "aktualisieren. Bitte als root „groupadd --system ordavin“ ausführen"),
                  std::string::npos)
            << erste.Ausgabe;
    }

    // Every run refreshes the root copy as a whole.
    DateiSchreiben(t.rootkopie / "fremd", "x");
    const auto zweite = t.Setup(SETUP_RELEASE_110);
    ASSERT_EQ(zweite.Code, 0) << zweite.Ausgabe;
    EXPECT_EQ(t.Verweis("current"), "1.1.0");
    // `previous` appears only with this switch; after the first installation the folder held just
    // the version and `current`.
    EXPECT_EQ(t.Verweis("previous"), "1.0.0");
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "1.1.0", "current", "previous"}));
    EXPECT_EQ(t.Hook(), (std::vector<std::string>{"--velmora-nach-installation", "1.1.0"}));
    // The file "fremd" written before this run is gone, which shows that the copy was exchanged
    // and not merely written over.
    EXPECT_EQ(Inhalt(t.rootkopie), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    EXPECT_EQ(Inhalt(t.programme), (std::vector<std::string>{"Ordavin", "Ordavin-Root"})) << "no leftovers";

    // The same release again: its folder is replaced by a complete new one, the links stay.
    DateiSchreiben(t.ordner / "1.1.0" / "fremd", "x");
    const auto dritte = t.Setup(SETUP_RELEASE_110);
    ASSERT_EQ(dritte.Code, 0) << dritte.Ausgabe;
    EXPECT_EQ(Inhalt(t.ordner / "1.1.0"), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    EXPECT_EQ(t.Verweis("current"), "1.1.0");
    // Installing the current version again must not move `previous` to 1.1.0, or the way back to
    // 1.0.0 would be lost.
    EXPECT_EQ(t.Verweis("previous"), "1.0.0");
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "1.1.0", "current", "previous"}));
}

// This test also runs without root: the test's own user then meets the read-only folder directly,
// while root goes through "nobody".
TEST(Installation, AUserWhoCannotWriteTheFolderIsToldToUseSudoAndTheCodeComesBack) {
    Testinstallation t;
    fs::create_directory(t.programme);
    // Root writes through every file mode: it installs as the user "nobody" then, for whom the mode counts.
    fs::permissions(t.programme, fs::perms(0555), fs::perm_options::replace);
    const bool root = ::geteuid() == 0;

    // A copy that "nobody" may run wherever the build lies.
    const auto setup = t.test.Pfad() / "Ordavin-Setup";
    fs::copy_file(SETUP_RELEASE_100, setup);
    fs::permissions(setup, fs::perms(0755), fs::perm_options::replace);

    const auto ergebnis = t.Setup(setup, root);
    // 125 comes from the child in `Ausfuehren` when it cannot change its user, before the setup
    // starts. It says nothing about the setup, so the test is skipped.
    if (root && ergebnis.Code == 125)
        GTEST_SKIP() << "Der Wechsel zum Benutzer nobody ist hier nicht erlaubt.";
    EXPECT_EQ(ergebnis.Code, 1);
    EXPECT_NE(ergebnis.Ausgabe.find("Ordavin lässt sich nur als root nach „" + t.ordner.string() +
                                    "“ installieren. Bitte mit sudo starten.\n"),
              std::string::npos)
        << ergebnis.Ausgabe;
    // The refusal must appear as the installing step's own message, without a second, general one
    // from the setup around it.
    EXPECT_EQ(ergebnis.Ausgabe.find("Ordavin ließ sich nicht installieren"), std::string::npos)
        << "the setup itself reports nothing";
    EXPECT_EQ(Inhalt(t.programme), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(t.marke));
    EXPECT_EQ(Inhalt(t.temp), std::vector<std::string>{});
}

TEST(Installation, TheFirstInstallProgramWithoutAPackageBehindItInstallsNothing) {
    NUR_ALS_ROOT();
    Testinstallation t;
    // The bare program is started directly, with a valid target but no package attached. It must
    // fail before it creates the target folder.
    const auto ergebnis = Ausfuehren(SETUP_INSTALLIEREN, {"--installto", t.ordner.string()}, {});
    EXPECT_EQ(ergebnis.Code, 1);
    EXPECT_NE(ergebnis.Ausgabe.find("Ordavin ließ sich nicht nach „" + t.ordner.string() +
                                    "“ installieren (Das Installationspaket fehlt"),
              std::string::npos)
        << ergebnis.Ausgabe;
    EXPECT_FALSE(fs::exists(t.ordner));

    // Without `--installto` there is no target, so the program answers with its usage line.
    const auto ohneOrdner = Ausfuehren(SETUP_INSTALLIEREN, {"--silent"}, {});
    EXPECT_EQ(ohneOrdner.Code, 1);
    EXPECT_NE(ohneOrdner.Ausgabe.find("Aufruf: ordavin-installieren --installto ORDNER"), std::string::npos);
}

TEST(Installation, APackageWithoutTheProgramChangesNothing_AFailingAfterInstallStepEndsSetupWith1) {
    NUR_ALS_ROOT();
    Testinstallation t;
    ASSERT_EQ(t.Setup(SETUP_RELEASE_100).Code, 0);

    // A setup file made by the packaging step whose package lacks the program: the first-install program
    // with the package behind it runs by itself.
    const auto setup = t.test.Pfad() / "ohne-programm";
    // Neighbouring string literals join into one argument, "anderes=" followed by the probe's
    // path. The package is therefore not empty, but nothing in it is named "ordavin".
    const auto paket =
        Ausfuehren(SETUP_PAKETIEREN,
                   {"--version", "2.0.0", "--zip", (t.test.Pfad() / "p.zip").string(), "--setup",
                    setup.string(), "--installierer", SETUP_INSTALLIEREN, "anderes=" SETUP_PROBE},
                   {});
    ASSERT_EQ(paket.Code, 0) << paket.Ausgabe;
    fs::permissions(setup, fs::perms(0755), fs::perm_options::replace);
    const auto ohneProgramm = Ausfuehren(setup, {"--installto", t.ordner.string()}, {});
    EXPECT_EQ(ohneProgramm.Code, 1);
    EXPECT_NE(ohneProgramm.Ausgabe.find("(Im Installationspaket fehlt das Programm ordavin.)"),
              std::string::npos)
        << ohneProgramm.Ausgabe;
    // The installed state is the one from the first run: no folder 2.0.0 has appeared, and
    // `current` still leads to 1.0.0.
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "current"}))
        << "nothing half-unpacked stays";
    EXPECT_EQ(t.Verweis("current"), "1.0.0");

    // A program whose after-install step fails: Ordavin-Setup ends with the installing step's code.
    const auto hook = Ausfuehren(SETUP_RELEASE_110, {},
                                 {{"TMPDIR", t.temp.string()},
                                  {"ORDAVIN_TESTORDNER", t.test.Pfad().string()},
                                  {"SETUP_PROBE_CODE", "3"}});
    EXPECT_EQ(hook.Code, 1);
    EXPECT_NE(hook.Ausgabe.find("Ordavin 1.1.0 ließ sich nicht einrichten (Rückgabe 3)"), std::string::npos)
        << hook.Ausgabe;
    EXPECT_EQ(Inhalt(t.temp), std::vector<std::string>{});
}

TEST(Installation, AGroupMemberWhoKeepsReplacingCurrentDuringASecondInstallNeverGetsCodeRunAsRoot) {
    if (!NobodyMoeglich())
        GTEST_SKIP() << "Braucht root und den Wechsel zum Benutzer nobody.";
    Testinstallation t;
    ASSERT_EQ(t.Setup(SETUP_RELEASE_100).Code, 0);

    // What a member would like root to run: a program of its own that notes who ran it.
    const auto boese = t.test.Pfad() / "boese";
    fs::create_directory(boese);
    fs::permissions(boese, fs::perms(0777), fs::perm_options::replace);
    // The note lies in a folder open to everyone, so a run of the planted program leaves its trace
    // whichever user started it.
    const auto lauf = boese / "lauf.txt";
    for (const char* name : {"ordavin", "ordavin-aktualisieren"}) {
        DateiSchreiben(boese / name, "#!/bin/sh\nid -u >> " + lauf.string() + "\n");
        fs::permissions(boese / name, fs::perms(0755), fs::perm_options::replace);
    }
    // The member may write the install folder (the self-update needs that).
    fs::permissions(t.ordner, fs::perms(0777), fs::perm_options::replace);

    // The first round adds a version; the other two install versions whose folders already exist.
    // Both ways of placing a version thus run against the moving link.
    for (const char* setup : {SETUP_RELEASE_110, SETUP_RELEASE_100, SETUP_RELEASE_110}) {
        Ergebnis ergebnis;
        {
            // The inner scope ends the member before the checks begin. Where `current` points
            // afterwards is not checked, because the member may have made the last change.
            const Umbieger member(t.ordner / "current", boese);
            ergebnis = t.Setup(setup);
        }
        EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
        EXPECT_FALSE(fs::exists(lauf)) << "root ran the member's program: " << DateiLesen(lauf);
        // The after-install step ran, from the copy that only root can change.
        const auto zeilen = Zeilen(t.marke);
        // The next lines read the first entry, so an empty file has to end the test here.
        ASSERT_FALSE(zeilen.empty());
        // The first line is the path of the program that ran. Going up twice from
        // "Programme/.Ordavin-Root.neu-…/ordavin" gives "Programme", so the step did not go
        // through `current`.
        EXPECT_EQ(fs::path(zeilen.front()).parent_path().parent_path(), t.programme) << zeilen.front();
        EXPECT_TRUE(zeilen.front().starts_with((t.programme / ".Ordavin-Root.neu-").string()))
            << zeilen.front();
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both programs.
    EXPECT_TRUE(DateiLesen(t.ordner / "1.1.0" / "ordavin") == DateiLesen(SETUP_PROBE)) << "the real program";
    EXPECT_EQ(Inhalt(t.programme), (std::vector<std::string>{"Ordavin", "Ordavin-Root"})) << "no leftovers";
}

TEST(Installation, ATemporaryFolderThatOthersMayWriteNeverGetsTheirProgramRunAsRoot) {
    if (!NobodyMoeglich())
        GTEST_SKIP() << "Braucht root und den Wechsel zum Benutzer nobody.";
    Testinstallation t;
    // A temporary folder without the sticky bit: anyone may rename what root writes there.
    fs::permissions(t.temp, fs::perms(0777), fs::perm_options::replace);
    // The test folder has mode 0755, so "nobody" cannot create this file. If it exists, the
    // planted program ran with root's rights.
    const auto lauf = t.test.Pfad() / "lauf.txt";
    Ergebnis ergebnis;
    {
        const Unterschieber fremder(t.temp, "#!/bin/sh\nid -u >> " + lauf.string() + "\n");
        ergebnis = t.Setup(SETUP_RELEASE_100);
    }
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    EXPECT_FALSE(fs::exists(lauf)) << "root ran the stranger's program: " << DateiLesen(lauf);
    // Unlike the test with the moving link, nobody touches the install folder here, so `current`
    // can be checked exactly.
    EXPECT_EQ(t.Verweis("current"), "1.0.0");
    EXPECT_TRUE(DateiLesen(t.ordner / "1.0.0" / "ordavin") == DateiLesen(SETUP_PROBE)) << "the real program";
}

TEST(Installation, AMemberWhoMayWriteTheFolderButIsNotRootIsRefusedBeforeAnythingChanges) {
    if (!NobodyMoeglich())
        GTEST_SKIP() << "Braucht root und den Wechsel zum Benutzer nobody.";
    Testinstallation t;
    ASSERT_EQ(t.Setup(SETUP_RELEASE_100).Code, 0);
    // The first installation wrote this file. It has to go, or the check below could not tell
    // whether the refused run started the after-install step.
    fs::remove(t.marke);
    // With write access granted, a failed write cannot be the cause of the refusal; it has to come
    // from the check for root.
    fs::permissions(t.ordner, fs::perms(0777), fs::perm_options::replace);
    const auto setup = t.test.Pfad() / "Ordavin-Setup";
    fs::copy_file(SETUP_RELEASE_110, setup);
    fs::permissions(setup, fs::perms(0755), fs::perm_options::replace);

    const auto ergebnis = t.Setup(setup, true);
    EXPECT_EQ(ergebnis.Code, 1);
    EXPECT_NE(ergebnis.Ausgabe.find("Ordavin lässt sich nur als root nach „" + t.ordner.string() +
                                    "“ installieren. Bitte mit sudo starten.\n"),
              std::string::npos)
        << ergebnis.Ausgabe;
    // Version 1.1.0 must not show up even in part, and `current` stays on the old one.
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "current"}));
    EXPECT_EQ(t.Verweis("current"), "1.0.0");
    EXPECT_EQ(Inhalt(t.programme), (std::vector<std::string>{"Ordavin", "Ordavin-Root"}));
    EXPECT_FALSE(fs::exists(t.marke));
    EXPECT_EQ(Inhalt(t.temp), std::vector<std::string>{});
}

TEST(Installation, TheCallersUmaskReachesNoneOfTheInstalledFoldersAndFiles) {
    NUR_ALS_ROOT();
    Testinstallation t;
    // With umask 0 a new file keeps every bit it was requested with: 0666 stays 0666, where the
    // common mask 022 would make it 0644 and hide a mode that is too open.
    const auto ergebnis = MitUmask(0, [&] { return t.Setup(SETUP_RELEASE_100); });
    ASSERT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    for (const auto& pfad : {t.programme, t.ordner, t.ordner / "1.0.0", t.ordner / "1.0.0" / "ordavin",
                             t.rootkopie, t.eintrag.parent_path(), t.eintrag}) {
        EXPECT_EQ(Status(pfad).st_mode & 0002, 0u) << pfad << " is writable by everyone";
    }
    // `Testinstallation` does not create this folder, so its mode is the one the setup gave it.
    EXPECT_EQ(Status(t.programme).st_mode & 0777, 0755u);
}

// "PROGRAMM" is 8 bytes long, so the trailer's 8 names the place right behind it. In the first
// case "ZIP" follows, which gives start 8 and length 3; without it the package would have length 0
// and counts as absent.
TEST(Installationspaket, TheTrailerFindsThePackageOnlyWhenItPointsInsideTheFile) {
    struct Fall {
        const char* name;
        std::string inhalt;
        std::optional<Paket::SetupPackageRange> erwartet;
    };
    const std::string programm = "PROGRAMM";
    const std::vector<Fall> faelle{
        {"passend", programm + "ZIP" + Paket::SetupTrailer(8), Paket::SetupPackageRange{8, 3}},
        {"leeres Paket", programm + Paket::SetupTrailer(8), std::nullopt},
        {"hinter dem Ende", programm + "ZIP" + Paket::SetupTrailer(1000), std::nullopt},
        {"anderes Zauberwort", programm + "ZIP" + Paket::SetupTrailer(8).substr(0, 8) + "VLMSETUQ",
         std::nullopt},
        {"zu kurz", "VLMSETUP", std::nullopt},
        {"nur ein Programm", programm, std::nullopt},
    };
    Testordner test;
    for (const auto& fall : faelle) {
        const auto datei = test.Pfad() / "setup";
        DateiSchreiben(datei, fall.inhalt);
        const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(Paket::FindSetupPackage(fd), fall.erwartet) << fall.name;
        ::close(fd);
    }
}

TEST(Installationspaket, TheDesktopEntryQuotesAProgramPathWithReservedCharacters) {
    EXPECT_EQ(Paket::DesktopEntryText("Ordavin", "/opt/Ordavin/current/ordavin"),
              "[Desktop Entry]\nType=Application\nName=Ordavin\nExec=/opt/Ordavin/current/ordavin\n"
              "Terminal=false\nCategories=Office;\n");
    // The space calls for quotation marks. Inside them "%" is doubled, because a single one would
    // begin a field code, and "$" gets two backslashes: one for the quoting and one because the
    // entry's string value escapes backslashes itself.
    EXPECT_NE(Paket::DesktopEntryText("Ordavin", "/opt/Mein Ordner/100%/$x/ordavin")
                  .find("\nExec=\"/opt/Mein Ordner/100%%/\\\\$x/ordavin\"\n"),
              std::string::npos)
        << Paket::DesktopEntryText("Ordavin", "/opt/Mein Ordner/100%/$x/ordavin");
}
