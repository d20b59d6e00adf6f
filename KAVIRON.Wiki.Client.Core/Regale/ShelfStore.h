#pragma once

#include "InstalledShelf.h"
#include "ShelfFile.h"

#include <KAVIRON.Wiki.Client.Core/Options/ShelfClientOptions.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/OneSlotLock.h>
#include <Velmora.Selbstupdate/Ereignis.h>
#include <Velmora.Selbstupdate/ProtokollEbene.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// The installed shelf files of the library client and their index "installed.json": one release per
/// shelf code, in a folder named after the code. Installs, listings and cleanups take turns through
/// one lock; the change event is raised after it is released, so a handler may call back in.
///
/// The store is walked by descriptors from the shelves folder down, never through a link: a link where a
/// folder or a file of the store is expected is refused (std::filesystem::filesystem_error with ELOOP),
/// so that whoever can write into the data folder cannot steer an install, a download or a deletion
/// to a place outside it.
///
/// Shelf codes hold only lower-case letters, digits and hyphens, and every path the store builds comes
/// from a checked code, so no two files it makes differ only in letter case. Paths are compared exactly,
/// as the file system does.
class ShelfStore : public IShelfSource {
public:
    /// The file to install changed after it was opened, so it is not what was checked.
    class ChangedFile : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// A file opened once, with the open folder it lies in and its name there. What is checked through
    /// `File` is what an install links into place.
    struct HeldFile {
        Velmora::Core::FileDescriptor Folder{-1};
        std::string Name;
        Velmora::Core::FileDescriptor File{-1};
        /// The path, for messages.
        std::filesystem::path Shown;
    };

    /// Names of the index file and the two folders inside the shelves folder.
    static constexpr std::string_view IndexName = "installed.json";
    static constexpr std::string_view DownloadName = ".download";
    static constexpr std::string_view QuarantineName = "quarantaene";
    /// Quarantined files kept by the retention.
    static constexpr std::size_t QuarantineKeeps = 5;

    explicit ShelfStore(const Options::ShelfClientOptions& options, Velmora::Selbstupdate::Protokoll log = {},
                        std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {});

    const std::filesystem::path& ShelvesDirectory() const { return shelves_; }
    std::filesystem::path DownloadDirectory() const { return shelves_ / DownloadName; }
    std::filesystem::path QuarantineDirectory() const { return shelves_ / QuarantineName; }

    /// The index entries, in index order.
    std::vector<InstalledShelf> GetInstalled(std::stop_token stop = {});
    std::vector<ShelfFile> GetShelves(std::stop_token stop) override;
    Velmora::Selbstupdate::Ereignis<>& Changed() override { return changed_; }

    /// Installs the file at `path` as the one release of the entry's code: moves it into its place and
    /// records it in the index. The release replaced stays on disk until the next cleanup. Throws
    /// std::invalid_argument with the code rule's message for a bad code and for a number below 1.
    void Install(const InstalledShelf& info, const std::filesystem::path& path, std::stop_token stop = {});

    /// Installs the very file that `file` holds open. Its size, time and identity must be what they were
    /// when it was opened (`Opened`); otherwise it is refused as changed and nothing is installed.
    void Install(const InstalledShelf& info, const HeldFile& file, const struct ::stat& opened,
                 std::stop_token stop = {});

    /// Opens the file at `path` for an install: a regular file, not through a link at its own place,
    /// and walked by descriptors from the shelves folder when it lies in the store. Throws
    /// std::filesystem::filesystem_error.
    HeldFile Hold(const std::filesystem::path& path) const;

    /// The download folder, made where missing and opened by descriptor. Throws
    /// std::filesystem::filesystem_error, with ELOOP for a link.
    Velmora::Core::FileDescriptor OpenDownloadFolder() const;

    /// Deletes a file of the store through its folder's descriptor; false when that failed. A link
    /// found on the way is not followed.
    bool Remove(const std::filesystem::path& path) const;

    /// Installs a shelf file the user picked, through a copy in the download folder; the user's file
    /// stays. Throws the reader's RegalException for a file that is no readable release, and
    /// std::invalid_argument for a manifest whose code or number is not valid; in both cases nothing is
    /// written.
    InstalledShelf InstallLocalFile(const std::filesystem::path& path, std::stop_token stop = {});

    /// Moves a rejected file into the quarantine folder with a reason file beside it, keeping only the
    /// newest quarantined files; returns the new path. When that fails for the file system's reasons,
    /// the file is deleted instead and its path returned. Does not take the store's lock.
    std::filesystem::path Quarantine(const std::filesystem::path& path, std::string_view code,
                                     std::int32_t number, std::string_view reason);

    /// Deletes the shelf files in code folders that the index does not name; returns how many.
    std::int32_t Cleanup(std::stop_token stop = {});

    /// Deletes a file if it is there; false when that failed.
    static bool TryDelete(const std::filesystem::path& path);

    /// The file of an index entry.
    std::filesystem::path FileOf(std::string_view code, std::int32_t number) const;

private:
    /// The shelves folder; negative with errno ENOENT when it is missing and not to be made.
    Velmora::Core::FileDescriptor OpenShelves(bool create) const;
    /// The folder that holds `path`, walked from the shelves folder when it lies in the store.
    Velmora::Core::FileDescriptor OpenParent(const std::filesystem::path& path, bool create) const;
    const std::vector<InstalledShelf>& Index(std::stop_token stop);
    void WriteIndex(std::vector<InstalledShelf> shelves, std::stop_token stop);
    std::vector<InstalledShelf> IndexFromFiles() const;
    /// The code folders a cleanup and a rebuild of the index look into, by name.
    std::vector<std::string> CodeFolders(int shelves) const;
    /// A quarantine that failed for the file system's reasons: the file is deleted instead.
    std::filesystem::path GiveUp(const std::filesystem::path& path) const;
    void Log(Velmora::Selbstupdate::ProtokollEbene level, const std::string& text,
             std::exception_ptr error = nullptr) const;

    std::filesystem::path shelves_;
    Velmora::Selbstupdate::Protokoll log_;
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    Velmora::Core::OneSlotLock lock_;
    std::optional<std::vector<InstalledShelf>> index_;
    Velmora::Selbstupdate::Ereignis<> changed_;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
