#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Datenbank;
using Ordavin::Test::TestDatenbank;

namespace {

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
    for (const char* name : {"B", "a", "a.b"})
        handle.Sammlung(name).Einfuegen(BsonDokument::AusJson(R"({"_id": 1})"), {});
    auto namen = handle.Sammlungsnamen({});
    std::sort(namen.begin(), namen.end());
    EXPECT_EQ(namen, (std::vector<std::string>{"B", "a", "a.b"}));

    handle.Sammlung("a").Verwerfen({});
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
    auto abgebrochen = sammlung.Durchlaufen(BsonDokument(), BsonDokument(), {});
    EXPECT_THROW(abgebrochen.Naechstes(stopp.get_token()), Velmora::Core::OperationCanceled);
}
