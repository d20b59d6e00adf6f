#pragma once

#include <filesystem>

namespace Ordavin::Kern::Plattform {

/// Removes the file, link or folder at `pfad` with all its content, walking the tree by open folder
/// handles: a folder swapped for a link while the walk runs is removed as a link, never followed, so
/// that root never deletes outside the tree. Nothing at `pfad` is no failure. Throws std::system_error
/// with the system's error number.
void BaumLoeschen(const std::filesystem::path& pfad);

} // namespace Ordavin::Kern::Plattform
