#pragma once

#include "Ordavin/Arbeitsumgebung.h"
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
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

/// A loopback port that accepts connections and never answers.
class StummerServer {
public:
    StummerServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        ::listen(fd_, 16);
        socklen_t laenge = sizeof adresse;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &laenge);
        port_ = ntohs(adresse.sin_port);
    }
    ~StummerServer() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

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

    explicit Probeumgebung(Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen = {}) {
        umgebung = std::make_shared<Arbeitsumgebung>(
            std::move(einstellungen), std::make_shared<Probeschutz>(),
            [this] {
                ++erstellteBibliotheken;
                return bibliothek;
            },
            nullptr, datei);
    }
};

inline Kern::Einstellungen::DatenbankZugang Zugang(const std::string& server, int port) {
    Kern::Einstellungen::DatenbankZugang zugang;
    zugang.Server = server;
    zugang.Port = port;
    return zugang;
}

/// Settings that hold only this database access (or none).
inline Kern::Einstellungen::ArbeitsplatzEinstellungen
MitZugang(std::optional<Kern::Einstellungen::DatenbankZugang> zugang) {
    Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
    einstellungen.Datenbank = std::move(zugang);
    return einstellungen;
}

/// A workstation's access to a database of the test server, its password protected the way `Probeschutz`
/// does it.
inline Kern::Einstellungen::DatenbankZugang TestZugang(const Kern::Datenbank::Verbindungsangaben& angaben) {
    Kern::Einstellungen::DatenbankZugang zugang;
    zugang.Server = angaben.Server;
    zugang.Port = angaben.Port;
    zugang.Benutzer = angaben.Benutzer;
    if (angaben.Kennwort)
        zugang.KennwortGeschuetzt = "probe:" + *angaben.Kennwort;
    zugang.Datenbankname = angaben.Datenbankname;
    return zugang;
}

} // namespace Ordavin::Tests
