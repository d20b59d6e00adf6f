/*
 * Starts programs through posix_spawn with a prepared environment, chosen output and reset signal
 * handling, and waits for them in three ways. RunProcess builds on StartProcess and polls its own
 * child until a deadline, while WaitForExit blocks on a child; both collect the child and
 * translate its wait status through ExitCode. WaitForProcessEnd also accepts a process that is no
 * child, so it yields no exit code: it waits on a process descriptor where the kernel offers one
 * and otherwise asks HasEnded at intervals.
 */
#include "ProcessStart.h"

#include "PackageErrors.h"

#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/OwnFile.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Velmora::Selbstupdate::Paket {
namespace {

// Owns the list of descriptor changes that posix_spawn carries out in the child. Not copyable,
// since two owners would destroy the same list twice.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* Get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Copies this process's environment without the names that are replaced or removed, then appends
// the replacements. Dropping the old entry first matters: with "LANG" given, the result holds one
// LANG entry instead of two. A name that stands in both lists of the options is still set.
std::vector<std::string> Environment(const ProcessOptions& options) {
    const auto replaced = [&](std::string_view entry) {
        const auto name = entry.substr(0, entry.find('='));
        for (const auto& [n, v] : options.Environment)
            if (n == name)
                return true;
        for (const auto& n : options.RemoveFromEnvironment)
            if (n == name)
                return true;
        return false;
    };
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!replaced(*entry))
            result.emplace_back(*entry);
    for (const auto& [name, value] : options.Environment)
        result.push_back(name + "=" + value);
    return result;
}

// The null-terminated array that posix_spawn expects. The pointers lead into the strings of
// `texts`, which must therefore outlive the array and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Follows the shell convention: a child ended by SIGKILL (9) gives 137. A program that itself
// exits with 137 looks the same.
int ExitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool HasEnded(pid_t pid) {
    // Signal 0 delivers nothing and merely checks the number. A failure other than ESRCH, such as
    // EPERM, means that the process exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    // An ended process whose parent has not collected it yet has ended all the same.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    // The process may vanish between the check above and this open; a missing file then means that
    // it has ended.
    if (fd < 0)
        return errno == ENOENT;
    char buffer[512];
    const auto n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // The state letter follows the program name in parentheses. That name may itself hold spaces
    // and ")", so the last ")" counts: in "42 (a) b) Z 1" the state is Z, a zombie.
    const char* afterName = std::strrchr(buffer, ')');
    return afterName && afterName[1] == ' ' && (afterName[2] == 'Z' || afterName[2] == 'X');
}

// The log may lie in a folder that others of the program's group write: it is opened here, and only a
// plain file of this account with no other name is written.
Core::FileDescriptor OpenLog(const std::filesystem::path& path, const std::filesystem::path& program) {
    // errno is read right after the open, before another call can change it.
    Core::FileDescriptor log = Core::OpenOwnFile(path, O_WRONLY | O_APPEND, 0644);
    const int error = log.Get() < 0 ? errno : 0;
    if (error != 0)
        throw ProcessStartError(program.string() + " ließ sich nicht starten (" + path.string() + ": " +
                                    std::strerror(error) + ").",
                                std::error_code(error, std::generic_category()));
    return log;
}

} // namespace

pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options) {
    // The child carries these actions out in the order they are added.
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    // Declared outside the branch so that the log's descriptor is still open when posix_spawn
    // runs; the child duplicates it from there.
    std::optional<Core::FileDescriptor> log;
    if (!options.InheritOutput && options.Output.empty()) {
        posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(actions.Get(), 1, 2);
    } else if (!options.InheritOutput) {
        log.emplace(OpenLog(options.Output, program));
        posix_spawn_file_actions_adddup2(actions.Get(), log->Get(), 1);
        posix_spawn_file_actions_adddup2(actions.Get(), 1, 2);
    }
    // Must come last: closing from 3 upwards any earlier would take away the log's descriptor
    // before it is duplicated to 1.
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);

    SpawnAttributes attributes;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.Detached)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(attributes.Get(), flags);
    sigset_t none;
    // An empty mask, because the child would otherwise inherit the signals that the calling thread
    // blocks.
    sigemptyset(&none);
    posix_spawnattr_setsigmask(attributes.Get(), &none);
    // Signals we ignore (a broken pipe, perhaps) must not stay ignored in the started program.
    sigset_t all;
    sigfillset(&all);
    // The handling of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(attributes.Get(), &all);

    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto argvPointers = Pointers(argv);
    auto environment = Environment(options);
    auto environmentPointers = Pointers(environment);

    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno.
    const int error = ::posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(),
                                    argvPointers.data(), environmentPointers.data());
    if (error != 0)
        throw ProcessStartError(program.string() + " ließ sich nicht starten (" + std::strerror(error) + ").",
                                std::error_code(error, std::generic_category()));
    return pid;
}

std::optional<int> RunProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds limit, const ProcessOptions& options) {
    const pid_t pid = StartProcess(program, arguments, options);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return ExitCode(status);
        // With no child left to collect, for instance, there is no exit code to report.
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie stays behind.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(),
                                    "Warten auf Prozess " + std::to_string(pid));
    return ExitCode(status);
}

// Collects nothing: a child of ours that has ended still needs a waitpid elsewhere.
bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
#ifdef SYS_pidfd_open
    // A descriptor of the process itself: no mix-up with a later process that gets the same number.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        for (;;) {
            // Worked out anew in each round, so that interruptions by signals do not extend the
            // limit. It is clamped at 0 below because poll takes a negative time-out as waiting
            // forever.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
            if (ready > 0) {
                ::close(fd);
                return true;
            }
            // Nothing ready means that the limit has passed, hence false. If poll itself failed,
            // HasEnded decides once; an interrupted poll goes round again.
            if (ready == 0 || errno != EINTR) {
                ::close(fd);
                return ready != 0 && HasEnded(pid);
            }
        }
    }
    // errno still stems from the failed pidfd_open: ESRCH means that there is no such process.
    // Other failures, such as a kernel without the call, fall through to the polling below.
    if (errno == ESRCH)
        return true;
#endif
    while (!HasEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace Velmora::Selbstupdate::Paket
