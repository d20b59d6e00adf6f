#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The first installation of a program from a setup file: the release package behind the first-install
// program (see SetupPackage.h) is unpacked into a new version folder of the install folder, the link
// "current" switched to it, the program's after-install hook run, a desktop entry written and the
// root-owned copy for administrator tasks refreshed.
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
};

using FirstInstallLog = std::function<void(std::string_view)>;

/// Carries out the installation; 0 when everything is in place, 1 after the failure's line in `log`.
int FirstInstall(const FirstInstallRequest& request, const FirstInstallLog& log);

/// The desktop entry that starts `program` under the name `product`.
std::string DesktopEntryText(std::string_view product, const std::filesystem::path& program);

/// The version a release package names in its archive comment; empty when it names none.
std::string PackageVersion(int fd);

} // namespace Velmora::Selbstupdate::Paket
