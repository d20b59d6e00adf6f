#pragma once

#include "FileDescriptor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Velmora::Core {

/// Folders walked by descriptors: each step is taken inside a folder that is already open, and never
/// through a link, so that a link planted in a folder of the program's own cannot lead its writes,
/// moves or deletions elsewhere.

/// The folder `name` inside the open folder `parent`, opened without following a link; with `create`
/// it is made first where missing (0755 before the umask). On failure the descriptor is negative and
/// errno tells why: ELOOP or ENOTDIR where a link or something other than a folder stands at the place.
FileDescriptor OpenFolderAt(int parent, const std::string& name, bool create);

/// The folder at `path`, whose last part is never a link; with `create` the folders on the way are
/// made where missing. On failure the descriptor is negative and errno tells why.
FileDescriptor OpenFolderPath(const std::filesystem::path& path, bool create);

/// The names in an open folder, without "." and "..", sorted. Throws std::system_error.
std::vector<std::string> FolderEntries(int folder);

/// Removes the file, link or folder at `path` with all its content, walking the tree by open folder
/// handles: a folder swapped for a link while the walk runs is removed as a link, never followed, so
/// that root never deletes outside the tree. Nothing at `path` is no failure. Throws std::system_error
/// with the system's error number.
void RemoveTree(const std::filesystem::path& path);

/// The path through which the kernel reaches the open file itself, whatever its name is now, for the
/// calls that take only a path.
std::string DescriptorPath(int fd);

} // namespace Velmora::Core
