/*
 * Makes a uniquely named folder and removes it again, with entfernt_ deciding whether the
 * destructor still has to try.
 */
#include "Probeordner.h"

#include <cerrno>
#include <cstdlib>
#include <stdlib.h>
#include <string>
#include <system_error>
#include <vector>

namespace Ordavin::Kern::Diagnose {

Probeordner::Probeordner(std::string_view praefix) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set; otherwise the folder would land in the working directory.
    const std::filesystem::path basis =
        tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
    std::string muster = (basis / (std::string(praefix) + "XXXXXX")).string();
    std::vector<char> puffer(muster.begin(), muster.end());
    // mkdtemp needs a writable, terminated buffer, since it replaces the six X in place with the
    // unique part.
    puffer.push_back('\0');
    if (!::mkdtemp(puffer.data()))
        throw std::filesystem::filesystem_error("mkdtemp", basis,
                                                std::error_code(errno, std::generic_category()));
    pfad_ = puffer.data();
}

Probeordner::~Probeordner() {
    if (entfernt_)
        return;
    // The form with an error code is used because a destructor must not throw.
    std::error_code fehler;
    std::filesystem::remove_all(pfad_, fehler);
}

void Probeordner::Entfernen() {
    // Set before the removal, so that the destructor makes no second attempt if this one throws.
    entfernt_ = true;
    std::filesystem::remove_all(pfad_);
}

void Probeordner::EntfernenWennMoeglich() {
    entfernt_ = true;
    std::error_code fehler;
    std::filesystem::remove_all(pfad_, fehler);
    // A refused right is a failure of the set-up, not of the medium or of a file still in use.
    if (fehler == std::errc::permission_denied || fehler == std::errc::operation_not_permitted)
        throw std::filesystem::filesystem_error("remove_all", pfad_, fehler);
}

} // namespace Ordavin::Kern::Diagnose
