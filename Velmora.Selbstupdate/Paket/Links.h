#pragma once

#include <filesystem>
#include <string>

// The links of an installation ("current", "previous") and the random parts of temporary names beside
// them.
namespace Velmora::Selbstupdate::Paket {

/// Where the link points; empty when it is no link or does not exist.
std::string LinkTarget(const std::filesystem::path& link);

/// Replaces (or creates) `link` so that it points at `target`, in one step that nobody sees halfway: a
/// new link under a temporary name, renamed over the old one, and the folder synced.
void SwitchLink(const std::filesystem::path& link, const std::string& target);

} // namespace Velmora::Selbstupdate::Paket
