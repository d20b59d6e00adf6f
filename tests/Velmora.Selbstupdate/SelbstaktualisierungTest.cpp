/*
 * Runs the start step against a substitute manager, a test clock and a collected log, and checks
 * what is applied, deleted, blocked or saved. A typical test prepares the saved state, gives the
 * manager a pending or offered package, calls Starten and reads the state back. What must outlast
 * a process is in selbstupdate.json, so calling Starten again stands for the next program start. A
 * result of true means that the program has to end for an update or a step back. Status and
 * bindings are static, which is why the tests with several cases reset them between cases.
 */
#include "Startumgebung.h"

#include <Velmora.Selbstupdate/Paket/PackageErrors.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
namespace fs = std::filesystem;

using Startschritt = Startumgebung;

TEST_F(Startschritt, SwitchedOffItOnlyPreparesTheDataFolder) {
    Umgebung aus("VELMORA_SELBSTUPDATE", "aus");
    manager->Wartend(Eintrag("1.1.0"));
    EXPECT_FALSE(Starten());
    EXPECT_EQ(fs::current_path(), Daten());
    // The manager is not even created when switched off, although the working folder has already
    // been changed to the data folder.
    EXPECT_EQ(managerErzeugt, 0);
    EXPECT_TRUE(manager->Eingespielt().empty());
    EXPECT_FALSE(fs::exists(Daten() / "selbstupdate.json"));
}

TEST_F(Startschritt, WithoutConfigurationOrInstallationNothingIsApplied) {
    manager->Wartend(Eintrag("1.1.0"));
    // Called directly and not through Starten, so that the step runs before any configuration.
    EXPECT_FALSE(Selbstaktualisierung::WartendesUpdateEinspielen(Optionen())) << "not configured";
    EXPECT_EQ(managerErzeugt, 0);

    manager->Installiert(std::nullopt);
    EXPECT_FALSE(Starten());
    EXPECT_TRUE(manager->Eingespielt().empty());
    EXPECT_FALSE(fs::exists(Daten() / "selbstupdate.json"))
        << "a program that is not installed keeps no state";
}

TEST_F(Startschritt, AppliesAReleasedPendingUpdateAndDoesNotCountThisStart) {
    UpdateZustand vorher;
    vorher.StartVersion = "1.0.0";
    vorher.OffeneStarts = 1;
    Vorbereiten(vorher);
    manager->Wartend(Eintrag("1.1.0"));

    EXPECT_TRUE(Starten());
    ASSERT_EQ(manager->Eingespielt().size(), 1u);
    EXPECT_EQ(manager->Eingespielt()[0].Version, "1.1.0");
    EXPECT_EQ(manager->Pruefungen(), 1) << "the list is read again before applying";
    const auto z = Gespeichert();
    // The version is saved before the process ends, because the next start compares it with the
    // installed version to tell whether the update worked.
    EXPECT_EQ(z.Eingespielt, "1.1.0");
    EXPECT_EQ(z.OffeneStarts, 1) << "a start that ends for an update leaves the count where it was";
    EXPECT_EQ(z.FeedBasis, "https://updates.example/probe/");
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Info, "Update auf Version 1.1.0 wird eingespielt (Neustart)."),
              1u);
}

TEST_F(Startschritt, APendingUpdateThatIsNoLongerReleasedIsDeletedInsteadOfApplied) {
    // Two independent reasons to refuse 1.1.0: a list that was read and names just 1.0.0, or a
    // highest allowed version of 1.0.9 with no list read.
    const struct {
        const char* name;
        bool listeGelesen;
        std::vector<std::string> versionen;
        std::optional<std::string> hoechste;
    } faelle[] = {
        {"zurückgezogen", true, {"1.0.0"}, std::nullopt},
        {"über der Höchstversion", false, {}, "1.0.9"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A fresh collector keeps the expected count at one warning for this case.
        protokoll = Protokollsammler();
        UpdateZustand z;
        z.FeedBasis = "https://updates.example/probe/";
        z.FeedGelesenUtc = fall.listeGelesen ? std::optional(Zeitpunkt(2024, 5, 1)) : std::nullopt;
        z.FeedVersionen = fall.versionen;
        z.HoechsteVersion = fall.hoechste;
        Vorbereiten(z);
        manager->Wartend(Eintrag("1.1.0"));

        EXPECT_FALSE(Starten());
        EXPECT_TRUE(manager->Eingespielt().empty());
        EXPECT_FALSE(fs::exists(Pakete() / Eintrag("1.1.0").FileName));
        EXPECT_EQ(protokoll.Anzahl(
                      ProtokollEbene::Warnung,
                      "Update 1.1.0 wurde zurückgezogen oder ist gesperrt - es wird nicht eingespielt."),
                  1u);
        Selbstaktualisierung::Zuruecksetzen();
        // The reset drops the static state, so the substitute manager has to be bound again before
        // the next case starts.
        Selbstaktualisierung::Anbinden({[this](auto, auto) { return manager; }, [](int) {}, [] {}});
        fs::remove(Daten() / "selbstupdate.json");
    }
}

TEST_F(Startschritt, AVersionThatFailedLessThanADayAgoWaits) {
    UpdateZustand z;
    z.FehlgeschlagenVersion = "1.1.0";
    // 23 of the 24 hours have passed, so the block still holds for one hour.
    z.FehlgeschlagenUtc = uhr->JetztUtc() - std::chrono::hours(23);
    Vorbereiten(z);
    manager->Wartend(Eintrag("1.1.0"));

    EXPECT_FALSE(Starten());
    EXPECT_TRUE(manager->Eingespielt().empty());
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Info,
                               "Update 1.1.0 scheiterte zuletzt - automatisch erst nach 24 Stunden wieder."),
              1u);
}

TEST_F(Startschritt, JudgesTheLastApplyAgainstTheInstalledVersion) {
    // An installed version below the applied one means failure and blocks the applied version. An
    // equal or higher one counts as success, so 1.4.0 after 1.3.0 is fine. Text that is no version
    // gives neither a status nor a block.
    const struct {
        const char* eingespielt;
        const char* installiert;
        std::optional<UpdateStatusArt> status;
        bool gesperrt;
    } faelle[] = {
        {"1.3.0", "1.2.0", UpdateStatusArt::Fehler, true},
        {"1.3.0", "1.3.0", UpdateStatusArt::Aktualisiert, false},
        {"1.3.0", "1.4.0", UpdateStatusArt::Aktualisiert, false},
        {"keine Version", "1.2.0", std::nullopt, false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(std::string(fall.eingespielt) + " / " + fall.installiert);
        // The start status is static: without this reset, the last case could see the status of
        // the one before it.
        Selbstaktualisierung::Zuruecksetzen();
        Selbstaktualisierung::Anbinden({[this](auto, auto) { return manager; }, [](int) {}, [] {}});
        UpdateZustand z;
        z.Eingespielt = fall.eingespielt;
        Vorbereiten(z);
        manager->Installiert(fall.installiert);

        EXPECT_FALSE(Starten());
        const auto status = Selbstaktualisierung::Startstatus();
        EXPECT_EQ(status ? std::optional(status->Art) : std::nullopt, fall.status);
        const auto gespeichert = Gespeichert();
        // The entry is cleared whatever the verdict, even when it cannot be read, so that an
        // update is judged once and not again at the next start.
        EXPECT_EQ(gespeichert.Eingespielt, std::nullopt);
        EXPECT_EQ(gespeichert.FehlgeschlagenVersion.has_value(), fall.gesperrt);
        // An empty optional is unequal to any status, so the case without a status passes both
        // branches.
        if (fall.status == UpdateStatusArt::Fehler) {
            EXPECT_EQ(status->Text,
                      "Das Update auf Version 1.3.0 ließ sich nicht einspielen; der Agent läuft mit "
                      "Version 1.2.0 weiter und versucht es morgen erneut („Jetzt aktualisieren“ versucht "
                      "es sofort). Bleibt diese Meldung, bitte den Support informieren (Menü › Protokoll "
                      "öffnen).");
            EXPECT_EQ(status->Version, "1.3.0");
            EXPECT_EQ(gespeichert.FehlgeschlagenVersion, "1.3.0");
        } else if (fall.status) {
            // Local time is UTC + 2 h on the test clock.
            EXPECT_EQ(status->Text,
                      "Aktualisiert auf Version " + std::string(fall.installiert) + " (01.05., 12:00 Uhr).");
        }
        fs::remove(Daten() / "selbstupdate.json");
    }
}

TEST_F(Startschritt, AfterTheUpdatersRestartTheStartIsJudgedAndCountedButNothingElseApplied) {
    Umgebung neustartVersion("VELMORA_NEUSTART", "1.1.0");
    UpdateZustand z;
    z.Eingespielt = "1.1.0";
    Vorbereiten(z);
    manager->Installiert("1.1.0");
    // 1.2.0 is newer than the installed 1.1.0, so the restart mark is what holds it back. Applying
    // it here would chain one restart to the next.
    manager->Wartend(Eintrag("1.2.0"));

    EXPECT_FALSE(Starten());
    EXPECT_TRUE(manager->Eingespielt().empty());
    EXPECT_EQ(Selbstaktualisierung::Startstatus()->Art, UpdateStatusArt::Aktualisiert);
    EXPECT_EQ(Gespeichert().OffeneStarts, 1);
    EXPECT_EQ(std::getenv("VELMORA_NEUSTART"), nullptr) << "not handed on to programs started from this one";
}

TEST_F(Startschritt, AFailedStartOfTheUpdaterBlocksTheVersionAndTheProgramStartsNormally) {
    manager->Wartend(Eintrag("1.1.0"));
    manager->EinspielFehler(
        std::make_exception_ptr(Paket::PackageError("Das Aktualisierungsprogramm fehlt.")));

    EXPECT_FALSE(Starten());
    const auto z = Gespeichert();
    // The entry must be gone after the failure; otherwise the next start would compare 1.1.0 with
    // the installed 1.0.0 and judge the same attempt a second time.
    EXPECT_EQ(z.Eingespielt, std::nullopt);
    EXPECT_EQ(z.FehlgeschlagenVersion, "1.1.0");
    // The 24-hour wait before the next automatic attempt counts from this time.
    EXPECT_EQ(z.FehlgeschlagenUtc, uhr->JetztUtc());
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Fehler, "Update auf Version 1.1.0 ließ sich nicht starten"),
              1u);
}

TEST_F(Startschritt, TheThirdStartInARowWithoutACleanEndLooksForARepairVersion) {
    manager->Angebot(Eintrag("1.0.1"));
    EXPECT_FALSE(Starten());
    EXPECT_FALSE(Starten());
    // The first two starts raise the count to 1 and 2 without asking for a newer version; the
    // third reaches the limit.
    EXPECT_EQ(manager->Pruefungen(), 0);

    EXPECT_TRUE(Starten());
    EXPECT_EQ(protokoll.Anzahl(
                  ProtokollEbene::Warnung,
                  "Version 1.0.0 ist wiederholt beim Start gescheitert - suche nach einer neueren Version."),
              1u);
    // The repair version was offered but not pending, so it has to be downloaded before it can be
    // applied.
    ASSERT_EQ(manager->Geladen().size(), 1u);
    ASSERT_EQ(manager->Eingespielt().size(), 1u);
    EXPECT_EQ(manager->Eingespielt()[0].Version, "1.0.1");
    // The count goes from 3 back to 2, so one more start of the same version without a clean end
    // reaches the limit again.
    EXPECT_EQ(Gespeichert().OffeneStarts, 2) << "the start that ends for the repair is taken back";
}

TEST_F(Startschritt, WithoutARepairVersionTheStartGuardGoesBackToThePreviousVersion) {
    // No package is offered, so the check on the third start finds nothing and the step back to
    // 0.9.0 is what remains.
    manager->Vorher("0.9.0");
    Starten();
    Starten();
    EXPECT_TRUE(Starten());
    EXPECT_EQ(manager->Zurueck(), 1);
    const auto z = Gespeichert();
    // Seen from 0.9.0, version 1.0.0 is an update again; without the block the program could swing
    // between the two.
    EXPECT_EQ(z.FehlgeschlagenVersion, "1.0.0") << "the failing version is not applied again at once";
    EXPECT_EQ(protokoll.Anzahl(ProtokollEbene::Warnung, "zurück zu Version 0.9.0"), 1u);

    // With no way back the program starts as it is, and the next start tries again.
    manager->Vorher(std::nullopt);
    EXPECT_FALSE(Starten());
    EXPECT_FALSE(Starten());
    // One check came from the start that went back and one from each of the two starts after it,
    // so the count stays at the limit while there is no way out.
    EXPECT_EQ(manager->Pruefungen(), 3);
}

TEST_F(Startschritt, ACleanEndResetsTheStartCount) {
    Starten();
    Starten();
    Selbstaktualisierung::SauberBeendet();
    EXPECT_EQ(Gespeichert().OffeneStarts, 0);
    EXPECT_FALSE(Starten());
    // After the clean end this start counts as the first and not as the third, so the guard does
    // not look for a repair version.
    EXPECT_EQ(manager->Pruefungen(), 0);
}
