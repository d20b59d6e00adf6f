/*
 * Switches the links of an installation by building the new link beside the old one and renaming
 * it into place, so a reader finds either the old target or the new one.
 */
#include "Links.h"

#include <Velmora.Core/RandomHex.h>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Selbstupdate::Paket {

namespace fs = std::filesystem;

std::string LinkTarget(const fs::path& link) {
    std::error_code error;
    const auto target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

void SwitchLink(const fs::path& link, const std::string& target) {
    // The temporary link lies in the same folder because rename cannot cross file systems; the
    // random part keeps parallel switches apart.
    const auto temporary =
        link.parent_path() / ("." + link.filename().string() + ".neu-" + Core::RandomHex(8));
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        throw fs::filesystem_error("Verweis nicht anlegbar", temporary,
                                   std::error_code(errno, std::generic_category()));
    if (::rename(temporary.c_str(), link.c_str()) != 0) {
        // Saved before unlink, which may overwrite errno.
        const std::error_code error(errno, std::generic_category());
        ::unlink(temporary.c_str());
        throw fs::filesystem_error("Verweis nicht umstellbar", link, error);
    }
    // Make the switch durable before the new version starts.
    const int folder = ::open(link.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace Velmora::Selbstupdate::Paket
