#include "OwnFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Core {

FileDescriptor OpenOwnFile(const std::filesystem::path& path, int flags, mode_t mode) {
    constexpr int Immer = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A name that vanishes between the two opens is made anew; a name that keeps coming and going is
    // someone else's game, and refused.
    for (int runde = 0; runde < 3; ++runde) {
        FileDescriptor neu(::open(path.c_str(), flags | O_CREAT | O_EXCL | Immer, mode));
        if (neu.Get() >= 0 || errno != EEXIST)
            return neu;
        FileDescriptor da(::open(path.c_str(), flags | Immer));
        if (da.Get() < 0) {
            if (errno == ENOENT)
                continue;
            return da;
        }
        struct stat info {};
        if (::fstat(da.Get(), &info) != 0)
            return FileDescriptor(-1);
        if (S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid())
            return da;
        errno = EEXIST;
        return FileDescriptor(-1);
    }
    errno = EEXIST;
    return FileDescriptor(-1);
}

} // namespace Velmora::Core
