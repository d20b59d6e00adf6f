#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

// How tests reach the MongoDB-protocol server that scripts/test starts, and what that server can do.
// A test that needs a capability the server lacks skips itself with the reason; against a real
// MongoDB (ORDAVIN_TEST_MONGO_URI pointing at one) the same test runs in full.
namespace Ordavin::Test {

enum class MongoFaehigkeit {
    Decimal128,
    Collation,
    GroupFirstLastSum,
    UniqueSparseIndex,
    VersionedReplace,
    UpsertMax,
    ScramBenutzer,
    DuplicateKey11000,
};

/// For skip messages: "Decimal128", "collation", …
std::string_view Name(MongoFaehigkeit faehigkeit);
/// Short key used in ORDAVIN_TEST_MONGO_FAEHIGKEITEN: "decimal128", "collation", …
std::string_view Schluessel(MongoFaehigkeit faehigkeit);

/// The server's URI, or none when no test server was started for this run.
std::optional<std::string> MongoUri();

/// Which capabilities the server has: read from ORDAVIN_TEST_MONGO_FAEHIGKEITEN (scripts/test probes
/// once per run and sets it), else probed once per process.
bool Hat(MongoFaehigkeit faehigkeit);

/// Probes the server at `uri`; one line per capability, "key yes" or "key no: reason".
std::string Pruefen(const std::string& uri);

} // namespace Ordavin::Test

/// Skips the current test unless a MongoDB-protocol server is there.
#define ORDAVIN_BRAUCHT_MONGO()                                                                              \
    do {                                                                                                     \
        if (!::Ordavin::Test::MongoUri())                                                                    \
            GTEST_SKIP() << "no MongoDB-protocol test server (ORDAVIN_TEST_MONGO_URI is not set)";           \
    } while (false)

/// Skips the current test unless the server has the capability.
#define ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(f)                                                                  \
    do {                                                                                                     \
        ORDAVIN_BRAUCHT_MONGO();                                                                             \
        if (!::Ordavin::Test::Hat(::Ordavin::Test::MongoFaehigkeit::f))                                      \
            GTEST_SKIP() << "test server lacks "                                                             \
                         << ::Ordavin::Test::Name(::Ordavin::Test::MongoFaehigkeit::f);                      \
    } while (false)
