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
    if (create && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        return FileDescriptor(-1);
    return FileDescriptor(::openat(parent, name.c_str(), FolderFlags));
}

FileDescriptor OpenFolderPath(const std::filesystem::path& path, bool create) {
    if (create) {
        std::error_code error;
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
        const int saved = errno;
        ::close(own);
        throw std::system_error(saved, std::generic_category(), "fdopendir");
    }
    std::vector<std::string> names;
    for (;;) {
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

} // namespace Velmora::Core
