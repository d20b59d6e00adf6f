#pragma once

#include "SemanticVersion.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

// The updater: a small program of its own that finishes an update after the program has ended. It
// waits for the program's process, checks the package once more against the SHA-256 of the verified
// release list, unpacks it beside the running version, lets the new version run its after-update hook,
// switches the link "current" atomically and starts the program again. Whatever fails before the
// switch leaves the old version in place, and the old version is started again.
namespace Velmora::Selbstupdate::Paket {

/// Through this environment variable a program restarted after an update learns the version it was
/// updated to.
inline constexpr std::string_view RestartedVersionVariable = "VELMORA_NEUSTART";
/// The program's own arguments for the packaging layer's hooks: "<argument> <version>".
inline constexpr std::string_view AfterInstallArgument = "--velmora-nach-installation";
inline constexpr std::string_view AfterUpdateArgument = "--velmora-nach-update";

struct ApplyRequest {
    std::filesystem::path RootFolder;
    std::filesystem::path Package;
    /// SHA-256 of the package from the verified release list.
    std::string Sha256;
    SemanticVersion Version{0, 0, 0};
    /// The program file, relative to a version folder.
    std::filesystem::path Program;
    /// The program's process, which must end first.
    pid_t WaitFor = 0;
    std::vector<std::string> RestartArguments;
};

/// Back to the version that ran before the last update (the link "previous").
struct RollbackRequest {
    std::filesystem::path RootFolder;
    std::filesystem::path Program;
    pid_t WaitFor = 0;
    std::vector<std::string> RestartArguments;
};

using UpdaterRequest = std::variant<ApplyRequest, RollbackRequest>;
using UpdaterLog = std::function<void(std::string_view)>;

/// The updater's command line for a request (without the updater's own path).
std::vector<std::string> UpdaterArguments(const UpdaterRequest& request);
/// The request of a command line; none when it is malformed.
std::optional<UpdaterRequest> ParseUpdaterArguments(const std::vector<std::string>& arguments);

/// Carries out an update; returns the updater's exit code (0 when the new version was started).
int ApplyUpdate(const ApplyRequest& request, const UpdaterLog& log);
/// Switches back to the previous version; returns the updater's exit code.
int RollBack(const RollbackRequest& request, const UpdaterLog& log);

/// How long the updater waits for the program to end, and for the new version's hook.
inline constexpr std::chrono::minutes UpdaterWaitLimit{2};

} // namespace Velmora::Selbstupdate::Paket
