#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace Velmora::Core {

/// A failed write; `Code()` is the system's error, so callers can word it their own way.
class AtomicFileError : public std::runtime_error {
public:
    AtomicFileError(const std::string& what, std::error_code code) : std::runtime_error(what), code_(code) {}
    std::error_code Code() const { return code_; }

private:
    std::error_code code_;
};

/// What becomes of the whole temporary file when only the final rename fails.
enum class FailedRename {
    RemoveTemporary,
    /// Left next to the unchanged target, for a format whose next save replaces it.
    KeepTemporary,
};

/// Writes `content` to `target` so that readers see either the old file or the whole new one: the
/// bytes go to `target` + `tempSuffix` in the same folder, are flushed to disk, and the temporary file
/// is then renamed over the target. `mode` sets the permission bits of the new file (0600 for
/// files that hold secrets). On failure the target is untouched and the temporary file removed,
/// unless `failedRename` keeps it after a failed rename.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::string_view tempSuffix = ".tmp", unsigned mode = 0644,
                         FailedRename failedRename = FailedRename::RemoveTemporary);

/// The same through a temporary file of the caller's naming, which must lie in the target's folder.
void WriteFileVia(const std::filesystem::path& temporary, const std::filesystem::path& target,
                  std::string_view content, unsigned mode = 0644,
                  FailedRename failedRename = FailedRename::RemoveTemporary);

/// The same inside the open folder `folder`: `temporary` and `target` are names in it, the temporary
/// file is made anew (never through a link), and `shown` is the target's path for messages.
void WriteFileAt(int folder, const std::string& temporary, const std::string& target,
                 const std::filesystem::path& shown, std::string_view content, unsigned mode = 0644);

} // namespace Velmora::Core
