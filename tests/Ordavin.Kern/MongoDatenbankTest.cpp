/*
 * Exercises the database wrapper against a running MongoDB server: listing and dropping
 * collections, ordered inserts, cursors with cancellation, and the observer of commands. Each test
 * takes its own TestDatenbank and reaches collections through it or through a handle built from
 * its connection and name. The last test opens a further client on the same database, because it
 * has to end that client while the database object lives on.
 */
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace Ordavin::Kern::Datenbank;
using Ordavin::Test::TestDatenbank;

namespace {

// The sort on _id makes the result comparable with a literal list, since a find without a sort
// promises no order. A document without _id would be skipped silently.
std::vector<std::int64_t> Ids(const MongoSammlung& sammlung) {
    std::vector<std::int64_t> ids;
    for (const auto& d :
         sammlung.Finden(BsonDokument(), BsonDokument::AusJson(R"({"sort": {"_id": 1}})"), {})) {
        bson_iter_t it;
        if (bson_iter_init_find(&it, d.get(), "_id"))
            ids.push_back(bson_iter_as_int64(&it));
    }
    return ids;
}

} // namespace

TEST(MongoDatenbank, ListetVerwirftSammlungenUndDieDatenbank) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const MongoDatenbank handle(db->Verbindung(), db->Db());
    EXPECT_TRUE(handle.Sammlungsnamen({}).empty());
    // No collection is created explicitly: the first insert makes the server create it. The name
    // with a dot checks that "a.b" is one collection of its own, which must survive when "a" is
    // dropped below.
    for (const char* name : {"B", "a", "a.b"})
        handle.Sammlung(name).Einfuegen(BsonDokument::AusJson(R"({"_id": 1})"), {});
    auto namen = handle.Sammlungsnamen({});
    // The server promises no order for the names. std::sort compares bytes, so the capital B comes
    // before a.
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen, (std::vector<std::string>{"B", "a", "a.b"}));

    handle.Sammlung("a").Verwerfen({});
    // Dropping a collection that does not exist must pass without an exception and leave the
    // others alone.
    handle.Sammlung("gibt-es-nicht").Verwerfen({});
    namen = handle.Sammlungsnamen({});
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen, (std::vector<std::string>{"B", "a.b"}));

    handle.Verwerfen({});
    EXPECT_TRUE(handle.Sammlungsnamen({}).empty());
}

TEST(MongoDatenbank, GeordnetesEinfuegenHaeltBeimErstenFehler) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto sammlung = db->Sammlung("geordnet");
    const auto dokumente = [](std::initializer_list<int> ids) {
        std::vector<BsonDokument> v;
        for (const int id : ids)
            v.push_back(BsonDokument::AusJson(R"({"_id": )" + std::to_string(id) + "}"));
        return v;
    };
    sammlung.EinfuegenGeordnet(dokumente({1, 2}), {});
    EXPECT_EQ(Ids(sammlung), (std::vector<std::int64_t>{1, 2}));
    // The duplicate stops the insert; the document behind it never arrives.
    EXPECT_THROW(sammlung.EinfuegenGeordnet(dokumente({3, 1, 4}), {}), MongoFehler);
    EXPECT_EQ(Ids(sammlung), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(MongoDatenbank, DurchlaufenReichtJedesDokumentUeberAlleStapelWeiter) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto sammlung = db->Sammlung("viele");
    std::vector<BsonDokument> dokumente;
    for (int i = 0; i < 25; ++i)
        dokumente.push_back(BsonDokument::AusJson(R"({"_id": )" + std::to_string(i) + "}"));
    sammlung.EinfuegenViele(dokumente, {});

    // With 25 documents and batches of 4 the cursor has to fetch at least seven times, 6 x 4 + 1,
    // so a loss or a repeat at a batch border would change the count.
    auto cursor = sammlung.Durchlaufen(BsonDokument(), BsonDokument::AusJson(R"({"batchSize": 4})"), {});
    std::vector<std::int64_t> ids;
    while (const bson_t* d = cursor.Naechstes({})) {
        bson_iter_t it;
        ASSERT_TRUE(bson_iter_init_find(&it, d, "_id"));
        ids.push_back(bson_iter_as_int64(&it));
    }
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), 25u);
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 24);
    EXPECT_EQ(cursor.Naechstes({}), nullptr) << "the end stays the end";

    std::stop_source stopp;
    stopp.request_stop();
    // The cursor is opened with an empty token, so the stop must take effect in Naechstes itself,
    // before it hands out a document.
    auto abgebrochen = sammlung.Durchlaufen(BsonDokument(), BsonDokument(), {});
    EXPECT_THROW(abgebrochen.Naechstes(stopp.get_token()), Velmora::Core::OperationCanceled);
}

// The end of a client returns at once and its connections close in the background, with commands of
// their own (the end of the sessions): the observer of the ended client, and what it holds, hears none
// of them.
TEST(MongoDatenbank, NachDemEndeEinesClientsHoertSeinBeobachterNichtsMehr) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    auto danach = std::make_shared<std::atomic<int>>(0);
    auto beendet = std::make_shared<std::atomic<bool>>(false);
    {
        const auto verbindung = Datenbank::Client(Ordavin::Test::MongoUri().value());
        int vorher = 0;
        // The observer shares ownership of danach and beendet because it may still be called after
        // the block. It holds vorher by reference, which is valid just as long as beendet is
        // false; the flag is therefore set as the last step before the block ends.
        verbindung->BefehleBeobachten([&vorher, danach, beendet](std::string_view, const BsonDokument&) {
            if (*beendet)
                ++*danach;
            else
                ++vorher;
        });
        // A find uses a session of the server, which the close ends.
        MongoDatenbank(*verbindung, db->Db())
            .Sammlung("beobachtet")
            .Einfuegen(BsonDokument::AusJson(R"({"_id": 1})"), {});
        EXPECT_EQ(Ids(MongoDatenbank(*verbindung, db->Db()).Sammlung("beobachtet")),
                  std::vector<std::int64_t>{1});
        EXPECT_GT(vorher, 0);
        *beendet = true;
    }
    // Longer than the driver's monitor needs to notice the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(*danach, 0);
}
