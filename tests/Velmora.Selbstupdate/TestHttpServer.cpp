/*
 * Serves files from memory over loopback HTTP. One thread accepts a connection, reads the request
 * head, answers and closes, then takes the next. The test thread changes the files and switches
 * while that thread runs, so both sides go through `sperre_`.
 */
#include "TestHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora::Selbstupdate::Test {
namespace {

// send may take only a part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a connection closed by the client into an error return; without it SIGPIPE
// could end the test process.
bool SendeGanz(int fd, const char* daten, std::size_t laenge) {
    while (laenge > 0) {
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

// `name` must be given in lower case, since only the header's own name is lowered. The search
// begins behind the first line break and so skips the request line. For "range", the line "Range:
// bytes=5-" gives "bytes=5-"; a header that is absent gives an empty string.
std::string Kopfwert(const std::string& kopf, const std::string& name) {
    std::size_t pos = 0;
    while ((pos = kopf.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        const auto ende = kopf.find("\r\n", pos);
        const auto zeile = kopf.substr(pos, ende - pos);
        const auto doppelpunkt = zeile.find(':');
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
    // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
    adresse.sin_port = 0;
    if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(lauscher_, 16) != 0)
        throw std::runtime_error("Testserver kann nicht lauschen");
    socklen_t laenge = sizeof adresse;
    ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge);
    port_ = ntohs(adresse.sin_port);
    // The thread starts last, when the listening socket and the port it works with are ready.
    faden_ = std::jthread([this](std::stop_token stop) { Bedienen(stop); });
}

// The thread is joined before the socket is closed, so Bedienen can't poll a descriptor that is
// gone or already reused.
TestHttpServer::~TestHttpServer() {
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
    dateien_[pfad] = std::move(inhalt);
}

void TestHttpServer::Entferne(const std::string& pfad) {
    std::lock_guard sperre(sperre_);
    dateien_.erase(pfad);
}

void TestHttpServer::OhneBereiche(bool ohne) {
    std::lock_guard sperre(sperre_);
    ohneBereiche_ = ohne;
}

void TestHttpServer::AbbrechenNach(const std::string& pfad, std::size_t bytes) {
    std::lock_guard sperre(sperre_);
    abbrueche_[pfad] = bytes;
}

std::vector<TestHttpServer::Anfrage> TestHttpServer::Anfragen() const {
    std::lock_guard sperre(sperre_);
    return anfragen_;
}

void TestHttpServer::Bedienen(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd warten{lauscher_, POLLIN, 0};
        // The 50 ms limit lets the loop notice a stop request while no client connects.
        if (::poll(&warten, 1, 50) <= 0)
            continue;
        const int verbindung = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
        if (verbindung < 0)
            continue;
        Beantworten(verbindung);
        ::close(verbindung);
    }
}

void TestHttpServer::Beantworten(int verbindung) {
    std::string kopf;
    char puffer[4096];
    // The head can arrive in several pieces, so reading goes on until its blank line. A client
    // that stays silent for 5 seconds is dropped, as it would block the one serving thread.
    while (kopf.find("\r\n\r\n") == std::string::npos) {
        pollfd warten{verbindung, POLLIN, 0};
        if (::poll(&warten, 1, 5000) <= 0)
            return;
        const auto n = ::recv(verbindung, puffer, sizeof puffer, 0);
        if (n <= 0)
            return;
        kopf.append(puffer, static_cast<std::size_t>(n));
    }
    const auto erstesLeer = kopf.find(' ');
    const auto zweitesLeer = kopf.find(' ', erstesLeer + 1);
    if (erstesLeer == std::string::npos || zweitesLeer == std::string::npos)
        return;
    // For "GET /a.zip HTTP/1.1" the spaces are at 3 and 10, so six characters from 4 give
    // "/a.zip". The leading slash stays, and the paths given to Setze and AbbrechenNach need it
    // too.
    const auto pfad = kopf.substr(erstesLeer + 1, zweitesLeer - erstesLeer - 1);
    const auto bereich = Kopfwert(kopf, "range");

    std::optional<std::string> inhalt;
    std::optional<std::size_t> abbruch;
    bool ohneBereiche;
    {
        // What the answer needs is copied under the lock and sent without it, so a slow client
        // doesn't hold up a test that calls Setze or Anfragen.
        std::lock_guard sperre(sperre_);
        anfragen_.push_back({pfad, bereich});
        if (const auto gefunden = dateien_.find(pfad); gefunden != dateien_.end())
            inhalt = gefunden->second;
        if (const auto gefunden = abbrueche_.find(pfad); gefunden != abbrueche_.end()) {
            abbruch = gefunden->second;
            // Used up by this request even if it ends in 404 or 416; the next request for the path
            // gets its whole body.
            abbrueche_.erase(gefunden);
        }
        ohneBereiche = ohneBereiche_;
    }
    if (!inhalt) {
        const std::string antwort =
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        SendeGanz(verbindung, antwort.data(), antwort.size());
        return;
    }
    std::string status = "200 OK";
    std::string zusatz;
    std::size_t von = 0;
    // Only the open form "bytes=N-" counts as a range. Others, such as "bytes=5-9", get the whole
    // file with 200.
    if (!bereich.empty() && !ohneBereiche && bereich.starts_with("bytes=") && bereich.ends_with("-")) {
        // "bytes=5-" has 8 characters, so one character from position 6 is taken: "5".
        von = std::stoul(bereich.substr(6, bereich.size() - 7));
        // A start equal to the size is refused too, as no byte is left to send. An empty file
        // therefore answers "bytes=0-" with 416.
        if (von >= inhalt->size()) {
            const std::string antwort = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                                        std::to_string(inhalt->size()) +
                                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            SendeGanz(verbindung, antwort.data(), antwort.size());
            return;
        }
        status = "206 Partial Content";
        // The last position is inclusive: 10 bytes from 4 on give "bytes 4-9/10" and a
        // Content-Length of 6.
        zusatz = "Content-Range: bytes " + std::to_string(von) + "-" + std::to_string(inhalt->size() - 1) +
                 "/" + std::to_string(inhalt->size()) + "\r\n";
    }
    const auto koerper = std::string_view(*inhalt).substr(von);
    const std::string antwort = "HTTP/1.1 " + status +
                                "\r\nContent-Length: " + std::to_string(koerper.size()) + "\r\n" + zusatz +
                                "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
    if (!SendeGanz(verbindung, antwort.data(), antwort.size()))
        return;
    // The head has already announced the full length, so a shortened body reaches the client as a
    // broken transfer. The minimum keeps a limit beyond the body's end within the data.
    const auto senden = abbruch ? std::min(*abbruch, koerper.size()) : koerper.size();
    SendeGanz(verbindung, koerper.data(), senden);
}

} // namespace Velmora::Selbstupdate::Test
