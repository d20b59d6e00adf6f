#pragma once

#include "FileDescriptor.h"

#include <filesystem>

namespace Velmora::Core {

/// An exclusive lock across processes for one file's read-modify-write, held on a lock file of the
/// caller's naming next to it. The lock file holds nothing and is never written; it is made where
/// missing (mode 0600), never opened through a link, and stays for the next writer. The lock goes with
/// the object, and with the process when that ends in any way. Two objects on the same lock file
/// exclude each other also within one process.
class ExclusiveFileLock {
public:
    /// Waits until the lock is free. Throws std::filesystem::filesystem_error naming `lockFile` when it
    /// cannot be opened or locked (ELOOP for a link, EINVAL for something that is no regular file).
    explicit ExclusiveFileLock(const std::filesystem::path& lockFile);
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

private:
    FileDescriptor fd_;
};

} // namespace Velmora::Core
