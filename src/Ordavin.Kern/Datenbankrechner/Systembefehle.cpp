/*
 * Turns a command name into a program file, runs it with a fixed environment under the time limit,
 * and folds the outcome into one text and an exit code. Programmdatei decides the file before
 * anything is started. A program that is not found or does not start throws, but a non-zero exit
 * code or a run cut off at the limit comes back as an ordinary result, so callers have to look at
 * Exitcode.
 */
#include "Systembefehle.h"

#include "DatenbankrechnerFehler.h"

#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <Velmora.Core/Text.h>
#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Datenbankrechner {
std::optional<std::filesystem::path> Systembefehle::Programmdatei(std::string_view programm) {
    // A path is returned unchecked, so a missing file does not show here.
    if (programm.find('/') != std::string_view::npos)
        return std::filesystem::path(programm);
    for (const auto* ordner : {"/usr/sbin/", "/usr/bin/"}) {
        const std::filesystem::path datei = std::string(ordner) + std::string(programm);
        if (::access(datei.c_str(), X_OK) == 0)
            return datei;
    }
    return std::nullopt;
}

Befehlsergebnis Systembefehle::Ausfuehren(std::string_view programm,
                                          const std::vector<std::string>& argumente) {
    const auto datei = Programmdatei(programm);
    // ENOENT keeps "not installed" apart from a failed start, which throws DatenbankrechnerFehler
    // below.
    if (!datei)
        throw std::system_error(ENOENT, std::generic_category(), std::string(programm));
    // The commands answer in their plain form and find their helpers only in the system's folders.
    static const std::vector<std::string> umgebung = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C.UTF-8"};
    Plattform::ProzessAusgaben lauf;
    try {
        lauf = Plattform::ProzessLaeufer().AusfuehrenGetrennt(*datei, argumente, grenze_, umgebung);
    } catch (const Plattform::ProzessNichtGestartet&) {
        throw DatenbankrechnerFehler(std::string(programm) + " ließ sich nicht starten.",
                                     std::current_exception());
    }
    Befehlsergebnis ergebnis;
    if (lauf.Abgebrochen) {
        ergebnis.Ausgabe = Velmora::Core::Text::ToValidUtf8(lauf.Ausgabe) + "(abgebrochen nach 2 Minuten)";
        ergebnis.Exitcode = -1;
        return ergebnis;
    }
    // All standard output precedes all error output, whatever order the command wrote them in,
    // with no separator added.
    ergebnis.Ausgabe =
        std::string(Velmora::Core::Text::Trim(Velmora::Core::Text::ToValidUtf8(lauf.Ausgabe) +
                                              Velmora::Core::Text::ToValidUtf8(lauf.Fehlerausgabe)));
    ergebnis.Exitcode = lauf.Exitcode;
    return ergebnis;
}

} // namespace Ordavin::Kern::Datenbankrechner
