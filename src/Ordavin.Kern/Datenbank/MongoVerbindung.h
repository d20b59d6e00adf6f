#pragma once

#include "BsonDokument.h"
#include "MongoFehler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mongoc/mongoc.h>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ordavin::Kern::Datenbank {

/// The database client: a pool of connections, safe to use from many threads at once. Every
/// operation borrows one connection for its duration. Its end returns at once; the connections close in
/// the background.
class MongoVerbindung {
public:
    /// Takes ownership of the URI's settings (the URI itself is copied).
    explicit MongoVerbindung(const mongoc_uri_t* uri);
    MongoVerbindung(const MongoVerbindung&) = delete;
    MongoVerbindung& operator=(const MongoVerbindung&) = delete;
    ~MongoVerbindung();

    /// The host and port of the one server this client talks to.
    std::string Host() const;
    std::uint16_t Port() const;
    /// How long its connections wait for the server's answer to one request.
    std::chrono::milliseconds Antwortzeit() const;
    /// A client of its own to the same server with the same settings, whose connections wait
    /// `antwortzeit` for each answer: for the work that may keep the server busy longer than one answer
    /// usually takes.
    std::unique_ptr<MongoVerbindung> MitAntwortzeit(std::chrono::milliseconds antwortzeit) const;

    /// A connection borrowed from the pool, given back when this ends.
    class Sitzung {
    public:
        explicit Sitzung(mongoc_client_pool_t* pool);
        Sitzung(Sitzung&& andere) noexcept
            : pool_(andere.pool_), client_(std::exchange(andere.client_, nullptr)) {}
        Sitzung(const Sitzung&) = delete;
        Sitzung& operator=(const Sitzung&) = delete;
        Sitzung& operator=(Sitzung&&) = delete;
        ~Sitzung();
        mongoc_client_t* Client() const { return client_; }

    private:
        mongoc_client_pool_t* pool_;
        mongoc_client_t* client_;
    };

    Sitzung Ausleihen() const { return Sitzung(pool_); }

    /// Called for every command this client starts, with the command's name and body, on the thread
    /// that sends it. Set it before the first operation; the driver allows it only then.
    using Beobachter = std::function<void(std::string_view name, const BsonDokument& befehl)>;
    void BefehleBeobachten(Beobachter beobachter);

    /// Runs a command on a database and returns the server's reply.
    BsonDokument Befehl(std::string_view datenbank, const BsonDokument& befehl, std::stop_token stop) const;

private:
    /// The observer of commands; the close that goes on after this client has ended calls it no more.
    struct Beobachtung {
        std::mutex sperre;
        Beobachter beobachter;
    };

    mongoc_uri_t* uri_;
    mongoc_client_pool_t* pool_;
    std::shared_ptr<Beobachtung> beobachtung_;
};

/// A query's results handed over one document at a time; holds a borrowed connection until it ends.
class MongoCursor {
public:
    MongoCursor(MongoCursor&& andere) noexcept;
    MongoCursor& operator=(MongoCursor&&) = delete;
    MongoCursor(const MongoCursor&) = delete;
    MongoCursor& operator=(const MongoCursor&) = delete;
    ~MongoCursor();

    /// The next document, valid until the next call; none at the end. Fetches the next batch from
    /// the server when the current one is used up.
    const bson_t* Naechstes(const std::stop_token& stop);

private:
    friend class MongoSammlung;
    MongoCursor(MongoVerbindung::Sitzung sitzung, mongoc_collection_t* sammlung, mongoc_cursor_t* cursor);

    MongoVerbindung::Sitzung sitzung_;
    mongoc_collection_t* sammlung_;
    mongoc_cursor_t* cursor_;
    bool ende_ = false;
};

/// One collection of one database, reached through the pool. Each call borrows a connection.
class MongoSammlung {
public:
    MongoSammlung(const MongoVerbindung& verbindung, std::string datenbank, std::string name)
        : verbindung_(&verbindung), datenbank_(std::move(datenbank)), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::string& Datenbankname() const { return datenbank_; }
    const MongoVerbindung& Verbindung() const { return *verbindung_; }

    /// Every matching document; `optionen` carries sort, limit, projection, collation.
    std::vector<BsonDokument> Finden(const BsonDokument& filter, const BsonDokument& optionen,
                                     std::stop_token stop) const;
    /// The matching documents one by one, batch by batch, so that no result is held as a whole.
    MongoCursor Durchlaufen(const BsonDokument& filter, const BsonDokument& optionen,
                            std::stop_token stop) const;
    std::optional<BsonDokument> FindenEins(const BsonDokument& filter, BsonDokument optionen,
                                           std::stop_token stop) const;
    std::vector<BsonDokument> Aggregieren(const BsonDokument& pipeline, const BsonDokument& optionen,
                                          std::stop_token stop) const;

    void Einfuegen(const BsonDokument& dokument, std::stop_token stop) const;
    /// One unordered bulk insert: the server stores what it can and reports the failures together.
    void EinfuegenViele(const std::vector<BsonDokument>& dokumente, std::stop_token stop) const;
    /// One ordered insert of many documents: the server stops at the first failure.
    void EinfuegenGeordnet(const std::vector<BsonDokument>& dokumente, std::stop_token stop) const;
    /// Drops the collection; a collection that does not exist is no failure.
    void Verwerfen(std::stop_token stop) const;
    /// The number of documents the filter matched.
    std::int64_t Ersetzen(const BsonDokument& filter, const BsonDokument& dokument, bool upsert,
                          std::stop_token stop) const;
    std::int64_t Aktualisieren(const BsonDokument& filter, const BsonDokument& aenderung, bool upsert,
                               std::stop_token stop) const;
    void LoeschenEins(const BsonDokument& filter, std::stop_token stop) const;
    /// Creates the indexes of a "createIndexes" list in one request.
    void IndizesAnlegen(const BsonDokument& indizes, std::stop_token stop) const;

private:
    struct Handle;
    void VieleEinfuegen(const std::vector<BsonDokument>& dokumente, const BsonDokument& optionen,
                        std::stop_token stop) const;

    const MongoVerbindung* verbindung_;
    std::string datenbank_;
    std::string name_;
};

/// One database reached through the pool: what works on the database as a whole.
class MongoDatenbank {
public:
    MongoDatenbank(const MongoVerbindung& verbindung, std::string name)
        : verbindung_(&verbindung), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const MongoVerbindung& Verbindung() const { return *verbindung_; }
    MongoSammlung Sammlung(std::string name) const {
        return MongoSammlung(*verbindung_, name_, std::move(name));
    }

    /// The names of all collections, as the server lists them, "system." ones included.
    std::vector<std::string> Sammlungsnamen(std::stop_token stop) const;
    /// Drops the whole database.
    void Verwerfen(std::stop_token stop) const;

private:
    const MongoVerbindung* verbindung_;
    std::string name_;
};

/// A new ObjectId as 24 lower-case hexadecimal digits.
std::string NeueObjectId();

} // namespace Ordavin::Kern::Datenbank
