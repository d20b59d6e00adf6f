/*
 * Turns an update or rollback request into a command line and back, and carries it out in the
 * updater's process. Each version has its own folder under the root, and the links "current" and
 * "previous" say which one runs and which one to return to. ApplyUpdate and RollBack first wait
 * for the program to end, then prepare and check, and switch "current" only after that. Both
 * finish by starting whatever "current" names, also after a failure; if the wait fails they return
 * 2 and touch nothing.
 */
#include "Updater.h"

#include "Links.h"
#include "PackageErrors.h"
#include "ProcessStart.h"
#include "Sha256.h"
#include "ZipExtractor.h"

#include <Velmora.Core/RandomHex.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Selbstupdate::Paket {
namespace {

namespace fs = std::filesystem;

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

bool IsExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

// Starts through the link "current", so the same call serves the new version after a switch and
// the old one after a failure. Without updatedTo the restart variable is taken out of the
// environment, so that the restart hooks do not run. A failed start is logged and not thrown.
void StartProgram(const fs::path& root, const fs::path& program, const std::vector<std::string>& arguments,
                  const std::optional<std::string>& updatedTo, const UpdaterLog& log) {
    ProcessOptions options;
    options.Detached = true;
    if (updatedTo)
        options.Environment.emplace_back(std::string(RestartedVersionVariable), *updatedTo);
    else
        options.RemoveFromEnvironment.emplace_back(RestartedVersionVariable);
    const auto path = root / "current" / program;
    try {
        StartProcess(path, arguments, options);
        log("Programm gestartet: " + path.string());
    } catch (const std::exception& e) {
        log(std::string("Programm nicht gestartet: ") + e.what());
    }
}

// Version folders that are neither current nor previous are left over from older updates.
void RemoveOldVersions(const fs::path& root, const UpdaterLog& log) {
    // Must run after the links are switched, since they decide what stays. With "current" at 1.2.0
    // and "previous" at 1.1.0, a folder 1.0.0 is removed.
    const auto current = LinkTarget(root / "current");
    const auto previous = LinkTarget(root / "previous");
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const auto name = entry.path().filename().string();
        const auto version = SemanticVersion::Parse(name);
        // The name must be exactly what the parsed version writes, and a real folder, so links and
        // folders with other names are left alone.
        const bool oldVersion = version && version->ToString() == name && name != current &&
                                name != previous && entry.is_directory(error) && !entry.is_symlink(error);
        // Matches the temporary folders of ApplyUpdate, which stay behind when an updater is cut
        // off while unpacking.
        const bool leftover = name.starts_with(".") && name.find(".neu-") != std::string::npos;
        if (oldVersion || leftover) {
            RemoveQuietly(entry.path());
            log("Entfernt: " + entry.path().string());
        }
    }
}

// A pid of 0 means there is nothing to wait for. On false the callers return without starting the
// program, because it is still running.
bool WaitForProgram(pid_t pid, const UpdaterLog& log) {
    log("Warte auf das Ende von Prozess " + std::to_string(pid));
    if (pid > 0 && !WaitForProcessEnd(pid, UpdaterWaitLimit)) {
        log("Prozess " + std::to_string(pid) + " endet nicht - es wird nichts geändert.");
        return false;
    }
    return true;
}

// Reads "--name value" pairs up to "--"; what follows "--" are the program's arguments.
std::optional<std::pair<std::vector<std::pair<std::string, std::string>>, std::vector<std::string>>>
Options(const std::vector<std::string>& arguments, std::size_t from) {
    // From index 1, "zurueck --wurzel /opt/x --warten 42 -- -v" gives wurzel=/opt/x and warten=42,
    // with "-v" as the rest. A name without a value, or a word without "--" where a name is due,
    // makes the whole line malformed.
    std::vector<std::pair<std::string, std::string>> options;
    std::size_t i = from;
    while (i < arguments.size() && arguments[i] != "--") {
        if (!arguments[i].starts_with("--") || i + 1 >= arguments.size())
            return std::nullopt;
        options.emplace_back(arguments[i].substr(2), arguments[i + 1]);
        i += 2;
    }
    std::vector<std::string> rest;
    if (i < arguments.size())
        rest.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
    return std::pair{options, rest};
}

// When a name is given twice, the first value counts.
std::optional<std::string> Value(const std::vector<std::pair<std::string, std::string>>& options,
                                 std::string_view name) {
    for (const auto& [n, v] : options)
        if (n == name)
            return v;
    return std::nullopt;
}

std::optional<pid_t> Pid(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be the number: "12x" stops before the x and is refused, as are an empty
    // text, a value too large for int and a negative one. 0 is accepted and means no waiting.
    if (error != std::errc() || end != text->data() + text->size() || value < 0)
        return std::nullopt;
    return static_cast<pid_t>(value);
}

} // namespace

// The counterpart of ParseUpdaterArguments; the option names and the first word must stay the same
// in both.
std::vector<std::string> UpdaterArguments(const UpdaterRequest& request) {
    std::vector<std::string> arguments;
    const std::vector<std::string>* rest = nullptr;
    if (const auto* apply = std::get_if<ApplyRequest>(&request)) {
        arguments = {"anwenden",
                     "--wurzel",
                     apply->RootFolder.string(),
                     "--paket",
                     apply->Package.string(),
                     "--sha256",
                     apply->Sha256,
                     "--version",
                     apply->Version.ToString(),
                     "--programm",
                     apply->Program.string(),
                     "--warten",
                     std::to_string(apply->WaitFor)};
        rest = &apply->RestartArguments;
    } else {
        const auto& back = std::get<RollbackRequest>(request);
        arguments = {"zurueck",
                     "--wurzel",
                     back.RootFolder.string(),
                     "--programm",
                     back.Program.string(),
                     "--warten",
                     std::to_string(back.WaitFor)};
        rest = &back.RestartArguments;
    }
    // Written even when no restart arguments follow. It keeps an argument of the program that
    // begins with "--" from being read as an option of the updater.
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), rest->begin(), rest->end());
    return arguments;
}

std::optional<UpdaterRequest> ParseUpdaterArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return std::nullopt;
    const auto parsed = Options(arguments, 1);
    if (!parsed)
        return std::nullopt;
    const auto& [options, rest] = *parsed;
    const auto root = Value(options, "wurzel");
    const auto program = Value(options, "programm");
    const auto pid = Pid(Value(options, "warten"));
    // The program path is appended to a version folder, and joining an absolute path would discard
    // the folder before it. Hence the root must be absolute and the program relative.
    if (!root || !program || !pid || !fs::path(*root).is_absolute() || fs::path(*program).is_absolute())
        return std::nullopt;
    if (arguments[0] == "zurueck")
        return RollbackRequest{*root, *program, *pid, rest};
    if (arguments[0] != "anwenden")
        return std::nullopt;
    const auto package = Value(options, "paket");
    const auto sha = Value(options, "sha256");
    const auto versionText = Value(options, "version");
    const auto version = versionText ? SemanticVersion::Parse(*versionText) : std::nullopt;
    if (!package || !sha || !version)
        return std::nullopt;
    return ApplyRequest{*root, *package, *sha, *version, *program, *pid, rest};
}

int ApplyUpdate(const ApplyRequest& request, const UpdaterLog& log) {
    if (!WaitForProgram(request.WaitFor, log))
        return 2;
    const auto& root = request.RootFolder;
    const auto versionText = request.Version.ToString();
    const auto previous = LinkTarget(root / "current");
    const auto final = root / versionText;
    // Lies inside the root, so the later rename stays on one file system and moves the folder in
    // one step. The random part keeps it apart from remains of an earlier attempt.
    const auto temporary = root / ("." + versionText + ".neu-" + Core::RandomHex(8));
    // Tells the error path whether the version folder is the one placed by this run. Until then it
    // must not be deleted: when the requested version is already current, that folder holds the
    // installed program.
    bool folderPlaced = false;
    try {
        if (previous == versionText)
            throw PackageError("Version " + versionText + " ist schon eingerichtet.");
        // O_NOFOLLOW refuses a symbolic link in place of the package.
        const int fd = ::open(request.Package.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            throw fs::filesystem_error("Update-Paket nicht lesbar", request.Package,
                                       std::error_code(errno, std::generic_category()));
        try {
            // The digest of exactly the bytes that are unpacked next, read through the same descriptor.
            const auto digest = Sha256HexOfDescriptor(fd, request.Package);
            if (!SameDigest(digest, request.Sha256))
                throw ChecksumMismatch("Das Update-Paket " + request.Package.filename().string() +
                                       " hat nicht die Prüfsumme der Update-Liste.");
            ExtractZip(fd, temporary);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        if (!IsExecutableFile(temporary / request.Program))
            throw PackageError("Im Update-Paket fehlt das Programm " + request.Program.string() + ".");
        // A rename cannot replace a folder that has content, so remains of this version go first.
        // It is not the current version, which was ruled out above.
        RemoveQuietly(final);
        fs::rename(temporary, final);
        folderPlaced = true;

        // The new version proves that it starts by running its hook, before anyone depends on it.
        ProcessOptions hookOptions;
        hookOptions.InheritOutput = true;
        // Runs from the final folder while "current" still names the old version. A hook that
        // yields no exit code leaves the optional empty, which also differs from 0 and counts as a
        // failure.
        const auto hook = RunProcess(final / request.Program, {std::string(AfterUpdateArgument), versionText},
                                     UpdaterWaitLimit, hookOptions);
        if (hook != 0)
            throw PackageError("Version " + versionText + " startet nicht (Rückgabe " +
                               (hook ? std::to_string(*hook) : std::string("keine")) + ").");
        // "previous" is set before "current", so the way back exists from the moment the new
        // version becomes current. An empty target means there was no current version to remember.
        if (!previous.empty())
            SwitchLink(root / "previous", previous);
        SwitchLink(root / "current", versionText);
    } catch (const std::exception& e) {
        log(std::string("Update auf Version ") + versionText + " nicht eingespielt: " + e.what());
        // Undoes what this run has placed. "current" is switched as the last step of the block, so
        // the program started below is the old version.
        RemoveQuietly(temporary);
        if (folderPlaced)
            RemoveQuietly(final);
        StartProgram(root, request.Program, request.RestartArguments, std::nullopt, log);
        return 1;
    }
    log("Version " + versionText + " ist eingerichtet.");
    // The update stands by now, so errors while tidying up are ignored and do not change the
    // result.
    std::error_code ignored;
    fs::remove(request.Package, ignored);
    fs::remove(fs::path(request.Package) += ".json", ignored);
    RemoveOldVersions(root, log);
    StartProgram(root, request.Program, request.RestartArguments, versionText, log);
    return 0;
}

int RollBack(const RollbackRequest& request, const UpdaterLog& log) {
    if (!WaitForProgram(request.WaitFor, log))
        return 2;
    const auto& root = request.RootFolder;
    const auto previous = LinkTarget(root / "previous");
    try {
        // The same conditions as in UpdateManager::PreviousVersion, checked again because the
        // folder may have changed during the wait. The link "current" is untouched until they
        // hold.
        const auto version = SemanticVersion::Parse(previous);
        if (!version || version->ToString() != previous ||
            !IsExecutableFile(root / previous / request.Program))
            throw PackageError("Keine vorherige Version vorhanden.");
        SwitchLink(root / "current", previous);
        // One step back only: a second failing start must not bounce between the two.
        std::error_code ignored;
        // Removed only after the switch has succeeded, so a failed attempt keeps the way back. The
        // version just left keeps its folder until a later update clears old versions away.
        fs::remove(root / "previous", ignored);
    } catch (const std::exception& e) {
        log(std::string("Zurück zur vorherigen Version nicht möglich: ") + e.what());
        StartProgram(root, request.Program, request.RestartArguments, std::nullopt, log);
        return 1;
    }
    log("Zurück auf Version " + previous + ".");
    // No version is handed over: going back is not an update, so the restart hooks stay silent.
    StartProgram(root, request.Program, request.RestartArguments, std::nullopt, log);
    return 0;
}

} // namespace Velmora::Selbstupdate::Paket
