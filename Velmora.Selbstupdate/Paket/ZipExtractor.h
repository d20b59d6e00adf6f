#pragma once

#include <filesystem>

namespace Velmora::Selbstupdate::Paket {

/// Unpacks the ZIP archive read through `fd` into `targetFolder`, which must not exist yet. Every
/// entry must name a place inside the folder (no absolute names, no "..", no backslashes); files keep
/// their read, write and execute bits from the archive but never set-id bits; links must point inside
/// the folder and are made only after every file, so no file is ever written through one. Throws
/// PackageError for an archive that breaks these rules or fails its CRC, and
/// std::filesystem::filesystem_error when the disk refuses; what was unpacked so far then stays for
/// the caller to remove.
void ExtractZip(int fd, const std::filesystem::path& targetFolder);

} // namespace Velmora::Selbstupdate::Paket
