/*
 * Finds, downloads and hands over updates for one installation. CheckForUpdates picks an entry
 * from the release feed, DownloadUpdate puts its package into the packages folder, and
 * PendingUpdate finds it there again, even after a restart of the program. Apply and RollBack
 * change no version themselves: they check what they can and start the updater, which waits for
 * the given process to end. The packages folder is the state these steps share.
 */
#include "UpdateManager.h"

#include "PackageErrors.h"
#include "ProcessStart.h"
#include "Sha256.h"
#include "Updater.h"

#include <Velmora.Core/AtomicFile.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

namespace Velmora::Selbstupdate::Paket {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view EntrySuffix = ".json";
constexpr std::string_view PartialSuffix = ".partial";

fs::path WithSuffix(const fs::path& folder, const std::string& fileName, std::string_view suffix) {
    return folder / (fileName + std::string(suffix));
}

// A file that cannot be opened leaves the stream failed and throws. An empty file sets the failure
// flag only on the output stream and comes back as an empty string.
std::string ReadSmallFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in)
        throw fs::filesystem_error("nicht lesbar", file, std::make_error_code(std::errc::io_error));
    return content.str();
}

bool IsExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

std::optional<SemanticVersion> VersionOf(const ReleaseEntry& entry) {
    return SemanticVersion::Parse(entry.Version);
}

// The file name is joined to the packages folder, so a name with folder parts could lead out of
// it. DownloadUpdate and Apply call this before they build any path.
void RequirePlainName(const ReleaseEntry& entry) {
    if (!IsPlainFileName(entry.FileName))
        throw PackageError("Der Paketname „" + entry.FileName +
                           "“ der Update-Liste ist kein einfacher Dateiname.");
}

} // namespace

UpdateManager::UpdateManager(std::shared_ptr<IUpdateSource> source, std::optional<Installation> installation,
                             std::string channel, PackageLogger log)
    : source_(std::move(source)), installation_(std::move(installation)), channel_(std::move(channel)),
      log_(std::move(log)) {}

// The guard for the operations that need an installation; they throw here. CurrentVersion,
// PackagesFolder, PendingUpdate and PreviousVersion answer with none instead.
const Installation& UpdateManager::Installed() const {
    if (!installation_)
        throw PackageError("Das Programm läuft nicht aus einer Installation mit Selbst-Update.");
    return *installation_;
}

std::optional<SemanticVersion> UpdateManager::CurrentVersion() const {
    if (!installation_)
        return std::nullopt;
    return installation_->Version;
}

std::optional<std::filesystem::path> UpdateManager::PackagesFolder() const {
    if (!installation_)
        return std::nullopt;
    return installation_->PackagesFolder();
}

std::optional<ReleaseEntry> UpdateManager::CheckForUpdates(std::stop_token stop) {
    const auto& installed = Installed();
    const auto feed = source_->GetReleaseFeed(log_, channel_, stop);
    std::optional<ReleaseEntry> newest;
    std::optional<SemanticVersion> newestVersion;
    // With 1.2.0 installed and 1.1.0, 1.4.0 and 1.3.0 listed, 1.1.0 is skipped as too old, 1.4.0
    // is taken and 1.3.0 does not replace it. Of two entries with the same version the first one
    // stays. Entries without a readable version are passed over.
    for (const auto& entry : feed.Assets) {
        const auto version = VersionOf(entry);
        if (entry.Type != ReleaseKind::Full || !version || *version <= installed.Version)
            continue;
        if (!newestVersion || *version > *newestVersion) {
            newest = entry;
            newestVersion = version;
        }
    }
    return newest;
}

std::optional<ReleaseEntry> UpdateManager::PendingUpdate() const {
    if (!installation_)
        return std::nullopt;
    const auto folder = installation_->PackagesFolder();
    std::optional<ReleaseEntry> pending;
    std::optional<SemanticVersion> pendingVersion;
    std::error_code error;
    // With the error code passed in, a packages folder that does not exist yet gives an empty loop
    // and no exception.
    for (const auto& file : fs::directory_iterator(folder, error)) {
        const auto name = file.path().filename().string();
        if (!name.ends_with(EntrySuffix))
            continue;
        try {
            // The digest is not checked here, which keeps the query cheap; Apply does that before
            // the package is used.
            const auto entry = ReadReleaseEntry(ReadSmallFile(file.path()));
            const auto version = VersionOf(entry);
            // The entry belongs to the package of its own name, and that package must be complete.
            if (entry.Type != ReleaseKind::Full || !version || *version <= installation_->Version ||
                entry.FileName + std::string(EntrySuffix) != name || !IsPlainFileName(entry.FileName) ||
                !fs::is_regular_file(folder / entry.FileName, error))
                continue;
            if (!pendingVersion || *version > *pendingVersion) {
                pending = entry;
                pendingVersion = version;
            }
        } catch (const std::exception&) {
            // An unreadable entry is no pending update; the next download writes it anew.
        }
    }
    return pending;
}

// Works under the partial name until the digest matches, so a broken or cancelled download does
// not appear under the package's final name.
void UpdateManager::DownloadUpdate(const ReleaseEntry& entry, const std::function<void(int)>& progress,
                                   std::stop_token stop) {
    const auto& installed = Installed();
    RequirePlainName(entry);
    const auto folder = installed.PackagesFolder();
    fs::create_directories(folder);
    const auto partial = WithSuffix(folder, entry.FileName, PartialSuffix);
    source_->DownloadReleaseEntry(log_, entry, partial, progress, stop);
    if (!SameDigest(Sha256HexOfFile(partial), entry.SHA256)) {
        // The bad bytes are removed so that the next attempt does not find them. An error while
        // removing is ignored, as the mismatch is what the caller must learn.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw ChecksumMismatch("Das Update-Paket " + entry.FileName +
                               " hat nicht die Prüfsumme der Update-Liste; es wird neu geladen.");
    }
    // The entry comes first and the rename last, because PendingUpdate wants both: an entry whose
    // package is not there yet is skipped. Both names lie in the same folder, so the rename puts
    // the finished package in place in one step.
    Velmora::Core::WriteFileAtomically(WithSuffix(folder, entry.FileName, EntrySuffix),
                                       WriteReleaseEntry(entry));
    fs::rename(partial, folder / entry.FileName);
}

// Returns as soon as the updater is started. The process waitFor must then end within
// UpdaterWaitLimit, or the updater gives up without changing anything. A package that is gone
// throws a filesystem_error from the hashing, not ChecksumMismatch.
void UpdateManager::Apply(const ReleaseEntry& entry, pid_t waitFor,
                          const std::vector<std::string>& restartArguments) {
    const auto& installed = Installed();
    RequirePlainName(entry);
    const auto version = VersionOf(entry);
    if (!version)
        throw PackageError("Die Version „" + entry.Version + "“ des Update-Pakets ist ungültig.");
    const auto package = installed.PackagesFolder() / entry.FileName;
    // The package has waited on disk since its download; only the bytes the verified list names are
    // handed on. The updater checks once more right before it unpacks.
    if (!SameDigest(Sha256HexOfFile(package), entry.SHA256)) {
        // Package and entry go together, so PendingUpdate stops offering this update and it can be
        // downloaded afresh.
        std::error_code ignored;
        fs::remove(package, ignored);
        fs::remove(WithSuffix(installed.PackagesFolder(), entry.FileName, EntrySuffix), ignored);
        throw ChecksumMismatch("Das Update-Paket " + entry.FileName +
                               " wurde seit dem Laden verändert; es wird neu geladen.");
    }
    StartUpdater(UpdaterArguments(ApplyRequest{installed.RootFolder, package, entry.SHA256, *version,
                                               installed.Program, waitFor, restartArguments}));
}

std::optional<SemanticVersion> UpdateManager::PreviousVersion() const {
    if (!installation_)
        return std::nullopt;
    std::error_code error;
    const auto target = fs::read_symlink(installation_->PreviousLink(), error).string();
    const auto version = SemanticVersion::Parse(target);
    // The link text must be exactly what the parsed version writes, such as "1.2.0", so it names a
    // folder directly under the root. A link to the running version is nothing to go back to.
    if (error || !version || version->ToString() != target || *version == installation_->Version ||
        !IsExecutableFile(installation_->RootFolder / target / installation_->Program))
        return std::nullopt;
    return version;
}

void UpdateManager::RollBack(pid_t waitFor, const std::vector<std::string>& restartArguments) {
    const auto& installed = Installed();
    // Checked here so that the caller gets an error while the program still runs; the updater
    // checks again after the wait.
    if (!PreviousVersion())
        throw PackageError("Es gibt keine vorherige Version, zu der das Programm zurückkehren könnte.");
    StartUpdater(UpdaterArguments(
        RollbackRequest{installed.RootFolder, installed.Program, waitFor, restartArguments}));
}

void UpdateManager::StartUpdater(const std::vector<std::string>& arguments) const {
    const auto& installed = Installed();
    const auto updater = installed.Updater();
    if (!IsExecutableFile(updater))
        throw PackageError("Das Aktualisierungsprogramm " + updater.string() + " fehlt.");
    // The updater's log lies in this folder, which may not exist yet when going back without any
    // earlier download.
    fs::create_directories(installed.PackagesFolder());
    ProcessOptions options;
    options.Detached = true;
    options.Output = installed.PackagesFolder() / "aktualisieren.log";
    StartProcess(updater, arguments, options);
    if (log_)
        log_(PackageLogLevel::Information, "Aktualisierungsprogramm gestartet: " + updater.string());
}

} // namespace Velmora::Selbstupdate::Paket
