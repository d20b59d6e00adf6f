#pragma once

#include "DatenbankrechnerOrte.h"

#include <Ordavin.Kern/Datenbank/BsonDokument.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Plattform/Systemorte.h>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Datenbankrechner {

/// What one nightly run works on. The defaults are this computer's; tests put a temporary root, their
/// own machine key and a shorter wait for the server in their place.
struct Nachtlaufteile {
    DatenbankrechnerOrte Orte = DatenbankrechnerOrte::Standard();
    Plattform::Systemorte System = Plattform::Systemorte::Standard();
    /// How long the client waits for the server before it gives up.
    std::chrono::milliseconds Wartezeit = std::chrono::seconds(10);
};

/// The run that the timer starts every night as root: an archive of the practice database into the
/// backup folder, the newest 14 kept, a new server log, the state for every workstation, and one line
/// in "protokoll.txt".
class NaechtlicheSicherung {
public:
    /// Sends the log rotation command to a database; throws the client's failure.
    using Senden = std::function<void(std::string_view datenbank, const Datenbank::BsonDokument& befehl)>;

    /// The run; 0 when it succeeded, else 1.
    static int Ausfuehren(const DatenbankrechnerOrte& orte, std::string_view version);
    static int Ausfuehren(const Nachtlaufteile& teile, std::string_view version);

    /// Stores the state of this run in the practice database.
    static void Stand(const Datenbank::MongoDatenbank& datenbank, std::chrono::system_clock::time_point start,
                      bool ok, const std::optional<std::string>& datei,
                      const std::optional<std::string>& meldung, std::int64_t dokumente);
    /// Lets the server start a new log, then deletes its logs older than 60 days. A refusal of the
    /// server, a lost connection or a file that cannot be deleted ends it silently; a time-out passes on.
    static void ProtokollDrehen(const Datenbank::MongoVerbindung& client, const DatenbankrechnerOrte& orte);
    static void ProtokollDrehen(const Senden& senden, const DatenbankrechnerOrte& orte);
    /// Appends "yyyy-MM-dd HH:mm:ss <text>" and CR LF to the backup log; a failing write is ignored.
    static void Protokoll(const DatenbankrechnerOrte& orte, std::string_view text);

    /// The log text of a successful run.
    static std::string Erfolgstext(std::string_view datei, std::int64_t dokumente, std::size_t sammlungen,
                                   std::uintmax_t groesse, std::size_t geloescht);
    /// Whether the failure, or one nested in it, is the client giving up waiting for the server.
    static bool IstZeitueberschreitung(const std::exception& fehler);

    /// The log's line when the access file is missing or does not open.
    static constexpr std::string_view OhneZugang =
        "FEHLER Der Zugang zur Datenbank fehlt oder ist nicht lesbar (zugang.dat). Die Sicherung läuft nur "
        "als root.";
};

} // namespace Ordavin::Kern::Datenbankrechner
