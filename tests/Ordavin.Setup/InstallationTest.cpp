// The whole way of a first installation: test releases of a stand-in program, made by the packaging step
// of the real release, installed by their Ordavin-Setup into a test folder.

#include "Hilfen.h"

#include <Velmora.Selbstupdate/Paket/FirstInstall.h>
#include <Velmora.Selbstupdate/Paket/SetupPackage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ordavin::Setup::Test;
namespace fs = std::filesystem;
namespace Paket = Velmora::Selbstupdate::Paket;

namespace {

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
        fs::permissions(temp, fs::perms(01777), fs::perm_options::replace);
    }

    Ergebnis Setup(const fs::path& setup, bool alsNobody = false) const {
        return Ausfuehren(setup, {"--silent"},
                          {{"TMPDIR", temp.string()},
                           {"ORDAVIN_TESTORDNER", test.Pfad().string()},
                           {"SETUP_PROBE_ARGUMENTE", marke.string()}},
                          alsNobody);
    }

    std::string Verweis(const char* name) const {
        std::error_code fehler;
        return fs::read_symlink(ordner / name, fehler).string();
    }

    /// What the program's after-install hook received (without its own path).
    std::vector<std::string> Hook() const {
        auto zeilen = Zeilen(marke);
        if (!zeilen.empty())
            zeilen.erase(zeilen.begin());
        return zeilen;
    }
};

struct stat Status(const fs::path& pfad) {
    struct stat info {};
    EXPECT_EQ(::lstat(pfad.c_str(), &info), 0) << pfad;
    return info;
}

} // namespace

TEST(Installation, SetupInstallsARelease_ANewerOneSwitchesCurrent_TheSameOneIsReplacedWhole) {
    Testinstallation t;

    const auto erste = t.Setup(SETUP_RELEASE_100);
    ASSERT_EQ(erste.Code, 0) << erste.Ausgabe;
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "current"}));
    EXPECT_EQ(t.Verweis("current"), "1.0.0");
    EXPECT_EQ(Inhalt(t.ordner / "1.0.0"), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    EXPECT_EQ(DateiLesen(t.ordner / "1.0.0" / "ordavin"), DateiLesen(SETUP_PROBE));
    EXPECT_EQ(Status(t.ordner / "1.0.0" / "ordavin").st_mode & 0777, 0755u);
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

    // Every run refreshes the root copy as a whole.
    DateiSchreiben(t.rootkopie / "fremd", "x");
    const auto zweite = t.Setup(SETUP_RELEASE_110);
    ASSERT_EQ(zweite.Code, 0) << zweite.Ausgabe;
    EXPECT_EQ(t.Verweis("current"), "1.1.0");
    EXPECT_EQ(t.Verweis("previous"), "1.0.0");
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "1.1.0", "current", "previous"}));
    EXPECT_EQ(t.Hook(), (std::vector<std::string>{"--velmora-nach-installation", "1.1.0"}));
    EXPECT_EQ(Inhalt(t.rootkopie), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    EXPECT_EQ(Inhalt(t.programme), (std::vector<std::string>{"Ordavin", "Ordavin-Root"})) << "no leftovers";

    // The same release again: its folder is replaced by a complete new one, the links stay.
    DateiSchreiben(t.ordner / "1.1.0" / "fremd", "x");
    const auto dritte = t.Setup(SETUP_RELEASE_110);
    ASSERT_EQ(dritte.Code, 0) << dritte.Ausgabe;
    EXPECT_EQ(Inhalt(t.ordner / "1.1.0"), (std::vector<std::string>{"ordavin", "ordavin-aktualisieren"}));
    EXPECT_EQ(t.Verweis("current"), "1.1.0");
    EXPECT_EQ(t.Verweis("previous"), "1.0.0");
    EXPECT_EQ(Inhalt(t.ordner), (std::vector<std::string>{"1.0.0", "1.1.0", "current", "previous"}));
}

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
    if (root && ergebnis.Code == 125)
        GTEST_SKIP() << "Der Wechsel zum Benutzer nobody ist hier nicht erlaubt.";
    EXPECT_EQ(ergebnis.Code, 1);
    EXPECT_NE(ergebnis.Ausgabe.find("Ordavin lässt sich nur als root nach „" + t.ordner.string() +
                                    "“ installieren. Bitte mit sudo starten.\n"),
              std::string::npos)
        << ergebnis.Ausgabe;
    EXPECT_EQ(ergebnis.Ausgabe.find("Ordavin ließ sich nicht installieren"), std::string::npos)
        << "the setup itself reports nothing";
    EXPECT_EQ(Inhalt(t.programme), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(t.marke));
    EXPECT_EQ(Inhalt(t.temp), std::vector<std::string>{});
}

TEST(Installation, TheFirstInstallProgramWithoutAPackageBehindItInstallsNothing) {
    Testinstallation t;
    const auto ergebnis = Ausfuehren(SETUP_INSTALLIEREN, {"--installto", t.ordner.string()}, {});
    EXPECT_EQ(ergebnis.Code, 1);
    EXPECT_NE(ergebnis.Ausgabe.find("Ordavin ließ sich nicht nach „" + t.ordner.string() +
                                    "“ installieren (Das Installationspaket fehlt"),
              std::string::npos)
        << ergebnis.Ausgabe;
    EXPECT_FALSE(fs::exists(t.ordner));

    const auto ohneOrdner = Ausfuehren(SETUP_INSTALLIEREN, {"--silent"}, {});
    EXPECT_EQ(ohneOrdner.Code, 1);
    EXPECT_NE(ohneOrdner.Ausgabe.find("Aufruf: ordavin-installieren --installto ORDNER"), std::string::npos);
}

TEST(Installation, APackageWithoutTheProgramChangesNothing_AFailingAfterInstallStepEndsSetupWith1) {
    Testinstallation t;
    ASSERT_EQ(t.Setup(SETUP_RELEASE_100).Code, 0);

    // A setup file made by the packaging step whose package lacks the program: the first-install program
    // with the package behind it runs by itself.
    const auto setup = t.test.Pfad() / "ohne-programm";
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
    EXPECT_NE(Paket::DesktopEntryText("Ordavin", "/opt/Mein Ordner/100%/$x/ordavin")
                  .find("\nExec=\"/opt/Mein Ordner/100%%/\\\\$x/ordavin\"\n"),
              std::string::npos)
        << Paket::DesktopEntryText("Ordavin", "/opt/Mein Ordner/100%/$x/ordavin");
}
