#include "Installationslauf.h"

#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/RandomHex.h>
#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/Paket/ProcessStart.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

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
    return "Ordavin-Setup-" + Velmora::Core::RandomHex(16);
}

fs::path Temporaerordner() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

int Starten(const Startinformation& start, int programm) {
    // Everything the child needs is made before the fork; after it only system calls follow.
    std::vector<std::string> texte{start.Datei.string()};
    texte.insert(texte.end(), start.Argumente.begin(), start.Argumente.end());
    std::vector<char*> argv;
    for (auto& text : texte)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    int meldung[2];
    if (::pipe2(meldung, O_CLOEXEC) != 0)
        throw Paket::ProcessStartError(start.Datei.string() + " ließ sich nicht starten.",
                                       std::error_code(errno, std::generic_category()));
    const pid_t pid = ::fork();
    if (pid == 0) {
        sigset_t keine;
        sigemptyset(&keine);
        ::sigprocmask(SIG_SETMASK, &keine, nullptr);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &standard, nullptr);
        const int leer = ::open("/dev/null", O_RDONLY);
        if (leer >= 0 && leer != 0) {
            ::dup2(leer, 0);
            ::close(leer);
        }
        // None of our descriptors beyond the three standard ones reaches the setup program.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::syscall(SYS_execveat, programm, "", argv.data(), environ, AT_EMPTY_PATH);
        const int fehler = errno;
        [[maybe_unused]] const auto n = ::write(meldung[1], &fehler, sizeof fehler);
        ::_exit(127);
    }
    const int fehlerBeimFork = errno;
    ::close(meldung[1]);
    if (pid < 0) {
        ::close(meldung[0]);
        throw Paket::ProcessStartError(start.Datei.string() + " ließ sich nicht starten.",
                                       std::error_code(fehlerBeimFork, std::generic_category()));
    }
    int fehler = 0;
    ssize_t gelesen = 0;
    do
        gelesen = ::read(meldung[0], &fehler, sizeof fehler);
    while (gelesen < 0 && errno == EINTR);
    ::close(meldung[0]);
    const int code = Paket::WaitForExit(pid);
    if (gelesen == static_cast<ssize_t>(sizeof fehler))
        throw Paket::ProcessStartError(start.Datei.string() + " ließ sich nicht starten (" +
                                           std::strerror(fehler) + ").",
                                       std::error_code(fehler, std::generic_category()));
    return code;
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
    // A second, read-only descriptor of the same file, through which it is started: whatever someone
    // does with the name in the meantime, the program that runs is the one written here.
    const auto eigenerPfad = "/proc/self/fd/" + std::to_string(fd);
    const Velmora::Core::FileDescriptor programm(::open(eigenerPfad.c_str(), O_RDONLY | O_CLOEXEC));
    const int oeffnungsfehler = errno;
    int code = 1;
    std::optional<std::string> fehler;
    try {
        try {
            if (programm.Get() < 0)
                throw std::runtime_error(Dateifehler(datei, oeffnungsfehler));
            Schreiben(fd, datei, lauf.Ressource);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0)
            throw std::runtime_error(Dateifehler(datei, errno));
        code = lauf.Starten(Program::Aufruf(datei, lauf.Argumente), programm.Get());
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
