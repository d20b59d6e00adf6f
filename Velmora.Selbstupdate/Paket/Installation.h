#pragma once

#include "SemanticVersion.h"

#include <filesystem>
#include <optional>

namespace Velmora::Selbstupdate::Paket {

/// An installed program as the packaging layer lays it out: one root folder holding one folder per
/// version (named by its normalised version text), the link "current" to the version that starts,
/// the link "previous" to the version that ran before the last update, and the folder "packages" for
/// downloaded packages. The program and its updater ("<program>-aktualisieren") lie side by side in
/// each version folder.
///
///   /opt/programm/current -> 1.1.0
///   /opt/programm/previous -> 1.0.0
///   /opt/programm/1.1.0/programm, /opt/programm/1.1.0/programm-aktualisieren, …
///   /opt/programm/packages/Programm-1.1.0-linux-x64-full.zip (+ ".json", its entry of the verified list)
struct Installation {
    std::filesystem::path RootFolder;
    /// The version of the running program: the name of the version folder it runs from.
    SemanticVersion Version;
    /// The program file, relative to its version folder.
    std::filesystem::path Program;

    std::filesystem::path VersionFolder() const { return RootFolder / Version.ToString(); }
    std::filesystem::path PackagesFolder() const { return RootFolder / "packages"; }
    std::filesystem::path CurrentLink() const { return RootFolder / "current"; }
    std::filesystem::path PreviousLink() const { return RootFolder / "previous"; }
    /// The updater beside the running program.
    std::filesystem::path Updater() const;

    /// The installation that `programFile` (a real path, links resolved) belongs to: the nearest folder
    /// above it that is named like a version and whose parent holds the link "current". None for a
    /// program that runs from anywhere else (a build folder, a developer's copy).
    static std::optional<Installation> Find(const std::filesystem::path& programFile);

    /// The installation of the running process, found through /proc/self/exe.
    static std::optional<Installation> OfThisProcess();
};

/// The file name of the updater that belongs to a program file.
std::filesystem::path UpdaterFileName(const std::filesystem::path& program);

} // namespace Velmora::Selbstupdate::Paket
