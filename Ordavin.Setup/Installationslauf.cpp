#include "Installationslauf.h"

#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Selbstupdate/Paket/Links.h>
#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/Paket/ProcessStart.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Setup {
namespace {

namespace fs = std::filesystem;
namespace Paket = Velmora::Selbstupdate::Paket;

std::string Unvollstaendig() {
    return "Dieses Installationsprogramm ist unvollständig. Bitte Ordavin-Setup neu "
           "von " ORDAVIN_DOWNLOADADRESSE "/ordavin/ laden.";
}

std::string Fehlgeschlagen(const std::string& ursache) {
    return "Ordavin ließ sich nicht installieren (" + ursache +
           "). Bitte prüfen, ob genug Platz auf dem Laufwerk ist, und es noch einmal versuchen. Hilft das "
           "nicht, wenden Sie sich bitte an den KAVIRON-Support.";
}

std::string Dateifehler(const fs::path& datei, int fehler) {
    return datei.string() + ": " + std::strerror(fehler);
}

// Written, synced and closed before the start: Linux refuses to run a file that is still open for
// writing.
void Schreiben(int fd, const fs::path& datei, std::span<const std::byte> inhalt) {
    try {
        Velmora::Core::FileDescriptor(::dup(fd)).WriteAll(
            std::span<const char>(reinterpret_cast<const char*>(inhalt.data()), inhalt.size()));
    } catch (const std::system_error& e) {
        throw std::runtime_error(Dateifehler(datei, e.code().value()));
    }
    // The umask must not take the execute bit.
    if (::fchmod(fd, 0700) != 0 || ::fsync(fd) != 0)
        throw std::runtime_error(Dateifehler(datei, errno));
}

} // namespace

std::string ZufaelligerDateiname() {
    return "Ordavin-Setup-" + Paket::RandomHex(16);
}

fs::path Temporaerordner() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

int Starten(const Startinformation& start) {
    Paket::ProcessOptions optionen;
    optionen.InheritOutput = true;
    return Paket::WaitForExit(Paket::StartProcess(start.Datei, start.Argumente, optionen));
}

int Ausfuehren(const Installationslauf& lauf) {
    if (lauf.Ressource.empty()) {
        lauf.Melden(Unvollstaendig());
        return 2;
    }
    std::string name;
    try {
        name = lauf.Dateiname();
    } catch (const std::exception& e) {
        lauf.Melden(Fehlgeschlagen(e.what()));
        return 1;
    }
    const auto datei = lauf.Temporaerordner / name;

    // Created only anew: in a shared temporary folder a name that exists already may be a link or a
    // program that someone else planted there, and neither may be written through or run.
    const int fd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        lauf.Melden(Fehlgeschlagen(Dateifehler(datei, errno)));
        return 1;
    }
    int code = 1;
    std::optional<std::string> fehler;
    try {
        try {
            Schreiben(fd, datei, lauf.Ressource);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0)
            throw std::runtime_error(Dateifehler(datei, errno));
        code = lauf.Starten(Program::Aufruf(datei, lauf.Argumente));
    } catch (const Paket::ProcessStartError& e) {
        fehler = "Das Setup ließ sich nicht starten: " + std::string(std::strerror(e.Code().value()));
    } catch (const std::runtime_error& e) {
        fehler = e.what();
    }
    // Removed after every start, failed or not; a file that cannot be removed stays behind.
    ::unlink(datei.c_str());
    if (fehler) {
        lauf.Melden(Fehlgeschlagen(*fehler));
        return 1;
    }
    return code;
}

} // namespace Ordavin::Setup
