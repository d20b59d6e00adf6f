#include "Ordavin/DatenbankrechnerStarter.h"

#include "Einrichtungsprobe.h"
#include "Ordavin/DatenbankrechnerVorlage.h"
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerAuftraege.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerLage.h>
#include <Ordavin.Kern/Plattform/Umaske.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FolderAt.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace Ordavin;
using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Test::Dateischreiben;
using Ordavin::Kern::Test::Dateitext;
using Ordavin::Kern::Test::Probemaschine;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;
using namespace std::chrono_literals;

// The tests' elevation: runs the program it is given as it is, without any rights of root; or answers
// like a dismissed dialog or a missing pkexec without starting anything.
struct Probeerhoehung : Kern::Plattform::IErhoehung {
    bool starten = true;
    // Read only while starten is false. 126 and 127 are pkexec's codes for a dismissed dialog and
    // a missing authorisation; nullopt means that nothing could be started at all.
    std::optional<int> antwort;
    std::vector<std::vector<std::string>> aufrufe;

    std::optional<int> Ausfuehren(const fs::path& programm, const std::vector<std::string>& argumente,
                                  std::stop_token stop) override {
        std::vector<std::string> argv{programm.string()};
        argv.insert(argv.end(), argumente.begin(), argumente.end());
        // Recorded before the branch, so a refused start still shows what would have been run.
        aufrufe.push_back(argv);
        if (!starten)
            return antwort;
        return Kern::Plattform::StartenUndWarten(argv, stop);
    }
};

// Finds job folders by their name prefix. An empty list after a run means the starter has cleared
// up behind itself. The folder tmp must exist, since directory_iterator throws otherwise.
std::vector<std::string> Auftragsordner(const fs::path& tmp) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().starts_with("ordavin-datenbank-"))
            namen.push_back(e.path().filename().string());
    return namen;
}

// Reduces steps to their names, so a comparison does not depend on their outcome or message.
std::vector<std::string> Namen(const std::vector<DatenbankrechnerSchritt>& schritte) {
    std::vector<std::string> namen;
    for (const auto& s : schritte)
        namen.push_back(s.Name);
    return namen;
}

DatenbankrechnerAuftrag Entfernen() {
    DatenbankrechnerAuftrag auftrag;
    auftrag.Aktion = DatenbankrechnerAktion::Entfernen;
    return auftrag;
}

} // namespace

TEST(DatenbankrechnerStarter, TheJobGoesToTheElevatedPartAndItsResultComesBack) {
    struct Fall {
        std::string Name;
        std::string Art; // of the test program
        std::string Tmp; // below the test's folder
        // With false, Antwort is the elevation's reply and no process runs; with true, Antwort is
        // ignored.
        bool Starten = true;
        std::optional<int> Antwort;
        // False gives the starter no program at all, as when none is fit to run as root.
        bool Programm = true;
        std::function<void(const DatenbankrechnerErgebnis&, const fs::path& wurzel)> Pruefen;
    };
    // Compares the whole result with the one Fehler builds, so a stray step or password would fail
    // the case as well as a wrong message. The message is captured by copy because the returned
    // check outlives this call.
    const auto fehler = [](std::string meldung) {
        return [meldung](const DatenbankrechnerErgebnis& e, const fs::path&) {
            EXPECT_EQ(e, DatenbankrechnerStarter::Fehler(meldung));
        };
    };
    const std::vector<Fall> faelle = {
        {"a successful set-up hands back its password through the job's key",
         "ergebnis",
         "tmp",
         true,
         {},
         true,
         [](const DatenbankrechnerErgebnis& e, const fs::path&) {
             EXPECT_TRUE(e.Ok);
             EXPECT_EQ(e.Kennwort, "geheim-2026");
             EXPECT_EQ(e.Port, 27018);
             EXPECT_EQ(e.Benutzer, "ordavin");
             EXPECT_EQ(Namen(e.Schritte), std::vector<std::string>{"Ordner anlegen"});
         }},
        {"a job path with blanks reaches the elevated part whole",
         "entfernen",
         "mit Leer zeichen",
         true,
         {},
         true,
         [](const DatenbankrechnerErgebnis& e, const fs::path& wurzel) {
             EXPECT_TRUE(e.Ok) << e.Fehler.value_or("");
             // As many steps as the removal's report lists in the root case further down.
             EXPECT_EQ(Namen(e.Schritte).size(), 4u);
             EXPECT_EQ(e.Sicherungsordner, (wurzel / "Ordavin-Datenbank" / "Sicherung").string());
             // The probe's commands land in a text file below the test's folder, which shows that
             // the removal ran in the child process.
             EXPECT_NE(Dateitext(wurzel / "befehle.txt").find("systemctl daemon-reload"), std::string::npos);
         }},
        {"the dismissed dialog", "ergebnis", "tmp", false, 126, true,
         fehler(DatenbankrechnerStarter::Abgelehnt)},
        {"no authorisation", "ergebnis", "tmp", false, 127, true, fehler(DatenbankrechnerStarter::Abgelehnt)},
        {"no pkexec", "ergebnis", "tmp", false, std::nullopt, true,
         fehler(DatenbankrechnerStarter::NichtGestartet)},
        {"an elevated part that ends without a result",
         "still",
         "tmp",
         true,
         {},
         true,
         fehler(DatenbankrechnerStarter::OhneErgebnis)},
        {"a program others may change is not started",
         "ergebnis",
         "tmp",
         true,
         {},
         false,
         fehler(DatenbankrechnerStarter::Ungeschuetzt)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        TemporaererOrdner ordner;
        const auto tmp = ordner.Pfad() / fall.Tmp;
        fs::create_directories(tmp);
        // These variables have to be in place before the starter runs: TMPDIR decides where the
        // job's folder is made, and the child process inherits the ORDAVIN_PROBE_ values that
        // shape its answer.
        Umgebungsvariable tmpdir("TMPDIR", tmp.string());
        Umgebungsvariable art("ORDAVIN_PROBE_ART", fall.Art);
        Umgebungsvariable wurzel("ORDAVIN_PROBE_WURZEL", ordner.Pfad().string());
        Umgebungsvariable port("ORDAVIN_PROBE_PORT", "27018");
        Umgebungsvariable benutzer("ORDAVIN_PROBE_BENUTZER", "ordavin");
        Umgebungsvariable kennwort("ORDAVIN_PROBE_KENNWORT", "geheim-2026");
        auto erhoehung = std::make_shared<Probeerhoehung>();
        erhoehung->starten = fall.Starten;
        erhoehung->antwort = fall.Antwort;
        DatenbankrechnerStarter starter(
            erhoehung, fall.Programm ? std::optional<fs::path>(ORDAVIN_ERHOEHUNGSPROBE) : std::nullopt);
        // Art decides two things at once, what the probe does and which job it is given; apart
        // from "entfernen", the default job is sent.
        const auto ergebnis =
            starter.Ausfuehren(fall.Art == "entfernen" ? Entfernen() : DatenbankrechnerAuftrag{}, {});
        fall.Pruefen(ergebnis, ordner.Pfad());
        EXPECT_TRUE(Auftragsordner(tmp).empty()) << "the job's folder is gone";
        // Without a program the starter has to refuse before it turns to the elevation, so there
        // is no command line left to examine.
        if (!fall.Programm) {
            EXPECT_TRUE(erhoehung->aufrufe.empty());
            continue;
        }
        // An assertion, not an expectation, because the first entry is read right after it.
        ASSERT_EQ(erhoehung->aufrufe.size(), 1u);
        const auto& aufruf = erhoehung->aufrufe[0];
        // The first argument picks the prompt that names the job.
        const bool entfernen = fall.Art == "entfernen";
        ASSERT_EQ(aufruf.size(), entfernen ? 4u : 3u);
        EXPECT_EQ(aufruf[0], ORDAVIN_ERHOEHUNGSPROBE);
        EXPECT_EQ(aufruf[1], entfernen ? "--datenbank-entfernen" : "--datenbankrechner");
        // Counted from the end, this holds for both forms. A set-up has program,
        // --datenbankrechner and job file, so this is index 1 again; a removal has
        // --datenbank-entfernen in between, so it is index 2.
        EXPECT_EQ(aufruf[aufruf.size() - 2], "--datenbankrechner");
        // The path must arrive as one argument even when the folder is "mit Leer zeichen". Only
        // its two ends are compared; the rest of the folder's name is left open.
        EXPECT_TRUE(aufruf.back().starts_with((tmp / "ordavin-datenbank-").string())) << aufruf.back();
        EXPECT_TRUE(aufruf.back().ends_with("/auftrag.json")) << aufruf.back();
    }
}

// The child sleeps for one second and the stop comes after 100 ms. A wait that ends within 900 ms
// was therefore broken off by the stop and did not simply see the child finish.
TEST(DatenbankrechnerStarter, AStopEndsTheWaitAndTheFolderGoes) {
    TemporaererOrdner ordner;
    Umgebungsvariable tmpdir("TMPDIR", ordner.Pfad().string());
    struct Haengend : Kern::Plattform::IErhoehung {
        std::optional<int> Ausfuehren(const fs::path&, const std::vector<std::string>&,
                                      std::stop_token stop) override {
            // A child that outlives the wait: it is reaped when it ends.
            return Kern::Plattform::StartenUndWarten({"/bin/sleep", "1"}, stop);
        }
    };
    DatenbankrechnerStarter starter(std::make_shared<Haengend>(), fs::path(ORDAVIN_ERHOEHUNGSPROBE));
    std::stop_source stopp;
    std::thread spaeter([&] {
        std::this_thread::sleep_for(100ms);
        stopp.request_stop();
    });
    const auto beginn = std::chrono::steady_clock::now();
    EXPECT_THROW(starter.Ausfuehren({}, stopp.get_token()), Velmora::Core::OperationCanceled);
    // Reached in any case, because EXPECT_THROW catches what is thrown and does not leave the
    // test. Destroying a thread that is still joinable would end the whole process.
    spaeter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, 900ms);
    EXPECT_TRUE(Auftragsordner(ordner.Pfad()).empty());
}

TEST(DatenbankrechnerStarter, TheElevatedEntryWithoutAUsableJob) {
    TemporaererOrdner ordner;
    // Folder 0700 and job file 0600 are the same modes the usable job gets in the next test, so
    // here the content alone decides the outcome.
    fs::permissions(ordner.Pfad(), fs::perms::owner_all, fs::perm_options::replace);
    // Counts how often the entry really calls the work; it has to stay at zero for all three
    // unusable jobs.
    int laeufe = 0;
    const auto lauf = [&](const DatenbankrechnerAuftrag&) {
        ++laeufe;
        return DatenbankrechnerErgebnis{};
    };
    // Code 2 means there was no job to answer, either no path or no file at it, and no result is
    // written. Code 1 means a job file was found but the run failed, and the reason is in
    // ergebnis.json.
    EXPECT_EQ(DatenbankrechnerStarter::AlsAdministratorAusfuehren(std::nullopt, lauf), 2);
    EXPECT_EQ(
        DatenbankrechnerStarter::AlsAdministratorAusfuehren((ordner.Pfad() / "auftrag.json").string(), lauf),
        2);
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "ergebnis.json"));

    // Valid JSON that holds no job, so it gets past the parser and has to be caught afterwards.
    Dateischreiben(ordner.Pfad() / "auftrag.json", "null");
    ::chmod((ordner.Pfad() / "auftrag.json").c_str(), 0600);
    EXPECT_EQ(
        DatenbankrechnerStarter::AlsAdministratorAusfuehren((ordner.Pfad() / "auftrag.json").string(), lauf),
        1);
    EXPECT_EQ(laeufe, 0);
    // The job file is taken away even though it could not be used.
    EXPECT_FALSE(fs::exists(ordner.Pfad() / "auftrag.json"));
    // Read without a key, since an empty job cannot have supplied one.
    const auto ergebnis = DatenbankrechnerErgebnis::Lesen(ordner.Pfad() / "ergebnis.json", std::nullopt);
    ASSERT_TRUE(ergebnis);
    EXPECT_FALSE(ergebnis->Ok);
    EXPECT_EQ(ergebnis->Fehler, "Der Auftrag für die Einrichtung ist leer.");
}

TEST(DatenbankrechnerStarter, TheElevatedEntriesSetTheirOwnUmaskWhateverTheCallersIs) {
    // umask() can only report the old mask by setting a new one, so the mask is 0 for a moment and
    // then put back. It belongs to the whole process, so no other thread should be creating files
    // meanwhile.
    const auto umaske = [] {
        const auto jetzt = ::umask(0);
        ::umask(jetzt);
        return jetzt;
    };
    // The most permissive mask a caller can have. A folder created with 0777 would stay 0777 under
    // it, while under 022 it becomes 0755, so the modes below tell which mask was in force.
    const Kern::Plattform::Umaske offen(0);
    Probemaschine m;
    // Makes the set-up fail, hence the expected code 1, but only after the folders checked below
    // have been made.
    m.Befehle.Antworten["systemctl daemon-reload"] = {"kaputt", 1};
    const auto datei = m.Ordner.Pfad() / "auftrag" / "auftrag.json";
    fs::create_directories(datei.parent_path());
    // With the mask at 0, new folders and files come out open to others, so the modes of the job's
    // folder and file are set explicitly.
    fs::permissions(datei.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    DatenbankrechnerAuftraege::Schreiben(m.Auftrag(27018), datei);
    fs::permissions(datei, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    mode_t gesehen = 0;
    EXPECT_EQ(
        DatenbankrechnerStarter::AlsAdministratorAusfuehren(datei.string(),
                                                            [&](const DatenbankrechnerAuftrag& auftrag) {
                                                                // Has to be read inside the run, because the entry
                                                                // puts the caller's mask back before it returns.
                                                                gesehen = umaske();
                                                                DatenbankrechnerEinrichtung e(m.Teile());
                                                                return e.Ausfuehren(auftrag, m.Programm);
                                                            }),
        1);
    EXPECT_EQ(gesehen, 022u);
    EXPECT_EQ(umaske(), 0u) << "the caller's umask is back after the entry";
    // The folders the run made are nobody else's to write, the backups nobody else's to read.
    const auto modus = [](const std::string& pfad) {
        // perms::all also keeps the set-id and sticky bits, so a folder with mode 02755 would not
        // pass for 0755.
        return fs::status(pfad).permissions() & fs::perms::all;
    };
    for (const auto& ordner : {m.Orte.Ordner, m.Orte.Programmordner(), m.Orte.Daten(), m.Orte.Protokoll()})
        EXPECT_EQ(modus(ordner), fs::perms(0755)) << ordner;
    // Tighter than the mask alone would give: 0777 under 022 is 0755, so the run has to restrict
    // this folder itself.
    EXPECT_EQ(modus(m.Orte.Sicherungen()), fs::perms(0700));

    // Cleared so that the 022 seen in the first entry cannot pass for the second one's.
    gesehen = 0;
    auto teile = m.Teile();
    // The removal deletes through this function, which makes it the place to observe the mask
    // while the work is going on; the deletion itself still happens.
    teile.Loeschen = [&](const fs::path& pfad) {
        gesehen = umaske();
        Velmora::Core::RemoveTree(pfad);
    };
    Probeerhoehung erhoehung;
    std::ostringstream aus;
    // The first flag asks for the data to go too, the second says that the process is already
    // root, so the elevation is not needed here.
    DatenbankrechnerStarter::EntfernenAusfuehren(false, true, teile, erhoehung, m.Programm, aus);
    EXPECT_EQ(gesehen, 022u);
}

// The report has one line for each step, with the message behind a failed one. A failure puts its
// error and a blank line first; the note about the remaining data follows only a success that kept
// them.
TEST(DatenbankrechnerStarter, TheRemovalsReport) {
    const std::string ordner = "/opt/Ordavin-Datenbank";
    DatenbankrechnerErgebnis gut;
    gut.Ok = true;
    gut.Schritte = {{"Dienst anhalten und entfernen", true, std::nullopt},
                    {"Firewall-Regel entfernen", true, std::nullopt}};
    // Ok keeps its default. The message stands both in the result and in its step, which is why
    // the expected text shows it twice.
    DatenbankrechnerErgebnis schlecht;
    schlecht.Fehler = "Der Dienst ließ sich nicht entfernen: kaputt";
    schlecht.Schritte = {
        {"Dienst anhalten und entfernen", false, "Der Dienst ließ sich nicht entfernen: kaputt"}};
    const struct {
        std::string Name;
        DatenbankrechnerErgebnis Ergebnis;
        bool MitDaten;
        std::string Text;
    } faelle[] = {
        {"with data", gut, true, "✓ Dienst anhalten und entfernen\n✓ Firewall-Regel entfernen"},
        {"without data", gut, false,
         "✓ Dienst anhalten und entfernen\n✓ Firewall-Regel entfernen\n\nDaten und Sicherungen sind "
         "geblieben:\n/opt/Ordavin-Datenbank"},
        {"failed", schlecht, false,
         "Der Dienst ließ sich nicht entfernen: kaputt\n\n✗ Dienst anhalten und entfernen: Der Dienst ließ "
         "sich "
         "nicht entfernen: kaputt"},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(DatenbankrechnerStarter::Entfernungstext(fall.Ergebnis, fall.MitDaten, ordner), fall.Text)
            << fall.Name;
}

TEST(DatenbankrechnerStarter, TheRemovalEntryAsRootAndThroughTheElevation) {
    {
        SCOPED_TRACE("as root: the removal on the places, its report on the output");
        Probemaschine m;
        // Gives the removal a program file to delete, checked at the end of this block.
        Dateischreiben(m.Orte.Mongod(), "mongod");
        Probeerhoehung erhoehung;
        std::ostringstream aus;
        EXPECT_EQ(
            DatenbankrechnerStarter::EntfernenAusfuehren(false, true, m.Teile(), erhoehung, m.Programm, aus),
            0);
        EXPECT_EQ(aus.str(),
                  "✓ Dienst anhalten und entfernen\n✓ Firewall-Regel entfernen\n✓ Nächtliche Sicherung "
                  "entfernen\n✓ Programm entfernen\n\nDaten und Sicherungen sind geblieben:\n" +
                      m.Orte.Ordner + "\n");
        EXPECT_FALSE(fs::exists(m.Orte.Mongod()));
        EXPECT_TRUE(erhoehung.aufrufe.empty());
    }
    // The elevated copy's 0 and 1 are passed on, whereas 126, 127 and a start that failed all
    // become 1. In the last row the elevation would answer 0, so the expected 1 proves that the
    // refusal came before it was asked.
    const struct {
        std::string Name;
        bool MitDaten;
        bool Programm;
        std::optional<int> Antwort;
        int Code;
        std::vector<std::vector<std::string>> Aufrufe;
        std::string Ausgabe;
    } faelle[] = {
        {"the elevated copy's code",
         true,
         true,
         0,
         0,
         // The first argument picks the prompt that names the loss of the data.
         {{"/opt/Ordavin-Root/ordavin", "--mit-daten", "--datenbank-entfernen"}},
         ""},
        {"a failed removal", false, true, 1, 1, {{"/opt/Ordavin-Root/ordavin", "--datenbank-entfernen"}}, ""},
        {"the dismissed dialog",
         false,
         true,
         126,
         1,
         {{"/opt/Ordavin-Root/ordavin", "--datenbank-entfernen"}},
         ""},
        {"not authorised", false, true, 127, 1, {{"/opt/Ordavin-Root/ordavin", "--datenbank-entfernen"}}, ""},
        {"no pkexec",
         false,
         true,
         std::nullopt,
         1,
         {{"/opt/Ordavin-Root/ordavin", "--datenbank-entfernen"}},
         ""},
        {"a program others may change",
         false,
         false,
         0,
         1,
         {},
         std::string(DatenbankrechnerStarter::Ungeschuetzt) + "\n"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Probemaschine m;
        Probeerhoehung erhoehung;
        erhoehung.starten = false;
        erhoehung.antwort = fall.Antwort;
        std::ostringstream aus;
        EXPECT_EQ(DatenbankrechnerStarter::EntfernenAusfuehren(
                      fall.MitDaten, false, m.Teile(), erhoehung,
                      fall.Programm ? std::optional<fs::path>("/opt/Ordavin-Root/ordavin") : std::nullopt,
                      aus),
                  fall.Code);
        EXPECT_EQ(erhoehung.aufrufe, fall.Aufrufe);
        EXPECT_EQ(aus.str(), fall.Ausgabe);
        // Without root, this process must leave every system command to the elevated copy.
        EXPECT_TRUE(m.Befehle.Zeilen.empty());
    }
}

TEST(DatenbankrechnerStarter, OnlyAProgramNobodyElseMayChangeRunsAsRoot) {
    TemporaererOrdner ordner;
    const auto eigenes = ordner.Pfad() / "build" / "ordavin";
    const auto rootkopie = ordner.Pfad() / "Ordavin-Root" / "ordavin";
    Dateischreiben(eigenes, "#!/bin/sh\n");
    Dateischreiben(rootkopie, "#!/bin/sh\n");
    // Sets modes with chmod, so they do not depend on the umask under which the files were
    // written. The assertion leaves only this lambda, not the test.
    const auto modus = [](const fs::path& pfad, unsigned m) { ASSERT_EQ(::chmod(pfad.c_str(), m), 0); };
    modus(ordner.Pfad(), 0700);
    modus(eigenes.parent_path(), 0755);
    modus(rootkopie.parent_path(), 0755);
    modus(eigenes, 0755);
    modus(rootkopie, 0755);
    // Asks afresh on each call, so every check sees the modes as the lines before it left them.
    const auto vertraut = [&] { return DatenbankrechnerStarter::VertrautesProgramm(eigenes, rootkopie); };

    // Both candidates qualify here, and the running program wins over the root copy.
    EXPECT_EQ(vertraut(), fs::canonical(eigenes)) << "a developer's own build";
    modus(eigenes, 0775);
    EXPECT_EQ(vertraut(), fs::canonical(rootkopie)) << "the shared installation is writable by its group";
    modus(eigenes, 0755);
    // The file itself is back at 0755, but whoever may write to its folder could replace it, so
    // the folder's mode counts too.
    modus(eigenes.parent_path(), 0777);
    EXPECT_EQ(vertraut(), fs::canonical(rootkopie)) << "its folder is writable by everyone";
    // 0757 has the write bit for others. The build's folder is still at 0777, so now neither
    // candidate is left.
    modus(rootkopie, 0757);
    EXPECT_EQ(vertraut(), std::nullopt) << "the copy is writable by others too";
    fs::remove(rootkopie);
    EXPECT_EQ(vertraut(), std::nullopt) << "no copy";
    // A link to a protected program counts as that program; the link's own folder does not matter.
    modus(eigenes.parent_path(), 0755);
    const auto verweis = ordner.Pfad() / "verweis";
    fs::create_symlink(eigenes, verweis);
    EXPECT_EQ(DatenbankrechnerStarter::VertrautesProgramm(verweis, rootkopie), fs::canonical(eigenes));
}

TEST(DatenbankrechnerVorlage, ThisComputersTemplate) {
    // The complete range of 100 ports, 27018 to 27117, for the cases in which no port is free.
    std::set<std::int32_t> alle;
    for (std::int32_t p = 27018; p <= 27117; ++p)
        alle.insert(p);
    const struct {
        std::string Name;
        bool Dienst;
        std::set<std::int32_t> Belegt;
        // In order: whether it is possible, an existing MongoDB, whether the service is there, the
        // port and an error text. Port 0 goes together with the error.
        DatenbankrechnerVorlage Vorlage;
    } faelle[] = {
        {"a new machine", false, {}, {true, std::nullopt, false, 27018, std::nullopt}},
        {"27018 taken", false, {27018}, {true, std::nullopt, false, 27019, std::nullopt}},
        {"a service keeps 27018 even when it is taken",
         true,
         {27018},
         {true, std::nullopt, true, 27018, std::nullopt}},
        {"a service and every port taken", true, alle, {true, std::nullopt, true, 27018, std::nullopt}},
        {"every port taken",
         false,
         alle,
         {true, std::nullopt, false, 0,
          "Zwischen Port 27018 und 27117 ist keiner frei. Bitte den Support anrufen."}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        TemporaererOrdner ordner;
        const Kern::Plattform::Systemorte system{ordner.Pfad() / "Systemd",
                                                 ordner.Pfad() / "rechner.schluessel"};
        // The unit file's presence in this folder is what marks the service as installed; the real
        // system folder is not consulted.
        if (fall.Dienst)
            Dateischreiben(system.Unitordner / "ordavin-datenbank.service", "[Unit]\n");
        // The taken ports are passed in as a set, so the outcome does not depend on what is
        // listening on the test machine.
        EXPECT_EQ(DatenbankrechnerVorlage::Fuer(system, ordner.Pfad(), fall.Belegt), fall.Vorlage);
    }
}
