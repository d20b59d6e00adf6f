#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ordavin::Test {

/// A loopback port that takes connections into its queue and never says a word: a peer that has stopped
/// answering.
class StummerServer {
public:
    StummerServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        ::listen(fd_, 16);
        socklen_t laenge = sizeof adresse;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &laenge);
        port_ = ntohs(adresse.sin_port);
    }
    StummerServer(const StummerServer&) = delete;
    StummerServer& operator=(const StummerServer&) = delete;
    ~StummerServer() { ::close(fd_); }

    int Port() const { return port_; }
    /// The listening socket, for a test that takes the waiting connections itself.
    int Deskriptor() const { return fd_; }

    /// Whether a connection is waiting in the queue (taking it out).
    bool Angerufen() const {
        const int flags = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        const int verbindung = ::accept(fd_, nullptr, nullptr);
        ::fcntl(fd_, F_SETFL, flags);
        if (verbindung < 0)
            return false;
        ::close(verbindung);
        return true;
    }

private:
    int fd_;
    int port_ = 0;
};

} // namespace Ordavin::Test
