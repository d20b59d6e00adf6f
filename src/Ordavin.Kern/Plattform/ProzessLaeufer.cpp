/*
 * Starts a program with posix_spawn, collects its output through pipes and waits for it up to a
 * deadline. Both public methods run through Starten and differ only in the Lauf they pass and in
 * how they report a timeout: Ausfuehren throws, AusfuehrenGetrennt hands back the result with
 * Abgebrochen set. Starten first reads until the pipes are closed and then polls for the exit. A
 * run that leaves that loop without an exit status is killed and reaped.
 */
#include "ProzessLaeufer.h"

#include "Systemfehler.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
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
        // O_CLOEXEC keeps both ends out of programms started elsewhere in this process; the dup2
        // copies made for the child do not carry the flag.
        if (::pipe2(enden_, O_CLOEXEC) != 0)
            throw ProzessNichtGestartet("Keine Verbindung zum Programm möglich (" +
                                        SystemfehlerText(std::error_code(errno, std::generic_category())) +
                                        ").");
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
    // Setting the descriptor to -1 makes a second close harmless, so the destructor may follow an
    // explicit close.
    static void Schliesse(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int enden_[2] = {-1, -1};
};

// Ties the spawn actions to a scope, so they are destroyed also when Starten throws; a copy would
// destroy them twice.
struct Aktionen {
    Aktionen() { posix_spawn_file_actions_init(&wert); }
    ~Aktionen() { posix_spawn_file_actions_destroy(&wert); }
    Aktionen(const Aktionen&) = delete;
    Aktionen& operator=(const Aktionen&) = delete;
    posix_spawn_file_actions_t wert;
};

struct Attribute {
    Attribute() { posix_spawnattr_init(&wert); }
    ~Attribute() { posix_spawnattr_destroy(&wert); }
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    posix_spawnattr_t wert;
};

int Exitcode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program ended by a signal reports as a shell would: signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// How one run is set up: the outputs together or apart, the process group, the environment.
struct Lauf {
    bool Getrennt = false;
    bool EigeneGruppe = false;
    // Null means the environment of this process; an empty vector means an empty environment. The
    // vector is not owned and must outlive the call to Starten.
    const std::vector<std::string>* Umgebung = nullptr;
    std::size_t Grenze = AusgabeGrenze;
};

ProzessAusgaben Starten(const std::filesystem::path& programm, const std::vector<std::string>& argumente,
                        std::chrono::milliseconds grenze, const Lauf& lauf) {
    Rohr ausgabe;
    std::optional<Rohr> fehlerausgabe;
    if (lauf.Getrennt)
        fehlerausgabe.emplace();
    Aktionen aktionen;
    // The actions run in the child in the order they are added: the three standard descriptors are
    // set first, and closefrom then closes everything from 3 up, including the pipes' original
    // ends.
    posix_spawn_file_actions_addopen(&aktionen.wert, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&aktionen.wert, ausgabe.Schreiben(), 1);
    posix_spawn_file_actions_adddup2(&aktionen.wert,
                                     fehlerausgabe ? fehlerausgabe->Schreiben() : ausgabe.Schreiben(), 2);
    posix_spawn_file_actions_addclosefrom_np(&aktionen.wert, 3);

    Attribute attribute;
    if (lauf.EigeneGruppe) {
        posix_spawnattr_setflags(&attribute.wert, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child leader of a new group whose id is its own pid, which is what
        // lets the kill below address the group as -pid.
        posix_spawnattr_setpgroup(&attribute.wert, 0);
    }

    // These strings own the bytes that argv points into, so the vector must not change once the
    // pointers are taken. The program's path comes first, as argv[0].
    std::vector<std::string> texte{programm.string()};
    texte.insert(texte.end(), argumente.begin(), argumente.end());
    std::vector<char*> argv;
    for (auto& text : texte)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> umgebung;
    std::vector<char*> envp;
    if (lauf.Umgebung) {
        umgebung = *lauf.Umgebung;
        for (auto& text : umgebung)
            envp.push_back(text.data());
        envp.push_back(nullptr);
    }

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int fehler = ::posix_spawn(&pid, programm.c_str(), &aktionen.wert, &attribute.wert, argv.data(),
                                     lauf.Umgebung ? envp.data() : environ);
    if (fehler != 0)
        throw ProzessNichtGestartet(programm.string() + " ließ sich nicht starten (" +
                                    SystemfehlerText(std::error_code(fehler, std::generic_category())) +
                                    ").");
    // While this process still held a write end, read would never report the end of the output.
    ausgabe.SchliesseSchreiben();
    if (fehlerausgabe)
        fehlerausgabe->SchliesseSchreiben();

    ProzessAusgaben ergebnis;
    struct Strom {
        Rohr* rohr;
        std::string* ziel;
    };
    std::vector<Strom> offen{{&ausgabe, &ergebnis.Ausgabe}};
    if (fehlerausgabe)
        offen.push_back({&*fehlerausgabe, &ergebnis.Fehlerausgabe});
    // A fixed end on the steady clock: the time left is worked out anew on each pass, so neither
    // interrupted waits nor changes of the system time stretch the limit.
    const auto ende = std::chrono::steady_clock::now() + grenze;
    for (;;) {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
        if (rest.count() <= 0)
            break;
        if (offen.empty()) {
            // Outputs closed (perhaps handed to a child of its own): wait for the exit itself.
            int status = 0;
            const pid_t fertig = ::waitpid(pid, &status, WNOHANG);
            if (fertig == pid) {
                ergebnis.Exitcode = Exitcode(status);
                return ergebnis;
            }
            ::usleep(20000);
            continue;
        }
        // Both outputs are read together, so that a program filling one pipe never stalls the other.
        std::vector<pollfd> warten;
        for (const auto& strom : offen)
            warten.push_back({strom.rohr->Lesen(), POLLIN, 0});
        // The cap of 200 ms also keeps the time left within the range of int; waking early only
        // leads to another pass.
        const int bereit =
            ::poll(warten.data(), warten.size(), static_cast<int>(std::min<std::int64_t>(rest.count(), 200)));
        if (bereit < 0 && errno != EINTR)
            break;
        // Walking from the back keeps the indices of warten and offen in step, since erasing an
        // entry moves only those already handled.
        for (std::size_t i = warten.size(); bereit > 0 && i-- > 0;) {
            if (warten[i].revents == 0)
                continue;
            char puffer[4096];
            const auto n = ::read(warten[i].fd, puffer, sizeof puffer);
            if (n > 0) {
                auto& ziel = *offen[i].ziel;
                // With a limit of 65536 and 65000 bytes stored, a read of 4096 adds 536. Later
                // reads add nothing but still empty the pipe, so the program does not block on a
                // full one.
                const auto platz = lauf.Grenze - std::min(lauf.Grenze, ziel.size());
                ziel.append(puffer, std::min(platz, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                offen[i].rohr->SchliesseLesen();
                offen.erase(offen.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    ::kill(lauf.EigeneGruppe ? -pid : pid, SIGKILL);
    // Waiting after the kill reaps the child, which would otherwise remain as a zombie; a signal
    // arriving here only repeats the wait.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ergebnis.Exitcode = -1;
    ergebnis.Abgebrochen = true;
    return ergebnis;
}

} // namespace

ProzessErgebnis ProzessLaeufer::Ausfuehren(const std::filesystem::path& programm,
                                           const std::vector<std::string>& argumente,
                                           std::chrono::milliseconds grenze) {
    const auto lauf = Starten(programm, argumente, grenze, Lauf{});
    // What was read before the limit is dropped with the exception. The message cuts to whole
    // seconds, so 1500 ms reads as 1.
    if (lauf.Abgebrochen)
        throw ProzessZeitueberschreitung(
            programm.filename().string() + " endete nicht innerhalb von " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(grenze).count()) +
            " Sekunden und wurde beendet.");
    return {lauf.Exitcode, lauf.Ausgabe};
}

ProzessAusgaben ProzessLaeufer::AusfuehrenGetrennt(const std::filesystem::path& programm,
                                                   const std::vector<std::string>& argumente,
                                                   std::chrono::milliseconds grenze,
                                                   const std::vector<std::string>& umgebung) {
    Lauf lauf;
    lauf.Getrennt = true;
    lauf.EigeneGruppe = true;
    lauf.Umgebung = &umgebung;
    // The largest possible string size as the limit means that nothing is cut.
    lauf.Grenze = std::string().max_size();
    return Starten(programm, argumente, grenze, lauf);
}

} // namespace Ordavin::Kern::Plattform
