#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A first-install program with its release package behind it, in one file:
//   <the program> <the release package (ZIP)> <trailer>
// The 16-byte trailer holds the package's offset in the file (64 bits, little-endian) and a fixed magic
// word. The program is an ELF file, which runs with data behind it, and finds its package through the
// trailer of its own file.
namespace Velmora::Selbstupdate::Paket {

inline constexpr std::string_view SetupMagic = "VLMSETUP";
inline constexpr std::uint64_t SetupTrailerSize = 16;

/// The trailer for a package that begins at `offset`.
std::string SetupTrailer(std::uint64_t offset);

struct SetupPackageRange {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    bool operator==(const SetupPackageRange&) const = default;
};

/// Where the package lies in the file open at `fd`, read from its trailer; none when the file has no
/// trailer or one that points outside it.
std::optional<SetupPackageRange> FindSetupPackage(int fd);

} // namespace Velmora::Selbstupdate::Paket
