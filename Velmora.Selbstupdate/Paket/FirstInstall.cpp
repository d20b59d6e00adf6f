#include "FirstInstall.h"

#include "Links.h"
#include "PackageErrors.h"
#include "ProcessStart.h"
#include "SemanticVersion.h"
#include "SetupPackage.h"
#include "Updater.h"
#include "ZipExtractor.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/FolderAt.h>
#include <Velmora.Core/RandomHex.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace Velmora::Selbstupdate::Paket {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void SystemFailure(const std::string& what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Root removes old version folders that the program's group may write: by open folder handles, so that
// a member who swaps a folder for a link meanwhile never leads the removal outside.
void RemoveQuietly(const fs::path& path) {
    try {
        Core::RemoveTree(path);
    } catch (const std::system_error&) {
        // A folder that cannot be removed is only left behind: what the install did does not depend on it.
    }
}

// The package, copied out of the setup file into a file of its own in memory: the archive reader
// expects an archive that begins at the start of its file.
Core::FileDescriptor PackageOf(const fs::path& setupFile) {
    const Core::FileDescriptor setup(::open(setupFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (setup.Get() < 0)
        SystemFailure("Installationsdatei nicht lesbar", setupFile);
    const auto range = FindSetupPackage(setup.Get());
    if (!range)
        throw PackageError("Das Installationspaket fehlt in " + setupFile.string() + ".");
    Core::FileDescriptor package(::memfd_create("paket", MFD_CLOEXEC));
    if (package.Get() < 0)
        SystemFailure("Kein Platz für das Installationspaket", setupFile);
    std::vector<char> buffer(1 << 20);
    std::uint64_t done = 0;
    while (done < range->Size) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), range->Size - done));
        const auto n = ::pread(setup.Get(), buffer.data(), want, static_cast<off_t>(range->Offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            SystemFailure("Installationspaket nicht lesbar", setupFile);
        package.WriteAll(std::span<const char>(buffer.data(), static_cast<std::size_t>(n)));
        done += static_cast<std::uint64_t>(n);
    }
    return package;
}

bool IsExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

// Puts the finished folder `fresh` in the place of `target`. A target that exists is swapped in one
// step, so that nobody who goes through it sees it half gone, and the old one is then removed.
void PlaceFolder(const fs::path& fresh, const fs::path& target) {
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST &&
        ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        RemoveQuietly(fresh);
        return;
    }
    if (errno != EINVAL && errno != ENOSYS)
        SystemFailure("Ordner nicht austauschbar", target);
    // A file system without the exchange: the old folder steps aside first.
    const auto aside =
        target.parent_path() / ("." + target.filename().string() + ".alt-" + Core::RandomHex(8));
    std::error_code error;
    fs::rename(target, aside, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("Ordner nicht austauschbar", target, error);
    fs::rename(fresh, target);
    RemoveQuietly(aside);
}

// The copy for administrator tasks runs with root's rights: nobody but its owner may change it, whatever
// the archive or an inherited access list would allow.
void OwnerOnlyWrites(const fs::path& folder) {
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink())
            continue;
        const auto perms = entry.symlink_status().permissions();
        fs::permissions(entry.path(), perms & ~(fs::perms::group_write | fs::perms::others_write),
                        fs::perm_options::replace | fs::perm_options::nofollow);
    }
}

void Unpack(int package, const fs::path& target, const fs::path& program) {
    ExtractZip(package, target);
    if (!IsExecutableFile(target / program))
        throw PackageError("Im Installationspaket fehlt das Programm " + program.string() + ".");
}

// Desktop entries quote an argument that holds a reserved character, and escape backslashes once more
// as a text value.
std::string ExecArgument(const std::string& argument) {
    static constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    const bool quote = argument.find_first_of(Reserved) != std::string::npos;
    if (quote)
        quoted += '"';
    for (const char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += '\\';
        quoted += c;
    }
    if (quote)
        quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

std::string NotRoot(const FirstInstallRequest& request) {
    return request.Product + " lässt sich nur als root nach „" + request.InstallFolder.string() +
           "“ installieren. Bitte mit sudo starten.";
}

// A new folder that only its owner may enter, whatever the umask or an inherited access list says.
void MakePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0)
        SystemFailure("Ordner nicht anlegbar", folder);
    if (::chmod(folder.c_str(), 0700) != 0)
        SystemFailure("Ordner nicht schützbar", folder);
}

bool RunSetfacl(const std::vector<std::string>& arguments) {
    try {
        ProcessOptions options;
        options.InheritOutput = true;
        return RunProcess("/usr/bin/setfacl", arguments, std::chrono::minutes(2), options) == 0;
    } catch (const PackageError&) {
        return false;
    }
}

// The program's group may change the new version and make new ones beside it (the self-update runs with
// its rights). A missing group or tool costs only the self-update, so it is said and the install goes on.
void GrantGroup(const FirstInstallRequest& request, const fs::path& staged, const FirstInstallLog& log) {
    if (request.Group.empty())
        return;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrnam_r(request.Group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        log("Die Gruppe „" + request.Group + "“ fehlt; ihre Mitglieder können " + request.Product +
            " nicht aktualisieren. Bitte als root „groupadd --system " + request.Group +
            "“ ausführen, die Benutzer mit „usermod -aG " + request.Group +
            " NAME“ aufnehmen und Ordavin-Setup noch einmal starten.");
        return;
    }
    const std::string right = "g:" + request.Group + ":rwX";
    const std::string rights = right + ",d:" + right;
    if (!RunSetfacl({"-R", "-m", rights, "--", staged.string()}) ||
        !RunSetfacl({"-m", rights, "--", request.InstallFolder.string()}))
        log("Die Gruppe „" + request.Group + "“ erhielt keine Rechte auf " + request.InstallFolder.string() +
            " (setfacl fehlgeschlagen); ihre Mitglieder können " + request.Product + " nicht aktualisieren.");
}

// The cause for the message: the system's words and the place for a file error, else the error's text.
std::string Cause(const std::exception& e) {
    if (const auto* file = dynamic_cast<const fs::filesystem_error*>(&e))
        return file->path1().string() + ": " + file->code().message();
    return e.what();
}

} // namespace

std::string PackageVersion(int fd) {
    const int own = ::dup(fd);
    if (own < 0)
        return {};
    int error = 0;
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_fdopen(own, ZIP_RDONLY, &error),
                                                                 &zip_discard);
    if (!archive) {
        ::close(own);
        return {};
    }
    int length = 0;
    const char* comment = zip_get_archive_comment(archive.get(), &length, ZIP_FL_ENC_RAW);
    if (!comment || length <= 0)
        return {};
    const std::string text(comment, static_cast<std::size_t>(length));
    const auto version = SemanticVersion::Parse(text);
    // Only the normalised form: it becomes a folder name.
    return version && version->ToString() == text ? text : std::string();
}

std::string DesktopEntryText(std::string_view product, const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(product) +
           "\n"
           "Exec=" +
           ExecArgument(program.string()) +
           "\n"
           "Terminal=false\n"
           "Categories=Office;\n";
}

int FirstInstall(const FirstInstallRequest& request, const FirstInstallLog& log) {
    const auto& root = request.InstallFolder;
    // Before anything changes: a member of the program's group may write the install folder, and
    // without this check would replace the installed version before the first step that needs root.
    if (::geteuid() != 0) {
        log(NotRoot(request));
        return 1;
    }
    fs::path staging;
    fs::path copy;
    try {
        const auto package = PackageOf(request.SetupFile);
        const auto version = PackageVersion(package.Get());
        if (version.empty())
            throw PackageError("Das Installationspaket nennt keine gültige Version.");

        // The install folder may be written by the program's group (its self-update needs that), so
        // root neither runs nor grants anything there: the new version is put together in a folder
        // beside it that only root can enter, and moves in only when it is complete.
        fs::create_directories(root);
        staging = root.parent_path() / ("." + root.filename().string() + ".neu-" + Core::RandomHex(8));
        MakePrivateFolder(staging);
        const auto staged = staging / version;
        Unpack(package.Get(), staged, request.Program);

        const auto& rootCopy = request.RootCopy;
        copy = rootCopy.parent_path() / ("." + rootCopy.filename().string() + ".neu-" + Core::RandomHex(8));
        Unpack(package.Get(), copy, request.Program);
        OwnerOnlyWrites(copy);

        // The after-install step runs as root from the new root copy, which nobody but root can change;
        // never through the install folder, whose links a group member can point anywhere.
        ProcessOptions hookOptions;
        hookOptions.InheritOutput = true;
        const auto hook = RunProcess(copy / request.Program, {std::string(AfterInstallArgument), version},
                                     UpdaterWaitLimit, hookOptions);
        if (hook != 0)
            throw PackageError(request.Product + " " + version + " ließ sich nicht einrichten (Rückgabe " +
                               (hook ? std::to_string(*hook) : std::string("keine")) + ").");

        // Granted while only root can reach the new version; the install folder itself is named by a
        // path in root's own folder.
        GrantGroup(request, staged, log);
        PlaceFolder(staged, root / version);
        const auto before = LinkTarget(root / "current");
        if (!before.empty() && before != version)
            SwitchLink(root / "previous", before);
        SwitchLink(root / "current", version);
        log(request.Product + " " + version + " liegt in " + root.string() + ".");

        fs::create_directories(request.DesktopEntry.parent_path());
        Core::WriteFileAtomically(request.DesktopEntry,
                                  DesktopEntryText(request.Product, root / "current" / request.Program));

        PlaceFolder(copy, rootCopy);
        copy.clear();
        RemoveQuietly(staging);
        staging.clear();
    } catch (const std::exception& e) {
        if (!staging.empty())
            RemoveQuietly(staging);
        if (!copy.empty())
            RemoveQuietly(copy);
        log(request.Product + " ließ sich nicht nach „" + root.string() + "“ installieren (" + Cause(e) +
            ").");
        return 1;
    }
    log(request.Product + " ist installiert.");
    return 0;
}

} // namespace Velmora::Selbstupdate::Paket
