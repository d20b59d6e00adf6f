/*
 * Reads files and folders back for the tests' comparisons and runs programs to their end. A run
 * collects its output in a file inside a temporary folder of its own and reads that file once the
 * program has ended. The ordinary way goes through the self-update's process starter, while the
 * run as "nobody" forks here and drops root's rights between fork and exec. Both ways remove the
 * desktop variables and fill the same result.
 */
#include "Hilfen.h"

#include <Velmora.Selbstupdate/Paket/ProcessStart.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Ordavin::Setup::Test {

namespace fs = std::filesystem;

std::vector<std::string> Zeilen(const fs::path& datei) {
    std::ifstream ein(datei);
    std::vector<std::string> zeilen;
    for (std::string zeile; std::getline(ein, zeile);)
        zeilen.push_back(zeile);
    return zeilen;
}

std::vector<std::string> Inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    // With an error code, a folder that is missing or cannot be opened gives an empty list instead
    // of an exception.
    std::error_code fehler;
    for (const auto& eintrag : fs::directory_iterator(ordner, fehler))
        namen.push_back(eintrag.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
}

Ergebnis Ausfuehren(const fs::path& programm, const std::vector<std::string>& argumente,
                    const std::vector<std::pair<std::string, std::string>>& umgebung, bool alsNobody) {
    Testordner ausgabeordner;
    const auto ausgabe = ausgabeordner.Pfad() / "ausgabe.txt";
    Ergebnis ergebnis;
    if (!alsNobody) {
        namespace Paket = Velmora::Selbstupdate::Paket;
        Paket::ProcessOptions optionen;
        optionen.Output = ausgabe;
        optionen.Environment = umgebung;
        optionen.RemoveFromEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
        ergebnis.Code = Paket::WaitForExit(Paket::StartProcess(programm, argumente, optionen));
    } else {
        // Everything the child needs is made before the fork; after it only system calls follow.
        std::vector<std::string> texte{programm.string()};
        texte.insert(texte.end(), argumente.begin(), argumente.end());
        // These pointers lead into the strings of `texte`, so `texte` must be complete before this
        // and stay unchanged until the exec.
        std::vector<char*> argv;
        for (auto& text : texte)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<std::string> umgebungstexte;
        for (char** eintrag = environ; *eintrag; ++eintrag) {
            const std::string text = *eintrag;
            if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY="))
                umgebungstexte.push_back(text);
        }
        for (const auto& [name, wert] : umgebung)
            umgebungstexte.push_back(name + "=" + wert);
        std::vector<char*> envp;
        for (auto& text : umgebungstexte)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        // Opened before the change of user, so "nobody" needs no right to the output folder. The
        // exec closes this descriptor, but its copies made by dup2 stay open as 1 and 2.
        const int aus = ::open(ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int nobody = 65534;
            // The groups go first and the user last, because after setuid the process may no
            // longer change its groups. 125 tells the caller that this preparation failed.
            if (::dup2(aus, 1) < 0 || ::dup2(aus, 2) < 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(125);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(126);
        }
        ::close(aus);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An end by signal becomes 128 plus its number, so SIGKILL (9) gives 137.
        ergebnis.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ergebnis.Ausgabe = DateiLesen(ausgabe);
    return ergebnis;
}

} // namespace Ordavin::Setup::Test
