#pragma once

#include "FileDescriptor.h"

#include <string>
#include <string_view>

namespace Velmora::Core {

/// A new file in an open folder, written under a temporary name of its own and then given its final
/// name in one step. The temporary name carries a random part and is made exclusively, never through a
/// link, so that neither the leftover of a crash nor anything another account put into a shared folder
/// is ever written through or taken over, and two writers never share a temporary file.
class TemporaryFileAt {
public:
    /// Makes the file `base` + "." + 16 random hex digits + `suffix` in `folder`, with exactly the
    /// permission bits `mode` whatever the umask; `base` is cut at a character boundary where the name
    /// would pass the 255 bytes that Linux file systems take. Throws std::system_error.
    TemporaryFileAt(int folder, std::string_view base, std::string_view suffix, unsigned mode);
    TemporaryFileAt(const TemporaryFileAt&) = delete;
    TemporaryFileAt& operator=(const TemporaryFileAt&) = delete;
    /// Removes the temporary file unless it got its final name or is kept.
    ~TemporaryFileAt();

    /// The temporary name in the folder.
    const std::string& Name() const { return name_; }

    /// Writes all of `content`, flushes it to disk and closes the file. Throws std::system_error.
    void Write(std::string_view content);

    /// The open file, for a writer that fills it in parts or sets more than its bytes; `Close` ends that.
    const FileDescriptor& File() const { return file_; }

    /// Flushes what was written to disk and closes the file. Throws std::system_error.
    void Close();

    /// Gives the written file the name `target` when nothing in the folder has that name (no file,
    /// link or folder): true. When the name is taken it stays untouched and the result is false; the
    /// temporary file then waits for another name. Throws std::system_error.
    bool ClaimName(const std::string& target);

    /// Gives the written file the name `target`, replacing whatever has it. Throws std::system_error.
    void ReplaceName(const std::string& target);

    /// Leaves the temporary file in the folder when this object goes.
    void Keep() { done_ = true; }

private:
    void Named();

    int folder_;
    std::string name_;
    FileDescriptor file_;
    bool done_ = false;
};

} // namespace Velmora::Core
