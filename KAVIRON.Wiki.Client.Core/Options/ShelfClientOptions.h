#pragma once

#include <Velmora.Core/UserFolders.h>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Options {

/// Where the library client keeps its data, filled once at start.
struct ShelfClientOptions {
    /// The client's data folder.
    std::string RootDirectory = DefaultRootDirectory();
    /// Folder of the installed shelf files; none: the data folder + "regale".
    std::optional<std::string> ShelvesDirectory;
    /// None: the data folder + "notizen.json".
    std::optional<std::string> NotesPath;
    /// None: the data folder + "einstellungen.json".
    std::optional<std::string> SettingsPath;

    bool operator==(const ShelfClientOptions&) const = default;

    /// The user's data folder by the XDG rules + "KAVIRON.Wiki.Client"; just that name when the
    /// system names no such folder.
    static std::string
    DefaultRootDirectory(const Velmora::Core::Environment& environment = Velmora::Core::ProcessEnvironment);

    /// Joins a path to a folder: a rooted second part stands alone, an empty folder gives the second
    /// part alone, and one separator goes between them unless the folder already ends in one.
    static std::string Join(std::string_view folder, std::string_view part);

    /// The effective places.
    std::string ShelvesFolder() const;
    std::string NotesFile() const;
    std::string SettingsFile() const;
};

} // namespace KAVIRON::Wiki::Client::Core::Options
