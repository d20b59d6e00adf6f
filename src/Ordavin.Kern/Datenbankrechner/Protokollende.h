#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// The end of a log that only grows: the server's log can reach hundreds of megabytes between two
// rotations, and only its last lines tell what happened last.
namespace Ordavin::Kern::Datenbankrechner::Protokollende {

inline constexpr std::size_t StandardGrenze = 4 * 1024 * 1024;

/// The file's last `grenze` bytes from the first whole line on (the whole file, without a byte-order
/// mark, when it is not longer); none when it is missing, cannot be read, is a link or has a second name.
std::optional<std::string> Lesen(const std::filesystem::path& datei, std::size_t grenze = StandardGrenze);

} // namespace Ordavin::Kern::Datenbankrechner::Protokollende
