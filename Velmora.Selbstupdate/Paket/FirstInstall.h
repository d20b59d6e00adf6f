#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The first installation of a program from a setup file, by root only: the release package behind the
// first-install program (see SetupPackage.h) is unpacked into a new version folder and into the
// root-owned copy for administrator tasks, both beside the install folder where only root can reach them;
// the program's after-install hook runs from that copy, the group gets its rights on the new version,
// which then moves into the install folder, the link "current" is switched to it and a desktop entry
// written.
namespace Velmora::Selbstupdate::Paket {

struct FirstInstallRequest {
    /// The file that carries the package behind it (the first-install program's own file).
    std::filesystem::path SetupFile;
    /// The install folder: the version folders, "current" and "previous" go here.
    std::filesystem::path InstallFolder;
    /// The program's name, as in the package and in each version folder.
    std::string Program;
    /// The product's name for messages and the desktop entry.
    std::string Product;
    /// The desktop entry's file; its folder is made when missing.
    std::filesystem::path DesktopEntry;
    /// The copy of the package's files for administrator tasks, outside the install folder.
    std::filesystem::path RootCopy;
    /// The group that may change the installed program (and so update it); none when empty.
    std::string Group;
};

using FirstInstallLog = std::function<void(std::string_view)>;

/// Carries out the installation; 0 when everything is in place, 1 after the failure's line in `log`
/// (also, before anything changes, when the process does not run as root).
int FirstInstall(const FirstInstallRequest& request, const FirstInstallLog& log);

/// The desktop entry that starts `program` under the name `product`.
std::string DesktopEntryText(std::string_view product, const std::filesystem::path& program);

/// The version a release package names in its archive comment; empty when it names none.
std::string PackageVersion(int fd);

} // namespace Velmora::Selbstupdate::Paket
