#include "BekannteOrdner.h"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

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
    return "Unbekannt";
}

// $HOME decides, as for every desktop program; the password database only helps where a service or
// sudo started us without it.
std::filesystem::path PersoenlicherOrdner(const BekannteOrdner::Umgebung& umgebung) {
    if (const auto home = umgebung("HOME"); home && !home->empty())
        return *home;
    long groesse = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> puffer(groesse > 0 ? static_cast<std::size_t>(groesse) : 16384);
    passwd eintrag{};
    passwd* gefunden = nullptr;
    if (::getpwuid_r(::geteuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) == 0 && gefunden &&
        gefunden->pw_dir && *gefunden->pw_dir)
        return gefunden->pw_dir;
    throw std::runtime_error("Der persönliche Ordner des angemeldeten Benutzers ist nicht bekannt.");
}

} // namespace

std::optional<std::string> BekannteOrdner::Prozessumgebung(std::string_view name) {
    if (const char* wert = std::getenv(std::string(name).c_str()))
        return std::string(wert);
    return std::nullopt;
}

std::filesystem::path BekannteOrdner::Pfad(BekannterOrdner ordner) { return Pfad(ordner, Prozessumgebung); }

std::filesystem::path BekannteOrdner::Pfad(BekannterOrdner ordner, const Umgebung& umgebung) {
    if (const auto test = umgebung("ORDAVIN_TESTORDNER"); test && !test->empty())
        return std::filesystem::absolute(*test) / Name(ordner);
    switch (ordner) {
    case BekannterOrdner::LokaleAnwendungsdaten: {
        // A relative value is invalid by the XDG rules and is ignored.
        const auto daten = umgebung("XDG_DATA_HOME");
        if (daten && std::filesystem::path(*daten).is_absolute())
            return *daten;
        return PersoenlicherOrdner(umgebung) / ".local" / "share";
    }
    case BekannterOrdner::GemeinsameAnwendungsdaten:
        return "/var/lib";
    case BekannterOrdner::Programme:
        return "/opt";
    }
    throw std::invalid_argument("Unbekannter Ordner");
}

} // namespace Ordavin::Kern::Plattform
