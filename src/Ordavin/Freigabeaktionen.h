#pragma once

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerAuftrag.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin {

/// The polkit actions of the elevated entries: one for the set-up and its refresh, one for the removal
/// and one for the removal with the data, each with a German message that says what will happen and
/// each asking for an administrator's password every time (auth_admin). pkexec picks the action by the
/// program's path and the first argument, so that the prompt always matches the job.
class Freigabeaktionen {
public:
    Freigabeaktionen() = delete;

    /// The policy file's name in polkit's folder of actions.
    static constexpr std::string_view Datei = "de.velmora.ordavin.policy";

    /// "/usr/share/polkit-1/actions"; when "ORDAVIN_TESTORDNER" is set, its "Polkit".
    static std::filesystem::path Ordner();

    /// The first argument with which the elevation starts the program for the job; it selects the
    /// action: "--datenbankrechner" (set-up), "--datenbank-entfernen" (removal) or "--mit-daten"
    /// (removal with the data).
    static std::string ErstesArgument(const Kern::Datenbankrechner::DatenbankrechnerAuftrag& auftrag);

    /// The policy file's text for the program that pkexec starts (the installer's root-owned copy).
    static std::string Text(const std::filesystem::path& programm);

    /// Writes the policy file (mode 0644) into `ordner` when this process is root; otherwise nothing.
    /// The installer's after-install step calls it.
    static void Einrichten(const std::filesystem::path& ordner, const std::filesystem::path& programm);

    /// The elevated side: a process that pkexec started (`pkexecUid` set) runs only the job whose
    /// action the administrator confirmed, told by its own first argument.
    static bool PasstZurFreigabe(const Kern::Datenbankrechner::DatenbankrechnerAuftrag& auftrag,
                                 const std::optional<std::string>& pkexecUid,
                                 const std::optional<std::string>& erstesArgument);
    /// The same for this process: its environment and its command line as the kernel keeps it.
    static bool PasstZurFreigabe(const Kern::Datenbankrechner::DatenbankrechnerAuftrag& auftrag);

    /// The first check of a process that pkexec started (`pkexecUid` set), before it opens any file: it
    /// accepts exactly the command lines that the program's own starter builds — the set-up with the job
    /// file in the invoking user's private job folder, the removal, the removal with the data — and
    /// refuses everything else with the German text returned. None when the line is accepted or the
    /// process was not started by pkexec.
    static std::optional<std::string> ErhoehterAufrufFehler(const std::vector<std::string>& argumente,
                                                            const std::optional<std::string>& pkexecUid);

    static constexpr const char* FremderAufruf =
        "Ordavin wurde mit den Rechten eines Administrators gestartet, aber nicht so, wie Ordavin selbst es "
        "für die Einrichtung oder das Entfernen der Datenbank tut. Aus Sicherheitsgründen wird nichts "
        "ausgeführt.";

    static constexpr const char* Unpassend =
        "Dieser Auftrag passt nicht zu der Freigabe, die mit dem Kennwort des Administrators erteilt "
        "wurde. Es wird nichts geändert; bitte die Aufgabe in Ordavin noch einmal starten.";
};

} // namespace Ordavin
