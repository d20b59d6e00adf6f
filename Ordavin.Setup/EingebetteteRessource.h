#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Ordavin::Setup {

/// Ordavin-Setup carries its resource behind its own program file, outside everything the system loads:
///
///   <the program> <the resource> <trailer>
///
/// The trailer holds the resource's length (20 decimal digits), its SHA-256 (64 lower-case hex digits)
/// and the word "ORDSETUP". A download that broke off or was damaged loses the trailer or no longer
/// matches it, and the program finds that itself before it uses a byte, instead of being taken down by
/// the loader or by a read past the file's end.
inline constexpr std::string_view RessourceMagie = "ORDSETUP";
inline constexpr std::size_t RessourceTrailerGroesse = 20 + 64 + RessourceMagie.size();

/// The trailer for `ressource`.
std::string RessourceTrailer(std::string_view ressource);

/// The resource behind the program file open at `fd`, mapped read-only; none when it is missing or its
/// length or checksum does not match.
class EingebetteteRessource {
public:
    static std::optional<EingebetteteRessource> Lesen(int fd);

    EingebetteteRessource(EingebetteteRessource&& andere) noexcept;
    EingebetteteRessource& operator=(EingebetteteRessource&&) = delete;
    EingebetteteRessource(const EingebetteteRessource&) = delete;
    EingebetteteRessource& operator=(const EingebetteteRessource&) = delete;
    ~EingebetteteRessource();

    std::span<const std::byte> Bytes() const { return bytes_; }

private:
    EingebetteteRessource(void* abbild, std::size_t abbildGroesse, std::span<const std::byte> bytes);

    void* abbild_ = nullptr;
    std::size_t abbildGroesse_ = 0;
    std::span<const std::byte> bytes_;
};

} // namespace Ordavin::Setup
