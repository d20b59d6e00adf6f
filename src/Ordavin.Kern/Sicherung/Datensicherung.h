#pragma once

#include "SicherungsInhalt.h"
#include "Sicherungsstand.h"

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <bson/bson.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Sicherung {

/// A readable stream: fills up to `laenge` bytes at `ziel` and says how many; 0 at its end.
using Lesequelle = std::function<std::size_t(std::uint8_t* ziel, std::size_t laenge)>;

/// The documents of a collection entry, read one at a time: never more than one document (at most
/// 16 MiB) is held.
class Dokumentfolge {
public:
    explicit Dokumentfolge(Lesequelle quelle) : quelle_(std::move(quelle)) {}

    /// The next document, valid until the next call; none at the end of the entry. Throws
    /// SicherungsFehler for a damaged entry.
    const bson_t* Naechstes();

private:
    std::size_t Lesen(std::uint8_t* ziel, std::size_t laenge);

    Lesequelle quelle_;
    std::vector<std::uint8_t> puffer_;
    bson_t dokument_{};
};

/// Backup archives: one ZIP file holding every collection of a database as raw BSON, and the
/// manifest "sicherung.json". Keeps no state.
class Datensicherung {
public:
    /// Longest manifest read; a bigger one is no manifest this program wrote.
    static constexpr std::uint64_t ManifestHoechstens = 1024 * 1024;

    /// Writes every collection of the database to `ziel` (through a part file of its own beside it,
    /// the name of `ziel`, a random part and ".teil") and returns the manifest read back from the
    /// finished file.
    static SicherungsInhalt Sichern(const Datenbank::MongoDatenbank& datenbank,
                                    const std::filesystem::path& ziel,
                                    const std::optional<std::string>& version,
                                    const std::optional<std::string>& rechner, std::stop_token stop);

    /// The checked manifest of a backup file.
    static SicherungsInhalt Lesen(const std::filesystem::path& datei);

    /// Replaces every collection of the database with the archive's, after checking the whole archive: all
    /// or nothing, one restore at a time for all workstations. Throws SicherungsFehler while another runs;
    /// finishes or undoes first one whose program died.
    static SicherungsInhalt Zurueckspielen(const Datenbank::MongoDatenbank& datenbank,
                                           const std::filesystem::path& datei,
                                           const std::function<void(int)>& fortschritt, std::stop_token stop);

    /// Finishes or undoes a restore whose program died halfway, and says in German what was done; none when
    /// no restore was left behind. Throws SicherungsFehler while another restore runs.
    static std::optional<std::string>
    UnterbrochenesZurueckspielenBeenden(const Datenbank::MongoDatenbank& datenbank, std::stop_token stop);

    /// Deletes all but the `behalten` newest "<praefix>-*.zip" files of the folder; returns their names.
    static std::vector<std::string> Aufraeumen(const std::filesystem::path& ordner, std::size_t behalten,
                                               std::string_view praefix);

    /// True when a collection of this name may be restored.
    static bool GueltigerName(std::string_view name);

    /// The documents of a collection entry.
    static Dokumentfolge Dokumente(Lesequelle quelle) { return Dokumentfolge(std::move(quelle)); }

    /// Stores the state of the last nightly backup.
    static void StandSchreiben(const Datenbank::MongoDatenbank& datenbank, const Sicherungsstand& stand,
                               std::stop_token stop);
    /// The state of the last nightly backup, or none when no run stored one.
    static std::optional<Sicherungsstand> StandLesen(const Datenbank::MongoDatenbank& datenbank,
                                                     std::stop_token stop);
};

} // namespace Ordavin::Kern::Sicherung
