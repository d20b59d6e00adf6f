/*
 * Lets libzip write a new archive through an open descriptor instead of a file name. NeuesArchivIn
 * wraps the descriptor in a Ziel and registers Befehl as the source's callback, which libzip then
 * calls with one command after another. A failing command stores its error in the Ziel, where
 * libzip fetches it with ZIP_SOURCE_ERROR. ZIP_SOURCE_FREE ends the Ziel's life, but the
 * descriptor is never closed here.
 */
#include "ArchivInDatei.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Ordavin::Kern::Sicherung {
namespace {

struct Ziel {
    int datei;
    zip_error_t fehler;
};

zip_int64_t Fehler(Ziel& ziel, int zipFehler, int systemFehler) {
    zip_error_set(&ziel.fehler, zipFehler, systemFehler);
    return -1;
}

// write may take fewer bytes than offered: if 6 of 10 go out, the next round sends the remaining 4
// from offset 6. A call interrupted by a signal is repeated.
zip_int64_t Schreiben(Ziel& ziel, const char* daten, zip_uint64_t laenge) {
    zip_uint64_t geschrieben = 0;
    while (geschrieben < laenge) {
        const auto n = ::write(ziel.datei, daten + geschrieben, laenge - geschrieben);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fehler(ziel, ZIP_ER_WRITE, errno);
        geschrieben += static_cast<zip_uint64_t>(n);
    }
    return static_cast<zip_int64_t>(laenge);
}

// libzip's commands for the archive itself; the entries come from sources of their own.
zip_int64_t Befehl(void* zustand, void* daten, zip_uint64_t laenge, zip_source_cmd_t befehl) {
    auto& ziel = *static_cast<Ziel*>(zustand);
    switch (befehl) {
    case ZIP_SOURCE_SUPPORTS:
        // This set also announces reading and seeking, which are refused below; that works because
        // the archive is opened with ZIP_TRUNCATE.
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT: {
        // Yields null when the buffer is too small for the structure and has then already set the
        // error, so -1 is enough.
        auto* stand = ZIP_SOURCE_GET_ARGS(zip_stat_t, daten, laenge, &ziel.fehler);
        if (stand == nullptr)
            return -1;
        struct stat info {};
        if (::fstat(ziel.datei, &info) != 0)
            return Fehler(ziel, ZIP_ER_READ, errno);
        zip_stat_init(stand);
        stand->size = static_cast<zip_uint64_t>(info.st_size);
        // libzip heeds only fields whose bit is set in valid.
        stand->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
        // The archive is made anew: libzip never reads back what the file held.
        return Fehler(ziel, ZIP_ER_OPNOTSUPP, 0);
    // Both calls are needed, since ftruncate leaves the file offset alone: after 100 written bytes
    // the next write would start at 100 and leave a gap of zeros before it.
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        // Whatever was written goes; the file itself and its name stay the caller's.
        if (::ftruncate(ziel.datei, 0) != 0 || ::lseek(ziel.datei, 0, SEEK_SET) != 0)
            return Fehler(ziel, ZIP_ER_WRITE, errno);
        return 0;
    case ZIP_SOURCE_WRITE:
        return Schreiben(ziel, static_cast<const char*>(daten), laenge);
    case ZIP_SOURCE_SEEK_WRITE: {
        const auto* stelle = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, daten, laenge, &ziel.fehler);
        if (stelle == nullptr)
            return -1;
        if (::lseek(ziel.datei, stelle->offset, stelle->whence) < 0)
            return Fehler(ziel, ZIP_ER_SEEK, errno);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
        const auto stelle = ::lseek(ziel.datei, 0, SEEK_CUR);
        if (stelle < 0)
            return Fehler(ziel, ZIP_ER_TELL, errno);
        return stelle;
    }
    case ZIP_SOURCE_COMMIT_WRITE:
        // Flushing to disk is the caller's, with the file's own close.
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ziel.fehler, daten, laenge);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&ziel.fehler);
        // Nothing may use ziel after this, so the error is released first.
        delete &ziel;
        return 0;
    default:
        return Fehler(ziel, ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

zip_t* NeuesArchivIn(int datei, zip_error_t* fehler) {
    auto ziel = std::make_unique<Ziel>();
    ziel->datei = datei;
    zip_error_init(&ziel->fehler);
    zip_source_t* quelle = zip_source_function_create(&Befehl, ziel.get(), fehler);
    if (quelle == nullptr) {
        zip_error_fini(&ziel->fehler);
        return nullptr;
    }
    // From here on the source frees it, with ZIP_SOURCE_FREE.
    ziel.release();
    // ZIP_TRUNCATE makes libzip ignore existing content, so it has no need of the read commands.
    zip_t* archiv = zip_open_from_source(quelle, ZIP_CREATE | ZIP_TRUNCATE, fehler);
    // The archive owns the source only on success. After a failure, freeing the source sends
    // ZIP_SOURCE_FREE, which deletes the Ziel; had the unique_ptr kept it, it would be deleted
    // twice.
    if (archiv == nullptr)
        zip_source_free(quelle);
    return archiv;
}

} // namespace Ordavin::Kern::Sicherung
