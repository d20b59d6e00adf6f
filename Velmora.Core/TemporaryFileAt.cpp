#include "TemporaryFileAt.h"

#include "RandomHex.h"
#include "Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Core {
namespace {

constexpr std::size_t LongestName = 255;
constexpr std::size_t RandomBytes = 8;
/// A random name that happens to exist already is tried again this often; only chance or a full
/// folder gets that far, since nobody can guess the names.
constexpr int Tries = 16;

[[noreturn]] void Fail(int number, const std::string& what) {
    throw std::system_error(number, std::generic_category(), what);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TemporaryFileAt::TemporaryFileAt(int folder, std::string_view base, std::string_view suffix, unsigned mode)
    : folder_(folder), file_(-1) {
    const std::size_t fixed = 1 + 2 * RandomBytes + suffix.size();
    const auto stem = Text::CutUtf8Bytes(base, fixed < LongestName ? LongestName - fixed : 0);
    for (int attempt = 0;; ++attempt) {
        name_ = std::string(stem) + "." + RandomHex(RandomBytes) + std::string(suffix);
        file_ = FileDescriptor(::openat(folder_, name_.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
        if (file_.Get() >= 0)
            break;
        if (errno != EEXIST || attempt + 1 == Tries)
            Fail(errno, name_);
    }
    // The umask may have narrowed the bits; files of secrets rely on the exact mode.
    if (::fchmod(file_.Get(), mode & 07777) != 0) {
        const int saved = errno;
        ::unlinkat(folder_, name_.c_str(), 0);
        Fail(saved, name_);
    }
}

TemporaryFileAt::~TemporaryFileAt() {
    if (!done_)
        ::unlinkat(folder_, name_.c_str(), 0);
}

void TemporaryFileAt::Write(std::string_view content) {
    file_.WriteAll(content);
    Close();
}

void TemporaryFileAt::Close() {
    if (::fsync(file_.Get()) != 0)
        Fail(errno, name_);
    if (::close(file_.Release()) != 0)
        Fail(errno, name_);
}

bool TemporaryFileAt::ClaimName(const std::string& target) {
    if (::renameat2(folder_, name_.c_str(), folder_, target.c_str(), RENAME_NOREPLACE) == 0) {
        Named();
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        Fail(errno, target);

    // A file system that cannot rename without replacing (NFS, some network shares): a second name
    // is refused just the same where the name is taken, and the temporary name then goes.
    if (::linkat(folder_, name_.c_str(), folder_, target.c_str(), 0) == 0) {
        // Should removing fail, the file merely keeps a second name; the final one is already right.
        ::unlinkat(folder_, name_.c_str(), 0);
        Named();
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        Fail(errno, target);

    // Nor hard links (FAT, FUSE mounts): an empty file made exclusively holds the name until the
    // written file replaces it; nobody else replaces a file that is not theirs.
    const FileDescriptor holder(
        ::openat(folder_, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (holder.Get() < 0) {
        if (errno == EEXIST)
            return false;
        Fail(errno, target);
    }
    if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) {
        const int saved = errno;
        struct stat held {};
        struct stat there {};
        if (::fstat(holder.Get(), &held) == 0 &&
            ::fstatat(folder_, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, there))
            ::unlinkat(folder_, target.c_str(), 0);
        Fail(saved, target);
    }
    Named();
    return true;
}

void TemporaryFileAt::ReplaceName(const std::string& target) {
    if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0)
        Fail(errno, target);
    Named();
}

void TemporaryFileAt::Named() {
    done_ = true;
    // Makes the new name itself durable.
    ::fsync(folder_);
}

} // namespace Velmora::Core
