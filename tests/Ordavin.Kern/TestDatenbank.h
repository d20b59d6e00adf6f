#pragma once

#include "MongoRelais.h"
#include "MongoTestServer.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <atomic>
#include <string>
#include <string_view>
#include <unistd.h>

namespace Ordavin::Test {

/// The test server's connection data from ORDAVIN_TEST_MONGO_URI, with a fresh database name.
inline Kern::Datenbank::Verbindungsangaben TestAngaben() {
    static std::atomic<int> zaehler{0};
    Kern::Datenbank::Verbindungsangaben angaben;
    const auto text = MongoUri().value_or("mongodb://localhost");
    Kern::Datenbank::MongoUri uri(mongoc_uri_new(text.c_str()));
    const auto* host = mongoc_uri_get_hosts(uri.get());
    angaben.Server = host->host;
    angaben.Port = host->port;
    if (const char* b = mongoc_uri_get_username(uri.get()))
        angaben.Benutzer = b;
    if (const char* k = mongoc_uri_get_password(uri.get()))
        angaben.Kennwort = k;
    if (const char* quelle = mongoc_uri_get_auth_source(uri.get()))
        angaben.Anmeldedatenbank = quelle;
    angaben.Datenbankname = "ordavin_test_" + std::to_string(::getpid()) + "_" + std::to_string(++zaehler);
    return angaben;
}

/// A database of its own for one test, dropped at the end.
class TestDatenbank {
public:
    TestDatenbank() : angaben_(TestAngaben()), db_(std::make_unique<Kern::Datenbank::Datenbank>(angaben_)) {}
    ~TestDatenbank() {
        try {
            db_->Verbindung().Befehl(angaben_.Datenbankname,
                                     Kern::Datenbank::BsonDokument::AusJson(R"({"dropDatabase": 1})"), {});
        } catch (...) {
        }
    }
    Kern::Datenbank::Datenbank& operator*() { return *db_; }
    Kern::Datenbank::Datenbank* operator->() { return db_.get(); }
    const Kern::Datenbank::Verbindungsangaben& Angaben() const { return angaben_; }
    /// The same database reached through a relay in front of the test server.
    Kern::Datenbank::Verbindungsangaben AngabenUeber(const MongoRelais& relais) const {
        auto angaben = angaben_;
        angaben.Server = "127.0.0.1";
        angaben.Port = relais.Port();
        return angaben;
    }
    /// Makes the collection refuse the documents the filter does not match; false when the server cannot.
    bool Pruefregel(const std::string& sammlung, std::string_view filter) {
        try {
            db_->Verbindung().Befehl(angaben_.Datenbankname,
                                     Kern::Datenbank::BsonDokument::AusJson(R"({"collMod": ")" + sammlung +
                                                                            R"(", "validator": )" +
                                                                            std::string(filter) + "}"),
                                     {});
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    Kern::Datenbank::Verbindungsangaben angaben_;
    std::unique_ptr<Kern::Datenbank::Datenbank> db_;
};

} // namespace Ordavin::Test
