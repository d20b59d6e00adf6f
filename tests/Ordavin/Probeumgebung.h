#pragma once

#include "Ordavin/Arbeitsumgebung.h"
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
#include <StummerServer.h>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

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
class Probebibliothek : public Kern::Bibliothek::IBibliothek {
public:
    Velmora::Selbstupdate::Ereignis<>& Geaendert() override { return geaendert; }
    Kern::Bibliothek::BibliotheksStand Stand() const override { return {}; }
    void Starten(std::stop_token) override { ++gestartet; }
    std::vector<Kern::Bibliothek::BibliotheksTreffer> Suchen(std::string_view, std::int32_t,
                                                             std::stop_token) override {
        return {};
    }
    std::optional<Kern::Bibliothek::BibliotheksArtikel> Artikel(std::int64_t) const override { return {}; }
    std::optional<Kern::Bibliothek::Uebernahme> FuerRezept(std::int64_t, Kern::Modell::Darreichungsform,
                                                           bool) const override {
        return {};
    }
    std::optional<std::string> RegalEinspielen(const std::filesystem::path&, std::stop_token) override {
        return {};
    }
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
    Velmora::Selbstupdate::Ereignis<> geaendert;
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

/// A practice database at a loopback port where nothing listens; the client gives up after a moment.
inline std::shared_ptr<Kern::Datenbank::Datenbank> GeschlosseneDatenbank() {
    const auto uri = "mongodb://127.0.0.1:" + std::to_string(FreierPort()) +
                     "/?serverSelectionTimeoutMS=300&connectTimeoutMS=300";
    Kern::Datenbank::MongoUri angaben(mongoc_uri_new(uri.c_str()));
    return std::make_shared<Kern::Datenbank::Datenbank>(
        std::make_unique<Kern::Datenbank::MongoVerbindung>(angaben.get()), "ordavin_geschlossen");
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

/// Another process of the same workstation (the editor of a GDT call beside the administration
/// window): a work environment of its own over the same settings file, started from what the file holds.
inline std::shared_ptr<Arbeitsumgebung>
ZweiterProzess(const std::filesystem::path& datei,
               std::shared_ptr<Kern::Datenbank::Datenbank> datenbank = nullptr) {
    return std::make_shared<Arbeitsumgebung>(
        Kern::Einstellungen::ArbeitsplatzSpeicher::Laden(datei), std::make_shared<Probeschutz>(),
        [] { return std::make_shared<Probebibliothek>(); }, std::move(datenbank), datei);
}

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
