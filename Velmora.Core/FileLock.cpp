#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>

namespace Velmora::Core {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error("lock", path, std::error_code(error, std::generic_category()));
}

} // namespace

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lockFile)
    // Open for writing although nothing is written: a network file system grants an exclusive lock only
    // on a file open for writing. O_NONBLOCK keeps a pipe planted under the name from hanging here.
    : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)) {
    if (fd_.Get() < 0)
        Fail(lockFile, errno);
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0)
        Fail(lockFile, errno);
    if (!S_ISREG(info.st_mode))
        Fail(lockFile, EINVAL);
    while (::flock(fd_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            Fail(lockFile, errno);
    }
}

} // namespace Velmora::Core
