#pragma once

#include <Velmora.Core/Record.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Ordavin::Kern::Plattform {
class Datenschutz;
}

namespace Ordavin::Kern::Datenbankrechner {

/// The fixed additional entropy of "zugang.dat" and of the result's password (23 bytes).
inline constexpr std::array<std::uint8_t, 23> Zugangsentropie{'O', 'r', 'd', 'a', 'v', 'i', 'n', '-',
                                                              'D', 'a', 't', 'e', 'n', 'b', 'a', 'n',
                                                              'k', 'z', 'u', 'g', 'a', 'n', 'g'};

/// The server's two accounts, kept protected in "zugang.dat".
struct DatenbankrechnerZugang {
    std::int32_t Port = 0;
    std::string AdminBenutzer = "ordavin-admin";
    std::string AdminKennwort;
    std::string Benutzer = "ordavin";
    std::string Kennwort;
    std::string Datenbankname = "ordavin";

    /// What is read of "zugang.dat" at most: the protected form of two accounts is far smaller.
    static constexpr std::size_t Grenze = 16 * 1024;

    bool operator==(const DatenbankrechnerZugang&) const = default;

    /// Writes the access protected in the machine scope (mode 0600), replacing an older file. Throws
    /// DatenschutzFehler or std::system_error.
    static void Schreiben(const DatenbankrechnerZugang& zugang, const std::filesystem::path& datei,
                          const Plattform::Datenschutz& schutz);
    /// None when the file is missing, unreadable, does not open under the machine key, is no valid
    /// access, or `null`.
    static std::optional<DatenbankrechnerZugang> Lesen(const std::filesystem::path& datei,
                                                       const Plattform::Datenschutz& schutz);
};

} // namespace Ordavin::Kern::Datenbankrechner

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbankrechner::DatenbankrechnerZugang> {
    using D = Ordavin::Kern::Datenbankrechner::DatenbankrechnerZugang;
    static constexpr std::string_view Name = "DatenbankrechnerZugang";
    static constexpr auto Members = std::tuple{
        Member("Port", &D::Port),
        Member("AdminBenutzer", &D::AdminBenutzer),
        Secret("AdminKennwort", &D::AdminKennwort),
        Member("Benutzer", &D::Benutzer),
        Secret("Kennwort", &D::Kennwort),
        Member("Datenbankname", &D::Datenbankname),
    };
};
