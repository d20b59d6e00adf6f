#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the kernel tells about this computer's network: listening TCP sockets, interfaces with their
// IPv4 addresses, and which interfaces have a gateway.
namespace Ordavin::Kern::Plattform::Netzwerk {

/// One IPv4 address of an interface, as getifaddrs lists it.
struct Schnittstellenadresse {
    std::string Schnittstelle;
    /// IFF_… flags of the interface.
    unsigned Merkmale = 0;
    /// Dotted decimal.
    std::string Adresse;
    /// The network of the address, "a.b.c.d/n".
    std::string Netz;

    bool operator==(const Schnittstellenadresse&) const = default;
};

/// The ports of the sockets in state LISTEN of a "/proc/net/tcp" or "/proc/net/tcp6" text.
std::set<std::int32_t> LauschendePortsAus(std::string_view text);
/// Of both files; a missing "/proc/net/tcp6" (IPv6 off) counts as no socket. Throws std::system_error
/// when "/proc/net/tcp" cannot be read.
std::set<std::int32_t> LauschendePorts();

/// The owners (user ids) of the sockets in state LISTEN on `port` of a "/proc/net/tcp" or "/proc/net/tcp6"
/// text.
std::set<std::uint32_t> LauscherkontenAus(std::string_view text, std::int32_t port);
/// Of both files, as the kernel tells them now. Throws std::system_error when "/proc/net/tcp" cannot be
/// read.
std::set<std::uint32_t> Lauscherkonten(std::int32_t port);

/// The interfaces of a "/proc/net/route" text that have an IPv4 route through a gateway other than
/// 0.0.0.0.
std::set<std::string> GatewayschnittstellenAus(std::string_view text);
/// Of "/proc/net/route"; none when it cannot be read.
std::optional<std::set<std::string>> Gatewayschnittstellen();

/// The IPv4 addresses of every interface in the order getifaddrs lists them; empty when it fails.
std::vector<Schnittstellenadresse> Schnittstellenadressen();

/// "a.b.c.d/n" of an address and its mask (both dotted decimal); empty for a mask with holes.
std::string Netz(std::uint32_t adresse, std::uint32_t maske);

} // namespace Ordavin::Kern::Plattform::Netzwerk
