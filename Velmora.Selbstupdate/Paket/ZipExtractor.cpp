#include "ZipExtractor.h"

#include "PackageErrors.h"

#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/FolderAt.h>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace Velmora::Selbstupdate::Paket {

const std::uint64_t MaxUnpackedBytes = VELMORA_UPDATE_ENTPACKT_HOECHSTENS;

namespace {

namespace fs = std::filesystem;

// As many links in a row as the kernel follows before it gives up.
constexpr int MaxLinkHops = 40;
// A link's target is a path, and no path is longer.
constexpr zip_uint64_t MaxLinkTargetBytes = 4095;

struct ArchiveFree {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryFree {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void Refuse(const std::string& why) {
    throw PackageError("Das Update-Paket ist beschädigt oder unzulässig (" + why + ").");
}

[[noreturn]] void DiskFailure(const fs::path& path) {
    throw fs::filesystem_error("Update nicht entpackbar", path,
                               std::error_code(errno, std::generic_category()));
}

// The components of an entry name; refuses every name that could leave the target folder.
std::vector<std::string> Components(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        Refuse("Eintrag „" + std::string(name) + "“");
    if (name.back() == '/')
        name.remove_suffix(1);
    std::vector<std::string> parts;
    for (;;) {
        const auto slash = name.find('/');
        const auto part = name.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            Refuse("Eintrag „" + std::string(name) + "“");
        parts.emplace_back(part);
        if (slash == std::string_view::npos)
            return parts;
        name.remove_prefix(slash + 1);
    }
}

std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += '/';
        path += parts[i];
    }
    return path;
}

enum class Kind { Folder, File, Link };

struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    std::vector<std::string> parts;
    Kind kind = Kind::File;
    mode_t permissions = 0;
    /// The uncompressed size the archive declares.
    zip_uint64_t size = 0;
    std::string target;
};

// Everything the archive will have put in place once it is unpacked: each place is one folder, one
// file or one link, and nothing lies below a file or a link.
class Tree {
public:
    void Add(const Entry& entry) {
        for (std::size_t i = 1; i < entry.parts.size(); ++i) {
            const auto folder = Joined(entry.parts, i);
            const auto [place, added] = places_.try_emplace(folder, Place{Kind::Folder, nullptr});
            if (!added && place->second.kind == Kind::Link)
                Refuse("„" + entry.name + "“ liegt unter dem Verweis „" + folder + "“");
            if (!added && place->second.kind != Kind::Folder)
                Refuse("„" + folder + "“ ist Datei und Ordner zugleich");
        }
        const auto path = Joined(entry.parts, entry.parts.size());
        const auto [place, added] = places_.try_emplace(path, Place{entry.kind, &entry});
        if (added || (entry.kind == Kind::Folder && place->second.kind == Kind::Folder))
            return;
        if (entry.kind == Kind::Folder || place->second.kind == Kind::Folder)
            Refuse("„" + path + "“ ist Datei und Ordner zugleich");
        Refuse("„" + path + "“ steht doppelt im Paket");
    }

    /// The link of the archive at that place, or nullptr.
    const Entry* LinkAt(const std::string& path) const {
        const auto place = places_.find(path);
        return place != places_.end() && place->second.kind == Kind::Link ? place->second.entry : nullptr;
    }

private:
    struct Place {
        Kind kind;
        const Entry* entry;
    };
    std::map<std::string, Place> places_;
};

std::deque<std::string> TargetParts(const Entry& link) {
    const auto& target = link.target;
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos ||
        target.find('\\') != std::string::npos)
        Refuse("Verweis auf „" + target + "“");
    std::deque<std::string> parts;
    std::string_view rest = target;
    for (;;) {
        const auto slash = rest.find('/');
        parts.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            return parts;
        rest.remove_prefix(slash + 1);
    }
}

// Follows the link the way the kernel will once everything stands, through every other link of the
// archive on the way, so that no chain can lead out of the folder. Where the way reaches a place the
// archive leaves empty, the rest is taken by its text alone, which is the stricter reading.
void CheckLink(const Tree& tree, const Entry& link) {
    std::vector<std::string> folder(link.parts.begin(), link.parts.end() - 1);
    auto rest = TargetParts(link);
    int hops = 0;
    while (!rest.empty()) {
        auto part = std::move(rest.front());
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (folder.empty())
                Refuse("Verweis „" + link.name + "“ auf „" + link.target + "“ führt aus dem Ordner");
            folder.pop_back();
            continue;
        }
        folder.push_back(std::move(part));
        const Entry* next = tree.LinkAt(Joined(folder, folder.size()));
        if (next == nullptr)
            continue;
        if (++hops > MaxLinkHops)
            Refuse("Verweis „" + link.name + "“ führt im Kreis");
        // The next link's target counts from that link's own folder.
        folder.pop_back();
        auto more = TargetParts(*next);
        rest.insert(rest.begin(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
}

std::unique_ptr<zip_file_t, EntryFree> Open(zip_t* archive, const Entry& entry) {
    std::unique_ptr<zip_file_t, EntryFree> file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        Refuse("Eintrag „" + entry.name + "“ nicht lesbar");
    return file;
}

// Reads the entry piece by piece, handing each piece on; never more than the header declares.
template <typename Consume> void Stream(zip_t* archive, const Entry& entry, Consume consume) {
    const auto file = Open(archive, entry);
    std::vector<char> buffer(1 << 16);
    zip_uint64_t total = 0;
    for (;;) {
        // libzip checks the CRC when the entry has been read to its end and reports a mismatch here.
        const auto n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0)
            Refuse("Eintrag „" + entry.name + "“ beschädigt");
        if (n == 0)
            break;
        const auto count = static_cast<zip_uint64_t>(n);
        if (count > entry.size - total)
            Refuse("Eintrag „" + entry.name + "“ ist größer, als er angibt");
        consume(buffer.data(), static_cast<std::size_t>(count));
        total += count;
    }
    if (total != entry.size)
        Refuse("Eintrag „" + entry.name + "“ beschädigt");
}

std::string ReadLinkTarget(zip_t* archive, const Entry& entry) {
    if (entry.size > MaxLinkTargetBytes)
        Refuse("Verweis „" + entry.name + "“ zu lang");
    std::string target;
    Stream(archive, entry, [&](const char* data, std::size_t size) { target.append(data, size); });
    return target;
}

// The folder of the first `count` parts below the root, made where missing and opened without ever
// following a link.
Core::FileDescriptor OpenFolder(int root, const std::vector<std::string>& parts, std::size_t count,
                                const fs::path& targetFolder) {
    Core::FileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (current.Get() < 0)
        DiskFailure(targetFolder);
    for (std::size_t i = 0; i < count; ++i) {
        const auto path = targetFolder / Joined(parts, i + 1);
        auto next = Core::OpenFolderAt(current.Get(), parts[i], true);
        if (next.Get() < 0) {
            if (errno == ENOTDIR || errno == ELOOP)
                Refuse("„" + Joined(parts, i + 1) + "“ ist Datei und Ordner zugleich");
            DiskFailure(path);
        }
        current = std::move(next);
    }
    return current;
}

void WriteAll(int fd, const char* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        const auto n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            DiskFailure(path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WriteFile(zip_t* archive, const Entry& entry, int folder, const fs::path& targetFolder) {
    const auto path = targetFolder / Joined(entry.parts, entry.parts.size());
    const mode_t mode = entry.permissions != 0 ? entry.permissions : 0644;
    const Core::FileDescriptor out(::openat(folder, entry.parts.back().c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.Get() < 0) {
        if (errno == EEXIST)
            Refuse("„" + entry.name + "“ steht doppelt im Paket");
        DiskFailure(path);
    }
    Stream(archive, entry,
           [&](const char* data, std::size_t size) { WriteAll(out.Get(), data, size, path); });
    // The umask must not take execute bits from the program.
    if (::fchmod(out.Get(), mode) != 0 || ::fsync(out.Get()) != 0)
        DiskFailure(path);
}

// What the archive's central directory says of each entry, before anything is written.
std::vector<Entry> ListEntries(zip_t* archive) {
    std::vector<Entry> entries;
    const auto count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry entry;
        entry.index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive, entry.index, ZIP_FL_ENC_RAW);
        if (!rawName)
            Refuse("Eintrag ohne Namen");
        entry.name = rawName;
        entry.parts = Components(entry.name);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, entry.index, 0, &system, &attributes) != 0)
            Refuse("Eintrag „" + entry.name + "“ ohne Attribute");
        const mode_t unixMode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        entry.permissions = unixMode & 0777;
        if (entry.name.back() == '/' || S_ISDIR(unixMode)) {
            entry.kind = Kind::Folder;
        } else {
            entry.kind = S_ISLNK(unixMode) ? Kind::Link : Kind::File;
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(archive, entry.index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
                Refuse("Eintrag „" + entry.name + "“ ohne Größe");
            entry.size = stat.size;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

void ExtractZip(int fd, const fs::path& targetFolder, std::uint64_t maxTotalBytes) {
    const int own = ::dup(fd);
    if (own < 0)
        DiskFailure(targetFolder);
    int error = 0;
    std::unique_ptr<zip_t, ArchiveFree> archive(zip_fdopen(own, ZIP_CHECKCONS | ZIP_RDONLY, &error));
    if (!archive) {
        ::close(own);
        Refuse("kein ZIP-Archiv");
    }

    // Everything is judged before the first byte is written: the sizes, the places, and where each
    // link leads within the whole archive.
    auto entries = ListEntries(archive.get());
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
        if (entry.size > maxTotalBytes - total)
            Refuse("entpackt größer als " + std::to_string(maxTotalBytes) + " Bytes");
        total += entry.size;
    }
    Tree tree;
    for (const auto& entry : entries)
        tree.Add(entry);
    for (auto& entry : entries)
        if (entry.kind == Kind::Link)
            entry.target = ReadLinkTarget(archive.get(), entry);
    for (const auto& entry : entries)
        if (entry.kind == Kind::Link)
            CheckLink(tree, entry);

    if (::mkdir(targetFolder.c_str(), 0755) != 0)
        DiskFailure(targetFolder);
    const Core::FileDescriptor root(
        ::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.Get() < 0)
        DiskFailure(targetFolder);
    for (const auto& entry : entries) {
        if (entry.kind == Kind::Folder) {
            OpenFolder(root.Get(), entry.parts, entry.parts.size(), targetFolder);
        } else if (entry.kind == Kind::File) {
            const auto folder = OpenFolder(root.Get(), entry.parts, entry.parts.size() - 1, targetFolder);
            WriteFile(archive.get(), entry, folder.Get(), targetFolder);
        }
    }
    // Links last: while files are written, none exists to be written through.
    for (const auto& entry : entries) {
        if (entry.kind != Kind::Link)
            continue;
        const auto folder = OpenFolder(root.Get(), entry.parts, entry.parts.size() - 1, targetFolder);
        if (::symlinkat(entry.target.c_str(), folder.Get(), entry.parts.back().c_str()) != 0) {
            if (errno == EEXIST)
                Refuse("„" + entry.name + "“ steht doppelt im Paket");
            DiskFailure(targetFolder / Joined(entry.parts, entry.parts.size()));
        }
    }
}

} // namespace Velmora::Selbstupdate::Paket
