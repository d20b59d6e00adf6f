#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The release list of the packaging layer, "releases.<channel>.json" on the update server:
//
//   {"Assets":[{"PackageId":"Programm","Version":"1.1.0","Type":"Full",
//               "FileName":"Programm-1.1.0-linux-x64-full.zip","SHA256":"<64 hex digits>","Size":123}]}
//
// A full package is one ZIP archive of the program folder of that version. Members the reader does not
// know are ignored; a missing text member reads as empty, a missing size as 0.
namespace Velmora::Selbstupdate::Paket {

enum class ReleaseKind { Full, Delta };

struct ReleaseEntry {
    std::string PackageId;
    /// The version as the list writes it; compare through SemanticVersion.
    std::string Version;
    /// A kind the reader does not know counts as a delta: never installed, still held to the checksum.
    ReleaseKind Type = ReleaseKind::Full;
    /// The package's file name, resolved against the list's address.
    std::string FileName;
    /// SHA-256 of the package as hexadecimal digits.
    std::string SHA256;
    std::int64_t Size = 0;

    bool operator==(const ReleaseEntry&) const = default;
};

struct ReleaseFeed {
    std::vector<ReleaseEntry> Assets;

    bool operator==(const ReleaseFeed&) const = default;
};

/// A release list or release entry that is no JSON of the form above.
class ReleaseFeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a list; JSON null gives an empty list. Throws ReleaseFeedError.
ReleaseFeed ReadReleaseFeed(std::string_view json);
std::string WriteReleaseFeed(const ReleaseFeed& feed);

/// One entry on its own, as the packaging layer keeps it beside a downloaded package.
ReleaseEntry ReadReleaseEntry(std::string_view json);
std::string WriteReleaseEntry(const ReleaseEntry& entry);

/// Whether `name` can stand for a file in one folder: not empty, no "/" or NUL, not "." or "..".
bool IsPlainFileName(std::string_view name);

} // namespace Velmora::Selbstupdate::Paket
