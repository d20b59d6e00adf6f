#include "FileLock.h"

#include "OwnFile.h"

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
    // on a file open for writing.
    : fd_(OpenOwnFile(lockFile, O_RDWR, 0600)) {
    if (fd_.Get() < 0)
        Fail(lockFile, errno);
    while (::flock(fd_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            Fail(lockFile, errno);
    }
}

} // namespace Velmora::Core
