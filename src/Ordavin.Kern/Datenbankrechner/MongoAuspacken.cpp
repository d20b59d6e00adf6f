/*
 * Takes the server program out of a downloaded package in two passes: the package is copied into a
 * private staging file while its digest is computed, and only after the digest matches is the
 * mongod entry unpacked from that copy. Both passes use the same descriptor, so swapping the
 * package file between them has no effect on what is unpacked. The program is written under a
 * temporary name and then renamed over the target, which therefore never holds a half-written
 * file.
 */
#include "DatenbankrechnerFehler.h"
#include "MongoProgramm.h"
#include "Paketdatei.h"

#include <Velmora.Core/FileDescriptor.h>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;
using Velmora::Core::FileDescriptor;

using Paketdatei::Dateifehler;

struct ArchivFrei {
    void operator()(archive* a) const { archive_read_free(a); }
};

// A file in the folder that nobody else can open: unnamed where the file system allows it, else named
// for a moment with mode 0600 and unlinked at once. Either way it is gone when its descriptor closes.
FileDescriptor Zwischenablage(const fs::path& ordner) {
    // O_TMPFILE expects the folder itself as the path, not a file name. Any failure here, not just
    // missing support, leads on to the named variant.
    int fd = ::open(ordner.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return FileDescriptor(fd);
    // mkostemp replaces the X characters in place, so it needs a writable string, and the unlink
    // below then uses the name actually created.
    std::string muster = (ordner / ".mongo-paket-XXXXXX").string();
    fd = ::mkostemp(muster.data(), O_CLOEXEC);
    if (fd < 0)
        Dateifehler("Zwischendatei nicht anlegbar", ordner, errno);
    ::unlink(muster.c_str());
    return FileDescriptor(fd);
}

// Copies the package into the staging file and gives the digest of exactly the bytes copied.
std::string KopierenUndPruefen(const fs::path& paketdatei, const FileDescriptor& kopie) {
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the file type check
    // below then rejects everything that is not a regular file.
    const FileDescriptor quelle(::open(paketdatei.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (quelle.Get() < 0)
        Dateifehler("MongoDB-Paket nicht lesbar", paketdatei, errno);
    struct stat info {};
    if (::fstat(quelle.Get(), &info) != 0)
        Dateifehler("MongoDB-Paket nicht lesbar", paketdatei, errno);
    if (!S_ISREG(info.st_mode))
        Dateifehler("MongoDB-Paket nicht lesbar", paketdatei, EINVAL);
    return Paketdatei::Durchlesen(quelle.Get(), paketdatei,
                                  [&](std::span<const char> block) { kopie.WriteAll(block); }, {});
}

// Matches the end of the path without regard to ASCII case or slash direction:
// "paket-8/bin/mongod" and "Paket-8\Bin\MONGOD" match, while a bare "bin/mongod" does not, because
// a slash must stand before "bin".
bool IstServerprogramm(archive_entry* eintrag) {
    const char* name = archive_entry_pathname(eintrag);
    // A hard link entry can report itself as a regular file although its content belongs to
    // another entry, so it is excluded separately.
    if (!name || archive_entry_filetype(eintrag) != AE_IFREG || archive_entry_hardlink(eintrag))
        return false;
    std::string pfad(name);
    for (auto& c : pfad) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return pfad.ends_with("/bin/mongod");
}

[[noreturn]] void Archivfehler(archive* a) {
    const char* text = archive_error_string(a);
    throw std::runtime_error(std::string("Das MongoDB-Paket ließ sich nicht lesen: ") +
                             (text ? text : "unbekannter Fehler"));
}

// Writes the data of the entry whose header was read last, so the archive must already be
// positioned on the server program.
void Schreiben(archive* a, const fs::path& neu) {
    const FileDescriptor datei(
        ::open(neu.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0755));
    if (datei.Get() < 0)
        Dateifehler("Datenbankprogramm nicht schreibbar", neu, errno);
    // The umask may have removed bits from the mode given to open, and a leftover file keeps its
    // old mode; this sets 0755 in both cases.
    if (::fchmod(datei.Get(), 0755) != 0)
        Dateifehler("Datenbankprogramm nicht schreibbar", neu, errno);
    std::vector<char> puffer(65536);
    for (;;) {
        const auto n = archive_read_data(a, puffer.data(), puffer.size());
        if (n < 0)
            Archivfehler(a);
        if (n == 0)
            break;
        datei.WriteAll(std::span<const char>(puffer.data(), static_cast<std::size_t>(n)));
    }
    // The data must reach the disk before the caller renames the file, or a crash could leave the
    // final name pointing at incomplete content.
    if (::fsync(datei.Get()) != 0)
        Dateifehler("Datenbankprogramm nicht schreibbar", neu, errno);
}

} // namespace

void MongoProgramm::Auspacken(const fs::path& paketdatei, const MongoPaket& paket, const fs::path& ziel,
                              const std::function<void()>& nachDerPruefung) {
    const auto voll = fs::absolute(ziel);
    fs::create_directories(voll.parent_path());
    const auto kopie = Zwischenablage(voll.parent_path());
    // The digests are compared as text, so the expected one must be in the same notation that
    // Durchlesen returns. On a mismatch the target has not been touched and the staging file
    // vanishes with its descriptor.
    if (KopierenUndPruefen(paketdatei, kopie) != paket.Sha256)
        throw DatenbankrechnerFehler("Das MongoDB-Paket ist nicht das erwartete (Prüfsumme stimmt nicht). Es "
                                     "wird nicht eingerichtet.");
    // The callback runs between check and unpacking; an exception from it ends the call with the
    // old program still in place.
    if (nachDerPruefung)
        nachDerPruefung();
    // Copying left the file offset at the end; without the rewind libarchive would find no data.
    if (::lseek(kopie.Get(), 0, SEEK_SET) != 0)
        Dateifehler("Zwischendatei nicht lesbar", voll.parent_path(), errno);

    // Only the one entry is read, by its data: the archive's own paths and links are never followed.
    const std::unique_ptr<archive, ArchivFrei> a(archive_read_new());
    if (!a)
        throw std::bad_alloc();
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_fd(a.get(), kopie.Get(), 65536) != ARCHIVE_OK)
        Archivfehler(a.get());
    archive_entry* eintrag = nullptr;
    for (;;) {
        const auto r = archive_read_next_header(a.get(), &eintrag);
        if (r == ARCHIVE_EOF)
            throw DatenbankrechnerFehler("Im MongoDB-Paket fehlt das Datenbankprogramm (mongod).");
        // libarchive's codes become more negative with severity: a warning still delivers a usable
        // header, anything below it does not.
        if (r < ARCHIVE_WARN)
            Archivfehler(a.get());
        if (IstServerprogramm(eintrag))
            break;
    }
    // The temporary name lies beside the target and thus normally on the same file system, which
    // lets rename replace it in one step, even while the old program is running.
    const fs::path neu = voll.string() + ".neu";
    try {
        Schreiben(a.get(), neu);
        fs::rename(neu, voll);
    } catch (...) {
        // The error_code overload keeps a failed removal from throwing and hiding the original
        // error.
        std::error_code kein;
        fs::remove(neu, kein);
        throw;
    }
}

} // namespace Ordavin::Kern::Datenbankrechner
