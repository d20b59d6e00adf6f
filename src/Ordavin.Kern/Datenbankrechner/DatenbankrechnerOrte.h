#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {

/// The two units of the nightly backup.
struct Sicherungsunits {
    /// "ordavin-sicherung.timer".
    std::string Timer;
    /// "ordavin-sicherung.service".
    std::string Dienst;

    bool operator==(const Sicherungsunits&) const = default;
};

/// The database machine's folders and files under one root, and the texts the set-up hands to the
/// system: the server's "mongod.cfg", the service unit, the backup's timer and service, and the
/// firewall ruleset. Every part of the program takes these paths and names from here. Nothing here
/// touches the file system.
struct DatenbankrechnerOrte {
    /// The root folder.
    std::string Ordner;

    bool operator==(const DatenbankrechnerOrte&) const = default;

    /// The service of the server, its system account (user and group), and the backup's units.
    static constexpr std::string_view Dienstname = "ordavin-datenbank.service";
    static constexpr std::string_view Konto = "ordavin-datenbank";
    static constexpr std::string_view Sicherungstimer = "ordavin-sicherung.timer";
    static constexpr std::string_view Sicherungsdienst = "ordavin-sicherung.service";
    /// The nftables table ("inet ordavin") that holds the server's firewall rule.
    static constexpr std::string_view Firewalltabelle = "ordavin";
    /// How many backups the nightly run keeps.
    static constexpr int BehalteneSicherungen = 14;

    /// "Ordavin-Datenbank" in the folder of installed programs; made once per process.
    static const DatenbankrechnerOrte& Standard();

    std::string Programmordner() const;
    std::string Mongod() const;
    std::string Sicherungsprogrammordner() const;
    /// The copy of this program that the nightly timer starts.
    std::string Sicherungsprogramm() const;
    std::string Konfiguration() const;
    std::string Daten() const;
    std::string Protokoll() const;
    std::string Sicherungen() const;
    std::string Sicherungsprotokoll() const;
    std::string Zugangsdatei() const;
    /// The firewall ruleset that the service loads before the server starts.
    std::string Firewalldatei() const;
    /// The folder of the server's Unix socket: only root and the server's account may enter it, so that
    /// whatever answers there is the server itself.
    std::string Sockelordner() const;
    /// The server's Unix socket for the port, as the server names it in `Sockelordner`.
    std::string Sockel(std::int32_t port) const;

    /// The text of "mongod.cfg" for the port, CR LF line ends: the server listens on its Unix socket and
    /// on the port of every IPv4 and IPv6 address. `nurSockel`: it listens only on its Unix sockets and
    /// opens no TCP port, for the time in which the set-up makes the accounts.
    std::string KonfigurationText(std::int32_t port, bool nurSockel = false) const;
    /// The server's command line as the service unit's ExecStart value.
    std::string Dienstbefehl() const;
    /// The text of "ordavin-datenbank.service".
    std::string DienstUnit() const;
    /// The timer and the service that start `programm` with "--sicherung" every night.
    static Sicherungsunits SicherungsUnits(std::string_view programm);
    /// The nftables ruleset that admits the port only from the loopback interface and the subnets
    /// ("a.b.c.d/n"); with no subnet the private IPv4 ranges stand in. Throws std::invalid_argument
    /// for a port outside 1–65535 or a subnet of another form.
    static std::string FirewallRegeln(std::int32_t port, const std::vector<std::string>& subnetze);
    /// The networks the server is open to: the subnets, or with none the private IPv4 ranges, never
    /// every network.
    static std::vector<std::string> Praxisnetze(const std::vector<std::string>& subnetze);

    /// The text as a YAML single-quoted scalar.
    static std::string Yaml(std::string_view text);
    /// The text as one double-quoted word of a unit's command line, with nothing left for systemd
    /// to expand.
    static std::string UnitWort(std::string_view text);
};

} // namespace Ordavin::Kern::Datenbankrechner
