#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Ordavin::Test {

/// A relay on loopback between a database client and the MongoDB-protocol test server. It hands every
/// connection on byte for byte and reads the wire protocol's messages as they pass, so that a test can
/// step into one command: hold the server's reply, or cut the connection before or after the server got
/// the request. So a test shows what a database that stops answering, or a network that breaks, does to
/// the client, while the server behind it is the real one.
class MongoRelais {
public:
    enum class Eingriff {
        /// The request reaches the server; its reply waits in the relay until `Freigeben`, or until the
        /// client gives up and closes its connection (the reply is then dropped).
        AntwortHalten,
        /// The request reaches the server; its reply is dropped and the connection cut.
        NachDerAnfrageTrennen,
        /// The request never reaches the server; the connection is cut.
        VorDerAnfrageTrennen,
    };

    /// Listens on a free loopback port and hands every connection on to `host`:`port`.
    MongoRelais(std::string host, int port);
    MongoRelais(const MongoRelais&) = delete;
    MongoRelais& operator=(const MongoRelais&) = delete;
    /// Cuts every connection and ends every thread of the relay.
    ~MongoRelais();

    int Port() const { return port_; }
    /// The connection string `uri` with the relay in place of the server it names.
    std::string Umgeleitet(const std::string& uri) const;

    /// From now on every request of the command `befehl` ("insert", "update", …) meets `eingriff`, on
    /// every connection, until `Freigeben`.
    void Eingreifen(std::string befehl, Eingriff eingriff);
    /// Ends the intervention; held replies go on to their clients.
    void Freigeben();

    /// How often the intervention has acted: a reply held, a connection cut.
    int Eingriffe() const;
    /// Waits until the intervention has acted `anzahl` times in all; false when `grenze` passed first.
    bool WartenAufEingriffe(int anzahl, std::chrono::milliseconds grenze) const;
    /// How many requests of the command the relay handed to the server.
    int Zugestellt(const std::string& befehl) const;

private:
    /// One client connection and the relay's own connection to the server for it.
    struct Strecke {
        int kunde;
        int server;
        /// Request id → what happens to the reply to it.
        std::map<std::int32_t, Eingriff> erwartet;
        bool zu = false;
        std::thread hin;
        std::thread her;
    };
    struct Regel {
        std::string befehl;
        Eingriff eingriff;
    };

    void Annehmen();
    void Hin(Strecke& strecke);
    void Her(Strecke& strecke);
    void Schliessen(Strecke& strecke);
    /// Counts one act of the intervention; called under the lock.
    void Eingegriffen();

    std::string host_;
    int zielPort_;
    int lauscher_;
    int port_ = 0;
    mutable std::mutex sperre_;
    mutable std::condition_variable signal_;
    bool ende_ = false;
    std::optional<Regel> regel_;
    /// Counts the releases, so that a held reply knows that its release came.
    int freigaben_ = 0;
    int eingriffe_ = 0;
    std::map<std::string, int> zugestellt_;
    std::list<std::unique_ptr<Strecke>> strecken_;
    std::thread annehmen_;
};

} // namespace Ordavin::Test
