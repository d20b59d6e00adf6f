/*
 * Adapts the general self-update library to this program. Optionen() assembles the feed address,
 * data folder and keys, while Protokoll() formats a line through Protokollzeile(), prints it and
 * passes it to ProtokollAnhaengen(), which rotates and appends under a lock shared by the whole
 * process. AndereLaufen() and OrdnerFreigeben() come in pairs: the short form gathers the real
 * process, folder and runner and hands them to the longer form, which works on its arguments
 * alone. Failures in these two end as log lines instead of reaching the caller.
 */
#include "OrdavinSelbstupdate.h"

#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <Velmora.Selbstupdate/Ausnahmetext.h>
#include <Velmora.Selbstupdate/Paket/Installation.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <Velmora.Selbstupdate/UpdateSchluessel.h>
#include <Velmora.Selbstupdate/Zeittext.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#ifndef ORDAVIN_UPDATE_DIENST
#error "ORDAVIN_UPDATE_DIENST must be set by the build"
#endif

namespace Ordavin::Kern::Update {
namespace {

namespace fs = std::filesystem;
using Velmora::Selbstupdate::ProtokollEbene;

constexpr std::string_view Setfacl = "/usr/bin/setfacl";

std::mutex& Protokollsperre() {
    static std::mutex sperre;
    return sperre;
}

// Repeats write() until the whole text is out, since a call may take only part of it. An
// interrupted call is repeated; any other error drops the rest silently.
void SchreibeGanz(int fd, std::string_view text) {
    while (!text.empty()) {
        const auto n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// HOME wins over the password database, which is asked for the effective user. An empty result
// means the folder is unknown, and OrdnerFreigeben() then skips its profile check.
fs::path Profilordner() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> puffer(16384);
    passwd eintrag{};
    passwd* gefunden = nullptr;
    if (::getpwuid_r(::geteuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) == 0 && gefunden &&
        gefunden->pw_dir)
        return gefunden->pw_dir;
    return {};
}

// Whether `pfad` lies in `ordner` or is it, compared by whole path components.
bool LiegtIn(const fs::path& pfad, const fs::path& ordner) {
    // Comparing components keeps "/home/anna" from matching "/home/annabel/app": "anna" and
    // "annabel" differ, although one string is a prefix of the other. "/home/anna/app" uses up all
    // components of the folder and counts as inside.
    const auto p = pfad.lexically_normal();
    const auto o = ordner.lexically_normal();
    auto [ende, ignoriert] = std::mismatch(o.begin(), o.end(), p.begin(), p.end());
    // A trailing slash leaves an empty last component in the folder.
    return ende == o.end() || (std::next(ende) == o.end() && ende->empty());
}

// An empty path is blank too, because all_of is true for an empty range.
bool Leer(const fs::path& pfad) {
    const auto text = pfad.string();
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string EigenerName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    if (!comm && name.empty())
        throw std::runtime_error("Der eigene Prozessname ist nicht lesbar.");
    return name;
}

} // namespace

// A relative value is resolved against the current directory at each call, so changing that
// directory changes the result.
std::optional<fs::path> OrdavinSelbstupdate::Testordner() {
    const char* wert = std::getenv("ORDAVIN_TESTORDNER");
    if (!wert || !*wert)
        return std::nullopt;
    return fs::absolute(wert);
}

Velmora::Selbstupdate::UpdateOptionen OrdavinSelbstupdate::Optionen() {
    std::string dienst = ORDAVIN_UPDATE_DIENST;
    // The slash is added only when missing, so a base of "x" or "x/" gives "x/ordavin/linux-x64/"
    // either way.
    if (!dienst.ends_with('/'))
        dienst += '/';
    Velmora::Selbstupdate::UpdateOptionen optionen;
    optionen.PackId = "Ordavin";
    optionen.Produktname = "Ordavin";
    optionen.FeedBasis = dienst + "ordavin/" + std::string(Kanal) + "/";
    optionen.Datenordner = (Einstellungen::ArbeitsplatzSpeicher::Ordner() / Ordnername).string();
    optionen.Schluessel = Velmora::Selbstupdate::UpdateSchluessel::Liste();
    return optionen;
}

// Returns the line without a line end; Protokoll() adds LF for standard error and
// ProtokollAnhaengen() adds CR LF for the file.
std::string OrdavinSelbstupdate::Protokollzeile(std::chrono::local_seconds zeit, ProtokollEbene ebene,
                                                std::string_view text, const std::exception_ptr& ausnahme) {
    std::string zeile = Velmora::Selbstupdate::Zeittext::Protokollzeit(zeit) + " [" +
                        Velmora::Core::EnumName(ebene) + "] " + std::string(text);
    if (ausnahme)
        zeile += " - " + Velmora::Selbstupdate::AusnahmeText(ausnahme);
    return zeile;
}

void OrdavinSelbstupdate::ProtokollAnhaengen(const fs::path& ordner, std::string_view zeile) noexcept {
    try {
        std::lock_guard sperre(Protokollsperre());
        std::error_code fehler;
        fs::create_directories(ordner, fehler);
        const auto datei = ordner / Protokolldatei;
        const auto groesse = fs::file_size(datei, fehler);
        // A missing file makes file_size() report an error, which skips the move. A log of exactly
        // 1,000,000 bytes stays, one byte more moves it. The rename replaces an older ".alt", so
        // one predecessor is kept; if it fails, the line still goes to the large log.
        if (!fehler && groesse > Protokollgrenze) {
            auto alt = datei;
            alt += ".alt";
            fs::rename(datei, alt, fehler);
        }
        const int fd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // One write per line, so that lines of several processes never interleave.
        SchreibeGanz(fd, std::string(zeile) + "\r\n");
        ::close(fd);
    } catch (...) {
        // Logging never throws; a lost line is the price.
    }
}

void OrdavinSelbstupdate::Protokoll(ProtokollEbene ebene, std::string_view text,
                                    std::exception_ptr ausnahme) noexcept {
    try {
        const auto zeile =
            Protokollzeile(Velmora::Selbstupdate::Uhr::Aktuell()->JetztLokal(), ebene, text, ausnahme);
        // Standard error comes first, so the line is still seen there when finding or writing the
        // log folder fails.
        std::fprintf(stderr, "%s\n", zeile.c_str());
        ProtokollAnhaengen(Einstellungen::ArbeitsplatzSpeicher::Ordner() / Ordnername, zeile);
    } catch (...) {
        // Logging never throws.
    }
}

// Overwrites a value already set and is inherited by child processes started later. Only code that
// reads the variable after this call sees it, so call it early.
void OrdavinSelbstupdate::TestbetriebAbschalten() {
    if (Testordner())
        ::setenv("VELMORA_SELBSTUPDATE", "aus", 1);
}

bool OrdavinSelbstupdate::AndereLaufen() {
    try {
        return AndereLaufen("/proc", ::getpid(), EigenerName());
    } catch (...) {
        Protokoll(ProtokollEbene::Warnung, "Andere Ordavin-Fenster nicht prüfbar", std::current_exception());
        return false;
    }
}

// Walks the numeric entries, which are the process ids, and skips names such as "self" as well as
// the own id. Linux cuts "comm" to 15 characters, but the own name comes from the same source, so
// both sides are cut alike. An unreadable folder throws, which the short form turns into false.
bool OrdavinSelbstupdate::AndereLaufen(const fs::path& proc, pid_t eigene, std::string_view name) {
    const auto eigeneNummer = std::to_string(eigene);
    for (const auto& eintrag : fs::directory_iterator(proc)) {
        const auto nummer = eintrag.path().filename().string();
        if (nummer.empty() || nummer == eigeneNummer ||
            !std::all_of(nummer.begin(), nummer.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // "comm" is readable for the processes of every user; one that ended meanwhile has none.
        std::ifstream comm(eintrag.path() / "comm");
        std::string anderer;
        if (std::getline(comm, anderer) && anderer == name)
            return true;
    }
    return false;
}

void OrdavinSelbstupdate::OrdnerFreigeben() {
    try {
        const auto installation = Velmora::Selbstupdate::Paket::Installation::OfThisProcess();
        Plattform::ProzessLaeufer laeufer;
        // The optional stays empty when this process belongs to no installation, and the longer
        // form then does nothing.
        OrdnerFreigeben(installation ? std::optional<fs::path>(installation->RootFolder) : std::nullopt,
                        Profilordner(), laeufer);
    } catch (...) {
        Protokoll(ProtokollEbene::Warnung, "Ordner nicht für alle Benutzer freigegeben",
                  std::current_exception());
    }
}

void OrdavinSelbstupdate::OrdnerFreigeben(const std::optional<fs::path>& installationsordner,
                                          const fs::path& profilordner, Plattform::IProzessLaeufer& laeufer) {
    if (!installationsordner || Leer(*installationsordner))
        return;
    const auto& ordner = *installationsordner;
    // A copy in the user's own folders needs no sharing (and is nobody else's to open).
    if (!profilordner.empty() && LiegtIn(ordner, profilordner))
        return;
    try {
        // Builds "g:ordavin:rwX" and repeats it with "d:" as a default entry, which files created
        // later inherit. The capital X grants execute only on folders and on files that already
        // have it for someone. The "--" keeps a folder name starting with a dash from being read
        // as an option.
        const std::string recht = "g:" + std::string(Gruppe) + ":rwX";
        const auto ergebnis = laeufer.Ausfuehren(std::string(Setfacl),
                                                 {"-R", "-m", recht + ",d:" + recht, "--", ordner.string()},
                                                 std::chrono::seconds(15));
        Protokoll(ergebnis.Exitcode == 0 ? ProtokollEbene::Info : ProtokollEbene::Warnung,
                  "Ordner " + ordner.string() + " für alle Benutzer freigegeben (setfacl " +
                      std::to_string(ergebnis.Exitcode) + ")");
    } catch (const Plattform::ProzessNichtGestartet&) {
        // Without the tool there is nothing to grant with; the installer's rights stay.
    } catch (...) {
        Protokoll(ProtokollEbene::Warnung, "Ordner nicht für alle Benutzer freigegeben",
                  std::current_exception());
    }
}

} // namespace Ordavin::Kern::Update
