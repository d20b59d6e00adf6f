#pragma once

#include "DatenbankrechnerAuftrag.h"
#include "DatenbankrechnerErgebnis.h"
#include "DatenbankrechnerLage.h"
#include "DatenbankrechnerOrte.h"
#include "DatenbankrechnerZugang.h"
#include "ISystembefehle.h"
#include "MongoPaket.h"
#include "Vorzustand.h"

#include <Ordavin.Kern/Datenbank/Verbindungsangaben.h>
#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <Ordavin.Kern/Plattform/Systemorte.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {

/// What a set-up works on and with. The defaults are this computer's; tests put temporary places, a
/// recorder of the commands and their own answers in their place, so that nothing they run changes
/// the machine.
struct Einrichtungsteile {
    DatenbankrechnerOrte Orte = DatenbankrechnerOrte::Standard();
    Plattform::Systemorte System = Plattform::Systemorte::Standard();
    /// Runs every command that changes the system. Required.
    ISystembefehle* Befehle = nullptr;
    /// Whether this process acts as root.
    std::function<bool()> IstAdministrator;
    /// The network cards of this computer, for the addresses and the firewall.
    std::function<std::vector<DatenbankrechnerLage::Netzkarte>()> Netzkarten;
    /// The user id of the server's system account; none while it does not exist. Only root and this
    /// account may own the server's socket and the port the set-up trusts.
    std::function<std::optional<std::uint32_t>()> Dienstkonto;
    /// The package whose digest the server program must match.
    MongoPaket Paket = MongoPaket::Aktuell();
    /// Under which root an installed server is looked for.
    std::filesystem::path Installationswurzel = "/";
    /// How long the run waits for the server to answer and for the test backup.
    std::chrono::milliseconds Wartegrenze = std::chrono::seconds(90);
    /// The pause before a removal that failed for a busy or locked file is tried again.
    std::chrono::milliseconds Wiederholpause = std::chrono::milliseconds(500);
    /// Removes a file or folder tree of the machine; by default `Velmora::Core::RemoveTree`.
    std::function<void(const std::filesystem::path&)> Loeschen;

    /// The parts of this computer with the given runner.
    static Einrichtungsteile FuerDiesenRechner(ISystembefehle& befehle);
};

/// The elevated work that makes this computer the practice's database machine, or refreshes it: the
/// folders, the server program, the systemd service, the two accounts on the server, the protected
/// access file, the firewall, the nightly backup and its first try. Each step is recorded by its
/// German name; a run always ends in one result. One instance serves one run.
class DatenbankrechnerEinrichtung {
public:
    explicit DatenbankrechnerEinrichtung(Einrichtungsteile teile);

    /// The job's run; failures end in a result with `Ok` false, the steps so far and the message. A failed
    /// set-up first puts back what it changed of the system's set-up (the units with their enabled and
    /// running states, the server's configuration, the firewall file, table and rules) and starts a server
    /// that ran before again; folders, programs, accounts and the access file stay for the next run.
    DatenbankrechnerErgebnis Ausfuehren(const DatenbankrechnerAuftrag& auftrag,
                                        const std::filesystem::path& programm);
    /// The set-up itself; throws on the first failing step.
    DatenbankrechnerErgebnis Einrichten(const DatenbankrechnerAuftrag& auftrag,
                                        const std::filesystem::path& programm);

    /// The removal: service, firewall rules, nightly backup and server program; with `mitDaten` also
    /// the database files, the backups and the access file. Throws on the first failing step.
    DatenbankrechnerErgebnis Entfernen(bool mitDaten);
    /// Runs the action; a failure of a busy, locked or refused file is tried again after a pause, up
    /// to 20 times. Other failures pass on at once.
    void Wiederholen(const std::function<void()>& aktion) const;

    /// Runs the action and records it under the name; without a name it runs unrecorded unless it
    /// fails ("Vorbereiten"). The failure passes on.
    void Schritt(const std::optional<std::string>& name, const std::function<void()>& aktion);
    /// Runs a command that must succeed: a non-zero exit is "<command> meldet Fehler <code>: <output>".
    void Pflicht(std::string_view programm, const std::vector<std::string>& argumente);

    /// Creates the administrator account (when `neu`) and the workstations' account on the server of
    /// the access's port on this computer, keeping an existing workstation account as it is. Speaks only
    /// through the server's own Unix socket, never to whatever listens on the TCP port.
    void BenutzerEinrichten(const DatenbankrechnerZugang& zugang, bool neu, std::stop_token stop = {});
    /// Puts a copy of the running program (and of the files of its installed version) where only root
    /// may change it, for the nightly timer; gives the copy's path.
    std::filesystem::path SicherungsprogrammKopieren(const std::filesystem::path& programm);
    /// Starts the nightly backup once and waits for its archive; throws when it fails or is not there
    /// within the wait limit.
    void SicherungAusprobieren();
    /// "Meldung der Datenbank: " and the message of the server log's last error line, looked for in
    /// the log's last 4 MiB; none without such a line.
    std::optional<std::string> LetzterProtokollfehler() const;

    const std::vector<DatenbankrechnerSchritt>& Schritte() const { return schritte_; }

    /// The access file of the places, opened with the machine key; none when it is missing or does not
    /// open.
    static std::optional<DatenbankrechnerZugang> ZugangLesen(const DatenbankrechnerOrte& orte);
    static std::optional<DatenbankrechnerZugang> ZugangLesen(const DatenbankrechnerOrte& orte,
                                                             const Plattform::Systemorte& system);
    /// The client settings for the server on this computer's loopback address; a credential of the
    /// "admin" database only with a user.
    static Datenbank::MongoUri Einstellungen(std::int32_t port, const std::optional<std::string>& benutzer,
                                             const std::optional<std::string>& kennwort);
    /// The same settings for the server's Unix socket `sockel` (a full path) instead of the TCP port.
    static Datenbank::MongoUri SockelEinstellungen(const std::string& sockel,
                                                   const std::optional<std::string>& benutzer,
                                                   const std::optional<std::string>& kennwort);
    /// 24 random bytes as Base64url without padding: 32 characters.
    static std::string Kennwort();
    /// The effective user is root.
    static bool IstAdministrator();
    /// The path itself is a symbolic link (not followed).
    static bool IstVerknuepfung(const std::filesystem::path& pfad);
    /// Whether a TCP connection to 127.0.0.1 on the port succeeds before the span is over; tries every
    /// 500 ms, at least once.
    static bool PortAntwortet(std::int32_t port, std::chrono::milliseconds spanne);
    /// Whether the server's own Unix socket for the port answers before the span is over: its folder and
    /// the socket belong to root or the server's account, and so does the process that accepts the
    /// connection (the kernel's peer credentials). Tries every 500 ms, at least once.
    bool SockelAntwortet(std::int32_t port, std::chrono::milliseconds spanne) const;
    /// Throws DatenbankrechnerFehler when a program of another account than root or the server's listens
    /// on the TCP port of an IPv4 or IPv6 address: "Der Datenbankdienst startet nicht. " and the port
    /// with that account. Returns when nothing or only the server listens there.
    void PortPruefen(std::int32_t port) const;
    /// The text after "FEHLER " in the backup log's last line when that line's time is at or after
    /// `start`; none otherwise.
    static std::optional<std::string> LetzteSicherungsmeldung(const DatenbankrechnerOrte& orte,
                                                              std::chrono::system_clock::time_point start);

    /// The message of a missing administrator right.
    static constexpr std::string_view KeinAdministrator =
        "Für diesen Schritt braucht Ordavin Administratorrechte. Bitte bei der Abfrage des Systems das "
        "Kennwort eines Administrators eingeben.";

private:
    void OrdnerAnlegen();
    std::string ProgrammUebernehmen(const DatenbankrechnerAuftrag& auftrag, std::int32_t port);
    void DienstEinrichten(std::int32_t port);
    void DienstStarten(std::int32_t port);
    void ZugangAblegen(const DatenbankrechnerZugang& zugang);
    void FirewallOeffnen(std::int32_t port);
    void PraxisnetzOeffnen(std::int32_t port);
    void KonfigurationSchreiben(std::int32_t port, bool nurSockel);
    void Wiederanlaufen(std::int32_t port, DatenbankrechnerErgebnis& ergebnis);
    void Zuruecknehmen(DatenbankrechnerErgebnis& ergebnis);
    void DateiMerken(const std::filesystem::path& datei);
    void UnitMerken(std::string_view unit);
    void DienstMerken();
    bool Erlaubt(std::uint32_t konto) const;
    /// "Port <port> hält ein Programm des Benutzers „<name>“" when the kernel's tables name a listener of
    /// another account than root or the server's on the port, on any address; none otherwise.
    std::optional<std::string> FremderAmPort(std::int32_t port) const;
    void SicherungEinplanen(const std::filesystem::path& programm);
    void DienstEntfernen();
    void FirewallSchliessen();
    void SicherungAustragen();
    std::optional<Befehlsergebnis> Versuchen(std::string_view programm,
                                             const std::vector<std::string>& argumente);

    Plattform::Datenschutz Rechnerschutz() const;
    std::vector<std::string> Praxisnetze() const;

    Einrichtungsteile teile_;
    std::vector<DatenbankrechnerSchritt> schritte_;
    /// What this run changed of the system's set-up, as it stood before; a failure puts it back.
    Vorzustand vorher_;
    /// The port of the run and whether its service existed before it.
    std::int32_t port_ = 0;
    bool dienstDa_ = false;
};

} // namespace Ordavin::Kern::Datenbankrechner
