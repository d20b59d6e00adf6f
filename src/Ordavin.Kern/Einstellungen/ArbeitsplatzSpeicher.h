#pragma once

#include "ArbeitsplatzEinstellungen.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace Ordavin::Kern::Einstellungen {

/// Finds the workstation folder, takes the settings of the older folder over once, loads
/// "arbeitsplatz.json" tolerantly and saves it through a temporary file. No locks: of two processes
/// that save, the later one wins, and a reader never sees half a file.
class ArbeitsplatzSpeicher {
public:
    ArbeitsplatzSpeicher() = delete;

    static constexpr std::string_view Dateiname = "arbeitsplatz.json";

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

    /// Writes the settings whole to `datei`, by default to the settings file in `Ordner`, creating its
    /// folder: first to the name with ".neu" appended, then moved over the file. The file is readable
    /// by its owner only, as it carries the protected password and practice key. Every failure reaches
    /// the caller.
    static void Speichern(const ArbeitsplatzEinstellungen& einstellungen,
                          const std::optional<std::filesystem::path>& datei = std::nullopt);

    /// Takes the settings file and the library folder "Bibliothek" over from `alt` into `neu`, unless
    /// `neu` has a settings file already. The old settings file stays; the library folder moves, unless
    /// `neu` has one. A failure ends the take-over silently; what was done stays done.
    static void Umziehen(const std::filesystem::path& alt, const std::filesystem::path& neu);
};

} // namespace Ordavin::Kern::Einstellungen
