/*
 * Reads an open file once and computes its digest on the way, so that a caller copying the blocks
 * gets the checksum of exactly the bytes it received. Read errors leave as filesystem_error
 * through Dateifehler.
 */
#include "Paketdatei.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner::Paketdatei {

void Dateifehler(const char* was, const std::filesystem::path& datei, int fehler) {
    throw std::filesystem::filesystem_error(was, datei, std::error_code(fehler, std::generic_category()));
}

std::string Durchlesen(int fd, const std::filesystem::path& name,
                       const std::function<void(std::span<const char>)>& weiter, std::stop_token stop) {
    Velmora::Selbstupdate::Paket::Sha256Hasher summe;
    std::vector<char> puffer(65536);
    for (;;) {
        // Asked before each block, so a stop waits for one read at most.
        Velmora::Core::ThrowIfStopRequested(stop);
        const auto n = ::read(fd, puffer.data(), puffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Dateifehler("MongoDB-Paket nicht lesbar", name, errno);
        }
        if (n == 0)
            break;
        summe.Add(puffer.data(), static_cast<std::size_t>(n));
        // The span points into the reused buffer and is valid only during the call.
        if (weiter)
            weiter(std::span<const char>(puffer.data(), static_cast<std::size_t>(n)));
    }
    return summe.Hex();
}

} // namespace Ordavin::Kern::Datenbankrechner::Paketdatei
