/*
 * Test fixture that runs the self-update's start in isolation. The constructor resets the
 * process-wide state and binds a shared TestManager and recording exit handlers; Starten then
 * configures and runs the start-time step against them. Tests prepare stored state with
 * Vorbereiten before Starten and read it back with Gespeichert.
 */
#pragma once

#include "Testhilfen.h"

#include <Velmora.Selbstupdate/Aktivitaet.h>
#include <Velmora.Selbstupdate/Paket/StartupBuilder.h>
#include <Velmora.Selbstupdate/Selbstaktualisierung.h>
#include <gtest/gtest.h>

namespace Velmora::Selbstupdate::Test {

/// A program start with the self-update on a test manager, a test clock (local time = UTC + 2 h) and
/// a temporary data folder; everything process-wide is put back afterwards.
class Startumgebung : public ::testing::Test {
protected:
    Startumgebung() {
        Selbstaktualisierung::Zuruecksetzen();
        Selbstaktualisierung::Anbindung anbindung;
        // Both arguments are ignored and the same manager is handed out, so what a test sets on
        // `manager` is what the self-update sees.
        anbindung.ManagerErzeugen = [this](std::shared_ptr<Paket::IUpdateSource>, Paket::PackageLogger) {
            ++managerErzeugt;
            return manager;
        };
        // Exits are recorded instead of carried out, so the test process lives on.
        anbindung.Beenden = [this](int code) { beendet.push_back(code); };
        anbindung.HartBeenden = [this] { ++hartBeendet; };
        Selbstaktualisierung::Anbinden(anbindung);
        std::filesystem::create_directories(Pakete());
        // From here on TestManager writes a file for a waiting package, and reports none waiting
        // once that file is gone.
        manager->Paketordner(Pakete());
    }
    // The body runs before the members are destroyed, so the working directory has left the
    // temporary folder before `ordner` deletes it.
    ~Startumgebung() override {
        Selbstaktualisierung::Zuruecksetzen();
        Aktivitaet::Entsperren();
        std::filesystem::current_path(arbeitsordner);
    }

    std::filesystem::path Daten() const { return ordner.Pfad() / "daten"; }
    std::filesystem::path Pakete() const { return ordner.Pfad() / "pakete"; }

    UpdateOptionen Optionen() const {
        return {"Probe",          "Probe",   "https://updates.example/probe/",
                Daten().string(), {"--neu"}, {"schluessel"}};
    }

    /// Configures the self-update as the program entry does, then runs the start-time step.
    bool Starten() {
        Paket::StartupBuilder builder;
        Selbstaktualisierung::Konfigurieren(builder, {}, protokoll.Funktion());
        EXPECT_EQ(builder.Run(), std::nullopt);
        return Selbstaktualisierung::WartendesUpdateEinspielen(Optionen());
    }

    UpdateZustand Gespeichert() const { return UpdateZustand::Laden(Daten().string(), {}); }
    void Vorbereiten(const UpdateZustand& zustand) const { zustand.Speichern(Daten().string(), {}); }

    Testordner ordner;
    std::filesystem::path arbeitsordner = std::filesystem::current_path();
    // The clock starts at 10:00 UTC, which is 12:00 local.
    std::shared_ptr<TestUhr> uhr =
        std::make_shared<TestUhr>(Zeitpunkt(2024, 5, 1, 10, 0, 0), std::chrono::hours(2));
    // Must stay below `uhr`: members are initialised in the order of declaration.
    UhrGesetzt gesetzt{uhr};
    // The three variables are removed so that the environment of the machine can't change a test's
    // outcome.
    Umgebung abgeschaltet{"VELMORA_SELBSTUPDATE", std::nullopt};
    Umgebung basis{"VELMORA_UPDATE_BASIS", std::nullopt};
    Umgebung neustart{"VELMORA_NEUSTART", std::nullopt};
    std::shared_ptr<TestManager> manager = std::make_shared<TestManager>();
    Protokollsammler protokoll;
    int managerErzeugt = 0;
    std::vector<int> beendet;
    // Atomic, so that a test can poll it while another thread raises it.
    std::atomic<int> hartBeendet{0};
};

} // namespace Velmora::Selbstupdate::Test
