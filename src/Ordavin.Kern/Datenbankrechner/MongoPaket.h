#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Datenbankrechner {

/// One pinned package of the database server: the vendor's gzip-compressed tar for Debian 12 on
/// x86-64, known by its digest, which is part of the program and never fetched.
struct MongoPaket {
    std::string Version;
    std::string Adresse;
    /// SHA-256 of the whole file, 64 lower-case hexadecimal characters.
    std::string Sha256;
    std::int64_t Groesse = 0;

    bool operator==(const MongoPaket&) const = default;

    /// The last segment of the address's path, without query.
    std::string Dateiname() const;
    /// "etwa 50 MB": whole MiB, at least 1; from 100 MiB on rounded down to tens.
    std::string GroesseText() const;

    /// The package this program version is built with; the four values are set together when the
    /// build is configured.
    static const MongoPaket& Aktuell();
};

/// A server program found on this computer.
struct VorhandenesMongo {
    std::string Programm;
    std::string Version;

    bool operator==(const VorhandenesMongo&) const = default;
};

/// The web site of the server's vendor, as the dialog names it.
inline constexpr std::string_view MongoAnbieter = "mongodb.com";

} // namespace Ordavin::Kern::Datenbankrechner

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbankrechner::MongoPaket> {
    using D = Ordavin::Kern::Datenbankrechner::MongoPaket;
    static constexpr std::string_view Name = "MongoPaket";
    static constexpr auto Members = std::tuple{
        Member("Version", &D::Version),      Member("Adresse", &D::Adresse),
        Member("Sha256", &D::Sha256),        Member("Groesse", &D::Groesse),
        Derived("Dateiname", &D::Dateiname), Derived("GroesseText", &D::GroesseText),
    };
};

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbankrechner::VorhandenesMongo> {
    using D = Ordavin::Kern::Datenbankrechner::VorhandenesMongo;
    static constexpr std::string_view Name = "VorhandenesMongo";
    static constexpr auto Members = std::tuple{
        Member("Programm", &D::Programm),
        Member("Version", &D::Version),
    };
};
