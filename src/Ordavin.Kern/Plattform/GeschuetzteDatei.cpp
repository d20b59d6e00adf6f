/*
 * Judges files by owner and write bits, and opens a path without following links. The two
 * DateiGeschuetzt overloads apply the same test to a path and to an open descriptor;
 * ProgrammGeschuetzt adds every folder up to the root. OhneVerknuepfungOeffnen makes no such
 * judgement itself: its descriptor can be handed to the overload that takes one.
 */
#include "GeschuetzteDatei.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Plattform {
namespace {

bool EigenerBesitzer(const struct stat& info) {
    return info.st_uid == 0 || info.st_uid == ::getuid();
}

} // namespace

bool DateiGeschuetzt(const std::filesystem::path& datei) {
    struct stat info {};
    if (::lstat(datei.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !EigenerBesitzer(info))
        return false;
    // Mode 0644 leaves no bit here and passes; 0664 leaves the group's write bit and fails.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The answer holds for the opened file itself, even if its path is renamed or replaced meanwhile.
bool DateiGeschuetzt(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !EigenerBesitzer(info))
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Velmora::Core::FileDescriptor OhneVerknuepfungOeffnen(const std::filesystem::path& datei) {
    if (!datei.is_absolute() || !datei.has_filename())
        throw std::system_error(EINVAL, std::generic_category(), datei.string());
    Velmora::Core::FileDescriptor ordner(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (ordner.Get() < 0)
        throw std::system_error(errno, std::generic_category(), "/");
    const auto name = datei.filename();
    // For "/a/b/c" the loop opens "a" below "/" and "b" below "a"; "c" is left for the last
    // openat.
    for (const auto& teil : datei.parent_path().relative_path()) {
        if (teil == "." || teil == "..")
            throw std::system_error(EINVAL, std::generic_category(), datei.string());
        Velmora::Core::FileDescriptor naechster(
            ::openat(ordner.Get(), teil.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (naechster.Get() < 0)
            throw std::system_error(errno, std::generic_category(), datei.string());
        ordner = std::move(naechster);
    }
    if (name == "." || name == "..")
        throw std::system_error(EINVAL, std::generic_category(), datei.string());
    // O_NONBLOCK: a FIFO in the file's place does not hold the run; it is no regular file anyway.
    Velmora::Core::FileDescriptor ergebnis(
        ::openat(ordner.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (ergebnis.Get() < 0)
        throw std::system_error(errno, std::generic_category(), datei.string());
    return ergebnis;
}

bool ProgrammGeschuetzt(const std::filesystem::path& programm) {
    std::error_code kein;
    const auto echt = std::filesystem::canonical(programm, kein);
    if (kein || !DateiGeschuetzt(echt))
        return false;
    for (auto ordner = echt.parent_path();; ordner = ordner.parent_path()) {
        struct stat info {};
        if (::stat(ordner.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !EigenerBesitzer(info))
            return false;
        // A folder of mode 1777 passes because of its sticky bit, while 0777 fails.
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
            return false;
        // The root is its own parent, so the walk ends here after the root has been checked too.
        if (ordner == ordner.parent_path())
            return true;
    }
}

} // namespace Ordavin::Kern::Plattform
