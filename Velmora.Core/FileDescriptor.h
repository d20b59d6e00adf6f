#pragma once

#include <span>
#include <utility>

namespace Velmora::Core {

/// Owns one open file descriptor (negative for none) and closes it when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FileDescriptor();

    int Get() const { return fd_; }
    /// Hands the descriptor over, so that its close can be checked by the caller.
    int Release() { return std::exchange(fd_, -1); }

    /// Writes all bytes, carrying on after interruptions and short writes. Throws std::system_error.
    void WriteAll(std::span<const char> bytes) const;

private:
    int fd_;
};

} // namespace Velmora::Core
