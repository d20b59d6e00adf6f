#pragma once

#include "PgVerbindung.h"

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Altdaten {

/// Where the predecessor program Sorvenic keeps its database, and who may read it.
struct AltZugang {
    /// Host name or address of the PostgreSQL server.
    std::string Server;
    std::int32_t Port = 0;
    std::string Datenbank;
    std::string Benutzer;
    /// May be absent or empty; then no password is sent.
    std::optional<std::string> Kennwort;

    bool operator==(const AltZugang&) const = default;

    /// Sorvenic's own settings: "localhost", 5432, "patientgdt5", "kavirongdt5", no password.
    static const AltZugang& Standard();

    /// The client's settings of a connection: server, port, database, user, the password only when
    /// there is one, the application name "Ordavin Übernahme", 15 seconds for connecting, UTF-8, and a
    /// session in which the server refuses every write. Throws std::invalid_argument for a port of 0 or
    /// below.
    PgVerbindungsangaben Verbindung() const;
};

} // namespace Ordavin::Kern::Altdaten

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Altdaten::AltZugang> {
    using Z = Ordavin::Kern::Altdaten::AltZugang;
    static constexpr std::string_view Name = "AltZugang";
    static constexpr auto Members = std::tuple{
        Member("Server", &Z::Server),       Member("Port", &Z::Port),
        Member("Datenbank", &Z::Datenbank), Member("Benutzer", &Z::Benutzer),
        Secret("Kennwort", &Z::Kennwort),
    };
};
