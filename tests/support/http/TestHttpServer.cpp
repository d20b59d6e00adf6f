/*
 * Serves test files over loopback HTTP from one background thread. The constructor binds a socket
 * and starts the thread; Bedienen then accepts one connection after another and hands each to
 * Beantworten, which reads a request, looks up what the test has set for its path and sends the
 * answer. The setters run on the test's thread and share the maps with the server thread under
 * sperre_. Beantworten copies what it needs under that lock and sends without it, so a test can
 * change settings or read Anfragen while an answer stalls. Break-offs and stalls are used up by
 * the first request that finds them.
 */
#include "TestHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace Testnetz {
namespace {

bool SendeGanz(int fd, const char* daten, std::size_t laenge) {
    while (laenge > 0) {
        // send may accept just a part, so the loop moves on by the accepted count. MSG_NOSIGNAL
        // turns writing to a closed connection into an error instead of a SIGPIPE, which by
        // default would end the test program.
        const auto n = ::send(fd, daten, laenge, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        daten += n;
        laenge -= static_cast<std::size_t>(n);
    }
    return true;
}

// The search starts at the first line break, which skips the request line. `name` must be in lower
// case, since just the header's own name is folded: "Range: bytes=5-" is found as "range" and
// gives "bytes=5-". The first match wins, and a missing header looks the same as an empty one.
std::string Kopfwert(const std::string& kopf, const std::string& name) {
    std::size_t pos = 0;
    while ((pos = kopf.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        const auto ende = kopf.find("\r\n", pos);
        const auto zeile = kopf.substr(pos, ende - pos);
        const auto doppelpunkt = zeile.find(':');
        // The blank line that ends the headers has no colon and is passed over. pos already stands
        // at the start of this line, so the next search moves on.
        if (doppelpunkt == std::string::npos)
            continue;
        std::string n = zeile.substr(0, doppelpunkt);
        for (auto& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (n == name) {
            auto wert = zeile.substr(doppelpunkt + 1);
            while (!wert.empty() && wert.front() == ' ')
                wert.erase(0, 1);
            return wert;
        }
    }
    return {};
}

std::string Statustext(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 410:
        return "Gone";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Holds the answer until the client hangs up or the server ends, at most half a minute.
void Stocken(int verbindung, const std::stop_token& stop) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char puffer[256];
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < ende) {
        pollfd warten{verbindung, POLLIN, 0};
        // Wakes every 50 ms to look at the stop request, so the destructor's join does not wait
        // out the whole half minute.
        const int bereit = ::poll(&warten, 1, 50);
        if (bereit < 0)
            return;
        // Bytes the client still sends are read and dropped; 0 means it closed its side, a
        // negative result that the connection broke.
        if (bereit > 0 && ::recv(verbindung, puffer, sizeof puffer, 0) <= 0)
            return;
    }
}

} // namespace

TestHttpServer::TestHttpServer() {
    lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lauscher_ < 0)
        throw std::runtime_error("Kein Socket für den Testserver");
    const int ja = 1;
    ::setsockopt(lauscher_, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so test programs running side by side do not
    // collide. getsockname below reads the choice back for Basis.
    adresse.sin_port = 0;
    if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(lauscher_, 16) != 0)
        throw std::runtime_error("Testserver kann nicht lauschen");
    socklen_t laenge = sizeof adresse;
    ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge);
    port_ = ntohs(adresse.sin_port);
    // Started last, because Bedienen uses lauscher_ as soon as it runs.
    faden_ = std::jthread([this](std::stop_token stop) { Bedienen(stop); });
}

TestHttpServer::~TestHttpServer() {
    // The thread has to end before the socket is closed, since Bedienen polls it until then. An
    // idle server notices the stop within about 50 ms; one waiting for the rest of a request does
    // so after its read, which can take 5 seconds.
    faden_.request_stop();
    if (faden_.joinable())
        faden_.join();
    ::close(lauscher_);
}

std::string TestHttpServer::Basis() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void TestHttpServer::Setze(const std::string& pfad, std::string inhalt) {
    std::lock_guard sperre(sperre_);
    // The key is compared with the request target exactly as sent, so it needs the leading slash
    // and, if the client sends one, the query string.
    dateien_[pfad] = std::move(inhalt);
}

void TestHttpServer::Entferne(const std::string& pfad) {
    std::lock_guard sperre(sperre_);
    // An entity tag and pending break-offs or stalls stay, and apply again if the path is set
    // anew.
    dateien_.erase(pfad);
    antworten_.erase(pfad);
}

void TestHttpServer::SetzeETag(const std::string& pfad, std::string etag) {
    std::lock_guard sperre(sperre_);
    etags_[pfad] = std::move(etag);
}

void TestHttpServer::OhneBereiche(bool ohne) {
    std::lock_guard sperre(sperre_);
    ohneBereiche_ = ohne;
}

void TestHttpServer::AbbrechenNach(const std::string& pfad, std::size_t bytes) {
    std::lock_guard sperre(sperre_);
    abbrueche_[pfad] = bytes;
}

void TestHttpServer::StockenNach(const std::string& pfad, std::size_t bytes) {
    std::lock_guard sperre(sperre_);
    stocken_[pfad] = bytes;
}

void TestHttpServer::StockenVorKopf(const std::string& pfad) {
    std::lock_guard sperre(sperre_);
    stockenVorKopf_[pfad] = true;
}

void TestHttpServer::Antworte(const std::string& pfad, Antwort antwort) {
    std::lock_guard sperre(sperre_);
    antworten_[pfad] = std::move(antwort);
}

std::vector<TestHttpServer::Anfrage> TestHttpServer::Anfragen() const {
    std::lock_guard sperre(sperre_);
    return anfragen_;
}

void TestHttpServer::Bedienen(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd warten{lauscher_, POLLIN, 0};
        if (::poll(&warten, 1, 50) <= 0)
            continue;
        const int verbindung = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
        if (verbindung < 0)
            continue;
        // Runs on this same thread, so a stalled answer keeps further clients waiting in the
        // listen queue.
        Beantworten(verbindung, stop);
        ::close(verbindung);
    }
}

void TestHttpServer::Beantworten(int verbindung, const std::stop_token& stop) {
    std::string eingang;
    char puffer[4096];
    // Appends the next piece of input, waiting at most 5 seconds for it. On a timeout, hang-up or
    // error the request is dropped with neither an answer nor a record.
    const auto lesen = [&] {
        pollfd warten{verbindung, POLLIN, 0};
        if (::poll(&warten, 1, 5000) <= 0)
            return false;
        const auto n = ::recv(verbindung, puffer, sizeof puffer, 0);
        if (n <= 0)
            return false;
        eingang.append(puffer, static_cast<std::size_t>(n));
        return true;
    };
    while (eingang.find("\r\n\r\n") == std::string::npos)
        if (!lesen())
            return;
    const auto kopfende = eingang.find("\r\n\r\n") + 4;
    const auto kopf = eingang.substr(0, kopfende);
    const auto erstesLeer = kopf.find(' ');
    const auto zweitesLeer = kopf.find(' ', erstesLeer + 1);
    if (erstesLeer == std::string::npos || zweitesLeer == std::string::npos)
        return;
    Anfrage anfrage;
    anfrage.methode = kopf.substr(0, erstesLeer);
    // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from
    // index 4.
    anfrage.pfad = kopf.substr(erstesLeer + 1, zweitesLeer - erstesLeer - 1);
    anfrage.bereich = Kopfwert(kopf, "range");
    anfrage.wennBereich = Kopfwert(kopf, "if-range");
    const auto laengentext = Kopfwert(kopf, "content-length");
    const std::size_t koerperlaenge = laengentext.empty() ? 0 : std::stoul(laengentext);
    // Body bytes that arrived together with the headers count too: 200 bytes of headers and a
    // Content-Length of 50 mean reading until 250 are there.
    while (eingang.size() < kopfende + koerperlaenge)
        if (!lesen())
            return;
    anfrage.koerper = eingang.substr(kopfende, koerperlaenge);
    const auto& pfad = anfrage.pfad;

    std::optional<std::string> inhalt;
    std::optional<Antwort> fest;
    std::string etag;
    std::optional<std::size_t> abbruch;
    std::optional<std::size_t> stocken;
    bool ohneBereiche;
    bool vorKopf = false;
    {
        // One lock spans all lookups, so the answer reflects a single state. The request is
        // recorded before it is answered, so Anfragen shows it even during a stall.
        std::lock_guard sperre(sperre_);
        anfragen_.push_back(anfrage);
        if (const auto gefunden = antworten_.find(pfad); gefunden != antworten_.end())
            fest = gefunden->second;
        if (const auto gefunden = dateien_.find(pfad); gefunden != dateien_.end())
            inhalt = gefunden->second;
        if (const auto gefunden = etags_.find(pfad); gefunden != etags_.end())
            etag = gefunden->second;
        if (const auto gefunden = abbrueche_.find(pfad); gefunden != abbrueche_.end()) {
            // Taken out on reading, so it is spent even if the answer turns out to be a 404 or
            // 416.
            abbruch = gefunden->second;
            abbrueche_.erase(gefunden);
        }
        if (const auto gefunden = stocken_.find(pfad); gefunden != stocken_.end()) {
            stocken = gefunden->second;
            stocken_.erase(gefunden);
        }
        ohneBereiche = ohneBereiche_;
        if (stockenVorKopf_.erase(pfad) > 0) {
            vorKopf = true;
        }
    }
    if (vorKopf) {
        Stocken(verbindung, stop);
        return;
    }
    std::string status;
    std::string zusatz;
    bool mitLaenge = true;
    std::string_view koerper;
    // A fixed answer wins over a file of the same path, and neither Range nor the entity tag plays
    // a part in it.
    if (fest) {
        status = std::to_string(fest->status) + " " + Statustext(fest->status);
        for (const auto& zeile : fest->kopfzeilen)
            zusatz += zeile + "\r\n";
        koerper = fest->koerper;
        mitLaenge = !fest->ohneLaenge;
    } else if (!inhalt) {
        const std::string antwort =
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        SendeGanz(verbindung, antwort.data(), antwort.size());
        return;
    } else {
        status = "200 OK";
        std::size_t von = 0;
        // With an If-Range but no entity tag set for the file, the two differ and the whole file
        // goes out with 200.
        const bool passend = anfrage.wennBereich.empty() || anfrage.wennBereich == etag;
        if (!anfrage.bereich.empty() && !ohneBereiche && passend && anfrage.bereich.starts_with("bytes=") &&
            anfrage.bereich.ends_with("-")) {
            // "bytes=100-" has 10 characters, so the 3 after the prefix give 100. Ranges with an
            // end, such as "bytes=0-99", do not come here and get the whole file.
            von = std::stoul(anfrage.bereich.substr(6, anfrage.bereich.size() - 7));
            // Also keeps the size minus one below from wrapping around: an empty file answers
            // "bytes=0-" with 416.
            if (von >= inhalt->size()) {
                const std::string antwort = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                                            std::to_string(inhalt->size()) +
                                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                SendeGanz(verbindung, antwort.data(), antwort.size());
                return;
            }
            status = "206 Partial Content";
            zusatz = "Content-Range: bytes " + std::to_string(von) + "-" +
                     std::to_string(inhalt->size() - 1) + "/" + std::to_string(inhalt->size()) + "\r\n";
        }
        if (!etag.empty())
            zusatz += "ETag: " + etag + "\r\n";
        zusatz += "Accept-Ranges: bytes\r\n";
        koerper = std::string_view(*inhalt).substr(von);
    }
    // Announces the full remaining body even when a break-off or stall will cut it short, which is
    // how the client can tell that bytes are missing. A 1000-byte file asked for from 100
    // announces 900.
    const std::string laenge = mitLaenge ? "Content-Length: " + std::to_string(koerper.size()) + "\r\n" : "";
    const std::string antwort = "HTTP/1.1 " + status + "\r\n" + laenge + zusatz + "Connection: close\r\n\r\n";
    if (!SendeGanz(verbindung, antwort.data(), antwort.size()))
        return;
    // A stall takes precedence over a break-off set for the same answer.
    if (stocken) {
        SendeGanz(verbindung, koerper.data(), std::min(*stocken, koerper.size()));
        Stocken(verbindung, stop);
        return;
    }
    const auto senden = abbruch ? std::min(*abbruch, koerper.size()) : koerper.size();
    SendeGanz(verbindung, koerper.data(), senden);
}

} // namespace Testnetz
