#pragma once

#include <cstdint>
#include <filesystem>

namespace Velmora::Selbstupdate::Paket {

/// The most bytes a package may unpack to, all entries together; set by the build.
extern const std::uint64_t MaxUnpackedBytes;

/// Unpacks the ZIP archive read through `fd` into `targetFolder`, which must not exist yet. Every
/// entry must name a place inside the folder (no absolute names, no "..", no backslashes, nothing
/// below a file or a link of the archive); files keep their read, write and execute bits from the
/// archive but never set-id bits. Each link's target is resolved against the whole archive, through
/// its other links, and must stay inside the folder; links are made only after every file, and no
/// folder or file is ever opened through a link. Each entry is streamed to its file and may not grow
/// beyond the size its header declares; the declared sizes together may not exceed `maxTotalBytes`.
/// Throws PackageError for an archive that breaks these rules or fails its CRC, and
/// std::filesystem::filesystem_error when the disk refuses; what was unpacked so far then stays for
/// the caller to remove.
void ExtractZip(int fd, const std::filesystem::path& targetFolder,
                std::uint64_t maxTotalBytes = MaxUnpackedBytes);

} // namespace Velmora::Selbstupdate::Paket
