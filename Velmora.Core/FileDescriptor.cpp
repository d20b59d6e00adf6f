#include "FileDescriptor.h"

#include <cerrno>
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

} // namespace Velmora::Core
