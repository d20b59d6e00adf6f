/*
 * Reads the kernel's text tables under /proc/net and the list from getifaddrs. The functions
 * ending in "Aus" parse a text handed to them and touch no file, while their counterparts read the
 * files and pass the contents on. Both questions about listening sockets share the parser
 * Lauscher, which calls back for each usable line. Addresses are handled as numbers in host byte
 * order, with the first octet in the highest byte.
 */
#include "Netzwerk.h"

#include <arpa/inet.h>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <ifaddrs.h>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

namespace Ordavin::Kern::Plattform::Netzwerk {
namespace {

// An empty optional means the file could not be opened; a file without content gives an empty
// string instead.
std::optional<std::string> DateiLesen(const char* pfad) {
    std::ifstream ein(pfad);
    if (!ein)
        return std::nullopt;
    std::ostringstream text;
    text << ein.rdbuf();
    return text.str();
}

std::string Punktiert(std::uint32_t adresse) {
    return std::to_string(adresse >> 24) + "." + std::to_string((adresse >> 16) & 0xFF) + "." +
           std::to_string((adresse >> 8) & 0xFF) + "." + std::to_string(adresse & 0xFF);
}

} // namespace

namespace {

// Each listening socket of the text with its port and its owner's user id.
template <typename Tun> void Lauscher(std::string_view text, Tun&& tun) {
    std::istringstream zeilen{std::string(text)};
    std::string zeile;
    std::getline(zeilen, zeile); // the heading
    while (std::getline(zeilen, zeile)) {
        std::istringstream felder(zeile);
        std::string nummer, lokal, entfernt, zustand, warteschlangen, zeitgeber, neu, konto;
        // The state column is hexadecimal, and 0A is LISTEN; lines too short to have a state are
        // skipped as well.
        if (!(felder >> nummer >> lokal >> entfernt >> zustand) || zustand != "0A")
            continue;
        // The port follows the last colon: "0100007F:1F90" yields 1F90, which read in base 16 is
        // port 8080.
        const auto doppelpunkt = lokal.rfind(':');
        if (doppelpunkt == std::string::npos)
            continue;
        std::int32_t port = 0;
        const auto* anfang = lokal.data() + doppelpunkt + 1;
        const auto* ende = lokal.data() + lokal.size();
        const auto [stelle, fehler] = std::from_chars(anfang, ende, port, 16);
        if (fehler != std::errc{} || stelle != ende || port <= 0 || port > 65535)
            continue;
        std::optional<std::uint32_t> besitzer;
        std::uint32_t uid = 0;
        // The three columns between state and user id are read only to get past them.
        if ((felder >> warteschlangen >> zeitgeber >> neu >> konto) &&
            std::from_chars(konto.data(), konto.data() + konto.size(), uid).ptr ==
                konto.data() + konto.size())
            besitzer = uid;
        tun(port, besitzer);
    }
}

} // namespace

std::set<std::int32_t> LauschendePortsAus(std::string_view text) {
    std::set<std::int32_t> ports;
    Lauscher(text, [&](std::int32_t port, std::optional<std::uint32_t>) { ports.insert(port); });
    return ports;
}

std::set<std::uint32_t> LauscherkontenAus(std::string_view text, std::int32_t port) {
    std::set<std::uint32_t> konten;
    Lauscher(text, [&](std::int32_t gefunden, std::optional<std::uint32_t> besitzer) {
        // A line without a readable owner counts as a stranger's, never as ours.
        if (gefunden == port)
            konten.insert(besitzer.value_or(UINT32_MAX));
    });
    return konten;
}

std::set<std::uint32_t> Lauscherkonten(std::int32_t port) {
    const auto v4 = DateiLesen("/proc/net/tcp");
    // The error is taken from errno as the failed open left it, with EIO standing in when errno is
    // zero, so that the exception never carries a success code.
    if (!v4)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "/proc/net/tcp");
    auto konten = LauscherkontenAus(*v4, port);
    // An owner found in both tables stays in the result once, since merge leaves duplicates behind
    // in the temporary set.
    if (const auto v6 = DateiLesen("/proc/net/tcp6"))
        konten.merge(LauscherkontenAus(*v6, port));
    return konten;
}

std::set<std::int32_t> LauschendePorts() {
    const auto v4 = DateiLesen("/proc/net/tcp");
    if (!v4)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "/proc/net/tcp");
    auto ports = LauschendePortsAus(*v4);
    if (const auto v6 = DateiLesen("/proc/net/tcp6"))
        ports.merge(LauschendePortsAus(*v6));
    return ports;
}

std::set<std::string> GatewayschnittstellenAus(std::string_view text) {
    std::set<std::string> schnittstellen;
    std::istringstream zeilen{std::string(text)};
    std::string zeile;
    std::getline(zeilen, zeile); // the heading
    while (std::getline(zeilen, zeile)) {
        std::istringstream felder(zeile);
        std::string name, ziel, gateway;
        // The gateway column must be exactly eight hex digits; a line with anything else there is
        // passed over.
        if (!(felder >> name >> ziel >> gateway) || gateway.size() != 8 ||
            gateway.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        // A zero gateway marks a directly reachable network, which does not count. An interface
        // with several gateway routes is entered once.
        if (gateway != "00000000")
            schnittstellen.insert(name);
    }
    return schnittstellen;
}

std::optional<std::set<std::string>> Gatewayschnittstellen() {
    const auto text = DateiLesen("/proc/net/route");
    if (!text)
        return std::nullopt;
    return GatewayschnittstellenAus(*text);
}

std::string Netz(std::uint32_t adresse, std::uint32_t maske) {
    const int praefix = std::popcount(maske);
    // A mask is ones from the left; anything else names no network.
    if (praefix < 32 && (maske << praefix) != 0)
        return {};
    return Punktiert(adresse & maske) + "/" + std::to_string(praefix);
}

std::vector<Schnittstellenadresse> Schnittstellenadressen() {
    ifaddrs* liste = nullptr;
    if (::getifaddrs(&liste) != 0)
        return {};
    // Frees the whole list on every way out, also when growing the vector throws.
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> halter(liste, &::freeifaddrs);
    std::vector<Schnittstellenadresse> adressen;
    for (const auto* eintrag = liste; eintrag; eintrag = eintrag->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before its
        // family is read.
        if (!eintrag->ifa_addr || eintrag->ifa_addr->sa_family != AF_INET)
            continue;
        const auto adresse = ntohl(reinterpret_cast<const sockaddr_in*>(eintrag->ifa_addr)->sin_addr.s_addr);
        // An address without a netmask is taken as a network of its own, "/32".
        const auto maske =
            eintrag->ifa_netmask
                ? ntohl(reinterpret_cast<const sockaddr_in*>(eintrag->ifa_netmask)->sin_addr.s_addr)
                : 0xFFFFFFFFu;
        adressen.push_back({eintrag->ifa_name ? eintrag->ifa_name : "", eintrag->ifa_flags,
                            Punktiert(adresse), Netz(adresse, maske)});
    }
    return adressen;
}

} // namespace Ordavin::Kern::Plattform::Netzwerk
