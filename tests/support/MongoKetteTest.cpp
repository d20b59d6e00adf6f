// Proves the chain from our build to the test server: libmongoc connects, pings, writes and reads.
#include "MongoTestServer.h"

#include <gtest/gtest.h>
#include <mongoc/mongoc.h>
#include <unistd.h>

// The commands go through the driver's plain C interface, so each object fetched here has its own
// destroy call further down.
TEST(MongoTestServer, ConnectsPingsWritesAndReads) {
    ORDAVIN_BRAUCHT_MONGO();
    mongoc_init();
    mongoc_client_t* client = mongoc_client_new(Ordavin::Test::MongoUri()->c_str());
    ASSERT_NE(client, nullptr);
    // The process id keeps the databases of test runs side by side on one server apart.
    const std::string db = "ordavin_kette_" + std::to_string(::getpid());

    bson_t reply;
    bson_error_t error;
    bson_t* ping = BCON_NEW("ping", BCON_INT32(1));
    EXPECT_TRUE(mongoc_client_command_simple(client, "admin", ping, nullptr, &reply, &error))
        << error.message;
    // The driver initialises the reply even when the command fails, so it is destroyed in both
    // cases.
    bson_destroy(&reply);
    bson_destroy(ping);

    mongoc_collection_t* coll = mongoc_client_get_collection(client, db.c_str(), "kette");
    bson_t* doc = BCON_NEW("_id", BCON_UTF8("eins"), "text", BCON_UTF8("Grüße"));
    EXPECT_TRUE(mongoc_collection_insert_one(coll, doc, nullptr, nullptr, &error)) << error.message;
    bson_destroy(doc);

    bson_t* filter = BCON_NEW("_id", BCON_UTF8("eins"));
    mongoc_cursor_t* cursor = mongoc_collection_find_with_opts(coll, filter, nullptr, nullptr);
    // The document belongs to the cursor and is valid only until the cursor moves on or is
    // destroyed, so its text is compared first.
    const bson_t* found = nullptr;
    ASSERT_TRUE(mongoc_cursor_next(cursor, &found));
    bson_iter_t it;
    ASSERT_TRUE(bson_iter_init_find(&it, found, "text"));
    // The umlauts and the ß show that UTF-8 text comes back byte for byte.
    EXPECT_STREQ(bson_iter_utf8(&it, nullptr), "Grüße");
    mongoc_cursor_destroy(cursor);
    bson_destroy(filter);

    mongoc_database_t* database = mongoc_client_get_database(client, db.c_str());
    mongoc_database_drop(database, nullptr);
    mongoc_database_destroy(database);
    mongoc_collection_destroy(coll);
    mongoc_client_destroy(client);
}
