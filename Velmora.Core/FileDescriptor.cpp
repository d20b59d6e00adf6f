/*
 * Moves whole byte sequences through one descriptor, repeating the system call until everything is
 * written or the input ends. Both file readers meet in ReadAtMost: ReadSmallFile passes the
 * working folder to ReadSmallFileAt, which opens, checks the type on the open descriptor and only
 * then reads, so that check and content concern the same file.
 */
#include "FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Core {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FileDescriptor::WriteAll(std::span<const char> bytes) const {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "write");
        written += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> FileDescriptor::ReadAtMost(std::size_t limit) const {
    std::string bytes;
    char buffer[8192];
    for (;;) {
        // One byte beyond the limit tells an exact fit from a longer file. With a limit of 10000,
        // a full first read leaves 10001 - 8192 = 1809 to ask for; if all of them arrive, the
        // result is none.
        const auto wanted = std::min(sizeof buffer, limit + 1 - bytes.size());
        const auto n = ::read(fd_, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "read");
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit)
            return std::nullopt;
    }
}

std::optional<std::string> ReadSmallFile(const char* path, std::size_t limit) {
    return ReadSmallFileAt(AT_FDCWD, path, limit);
}

std::optional<std::string> ReadSmallFileAt(int folder, const char* name, std::size_t limit) {
    const FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        throw std::system_error(errno, std::generic_category(), name);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), name);
    // Opening for reading also succeeds on a folder, so the type is settled before the first read.
    if (!S_ISREG(info.st_mode))
        throw std::system_error(EINVAL, std::generic_category(), name);
    return fd.ReadAtMost(limit);
}

} // namespace Velmora::Core
