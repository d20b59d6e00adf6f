#include "ProzessLaeufer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Ordavin::Kern::Plattform {
namespace {

constexpr std::size_t AusgabeGrenze = 64 * 1024;

class Rohr {
public:
    Rohr() {
        if (::pipe2(enden_, O_CLOEXEC) != 0)
            throw ProzessNichtGestartet(std::string("Keine Verbindung zum Programm möglich (") +
                                        std::strerror(errno) + ").");
    }
    Rohr(const Rohr&) = delete;
    Rohr& operator=(const Rohr&) = delete;
    ~Rohr() {
        SchliesseLesen();
        SchliesseSchreiben();
    }
    int Lesen() const { return enden_[0]; }
    int Schreiben() const { return enden_[1]; }
    void SchliesseLesen() { Schliesse(enden_[0]); }
    void SchliesseSchreiben() { Schliesse(enden_[1]); }

private:
    static void Schliesse(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int enden_[2] = {-1, -1};
};

struct Aktionen {
    Aktionen() { posix_spawn_file_actions_init(&wert); }
    ~Aktionen() { posix_spawn_file_actions_destroy(&wert); }
    Aktionen(const Aktionen&) = delete;
    Aktionen& operator=(const Aktionen&) = delete;
    posix_spawn_file_actions_t wert;
};

int Exitcode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ProzessErgebnis ProzessLaeufer::Ausfuehren(const std::filesystem::path& programm,
                                           const std::vector<std::string>& argumente,
                                           std::chrono::milliseconds grenze) {
    Rohr rohr;
    Aktionen aktionen;
    posix_spawn_file_actions_addopen(&aktionen.wert, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&aktionen.wert, rohr.Schreiben(), 1);
    posix_spawn_file_actions_adddup2(&aktionen.wert, rohr.Schreiben(), 2);
    posix_spawn_file_actions_addclosefrom_np(&aktionen.wert, 3);

    std::vector<std::string> texte{programm.string()};
    texte.insert(texte.end(), argumente.begin(), argumente.end());
    std::vector<char*> argv;
    for (auto& text : texte)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int fehler = ::posix_spawn(&pid, programm.c_str(), &aktionen.wert, nullptr, argv.data(), environ);
    if (fehler != 0)
        throw ProzessNichtGestartet(programm.string() + " ließ sich nicht starten (" + std::strerror(fehler) +
                                    ").");
    rohr.SchliesseSchreiben();

    ProzessErgebnis ergebnis;
    const auto ende = std::chrono::steady_clock::now() + grenze;
    bool offen = true;
    for (;;) {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
        if (rest.count() <= 0)
            break;
        if (!offen) {
            // Output closed (perhaps handed to a child of its own): wait for the exit itself.
            int status = 0;
            const pid_t fertig = ::waitpid(pid, &status, WNOHANG);
            if (fertig == pid) {
                ergebnis.Exitcode = Exitcode(status);
                return ergebnis;
            }
            ::usleep(20000);
            continue;
        }
        pollfd warten{rohr.Lesen(), POLLIN, 0};
        const int bereit = ::poll(&warten, 1, static_cast<int>(std::min<std::int64_t>(rest.count(), 200)));
        if (bereit < 0 && errno != EINTR)
            break;
        if (bereit > 0) {
            char puffer[4096];
            const auto n = ::read(rohr.Lesen(), puffer, sizeof puffer);
            if (n > 0) {
                const auto platz = AusgabeGrenze - std::min(AusgabeGrenze, ergebnis.Ausgabe.size());
                ergebnis.Ausgabe.append(puffer, std::min(platz, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                offen = false;
                rohr.SchliesseLesen();
            }
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw ProzessZeitueberschreitung(
        programm.filename().string() + " endete nicht innerhalb von " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(grenze).count()) +
        " Sekunden und wurde beendet.");
}

} // namespace Ordavin::Kern::Plattform
