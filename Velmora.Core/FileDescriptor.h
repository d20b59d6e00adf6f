#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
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

    /// Reads from the current position to the end, but never more than `limit` bytes and one: none
    /// when there is more, so that a file from elsewhere cannot make the reader hold any amount of
    /// memory. Throws std::system_error.
    std::optional<std::string> ReadAtMost(std::size_t limit) const;

private:
    int fd_;
};

/// The content of a regular file of at most `limit` bytes, opened without following a link (nor
/// hanging on a pipe) and read through that one descriptor; none when it is longer, of which no more
/// than the limit is read. Throws std::system_error when it cannot be opened or is no regular file.
std::optional<std::string> ReadSmallFile(const char* path, std::size_t limit);

/// The same for the file `name` inside the open folder `folder`.
std::optional<std::string> ReadSmallFileAt(int folder, const char* name, std::size_t limit);

} // namespace Velmora::Core
