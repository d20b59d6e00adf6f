/*
 * Takes a snapshot of one path and later puts it back. Lesen sorts what it finds into the four
 * kinds and fills only the fields that kind needs; Zurueckstellen branches on the same kinds. Both
 * open the parent folder first and reach the entry by name relative to that descriptor, so every
 * step of a call works in the same folder. A file or link is rebuilt under the side name with
 * ".zurueck" and then renamed over the old entry.
 */
#include "Vorzustand.h"

#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/FolderAt.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;
using Velmora::Core::FileDescriptor;

// Units, the server's configuration and the firewall ruleset are a few KiB.
constexpr std::size_t Grenze = 1u << 20;

// Reads errno, so it has to follow the failed call before anything else can change it.
[[noreturn]] void Werfen(const fs::path& pfad) {
    throw std::system_error(errno, std::generic_category(), pfad.string());
}

std::string Verweisziel(int ordner, const std::string& name, const fs::path& pfad) {
    std::vector<char> puffer(PATH_MAX + 1);
    const auto laenge = ::readlinkat(ordner, name.c_str(), puffer.data(), puffer.size());
    if (laenge < 0)
        Werfen(pfad);
    // readlinkat cuts a long target without an error and adds no terminator, so a completely
    // filled buffer counts as too long.
    if (static_cast<std::size_t>(laenge) >= puffer.size())
        throw std::system_error(ENAMETOOLONG, std::generic_category(), pfad.string());
    return std::string(puffer.data(), static_cast<std::size_t>(laenge));
}

} // namespace

Dateistand Dateistand::Lesen(const fs::path& pfad) {
    Dateistand stand;
    const auto ordner = Velmora::Core::OpenFolderPath(pfad.parent_path(), false);
    if (ordner.Get() < 0) {
        if (errno == ENOENT)
            return stand;
        Werfen(pfad.parent_path());
    }
    const auto name = pfad.filename().string();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; fstat then sorts it out
    // as Anderes.
    const FileDescriptor datei(
        ::openat(ordner.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (datei.Get() < 0) {
        if (errno == ENOENT)
            return stand;
        // With O_NOFOLLOW a link as the last part of the path fails with ELOOP; that is how links
        // are recognised.
        if (errno != ELOOP)
            Werfen(pfad);
        stand.Art = Dateiart::Verweis;
        stand.Inhalt = Verweisziel(ordner.Get(), name, pfad);
        return stand;
    }
    struct stat angaben {};
    if (::fstat(datei.Get(), &angaben) != 0)
        Werfen(pfad);
    if (!S_ISREG(angaben.st_mode)) {
        stand.Art = Dateiart::Anderes;
        return stand;
    }
    auto inhalt = datei.ReadAtMost(Grenze);
    if (!inhalt)
        throw std::system_error(EFBIG, std::generic_category(), pfad.string());
    stand.Art = Dateiart::Datei;
    stand.Inhalt = std::move(*inhalt);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
    // type.
    stand.Modus = angaben.st_mode & 07777;
    stand.Besitzer = angaben.st_uid;
    stand.Gruppe = angaben.st_gid;
    return stand;
}

void Dateistand::Zurueckstellen(const fs::path& pfad) const {
    if (Art == Dateiart::Anderes)
        return;
    const auto ordner = Velmora::Core::OpenFolderPath(pfad.parent_path(), false);
    if (ordner.Get() < 0) {
        // Without the folder there is nothing to remove, but a file or link cannot be put back.
        if (errno == ENOENT && Art == Dateiart::Fehlt)
            return;
        Werfen(pfad.parent_path());
    }
    const auto name = pfad.filename().string();
    if (Art == Dateiart::Fehlt) {
        // What the run put there goes; a folder in its place was never the run's.
        if (::unlinkat(ordner.Get(), name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR)
            Werfen(pfad);
        return;
    }
    const std::string zwischen = name + ".zurueck";
    // A leftover of an interrupted run would make symlinkat and the O_EXCL open fail with EEXIST.
    if (::unlinkat(ordner.Get(), zwischen.c_str(), 0) != 0 && errno != ENOENT)
        Werfen(pfad.parent_path() / zwischen);
    const auto aufgeben = [&] {
        // The clean-up may overwrite errno, which Werfen still needs for the real cause.
        const int fehler = errno;
        ::unlinkat(ordner.Get(), zwischen.c_str(), 0);
        errno = fehler;
        Werfen(pfad);
    };
    if (Art == Dateiart::Verweis) {
        if (::symlinkat(Inhalt.c_str(), ordner.Get(), zwischen.c_str()) != 0)
            Werfen(pfad);
    } else {
        const FileDescriptor datei(::openat(ordner.Get(), zwischen.c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (datei.Get() < 0)
            Werfen(pfad);
        try {
            datei.WriteAll(Inhalt);
        } catch (const std::system_error& fehler) {
            // aufgeben reports through errno, so the exception's code is carried over.
            errno = fehler.code().value();
            aufgeben();
        }
        // Mode and owner come before the name, so that nobody reads the file with other rights than before.
        if (::fchown(datei.Get(), Besitzer, Gruppe) != 0 || ::fchmod(datei.Get(), Modus) != 0 ||
            ::fsync(datei.Get()) != 0)
            aufgeben();
    }
    // The rename swaps the entry in one step: a reader finds the old one or the complete new one.
    if (::renameat(ordner.Get(), zwischen.c_str(), ordner.Get(), name.c_str()) != 0)
        aufgeben();
}

} // namespace Ordavin::Kern::Datenbankrechner
