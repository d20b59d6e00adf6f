#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace Testnetz {

/// A small HTTP/1.1 server on 127.0.0.1 and a free port, for the tests alone: it serves the files set
/// on it, answers range requests ("bytes=N-") with 206 (honouring If-Range against a file's entity
/// tag), gives fixed answers with any status, can break an answer off or stall it after some bytes,
/// and records every request. One connection at a time, each closed after its answer.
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
    /// The entity tag sent with the file; a range request whose If-Range names another gets the whole
    /// file.
    void SetzeETag(const std::string& pfad, std::string etag);
    /// Answers range requests with the whole file (200), as a server without range support does.
    void OhneBereiche(bool ohne);
    /// The next answer for `pfad` sends only `bytes` bytes of its body and then closes the connection.
    void AbbrechenNach(const std::string& pfad, std::size_t bytes);
    /// The next answer for `pfad` sends `bytes` bytes of its body and then nothing more until the
    /// client hangs up (or the server ends).
    void StockenNach(const std::string& pfad, std::size_t bytes);

    /// The next answer for `pfad` sends nothing, not even its headers, until the client hangs up (or
    /// the server ends).
    void StockenVorKopf(const std::string& pfad);

    /// A fixed answer for every request of `pfad`, whatever its method; before the files.
    struct Antwort {
        int status = 200;
        std::string koerper;
        /// Further whole header lines ("Name: value"); Content-Length is added unless `ohneLaenge`.
        std::vector<std::string> kopfzeilen;
        /// Sends no Content-Length: the end of the connection ends the body.
        bool ohneLaenge = false;
    };
    void Antworte(const std::string& pfad, Antwort antwort);

    struct Anfrage {
        std::string methode;
        std::string pfad;
        /// The Range header, or empty.
        std::string bereich;
        /// The If-Range header, or empty.
        std::string wennBereich;
        std::string koerper;
    };
    std::vector<Anfrage> Anfragen() const;

private:
    void Bedienen(std::stop_token stop);
    void Beantworten(int verbindung, const std::stop_token& stop);

    int lauscher_ = -1;
    int port_ = 0;
    mutable std::mutex sperre_;
    std::map<std::string, std::string> dateien_;
    std::map<std::string, std::string> etags_;
    std::map<std::string, Antwort> antworten_;
    std::map<std::string, std::size_t> abbrueche_;
    std::map<std::string, std::size_t> stocken_;
    std::map<std::string, bool> stockenVorKopf_;
    bool ohneBereiche_ = false;
    std::vector<Anfrage> anfragen_;
    std::jthread faden_;
};

} // namespace Testnetz
