#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ordavin::Test {

/// A port on loopback where nothing listens (it was free a moment ago): a peer that refuses.
inline int FreierPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    socklen_t laenge = sizeof adresse;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&adresse), &laenge);
    ::close(s);
    return ntohs(adresse.sin_port);
}

} // namespace Ordavin::Test
