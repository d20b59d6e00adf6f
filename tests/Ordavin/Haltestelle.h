#pragma once

#include <StummerServer.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Ordavin::Tests {

/// A loopback port in front of a server that holds every connection until the test lets it go, and
/// then passes the bytes through both ways: a database whose answer comes late, exactly when the test
/// wants it. Connections wait in the queue meanwhile, as on a busy server.
class Haltestelle {
public:
    Haltestelle(std::string zielHost, int zielPort) : zielHost_(std::move(zielHost)), zielPort_(zielPort) {}
    Haltestelle(const Haltestelle&) = delete;
    Haltestelle& operator=(const Haltestelle&) = delete;
    ~Haltestelle() {
        ende_ = true;
        if (annehmer_.joinable())
            annehmer_.join();
        for (auto& t : faeden_)
            t.join();
    }

    int Port() const { return warteschlange_.Port(); }

    /// From now on every waiting and every new connection reaches the server.
    void Loslassen() {
        annehmer_ = std::thread([this] {
            while (!ende_) {
                pollfd warten{warteschlange_.Deskriptor(), POLLIN, 0};
                if (::poll(&warten, 1, 50) <= 0)
                    continue;
                const int kunde = ::accept4(warteschlange_.Deskriptor(), nullptr, nullptr, SOCK_CLOEXEC);
                if (kunde >= 0)
                    faeden_.emplace_back([this, kunde] { durchreichen(kunde); });
            }
        });
    }

private:
    void durchreichen(int kunde) {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in ziel{};
        ziel.sin_family = AF_INET;
        ziel.sin_port = htons(static_cast<std::uint16_t>(zielPort_));
        ::inet_pton(AF_INET, zielHost_ == "localhost" ? "127.0.0.1" : zielHost_.c_str(), &ziel.sin_addr);
        if (::connect(server, reinterpret_cast<sockaddr*>(&ziel), sizeof ziel) == 0) {
            char puffer[16384];
            while (!ende_) {
                pollfd beide[2] = {{kunde, POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(beide, 2, 50) <= 0)
                    continue;
                bool zu = false;
                for (int i = 0; i < 2 && !zu; ++i) {
                    if (!(beide[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const auto n = ::read(beide[i].fd, puffer, sizeof puffer);
                    zu = n <= 0 ||
                         ::send(beide[1 - i].fd, puffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n;
                }
                if (zu)
                    break;
            }
        }
        ::close(server);
        ::close(kunde);
    }

    std::string zielHost_;
    int zielPort_;
    // Takes the connections into its queue until they are let go.
    Ordavin::Test::StummerServer warteschlange_;
    std::atomic<bool> ende_{false};
    std::thread annehmer_;
    // One per connection; only the accepting thread adds to the list, and it has ended before the
    // destructor joins them.
    std::vector<std::thread> faeden_;
};

} // namespace Ordavin::Tests
