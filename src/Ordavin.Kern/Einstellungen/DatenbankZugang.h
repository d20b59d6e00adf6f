#pragma once

#include <Ordavin.Kern/Datenbank/Verbindungsangaben.h>
#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Einstellungen {

/// The database access of this workstation. The work environment compares two accesses to notice a
/// changed one and open the database anew.
struct DatenbankZugang {
    /// Host name or address of the MongoDB server.
    std::string Server = "localhost";
    std::int32_t Port = 27017;
    std::optional<std::string> Benutzer;
    /// The database password, protected for the current user ("dpapi:…"); never the plain text.
    std::optional<std::string> KennwortGeschuetzt;
    std::string Datenbankname = "ordavin";

    bool operator==(const DatenbankZugang&) const = default;

    /// The connection data of this access with the password opened by the user's protector: none when
    /// no password is stored or when it does not open under this user. The other members of
    /// Verbindungsangaben keep their defaults.
    Datenbank::Verbindungsangaben Angaben(const Sicherheit::IGeheimnisschutz& schutz) const;
};

} // namespace Ordavin::Kern::Einstellungen

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Einstellungen::DatenbankZugang> {
    using D = Ordavin::Kern::Einstellungen::DatenbankZugang;
    static constexpr std::string_view Name = "DatenbankZugang";
    // Even the protected password stays out of logs: it is the one thing that opens the database.
    static constexpr auto Members = std::tuple{
        Member("Server", &D::Server),
        Member("Port", &D::Port),
        Member("Benutzer", &D::Benutzer),
        Secret("KennwortGeschuetzt", &D::KennwortGeschuetzt),
        Member("Datenbankname", &D::Datenbankname),
    };
};
