/*
 * Checks how the state of a machine is read: free ports, listeners and their accounts, usable
 * addresses and networks, and whether the service is installed. Most tests hand fixed input to the
 * functions that parse or choose, so their results do not depend on the computer running them. A
 * few ask the real system, with Lauscher providing a port that is certain to be taken. For
 * addresses, the interface list becomes cards in Netzkarten, from which AdressenWaehlen and
 * NetzeWaehlen pick.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerLage.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerOrte.h>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace Ordavin::Kern::Datenbankrechner;
namespace Netzwerk = Ordavin::Kern::Plattform::Netzwerk;
using Karte = DatenbankrechnerLage::Netzkarte;

namespace {

// Reads the test file byte for byte. A file that cannot be opened gives an empty string and no
// error, which shows up only where a non-empty result is expected.
std::string Fixture(const std::string& name) {
    std::ifstream datei(std::string(ORDAVIN_TESTDATEN) + "/datenbankrechner/" + name, std::ios::binary);
    std::ostringstream text;
    text << datei.rdbuf();
    return text.str();
}

// A socket that listens on a port the system chose; closed with the object.
class Lauscher {
public:
    // Failure does not throw: the port stays 0, and the caller decides whether that is acceptable.
    // The constructor still completes, so the destructor closes a socket that was opened but could
    // not be bound.
    explicit Lauscher(int familie) : fd_(::socket(familie, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (fd_ < 0)
            return;
        sockaddr_storage adresse{};
        socklen_t laenge = 0;
        if (familie == AF_INET6) {
            // Keeps the socket to IPv6 alone, so that the AF_INET6 round does not also cover IPv4.
            const int nur6 = 1;
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &nur6, sizeof nur6);
            auto& a6 = reinterpret_cast<sockaddr_in6&>(adresse);
            a6.sin6_family = AF_INET6;
            a6.sin6_addr = in6addr_loopback;
            laenge = sizeof a6;
        } else {
            auto& a4 = reinterpret_cast<sockaddr_in&>(adresse);
            a4.sin_family = AF_INET;
            a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            laenge = sizeof a4;
        }
        // The address was zeroed, so its port is 0 and bind lets the system choose a free one.
        // getsockname has to follow, because only it tells which port that was; it overwrites the
        // address that is read below.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0)
            return;
        port_ = ntohs(familie == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(adresse).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(adresse).sin_port);
    }
    // A copy would hold the same descriptor and close it a second time.
    Lauscher(const Lauscher&) = delete;
    Lauscher& operator=(const Lauscher&) = delete;
    ~Lauscher() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_;
    // Stays 0 unless socket, bind, listen and getsockname all succeeded.
    int port_ = 0;
};

} // namespace

TEST(DatenbankrechnerLage, FindsTheFirstFreePortOfAHundredAndNoneAbove65535) {
    EXPECT_EQ(DatenbankrechnerLage::FreierPort(27018, std::set<std::int32_t>{27018, 27019}), 27020);
    // The search may begin at the highest port there is, and must then offer just this one.
    EXPECT_EQ(DatenbankrechnerLage::FreierPort(65535, std::set<std::int32_t>{}), 65535);
    std::set<std::int32_t> belegt;
    // Fills all hundred candidates, 27018 to 27117. The next check leaves out the largest, so the
    // last candidate must still be found; with the full set the search has to fail.
    for (int port = 27018; port <= 27117; ++port)
        belegt.insert(port);
    EXPECT_EQ(DatenbankrechnerLage::FreierPort(27018, std::set<std::int32_t>(belegt.begin(), --belegt.end())),
              27117);
    try {
        DatenbankrechnerLage::FreierPort(27018, belegt);
        ADD_FAILURE();
    } catch (const DatenbankrechnerFehler& fehler) {
        EXPECT_STREQ(fehler.what(),
                     "Zwischen Port 27018 und 27117 ist keiner frei. Bitte den Support anrufen.");
    }
    // From 65500 only 36 ports remain. With all of them taken, the search must throw and not go on
    // to 65536, although a hundred have not been tried.
    std::set<std::int32_t> oben;
    for (int port = 65500; port <= 65535; ++port)
        oben.insert(port);
    EXPECT_THROW(DatenbankrechnerLage::FreierPort(65500, oben), DatenbankrechnerFehler);
}

TEST(DatenbankrechnerLage, WithoutASetItSkipsThePortsSomeoneListensOn) {
    for (const int familie : {AF_INET, AF_INET6}) {
        const Lauscher lauscher(familie);
        // A machine may lack IPv6, so port 0 is tolerated there. Without an IPv4 listener the
        // expectation fails, as the test would otherwise check nothing.
        if (lauscher.Port() == 0) {
            EXPECT_EQ(familie, AF_INET6) << "Kein IPv4-Lauscher auf 127.0.0.1";
            continue; // no IPv6 on this machine
        }
        EXPECT_TRUE(Netzwerk::LauschendePorts().contains(lauscher.Port())) << familie;
        // Asks only for a different port and not for the next one, since other programs on this
        // machine may hold the neighbours.
        EXPECT_NE(DatenbankrechnerLage::FreierPort(lauscher.Port()), lauscher.Port()) << familie;
    }
}

TEST(DatenbankrechnerLage, ReadsListenersAndGatewaysFromTheKernelsTables) {
    EXPECT_EQ(Netzwerk::LauschendePortsAus(Fixture("proc-net-tcp.txt")),
              (std::set<std::int32_t>{8080, 27000}));
    EXPECT_EQ(Netzwerk::LauschendePortsAus(Fixture("proc-net-tcp6.txt")), (std::set<std::int32_t>{27003}));
    EXPECT_EQ(Netzwerk::LauschendePortsAus(""), (std::set<std::int32_t>{}));
    // The owner of a listener, for the set-up that speaks only to its own server.
    EXPECT_EQ(Netzwerk::LauscherkontenAus(Fixture("proc-net-tcp.txt"), 27000),
              (std::set<std::uint32_t>{999}));
    EXPECT_EQ(Netzwerk::LauscherkontenAus(Fixture("proc-net-tcp.txt"), 8080), (std::set<std::uint32_t>{0}));
    EXPECT_EQ(Netzwerk::LauscherkontenAus(Fixture("proc-net-tcp.txt"), 40000), (std::set<std::uint32_t>{}));
    EXPECT_EQ(Netzwerk::LauscherkontenAus(Fixture("proc-net-tcp6.txt"), 27003), (std::set<std::uint32_t>{0}));
    EXPECT_EQ(Netzwerk::GatewayschnittstellenAus(Fixture("proc-net-route.txt")),
              (std::set<std::string>{"eth0"}));
    EXPECT_EQ(Netzwerk::Netz(0xC0A80114, 0xFFFFFF00), "192.168.1.0/24");
    EXPECT_EQ(Netzwerk::Netz(0x0A0A0001, 0xFFFF0000), "10.10.0.0/16");
    EXPECT_EQ(Netzwerk::Netz(0x0A0A0001, 0xFF00FF00), "");
}

TEST(DatenbankrechnerLage, NamesTheAccountsListeningOnAPortOfEitherLoopbackAddress) {
    const std::string kopf =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    const std::string v6 =
        "   0: 00000000000000000000000001000000:698A 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1001        0 41133 1 0000000000000000 100 0 0 "
        "10 0\n";
    const std::string v4 =
        "   1: 0100007F:698A 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002        "
        "0 41134 1 0000000000000000 100 0 0 10 0\n";
    // Same local address and port, but state 01 is an established connection, so account 1003 must
    // not be reported.
    const std::string verbunden =
        "   2: 0100007F:698A 0100007F:D4A2 01 00000000:00000000 00:00000000 00000000  "
        "1003        0 41135 1 0000000000000000 20 4 30 10 -1\n";
    // Cut off after the state, before the account. It is reported as UINT32_MAX, which is no valid
    // account, so such a listener cannot be taken for one's own.
    const std::string ohneKonto = "   3: 0100007F:698A 00000000:0000 0A\n";
    struct Fall {
        std::string Name;
        std::string Text;
        std::int32_t Port;
        std::set<std::uint32_t> Konten;
    };
    const std::vector<Fall> faelle = {
        {"::1", kopf + v6, 27018, {1001}},
        {"127.0.0.1", kopf + v4, 27018, {1002}},
        {"another port", kopf + v6 + v4, 27019, {}},
        {"a connection is no listener", kopf + verbunden, 27018, {}},
        {"a line without its owner counts as a stranger's", kopf + ohneKonto, 27018, {UINT32_MAX}},
        {"only the heading", kopf, 27018, {}},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Netzwerk::LauscherkontenAus(fall.Text, fall.Port), fall.Konten) << fall.Name;
}

TEST(DatenbankrechnerLage, ChoosesAddressesByTheTable) {
    struct Fall {
        std::vector<Karte> karten;
        std::vector<std::string> erwartet;
    };
    // A card lists its addresses, whether it leads to a gateway, and its networks. Cards with a
    // gateway displace the others, even one without an address, which is why the fourth case gives
    // nothing. With no gateway card the others count, but without link-local addresses such as
    // 169.254.10.1. A repeated address is kept once, at its first place.
    const std::vector<Fall> faelle = {
        {{{{"10.0.75.1"}, false, {}}, {{"192.168.1.20"}, true, {}}}, {"192.168.1.20"}},
        {{{{"192.168.2.5", "169.254.10.1"}, false, {}}}, {"192.168.2.5"}},
        {{{{"192.168.1.20"}, true, {}}, {{"10.0.0.2", "192.168.1.20"}, true, {}}},
         {"192.168.1.20", "10.0.0.2"}},
        {{{{}, true, {}}, {{"10.0.0.2"}, false, {}}}, {}},
        {{}, {}},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(DatenbankrechnerLage::AdressenWaehlen(fall.karten), fall.erwartet);

    const std::vector<Karte> karten = {
        {{"10.0.75.1"}, false, {"10.0.75.0/24"}},
        {{"192.168.1.20", "192.168.1.21"}, true, {"192.168.1.0/24", "192.168.1.0/24"}}};
    EXPECT_EQ(DatenbankrechnerLage::NetzeWaehlen(karten), (std::vector<std::string>{"192.168.1.0/24"}));
}

TEST(DatenbankrechnerLage, KeepsOnlyRunningInterfacesOtherThanTheLoopback) {
    // Both flags are required: wlan0 is up but not running, eth1 is running but not up, and
    // neither becomes a card.
    const unsigned an = IFF_UP | IFF_RUNNING;
    const std::vector<Netzwerk::Schnittstellenadresse> adressen = {
        {"lo", an | IFF_LOOPBACK, "127.0.0.1", "127.0.0.0/8"},
        {"eth0", an, "192.168.1.20", "192.168.1.0/24"},
        {"wlan0", IFF_UP, "192.168.5.3", "192.168.5.0/24"},
        {"eth1", IFF_RUNNING, "10.1.1.1", "10.1.1.0/24"},
        {"vboxnet0", an, "10.0.56.1", "10.0.56.0/24"},
        {"eth0", an, "192.168.1.21", "192.168.1.0/24"},
    };
    // Being named as a gateway does not bring back lo or wlan0. The two eth0 entries merge into
    // one card although vboxnet0 stands between them, and their network is listed twice until
    // NetzeWaehlen removes the repeat.
    const auto karten = DatenbankrechnerLage::Netzkarten(adressen, {"eth0", "lo", "wlan0"});
    EXPECT_EQ(karten, (std::vector<Karte>{
                          {{"192.168.1.20", "192.168.1.21"}, true, {"192.168.1.0/24", "192.168.1.0/24"}},
                          {{"10.0.56.1"}, false, {"10.0.56.0/24"}}}));
    EXPECT_EQ(DatenbankrechnerLage::NetzeWaehlen(karten), (std::vector<std::string>{"192.168.1.0/24"}));
    // This machine's own answer never names the loopback.
    for (const auto& adresse : DatenbankrechnerLage::Adressen())
        EXPECT_FALSE(adresse.starts_with("127.")) << adresse;
}

TEST(DatenbankrechnerLage, TheServiceIsPresentWhenItsUnitFileIs) {
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    const Ordavin::Kern::Plattform::Systemorte orte{ordner.Pfad() / "system", ordner.Pfad() / "schluessel"};
    // Here even the unit folder is missing, which must give false and not an exception.
    EXPECT_FALSE(DatenbankrechnerLage::DienstVorhanden(orte));
    // An ofstream creates a file but no folders, so without this the unit file would silently not
    // be written.
    std::filesystem::create_directories(orte.Unitordner);
    std::ofstream(orte.Unitordner / DatenbankrechnerOrte::Dienstname) << "[Unit]\n";
    EXPECT_TRUE(DatenbankrechnerLage::DienstVorhanden(orte));
}
