#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Velmora::Selbstupdate::Test {

/// A small HTTP/1.1 server on 127.0.0.1 and a free port, for the tests alone: it serves the files set
/// on it, answers range requests ("bytes=N-") with 206, can break an answer off after some bytes and
/// records every request. One connection at a time, each closed after its answer.
class TestHttpServer {
public:
    TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;
    ~TestHttpServer();

    /// "http://127.0.0.1:<port>/".
    std::string Basis() const;

    void Setze(const std::string& pfad, std::string inhalt);
    void Entferne(const std::string& pfad);
    /// Answers range requests with the whole file (200), as a server without range support does.
    void OhneBereiche(bool ohne);
    /// The next answer for `pfad` sends only `bytes` bytes of its body and then closes the connection.
    void AbbrechenNach(const std::string& pfad, std::size_t bytes);

    struct Anfrage {
        std::string pfad;
        /// The Range header, or empty.
        std::string bereich;
    };
    std::vector<Anfrage> Anfragen() const;

private:
    void Bedienen(std::stop_token stop);
    void Beantworten(int verbindung);

    int lauscher_ = -1;
    int port_ = 0;
    mutable std::mutex sperre_;
    std::map<std::string, std::string> dateien_;
    std::map<std::string, std::size_t> abbrueche_;
    bool ohneBereiche_ = false;
    std::vector<Anfrage> anfragen_;
    std::jthread faden_;
};

} // namespace Velmora::Selbstupdate::Test
