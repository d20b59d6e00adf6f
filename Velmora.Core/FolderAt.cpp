/*
 * Opens, lists and deletes folders relative to descriptors that are already open. RemoveTree
 * splits the path into a parent folder and a last name, then RemoveEntry works depth first: it
 * unlinks the name, or opens it as a folder, lists it through FolderEntries, removes the content
 * and finally the emptied folder. An entry that has already vanished counts as removed at each of
 * these steps.
 */
#include "FolderAt.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Core {

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct FolderListFree {
    void operator()(DIR* list) const { ::closedir(list); }
};

} // namespace

FileDescriptor OpenFolderAt(int parent, const std::string& name, bool create) {
    // EEXIST says only that something has the name; whether it is a folder is left to the open
    // below.
    if (create && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        return FileDescriptor(-1);
    return FileDescriptor(::openat(parent, name.c_str(), FolderFlags));
}

FileDescriptor OpenFolderPath(const std::filesystem::path& path, bool create) {
    if (create) {
        std::error_code error;
        // The error is dropped here because a missing parent makes the mkdir below fail, and that
        // sets the errno the caller reads.
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), error);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return FileDescriptor(-1);
    }
    return FileDescriptor(::open(path.c_str(), FolderFlags));
}

std::vector<std::string> FolderEntries(int folder) {
    // The listing reads through a descriptor of its own, so the caller's keeps its position.
    const int own = ::openat(folder, ".", FolderFlags);
    if (own < 0)
        throw std::system_error(errno, std::generic_category(), "opendir");
    std::unique_ptr<DIR, FolderListFree> list(::fdopendir(own));
    if (!list) {
        // Without a stream nobody else closes `own`, and close may overwrite errno, so the cause
        // is kept first. Once fdopendir succeeds, closedir closes the descriptor.
        const int saved = errno;
        ::close(own);
        throw std::system_error(saved, std::generic_category(), "fdopendir");
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(list.get());
        if (!entry) {
            if (errno != 0)
                throw std::system_error(errno, std::generic_category(), "readdir");
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

namespace {

[[noreturn]] void RemoveFailure(int number, const std::string& path) {
    throw std::system_error(number, std::generic_category(), path);
}

// `path` serves error messages alone; the deletion goes by `folder` and `name`.
void RemoveEntry(int folder, const std::string& name, const std::string& path) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
        return;
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX. EPERM can also concern a
    // file that may not be deleted, which the open below then sorts out.
    if (errno != EISDIR && errno != EPERM)
        RemoveFailure(errno, path);
    // A folder: opened without following, so that a link put in its place meanwhile fails to open.
    const FileDescriptor inner(::openat(folder, name.c_str(), FolderFlags));
    if (inner.Get() < 0) {
        if (errno == ENOENT)
            return;
        // What stands here is no folder, so it is unlinked as a plain entry. If that fails too,
        // errno now holds the reason for the failed deletion, not for the failed open.
        if ((errno == ELOOP || errno == ENOTDIR) &&
            (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT))
            return;
        RemoveFailure(errno, path);
    }
    // The names are read first, so that removing does not disturb the reading.
    for (const auto& entry : FolderEntries(inner.Get()))
        RemoveEntry(inner.Get(), entry, path + "/" + entry);
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        RemoveFailure(errno, path);
}

} // namespace

void RemoveTree(const std::filesystem::path& path) {
    const auto whole = std::filesystem::absolute(path).lexically_normal();
    auto name = whole.filename();
    auto parent = whole.parent_path();
    // For "/a/b/" the filename is empty and the parent is "/a/b", so one more step gives the name
    // "b" in "/a".
    if (name.empty()) { // a path ending in a slash
        name = parent.filename();
        parent = parent.parent_path();
    }
    // Links on the way to the parent are followed, as O_NOFOLLOW is absent here; from the named
    // entry downwards none is.
    const FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        if (errno == ENOENT)
            return;
        RemoveFailure(errno, parent.string());
    }
    RemoveEntry(folder.Get(), name.string(), whole.string());
}

} // namespace Velmora::Core
