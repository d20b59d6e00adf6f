#pragma once

#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Ordavin::Kern::Datenbankrechner {

/// The folder is not one the elevated run may work in. German message.
class AuftragsordnerFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The folder in which the unprivileged starter and the elevated run hand the job and the result to
/// each other. The folder lies in the user's domain, so the elevated side opens it once, checks that
/// it is the invoking user's private folder, and then works only relative to that handle: nothing the
/// user swaps in meanwhile (a link to elsewhere) is followed.
class Auftragsordner {
public:
    /// Opens the folder without following a link. It must belong to the invoking user ("PKEXEC_UID";
    /// when root started the run by hand, the folder's owner; otherwise the caller) and have mode 0700.
    /// Throws AuftragsordnerFehler, or std::system_error when it cannot be opened.
    static Auftragsordner
    Oeffnen(const std::filesystem::path& ordner,
            const Plattform::BekannteOrdner::Umgebung& umgebung = Plattform::BekannteOrdner::Prozessumgebung);

    Auftragsordner(Auftragsordner&& anderer) noexcept;
    Auftragsordner& operator=(Auftragsordner&&) = delete;
    Auftragsordner(const Auftragsordner&) = delete;
    ~Auftragsordner();

    /// The content of a regular file of the folder's owner with a single link, not followed if it is a
    /// link, of at most `grenze` bytes. Throws std::system_error (EFBIG for a longer file, of which no
    /// more than the limit is read).
    std::string Lesen(std::string_view name, std::size_t grenze) const;
    /// Removes the entry itself (a link, not its target); false when that fails.
    bool Loeschen(std::string_view name) const;
    /// Removes an older entry of that name (a file, a link or an empty folder), creates the file anew
    /// with mode 0600 and hands it to the folder's owner. Throws std::system_error.
    void NeuSchreiben(std::string_view name, std::string_view inhalt) const;

private:
    Auftragsordner(int fd, uid_t besitzer, gid_t gruppe) : fd_(fd), besitzer_(besitzer), gruppe_(gruppe) {}

    int fd_;
    uid_t besitzer_;
    gid_t gruppe_;
};

} // namespace Ordavin::Kern::Datenbankrechner
