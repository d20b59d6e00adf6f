#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {

/// A file of the machine's set-up as it stood before the set-up changed it: its bytes with mode and
/// owner, the target of a link in its place, or nothing. A failed set-up puts exactly that back.
struct Dateistand {
    enum class Dateiart {
        Fehlt,
        Datei,
        Verweis,
        /// A folder, a pipe or the like: nothing the set-up writes, so it is never put back.
        Anderes,
    };

    Dateiart Art = Dateiart::Fehlt;
    /// The bytes of a file, the target of a link.
    std::string Inhalt;
    unsigned Modus = 0;
    uid_t Besitzer = 0;
    gid_t Gruppe = 0;

    bool operator==(const Dateistand&) const = default;

    /// What stands at `pfad` now, read through one descriptor opened without following a link; a file
    /// larger than 1 MiB is none the set-up wrote and throws, like every failure to read it.
    static Dateistand Lesen(const std::filesystem::path& pfad);
    /// Puts it back at `pfad`: a file through a new temporary file that has its mode and owner before it
    /// takes the name, a link anew, and for nothing removes the file or link that stands there now (never
    /// a folder). `Anderes` leaves the place alone. Throws std::system_error.
    void Zurueckstellen(const std::filesystem::path& pfad) const;
};

/// Whether a unit was enabled and running before the set-up; false for both when it had no file.
struct Unitstand {
    bool Aktiviert = false;
    bool Aktiv = false;

    bool operator==(const Unitstand&) const = default;
};

/// What one run of the set-up changed of the system's set-up, each as it stood before the run's first
/// change of it, so that a failed run leaves the machine as it found it.
struct Vorzustand {
    /// The files by their full path.
    std::map<std::string, Dateistand> Dateien;
    /// The units by name.
    std::map<std::string, Unitstand> Units;
    /// The units the run started and those it enabled.
    std::set<std::string> Gestartet;
    std::set<std::string> Aktiviert;
    /// The listing of the server's nftables table, once the run is about to change it; none inside:
    /// there was no table.
    std::optional<std::optional<std::string>> Tabelle;
    /// The commands (program and arguments) that undo the run's changes of ufw and firewalld, in the
    /// order of the changes.
    std::vector<std::vector<std::string>> Firewallbefehle;

    /// The run changed nothing of the above yet.
    bool Leer() const {
        return Dateien.empty() && Units.empty() && Gestartet.empty() && Aktiviert.empty() && !Tabelle &&
               Firewallbefehle.empty();
    }
};

} // namespace Ordavin::Kern::Datenbankrechner
