#pragma once

#include "Ordavin/Arbeitsumgebung.h"
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
#include <StummerServer.h>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ordavin::Tests {

/// Protects by a visible prefix, so that a test sees what was protected; other texts do not open.
class Probeschutz : public Kern::Sicherheit::IGeheimnisschutz {
public:
    std::string Schuetzen(std::string_view text) const override { return "probe:" + std::string(text); }
    std::optional<std::string> Oeffnen(std::optional<std::string_view> geschuetzt) const override {
        if (!geschuetzt || !geschuetzt->starts_with("probe:"))
            return std::nullopt;
        return std::string(geschuetzt->substr(6));
    }
};

/// A library whose closing can be held up until the test lets it go.
class Probebibliothek : public WikiBibliothek {
public:
    void Starten(std::stop_token) override { ++gestartet; }
    void Dispose() override {
        std::unique_lock sperre(m);
        geschlossen = true;
        cv.notify_all();
        cv.wait(sperre, [this] { return !haengt; });
    }
    void Loslassen() {
        std::lock_guard sperre(m);
        haengt = false;
        cv.notify_all();
    }
    std::atomic<int> gestartet{0};
    bool haengt = false;
    bool geschlossen = false;
    std::mutex m;
    std::condition_variable cv;
};

using Ordavin::Test::StummerServer;

/// A loopback port where nothing listens.
inline int FreierPort() {
    StummerServer belegt;
    return belegt.Port();
}

/// A work environment whose settings file lies in a temporary workstation folder.
struct Probeumgebung {
    Kern::Test::TemporaererOrdner ordner;
    Kern::Test::Umgebungsvariable testordner{"ORDAVIN_TESTORDNER", ordner.Pfad().string()};
    std::filesystem::path datei = ordner.Pfad() / "arbeitsplatz.json";
    std::shared_ptr<Probebibliothek> bibliothek = std::make_shared<Probebibliothek>();
    int erstellteBibliotheken = 0;
    std::shared_ptr<Arbeitsumgebung> umgebung;

    explicit Probeumgebung(Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen = {},
                           std::shared_ptr<Kern::Datenbank::Datenbank> datenbank = nullptr,
                           std::shared_ptr<Kern::Druck::IDruckweg> druckweg = nullptr) {
        umgebung = std::make_shared<Arbeitsumgebung>(
            std::move(einstellungen), std::make_shared<Probeschutz>(),
            [this] {
                ++erstellteBibliotheken;
                return bibliothek;
            },
            std::move(datenbank), datei, std::move(druckweg));
    }
};

inline Kern::Einstellungen::DatenbankZugang Zugang(const std::string& server, int port) {
    Kern::Einstellungen::DatenbankZugang zugang;
    zugang.Server = server;
    zugang.Port = port;
    return zugang;
}

} // namespace Ordavin::Tests
