#include "DatenbankrechnerOrte.h"

#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <arpa/inet.h>
#include <charconv>
#include <stdexcept>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

std::string Verbinden(std::string_view links, std::string_view rechts) {
    if (links.empty())
        return std::string(rechts);
    std::string pfad(links);
    if (pfad.back() != '/')
        pfad += '/';
    pfad += rechts;
    return pfad;
}

std::string Sicherungsbeschreibung() {
    return "Sichert jede Nacht die Datenbank von Ordavin. Die letzten " +
           std::to_string(DatenbankrechnerOrte::BehalteneSicherungen) + " Sicherungen bleiben liegen.";
}

// Only a plain IPv4 network in CIDR form may stand in the ruleset, so that no text of elsewhere can
// add a rule of its own.
bool IstIpv4Netz(std::string_view netz) {
    const auto strich = netz.find('/');
    if (strich == std::string_view::npos)
        return false;
    const std::string adresse(netz.substr(0, strich));
    in_addr ergebnis{};
    if (::inet_pton(AF_INET, adresse.c_str(), &ergebnis) != 1)
        return false;
    const auto praefix = netz.substr(strich + 1);
    int laenge = -1;
    const auto [ende, fehler] = std::from_chars(praefix.data(), praefix.data() + praefix.size(), laenge);
    return fehler == std::errc{} && ende == praefix.data() + praefix.size() && !praefix.empty() &&
           laenge >= 0 && laenge <= 32;
}

} // namespace

const DatenbankrechnerOrte& DatenbankrechnerOrte::Standard() {
    static const DatenbankrechnerOrte standard{
        Verbinden(Plattform::BekannteOrdner::Pfad(Plattform::BekannterOrdner::Programme).string(),
                  "Ordavin-Datenbank")};
    return standard;
}

std::string DatenbankrechnerOrte::Programmordner() const {
    return Verbinden(Ordner, "Programm");
}
std::string DatenbankrechnerOrte::Mongod() const {
    return Verbinden(Programmordner(), "mongod");
}
std::string DatenbankrechnerOrte::Sicherungsprogrammordner() const {
    return Verbinden(Programmordner(), "Sicherung");
}
std::string DatenbankrechnerOrte::Sicherungsprogramm() const {
    return Verbinden(Sicherungsprogrammordner(), "ordavin-sicherung");
}
std::string DatenbankrechnerOrte::Konfiguration() const {
    return Verbinden(Ordner, "mongod.cfg");
}
std::string DatenbankrechnerOrte::Daten() const {
    return Verbinden(Ordner, "Daten");
}
std::string DatenbankrechnerOrte::Protokoll() const {
    return Verbinden(Ordner, "Protokoll");
}
std::string DatenbankrechnerOrte::Sicherungen() const {
    return Verbinden(Ordner, "Sicherung");
}
std::string DatenbankrechnerOrte::Sicherungsprotokoll() const {
    return Verbinden(Sicherungen(), "protokoll.txt");
}
std::string DatenbankrechnerOrte::Zugangsdatei() const {
    return Verbinden(Ordner, "zugang.dat");
}
std::string DatenbankrechnerOrte::Firewalldatei() const {
    return Verbinden(Ordner, "firewall.nft");
}

std::string DatenbankrechnerOrte::Sockelordner() const {
    return Verbinden(Ordner, "Sockel");
}
std::string DatenbankrechnerOrte::Sockel(std::int32_t port) const {
    return Verbinden(Sockelordner(), "mongodb-" + std::to_string(port) + ".sock");
}

std::string DatenbankrechnerOrte::Yaml(std::string_view text) {
    std::string ergebnis = "'";
    for (const char c : text) {
        if (c == '\'')
            ergebnis += '\'';
        ergebnis += c;
    }
    ergebnis += '\'';
    return ergebnis;
}

std::string DatenbankrechnerOrte::UnitWort(std::string_view text) {
    std::string wort = "\"";
    for (const char c : text) {
        // A line end would end the setting and let the rest of the path stand as a setting of its own.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw std::invalid_argument("Ein Pfad mit Steuerzeichen kann in keiner Unit-Datei stehen.");
        if (c == '\\' || c == '"')
            wort += '\\';
        else if (c == '%' || c == '$')
            wort += c;
        wort += c;
    }
    wort += '"';
    return wort;
}

std::string DatenbankrechnerOrte::KonfigurationText(std::int32_t port, bool nurSockel) const {
    // The keys of "processManagement.windowsService" are left out: they belong to the Windows build of
    // the server alone, and here systemd runs it as a service. Every run of the set-up speaks to the
    // server through its Unix socket in a folder of its own; while the accounts are made, a socket path
    // is the only listening address, so that no other program of this computer reaches the server
    // before its first account exists. With its TCP port open, the server takes the port on every IPv4
    // and every IPv6 address ("ipv6" adds "::" to "0.0.0.0"): no other account can then sit on ::1 with
    // the same port and receive what a client of "localhost" sends, and when one already sits there, the
    // server does not start.
    const auto netz =
        nurSockel
            ? std::vector<std::string>{"  bindIp: " + Yaml(Verbinden(Sockelordner(), "einrichtung.sock"))}
            : std::vector<std::string>{"  bindIpAll: true", "  ipv6: true"};
    const std::vector<std::string> anfang = {
        "# Ordavin Datenbank - angelegt vom Assistenten \"Diesen Rechner zur Datenbank machen\".",
        "# Bitte nicht von Hand aendern: Ein neuer Lauf des Assistenten schreibt sie neu.",
        "systemLog:",
        "  destination: file",
        "  path: " + Yaml(Verbinden(Protokoll(), "mongod.log")),
        "  logAppend: true",
        "  logRotate: rename",
        "storage:",
        "  dbPath: " + Yaml(Daten()),
        "net:",
        "  port: " + std::to_string(port),
    };
    const std::vector<std::string> ende = {
        "  unixDomainSocket:",       "    enabled: true", "    pathPrefix: " + Yaml(Sockelordner()),
        "    filePermissions: 0700", "security:",         "  authorization: enabled",
    };
    std::string text;
    for (const auto* teil : {&anfang, &netz, &ende})
        for (const auto& zeile : *teil)
            text += zeile + "\r\n";
    return text;
}

std::string DatenbankrechnerOrte::Dienstbefehl() const {
    return UnitWort(Mongod()) + " --config " + UnitWort(Konfiguration());
}

std::string DatenbankrechnerOrte::DienstUnit() const {
    const std::string konto(Konto);
    const std::string tabelle(Firewalltabelle);
    // "+" runs the firewall commands with full rights although the server runs under its own account.
    // Loading the rules has no "-": when the firewall cannot be set, the server does not start at all
    // rather than stand open to every network. Taking them away at the stop may fail harmlessly.
    return "[Unit]\n"
           "Description=Ordavin Datenbank\n"
           "# Datenbank von Ordavin (MongoDB) für alle Arbeitsplätze der Praxis.\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "StartLimitIntervalSec=1d\n"
           "StartLimitBurst=3\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "User=" +
           konto + "\nGroup=" + konto + "\nExecStartPre=+/usr/sbin/nft -f " + UnitWort(Firewalldatei()) +
           "\nExecStart=" + Dienstbefehl() + "\nExecStopPost=-+/usr/sbin/nft delete table inet " + tabelle +
           "\n"
           "Restart=on-failure\n"
           "RestartSec=60\n"
           "LimitNOFILE=64000\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

Sicherungsunits DatenbankrechnerOrte::SicherungsUnits(std::string_view programm) {
    Sicherungsunits units;
    units.Timer = "[Unit]\n"
                  "Description=" +
                  Sicherungsbeschreibung() +
                  "\n"
                  "\n"
                  "[Timer]\n"
                  "OnCalendar=*-*-* 02:30:00\n"
                  "Persistent=true\n"
                  "\n"
                  "[Install]\n"
                  "WantedBy=timers.target\n";
    units.Dienst = "[Unit]\n"
                   "Description=" +
                   Sicherungsbeschreibung() +
                   "\n"
                   "\n"
                   "[Service]\n"
                   "Type=oneshot\n"
                   "ExecStart=" +
                   UnitWort(programm) +
                   " --sicherung\n"
                   "TimeoutStartSec=2h\n"
                   "Nice=10\n";
    return units;
}

std::vector<std::string> DatenbankrechnerOrte::Praxisnetze(const std::vector<std::string>& subnetze) {
    if (!subnetze.empty())
        return subnetze;
    return {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"};
}

std::string DatenbankrechnerOrte::FirewallRegeln(std::int32_t port,
                                                 const std::vector<std::string>& subnetze) {
    if (port < 1 || port > 65535)
        throw std::invalid_argument("Ungültiger Port für die Firewall: " + std::to_string(port));
    const auto netze = Praxisnetze(subnetze);
    for (const auto& netz : netze)
        if (!IstIpv4Netz(netz))
            throw std::invalid_argument("Ungültiges Netz für die Firewall: " + netz);

    const std::string tabelle = "inet " + std::string(Firewalltabelle);
    const std::string ziel = "tcp dport " + std::to_string(port);
    // Declaring and deleting the table first makes loading the file replace an older rule in one step.
    std::string text = "# Ordavin Datenbank: der Server ist nur aus dem Praxisnetz erreichbar.\n"
                       "table " +
                       tabelle + "\ndelete table " + tabelle + "\ntable " + tabelle +
                       " {\n"
                       "\tchain eingang {\n"
                       "\t\ttype filter hook input priority filter; policy accept;\n"
                       "\t\tiifname \"lo\" " +
                       ziel + " accept\n";
    for (const auto& netz : netze)
        text += "\t\tip saddr " + netz + " " + ziel + " accept\n";
    text += "\t\t" + ziel +
            " drop\n"
            "\t}\n"
            "}\n";
    return text;
}

} // namespace Ordavin::Kern::Datenbankrechner
