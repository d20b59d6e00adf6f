#include "ZipExtractor.h"

#include "PackageErrors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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
namespace {

namespace fs = std::filesystem;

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

fs::path Join(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
    fs::path path = root;
    for (std::size_t i = 0; i < count; ++i)
        path /= parts[i];
    return path;
}

void MakeFolders(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i) {
        const auto folder = Join(root, parts, i);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            DiskFailure(folder);
        struct stat info{};
        // lstat: a link in the way (impossible while links come last, but cheap to rule out) is refused.
        if (::lstat(folder.c_str(), &info) != 0)
            DiskFailure(folder);
        if (!S_ISDIR(info.st_mode))
            Refuse("„" + folder.filename().string() + "“ ist Datei und Ordner zugleich");
    }
}

std::string ReadEntry(zip_t* archive, zip_uint64_t index, const std::string& name) {
    std::unique_ptr<zip_file_t, EntryFree> file(zip_fopen_index(archive, index, 0));
    if (!file)
        Refuse("Eintrag „" + name + "“ nicht lesbar");
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        // libzip checks the CRC when the entry has been read to its end and reports a mismatch here.
        const auto n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            Refuse("Eintrag „" + name + "“ beschädigt");
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

void WriteFile(const fs::path& path, const std::string& content, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            Refuse("„" + path.filename().string() + "“ steht doppelt im Paket");
        DiskFailure(path);
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const auto n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            errno = error;
            DiskFailure(path);
        }
        written += static_cast<std::size_t>(n);
    }
    // The umask must not take execute bits from the program.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        DiskFailure(path);
    }
    ::close(fd);
}

// A link's target, resolved by its text alone from the link's folder, must stay inside the root.
void CheckLinkTarget(const std::vector<std::string>& linkParts, const std::string& target) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos ||
        target.find('\\') != std::string::npos)
        Refuse("Verweis auf „" + target + "“");
    std::size_t depth = linkParts.size() - 1;
    std::string_view rest = target;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto part = rest.substr(0, slash);
        if (part == "..") {
            if (depth == 0)
                Refuse("Verweis auf „" + target + "“");
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
}

} // namespace

void ExtractZip(int fd, const fs::path& targetFolder) {
    const int own = ::dup(fd);
    if (own < 0)
        DiskFailure(targetFolder);
    int error = 0;
    std::unique_ptr<zip_t, ArchiveFree> archive(zip_fdopen(own, ZIP_CHECKCONS | ZIP_RDONLY, &error));
    if (!archive) {
        ::close(own);
        Refuse("kein ZIP-Archiv");
    }
    if (::mkdir(targetFolder.c_str(), 0755) != 0)
        DiskFailure(targetFolder);

    struct Link {
        std::vector<std::string> parts;
        std::string target;
    };
    std::vector<Link> links;
    const auto count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (!rawName)
            Refuse("Eintrag ohne Namen");
        const std::string name = rawName;
        const auto parts = Components(name);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) != 0)
            Refuse("Eintrag „" + name + "“ ohne Attribute");
        const mode_t unixMode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;

        if (name.back() == '/' || S_ISDIR(unixMode)) {
            MakeFolders(targetFolder, parts, parts.size());
            continue;
        }
        MakeFolders(targetFolder, parts, parts.size() - 1);
        auto content = ReadEntry(archive.get(), index, name);
        if (S_ISLNK(unixMode)) {
            CheckLinkTarget(parts, content);
            links.push_back({parts, std::move(content)});
            continue;
        }
        const mode_t permissions = unixMode & 0777;
        WriteFile(Join(targetFolder, parts, parts.size()), content, permissions != 0 ? permissions : 0644);
    }
    for (const auto& link : links) {
        const auto path = Join(targetFolder, link.parts, link.parts.size());
        if (::symlink(link.target.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST)
                Refuse("„" + path.filename().string() + "“ steht doppelt im Paket");
            DiskFailure(path);
        }
    }
    // A link through another link escapes what the text alone shows; where each one really leads
    // settles it.
    std::error_code failure;
    const auto root = fs::canonical(targetFolder, failure);
    for (const auto& link : links) {
        const auto path = Join(targetFolder, link.parts, link.parts.size());
        const auto resolved = fs::weakly_canonical(path, failure);
        const auto [rootEnd, ignored] =
            std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (failure || rootEnd != root.end())
            Refuse("Verweis auf „" + link.target + "“");
    }
}

} // namespace Velmora::Selbstupdate::Paket
