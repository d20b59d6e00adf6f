/*
 * Accepts client connections on a loopback port, opens a server connection for each and passes
 * whole wire messages on, with two threads per pair. The request thread reads the command's name
 * and, when the rule matches, either cuts the pair or notes the request id. The reply thread finds
 * that id in the reply's header and then holds or drops the reply. One mutex guards the rule, the
 * counters and the closing flags, and one condition variable announces acts, releases and
 * closings. The destructor ends the accepting thread before it cuts and joins the pairs, because
 * that thread still adds to their list.
 */
#include "MongoRelais.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <mongoc/mongoc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Ordavin::Test {
namespace {

using Nachricht = std::vector<char>;

// The wire protocol's message header: length, request id, id of the request answered, operation code.
constexpr std::size_t Kopflaenge = 16;
// The two operation codes whose messages Befehlsname can read; a message with another code passes
// through under an empty name.
constexpr std::int32_t OpQuery = 2004;
constexpr std::int32_t OpMsg = 2013;

// Puts four little-endian bytes together: 10 00 00 00 in hex gives 16. The cast to unsigned char
// keeps a byte from 80 upwards from spreading its sign over the higher bits. The caller makes sure
// that four bytes lie at `stelle`.
std::int32_t Zahl(const Nachricht& n, std::size_t stelle) {
    std::uint32_t wert = 0;
    for (std::size_t i = 0; i < 4; ++i)
        wert |= static_cast<std::uint32_t>(static_cast<unsigned char>(n[stelle + i])) << (8 * i);
    return static_cast<std::int32_t>(wert);
}

// TCP is a byte stream, so one recv may bring only part of a message; the loop goes on until
// `laenge` bytes are there. An end of the stream in between counts as failure, even after some
// bytes came.
bool VollLesen(int fd, char* ziel, std::size_t laenge) {
    while (laenge > 0) {
        const auto n = ::recv(fd, ziel, laenge, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        ziel += n;
        laenge -= static_cast<std::size_t>(n);
    }
    return true;
}

bool VollSchreiben(int fd, const Nachricht& n) {
    std::size_t gesendet = 0;
    while (gesendet < n.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the other side has closed would raise
        // SIGPIPE and end the test process.
        const auto k = ::send(fd, n.data() + gesendet, n.size() - gesendet, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        gesendet += static_cast<std::size_t>(k);
    }
    return true;
}

/// The next whole message, or none when the connection ended.
std::optional<Nachricht> Lesen(int fd) {
    Nachricht n(Kopflaenge);
    if (!VollLesen(fd, n.data(), Kopflaenge))
        return std::nullopt;
    const auto laenge = Zahl(n, 0);
    // The length counts the header itself. A value below 16 would make the subtraction below wrap
    // around, and the upper bound of 64 MiB limits what a broken length can allocate. Exactly 16
    // leaves no body to read, which VollLesen reports as success.
    if (laenge < static_cast<std::int32_t>(Kopflaenge) || laenge > 64 * 1024 * 1024)
        return std::nullopt;
    n.resize(static_cast<std::size_t>(laenge));
    if (!VollLesen(fd, n.data() + Kopflaenge, n.size() - Kopflaenge))
        return std::nullopt;
    return n;
}

/// The first key of the BSON document at `stelle`: a command's name.
std::string ErsterSchluessel(const Nachricht& n, std::size_t stelle) {
    // Document length, then the first element's type byte, then its key.
    const auto anfang = stelle + 5;
    // An empty document has five bytes, four of length and a closing zero, so at the end of a
    // message no key follows it.
    if (anfang >= n.size())
        return {};
    const auto ende = std::find(n.begin() + static_cast<std::ptrdiff_t>(anfang), n.end(), '\0');
    return std::string(n.begin() + static_cast<std::ptrdiff_t>(anfang), ende);
}

/// The name of the command a request carries; empty for anything else.
std::string Befehlsname(const Nachricht& n) {
    const auto art = Zahl(n, 12);
    if (art == OpMsg) {
        // Flag bits, then sections: kind 0 is the command's body, kind 1 a sequence of documents.
        std::size_t stelle = Kopflaenge + 4;
        // A section needs its kind byte and a four-byte length. The four bytes of an optional
        // checksum at the end are therefore not taken for a section.
        while (stelle + 5 <= n.size()) {
            const auto teil = n[stelle++];
            if (teil == 0)
                return ErsterSchluessel(n, stelle);
            // The sequence's length counts its own four bytes but not the kind byte, which is
            // already passed. With the kind byte at 20 and a length of 50, the next section starts
            // at 71.
            stelle += static_cast<std::size_t>(Zahl(n, stelle));
        }
        return {};
    }
    if (art == OpQuery) {
        // Flags, the collection's name, the numbers to skip and to return, then the query.
        const auto name = std::find(n.begin() + Kopflaenge + 4, n.end(), '\0');
        // Skips the name's closing zero and two four-byte numbers. A ten-character name starts at
        // 20 and ends at 30, so the query lies at 39. Without a closing zero the position falls
        // behind the end and the name stays empty.
        const auto stelle = static_cast<std::size_t>(name - n.begin()) + 1 + 8;
        return stelle < n.size() ? ErsterSchluessel(n, stelle) : std::string();
    }
    return {};
}

// Sends small messages at once instead of letting the kernel gather them, so the relay adds little
// delay of its own.
void OhneVerzoegerung(int fd) {
    const int ja = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
}

// Tries the host's addresses in turn until one connects, so a name with both IPv6 and IPv4
// addresses works when the server listens on one of them. Gives -1 when the name does not resolve
// or no address connects; otherwise the caller owns the descriptor.
int Verbinden(const std::string& host, int port) {
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    hinweis.ai_socktype = SOCK_STREAM;
    addrinfo* adressen = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hinweis, &adressen) != 0)
        return -1;
    int fd = -1;
    for (auto* a = adressen; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(adressen);
    if (fd >= 0)
        OhneVerzoegerung(fd);
    return fd;
}

} // namespace

MongoRelais::MongoRelais(std::string host, int port) : host_(std::move(host)), zielPort_(port) {
    // The port in `adresse` stays 0, so the kernel picks a free one at bind, and getsockname tells
    // which.
    lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t laenge = sizeof adresse;
    if (lauscher_ < 0 || ::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(lauscher_, 64) != 0 ||
        ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0) {
        // Read before the close, which may overwrite errno.
        const std::string grund = std::strerror(errno);
        if (lauscher_ >= 0)
            ::close(lauscher_);
        throw std::runtime_error("relay: no loopback port: " + grund);
    }
    port_ = ntohs(adresse.sin_port);
    // Started last, because the thread uses the listening socket and the target from its first
    // step.
    annehmen_ = std::thread([this] { Annehmen(); });
}

MongoRelais::~MongoRelais() {
    {
        // Under the lock, the accepting thread has either put a new pair into the list already or
        // sees `ende_` and closes it itself.
        const std::lock_guard sperre(sperre_);
        ende_ = true;
    }
    // Wakes the waiting accept; no new connection comes after it.
    ::shutdown(lauscher_, SHUT_RDWR);
    // After this the list no longer changes, so it is walked without the lock, which Schliessen
    // takes itself.
    annehmen_.join();
    ::close(lauscher_);
    for (auto& strecke : strecken_)
        Schliessen(*strecke);
    for (auto& strecke : strecken_) {
        strecke->hin.join();
        strecke->her.join();
        ::close(strecke->kunde);
        ::close(strecke->server);
    }
}

// Replaces the text of the first host only and leaves database and options as they are:
// localhost:27017 becomes the relay's loopback address and port. A string that leaves out the port
// does not contain the driver's host:port form, and the call throws.
std::string MongoRelais::Umgeleitet(const std::string& uri) const {
    mongoc_uri_t* gelesen = mongoc_uri_new(uri.c_str());
    if (gelesen == nullptr)
        throw std::invalid_argument("relay: not a connection string: " + uri);
    const std::string ziel = mongoc_uri_get_hosts(gelesen)->host_and_port;
    mongoc_uri_destroy(gelesen);
    auto umgeleitet = uri;
    const auto stelle = umgeleitet.find(ziel);
    if (stelle == std::string::npos)
        throw std::invalid_argument("relay: the connection string does not spell its host as " + ziel);
    return umgeleitet.replace(stelle, ziel.size(), "127.0.0.1:" + std::to_string(port_));
}

void MongoRelais::Eingreifen(std::string befehl, Eingriff eingriff) {
    const std::lock_guard sperre(sperre_);
    regel_ = Regel{std::move(befehl), eingriff};
}

void MongoRelais::Freigeben() {
    {
        const std::lock_guard sperre(sperre_);
        regel_.reset();
        ++freigaben_;
    }
    signal_.notify_all();
}

int MongoRelais::Eingriffe() const {
    const std::lock_guard sperre(sperre_);
    return eingriffe_;
}

// The count runs from the relay's construction, so a number already reached returns true at once.
bool MongoRelais::WartenAufEingriffe(int anzahl, std::chrono::milliseconds grenze) const {
    std::unique_lock sperre(sperre_);
    return signal_.wait_for(sperre, grenze, [&] { return eingriffe_ >= anzahl; });
}

int MongoRelais::Zugestellt(const std::string& befehl) const {
    const std::lock_guard sperre(sperre_);
    const auto it = zugestellt_.find(befehl);
    return it == zugestellt_.end() ? 0 : it->second;
}

void MongoRelais::Annehmen() {
    while (true) {
        const int kunde = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
        if (kunde < 0 && errno == EINTR)
            continue;
        // The shutdown in the destructor makes accept fail, which ends the loop.
        if (kunde < 0)
            return;
        OhneVerzoegerung(kunde);
        // Connecting may take long, so it happens before the lock is taken.
        const int server = Verbinden(host_, zielPort_);
        const std::lock_guard sperre(sperre_);
        // A client whose server cannot be reached just sees its connection closed; the relay goes
        // on accepting unless it is ending.
        if (server < 0 || ende_) {
            ::close(kunde);
            if (server >= 0)
                ::close(server);
            if (ende_)
                return;
            continue;
        }
        auto strecke = std::make_unique<Strecke>();
        strecke->kunde = kunde;
        strecke->server = server;
        // The threads keep this address. It stays valid because the list owns the pair through a
        // pointer until the relay is destroyed.
        auto* s = strecke.get();
        strecken_.push_back(std::move(strecke));
        s->hin = std::thread([this, s] { Hin(*s); });
        s->her = std::thread([this, s] { Her(*s); });
    }
}

void MongoRelais::Hin(Strecke& strecke) {
    while (const auto nachricht = Lesen(strecke.kunde)) {
        const auto name = Befehlsname(*nachricht);
        {
            std::unique_lock sperre(sperre_);
            if (regel_ && regel_->befehl == name) {
                if (regel_->eingriff == Eingriff::VorDerAnfrageTrennen) {
                    Eingegriffen();
                    break;
                }
                // Set before the request leaves, so that no reply can come before it.
                strecke.erwartet[Zahl(*nachricht, 4)] = regel_->eingriff;
            }
        }
        if (!VollSchreiben(strecke.server, *nachricht))
            break;
        // Counted only after the whole request went out to the server's socket, so a request cut
        // before sending does not appear.
        const std::lock_guard sperre(sperre_);
        ++zugestellt_[name];
    }
    Schliessen(strecke);
}

void MongoRelais::Her(Strecke& strecke) {
    while (const auto nachricht = Lesen(strecke.server)) {
        std::unique_lock sperre(sperre_);
        // A reply carries at offset 8 the id that its request carried at offset 4.
        const auto it = strecke.erwartet.find(Zahl(*nachricht, 8));
        if (it != strecke.erwartet.end()) {
            const auto eingriff = it->second;
            strecke.erwartet.erase(it);
            if (eingriff == Eingriff::NachDerAnfrageTrennen) {
                Eingegriffen();
                break;
            }
            // Remembers the count at the start of the hold. If it is 0, one Freigeben makes it 1
            // and the reply goes on, even when a new rule is set before this thread wakes.
            const auto freigabe = freigaben_;
            Eingegriffen();
            signal_.wait(sperre, [&] { return freigaben_ != freigabe || strecke.zu || ende_; });
            // Hin sets `zu` when it finds the client's side closed, so a client that gives up also
            // ends the hold.
            if (strecke.zu || ende_)
                break;
        }
        // Sending may block on a slow client, and the other threads need the lock meanwhile.
        sperre.unlock();
        if (!VollSchreiben(strecke.kunde, *nachricht))
            break;
    }
    Schliessen(strecke);
}

// Runs from either thread and from the destructor, so more than once per pair. The shutdown wakes
// a recv that the other thread waits in, and the notice wakes a held reply.
void MongoRelais::Schliessen(Strecke& strecke) {
    {
        const std::lock_guard sperre(sperre_);
        strecke.zu = true;
    }
    // The descriptors stay open until the relay ends, so that neither thread meets a reused number.
    ::shutdown(strecke.kunde, SHUT_RDWR);
    ::shutdown(strecke.server, SHUT_RDWR);
    signal_.notify_all();
}

void MongoRelais::Eingegriffen() {
    ++eingriffe_;
    signal_.notify_all();
}

} // namespace Ordavin::Test
