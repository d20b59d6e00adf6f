/*
 * Gives access to one private folder through an open directory descriptor. Opening checks the
 * folder's owner and mode on that descriptor and remembers owner and group; reading, deleting and
 * writing then name their entries relative to it, so renaming or replacing the folder's path later
 * does not redirect them. Failing system calls surface as std::system_error carrying the path or
 * entry name, except in deletion, which reports a bool.
 */
#include "Auftragsordner.h"

#include <Velmora.Core/FileDescriptor.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

[[noreturn]] void Systemfehler(int fehler, const std::string& was) {
    throw std::system_error(fehler, std::generic_category(), was);
}

// The whole text must be digits: "1000" gives 1000, while "1000x" gives nothing because parsing
// stops before the end.
std::optional<uid_t> Zahl(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    unsigned long wert = 0;
    const auto [ende, fehler] = std::from_chars(text->data(), text->data() + text->size(), wert);
    if (fehler != std::errc{} || ende != text->data() + text->size())
        return std::nullopt;
    return static_cast<uid_t>(wert);
}

} // namespace

Auftragsordner Auftragsordner::Oeffnen(const std::filesystem::path& ordner,
                                       const Plattform::BekannteOrdner::Umgebung& umgebung) {
    const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW and O_DIRECTORY a link in the last place fails with one of these two
        // codes, and so does a plain file.
        if (errno == ELOOP || errno == ENOTDIR)
            throw AuftragsordnerFehler("Der Ordner des Auftrags ist kein Ordner, sondern ein Verweis.");
        Systemfehler(errno, ordner.string());
    }
    // Wrapped at once so that each throw below closes the descriptor; owner and group are filled
    // in only after the checks.
    Auftragsordner geoeffnet(fd, 0, 0);
    struct stat angaben {};
    if (::fstat(fd, &angaben) != 0)
        Systemfehler(errno, ordner.string());
    const auto pkexec = Zahl(umgebung("PKEXEC_UID"));
    const uid_t erwartet = pkexec ? *pkexec : (::geteuid() == 0 ? angaben.st_uid : ::geteuid());
    // The mask includes the set-id and sticky bits, so 01700 is refused just as 0750 is.
    if (angaben.st_uid != erwartet || (angaben.st_mode & 07777) != 0700)
        throw AuftragsordnerFehler("Der Ordner des Auftrags gehört nicht allein dem Benutzer, der die "
                                   "Einrichtung gestartet hat.");
    geoeffnet.besitzer_ = angaben.st_uid;
    geoeffnet.gruppe_ = angaben.st_gid;
    return geoeffnet;
}

Auftragsordner::Auftragsordner(Auftragsordner&& anderer) noexcept
    : fd_(anderer.fd_), besitzer_(anderer.besitzer_), gruppe_(anderer.gruppe_) {
    // The moved-from object gives up the descriptor, otherwise both destructors would close it.
    anderer.fd_ = -1;
}

Auftragsordner::~Auftragsordner() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string Auftragsordner::Lesen(std::string_view name, std::size_t grenze) const {
    const std::string datei(name);
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the type is checked
    // afterwards on the open descriptor.
    const Velmora::Core::FileDescriptor fd(
        ::openat(fd_, datei.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        Systemfehler(errno, datei);
    struct stat angaben {};
    if (::fstat(fd.Get(), &angaben) != 0)
        Systemfehler(errno, datei);
    // A second link could name a file the user may not read; a device or pipe is no job at all.
    if (!S_ISREG(angaben.st_mode) || angaben.st_uid != besitzer_ || angaben.st_nlink != 1)
        Systemfehler(EPERM, datei);
    try {
        if (auto inhalt = fd.ReadAtMost(grenze))
            return std::move(*inhalt);
    } catch (const std::system_error& fehler) {
        Systemfehler(fehler.code().value(), datei);
    }
    // Reached when the read yields no content because the file exceeds the limit. It stands
    // outside the try block, so the handler above does not see it.
    Systemfehler(EFBIG, datei);
}

bool Auftragsordner::Loeschen(std::string_view name) const {
    return ::unlinkat(fd_, std::string(name).c_str(), 0) == 0;
}

void Auftragsordner::NeuSchreiben(std::string_view name, std::string_view inhalt) const {
    const std::string datei(name);
    if (::unlinkat(fd_, datei.c_str(), 0) != 0) {
        // Linux answers EISDIR when a folder is unlinked as a file; AT_REMOVEDIR then removes it
        // only if it is empty. A missing entry is the normal case and no error.
        if (errno == EISDIR) {
            if (::unlinkat(fd_, datei.c_str(), AT_REMOVEDIR) != 0)
                Systemfehler(errno, datei);
        } else if (errno != ENOENT) {
            Systemfehler(errno, datei);
        }
    }
    // O_EXCL makes creation fail if an entry of that name has appeared since the removal, so an
    // existing file or link is never written through.
    const Velmora::Core::FileDescriptor fd(
        ::openat(fd_, datei.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        Systemfehler(errno, datei);
    // The starter, who owns the folder, reads and deletes the result afterwards.
    if (::fchown(fd.Get(), besitzer_, gruppe_) != 0 && ::geteuid() == 0)
        Systemfehler(errno, datei);
    try {
        fd.WriteAll(inhalt);
    } catch (const std::system_error& fehler) {
        Systemfehler(fehler.code().value(), datei);
    }
}

} // namespace Ordavin::Kern::Datenbankrechner
