#pragma once

#include "FileDescriptor.h"

#include <filesystem>
#include <sys/types.h>

namespace Velmora::Core {

/// Opens a file to write that is continued from run to run (a part file, a log, a lock file) in a folder
/// that others may write: a new file is made exclusively (O_CREAT | O_EXCL), never through a link; a file
/// that is there already is taken only when it is a plain file of this account with no other name, opened
/// without following a link or waiting on a pipe. `flags` are the access and append flags (O_WRONLY,
/// O_RDWR, O_APPEND). A link at the name gives a descriptor of -1 with errno ELOOP, any other thing that
/// is not this account's own plain file EEXIST; other failures leave their own errno.
FileDescriptor OpenOwnFile(const std::filesystem::path& path, int flags, mode_t mode);

} // namespace Velmora::Core
