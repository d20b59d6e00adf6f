/*
 * Works out from a program file's path which installation and version it belongs to, and from that
 * where the version's updater lies. Nothing is stored: the folder names and the link "current" are
 * the only evidence.
 */
#include "Installation.h"

#include <system_error>

namespace Velmora::Selbstupdate::Paket {

std::filesystem::path UpdaterFileName(const std::filesystem::path& program) {
    return program.filename().string() + "-aktualisieren";
}

std::filesystem::path Installation::Updater() const {
    return VersionFolder() / Program.parent_path() / UpdaterFileName(Program);
}

std::optional<Installation> Installation::Find(const std::filesystem::path& programFile) {
    namespace fs = std::filesystem;
    if (!programFile.is_absolute())
        return std::nullopt;
    fs::path relative = programFile.filename();
    // Climbs towards the root: for /opt/x/1.2.0/bin/app, "bin" is no version and joins `relative`
    // as bin/app; 1.2.0 then matches if /opt/x/current is a link.
    for (fs::path folder = programFile.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        const auto version = SemanticVersion::Parse(folder.filename().string());
        std::error_code error;
        // Only a folder under its exact normalised name, so that the version names its folder again.
        if (version && version->ToString() == folder.filename().string() &&
            fs::is_symlink(folder.parent_path() / "current", error))
            return Installation{folder.parent_path(), *version, relative};
        relative = folder.filename() / relative;
    }
    return std::nullopt;
}

std::optional<Installation> Installation::OfThisProcess() {
    std::error_code error;
    // The kernel gives the resolved path, so a start through "current" still leads to the real
    // version folder.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return Find(program);
}

} // namespace Velmora::Selbstupdate::Paket
