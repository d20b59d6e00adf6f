/*
 * Lets a client connect to a port where nobody calls accept: the kernel completes the handshake
 * from the backlog, and the client then waits in vain for data.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ordavin::Kern::Test {

/// A loopback port that accepts connections and never answers.
class StummerServer {
public:
    StummerServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        // The port stays 0, so the system picks a free one, which getsockname reports.
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        ::listen(fd_, 16);
        socklen_t laenge = sizeof adresse;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &laenge);
        port_ = ntohs(adresse.sin_port);
    }
    ~StummerServer() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

} // namespace Ordavin::Kern::Test
