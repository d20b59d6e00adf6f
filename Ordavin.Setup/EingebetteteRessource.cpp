/*
 * Builds the trailer that stands behind an appended resource and, at run time, finds, maps and
 * checks that resource again. Reading starts from the file's end: the trailer gives the length,
 * the length gives the start, and the mapped bytes must match the stored checksum.
 * RessourceTrailer and Lesen must agree on field order and widths. The object that Lesen returns
 * owns the mapping, so its bytes are valid only while it lives.
 */
#include "EingebetteteRessource.h"

#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Ordavin::Setup {
namespace {

namespace Paket = Velmora::Selbstupdate::Paket;

bool LesenAb(int fd, char* ziel, std::size_t anzahl, std::uint64_t stelle) {
    std::size_t gelesen = 0;
    while (gelesen < anzahl) {
        // pread takes an explicit position, so the descriptor's own offset stays unchanged. It may
        // deliver fewer bytes than asked, hence the loop.
        const auto n = ::pread(fd, ziel + gelesen, anzahl - gelesen, static_cast<off_t>(stelle + gelesen));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the requested count was reached, which is a failure
        // here just like a read error.
        if (n <= 0)
            return false;
        gelesen += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string RessourceTrailer(std::string_view ressource) {
    // 20 digits hold the largest 64-bit length; the 21st byte is for the terminating zero.
    char laenge[21];
    std::snprintf(laenge, sizeof laenge, "%020llu", static_cast<unsigned long long>(ressource.size()));
    return std::string(laenge) + Paket::Sha256Hex(ressource) + std::string(RessourceMagie);
}

std::optional<EingebetteteRessource> EingebetteteRessource::Lesen(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto groesse = static_cast<std::uint64_t>(info.st_size);
    // Without this check the unsigned subtractions below would wrap around for a short file.
    if (groesse < RessourceTrailerGroesse)
        return std::nullopt;
    std::string trailer(RessourceTrailerGroesse, '\0');
    if (!LesenAb(fd, trailer.data(), trailer.size(), groesse - RessourceTrailerGroesse) ||
        !trailer.ends_with(RessourceMagie))
        return std::nullopt;
    std::uint64_t laenge = 0;
    const auto [ende, fehler] = std::from_chars(trailer.data(), trailer.data() + 20, laenge);
    // All 20 characters must be digits, and the resource must fit in front of the trailer, or the
    // start computed below would wrap.
    if (fehler != std::errc() || ende != trailer.data() + 20 || laenge == 0 ||
        laenge > groesse - RessourceTrailerGroesse)
        return std::nullopt;
    const std::string pruefsumme = trailer.substr(20, 64);

    const auto anfang = groesse - RessourceTrailerGroesse - laenge;
    const auto seite = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap needs an offset on a page boundary, so the start is rounded down and the mapping made
    // longer by the difference. With 10000 bytes, a 3000 byte resource and 4096 byte pages, the 92
    // byte trailer puts the start at 6908; the mapping begins at 4096 and spans 2812 + 3000 = 5812
    // bytes.
    const auto abbildAnfang = anfang / seite * seite;
    const auto abbildGroesse = static_cast<std::size_t>(anfang - abbildAnfang + laenge);
    void* abbild =
        ::mmap(nullptr, abbildGroesse, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(abbildAnfang));
    if (abbild == MAP_FAILED)
        return std::nullopt;
    const std::span<const std::byte> bytes(static_cast<const std::byte*>(abbild) + (anfang - abbildAnfang),
                                           static_cast<std::size_t>(laenge));
    // Takes ownership before the checksum is tested, so a mismatch unmaps on return.
    EingebetteteRessource ressource(abbild, abbildGroesse, bytes);
    Paket::Sha256Hasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    if (!Paket::SameDigest(hasher.Hex(), pruefsumme))
        return std::nullopt;
    return ressource;
}

EingebetteteRessource::EingebetteteRessource(void* abbild, std::size_t abbildGroesse,
                                             std::span<const std::byte> bytes)
    : abbild_(abbild), abbildGroesse_(abbildGroesse), bytes_(bytes) {}

// The source is left with a null mapping, so only one destructor unmaps.
EingebetteteRessource::EingebetteteRessource(EingebetteteRessource&& andere) noexcept
    : abbild_(std::exchange(andere.abbild_, nullptr)),
      abbildGroesse_(std::exchange(andere.abbildGroesse_, 0)), bytes_(std::exchange(andere.bytes_, {})) {}

EingebetteteRessource::~EingebetteteRessource() {
    if (abbild_)
        ::munmap(abbild_, abbildGroesse_);
}

} // namespace Ordavin::Setup
