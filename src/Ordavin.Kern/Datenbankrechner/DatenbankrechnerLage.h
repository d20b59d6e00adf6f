#pragma once

#include <Ordavin.Kern/Plattform/Netzwerk.h>
#include <Ordavin.Kern/Plattform/Systemorte.h>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {

/// What the set-up needs to know of this computer: whether the database service is installed, a free
/// port for a new server, and the addresses and networks of the practice network. Each call asks the
/// system afresh.
class DatenbankrechnerLage {
public:
    DatenbankrechnerLage() = delete;

    /// One network interface.
    struct Netzkarte {
        /// Its IPv4 addresses in dotted decimal, in the order the system lists them.
        std::vector<std::string> Adressen;
        /// It has an IPv4 route through a gateway other than 0.0.0.0.
        bool MitGateway = false;
        /// The networks of its addresses, "a.b.c.d/n", for the firewall.
        std::vector<std::string> Netze;

        bool operator==(const Netzkarte&) const = default;
    };

    /// The service's unit file lies in the units folder. Errors of the file system pass on.
    static bool DienstVorhanden(const Plattform::Systemorte& orte = Plattform::Systemorte::Standard());

    /// The first port from `start` on (at most 100, never above 65535) that is not in `belegt`, or,
    /// without a set, on which no TCP socket listens. Throws DatenbankrechnerFehler when none is free.
    static std::int32_t FreierPort(std::int32_t start,
                                   const std::optional<std::set<std::int32_t>>& belegt = {});

    /// The cards of this computer's interfaces; none when the system's network information cannot be
    /// read.
    static std::vector<Netzkarte> Karten();

    /// The IPv4 addresses under which the practice network reaches this computer; empty when the
    /// system's network information cannot be read.
    static std::vector<std::string> Adressen();
    /// The networks of the same interfaces, for the firewall.
    static std::vector<std::string> Netze();

    static std::vector<std::string> AdressenWaehlen(const std::vector<Netzkarte>& karten);
    static std::vector<std::string> NetzeWaehlen(const std::vector<Netzkarte>& karten);

    /// The cards of the interfaces that are up and running and not the loopback, each interface once in
    /// the order first listed, with only its IPv4 addresses.
    static std::vector<Netzkarte>
    Netzkarten(const std::vector<Plattform::Netzwerk::Schnittstellenadresse>& adressen,
               const std::set<std::string>& mitGateway);
};

} // namespace Ordavin::Kern::Datenbankrechner
