#include "ShelfStore.h"

#include "RegalFormat.h"
#include "RegalReader.h"
#include "ShelfStoreError.h"

#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchPrefixTable.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FolderAt.h>
#include <Velmora.Core/TemporaryFileAt.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace KAVIRON::Wiki::Client::Core::Regale {

namespace fs = std::filesystem;
using Velmora::Core::FileDescriptor;
using Velmora::Selbstupdate::ProtokollEbene;

namespace {

constexpr std::string_view Extension = ".regal";
/// Stands in the quarantine name for a code that breaks the code rule, so that no outside code
/// becomes part of a path.
constexpr std::string_view UnknownCode = "unbekannt";

Contracts::DateTime UtcTime(Velmora::Core::Instant instant) {
    return Contracts::DateTime::Utc(std::chrono::time_point_cast<Contracts::Ticks>(instant));
}

void CheckRelease(std::string_view code, std::int32_t number) {
    if (const auto message = RegalFormat::PruefeCode(code))
        throw std::invalid_argument(*message);
    // The index drops such entries when it is read again, and a cleanup would then delete the file.
    if (number < 1)
        throw std::invalid_argument("Die Nummer der Regalausgabe muss größer als 0 sein.");
}

bool IsShelfFileName(const std::string& name) {
    return name.size() > Extension.size() && name.ends_with(Extension);
}

[[noreturn]] void Fail(const char* what, const fs::path& path, int error = errno) {
    ShelfStoreError::Throw(what, path, error);
}

/// What lies at `name` in `folder`, the link itself where one lies there.
bool StatAt(int folder, const std::string& name, struct ::stat& info) {
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Calls `visit` with the code, the open code folder, the name and what lies there (a link as itself)
// for every entry named like a shelf file in each of the code folders.
template <typename Visit>
void VisitShelfFiles(int root, const std::vector<std::string>& codes, const Visit& visit) {
    for (const auto& code : codes) {
        const auto folder = Velmora::Core::OpenFolderAt(root, code, false);
        if (folder.Get() < 0)
            continue;
        for (const auto& name : Velmora::Core::FolderEntries(folder.Get())) {
            struct ::stat info {};
            if (IsShelfFileName(name) && StatAt(folder.Get(), name, info))
                visit(code, folder.Get(), name, info);
        }
    }
}

bool SameInode(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Size and modification time; the change time also moves when a name of the file goes, which is no
// change of its bytes.
bool Unchanged(const struct ::stat& a, const struct ::stat& b) {
    return SameInode(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A copy of the open file `from` under a temporary name of its own in `folder`, renamed to `name`, so
// that the name never shows a partial file, also when another process copies to the same name at the
// same time; a temporary file that a crash left behind never stands in the way. The copy keeps the
// file's own times, which the quarantine's retention goes by.
void CopyInto(int from, int folder, const std::string& name, const fs::path& shown) {
    struct ::stat source {};
    if (::fstat(from, &source) != 0)
        Fail("Die Datei ließ sich nicht lesen", shown);
    std::optional<Velmora::Core::TemporaryFileAt> out;
    try {
        out.emplace(folder, "." + name, ".tmp", 0644);
    } catch (const std::system_error& error) {
        Fail("Die Datei ließ sich nicht anlegen", shown, error.code().value());
    }
    std::vector<char> buffer(1 << 16);
    off_t position = 0;
    for (;;) {
        const auto n = ::pread(from, buffer.data(), buffer.size(), position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("Die Datei ließ sich nicht lesen", shown);
        if (n == 0)
            break;
        try {
            out->File().WriteAll(std::span<const char>(buffer.data(), static_cast<std::size_t>(n)));
        } catch (const std::system_error& error) {
            Fail("Die Datei ließ sich nicht sichern", shown, error.code().value());
        }
        position += n;
    }
    const struct ::timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(out->File().Get(), times) != 0)
        Fail("Die Datei ließ sich nicht sichern", shown);
    try {
        out->Close();
    } catch (const std::system_error& error) {
        Fail("Die Datei ließ sich nicht sichern", shown, error.code().value());
    }
    try {
        out->ReplaceName(name);
    } catch (const std::system_error& error) {
        Fail("Die Datei ließ sich nicht ablegen", shown, error.code().value());
    }
}

// Moves `name` of `from` to `name` of `to`, replacing what lies there; across file systems as a copy.
void MoveReplacing(int from, const std::string& name, int to, const std::string& target,
                   const fs::path& shown) {
    if (::renameat(from, name.c_str(), to, target.c_str()) == 0)
        return;
    if (errno != EXDEV)
        Fail("Die Datei ließ sich nicht verschieben", shown);
    const FileDescriptor file(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
        Fail("Die Datei ließ sich nicht öffnen", shown);
    CopyInto(file.Get(), to, target, shown);
    ::unlinkat(from, name.c_str(), 0);
}

// Makes the search's prefix table of the shelf file `name` in the open `folder` beside it, unless one that
// belongs to it is there already; false when it could not be made. The folder is reached through its
// descriptor, never through its path again. A stop ends it with OperationCanceled.
bool MakePrefixes(int folder, const std::string& name, std::stop_token stop) {
    const auto path = fs::path(Velmora::Core::DescriptorPath(folder)) / name;
    try {
        const auto reader = RegalReader::Oeffnen(path.string());
        const auto engine = reader->Suche();
        Search::WikiSearchPrefixTable::Open(path, *engine, stop);
        engine->Dispose();
        reader->Dispose();
        return fs::exists(Search::WikiSearchPrefixTable::FileOf(path));
    } catch (const Velmora::Core::OperationCanceled&) {
        throw;
    } catch (const std::exception&) {
        // Without a table the library makes it in the background, as for a shelf copied in by hand.
        return false;
    }
}

// Whether the held file lies in the folder of `target` under its name.
bool AtPlace(const ShelfStore::HeldFile& file, const fs::path& target) {
    struct ::stat from {};
    struct ::stat to {};
    return file.Name == target.filename().string() && ::fstat(file.Folder.Get(), &from) == 0 &&
           ::stat(target.parent_path().c_str(), &to) == 0 && SameInode(from, to);
}

std::string QuarantineStamp(Velmora::Core::Instant now) {
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(now - day));
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace

ShelfStore::ShelfStore(const Options::ShelfClientOptions& options, Velmora::Selbstupdate::Protokoll log,
                       std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : shelves_(fs::absolute(options.ShelvesFolder()).lexically_normal()), log_(std::move(log)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()) {
    if (!shelves_.has_filename() && shelves_.has_relative_path())
        shelves_ = shelves_.parent_path();
}

fs::path ShelfStore::FileOf(std::string_view code, std::int32_t number) const {
    return shelves_ / std::string(code) / RegalFormat::Dateiname(code, number);
}

void ShelfStore::Log(ProtokollEbene level, const std::string& text, std::exception_ptr error) const {
    if (log_)
        log_(level, text, std::move(error));
}

bool ShelfStore::TryDelete(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    return !error;
}

FileDescriptor ShelfStore::OpenShelves(bool create) const {
    return Velmora::Core::OpenFolderPath(shelves_, create);
}

FileDescriptor ShelfStore::OpenParent(const fs::path& path, bool create) const {
    const auto parent = fs::absolute(path).lexically_normal().parent_path();
    const auto relative = parent.lexically_relative(shelves_);
    if (relative.empty() || *relative.begin() == "..")
        return Velmora::Core::OpenFolderPath(parent, create);
    auto folder = OpenShelves(create);
    for (const auto& part : relative) {
        if (folder.Get() < 0)
            break;
        if (part == ".")
            continue;
        folder = Velmora::Core::OpenFolderAt(folder.Get(), part.string(), create);
    }
    return folder;
}

FileDescriptor ShelfStore::OpenDownloadFolder() const {
    auto folder = OpenParent(DownloadDirectory() / "x", true);
    if (folder.Get() < 0)
        Fail("Der Download-Ordner der Regale ließ sich nicht öffnen", DownloadDirectory());
    return folder;
}

ShelfStore::HeldFile ShelfStore::Hold(const fs::path& path) const {
    HeldFile held;
    held.Shown = path;
    held.Name = path.filename().string();
    held.Folder = OpenParent(path, false);
    if (held.Folder.Get() < 0)
        Fail("Der Ordner der Datei ließ sich nicht öffnen", path);
    held.File =
        FileDescriptor(::openat(held.Folder.Get(), held.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (held.File.Get() < 0)
        Fail("Die Datei ließ sich nicht öffnen", path);
    struct ::stat info {};
    if (::fstat(held.File.Get(), &info) != 0)
        Fail("Die Datei ließ sich nicht öffnen", path);
    if (!S_ISREG(info.st_mode))
        Fail("Die Datei ist keine gewöhnliche Datei", path, EINVAL);
    return held;
}

bool ShelfStore::Remove(const fs::path& path) const {
    const auto folder = OpenParent(path, false);
    if (folder.Get() < 0)
        return errno == ENOENT;
    return ::unlinkat(folder.Get(), path.filename().c_str(), 0) == 0 || errno == ENOENT;
}

std::vector<InstalledShelf> ShelfStore::GetInstalled(std::stop_token stop) {
    const Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
    return Index(stop);
}

std::vector<ShelfFile> ShelfStore::GetShelves(std::stop_token stop) {
    std::vector<ShelfFile> files;
    for (const auto& shelf : GetInstalled(stop))
        files.push_back({shelf.Code, shelf.Number, FileOf(shelf.Code, shelf.Number).string()});
    return files;
}

const std::vector<InstalledShelf>& ShelfStore::Index(std::stop_token stop) {
    if (index_)
        return *index_;
    std::optional<InstalledShelvesFile> file;
    const auto folder = OpenShelves(false);
    if (folder.Get() < 0 && errno != ENOENT)
        Fail("Der Ordner der Regale ließ sich nicht öffnen", shelves_);
    try {
        if (folder.Get() >= 0)
            file = Options::JsonFiles::ReadAt<InstalledShelvesFile>(folder.Get(), std::string(IndexName),
                                                                    shelves_ / IndexName, stop);
    } catch (const Options::ClientJsonError&) {
        Log(ProtokollEbene::Fehler, "Verzeichnis der Regale ist nicht lesbar und wird neu angelegt",
            std::current_exception());
        // The shelf files still say what they are: an empty index would let the next cleanup delete
        // every installed shelf.
        index_ = IndexFromFiles();
        return *index_;
    }
    std::vector<InstalledShelf> shelves;
    if (file) {
        for (const auto& entry : file->Shelves) {
            if (RegalFormat::PruefeCode(entry.Code) || entry.Number <= 0)
                continue;
            const auto same = std::find_if(shelves.begin(), shelves.end(), [&](const InstalledShelf& kept) {
                return kept.Code == entry.Code;
            });
            if (same == shelves.end())
                shelves.push_back(entry);
            else if (entry.Number > same->Number)
                *same = entry;
        }
    }
    index_ = std::move(shelves);
    return *index_;
}

void ShelfStore::WriteIndex(std::vector<InstalledShelf> shelves, std::stop_token stop) {
    InstalledShelvesFile file{std::move(shelves)};
    const auto folder = OpenShelves(true);
    if (folder.Get() < 0)
        Fail("Der Ordner der Regale ließ sich nicht öffnen", shelves_);
    Options::JsonFiles::WriteAt(folder.Get(), std::string(IndexName), shelves_ / IndexName, file, stop);
    index_ = std::move(file.Shelves);
}

std::vector<std::string> ShelfStore::CodeFolders(int shelves) const {
    std::vector<std::string> folders;
    for (const auto& name : Velmora::Core::FolderEntries(shelves)) {
        // The quarantine's name passes the code rule; its files are kept by its own retention. A linked
        // folder may lead anywhere and is never looked into.
        struct ::stat info {};
        if (name == QuarantineName || RegalFormat::PruefeCode(name) || !StatAt(shelves, name, info) ||
            !S_ISDIR(info.st_mode))
            continue;
        folders.push_back(name);
    }
    return folders;
}

std::vector<InstalledShelf> ShelfStore::IndexFromFiles() const {
    std::vector<InstalledShelf> shelves;
    const auto root = OpenShelves(false);
    if (root.Get() < 0)
        return shelves;
    const auto visit = [&](const std::string& code, int, const std::string& name, const struct ::stat& info) {
        if (!S_ISREG(info.st_mode))
            return;
        const auto path = shelves_ / code / name;
        std::int32_t number = 0;
        try {
            const auto reader = RegalReader::Oeffnen(path.string());
            // Only a file at its own place counts: the folder and the name follow from its manifest.
            if (reader->Manifest().Code != code)
                return;
            number = reader->Manifest().Number;
        } catch (const std::exception&) {
            return;
        }
        if (number < 1 || name != RegalFormat::Dateiname(code, number))
            return;
        const auto same = std::find_if(shelves.begin(), shelves.end(),
                                       [&](const InstalledShelf& kept) { return kept.Code == code; });
        if (same != shelves.end() && same->Number >= number)
            return;
        InstalledShelf shelf;
        shelf.Code = code;
        shelf.Number = number;
        shelf.FileName = RegalFormat::Dateiname(code, number);
        shelf.Size = static_cast<std::int64_t>(info.st_size);
        shelf.Sha256 = RegalReader::Sha256(path.string());
        shelf.InstalledAt = UtcTime(
            std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::time_point(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec))));
        if (same != shelves.end())
            *same = std::move(shelf);
        else
            shelves.push_back(std::move(shelf));
    };
    VisitShelfFiles(root.Get(), CodeFolders(root.Get()), visit);
    return shelves;
}

void ShelfStore::Install(const InstalledShelf& info, const fs::path& path, std::stop_token stop) {
    CheckRelease(info.Code, info.Number);
    const auto held = Hold(path);
    struct ::stat opened {};
    if (::fstat(held.File.Get(), &opened) != 0)
        Fail("Die Datei ließ sich nicht öffnen", path);
    Install(info, held, opened, stop);
}

void ShelfStore::Install(const InstalledShelf& info, const HeldFile& file, const struct ::stat& opened,
                         std::stop_token stop) {
    CheckRelease(info.Code, info.Number);
    const auto target = FileOf(info.Code, info.Number);
    const auto name = target.filename().string();
    // The prefix table of the search is made beside the file before it takes its place, and goes with
    // it, so that the library never shows the release without its table; it belongs to the file itself
    // (not to its name), and one made from a file put at the name meanwhile is never read.
    const std::string suffix(Search::WikiSearchPrefixTable::Suffix);
    const auto table = file.Name + suffix;
    const bool tableMade = MakePrefixes(file.Folder.Get(), file.Name, stop);
    // A table left beside the file in another folder (a failed install) goes; one of a file that already
    // lies at its place stays with it.
    struct RemoveLeftTable {
        int Folder;
        const std::string& Name;
        bool Keep = false;
        ~RemoveLeftTable() {
            if (!Keep)
                ::unlinkat(Folder, Name.c_str(), 0);
        }
    } removeLeft{file.Folder.Get(), table, AtPlace(file, target)};
    {
        const Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
        const auto shelves = OpenShelves(true);
        if (shelves.Get() < 0)
            Fail("Der Ordner der Regale ließ sich nicht öffnen", shelves_);
        const auto folder = Velmora::Core::OpenFolderAt(shelves.Get(), info.Code, true);
        if (folder.Get() < 0)
            Fail("Der Ordner des Regals ließ sich nicht öffnen", target.parent_path());
        // What was checked is what goes into place: the file must not have changed since it was opened.
        struct ::stat now {};
        if (::fstat(file.File.Get(), &now) != 0)
            Fail("Die Datei ließ sich nicht lesen", file.Shown);
        if (!Unchanged(now, opened))
            throw ChangedFile("Die Datei wurde nach ihrer Prüfung verändert.");
        struct ::stat there {};
        if (!StatAt(folder.Get(), name, there) || !SameInode(there, now)) {
            // The open file itself gets the new name, not whatever its old name holds by now; across file
            // systems it is copied from the same descriptor.
            const auto temporary = Options::JsonFiles::TemporaryPath(name).string();
            if (::linkat(AT_FDCWD, Velmora::Core::DescriptorPath(file.File.Get()).c_str(), folder.Get(),
                         temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                if (::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
                    const int error = errno;
                    ::unlinkat(folder.Get(), temporary.c_str(), 0);
                    Fail("Die Datei ließ sich nicht ablegen", target, error);
                }
            } else {
                CopyInto(file.File.Get(), folder.Get(), name, target);
            }
            struct ::stat old {};
            if (StatAt(file.Folder.Get(), file.Name, old) && SameInode(old, now))
                ::unlinkat(file.Folder.Get(), file.Name.c_str(), 0);
        }
        struct ::stat placed {};
        const bool linked = StatAt(folder.Get(), name, placed) && SameInode(placed, now);
        if (!linked) {
            // A copy is another file than the one the table was made from.
            MakePrefixes(folder.Get(), name, stop);
        } else if (tableMade && !removeLeft.Keep &&
                   ::renameat(file.Folder.Get(), table.c_str(), folder.Get(), (name + suffix).c_str()) != 0) {
            MakePrefixes(folder.Get(), name, stop);
        }
        ::fsync(folder.Get());
        const auto& index = Index(stop);
        auto entry = info;
        entry.FileName = RegalFormat::Dateiname(info.Code, info.Number);
        entry.InstalledAt = UtcTime(clock_->JetztUtc());
        std::vector<InstalledShelf> shelvesNow;
        for (const auto& shelf : index)
            if (shelf.Code != info.Code)
                shelvesNow.push_back(shelf);
        shelvesNow.push_back(std::move(entry));
        std::stable_sort(shelvesNow.begin(), shelvesNow.end(),
                         [](const InstalledShelf& a, const InstalledShelf& b) { return a.Code < b.Code; });
        WriteIndex(std::move(shelvesNow), stop);
        Log(ProtokollEbene::Info,
            "Regal " + info.Code + " Ausgabe " + std::to_string(info.Number) + " installiert");
    }
    changed_.Ausloesen();
}

InstalledShelf ShelfStore::InstallLocalFile(const fs::path& path, std::stop_token stop) {
    InstalledShelf entry;
    {
        const auto reader = RegalReader::Oeffnen(path.string());
        entry.Code = reader->Manifest().Code.value_or("");
        entry.Number = reader->Manifest().Number;
    }
    // The copy's name is made from the code, so the code is checked before any path is built from it.
    CheckRelease(entry.Code, entry.Number);
    const auto downloads = OpenDownloadFolder();
    const auto name = RegalFormat::Dateiname(entry.Code, entry.Number) + ".import";
    {
        // The user's own pick may be a link to the file; it is only read.
        const FileDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (source.Get() < 0)
            Fail("Die Datei ließ sich nicht öffnen", path);
        CopyInto(source.Get(), downloads.Get(), name, DownloadDirectory() / name);
    }
    auto held = Hold(DownloadDirectory() / name);
    struct ::stat opened {};
    if (::fstat(held.File.Get(), &opened) != 0)
        Fail("Die Datei ließ sich nicht öffnen", held.Shown);
    entry.Size = static_cast<std::int64_t>(opened.st_size);
    entry.Sha256 = Velmora::Selbstupdate::Paket::Sha256HexOfDescriptor(held.File.Get(), held.Shown);
    Install(entry, held, opened, stop);
    return entry;
}

fs::path ShelfStore::Quarantine(const fs::path& path, std::string_view code, std::int32_t number,
                                std::string_view reason) {
    try {
        const auto folder = QuarantineDirectory();
        const auto source = OpenParent(path, false);
        if (source.Get() < 0)
            Fail("Der Ordner der Datei ließ sich nicht öffnen", path);
        const auto quarantine = OpenParent(folder / "x", true);
        if (quarantine.Get() < 0)
            Fail("Die Quarantäne ließ sich nicht öffnen", folder);
        const std::string safeCode(RegalFormat::PruefeCode(code) ? UnknownCode : code);
        const auto name = safeCode + "-" + std::to_string(number) + "-" +
                          QuarantineStamp(clock_->JetztUtc()) + std::string(Extension);
        const auto target = folder / name;
        MoveReplacing(source.Get(), path.filename().string(), quarantine.Get(), name, target);
        Velmora::Core::WriteFileAt(quarantine.Get(), name + ".txt", folder / (name + ".txt"), reason,
                                   Velmora::Core::TemporaryName::Hidden());

        std::vector<std::pair<struct ::timespec, std::string>> kept;
        for (const auto& entry : Velmora::Core::FolderEntries(quarantine.Get())) {
            struct ::stat info {};
            if (IsShelfFileName(entry) && StatAt(quarantine.Get(), entry, info) && S_ISREG(info.st_mode))
                kept.emplace_back(info.st_mtim, entry);
        }
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec
                                                    : a.first.tv_nsec > b.first.tv_nsec;
        });
        for (std::size_t i = QuarantineKeeps; i < kept.size(); ++i) {
            ::unlinkat(quarantine.Get(), kept[i].second.c_str(), 0);
            ::unlinkat(quarantine.Get(), (kept[i].second + ".txt").c_str(), 0);
        }
        Log(ProtokollEbene::Warnung, "Regal " + std::string(code) + " Ausgabe " + std::to_string(number) +
                                         " verworfen: " + std::string(reason));
        return target;
    } catch (const std::system_error&) {
        return GiveUp(path);
    } catch (const Velmora::Core::AtomicFileError&) {
        return GiveUp(path);
    }
}

fs::path ShelfStore::GiveUp(const fs::path& path) const {
    Log(ProtokollEbene::Warnung, "Datei " + path.string() + " ließ sich nicht in die Quarantäne legen",
        std::current_exception());
    Remove(path);
    return path;
}

std::int32_t ShelfStore::Cleanup(std::stop_token stop) {
    const Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
    std::vector<std::pair<std::string, std::string>> keep;
    for (const auto& shelf : Index(stop))
        keep.emplace_back(shelf.Code, RegalFormat::Dateiname(shelf.Code, shelf.Number));
    std::vector<std::string> deleted;
    const auto root = OpenShelves(false);
    if (root.Get() < 0) {
        if (errno != ENOENT)
            Fail("Der Ordner der Regale ließ sich nicht öffnen", shelves_);
        return 0;
    }
    VisitShelfFiles(
        root.Get(), CodeFolders(root.Get()),
        [&](const std::string& code, int folder, const std::string& name, const struct ::stat& info) {
            if (S_ISDIR(info.st_mode) ||
                std::find(keep.begin(), keep.end(), std::pair(code, name)) != keep.end())
                return;
            if (::unlinkat(folder, name.c_str(), 0) != 0)
                return;
            deleted.push_back(fs::path(name).stem().string());
            // The search's prefix table of that release goes with it.
            const auto table = name + std::string(Search::WikiSearchPrefixTable::Suffix);
            ::unlinkat(folder, table.c_str(), 0);
        });
    if (!deleted.empty()) {
        std::string names;
        for (const auto& name : deleted)
            names += (names.empty() ? "" : ", ") + name;
        Log(ProtokollEbene::Info, "Alte Regalausgaben entfernt: " + names);
    }
    return static_cast<std::int32_t>(deleted.size());
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
