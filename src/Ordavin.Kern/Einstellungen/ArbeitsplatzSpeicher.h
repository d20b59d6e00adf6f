#pragma once

#include "ArbeitsplatzEinstellungen.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace Ordavin::Kern::Einstellungen {

/// Which version of a settings file someone has seen. Every save writes a new file and moves it into
/// place, so a file saved since then differs in its identity or its times.
struct Dateistand {
    std::uint64_t Geraet = 0;
    std::uint64_t Knoten = 0;
    std::int64_t Groesse = 0;
    std::int64_t GeaendertNs = 0;
    std::int64_t StatusNs = 0;

    bool operator==(const Dateistand&) const = default;
};

/// Finds the workstation folder, takes the settings of the older folder over once, loads
/// "arbeitsplatz.json" tolerantly and saves it through a temporary file. A reader never sees half a
/// file. Every process of the workstation (each GDT call is one) changes the file through `Aendern`,
/// one after the other, so that none drops what another wrote meanwhile.
class ArbeitsplatzSpeicher {
public:
    ArbeitsplatzSpeicher() = delete;

    static constexpr std::string_view Dateiname = "arbeitsplatz.json";
    /// Appended to the settings file's name for the lock file of `Aendern` beside it.
    static constexpr std::string_view Sperrendung = ".sperre";

    /// The settings as a file holds them, with the version of the file that was read.
    struct Gelesen {
        /// None when there is no file, or a broken one (set aside as `Laden` does).
        std::optional<ArbeitsplatzEinstellungen> Einstellungen;
        /// None when there was no file.
        std::optional<Dateistand> Stand;
    };

    /// With "ORDAVIN_TESTORDNER" set to a non-empty value, that folder made a full path (read anew at
    /// every call; nothing is taken over). Otherwise "Velmora/Ordavin" in the user's local application
    /// data, determined once per process; before it is first handed out, the settings of the older
    /// folder "Ordavin" there are taken over. Concurrent first callers wait for that one result.
    static std::filesystem::path Ordner();

    /// The settings of `datei`, by default of the settings file in `Ordner`. No file gives the
    /// defaults and writes nothing; a file holding null gives the defaults and stays. A file that is no
    /// JSON of the settings' form is moved aside to its own name with ".defekt-yyyyMMdd-HHmmss" (local
    /// time) appended, so it is kept and never read again, and the defaults are returned. A file that
    /// cannot be read throws std::filesystem::filesystem_error.
    static ArbeitsplatzEinstellungen Laden(const std::optional<std::filesystem::path>& datei = std::nullopt);

    /// As `Laden`, but telling a missing or broken file from one that holds the defaults, and giving
    /// the version of the file read (taken before reading, so that a file replaced meanwhile counts as
    /// unseen and is read again by whoever compares).
    static Gelesen Lesen(const std::optional<std::filesystem::path>& datei = std::nullopt);

    /// The version of the file as it is now; none when there is none. Throws
    /// std::filesystem::filesystem_error when it cannot be looked at.
    static std::optional<Dateistand> Stand(const std::optional<std::filesystem::path>& datei = std::nullopt);

    /// One change of the file, exclusive across processes through the lock file beside it: reads the
    /// file as it is now (as `Lesen`; none also when it cannot be read, so that the change replaces it),
    /// lets `aenderung` make the settings to keep from that, writes them as `Speichern` does unless they
    /// are the file's already, and returns them with the version of the file. Every failure but the
    /// reading reaches the caller, and then the file is as it was.
    static Gelesen
    Aendern(const std::function<ArbeitsplatzEinstellungen(const std::optional<ArbeitsplatzEinstellungen>&)>&
                aenderung,
            const std::optional<std::filesystem::path>& datei = std::nullopt);

    /// Writes the settings whole to `datei`, by default to the settings file in `Ordner`, creating its
    /// folder, whatever another process wrote meanwhile (the program's own writers use `Aendern`): first to
    /// the name with ".neu" appended, then moved over the file. The file is readable by its owner only, as it
    /// carries the protected password and practice key. Every failure reaches the caller.
    static void Speichern(const ArbeitsplatzEinstellungen& einstellungen,
                          const std::optional<std::filesystem::path>& datei = std::nullopt);

    /// Takes the settings file and the library folder "Bibliothek" over from `alt` into `neu`, unless
    /// `neu` has a settings file already. The old settings file stays; the library folder moves, unless
    /// `neu` has one. A failure ends the take-over silently; what was done stays done.
    static void Umziehen(const std::filesystem::path& alt, const std::filesystem::path& neu);
};

} // namespace Ordavin::Kern::Einstellungen
