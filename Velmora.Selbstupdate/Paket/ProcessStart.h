#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Starting and waiting for the processes of an update: the updater, the program's hook run, and the
// restarted program. No shell is involved; the started process gets no descriptor of ours beyond
// standard input, output and error.
namespace Velmora::Selbstupdate::Paket {

struct ProcessOptions {
    /// Added to (or replacing in) the environment of this process.
    std::vector<std::pair<std::string, std::string>> Environment;
    /// Names removed from the environment.
    std::vector<std::string> RemoveFromEnvironment;
    /// Standard output and error are appended here; /dev/null when empty.
    std::filesystem::path Output;
    /// Keeps our own standard output and error instead (Output is then not used).
    bool InheritOutput = false;
    /// In a session of its own, so that it outlives us and the terminal we may have come from.
    bool Detached = false;
};

/// Starts `program` with `arguments` (argv[0] is the program's path). Throws ProcessStartError when it
/// cannot be started.
pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options = {});

/// Starts `program`, waits at most `limit` for it and returns its exit code (128 + the signal for one
/// that was killed), or none when it had to be killed for taking too long. Throws PackageError when it
/// cannot be started.
std::optional<int> RunProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds limit, const ProcessOptions& options = {});

/// Waits, as long as it takes, for our child `pid` to end and returns its exit code (128 + the signal for
/// one that a signal ended). Throws std::system_error when `pid` is no child of ours.
int WaitForExit(pid_t pid);

/// Waits until the process `pid` (not necessarily our child) has ended; false when it still runs after
/// `limit`.
bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds limit);

} // namespace Velmora::Selbstupdate::Paket
