/*
 * Runs the self-test's larger checks for real: against MongoDB, against PostgreSQL and with a
 * library shelf in a temporary folder. Beside the success messages, the tests look at what stays
 * behind, by comparing names or counts from before and after or by looking into the folder.
 * Failures are provoked too, through an unreachable server, a cancelled token and a role without
 * rights, and go through Selbsttest::Pruefe so that they can be read as report entries. Tests that
 * need a server or a superuser depend on the environment for it.
 */
#include "../TemporaererOrdner.h"
#include "../TestAltdatenbank.h"

#include <FreierPort.h>
#include <MongoTestServer.h>
#include <Ordavin.Kern/Datenbank/BsonDokument.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Diagnose/Selbsttest.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using namespace Ordavin::Kern::Diagnose;
using Ordavin::Kern::Datenbank::BsonDokument;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;

/// Names with the prefix that stay after a short wait although they were not there before: a parallel
/// self-test's scratch place is gone by then, a forgotten one stays.
template <typename Lesen>
std::set<std::string> Liegengeblieben(const std::set<std::string>& vorher, const std::string& praefix,
                                      Lesen lesen) {
    std::set<std::string> neu;
    for (int versuch = 0; versuch < 50; ++versuch) {
        // Each look starts empty, so a name seen earlier that has since disappeared does not
        // count.
        neu.clear();
        for (const auto& name : lesen())
            if (name.starts_with(praefix) && !vorher.contains(name))
                neu.insert(name);
        // Ends at the first look that finds nothing new. Something left behind costs all 50 looks,
        // about five seconds, before it is returned.
        if (neu.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return neu;
}

std::set<std::string> Datenbanken(const Ordavin::Kern::Datenbank::MongoVerbindung& client) {
    // With nameOnly the server returns just the names and need not work out the size of each
    // database.
    const auto antwort =
        client.Befehl("admin", BsonDokument::AusJson(R"({"listDatabases": 1, "nameOnly": true})"), {});
    std::set<std::string> namen;
    // Both iterators point into antwort and do not own anything, so the reply has to stay alive
    // while they are used.
    bson_iter_t liste, eintrag;
    if (bson_iter_init_find(&liste, antwort.get(), "databases") && bson_iter_recurse(&liste, &eintrag))
        while (bson_iter_next(&eintrag)) {
            bson_iter_t name;
            // Each array element is a document of its own and needs an inner iterator to find its
            // name. The insert copies the text out of the reply.
            if (bson_iter_recurse(&eintrag, &name) && bson_iter_find(&name, "name"))
                namen.insert(bson_iter_utf8(&name, nullptr));
        }
    return namen;
}

std::set<std::string> Sammlungen(const Ordavin::Kern::Datenbank::MongoVerbindung& client) {
    const auto namen =
        Ordavin::Kern::Datenbank::MongoDatenbank(client, "ordavin_selbsttest").Sammlungsnamen({});
    return {namen.begin(), namen.end()};
}

TEST(SelbsttestDienste, DieBeidenDatenbankpruefungenGelingenUndRaeumenAuf) {
    // Has to come before the next line, which dereferences the result of MongoUri() and so needs a
    // configured server.
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Collation);
    const auto uri = *Ordavin::Test::MongoUri();
    const auto client = Ordavin::Kern::Datenbank::Datenbank::Client(uri);
    // Both lists are taken before the checks run, so leftovers of earlier runs are not blamed on
    // this one.
    const auto sammlungenVorher = Sammlungen(*client);
    const auto datenbankenVorher = Datenbanken(*client);

    EXPECT_EQ(Selbsttest::MongoPruefen(uri, {}), "Schreiben, Index, Ändern, Lesen, Löschen (1) gelungen");
    EXPECT_EQ(Selbsttest::AblagenPruefen(uri, {}),
              "Speichern, Ändern, 6311-Suche, Patientenliste (deutsch sortiert), Behandler gelungen");

    // The first check is watched for collections inside the fixed database "ordavin_selbsttest",
    // the second for whole databases whose names begin with "ordavin_selbsttest_".
    EXPECT_EQ(Liegengeblieben(sammlungenVorher, "probe_", [&] { return Sammlungen(*client); }),
              std::set<std::string>());
    EXPECT_EQ(Liegengeblieben(datenbankenVorher, "ordavin_selbsttest_", [&] { return Datenbanken(*client); }),
              std::set<std::string>());
}

TEST(SelbsttestDienste, OhneErreichbarenServerGibtDieDatenbankpruefungNachAchtSekundenAuf) {
    // The address is a local port taken from FreierPort(), where no server is expected to answer.
    // Pruefe supplies both the message and the measured time.
    const auto eintrag = Selbsttest::Pruefe("MongoDB", [] {
        return Selbsttest::MongoPruefen(
            "mongodb://127.0.0.1:" + std::to_string(Ordavin::Test::FreierPort()) + "/", {});
    });
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_TRUE(eintrag.Meldung.starts_with("MongoFehler: ")) << eintrag.Meldung;
    // The window lies around eight seconds: a lower value would mean that the check gave up at
    // once, a higher one that the limit does not take effect.
    EXPECT_GE(eintrag.Millisekunden, 7500);
    EXPECT_LT(eintrag.Millisekunden, 12000);
}

// Points TMPDIR at an empty folder of the test, so anything the library check forgets to remove
// can be found there.
class SelbsttestBibliothek : public testing::Test {
protected:
    bool Leer() const { return std::filesystem::is_empty(tmp_.Pfad()); }

    TemporaererOrdner tmp_;
    // Must be declared after tmp_, whose path it reads while being initialised. Members are
    // destroyed in reverse order, so the variable goes before the folder it names.
    Umgebungsvariable tmpdir_{"TMPDIR", tmp_.Pfad().string()};
};

TEST_F(SelbsttestBibliothek, DasTestregalWirdEingespieltUndDerOrdnerVerschwindet) {
    EXPECT_EQ(Selbsttest::BibliothekPruefen({}),
              "Regal eingespielt, Suche (Pinyin, Hanzi), Rezeptur mit Warnung, Artikel gelungen");
    // Checked only after the call has returned, since the scratch folder exists while the check is
    // running.
    EXPECT_TRUE(Leer());
}

TEST_F(SelbsttestBibliothek, AuchNachEinemAbbruchVerschwindetDerOrdner) {
    std::stop_source abbruch;
    // The stop is requested before the check begins, so the outcome does not depend on timing. The
    // cancellation arrives as an exception, and the scratch folder has to be gone on that way out
    // too.
    abbruch.request_stop();
    const auto eintrag =
        Selbsttest::Pruefe("Bibliothek", [&] { return Selbsttest::BibliothekPruefen(abbruch.get_token()); });
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_TRUE(eintrag.Meldung.starts_with("OperationCanceled: ")) << eintrag.Meldung;
    EXPECT_TRUE(Leer());
}

// Turns the single settings back into one connection text, because UebernahmePruefen takes text.
// User x with the password probe becomes "user='x' password='probe' "; the blank at the end does
// no harm.
std::string Verbindungstext(const Ordavin::Kern::Altdaten::PgVerbindungsangaben& angaben) {
    std::string text;
    for (const auto& [schluessel, wert] : angaben.Eintraege())
        text += schluessel + "='" + wert + "' ";
    return text;
}

int Selbsttestdatenbanken(const Ordavin::Kern::Altdaten::PgVerbindungsangaben& angaben) {
    auto verbindung = Ordavin::Kern::Altdaten::PgVerbindung::Oeffnen(angaben, {});
    // The pattern is anchored at both ends and wants exactly 13 hexadecimal digits, so databases
    // with merely similar names are not counted. count(*) returns one row even when nothing
    // matches, so reading the first value needs no check.
    const auto ergebnis = verbindung.Ausfuehren(
        "SELECT count(*) FROM pg_database WHERE datname ~ '^selbsttest_[0-9a-f]{13}$'", {});
    return std::stoi(std::string(ergebnis.Wert(0, 0)));
}

TEST(SelbsttestDienste, DieUebernahmeLiestDieProbeUndLaesstIhreDatenbankStehen) {
    ORDAVIN_BRAUCHT_POSTGRES();
    const auto angaben = *Ordavin::Test::PostgresAngaben();
    const int vorher = Selbsttestdatenbanken(angaben);
    EXPECT_EQ(Selbsttest::UebernahmePruefen(std::getenv("ORDAVIN_TEST_POSTGRES"), {}),
              "3 Rezepte und 14 weitere Zeilen gelesen, RTF in Text gelungen");
    // At least one more, not exactly one, because a self-test running in parallel on the same
    // server may add its own database.
    EXPECT_GE(Selbsttestdatenbanken(angaben), vorher + 1);
}

TEST(SelbsttestDienste, OhneDasRechtDatenbankenAnzulegenScheitertDieUebernahmeAmServer) {
    ORDAVIN_BRAUCHT_POSTGRES();
    const auto admin = Ordavin::Test::PostgresAngaben("ORDAVIN_TEST_POSTGRES_ADMIN");
    if (!admin)
        GTEST_SKIP() << "no PostgreSQL superuser (ORDAVIN_TEST_POSTGRES_ADMIN is not set)";
    // Roles belong to the whole server and not to one database, so a fixed name would collide with
    // a parallel run.
    const std::string rolle = Ordavin::Test::EindeutigerName("ordavin_ohne_createdb");
    auto verbindung = Ordavin::Kern::Altdaten::PgVerbindung::Oeffnen(*admin, {});
    verbindung.Ausfuehren("CREATE ROLE " + rolle + " LOGIN NOCREATEDB PASSWORD 'probe'", {});
    // Starts from a copy of the superuser's settings to keep host and port; only the user and the
    // password are replaced.
    auto ohneRecht = *admin;
    ohneRecht.Setzen("user", rolle);
    ohneRecht.Setzen("password", "probe");
    const auto eintrag = Selbsttest::Pruefe(
        "Übernahme", [&] { return Selbsttest::UebernahmePruefen(Verbindungstext(ohneRecht), {}); });
    // Dropped before the results are judged. Pruefe has already turned the expected exception into
    // an entry, so the failure does not skip this step.
    verbindung.Ausfuehren("DROP ROLE " + rolle, {});
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_TRUE(eintrag.Meldung.starts_with("PgFehler: ")) << eintrag.Meldung;
    // A failed login would be a PgFehler as well. Only the server's own wording shows that the
    // connection succeeded and that the missing right was the reason.
    EXPECT_NE(eintrag.Meldung.find("permission denied to create database"), std::string::npos)
        << eintrag.Meldung;
}

} // namespace
