/*
 * Builds the client library's URI from connection data that is checked first. The host test takes
 * a dotted name or an IPv6 address, and IPv4 text passes as a name because digits and dots meet
 * the label rules. The host and port go into a new URI, then the options and the credential are
 * set on it one by one, and the caller receives it as owner.
 */
#include "Verbindungsangaben.h"

#include <Velmora.Core/Text.h>
#include <arpa/inet.h>
#include <stdexcept>

namespace Ordavin::Kern::Datenbank {
namespace {

bool IstDnsName(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    // The loop runs while start <= size, so the empty label after a trailing dot is seen too: "a."
    // has size 2, start becomes 2, the label is empty and the name is refused. For "a.b" start
    // goes 0, 2, 4 and the loop ends.
    std::size_t start = 0;
    while (start <= host.size()) {
        const auto ende = std::min(host.find('.', start), host.size());
        const auto label = host.substr(start, ende - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label)
            if (!Velmora::Core::Text::IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_')
                return false;
        start = ende + 1;
    }
    return true;
}

std::string OhneKlammern(std::string_view host) {
    // Brackets go only as a pair with something between them; "[]" stays as it is and then fails
    // as an address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

bool IstIpv6(std::string_view host) {
    in6_addr adresse{};
    return inet_pton(AF_INET6, OhneKlammern(host).c_str(), &adresse) == 1;
}

} // namespace

bool IstGueltigerHost(std::string_view host) {
    return IstDnsName(host) || IstIpv6(host);
}

MongoUri Verbindungsangaben::Einstellungen() const {
    if (!IstGueltigerHost(Server))
        throw std::invalid_argument("Ungültiger Name des Datenbankservers: „" + Server + "“");
    if (Port < 1 || Port > 65535)
        throw std::invalid_argument("Ungültiger Port des Datenbankservers: " + std::to_string(Port));

    // Validated above, so the host cannot carry URI syntax of its own; IPv6 goes in brackets.
    const auto host = IstIpv6(Server) ? "[" + OhneKlammern(Server) + "]" : Server;
    MongoUri uri(mongoc_uri_new_for_host_port(host.c_str(), static_cast<std::uint16_t>(Port)));
    if (!uri)
        throw std::invalid_argument("Ungültiger Name des Datenbankservers: „" + Server + "“");
    mongoc_uri_set_appname(uri.get(), "Ordavin");
    mongoc_uri_set_option_as_bool(uri.get(), MONGOC_URI_DIRECTCONNECTION, true);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 5000);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, 5000);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SOCKETTIMEOUTMS,
                                   static_cast<std::int32_t>(Antwortzeit.count()));
    if (Benutzer && !Benutzer->empty()) {
        mongoc_uri_set_username(uri.get(), Benutzer->c_str());
        // A user without a stored password is sent with an empty one.
        mongoc_uri_set_password(uri.get(), Kennwort.value_or("").c_str());
        mongoc_uri_set_auth_source(uri.get(), Anmeldedatenbank.c_str());
    }
    return uri;
}

} // namespace Ordavin::Kern::Datenbank
