#pragma once

#include "BsonDokument.h"
#include "MongoFehler.h"

#include <mongoc/mongoc.h>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Datenbank {

/// The database client: a pool of connections, safe to use from many threads at once. Every
/// operation borrows one connection for its duration.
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

    /// A connection borrowed from the pool, given back when this ends.
    class Sitzung {
    public:
        explicit Sitzung(mongoc_client_pool_t* pool);
        Sitzung(const Sitzung&) = delete;
        Sitzung& operator=(const Sitzung&) = delete;
        ~Sitzung();
        mongoc_client_t* Client() const { return client_; }

    private:
        mongoc_client_pool_t* pool_;
        mongoc_client_t* client_;
    };

    Sitzung Ausleihen() const { return Sitzung(pool_); }

    /// Runs a command on a database and returns the server's reply.
    BsonDokument Befehl(std::string_view datenbank, const BsonDokument& befehl, std::stop_token stop) const;

private:
    mongoc_uri_t* uri_;
    mongoc_client_pool_t* pool_;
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
    std::optional<BsonDokument> FindenEins(const BsonDokument& filter, BsonDokument optionen,
                                           std::stop_token stop) const;
    std::vector<BsonDokument> Aggregieren(const BsonDokument& pipeline, const BsonDokument& optionen,
                                          std::stop_token stop) const;

    void Einfuegen(const BsonDokument& dokument, std::stop_token stop) const;
    /// One unordered bulk insert: the server stores what it can and reports the failures together.
    void EinfuegenViele(const std::vector<BsonDokument>& dokumente, std::stop_token stop) const;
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

    const MongoVerbindung* verbindung_;
    std::string datenbank_;
    std::string name_;
};

/// A new ObjectId as 24 lower-case hexadecimal digits.
std::string NeueObjectId();

} // namespace Ordavin::Kern::Datenbank
