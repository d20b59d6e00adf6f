/*
 * Tests how Ordavin wires itself to the self-update library: its options, its log, the switch for
 * test operation, the status source behind the window and the hook that opens the installation
 * folder to a group. The fixture gives each of its tests a temporary workstation folder and a
 * clean environment, and its Starten runs the library's start sequence with a fake packaging
 * layer. From there a status source reports to the test while the fakes record what was asked of
 * them. The self-update state, the clock, the environment and the working directory belong to the
 * whole process, so the fixture has to put them back before the next test.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Plattform/IProzessLaeufer.h>
#include <Ordavin.Kern/Update/KeineUpdates.h>
#include <Ordavin.Kern/Update/OrdavinSelbstupdate.h>
#include <Ordavin.Kern/Update/OrdavinUpdateQuelle.h>
#include <Velmora.Selbstupdate/Aktivitaet.h>
#include <Velmora.Selbstupdate/Paket/StartupBuilder.h>
#include <Velmora.Selbstupdate/Selbstaktualisierung.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <Velmora.Selbstupdate/UpdateDienst.h>
#include <Velmora.Selbstupdate/UpdateSchluessel.h>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace Ordavin::Kern;
using namespace Ordavin::Kern::Update;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;
using Velmora::Selbstupdate::ProtokollEbene;
using Velmora::Selbstupdate::UpdateStatusArt;
namespace fs = std::filesystem;
namespace Paket = Velmora::Selbstupdate::Paket;

namespace {

// A missing file reads as an empty string. The hook test relies on this when it expects that
// nothing was logged.
std::string Lesen(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

void Schreiben(const fs::path& datei, const std::string& inhalt) {
    fs::create_directories(datei.parent_path());
    // The unnamed stream is closed at the end of the statement, so a size or content read right
    // afterwards is complete. Existing content is replaced.
    std::ofstream(datei, std::ios::binary) << inhalt;
}

// Removes a variable for the object's lifetime.
class OhneVariable {
public:
    explicit OhneVariable(std::string name) : name_(std::move(name)) {
        // The value is copied before the variable is removed, because the pointer from getenv need
        // not stay valid after that.
        if (const char* alt = std::getenv(name_.c_str()))
            alt_ = alt;
        ::unsetenv(name_.c_str());
    }
    // An empty `alt_` means the variable did not exist before, and then there is nothing to put
    // back. A variable that existed with an empty value is still restored.
    ~OhneVariable() {
        if (alt_)
            ::setenv(name_.c_str(), alt_->c_str(), 1);
    }

private:
    std::string name_;
    std::optional<std::string> alt_;
};

// Records what would have run, and answers as the test says.
class Aufzeichner : public Plattform::IProzessLaeufer {
public:
    struct Aufruf {
        fs::path programm;
        std::vector<std::string> argumente;
        std::chrono::milliseconds grenze;
    };
    // The default answer is exit code 0 without output; a test replaces it to play a failing or
    // throwing program.
    std::function<Plattform::ProzessErgebnis()> antwort = [] { return Plattform::ProzessErgebnis{0, ""}; };
    std::vector<Aufruf> aufrufe;

    Plattform::ProzessErgebnis Ausfuehren(const fs::path& programm, const std::vector<std::string>& argumente,
                                          std::chrono::milliseconds grenze) override {
        // The call is recorded before the answer is asked for, so it is counted even when the
        // answer throws.
        aufrufe.push_back({programm, argumente, grenze});
        return antwort();
    }
};

// A clock that moves when someone waits on it. Waiting returns at once and adds the duration to
// the time, so a service with waits of hours runs through them without delay in a test.
class TestUhr : public Velmora::Selbstupdate::Uhr {
public:
    Velmora::Core::Instant JetztUtc() const override {
        return Velmora::Core::Instant(std::chrono::microseconds(jetzt_.load()));
    }
    // Takes UTC as the local time, so results do not depend on the machine's time zone. Fractions
    // of a second are rounded down.
    std::chrono::local_seconds Lokal(Velmora::Core::Instant utc) const override {
        return std::chrono::local_seconds(std::chrono::floor<std::chrono::seconds>(utc).time_since_epoch());
    }
    // Returns false when a stop was requested, which tells the caller that the wait was cut short.
    // The time moves on in both cases.
    bool Warten(std::chrono::milliseconds dauer, std::stop_token stop) const override {
        jetzt_ += std::chrono::duration_cast<std::chrono::microseconds>(dauer).count();
        return !stop.stop_requested();
    }

private:
    // 2024-05-01 10:00:00 UTC
    mutable std::atomic<std::int64_t> jetzt_{1714557600LL * 1000000};
};

// An installed program with a pending update that the last list no longer offers.
class Manager : public Paket::IUpdateManager {
public:
    // Set before Starten. When false, the version is missing too, as for a program run without its
    // setup.
    bool installiert = true;
    // Atomic because checks may run on the service's thread while the test reads the count.
    std::atomic<int> pruefungen{0};
    bool IsInstalled() const override { return installiert; }
    std::optional<Paket::SemanticVersion> CurrentVersion() const override {
        return installiert ? Paket::SemanticVersion::Parse("1.0.0") : std::nullopt;
    }
    // Counts the check and offers nothing. The service then reports version 1.0.0 as current, and
    // no download or apply follows.
    std::optional<Paket::ReleaseEntry> CheckForUpdates(std::stop_token) override {
        ++pruefungen;
        return std::nullopt;
    }
    std::optional<Paket::ReleaseEntry> PendingUpdate() const override { return std::nullopt; }
    void DownloadUpdate(const Paket::ReleaseEntry&, const std::function<void(int)>&,
                        std::stop_token) override {}
    std::optional<fs::path> PackagesFolder() const override { return std::nullopt; }
    void Apply(const Paket::ReleaseEntry&, pid_t, const std::vector<std::string>&) override {}
    std::optional<Paket::SemanticVersion> PreviousVersion() const override { return std::nullopt; }
    void RollBack(pid_t, const std::vector<std::string>&) override {}
};

// Test operation in a temporary workstation folder; the self-update state of the process is put back.
class Glue : public ::testing::Test {
protected:
    // The members are built before this body runs, so the environment is already prepared when the
    // state is reset.
    Glue() { Velmora::Selbstupdate::Selbstaktualisierung::Zuruecksetzen(); }
    // This body runs before the members are destroyed. The working directory, which Starten moves
    // into the temporary folder, is therefore back in its old place before that folder's object
    // goes away.
    ~Glue() override {
        Velmora::Selbstupdate::Selbstaktualisierung::Zuruecksetzen();
        Velmora::Selbstupdate::Uhr::Setzen(nullptr);
        fs::current_path(arbeitsordner);
    }

    /// The program's start as the entry runs it, with `manager` as the packaging layer.
    bool Starten(std::shared_ptr<Manager> manager) {
        // The packaging layer must be bound before the configuration uses it. The factory hands
        // out the same manager whatever it is asked with, so the test can read its counters; the
        // other two callbacks do nothing.
        Velmora::Selbstupdate::Selbstaktualisierung::Anbinden(
            {[manager](auto, auto) { return manager; }, [](int) {}, [] {}});
        Paket::StartupBuilder builder;
        Velmora::Selbstupdate::Selbstaktualisierung::Konfigurieren(builder, {},
                                                                   OrdavinSelbstupdate::Protokoll);
        // The start hooks run before a waiting update is looked for, in the order of a real start.
        // The result is true when an update is being applied, which the manager here gives no
        // cause for.
        builder.Run();
        return Velmora::Selbstupdate::Selbstaktualisierung::WartendesUpdateEinspielen(
            OrdavinSelbstupdate::Optionen());
    }

    fs::path Protokolldatei() const { return ordner.Pfad() / "Update" / "update.log"; }

    // Read while the fixture is being built, before a test can change the directory. The members
    // below depend on their order: `testordner` needs the path of `ordner`.
    fs::path arbeitsordner = fs::current_path();
    TemporaererOrdner ordner;
    Umgebungsvariable testordner{"ORDAVIN_TESTORDNER", ordner.Pfad().string()};
    // These three are removed so that settings from the developer's shell cannot switch the update
    // off or change its source or keys.
    OhneVariable selbstupdate{"VELMORA_SELBSTUPDATE"};
    OhneVariable basis{"VELMORA_UPDATE_BASIS"};
    OhneVariable schluessel{"VELMORA_UPDATE_SCHLUESSEL"};
};

} // namespace

TEST_F(Glue, TheOptionsPointIntoTheWorkstationFolderAndAtTheChannelsList) {
    const auto optionen = OrdavinSelbstupdate::Optionen();
    EXPECT_EQ(optionen.PackId, "Ordavin");
    EXPECT_EQ(optionen.Produktname, "Ordavin");
    EXPECT_TRUE(optionen.FeedBasis.starts_with("https://"));
    EXPECT_TRUE(optionen.FeedBasis.ends_with("/ordavin/linux-x64/"));
    EXPECT_EQ(optionen.Datenordner, (ordner.Pfad() / "Update").string());
    EXPECT_TRUE(optionen.Startargumente.empty());
    // Without the variable, the built-in key is the single one accepted.
    EXPECT_EQ(optionen.Schluessel,
              std::vector<std::string>{std::string(Velmora::Selbstupdate::UpdateSchluessel::Eingebaut())});
    EXPECT_EQ(Velmora::Selbstupdate::UpdateSchluessel::Eingebaut().size(), 124u);

    // The variable replaces the built-in key and does not add to it. Its text is split at the
    // comma and the blank and line break around it are dropped, which leaves two keys.
    Umgebungsvariable andere("VELMORA_UPDATE_SCHLUESSEL", " schluessel1,schluessel2\n");
    EXPECT_EQ(OrdavinSelbstupdate::Optionen().Schluessel,
              (std::vector<std::string>{"schluessel1", "schluessel2"}));
}

TEST_F(Glue, ALogLineCarriesTimeLevelTextAndTheWholeException) {
    std::exception_ptr ausnahme;
    try {
        // The inner error is thrown first and then wrapped by the outer one, so the log line has a
        // chain of two exceptions to walk through.
        try {
            throw std::runtime_error("innen");
        } catch (...) {
            std::throw_with_nested(std::logic_error("außen"));
        }
    } catch (...) {
        ausnahme = std::current_exception();
    }
    // Single-digit parts show the padding: 5 minutes and 9 seconds become `05:09`.
    const auto zeit = std::chrono::local_days(std::chrono::year(2024) / 5 / 1) + std::chrono::hours(21) +
                      std::chrono::minutes(5) + std::chrono::seconds(9);
    const auto zeile = OrdavinSelbstupdate::Protokollzeile(zeit, ProtokollEbene::Warnung, "Text", ausnahme);
    EXPECT_TRUE(zeile.starts_with("2024-05-01 21:05:09 [Warnung] Text - ")) << zeile;
    EXPECT_NE(zeile.find("logic_error"), std::string::npos) << zeile;
    // The outer message comes first, then the arrow with the type and message of the inner
    // exception.
    EXPECT_NE(zeile.find("außen ---> std::runtime_error: innen"), std::string::npos) << zeile;
    // Without an exception the line ends after the text, with no trailing ` - `.
    EXPECT_EQ(OrdavinSelbstupdate::Protokollzeile(zeit, ProtokollEbene::Info, "Ohne", nullptr),
              "2024-05-01 21:05:09 [Info] Ohne");
}

TEST_F(Glue, TheLogGoesToTheUpdateFolderWithCrLf) {
    OrdavinSelbstupdate::Protokoll(ProtokollEbene::Fehler, "eins");
    OrdavinSelbstupdate::Protokoll(ProtokollEbene::Info, "zwei");
    const auto text = Lesen(Protokolldatei());
    EXPECT_NE(text.find(" [Fehler] eins\r\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" [Info] zwei\r\n")) << text;
}

TEST_F(Glue, TheLogIsMovedAsideOnlyWhenItHasGrownBeyondAMillionBytes) {
    // The size is compared before the new line is added, and the limit itself still counts as
    // small enough. 1,000,000 bytes stay in place and grow to 1,000,005 with `neu` and its line
    // end; 1,000,001 bytes are moved.
    const struct {
        std::size_t groesse;
        bool beiseite;
    } faelle[] = {{1'000'000, false}, {1'000'001, true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.groesse);
        TemporaererOrdner log;
        Schreiben(log.Pfad() / "update.log", std::string(fall.groesse, 'x'));
        // An older log is already there. Moving the current one aside replaces it, so one old log
        // is kept at most.
        Schreiben(log.Pfad() / "update.log.alt", "ganz alt");
        OrdavinSelbstupdate::ProtokollAnhaengen(log.Pfad(), "neu");
        if (fall.beiseite) {
            EXPECT_EQ(Lesen(log.Pfad() / "update.log"), "neu\r\n");
            EXPECT_EQ(fs::file_size(log.Pfad() / "update.log.alt"), fall.groesse);
        } else {
            EXPECT_EQ(fs::file_size(log.Pfad() / "update.log"), fall.groesse + 5);
            EXPECT_EQ(Lesen(log.Pfad() / "update.log.alt"), "ganz alt");
        }
    }
}

TEST_F(Glue, LoggingNeverThrows) {
    // A plain file stands where a folder is needed, so the update folder below it cannot be
    // created.
    Schreiben(ordner.Pfad() / "keinordner", "x");
    EXPECT_NO_THROW(
        OrdavinSelbstupdate::ProtokollAnhaengen(ordner.Pfad() / "keinordner" / "Update", "verloren"));
    // The workstation folder itself is a file: the line is lost, nothing else happens.
    Umgebungsvariable datei("ORDAVIN_TESTORDNER", (ordner.Pfad() / "keinordner").string());
    EXPECT_NO_THROW(OrdavinSelbstupdate::Protokoll(ProtokollEbene::Info, "verloren"));
    // An int is no std::exception and has no message to ask for; formatting it must not throw
    // either.
    EXPECT_NO_THROW(
        OrdavinSelbstupdate::Protokoll(ProtokollEbene::Info, "auch", std::make_exception_ptr(42)));
}

TEST_F(Glue, ConcurrentLinesAreWrittenWhole) {
    std::vector<std::jthread> faeden;
    for (int f = 0; f < 4; ++f)
        faeden.emplace_back([f] {
            for (int i = 0; i < 50; ++i)
                OrdavinSelbstupdate::Protokoll(ProtokollEbene::Info,
                                               "Faden " + std::to_string(f) + " Zeile " + std::to_string(i));
        });
    // Destroying a jthread joins it, so the four writers have finished before the log is read.
    faeden.clear();
    std::istringstream text(Lesen(Protokolldatei()));
    std::string zeile;
    int anzahl = 0;
    // getline removes the line feed and leaves the carriage return. Two lines run together would
    // miss the count of 4 × 50 = 200, and a torn one would fail the checks on its end or its
    // beginning.
    while (std::getline(text, zeile)) {
        ++anzahl;
        EXPECT_TRUE(zeile.ends_with("\r")) << zeile;
        EXPECT_NE(zeile.find("[Info] Faden "), std::string::npos) << zeile;
    }
    EXPECT_EQ(anzahl, 200);
}

TEST_F(Glue, InTestOperationTheSelfUpdateIsOffAndTheServiceSaysSo) {
    auto manager = std::make_shared<Manager>();
    // Comes before the start, because the start must find the switch already set. The fixture's
    // ORDAVIN_TESTORDNER is what marks test operation.
    OrdavinSelbstupdate::TestbetriebAbschalten();
    EXPECT_TRUE(Velmora::Selbstupdate::UpdateOptionen::Abgeschaltet());
    EXPECT_FALSE(Starten(manager));
    // The start moves into the update folder even when the update is off.
    EXPECT_EQ(fs::current_path(), ordner.Pfad() / "Update");
    OrdavinUpdateQuelle quelle([] {});
    // The manager claims to be installed, so this status can come from the switch alone.
    EXPECT_EQ(quelle.Status().Art, UpdateStatusArt::NichtInstalliert);
    EXPECT_FALSE(Velmora::Selbstupdate::Aktivitaet::Beschaeftigt());
}

TEST_F(Glue, OutsideTestOperationTheSwitchLeavesTheSelfUpdateOn) {
    // Hides the variable that the fixture set. It returns at the end of this test, before the
    // fixture restores the original environment.
    OhneVariable keinTest("ORDAVIN_TESTORDNER");
    OrdavinSelbstupdate::TestbetriebAbschalten();
    EXPECT_FALSE(Velmora::Selbstupdate::UpdateOptionen::Abgeschaltet());
    EXPECT_EQ(OrdavinSelbstupdate::Testordner(), std::nullopt);
}

TEST_F(Glue, WhileTheWindowIsOpenItCountsAsWorkExceptRightAfterTheUserAskedToApply) {
    // Set before the start so that the service does not begin its waits on the real clock.
    Velmora::Selbstupdate::Uhr::Setzen(std::make_shared<TestUhr>());
    auto manager = std::make_shared<Manager>();
    ASSERT_FALSE(Starten(manager));
    {
        OrdavinUpdateQuelle quelle([] {});
        // The handler may run on the service's thread, hence the atomic counter.
        std::atomic<int> gemeldet{0};
        quelle.StatusGeaendert.Abonnieren([&] { ++gemeldet; });
        EXPECT_TRUE(Velmora::Selbstupdate::Aktivitaet::Beschaeftigt()) << "the open window holds a job token";

        quelle.JetztEinspielen();
        // The list offers nothing: the status becomes current, and the window counts as work again.
        const auto aktuell = "Sie haben die aktuelle Version 1.0.0.";
        // Polls in real time, at most 3000 × 10 ms = 30 seconds, and stops as soon as the text is
        // right. The test clock has no effect on this sleep.
        for (int i = 0; i < 3000 && quelle.Status().Text != aktuell; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(quelle.Status().Text, aktuell);
        // A second wait is needed because the job token can return slightly after the status text
        // has changed.
        for (int i = 0; i < 3000 && !Velmora::Selbstupdate::Aktivitaet::Beschaeftigt(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(Velmora::Selbstupdate::Aktivitaet::Beschaeftigt());
        // A lower bound, since further status changes in between would be no error.
        EXPECT_GE(gemeldet.load(), 2) << "searching, then current";
        EXPECT_GE(manager->pruefungen.load(), 1);
        quelle.Dispose();
        EXPECT_FALSE(Velmora::Selbstupdate::Aktivitaet::Beschaeftigt()) << "disposal releases the token";
    }
    EXPECT_FALSE(Velmora::Selbstupdate::Aktivitaet::Beschaeftigt());
}

TEST_F(Glue, WithoutAnInstallationTheSourceNeitherStartsTheServiceNorHoldsAToken) {
    auto manager = std::make_shared<Manager>();
    manager->installiert = false;
    Starten(manager);
    OrdavinUpdateQuelle quelle([] {});
    EXPECT_EQ(quelle.Status().Art, UpdateStatusArt::NichtInstalliert);
    EXPECT_FALSE(Velmora::Selbstupdate::Aktivitaet::Beschaeftigt());
    quelle.JetztPruefen();
    // The test looks for something that must not happen, so it leaves a wrongly started check some
    // time to show in the counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(manager->pruefungen.load(), 0);
}

TEST(KeineUpdates, NeverUpdatesAndIgnoresRequests) {
    auto& keine = KeineUpdates::Instanz();
    keine.JetztPruefen();
    keine.JetztEinspielen();
    EXPECT_EQ(keine.Status(),
              (Velmora::Selbstupdate::UpdateStatus{UpdateStatusArt::NichtInstalliert,
                                                   "Diese Ordavin-Version wurde nicht über das Setup "
                                                   "installiert und aktualisiert sich nicht selbst.",
                                                   std::nullopt}));
    EXPECT_EQ(&keine, &KeineUpdates::Instanz());
}

// The cases use a made-up process folder with 100 as our own number. `ordavin-aktuali` has 15
// characters, the most Linux keeps of a process name, and shows that the whole name is compared.
// `self` and `400x` are no process numbers and do not count.
TEST_F(Glue, FindsOtherProcessesOfTheSameNameThroughProc) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> prozesse; // number, comm
        bool andere;
    } faelle[] = {
        {"nur wir", {{"100", "ordavin"}}, false},
        {"ein zweites Fenster", {{"100", "ordavin"}, {"200", "ordavin"}}, true},
        {"andere Programme", {{"100", "ordavin"}, {"200", "ordavin-aktuali"}, {"300", "bash"}}, false},
        {"kein Prozess", {{"100", "ordavin"}, {"self", "ordavin"}, {"400x", "ordavin"}}, false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TemporaererOrdner proc;
        for (const auto& [nummer, comm] : fall.prozesse)
            Schreiben(proc.Pfad() / nummer / "comm", comm + "\n");
        fs::create_directory(proc.Pfad() / "500"); // ended meanwhile: no "comm" left
        EXPECT_EQ(OrdavinSelbstupdate::AndereLaufen(proc.Pfad(), 100, "ordavin"), fall.andere);
    }
}

TEST_F(Glue, TheHookGrantsThePracticeGroupModifyRightsThroughSetfacl) {
    Aufzeichner laeufer;
    OrdavinSelbstupdate::OrdnerFreigeben(fs::path("/opt/ordavin"), "/home/anna", laeufer);
    ASSERT_EQ(laeufer.aufrufe.size(), 1u);
    EXPECT_EQ(laeufer.aufrufe[0].programm, "/usr/bin/setfacl");
    // `-R` covers what is already in the folder, and the entry with `d:` sets the default that new
    // files inherit. The capital X gives the execute right to folders and to files that already
    // have it, not to plain data. `--` ends the options, so a folder name cannot be read as one.
    EXPECT_EQ(laeufer.aufrufe[0].argumente,
              (std::vector<std::string>{"-R", "-m", "g:ordavin:rwX,d:g:ordavin:rwX", "--", "/opt/ordavin"}));
    EXPECT_EQ(laeufer.aufrufe[0].grenze, std::chrono::seconds(15));
    EXPECT_NE(
        Lesen(Protokolldatei()).find("[Info] Ordner /opt/ordavin für alle Benutzer freigegeben (setfacl 0)"),
        std::string::npos);
}

TEST_F(Glue, TheHookLeavesAFolderAloneThatIsNoSharedInstallation) {
    const struct {
        const char* name;
        std::optional<fs::path> ordner;
    } faelle[] = {
        {"keine Installation", std::nullopt},
        {"leer", fs::path("")},
        {"nur Leerzeichen", fs::path("  ")},
        {"im persönlichen Ordner", fs::path("/home/anna/.local/ordavin")},
        {"der persönliche Ordner selbst", fs::path("/home/anna/")},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Aufzeichner laeufer;
        OrdavinSelbstupdate::OrdnerFreigeben(fall.ordner, "/home/anna", laeufer);
        EXPECT_TRUE(laeufer.aufrufe.empty());
    }
    Aufzeichner laeufer;
    // A plain text prefix would take this folder for part of the profile folder. The comparison
    // has to end at a path separator.
    OrdavinSelbstupdate::OrdnerFreigeben(fs::path("/home/anna2/ordavin"), "/home/anna", laeufer);
    EXPECT_EQ(laeufer.aufrufe.size(), 1u) << "a neighbour of the profile folder is not inside it";
}

TEST_F(Glue, TheHookLogsItsOutcomeButNeverFails) {
    const struct {
        const char* name;
        std::function<Plattform::ProzessErgebnis()> antwort;
        // The outcome decides the line: an exit code other than 0 and a timeout give a warning,
        // while a program that could not be started leaves the log untouched.
        const char* zeile; // nullptr: nothing logged
    } faelle[] = {
        {"Gruppe fehlt",
         [] {
             return Plattform::ProzessErgebnis{1, "setfacl: Invalid argument"};
         },
         "[Warnung] Ordner /opt/ordavin für alle Benutzer freigegeben (setfacl 1)"},
        {"hängt",
         []() -> Plattform::ProzessErgebnis { throw Plattform::ProzessZeitueberschreitung("zu lang"); },
         "[Warnung] Ordner nicht für alle Benutzer freigegeben - "},
        {"nicht startbar",
         []() -> Plattform::ProzessErgebnis { throw Plattform::ProzessNichtGestartet("fehlt"); }, nullptr},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Drops the lines of the case before, so that an empty log really means this case wrote
        // nothing. Removing a missing file is no error.
        fs::remove(Protokolldatei());
        Aufzeichner laeufer;
        laeufer.antwort = fall.antwort;
        EXPECT_NO_THROW(
            OrdavinSelbstupdate::OrdnerFreigeben(fs::path("/opt/ordavin"), "/home/anna", laeufer));
        const auto text = Lesen(Protokolldatei());
        if (fall.zeile)
            EXPECT_NE(text.find(fall.zeile), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
}
