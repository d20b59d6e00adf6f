#pragma once

#include <Velmora.Core/Record.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mongoc/mongoc.h>
#include <optional>
#include <string>

namespace Ordavin::Kern::Datenbank {

struct UriLoeschen {
    void operator()(mongoc_uri_t* uri) const { mongoc_uri_destroy(uri); }
};
using MongoUri = std::unique_ptr<mongoc_uri_t, UriLoeschen>;

/// The resolved connection data of a workstation.
struct Verbindungsangaben {
    std::string Server = "localhost";
    std::int32_t Port = 27017;
    /// No credential is sent without it.
    std::optional<std::string> Benutzer;
    /// Plain text, held in memory only.
    std::optional<std::string> Kennwort;
    std::string Datenbankname = "ordavin";
    /// The database in which the user is defined.
    std::string Anmeldedatenbank = "admin";

    bool operator==(const Verbindungsangaben&) const = default;

    /// How long a connection waits for the server's answer to one request. A write that meets it is tried
    /// once more by the client library, so a save that gets no answer ends after about twice this plus the
    /// connect time-out: within half a minute, not after the library's own five minutes.
    static constexpr std::chrono::milliseconds Antwortzeit{10000};

    /// The client settings: one server, direct connection, application name, 5-second time-outs for
    /// finding the server and connecting, `Antwortzeit` for each answer, and a credential only with a
    /// user. Every value goes in through the URI setters, never by pasting text into a connection string,
    /// so no user, password or host text can add options. Throws std::invalid_argument when `Server` is
    /// no valid host name or `Port` no valid port.
    MongoUri Einstellungen() const;
};

/// A DNS host name, an IPv4 address or an IPv6 address (with or without brackets).
bool IstGueltigerHost(std::string_view host);

} // namespace Ordavin::Kern::Datenbank

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbank::Verbindungsangaben> {
    using V = Ordavin::Kern::Datenbank::Verbindungsangaben;
    static constexpr std::string_view Name = "Verbindungsangaben";
    static constexpr auto Members = std::tuple{
        Member("Server", &V::Server),
        Member("Port", &V::Port),
        Member("Benutzer", &V::Benutzer),
        Secret("Kennwort", &V::Kennwort),
        Member("Datenbankname", &V::Datenbankname),
        Member("Anmeldedatenbank", &V::Anmeldedatenbank),
    };
};
