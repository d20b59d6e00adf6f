#pragma once

#include "Mongopaketbau.h"
#include "TemporaererOrdner.h"

#include <Fremdkonto.h>
#include <Ordavin.Kern/Datenbank/BsonDokument.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerEinrichtung.h>
#include <Ordavin.Kern/Datenbankrechner/MongoProgramm.h>
#include <Ordavin.Kern/Datenbankrechner/NaechtlicheSicherung.h>
#include <Ordavin.Kern/Datenbankrechner/Systembefehle.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// A database machine on a temporary root for the set-up's tests: the places, a recorder of the system
// commands with scripted answers, the server package, and a MongoDB-protocol server of the test's own.
namespace Ordavin::Kern::Test {

namespace Db = Ordavin::Kern::Datenbankrechner;

inline std::string Dateitext(const std::filesystem::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream text;
    text << ein.rdbuf();
    return text.str();
}

inline void Dateischreiben(const std::filesystem::path& datei, const std::string& text) {
    std::filesystem::create_directories(datei.parent_path());
    std::ofstream(datei, std::ios::binary) << text;
}

inline std::string Ersetzt(std::string text, const std::string& alt, const std::string& neu) {
    for (auto stelle = text.find(alt); !alt.empty() && stelle != std::string::npos;
         stelle = text.find(alt, stelle + neu.size()))
        text.replace(stelle, alt.size(), neu);
    return text;
}

/// "yyyy-MM-dd HH:mm:ss" of a time, local.
inline std::string Protokollzeit(std::chrono::system_clock::time_point zeit) {
    const auto t = std::chrono::system_clock::to_time_t(zeit);
    std::tm teile{};
    ::localtime_r(&t, &teile);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &teile);
    return text;
}

/// Records every command as one line and answers from a script; nothing reaches the system, except
/// the server program under the test's root asked for its version.
class Aufzeichner : public Db::ISystembefehle {
public:
    /// Gives the answer of a command, or none for the default (exit 0, no output).
    using Antwort = std::function<std::optional<Db::Befehlsergebnis>(
        std::string_view programm, const std::vector<std::string>& argumente)>;

    std::vector<std::string> Zeilen;
    std::map<std::string, Db::Befehlsergebnis> Antworten;
    /// Asked after `Antworten`, whose scripted answer stands for a failure that changed nothing.
    Antwort Nachbildung;
    /// Commands that are not installed.
    std::vector<std::string> Fehlend = {"ufw", "firewall-cmd"};
    std::map<std::string, std::function<void()>> Wirkungen;

    Db::Befehlsergebnis Ausfuehren(std::string_view programm,
                                   const std::vector<std::string>& argumente) override {
        std::string zeile(programm);
        for (const auto& a : argumente)
            zeile += " " + (a.find(' ') != std::string::npos ? "'" + a + "'" : a);
        Zeilen.push_back(zeile);
        for (const auto& fehlt : Fehlend)
            if (programm == fehlt)
                throw std::system_error(ENOENT, std::generic_category(), std::string(programm));
        if (const auto wirkung = Wirkungen.find(zeile); wirkung != Wirkungen.end())
            wirkung->second();
        if (const auto antwort = Antworten.find(zeile); antwort != Antworten.end())
            return antwort->second;
        if (Nachbildung)
            if (auto antwort = Nachbildung(programm, argumente))
                return *antwort;
        if (programm.find('/') != std::string_view::npos)
            return Db::Systembefehle().Ausfuehren(programm, argumente);
        return {};
    }

    /// The lines with the test's places written as on a real machine.
    std::string Text(const std::vector<std::pair<std::string, std::string>>& ersetzungen) const {
        std::string text;
        for (const auto& zeile : Zeilen)
            text += zeile + "\n";
        for (const auto& [alt, neu] : ersetzungen)
            text = Ersetzt(text, alt, neu);
        return text;
    }
};

/// A free TCP port on loopback (free at the moment of asking).
inline std::int32_t FreierTestport() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse);
    socklen_t laenge = sizeof adresse;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &laenge);
    ::close(fd);
    return ntohs(adresse.sin_port);
}

/// The test's own MongoDB-protocol server (scripts/servers/secantusdb serve), without logins or with
/// them, its data in the test's folder; stopped by its process id.
class EigenerServer {
public:
    EigenerServer(std::filesystem::path ordner, std::int32_t port)
        : ordner_(std::move(ordner)), port_(port) {}
    EigenerServer(const EigenerServer&) = delete;
    EigenerServer& operator=(const EigenerServer&) = delete;
    // At the end its data are no longer needed.
    ~EigenerServer() { Anhalten(SIGKILL); }

    /// False when the script could not start it.
    bool Starten(bool anmeldung) {
        const std::string skript = std::string(ORDAVIN_TESTDATEN) + "/../../scripts/servers/secantusdb";
        const std::string befehl = "'" + skript + "' serve '" + ordner_.string() + "' " +
                                   std::to_string(port_) + (anmeldung ? " --auth" : "") + " >/dev/null 2>&1";
        return std::system(befehl.c_str()) == 0;
    }

    /// SIGTERM lets it close its storage, so that a restart finds the data.
    void Anhalten(int signal = SIGTERM) {
        std::ifstream datei(ordner_ / "secantusdb" / "pid");
        pid_t pid = 0;
        if (!(datei >> pid) || pid <= 0)
            return;
        ::kill(pid, signal);
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, SIGKILL);
        std::filesystem::remove(ordner_ / "secantusdb" / "pid");
    }

    std::int32_t Port() const { return port_; }

    /// A command on "admin", as root when the server requires logins.
    Kern::Datenbank::BsonDokument Befehl(const std::string& json,
                                         const std::optional<std::string>& benutzer = {},
                                         const std::optional<std::string>& kennwort = {}) const {
        const auto uri = Db::DatenbankrechnerEinrichtung::Einstellungen(port_, benutzer, kennwort);
        const Kern::Datenbank::MongoVerbindung verbindung(uri.get());
        return verbindung.Befehl("admin", Kern::Datenbank::BsonDokument::AusJson(json), {});
    }

private:
    std::filesystem::path ordner_;
    std::int32_t port_;
};

/// The server's Unix socket in front of a test server (scripts/servers/secantusdb relay): every
/// connection to the socket goes on to the loopback port, since SecantusDB listens only on TCP. Stopped by
/// its process id.
class Sockelrelais {
public:
    Sockelrelais(std::filesystem::path zustand, const std::string& sockel, std::int32_t port)
        : zustand_(std::move(zustand)) {
        const std::string skript = std::string(ORDAVIN_TESTDATEN) + "/../../scripts/servers/secantusdb";
        const std::string befehl = "'" + skript + "' relay '" + zustand_.string() + "' '" + sockel + "' " +
                                   std::to_string(port) + " >/dev/null 2>&1";
        gestartet_ = std::system(befehl.c_str()) == 0;
    }
    Sockelrelais(const Sockelrelais&) = delete;
    Sockelrelais& operator=(const Sockelrelais&) = delete;
    ~Sockelrelais() {
        std::ifstream datei(zustand_ / "relais" / "pid");
        pid_t pid = 0;
        if ((datei >> pid) && pid > 0)
            ::kill(pid, SIGKILL);
    }
    bool Gestartet() const { return gestartet_; }

private:
    std::filesystem::path zustand_;
    bool gestartet_ = false;
};

using Ordavin::Test::Fremdkonto;

/// A TCP listener on 127.0.0.1 (or ::1 for AF_INET6) that runs as another account, in a process of its
/// own, and keeps every byte that any connection sends it.
class FremderLauscher {
public:
    FremderLauscher(uid_t uid, std::int32_t port, int familie = AF_INET) {
        int rohr[2];
        if (::pipe(rohr) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(rohr[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(1);
            const int fd = ::socket(familie, SOCK_STREAM, 0);
            const int ja = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
            sockaddr_storage adresse{};
            socklen_t laenge = 0;
            if (familie == AF_INET6) {
                ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &ja, sizeof ja);
                auto& a6 = reinterpret_cast<sockaddr_in6&>(adresse);
                a6.sin6_family = AF_INET6;
                a6.sin6_port = htons(static_cast<std::uint16_t>(port));
                a6.sin6_addr = in6addr_loopback;
                laenge = sizeof a6;
            } else {
                auto& a4 = reinterpret_cast<sockaddr_in&>(adresse);
                a4.sin_family = AF_INET;
                a4.sin_port = htons(static_cast<std::uint16_t>(port));
                a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                laenge = sizeof a4;
            }
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), laenge) != 0 || ::listen(fd, 16) != 0)
                ::_exit(1);
            const char bereit = '!';
            (void)!::write(rohr[1], &bereit, 1);
            for (;;) {
                const int kunde = ::accept(fd, nullptr, nullptr);
                if (kunde < 0)
                    continue;
                char puffer[4096];
                for (ssize_t n; (n = ::read(kunde, puffer, sizeof puffer)) > 0;)
                    (void)!::write(rohr[1], puffer, static_cast<std::size_t>(n));
                ::close(kunde);
            }
        }
        ::close(rohr[1]);
        rohr_ = rohr[0];
        char bereit = 0;
        lauscht_ = pid_ > 0 && ::read(rohr_, &bereit, 1) == 1 && bereit == '!';
    }
    FremderLauscher(const FremderLauscher&) = delete;
    FremderLauscher& operator=(const FremderLauscher&) = delete;
    ~FremderLauscher() {
        Anhalten();
        if (rohr_ >= 0)
            ::close(rohr_);
    }
    bool Lauscht() const { return lauscht_; }

    /// Ends the listener and gives every byte it received.
    std::string Empfangen() {
        Anhalten();
        std::string text;
        char puffer[4096];
        for (ssize_t n; rohr_ >= 0 && (n = ::read(rohr_, puffer, sizeof puffer)) > 0;)
            text.append(puffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    void Anhalten() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int rohr_ = -1;
    bool lauscht_ = false;
};

/// A temporary machine: root, units folder, machine key, package, program, and the set-up's parts.
struct Probemaschine {
    TemporaererOrdner Ordner;
    Db::DatenbankrechnerOrte Orte{(Ordner.Pfad() / "Ordavin-Datenbank").string()};
    Plattform::Systemorte System{Ordner.Pfad() / "Systemd", Ordner.Pfad() / "schutz" / "rechner.schluessel"};
    std::filesystem::path Paketdatei = Ordner.Pfad() / "mongodb.tgz";
    std::filesystem::path Programm = Ordner.Pfad() / "ordavin";
    Aufzeichner Befehle;
    bool Konto = false;
    bool Administrator = true;
    /// The port of the job and of the server, when the test has one.
    std::int32_t Port = 27018;
    std::vector<Db::DatenbankrechnerLage::Netzkarte> Karten = {
        {{"10.0.75.1"}, false, {"10.0.75.0/24"}},
        {{"192.168.1.20"}, true, {"192.168.1.0/24"}},
        {{"10.10.3.4"}, true, {"10.10.0.0/16"}},
    };
    Db::MongoPaket Paket;
    std::vector<std::unique_ptr<Sockelrelais>> Relais;

    Probemaschine() {
        Dateischreiben(Paketdatei, Tgz(Standardeintraege()));
        Paket = {"8.3.17", "https://example.invalid/mongodb.tgz",
                 Db::MongoProgramm::Pruefsumme(Paketdatei, {}),
                 static_cast<std::int64_t>(std::filesystem::file_size(Paketdatei))};
        Dateischreiben(Programm, "#!/bin/sh\n# Ordavin\n");
        // A machine that never had the server has none of its firewall table.
        Befehle.Antworten["nft list table inet ordavin"] = {"Error: No such file or directory", 1};
    }

    /// systemd, nftables, ufw and firewalld as far as the set-up sees and changes them; answered by
    /// `SystemNachbilden`.
    struct Systemnachbild {
        /// Per unit: enabled, running.
        std::map<std::string, std::pair<bool, bool>> Units;
        /// The listing of the server's table, which its service loads from the firewall file at its start
        /// and drops at its stop.
        std::optional<std::string> Tabelle;
        bool UfwAktiv = false;
        /// The rules as "ufw show added" lists them, without "ufw ".
        std::set<std::string> Ufw;
        bool FirewalldAktiv = false;
        std::set<std::string> ReicheRegeln;
    };
    Systemnachbild Nachbild;

    /// The commands of systemctl, nft, ufw and firewall-cmd answer from `Nachbild` and change it as the
    /// system would; a scripted answer in `Antworten` is a failure that changes nothing.
    void SystemNachbilden() {
        Befehle.Antworten.erase("nft list table inet ordavin");
        Befehle.Fehlend.clear();
        Befehle.Nachbildung = [this](std::string_view programm, const std::vector<std::string>& a) {
            return Nachbilden(programm, a);
        };
    }

    /// What the set-up changes of the machine, as text: the units' states, the table, the rules of ufw and
    /// firewalld, and the units folder, firewall file and server configuration with mode and bytes.
    std::string Stand(bool mitKonfiguration = true) const {
        std::ostringstream text;
        for (const auto& [unit, zustand] : Nachbild.Units)
            if (zustand.first || zustand.second)
                text << unit << (zustand.first ? " enabled" : "") << (zustand.second ? " active" : "")
                     << "\n";
        text << "table: " << Nachbild.Tabelle.value_or("(none)") << "\n";
        for (const auto& regel : Nachbild.Ufw)
            text << "ufw: " << regel << "\n";
        for (const auto& regel : Nachbild.ReicheRegeln)
            text << "firewalld: " << regel << "\n";
        std::vector<std::filesystem::path> dateien = {Orte.Firewalldatei()};
        if (mitKonfiguration)
            dateien.emplace_back(Orte.Konfiguration());
        std::error_code kein;
        for (std::filesystem::directory_iterator it(System.Unitordner, kein), ende; !kein && it != ende;
             it.increment(kein))
            dateien.push_back(it->path());
        std::sort(dateien.begin() + 1 + (mitKonfiguration ? 1 : 0), dateien.end());
        for (const auto& datei : dateien) {
            text << datei.filename().string() << ": ";
            struct stat angaben {};
            if (::lstat(datei.c_str(), &angaben) != 0) {
                text << "(none)\n";
                continue;
            }
            text << std::oct << (angaben.st_mode & 07777) << std::dec << "\n" << Dateitext(datei) << "\n";
        }
        return text.str();
    }

    Db::Einrichtungsteile Teile(std::chrono::milliseconds wartegrenze = std::chrono::seconds(1)) {
        Db::Einrichtungsteile teile;
        teile.Orte = Orte;
        teile.System = System;
        teile.Befehle = &Befehle;
        teile.IstAdministrator = [this] { return Administrator; };
        teile.Netzkarten = [this] { return Karten; };
        // The test's own processes stand for the server's account once it "exists".
        teile.Dienstkonto = [this] {
            return Konto ? std::optional<std::uint32_t>(::geteuid()) : std::optional<std::uint32_t>();
        };
        teile.Paket = Paket;
        teile.Installationswurzel = Ordner.Pfad();
        teile.Wartegrenze = wartegrenze;
        return teile;
    }

    /// The server's socket for `port` in the machine's socket folder, handed on to the server on
    /// `ziel` (by default the same port). False when it did not start.
    bool SockelZu(std::int32_t port, std::optional<std::int32_t> ziel = {}) {
        Relais.push_back(
            std::make_unique<Sockelrelais>(Ordner.Pfad() / ("relais-" + std::to_string(Relais.size())),
                                           Orte.Sockel(port), ziel.value_or(port)));
        return Relais.back()->Gestartet();
    }

    Db::DatenbankrechnerAuftrag Auftrag(std::int32_t port) const {
        Db::DatenbankrechnerAuftrag auftrag;
        auftrag.Port = port;
        auftrag.Quelle = Db::MongoQuelle::Paket;
        auftrag.Quellpfad = Paketdatei.string();
        return auftrag;
    }

    /// The nightly run's stand-in: the start of the backup service writes an archive and a log line
    /// (or only a failure line).
    void SicherungBeantworten(const std::optional<std::string>& fehler = {}) {
        Befehle.Wirkungen["systemctl start --no-block ordavin-sicherung.service"] = [this, fehler] {
            const auto jetzt = std::chrono::system_clock::now();
            const std::filesystem::path ordner = Orte.Sicherungen();
            std::ofstream log(ordner / "protokoll.txt", std::ios::app | std::ios::binary);
            if (fehler) {
                log << Protokollzeit(jetzt) << " FEHLER " << *fehler << "\n";
                return;
            }
            Dateischreiben(ordner / "ordavin-2026-03-05-023000.zip", "PK");
            log << Protokollzeit(jetzt)
                << " OK ordavin-2026-03-05-023000.zip: 0 Einträge in 0 Sammlungen, 0 KB\n";
        };
    }

    /// The real nightly run on the test's places and machine key, where the system would start the
    /// timer's service.
    void SicherungWirklichBeantworten() {
        Befehle.Wirkungen["systemctl start --no-block ordavin-sicherung.service"] = [this] {
            Db::Nachtlaufteile teile;
            teile.Orte = Orte;
            teile.System = System;
            teile.Wartezeit = std::chrono::seconds(5);
            Db::NaechtlicheSicherung::Ausfuehren(teile, "1.0.0");
        };
    }

    std::optional<Db::Befehlsergebnis> Nachbilden(std::string_view programm,
                                                  const std::vector<std::string>& a) {
        using Ergebnis = std::optional<Db::Befehlsergebnis>;
        const auto antwort = [](std::string text, std::int32_t code) {
            return Ergebnis(Db::Befehlsergebnis{std::move(text), code});
        };
        const Ergebnis ja = Db::Befehlsergebnis{};
        const auto gleich = [&](std::initializer_list<const char*> woerter) {
            return std::equal(a.begin(), a.end(), woerter.begin(), woerter.end());
        };
        const auto ohneZeilenende = [](std::string text) {
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            return text;
        };
        // A rule as ufw lists it: the words, one with a blank in single quotes.
        const auto ufwRegel = [&](std::size_t von) {
            std::string regel;
            for (auto i = von; i < a.size(); ++i)
                regel += (regel.empty() ? "" : " ") +
                         (a[i].find(' ') != std::string::npos ? "'" + a[i] + "'" : a[i]);
            return regel;
        };
        if (programm == "systemctl" && a.size() >= 2) {
            const auto& unit = a.back();
            auto& [aktiviert, aktiv] = Nachbild.Units[unit];
            const bool dienst = unit == Db::DatenbankrechnerOrte::Dienstname;
            const auto starten = [&] {
                aktiv = true;
                if (dienst)
                    Nachbild.Tabelle = ohneZeilenende(Dateitext(Orte.Firewalldatei()));
            };
            if (a[0] == "is-enabled")
                return antwort(aktiviert ? "enabled" : "disabled", aktiviert ? 0 : 1);
            if (a[0] == "is-active")
                return antwort(aktiv ? "active" : "inactive", aktiv ? 0 : 3);
            if (a[0] == "enable") {
                aktiviert = true;
                if (a[1] == "--now")
                    starten();
            } else if (a[0] == "disable") {
                aktiviert = false;
            } else if (a[0] == "start" || a[0] == "restart") {
                starten();
            } else if (a[0] == "stop") {
                aktiv = false;
                if (dienst)
                    Nachbild.Tabelle.reset();
            }
            return ja;
        }
        if (programm == "nft") {
            if (gleich({"list", "table", "inet", "ordavin"}))
                return Nachbild.Tabelle ? antwort(*Nachbild.Tabelle, 0)
                                        : antwort("Error: No such file or directory", 1);
            if (gleich({"delete", "table", "inet", "ordavin"})) {
                const bool war = Nachbild.Tabelle.has_value();
                Nachbild.Tabelle.reset();
                return war ? ja : antwort("Error: No such file or directory", 1);
            }
            if (a.size() == 2 && a[0] == "-f") {
                Nachbild.Tabelle = ohneZeilenende(Dateitext(a[1]));
                return ja;
            }
        }
        if (programm == "ufw") {
            if (gleich({"status"}))
                return antwort(Nachbild.UfwAktiv ? "Status: active" : "Status: inactive", 0);
            if (gleich({"show", "added"})) {
                std::string text = "Added user rules (see 'ufw status' for running firewall):";
                for (const auto& regel : Nachbild.Ufw)
                    text += "\nufw " + regel;
                return antwort(text, 0);
            }
            if (!a.empty() && a[0] == "delete") {
                const auto regel = ufwRegel(1);
                std::erase_if(Nachbild.Ufw, [&](const auto& r) {
                    return r == regel || r.starts_with(regel + " comment ");
                });
                return ja;
            }
            if (!a.empty() && a[0] == "allow") {
                Nachbild.Ufw.insert(ufwRegel(0));
                return ja;
            }
        }
        if (programm == "firewall-cmd") {
            const std::string dazu = "--add-rich-rule=", weg = "--remove-rich-rule=";
            if (gleich({"--state"}))
                return Nachbild.FirewalldAktiv ? antwort("running", 0) : antwort("not running", 252);
            if (gleich({"--permanent", "--list-rich-rules"})) {
                std::string text;
                for (const auto& regel : Nachbild.ReicheRegeln)
                    text += (text.empty() ? "" : "\n") + regel;
                return antwort(text, 0);
            }
            if (a.size() == 2 && a[1].starts_with(dazu)) {
                Nachbild.ReicheRegeln.insert(a[1].substr(dazu.size()));
                return ja;
            }
            if (a.size() == 2 && a[1].starts_with(weg)) {
                Nachbild.ReicheRegeln.erase(a[1].substr(weg.size()));
                return ja;
            }
            if (gleich({"--reload"}))
                return ja;
        }
        return std::nullopt;
    }

    /// The recorded commands and written files as on a real machine with the standard root and port.
    std::string Wie(const std::string& text, std::int32_t port) const {
        auto ergebnis = Ersetzt(text, Orte.Ordner, "/opt/Ordavin-Datenbank");
        ergebnis = Ersetzt(ergebnis, Programm.string(), "/opt/Ordavin/1.0.0/ordavin");
        return Ersetzt(ergebnis, std::to_string(port), "27018");
    }
};

} // namespace Ordavin::Kern::Test
