#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Core {

/// Reads one environment variable; none when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view)>;

/// The environment of this process.
std::optional<std::string> ProcessEnvironment(std::string_view name);

/// The current user's data folder on this machine by the XDG rules: $XDG_DATA_HOME when it holds a
/// full path, else the home folder + ".local/share". The home folder is $HOME, else the password
/// database's entry for the user (a service or sudo may start us without $HOME). None when neither
/// names one.
std::optional<std::filesystem::path> UserDataFolder(const Environment& environment = ProcessEnvironment);

} // namespace Velmora::Core
