/*
 * Runs a child process with posix_spawn and polls for its end, so that a stop request is noticed
 * between two polls. After a stop, collecting the child passes to a detached thread. Pkexec only
 * puts its own path and the program in front of the arguments and hands the list on.
 */
#include "Erhoehung.h"

#include <Velmora.Core/Cancellation.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Ordavin::Kern::Plattform {
namespace {

int Exitcode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the shell's convention: a process killed by signal 9 yields 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

} // namespace

std::optional<int> StartenUndWarten(const std::vector<std::string>& argv, std::stop_token stop) {
    if (argv.empty())
        return std::nullopt;
    std::vector<char*> zeiger;
    for (const auto& a : argv)
        zeiger.push_back(const_cast<char*>(a.c_str()));
    // The pointers borrow the texts of `argv`, and posix_spawn needs a null pointer to find the
    // end of the list.
    zeiger.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int fehler = ::posix_spawn(&pid, argv[0].c_str(), &aktionen, nullptr, zeiger.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0)
        return std::nullopt;
    for (;;) {
        int status = 0;
        // Asked before the stop is looked at, so an exit that has already happened wins over a
        // stop. A result of 0 means the process still runs, and the loop sleeps 50 ms before
        // asking again.
        const pid_t fertig = ::waitpid(pid, &status, WNOHANG);
        if (fertig == pid)
            return Exitcode(status);
        if (fertig < 0 && errno != EINTR)
            return std::nullopt;
        if (stop.stop_requested()) {
            // The elevated part finishes its job by itself; someone still has to collect its end.
            std::thread([pid] {
                int rest = 0;
                while (::waitpid(pid, &rest, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            throw Velmora::Core::OperationCanceled();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<int> Pkexec::Ausfuehren(const std::filesystem::path& programm,
                                      const std::vector<std::string>& argumente, std::stop_token stop) {
    std::vector<std::string> argv{Programm, programm.string()};
    argv.insert(argv.end(), argumente.begin(), argumente.end());
    return StartenUndWarten(argv, stop);
}

} // namespace Ordavin::Kern::Plattform
