// A stand-in for the programs Ordavin-Setup starts: as the embedded setup program, and as the program of
// a test release whose after-install hook the first-install program runs. Writes its arguments, argv[0]
// first, one per line, to the file named in SETUP_PROBE_ARGUMENTE, then ends with the exit code in
// SETUP_PROBE_CODE (0 without it), or by the signal numbered in SETUP_PROBE_SIGNAL. Its umask goes, in
// octal, to the file named in SETUP_PROBE_UMASK.

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (const char* datei = std::getenv("SETUP_PROBE_ARGUMENTE")) {
        std::ofstream aus(datei, std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            aus << argv[i] << '\n';
    }
    if (const char* datei = std::getenv("SETUP_PROBE_UMASK")) {
        const mode_t maske = ::umask(0);
        std::ofstream(datei, std::ios::trunc) << std::oct << maske << '\n';
    }
    if (const char* signal = std::getenv("SETUP_PROBE_SIGNAL")) {
        std::signal(std::atoi(signal), SIG_DFL);
        ::kill(::getpid(), std::atoi(signal));
        ::pause();
    }
    const char* code = std::getenv("SETUP_PROBE_CODE");
    return code ? std::atoi(code) : 0;
}
