#include "AtomicFile.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace Velmora::Core {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, std::string_view what) {
    const std::error_code code(errno, std::generic_category());
    throw AtomicFileError("Die Datei „" + path.string() + "“ konnte nicht geschrieben werden (" + std::string(what) +
                              ": " + code.message() + ").",
                          code);
}

} // namespace

void WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::string_view tempSuffix, unsigned mode, FailedRename failedRename) {
    std::filesystem::path temp = target;
    temp += std::string(tempSuffix);
    WriteFileVia(temp, target, content, mode, failedRename);
}

namespace {

// One writer for both forms: names inside `folder`, or paths with AT_FDCWD.
void WriteVia(int folder, const std::filesystem::path& temp, const std::filesystem::path& target,
              const std::filesystem::path& shownTemp, const std::filesystem::path& shownTarget,
              std::string_view content, unsigned mode, FailedRename failedRename, int extraFlags) {
    FileDescriptor fd(
        ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extraFlags, mode));
    if (fd.Get() < 0)
        Fail(shownTemp, "öffnen");
    // The umask may have narrowed the bits; secrets rely on the exact mode.
    if (::fchmod(fd.Get(), mode) != 0)
        Fail(shownTemp, "Rechte setzen");

    const auto cleanUp = [&] { ::unlinkat(folder, temp.c_str(), 0); };
    std::size_t written = 0;
    while (written < content.size()) {
        const auto n = ::write(fd.Get(), content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            cleanUp();
            errno = saved;
            Fail(shownTemp, "schreiben");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        const int saved = errno;
        cleanUp();
        errno = saved;
        Fail(shownTemp, "sichern");
    }
    if (::renameat(folder, temp.c_str(), folder, target.c_str()) != 0) {
        const int saved = errno;
        if (failedRename == FailedRename::RemoveTemporary)
            cleanUp();
        errno = saved;
        Fail(shownTarget, "ersetzen");
    }
    // Make the rename itself durable.
    if (folder != AT_FDCWD) {
        ::fsync(folder);
        return;
    }
    const auto parent = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    FileDescriptor dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

} // namespace

void WriteFileVia(const std::filesystem::path& temp, const std::filesystem::path& target,
                  std::string_view content, unsigned mode, FailedRename failedRename) {
    WriteVia(AT_FDCWD, temp, target, temp, target, content, mode, failedRename, 0);
}

void WriteFileAt(int folder, const std::string& temporary, const std::string& target,
                 const std::filesystem::path& shown, std::string_view content, unsigned mode) {
    auto shownTemp = shown.parent_path() / temporary;
    WriteVia(folder, temporary, target, shownTemp, shown, content, mode, FailedRename::RemoveTemporary,
             O_EXCL | O_NOFOLLOW);
}

} // namespace Velmora::Core
