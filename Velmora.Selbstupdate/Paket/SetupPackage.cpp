/*
 * Locates a package embedded in a file by a trailer at its very end: eight bytes with the
 * package's offset, then a magic text. SetupTrailer writes what FindSetupPackage reads, so their
 * layouts must change together.
 */
#include "SetupPackage.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Selbstupdate::Paket {

std::string SetupTrailer(std::uint64_t offset) {
    std::string trailer;
    // Lowest byte first, whatever the machine's byte order: 0x0102 begins with the bytes 02 01.
    for (int i = 0; i < 8; ++i)
        trailer += static_cast<char>((offset >> (8 * i)) & 0xff);
    trailer += SetupMagic;
    return trailer;
}

std::optional<SetupPackageRange> FindSetupPackage(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < SetupTrailerSize)
        return std::nullopt;
    unsigned char trailer[SetupTrailerSize];
    std::size_t got = 0;
    // pread may deliver less than asked for, and it leaves the file position alone.
    while (got < sizeof trailer) {
        const auto n = ::pread(fd, trailer + got, sizeof trailer - got,
                               static_cast<off_t>(size - SetupTrailerSize + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    if (std::memcmp(trailer + 8, SetupMagic.data(), SetupMagic.size()) != 0)
        return std::nullopt;
    std::uint64_t offset = 0;
    for (int i = 7; i >= 0; --i)
        offset = (offset << 8) | trailer[i];
    // Keeps the length below from wrapping round or being zero.
    if (offset >= size - SetupTrailerSize)
        return std::nullopt;
    return SetupPackageRange{offset, size - SetupTrailerSize - offset};
}

} // namespace Velmora::Selbstupdate::Paket
