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
    /// Left next to the unchanged target under the target's name with the suffix (no random part), for
    /// a format whose next save replaces it: the next successful write removes it.
    KeepTemporary,
};

/// How the temporary file is named: `Prefix` + the target's name + "." + 16 random hex digits +
/// `Suffix`. The random part keeps every writer on a file of its own that nobody else can name ahead.
struct TemporaryName {
    TemporaryName(const char* suffix = ".tmp") : Suffix(suffix) {}
    /// A name that starts with a dot, which file managers and `ls` leave out of sight.
    static TemporaryName Hidden(const char* suffix = ".tmp") {
        TemporaryName name(suffix);
        name.Prefix = ".";
        return name;
    }

    std::string_view Prefix;
    std::string_view Suffix;
};

/// Writes `content` to `target` so that readers see either the old file or the whole new one: the
/// bytes go to a temporary file made anew in the same folder (never through a link, never one that lay
/// there already), are flushed to disk, and the temporary file is then renamed over the target from
/// the same open folder. `mode` sets the permission bits of the new file whatever the umask (0600 for
/// files that hold secrets). On failure the target is untouched and the temporary file removed,
/// unless `failedRename` keeps it after a failed rename. The folder may be reached through links: the
/// caller named it.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                         TemporaryName temporary = {}, unsigned mode = 0644,
                         FailedRename failedRename = FailedRename::RemoveTemporary);

/// The same inside the open folder `folder`: `target` is a name in it, and `shown` the target's path for
/// messages.
void WriteFileAt(int folder, const std::string& target, const std::filesystem::path& shown,
                 std::string_view content, TemporaryName temporary = {}, unsigned mode = 0644);

} // namespace Velmora::Core
