/*
 * Works out where the client keeps its data: a path set explicitly wins, otherwise a fixed name is
 * joined to the root folder.
 */
#include "ShelfClientOptions.h"

namespace KAVIRON::Wiki::Client::Core::Options {

namespace {
constexpr std::string_view FolderName = "KAVIRON.Wiki.Client";
}

std::string ShelfClientOptions::DefaultRootDirectory(const Velmora::Core::Environment& environment) {
    // Without a user data folder the result is a relative path, which depends on the working
    // directory.
    if (const auto data = Velmora::Core::UserDataFolder(environment))
        return Join(data->string(), FolderName);
    return std::string(FolderName);
}

// Both "/d" and "/d/" with "regale" give "/d/regale", while "/x" as the second part drops the
// folder.
std::string ShelfClientOptions::Join(std::string_view folder, std::string_view part) {
    // A folder given with a trailing separator of either kind keeps it as the only one.
    if (folder.empty() || (!part.empty() && part.front() == '/'))
        return std::string(part);
    std::string joined(folder);
    if (joined.back() != '/' && joined.back() != '\\')
        joined += '/';
    joined += part;
    return joined;
}

// A set path is returned unchanged, even an empty or relative one; it is not joined to the root.
std::string ShelfClientOptions::ShelvesFolder() const {
    return ShelvesDirectory ? *ShelvesDirectory : Join(RootDirectory, "regale");
}

std::string ShelfClientOptions::NotesFile() const {
    return NotesPath ? *NotesPath : Join(RootDirectory, "notizen.json");
}

std::string ShelfClientOptions::SettingsFile() const {
    return SettingsPath ? *SettingsPath : Join(RootDirectory, "einstellungen.json");
}

} // namespace KAVIRON::Wiki::Client::Core::Options
