// The relay between client and test server: it passes everything on, and steps into one command when
// a test asks it to.
#include "MongoRelais.h"

#include "MongoTestServer.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mongoc/mongoc.h>
#include <unistd.h>

namespace {

using Ordavin::Test::MongoRelais;
using namespace std::chrono_literals;

// Destroys the client on each way out of a test, also when an ASSERT leaves it early.
struct ClientLoeschen {
    void operator()(mongoc_client_t* c) const { mongoc_client_destroy(c); }
};
using Client = std::unique_ptr<mongoc_client_t, ClientLoeschen>;

Client Verbinden(const std::string& uri) {
    mongoc_init();
    Client client(mongoc_client_new(uri.c_str()));
    // With version 2 of the error interface, errors the server reports have a domain of their own,
    // so a broken connection can be told from a refused command.
    if (client)
        mongoc_client_set_error_api(client.get(), MONGOC_ERROR_API_VERSION_2);
    return client;
}

// Reads host and port out of the test server's connection string, which must be set. The relay
// takes the host as its own string, so the parsed URI can be destroyed right after.
std::unique_ptr<MongoRelais> VorDemTestserver() {
    mongoc_uri_t* uri = mongoc_uri_new(Ordavin::Test::MongoUri()->c_str());
    const auto* host = mongoc_uri_get_hosts(uri);
    auto relais = std::make_unique<MongoRelais>(host->host, host->port);
    mongoc_uri_destroy(uri);
    return relais;
}

// Carries the error by value, so that it can leave the thread that ran the insert.
struct Einfuegen {
    bool ok;
    bson_error_t fehler;
};

Einfuegen EinsEinfuegen(mongoc_client_t* client, const std::string& db, const char* id) {
    mongoc_collection_t* sammlung = mongoc_client_get_collection(client, db.c_str(), "relais");
    bson_t* dokument = BCON_NEW("_id", BCON_UTF8(id));
    Einfuegen ergebnis{};
    ergebnis.ok = mongoc_collection_insert_one(sammlung, dokument, nullptr, nullptr, &ergebnis.fehler);
    bson_destroy(dokument);
    mongoc_collection_destroy(sammlung);
    return ergebnis;
}

// Counts on the server rather than trusting the insert's own result. A failed count gives -1 and
// so reads as absent.
bool Vorhanden(mongoc_client_t* client, const std::string& db, const char* id) {
    mongoc_collection_t* sammlung = mongoc_client_get_collection(client, db.c_str(), "relais");
    bson_t* filter = BCON_NEW("_id", BCON_UTF8(id));
    bson_error_t fehler;
    const auto anzahl =
        mongoc_collection_count_documents(sammlung, filter, nullptr, nullptr, nullptr, &fehler);
    bson_destroy(filter);
    mongoc_collection_destroy(sammlung);
    return anzahl == 1;
}

// Releases the relay at the end of the scope, also after a failed ASSERT. It holds only a
// reference, so the relay must live longer.
struct Freigabe {
    MongoRelais& relais;
    ~Freigabe() { relais.Freigeben(); }
};

} // namespace

TEST(MongoRelais, OhneEingriffGehtJederBefehlDurch) {
    ORDAVIN_BRAUCHT_MONGO();
    const auto relais = VorDemTestserver();
    const auto client = Verbinden(relais->Umgeleitet(*Ordavin::Test::MongoUri()));
    ASSERT_TRUE(client);
    const std::string db = "ordavin_relais_" + std::to_string(::getpid()) + "_durch";

    const auto eingefuegt = EinsEinfuegen(client.get(), db, "eins");
    EXPECT_TRUE(eingefuegt.ok) << eingefuegt.fehler.message;
    EXPECT_TRUE(Vorhanden(client.get(), db, "eins"));
    // The count that Vorhanden asks for is another command, so exactly one insert is seen.
    EXPECT_EQ(relais->Zugestellt("insert"), 1);
    EXPECT_EQ(relais->Eingriffe(), 0);
    mongoc_database_t* datenbank = mongoc_client_get_database(client.get(), db.c_str());
    mongoc_database_drop(datenbank, nullptr);
    mongoc_database_destroy(datenbank);
}

// The client cannot tell the three apart while it waits; the server can: it has the document in two.
TEST(MongoRelais, HaeltEineAntwortOderTrenntVorOderNachDerAnfrage) {
    ORDAVIN_BRAUCHT_MONGO();
    // `angekommen` tells whether the server is expected to have the document once the intervention
    // has acted.
    struct Fall {
        const char* name;
        MongoRelais::Eingriff eingriff;
        bool angekommen;
    };
    for (const auto& fall :
         {Fall{"Antwort halten", MongoRelais::Eingriff::AntwortHalten, true},
          Fall{"nach der Anfrage trennen", MongoRelais::Eingriff::NachDerAnfrageTrennen, true},
          Fall{"vor der Anfrage trennen", MongoRelais::Eingriff::VorDerAnfrageTrennen, false}}) {
        SCOPED_TRACE(fall.name);
        const auto relais = VorDemTestserver();
        const auto client = Verbinden(relais->Umgeleitet(*Ordavin::Test::MongoUri()));
        // This client goes past the relay, so it can look at the server while the other one is
        // held or cut.
        const auto direkt = Verbinden(*Ordavin::Test::MongoUri());
        ASSERT_TRUE(client && direkt);
        const std::string db =
            "ordavin_relais_" + std::to_string(::getpid()) + "_" + std::to_string(relais->Port());
        bson_error_t fehler;
        // A client connects only at its first command. The ping opens the connection before the
        // rule is set and shows that the way through the relay works.
        bson_t* ping = BCON_NEW("ping", BCON_INT32(1));
        ASSERT_TRUE(mongoc_client_command_simple(client.get(), "admin", ping, nullptr, nullptr, &fehler))
            << fehler.message;
        bson_destroy(ping);

        relais->Eingreifen("insert", fall.eingriff);
        // The insert blocks while its reply is held, so it runs in its own thread. The future
        // waits for that thread in its destructor, and locals are destroyed in reverse order, so
        // the release declared below it comes first.
        auto lauf = std::async(std::launch::async, [&] { return EinsEinfuegen(client.get(), db, "eins"); });
        // Whatever fails below, a held reply goes on before the insert is waited for at the end.
        const Freigabe freigabe{*relais};
        ASSERT_TRUE(relais->WartenAufEingriffe(1, 30s));
        // In the first two cases the relay acts only when the reply arrives, so the server has
        // already done the insert. In the third the request was not sent on.
        EXPECT_EQ(Vorhanden(direkt.get(), db, "eins"), fall.angekommen);
        if (fall.eingriff == MongoRelais::Eingriff::AntwortHalten) {
            // A wait of zero seconds only asks for the state: the insert must still be running.
            EXPECT_EQ(lauf.wait_for(0s), std::future_status::timeout) << "the reply is held";
            relais->Freigeben();
            ASSERT_EQ(lauf.wait_for(30s), std::future_status::ready);
            const auto ergebnis = lauf.get();
            EXPECT_TRUE(ergebnis.ok) << ergebnis.fehler.message;
        } else {
            ASSERT_EQ(lauf.wait_for(30s), std::future_status::ready);
            const auto ergebnis = lauf.get();
            EXPECT_FALSE(ergebnis.ok);
            // The cut must appear as a socket error of the connection, not as an answer from the
            // server.
            EXPECT_EQ(ergebnis.fehler.domain, MONGOC_ERROR_STREAM) << ergebnis.fehler.message;
            EXPECT_EQ(ergebnis.fehler.code, MONGOC_ERROR_STREAM_SOCKET) << ergebnis.fehler.message;
        }
        // Compares only whether an insert got through, not how many did.
        EXPECT_EQ(relais->Zugestellt("insert") > 0, fall.angekommen);
        // Dropped through the direct client, because the other one's connection may be cut.
        mongoc_database_t* datenbank = mongoc_client_get_database(direkt.get(), db.c_str());
        mongoc_database_drop(datenbank, nullptr);
        mongoc_database_destroy(datenbank);
    }
}
