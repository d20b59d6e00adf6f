/*
 * Deletes a tree from the bottom up through two functions that call each other: Eintrag removes
 * one name inside an opened folder, and when that name is itself a folder, has Leeren empty it
 * first. After the parent folder is opened, the system calls work on a folder handle and a bare
 * name; the full paths passed along serve only the error messages.
 */
#include "Baumloeschen.h"

#include <Velmora.Core/FileDescriptor.h>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Plattform {
namespace {

[[noreturn]] void Fehler(int nummer, const std::string& was) {
    throw std::system_error(nummer, std::generic_category(), was);
}

void Eintrag(int ordner, const std::string& name, const std::string& pfad);

// Empties the opened folder. The names are read first, so that removing does not disturb the reading.
void Leeren(int ordner, const std::string& pfad) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a copy
    // and `ordner` stays open for the removals.
    const int kopie = ::dup(ordner);
    if (kopie < 0)
        Fehler(errno, pfad);
    const std::unique_ptr<DIR, int (*)(DIR*)> liste(::fdopendir(kopie), &::closedir);
    if (!liste) {
        const int nummer = errno;
        ::close(kopie);
        Fehler(nummer, pfad);
    }
    std::vector<std::string> namen;
    // readdir returns null both at the end and on an error; only an errno cleared before the call
    // tells them apart.
    errno = 0;
    while (const dirent* e = ::readdir(liste.get())) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            namen.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        Fehler(errno, pfad);
    for (const auto& name : namen)
        Eintrag(ordner, name, pfad + "/" + name);
}

void Eintrag(int ordner, const std::string& name, const std::string& pfad) {
    if (::unlinkat(ordner, name.c_str(), 0) == 0 || errno == ENOENT)
        return;
    // Unlinking a folder fails with EISDIR on Linux and with EPERM under POSIX, so both lead on to
    // the attempt to open it as a folder.
    if (errno != EISDIR && errno != EPERM)
        Fehler(errno, pfad);
    // A folder: opened without following, so that a link put in its place meanwhile fails to open.
    const Velmora::Core::FileDescriptor unter(
        ::openat(ordner, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (unter.Get() < 0) {
        if (errno == ENOENT)
            return;
        if (errno == ELOOP || errno == ENOTDIR) {
            if (::unlinkat(ordner, name.c_str(), 0) == 0 || errno == ENOENT)
                return;
        }
        Fehler(errno, pfad);
    }
    Leeren(unter.Get(), pfad);
    if (::unlinkat(ordner, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        Fehler(errno, pfad);
}

} // namespace

void BaumLoeschen(const std::filesystem::path& pfad) {
    const auto ganz = std::filesystem::absolute(pfad).lexically_normal();
    auto name = ganz.filename();
    auto eltern = ganz.parent_path();
    // For "/a/b/" the filename is empty and the parent is "/a/b", so the name becomes "b" and the
    // parent "/a".
    if (name.empty()) { // a path ending in a slash
        name = eltern.filename();
        eltern = eltern.parent_path();
    }
    const Velmora::Core::FileDescriptor ordner(::open(eltern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (ordner.Get() < 0) {
        if (errno == ENOENT)
            return;
        Fehler(errno, eltern.string());
    }
    Eintrag(ordner.Get(), name.string(), ganz.string());
}

} // namespace Ordavin::Kern::Plattform
