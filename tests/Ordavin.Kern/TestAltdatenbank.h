#pragma once

#include <Ordavin.Kern/Altdaten/AltZugang.h>
#include <Ordavin.Kern/Altdaten/PgVerbindung.h>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace Ordavin::Test {

/// The PostgreSQL test server of scripts/test: a role that may create databases, and a superuser for
/// tests that make roles with fewer rights. None when no server was started for this run.
inline std::optional<Kern::Altdaten::PgVerbindungsangaben>
PostgresAngaben(const char* variable = "ORDAVIN_TEST_POSTGRES") {
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return std::nullopt;
    return Kern::Altdaten::PgVerbindungsangaben::AusText(text);
}

/// A name of this process that no other test uses.
inline std::string EindeutigerName(const std::string& praefix) {
    static std::atomic<int> zaehler{0};
    return praefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++zaehler);
}

/// A fresh database of its own for one test, made by the test role and dropped at the end.
class TestAltdatenbank {
public:
    /// `kodierung`: the server encoding of the database; any other than UTF8 with the C locale.
    explicit TestAltdatenbank(const std::string& kodierung = "UTF8")
        : name_(EindeutigerName("ordavin_alt")), server_(*PostgresAngaben()) {
        auto verbindung = Kern::Altdaten::PgVerbindung::Oeffnen(server_, {});
        std::string befehl =
            "CREATE DATABASE " + Kern::Altdaten::PgBezeichner(name_) + " ENCODING '" + kodierung + "'";
        if (kodierung != "UTF8")
            befehl += " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'";
        verbindung.Ausfuehren(befehl, {});
    }
    TestAltdatenbank(const TestAltdatenbank&) = delete;
    TestAltdatenbank& operator=(const TestAltdatenbank&) = delete;
    ~TestAltdatenbank() {
        try {
            auto verbindung = Kern::Altdaten::PgVerbindung::Oeffnen(server_, {});
            verbindung.Ausfuehren("DROP DATABASE " + Kern::Altdaten::PgBezeichner(name_) + " WITH (FORCE)",
                                  {});
        } catch (...) {
        }
    }

    const std::string& Name() const { return name_; }

    /// The settings of a connection to this database as the test role.
    Kern::Altdaten::PgVerbindungsangaben Angaben() const {
        auto angaben = server_;
        angaben.Setzen("dbname", name_);
        return angaben;
    }

    /// The access record of the test role to this database.
    Kern::Altdaten::AltZugang Zugang() const {
        Kern::Altdaten::AltZugang zugang;
        zugang.Server = *server_.Wert("host");
        zugang.Port = std::stoi(*server_.Wert("port"));
        zugang.Datenbank = name_;
        zugang.Benutzer = *server_.Wert("user");
        if (const auto* kennwort = server_.Wert("password"))
            zugang.Kennwort = *kennwort;
        return zugang;
    }

    /// Runs a script of statements as the test role.
    void Sql(const std::string& skript) const {
        auto verbindung = Kern::Altdaten::PgVerbindung::Oeffnen(Angaben(), {});
        verbindung.Ausfuehren(skript, {});
    }

private:
    std::string name_;
    Kern::Altdaten::PgVerbindungsangaben server_;
};

} // namespace Ordavin::Test

/// Skips the current test unless the PostgreSQL test server is there.
#define ORDAVIN_BRAUCHT_POSTGRES()                                                                           \
    do {                                                                                                     \
        if (!::Ordavin::Test::PostgresAngaben())                                                             \
            GTEST_SKIP() << "no PostgreSQL test server (ORDAVIN_TEST_POSTGRES is not set)";                  \
    } while (false)
