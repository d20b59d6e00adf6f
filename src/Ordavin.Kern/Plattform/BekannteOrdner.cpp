/*
 * Maps a known folder to a path, asking the environment reader first for the test folder and only
 * then for the user's data folder. The two-argument Pfad does the work; the other supplies the
 * process environment.
 */
#include "BekannteOrdner.h"

#include <Velmora.Core/UserFolders.h>
#include <stdexcept>

namespace Ordavin::Kern::Plattform {
namespace {

std::string_view Name(BekannterOrdner ordner) {
    switch (ordner) {
    case BekannterOrdner::LokaleAnwendungsdaten:
        return "LokaleAnwendungsdaten";
    case BekannterOrdner::GemeinsameAnwendungsdaten:
        return "GemeinsameAnwendungsdaten";
    case BekannterOrdner::Programme:
        return "Programme";
    }
    // Reached only by a number outside the enum; with a test folder set, Pfad then yields a
    // subfolder of this name instead of throwing.
    return "Unbekannt";
}

} // namespace

std::optional<std::string> BekannteOrdner::Prozessumgebung(std::string_view name) {
    return Velmora::Core::ProcessEnvironment(name);
}

std::filesystem::path BekannteOrdner::Pfad(BekannterOrdner ordner) {
    return Pfad(ordner, Prozessumgebung);
}

std::filesystem::path BekannteOrdner::Pfad(BekannterOrdner ordner, const Umgebung& umgebung) {
    // An empty value counts as unset. With "/tmp/t" set, Programme becomes "/tmp/t/Programme".
    if (const auto test = umgebung("ORDAVIN_TESTORDNER"); test && !test->empty())
        return std::filesystem::absolute(*test) / Name(ordner);
    switch (ordner) {
    case BekannterOrdner::LokaleAnwendungsdaten:
        if (auto daten = Velmora::Core::UserDataFolder(umgebung))
            return *daten;
        throw std::runtime_error("Der persönliche Ordner des angemeldeten Benutzers ist nicht bekannt.");
    case BekannterOrdner::GemeinsameAnwendungsdaten:
        return "/var/lib";
    case BekannterOrdner::Programme:
        return "/opt";
    }
    throw std::invalid_argument("Unbekannter Ordner");
}

} // namespace Ordavin::Kern::Plattform
