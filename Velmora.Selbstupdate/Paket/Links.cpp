#include "Links.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/random.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Velmora::Selbstupdate::Paket {

namespace fs = std::filesystem;

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        const auto n = ::getrandom(random.data() + filled, bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "Zufallszahlen nicht verfügbar");
        }
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes);
    for (const auto byte : random) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0f];
    }
    return hex;
}

std::string LinkTarget(const fs::path& link) {
    std::error_code error;
    const auto target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

void SwitchLink(const fs::path& link, const std::string& target) {
    const auto temporary = link.parent_path() / ("." + link.filename().string() + ".neu-" + RandomHex(8));
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        throw fs::filesystem_error("Verweis nicht anlegbar", temporary,
                                   std::error_code(errno, std::generic_category()));
    if (::rename(temporary.c_str(), link.c_str()) != 0) {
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
