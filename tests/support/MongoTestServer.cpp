/*
 * Finds out what a MongoDB-protocol server can do by trying it. Pruefen runs one probe per
 * capability against a database named after the process and writes a line with the key and "yes",
 * or "no" and the reason; a probe fails by throwing. Hat answers from a map built once per
 * process, either from the list of keys in the environment or by running Pruefen itself. The keys
 * from Schluessel tie the report, the list and the map together, so they must stay the same in all
 * three.
 */
#include "MongoTestServer.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mongoc/mongoc.h>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Ordavin::Test {
namespace {

// The capabilities Hat fills its map with. One that is missing here gets no entry, and Hat then
// answers false for it.
constexpr std::array Alle = {
    MongoFaehigkeit::Decimal128,        MongoFaehigkeit::Collation,
    MongoFaehigkeit::GroupFirstLastSum, MongoFaehigkeit::UniqueSparseIndex,
    MongoFaehigkeit::VersionedReplace,  MongoFaehigkeit::UpsertMax,
    MongoFaehigkeit::ScramBenutzer,     MongoFaehigkeit::DuplicateKey11000,
};

// Owns one bson_t* (a unique_ptr over bson_t would drop its alignment attribute).
class Bson {
public:
    // Takes over the document; nobody else may destroy it afterwards.
    explicit Bson(bson_t* b) : b_(b) {}
    // Leaves the source empty, so that only one of the two destructors frees the document.
    Bson(Bson&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    Bson(const Bson&) = delete;
    Bson& operator=(const Bson&) = delete;
    Bson& operator=(Bson&&) = delete;
    ~Bson() {
        if (b_ != nullptr)
            bson_destroy(b_);
    }
    bson_t* get() const { return b_; }

private:
    bson_t* b_;
};

struct ClientLoeschen {
    void operator()(mongoc_client_t* c) const { mongoc_client_destroy(c); }
};
using Client = std::unique_ptr<mongoc_client_t, ClientLoeschen>;

// The JSON is written in this code, so text that does not parse is a logic error and not the
// server's answer. Pruefen still catches it and reports the capability as missing.
Bson Json(const std::string& json) {
    bson_error_t error;
    bson_t* b = bson_new_from_json(reinterpret_cast<const uint8_t*>(json.data()),
                                   static_cast<ssize_t>(json.size()), &error);
    if (b == nullptr)
        throw std::logic_error(std::string("probe JSON: ") + error.message);
    return Bson(b);
}

std::string AlsJson(const bson_t* b) {
    char* text = bson_as_canonical_extended_json(b, nullptr);
    // Copied first, because the driver's buffer must go back through bson_free.
    std::string out = text;
    bson_free(text);
    return out;
}

// Only prepares a client and contacts no server; an unreachable one shows at the first command.
// Throws when the URI does not parse or the driver refuses to make a client.
Client Verbinden(const std::string& uri) {
    static std::once_flag init;
    // The driver must be initialised before its other calls and only once per process, however
    // many clients follow.
    std::call_once(init, [] {
        mongoc_init();
        std::atexit(mongoc_cleanup);
        // The probe expects refusals (a wrong password); the driver's log of them is noise.
        mongoc_log_set_handler(nullptr, nullptr);
    });
    bson_error_t error;
    mongoc_uri_t* parsed = mongoc_uri_new_with_error(uri.c_str(), &error);
    if (parsed == nullptr)
        throw std::runtime_error(std::string("URI: ") + error.message);
    // Replaces a value given in the URI, so that looking for an unreachable server ends after
    // about five seconds.
    mongoc_uri_set_option_as_int32(parsed, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 5000);
    Client client(mongoc_client_new_from_uri(parsed));
    mongoc_uri_destroy(parsed);
    if (!client)
        throw std::runtime_error("client could not be created");
    return client;
}

// Holds one client and one database for the probes. Each probe works in a collection of its own,
// so none meets another's documents.
class Sonde {
public:
    Sonde(const std::string& uri, std::string db) : uri_(uri), db_(std::move(db)), client_(Verbinden(uri)) {}

    // Runs a command on the given client, or on the probe's own when none is given. It throws when
    // the command as a whole fails. A refused single write leaves the command successful and
    // stands only in the reply, so such probes must look at Schreibfehler as well.
    Bson Befehl(const std::string& json, mongoc_client_t* client = nullptr) {
        Bson reply(bson_new());
        bson_error_t error;
        const auto cmd = Json(json);
        if (!mongoc_client_command_simple(client ? client : client_.get(), db_.c_str(), cmd.get(), nullptr,
                                          reply.get(), &error))
            throw std::runtime_error(std::string(error.message) + " (code " + std::to_string(error.code) +
                                     ")");
        return reply;
    }

    // The first write error's code, or 0.
    static int32_t Schreibfehler(const bson_t* reply) {
        bson_iter_t it;
        if (bson_iter_init(&it, reply) && bson_iter_find_descendant(&it, "writeErrors.0.code", &it))
            return bson_iter_int32(&it);
        return 0;
    }

    // Puts the server's reply into the error text, so the report shows what came instead. The JSON
    // has no line breaks, which keeps the report at one line per capability.
    static void Erwarte(bool bedingung, const std::string& was, const bson_t* reply) {
        if (!bedingung)
            throw std::runtime_error(was + ": " + AlsJson(reply));
    }

    // Follows a dotted path, with numbers as array positions, as in "cursor.firstBatch.0.v". A
    // missing value gives -1, which none of the probes expects, so it fails their comparison.
    static int64_t Zahl(const bson_t* doc, const char* pfad) {
        bson_iter_t it;
        if (bson_iter_init(&it, doc) && bson_iter_find_descendant(&it, pfad, &it))
            return bson_iter_as_int64(&it);
        return -1;
    }

    // The values of `feld` in the first batch of a cursor reply.
    static std::vector<std::string> Feld(const bson_t* reply, const char* feld) {
        std::vector<std::string> werte;
        bson_iter_t it, batch;
        // A reply without a cursor gives an empty list, which then fails the comparison in the
        // probe.
        if (!bson_iter_init(&it, reply) || !bson_iter_find_descendant(&it, "cursor.firstBatch", &it) ||
            !bson_iter_recurse(&it, &batch))
            return werte;
        while (bson_iter_next(&batch)) {
            uint32_t len = 0;
            const uint8_t* data = nullptr;
            bson_iter_document(&batch, &len, &data);
            bson_t doc;
            // Only a view into the reply's bytes; the values are copied into strings while the
            // reply still exists.
            bson_init_static(&doc, data, len);
            bson_iter_t f;
            if (bson_iter_init_find(&f, &doc, feld)) {
                if (BSON_ITER_HOLDS_UTF8(&f))
                    werte.emplace_back(bson_iter_utf8(&f, nullptr));
                else
                    werte.push_back(std::to_string(bson_iter_as_int64(&f)));
            }
        }
        return werte;
    }

    void Decimal128() {
        Befehl(R"({"insert":"dec","documents":[{"_id":1,"d":{"$numberDecimal":"1.50"}}]})");
        const auto reply = Befehl(R"({"find":"dec","filter":{"_id":1}})");
        bson_iter_t it;
        // The type is checked before the value is read, so a server that stores the number as a
        // double fails here.
        Erwarte(bson_iter_init(&it, reply.get()) &&
                    bson_iter_find_descendant(&it, "cursor.firstBatch.0.d", &it) &&
                    BSON_ITER_HOLDS_DECIMAL128(&it),
                "no Decimal128 came back", reply.get());
        bson_decimal128_t d;
        bson_iter_decimal128(&it, &d);
        char text[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&d, text);
        // The closing zero matters: Decimal128 keeps the number of digits, so 1.5 would be a
        // changed value.
        Erwarte(std::string(text) == "1.50", "Decimal128 changed", reply.get());
    }

    void Collation() {
        Befehl(R"({"insert":"coll","documents":[{"n":"Zebra"},{"n":"Ärger"},{"n":"apfel"}]})");
        // Sorting by bytes would give Zebra, apfel, Ärger, because capitals come before small
        // letters and the umlaut after both. Only a server that applies the collation gives this
        // order.
        const std::vector<std::string> deutsch = {"apfel", "Ärger", "Zebra"};
        const auto find = Befehl(
            R"({"find":"coll","sort":{"n":1},"projection":{"_id":0},"collation":{"locale":"de","strength":2}})");
        Erwarte(Feld(find.get(), "n") == deutsch, "find ignored the German collation", find.get());
        // Asked separately, since a server may honour the collation in one command and ignore it
        // in the other.
        const auto agg = Befehl(R"({"aggregate":"coll","pipeline":[{"$sort":{"n":1}}],"cursor":{},)"
                                R"("collation":{"locale":"de","strength":2}})");
        Erwarte(Feld(agg.get(), "n") == deutsch, "aggregate ignored the German collation", agg.get());
    }

    void Group() {
        Befehl(R"({"insert":"grp","documents":[{"k":"a","v":1},{"k":"a","v":2},{"k":"b","v":5}]})");
        const auto reply =
            Befehl(R"({"aggregate":"grp","cursor":{},"pipeline":[{"$sort":{"v":1}},)"
                   R"({"$group":{"_id":"$k","f":{"$first":"$v"},"l":{"$last":"$v"},"s":{"$sum":"$v"}}},)"
                   R"({"$sort":{"_id":1}}]})");
        // Group a holds 1 and 2, so first is 1, last is 2 and the sum is 3. Group b holds only 5,
        // so the three values are 5.
        const bool ok = Feld(reply.get(), "f") == std::vector<std::string>{"1", "5"} &&
                        Feld(reply.get(), "l") == std::vector<std::string>{"2", "5"} &&
                        Feld(reply.get(), "s") == std::vector<std::string>{"3", "5"};
        Erwarte(ok, "$group gave other values", reply.get());
    }

    void UniqueSparse() {
        Befehl(
            R"({"createIndexes":"idx","indexes":[{"key":{"u":1},"name":"u_1","unique":true,"sparse":true}]})");
        // Neither document has the field. A unique index that is not sparse would count both as
        // null and refuse the second.
        const auto ohne = Befehl(R"({"insert":"idx","documents":[{"_id":1},{"_id":2}]})");
        Erwarte(Schreibfehler(ohne.get()) == 0, "sparse index refused documents without the field",
                ohne.get());
        Befehl(R"({"insert":"idx","documents":[{"_id":3,"u":1}]})");
        // The _id is new, so error 11000 can only come from the field u.
        const auto doppelt = Befehl(R"({"insert":"idx","documents":[{"_id":4,"u":1}]})");
        Erwarte(Schreibfehler(doppelt.get()) == 11000, "unique index took a duplicate", doppelt.get());
    }

    void VersionedReplace() {
        Befehl(R"({"insert":"ver","documents":[{"_id":1,"stand":1,"x":"a"}]})");
        // The new document has no $ operators, so it replaces the old one. The filter names the
        // version that was read, so of two writers with the same version only the first succeeds.
        const std::string ersetzen =
            R"({"update":"ver","updates":[{"q":{"_id":1,"stand":1},"u":{"stand":2,"x":"b"}}]})";
        const auto erst = Befehl(ersetzen);
        Erwarte(Zahl(erst.get(), "n") == 1 && Zahl(erst.get(), "nModified") == 1, "replace did not match",
                erst.get());
        // The same command again: the version is now 2, the filter asks for 1, and nothing may
        // match.
        const auto dann = Befehl(ersetzen);
        Erwarte(Zahl(dann.get(), "n") == 0, "replace matched a changed version", dann.get());
    }

    // The first call creates the document with 5, 3 must leave it at 5, and 7 must raise it to 7.
    void UpsertMax() {
        const auto max = [&](int v) {
            return Befehl(R"({"update":"mx","updates":[{"q":{"_id":"z"},"u":{"$max":{"v":)" +
                          std::to_string(v) + R"(}},"upsert":true}]})");
        };
        max(5);
        max(3);
        const auto klein = Befehl(R"({"find":"mx","filter":{"_id":"z"}})");
        Erwarte(Zahl(klein.get(), "cursor.firstBatch.0.v") == 5, "$max lowered the value", klein.get());
        max(7);
        const auto gross = Befehl(R"({"find":"mx","filter":{"_id":"z"}})");
        Erwarte(Zahl(gross.get(), "cursor.firstBatch.0.v") == 7, "$max did not raise the value", gross.get());
    }

    // Creates a user in the probe's database, runs a command logged in as that user, and then
    // checks that a wrong password fails.
    void Scram() {
        const std::string benutzer = "sonde" + std::to_string(::getpid());
        const std::string kennwort = "Sonde-Kennwort-1";
        Befehl(R"({"createUser":")" + benutzer + R"(","pwd":")" + kennwort +
               R"(","roles":[{"role":"readWrite","db":")" + db_ + R"("}],"mechanisms":["SCRAM-SHA-256"]})");
        // Drops the user on each way out, also when a later step throws; dropping the database
        // would leave the user behind. The destructor swallows errors, because an exception
        // leaving it would end the process.
        struct Aufraeumen {
            Sonde& s;
            std::string b;
            ~Aufraeumen() {
                try {
                    s.Befehl(R"({"dropUser":")" + b + R"("})");
                } catch (...) {
                }
            }
        } aufraeumen{*this, benutzer};

        bson_error_t error;
        // The same text already parsed when the client was made in the constructor.
        mongoc_uri_t* uri = mongoc_uri_new_with_error(uri_.c_str(), &error);
        mongoc_uri_set_username(uri, benutzer.c_str());
        mongoc_uri_set_password(uri, kennwort.c_str());
        // The user was created in this database, so the login must be checked against it and not
        // against the default one.
        mongoc_uri_set_auth_source(uri, db_.c_str());
        mongoc_uri_set_auth_mechanism(uri, "SCRAM-SHA-256");
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 5000);
        Client angemeldet(mongoc_client_new_from_uri(uri));
        mongoc_uri_destroy(uri);
        // The login happens only when a command needs the connection, so this insert is what
        // proves it.
        Befehl(R"({"insert":"scram","documents":[{"_id":1}]})", angemeldet.get());

        // A wrong password must be refused, or the login proves nothing.
        uri = mongoc_uri_new_with_error(uri_.c_str(), &error);
        mongoc_uri_set_username(uri, benutzer.c_str());
        mongoc_uri_set_password(uri, "falsch");
        mongoc_uri_set_auth_source(uri, db_.c_str());
        mongoc_uri_set_auth_mechanism(uri, "SCRAM-SHA-256");
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 3000);
        Client falsch(mongoc_client_new_from_uri(uri));
        mongoc_uri_destroy(uri);
        // The refusal also comes only with the first command, as an exception from Befehl.
        bool abgewiesen = false;
        try {
            Befehl(R"({"insert":"scram","documents":[{"_id":2}]})", falsch.get());
        } catch (const std::runtime_error&) {
            abgewiesen = true;
        }
        if (!abgewiesen)
            throw std::runtime_error("a wrong password was accepted");
    }

    void DuplicateKey() {
        Befehl(R"({"insert":"dup","documents":[{"_id":1}]})");
        // The command itself succeeds; the refusal of the second _id 1 stands in the reply's write
        // errors.
        const auto reply = Befehl(R"({"insert":"dup","documents":[{"_id":1}]})");
        Erwarte(Schreibfehler(reply.get()) == 11000, "no duplicate-key error 11000", reply.get());
    }

    // Errors are swallowed, so that a failed drop does not cost the caller the finished report.
    void Aufraeumen() {
        try {
            Befehl(R"({"dropDatabase":1})");
        } catch (...) {
        }
    }

private:
    std::string uri_;
    std::string db_;
    Client client_;
};

// Commas around both the list and the key let only whole keys match: "group,scram" becomes
// ",group,scram," and holds ",group,". Each capability in Alle gets an entry, and unknown keys in
// the list are ignored.
std::map<MongoFaehigkeit, bool> AusUmgebung(const char* liste) {
    std::map<MongoFaehigkeit, bool> ergebnis;
    const std::string text = std::string(",") + liste + ",";
    for (const auto f : Alle)
        ergebnis[f] = text.find("," + std::string(Schluessel(f)) + ",") != std::string::npos;
    return ergebnis;
}

} // namespace

// These keys go into the report and the comma-separated list, so a key must contain neither a
// space nor a comma.
std::string_view Schluessel(MongoFaehigkeit faehigkeit) {
    switch (faehigkeit) {
    case MongoFaehigkeit::Decimal128:
        return "decimal128";
    case MongoFaehigkeit::Collation:
        return "collation";
    case MongoFaehigkeit::GroupFirstLastSum:
        return "group";
    case MongoFaehigkeit::UniqueSparseIndex:
        return "unique-sparse";
    case MongoFaehigkeit::VersionedReplace:
        return "versioned-replace";
    case MongoFaehigkeit::UpsertMax:
        return "upsert-max";
    case MongoFaehigkeit::ScramBenutzer:
        return "scram";
    case MongoFaehigkeit::DuplicateKey11000:
        return "duplicate-key";
    }
    return "?";
}

// Names for people to read; the report and the list use the keys from Schluessel instead.
std::string_view Name(MongoFaehigkeit faehigkeit) {
    switch (faehigkeit) {
    case MongoFaehigkeit::Decimal128:
        return "Decimal128";
    case MongoFaehigkeit::Collation:
        return "collation";
    case MongoFaehigkeit::GroupFirstLastSum:
        return "$group with $first/$last/$sum";
    case MongoFaehigkeit::UniqueSparseIndex:
        return "unique sparse indexes";
    case MongoFaehigkeit::VersionedReplace:
        return "replace with a version filter";
    case MongoFaehigkeit::UpsertMax:
        return "upsert with $max";
    case MongoFaehigkeit::ScramBenutzer:
        return "createUser with SCRAM-SHA-256 login";
    case MongoFaehigkeit::DuplicateKey11000:
        return "duplicate-key error 11000";
    }
    return "?";
}

std::optional<std::string> MongoUri() {
    const char* uri = std::getenv("ORDAVIN_TEST_MONGO_URI");
    // A variable that is set but empty counts as not set.
    if (uri == nullptr || *uri == '\0')
        return std::nullopt;
    return std::string(uri);
}

// Throws only when no client can be made from the URI; failures in the probes end up in the
// report.
std::string Pruefen(const std::string& uri) {
    Sonde sonde(uri, "ordavin_sonde_" + std::to_string(::getpid()));
    const std::vector<std::pair<MongoFaehigkeit, std::function<void()>>> schritte = {
        {MongoFaehigkeit::Decimal128, [&] { sonde.Decimal128(); }},
        {MongoFaehigkeit::Collation, [&] { sonde.Collation(); }},
        {MongoFaehigkeit::GroupFirstLastSum, [&] { sonde.Group(); }},
        {MongoFaehigkeit::UniqueSparseIndex, [&] { sonde.UniqueSparse(); }},
        {MongoFaehigkeit::VersionedReplace, [&] { sonde.VersionedReplace(); }},
        {MongoFaehigkeit::UpsertMax, [&] { sonde.UpsertMax(); }},
        {MongoFaehigkeit::ScramBenutzer, [&] { sonde.Scram(); }},
        {MongoFaehigkeit::DuplicateKey11000, [&] { sonde.DuplicateKey(); }},
    };
    std::ostringstream out;
    for (const auto& [f, schritt] : schritte) {
        // One try per step, so that a failed probe does not stop those after it. "yes" is written
        // only once the step has returned.
        try {
            schritt();
            out << Schluessel(f) << " yes\n";
        } catch (const std::exception& e) {
            out << Schluessel(f) << " no: " << e.what() << "\n";
        }
    }
    sonde.Aufraeumen();
    return out.str();
}

bool Hat(MongoFaehigkeit faehigkeit) {
    // Built at the first call and kept for the process; other threads wait meanwhile. If building
    // throws, the next call tries again.
    static const std::map<MongoFaehigkeit, bool> faehigkeiten = [] {
        // A list that is set, even an empty one, takes the place of probing, so test programs need
        // not each probe the server.
        if (const char* liste = std::getenv("ORDAVIN_TEST_MONGO_FAEHIGKEITEN"))
            return AusUmgebung(liste);
        std::map<MongoFaehigkeit, bool> ergebnis;
        const auto uri = MongoUri();
        // Without a server the map stays empty, and Hat answers false.
        if (!uri)
            return ergebnis;
        const std::string bericht = Pruefen(*uri);
        // The line break in the search text ties the match to the end of a report line.
        for (const auto f : Alle)
            ergebnis[f] = bericht.find(std::string(Schluessel(f)) + " yes\n") != std::string::npos;
        return ergebnis;
    }();
    const auto it = faehigkeiten.find(faehigkeit);
    return it != faehigkeiten.end() && it->second;
}

} // namespace Ordavin::Test
