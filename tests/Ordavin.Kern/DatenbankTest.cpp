/*
 * Checks how connection details become a client library URI, how the set-up creates indexes and
 * the schema record, and how client errors turn into German sentences. Some cases compare URIs,
 * BSON documents or MongoFehler objects in memory; those that begin with an ORDAVIN_BRAUCHT_MONGO
 * macro work on the database of a TestDatenbank. The usual path there is a changed copy of
 * Angaben, a Datenbank built from it, and PruefenUndEinrichten, whose empty optional means success
 * and whose text is the message for the user. The client library's log handler and Qt's message
 * handler are process-wide: the cases that swap them put them back before they check what was
 * caught.
 */
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <QString>
#include <QtGlobal>
#include <future>
#include <gtest/gtest.h>
#include <mongoc/mongoc.h>
#include <system_error>

using namespace Ordavin::Kern::Datenbank;
using Ordavin::Test::TestDatenbank;

namespace {

// Returns the index names of a collection in sorted order, so that a test can compare them with a
// fixed list. Only the first batch of the server's cursor is read, which is enough for the few
// indexes here. If the reply holds no such batch the list stays empty and the caller's comparison
// fails.
std::vector<std::string> IndexNamen(const Datenbank& db, const std::string& sammlung) {
    // The name is pasted into JSON text, so it must hold no quote or backslash; the callers pass
    // plain constants. The reply must outlive the iterators below, because they point into its
    // buffer.
    auto antwort =
        db.Verbindung().Befehl(db.Db(), BsonDokument::AusJson(R"({"listIndexes": ")" + sammlung + "\"}"), {});
    std::vector<std::string> namen;
    bson_iter_t it, batch;
    // Each step needs the one before it: start at the reply, move the same iterator down to
    // cursor.firstBatch, then open that array. The && chain keeps a failed step from being read.
    if (bson_iter_init(&it, antwort.get()) && bson_iter_find_descendant(&it, "cursor.firstBatch", &it) &&
        bson_iter_recurse(&it, &batch))
        while (bson_iter_next(&batch)) {
            bson_iter_t name;
            // The text belongs to the reply; emplace_back copies it into a string that may outlive
            // the reply.
            if (bson_iter_recurse(&batch, &name) && bson_iter_find(&name, "name"))
                namen.emplace_back(bson_iter_utf8(&name, nullptr));
        }
    // The underscore sorts before the lower-case letters, so "_id_" comes first in the expected
    // lists.
    std::sort(namen.begin(), namen.end());
    return namen;
}

} // namespace

// Each step copies the default details, changes one or two fields and reads the built URI through
// the library's getters. The parsed result is checked this way, not the spelling of a connection
// string.
TEST(Verbindungsangaben, ClientEinstellungen) {
    const Verbindungsangaben standard;
    auto uri = standard.Einstellungen();
    EXPECT_STREQ(mongoc_uri_get_hosts(uri.get())->host, "localhost");
    EXPECT_EQ(mongoc_uri_get_hosts(uri.get())->port, 27017);
    EXPECT_EQ(mongoc_uri_get_username(uri.get()), nullptr) << "no credential without a user";
    EXPECT_STREQ(mongoc_uri_get_appname(uri.get()), "Ordavin");
    // The fallback values handed to the option getters here and below (false and 0) differ from
    // the expected ones, so an option that was never set fails the test.
    EXPECT_TRUE(mongoc_uri_get_option_as_bool(uri.get(), MONGOC_URI_DIRECTCONNECTION, false));
    EXPECT_EQ(mongoc_uri_get_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 0), 5000);
    EXPECT_EQ(mongoc_uri_get_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, 0), 5000);
    EXPECT_EQ(mongoc_uri_get_option_as_int32(uri.get(), MONGOC_URI_SOCKETTIMEOUTMS, 0), 10000)
        << "a missing answer ends the wait after ten seconds, not after the library's five minutes";

    // A password without a user gives no credential at all.
    auto nurKennwort = standard;
    nurKennwort.Kennwort = "geheim";
    EXPECT_EQ(mongoc_uri_get_username(nurKennwort.Einstellungen().get()), nullptr);

    // A user without a password does get a credential, with an empty password and not a null one:
    // EXPECT_STREQ tells "" from nullptr. The login database falls back to "admin".
    auto ohneKennwort = standard;
    ohneKennwort.Benutzer = "praxis";
    uri = ohneKennwort.Einstellungen();
    EXPECT_STREQ(mongoc_uri_get_username(uri.get()), "praxis");
    EXPECT_STREQ(mongoc_uri_get_password(uri.get()), "");
    EXPECT_STREQ(mongoc_uri_get_auth_source(uri.get()), "admin");

    // Text that would carry URI syntax is refused, not pasted into a connection string.
    auto boese = standard;
    boese.Benutzer = "a@b:c/?authSource=x";
    boese.Kennwort = "p@ss/word?&";
    uri = boese.Einstellungen();
    // The user comes back character for character and the login database is still "admin", so
    // "?authSource=x" stayed part of the name and did not become an option.
    EXPECT_STREQ(mongoc_uri_get_username(uri.get()), "a@b:c/?authSource=x");
    EXPECT_STREQ(mongoc_uri_get_auth_source(uri.get()), "admin");
    // One text for each way to go wrong: an appended option, two hosts in one field, nothing at
    // all, a space inside, and a leading hyphen.
    for (const char* server : {"host/?authSource=x", "a,b", "", "host name", "-x"}) {
        auto falsch = standard;
        falsch.Server = server;
        EXPECT_THROW(falsch.Einstellungen(), std::invalid_argument) << server;
    }
    // An IPv6 address is accepted with and without its square brackets.
    for (const char* server : {"praxis-server.local", "192.168.1.10", "::1", "[::1]"}) {
        auto gut = standard;
        gut.Server = server;
        EXPECT_NO_THROW(gut.Einstellungen()) << server;
    }

    auto secret = standard;
    secret.Benutzer = "praxis";
    secret.Kennwort = "geheim";
    EXPECT_EQ(Velmora::Core::ToPrintable(secret).find("geheim"), std::string::npos);
}

TEST(Datenbank, FalscheVerbindungsangabeNenntDenTeilAberNieDasKennwort) {
    const std::string anfang = "Ungültige Verbindungsangabe der Datenbank: ";
    // Shared by four cases: a second colon in the password, the broken escape "%zz", a second "@",
    // and a login mechanism that does not go with a password.
    const std::string benutzer =
        anfang +
        "Benutzer oder Kennwort sind nicht richtig geschrieben (Sonderzeichen wie @ : / % als %-Folge "
        "schreiben).";
    // Shared by the port 99999, which lies above the greatest port 65535, and by the text with no
    // host after the "@".
    const std::string server = anfang + "Server oder Port sind ungültig.";
    // In one of its two cases the password also stands as the value of the option "tls", so a
    // message that quoted the bad value would give it away.
    const std::string option = anfang + "Eine Option nach „?“ ist ungültig.";
    // Every case carries the password "Marke7Q"; several are texts that the client library quotes.
    const struct {
        // The complete text handed to Client, which has to refuse it with std::invalid_argument.
        const char* verbindungstext;
        std::string meldung;
    } faelle[] = {
        {"mongodb://praxis:Marke7Q:x@db/", benutzer},
        {"mongodb://praxis:Marke7Q%zz@db/", benutzer},
        {"mongodb://praxis:Marke7Q@@db/", benutzer},
        {"mongodb://praxis:Marke7Q@db/?authMechanism=MONGODB-X509", benutzer},
        {"mongo://praxis:Marke7Q@db/", anfang + "Sie muss mit „mongodb://“ oder „mongodb+srv://“ beginnen."},
        {"mongodb://praxis:Marke7Q@db:99999/", server},
        {"mongodb://praxis:Marke7Q@/", server},
        {"mongodb://praxis:Marke7Q@db/d b", anfang + "Der Name der Datenbank ist ungültig."},
        {"mongodb://praxis:Marke7Q@db/?tls=Marke7Q", option},
        {"mongodb://praxis:Marke7Q@db/?replicaSet=", option},
    };
    // The client library's own log lines go through this handler while the cases run.
    static std::vector<std::string> protokoll;
    // The library takes a plain C function pointer, so the lambda may capture nothing; the list is
    // static to be reachable without a capture.
    const auto mitschreiben = [](mongoc_log_level_t, const char*, const char* text, void*) {
        protokoll.emplace_back(text);
    };
    mongoc_log_set_handler(mitschreiben, nullptr);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.verbindungstext);
        try {
            Datenbank::Client(f.verbindungstext);
            // Reached only if the text was accepted. An exception of another type is not caught
            // below and ends the test as a failure.
            ADD_FAILURE() << "angenommen";
        } catch (const std::invalid_argument& fehler) {
            const std::string_view meldung = fehler.what();
            EXPECT_EQ(meldung.find("Marke7Q"), std::string_view::npos) << meldung;
            EXPECT_EQ(fehler.what(), f.meldung);
        }
    }
    // Later tests log through the same process-wide handler, so the default one returns before the
    // collected lines are examined.
    mongoc_log_set_handler(mongoc_log_default_handler, nullptr);
    for (const auto& zeile : protokoll)
        EXPECT_EQ(zeile.find("Marke7Q"), std::string::npos) << zeile;
}

// Needs no server: the documents are compared as text. Both sides pass through AlsJson, so the
// spacing of the literals does not matter, but the order of the fields does.
TEST(Datenbank, EinrichtungSendetIndizesUndSchema) {
    // In patient_datum the -1 puts the newest date and time of a patient first. The sparse index
    // altversion holds only documents that have an altOid.
    EXPECT_EQ(
        Datenbank::RezeptIndizes().AlsJson(),
        BsonDokument::AusJson(
            R"({"0": {"key": {"patientSchluessel": 1, "datum": -1, "uhrzeit": -1}, "name": "patient_datum"},
                                        "1": {"key": {"patient.nummer": 1, "datum": 1, "uhrzeit": 1}, "name": "gdt_kennung"},
                                        "2": {"key": {"altOid": 1}, "name": "altversion", "sparse": true}})")
            .AlsJson());
    // The last three digits, 123, show that the milliseconds survive the way into the BSON date.
    const auto zeit = Velmora::Core::Instant(std::chrono::milliseconds(1700000000123));
    // $max only ever raises "stand": a missing value becomes 1, a stored 3 stays 3. $set renews
    // the time of the check on each run.
    EXPECT_EQ(
        Datenbank::SchemaAenderung(zeit).AlsJson(),
        BsonDokument::AusJson(
            R"({"$max": {"stand": 1}, "$set": {"geprueft": {"$date": {"$numberLong": "1700000000123"}}}})")
            .AlsJson());
}

TEST(Datenbank, EinrichtenIstWiederholbar) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    EXPECT_EQ(db->PruefenUndEinrichten({}), std::nullopt);
    // The second run meets the indexes and the schema record of the first and must report success
    // just the same.
    EXPECT_EQ(db->PruefenUndEinrichten({}), std::nullopt);
    // The server creates "_id_" by itself; the other three are those of RezeptIndizes.
    EXPECT_EQ(IndexNamen(*db, "rezepte"),
              (std::vector<std::string>{"_id_", "altversion", "gdt_kennung", "patient_datum"}));
    EXPECT_EQ(IndexNamen(*db, "versand"), (std::vector<std::string>{"_id_", "rezept_zeit"}));

    auto schema = db->Sammlung("einstellungen").Finden(Datenbank::SchemaFilter(), BsonDokument(), {});
    // Two runs must leave a single record, not one each. ASSERT ends the test here, because the
    // first element is read next.
    ASSERT_EQ(schema.size(), 1u);
    bson_iter_t it;
    ASSERT_TRUE(bson_iter_init_find(&it, schema[0].get(), "stand"));
    EXPECT_EQ(bson_iter_int32(&it), 1);

    // A later schema version is never lowered.
    db->Sammlung("einstellungen")
        .Aktualisieren(Datenbank::SchemaFilter(), BsonDokument::AusJson(R"({"$set": {"stand": 3}})"), false,
                       {});
    // The set-up sends its $max with 1 against the stored 3.
    db->Einrichten({});
    schema = db->Sammlung("einstellungen").Finden(Datenbank::SchemaFilter(), BsonDokument(), {});
    // The iterator is started again on the new result, since the documents it pointed into were
    // replaced by the assignment above.
    ASSERT_TRUE(bson_iter_init_find(&it, schema[0].get(), "stand"));
    EXPECT_EQ(bson_iter_int32(&it), 3);
}

// Keeps two refusals apart: a wrong password, and a right one whose user has no right to this
// database. Both start from working details and change only the fields in question.
TEST(Datenbank, MeldungenFuerDieUeblichenFehler) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(ScramBenutzer);
    TestDatenbank db;

    auto falsch = db.Angaben();
    falsch.Kennwort = "falsches-kennwort";
    EXPECT_EQ(
        Datenbank(falsch).PruefenUndEinrichten({}),
        "Benutzer oder Kennwort der Datenbank stimmen nicht. Bitte prüfen (Groß- und Kleinschreibung).");

    // A user who may only read another database.
    const std::string benutzer = "ohne_recht_" + std::to_string(::getpid());
    db->Verbindung().Befehl(
        db.Angaben().Datenbankname,
        BsonDokument::AusJson(R"({"createUser": ")" + benutzer +
                              R"(", "pwd": "Kennwort-1", "roles": [{"role": "read", "db": "anderswo"}]})"),
        {});
    auto ohneRecht = db.Angaben();
    ohneRecht.Benutzer = benutzer;
    ohneRecht.Kennwort = "Kennwort-1";
    // MongoDB looks a user up in the database where it was created. With another login database
    // the login itself would fail and the message about a wrong password would come instead.
    ohneRecht.Anmeldedatenbank = db.Angaben().Datenbankname;
    EXPECT_EQ(
        Datenbank(ohneRecht).PruefenUndEinrichten({}),
        "Der Benutzer darf diese Datenbank nicht benutzen. Bitte einen Benutzer mit Lese- und Schreibrecht "
        "eintragen.");
    // The user is removed through the fixture's connection, as it has no such right itself. The
    // check above is an EXPECT, so this line is reached after a wrong message too.
    db->Verbindung().Befehl(db.Angaben().Datenbankname,
                            BsonDokument::AusJson(R"({"dropUser": ")" + benutzer + "\"}"), {});
}

TEST(Datenbank, JederFehlerDesClientsHatEinenDeutschenSatz) {
    // An error is identified by its domain and code together; the sentence is what the user gets
    // to read.
    struct Fall {
        std::uint32_t domaene;
        std::uint32_t code;
        std::string satz;
    };
    // The last case shows the fallback for a server code without a sentence of its own: it names
    // the numbers, and 17 is the value of MONGOC_ERROR_SERVER.
    const std::vector<Fall> faelle{
        {MONGOC_ERROR_CLIENT, MONGOC_ERROR_CLIENT_AUTHENTICATE,
         "Benutzer oder Kennwort der Datenbank stimmen nicht. Bitte prüfen (Groß- und Kleinschreibung)."},
        {MONGOC_ERROR_SCRAM, MONGOC_ERROR_SCRAM_PROTOCOL_ERROR,
         "Die Anmeldung an der Datenbank ging nicht. Bitte Benutzer und Kennwort in den Einstellungen "
         "prüfen."},
        {MONGOC_ERROR_SERVER_SELECTION, MONGOC_ERROR_SERVER_SELECTION_FAILURE,
         "Die Datenbank ist nicht erreichbar. Läuft der Datenbankdienst auf dem Praxisrechner, und ist der "
         "Rechner im Netz erreichbar?"},
        {MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_NAME_RESOLUTION,
         "Der Name des Datenbankrechners ist im Netz nicht bekannt. Bitte den Namen prüfen."},
        {MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_SOCKET,
         "Die Verbindung zur Datenbank ist abgebrochen. Bitte noch einmal versuchen."},
        {MONGOC_ERROR_SERVER, 11000, "Diesen Eintrag gibt es in der Datenbank schon."},
        {MONGOC_ERROR_SERVER, 14031, "Auf dem Datenbankrechner ist kein Platz mehr frei."},
        {MONGOC_ERROR_SERVER, 2, "Die Datenbank meldet einen Fehler (Bereich 17, Code 2)."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.satz);
        // Every case gets the same English text, though it fits only one of them, so the sentence
        // can come from domain and code alone.
        const MongoFehler fehler(fall.domaene, fall.code, "No suitable servers found: expired");
        EXPECT_EQ(fehler.Satz(), fall.satz);
    }
}

TEST(Datenbank, EinFehlerDesClientsHeisstUeberallGleichUndSeinEnglischGehtInsProtokoll) {
    static std::vector<std::string> protokoll;
    // The list is static and would keep the lines of an earlier run in the same process, while the
    // count below must be exact.
    protokoll.clear();
    // Qt also takes a plain function pointer, hence no capture. The previous handler is kept so
    // that it can be put back.
    const auto vorher = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        protokoll.push_back(text.toStdString());
    });
    const MongoFehler abgebrochen(MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_SOCKET,
                                  "Failed to send \"insert\" command with database \"ordavin\"");
    const std::string satz = "Die Verbindung zur Datenbank ist abgebrochen. Bitte noch einmal versuchen.";
    EXPECT_EQ(Fehlertext(abgebrochen), satz);
    // Wrapping the error in an exception_ptr keeps its type, so the same sentence is found when it
    // is taken out again.
    EXPECT_EQ(Fehlertext(std::make_exception_ptr(abgebrochen)), satz);
    EXPECT_EQ(EigeneMeldung(abgebrochen), satz);
    // Put back before the ASSERT below, which may leave the test early.
    qInstallMessageHandler(vorher);
    // One line for each of the three calls above: every one of them logs the English text that its
    // German sentence leaves out.
    ASSERT_EQ(protokoll.size(), 3u);
    EXPECT_EQ(protokoll.front(),
              "Datenbankfehler 2/4: Failed to send \"insert\" command with database \"ordavin\"");

    // Any other failure: a system error by its German cause, which EigeneMeldung leaves as it stands
    // with the program it names; anything else by its own words.
    const std::system_error fehlt(ENOENT, std::generic_category(), "useradd");
    // Fehlertext gives only the cause and drops "useradd"; EigeneMeldung returns what() unchanged
    // and so keeps it.
    EXPECT_EQ(Fehlertext(fehlt), "Datei oder Ordner nicht gefunden");
    EXPECT_EQ(EigeneMeldung(fehlt), fehlt.what());
    const std::runtime_error eigener("Das Regal fehlt.");
    EXPECT_EQ(Fehlertext(eigener), "Das Regal fehlt.");
    EXPECT_EQ(EigeneMeldung(eigener), "Das Regal fehlt.");
    // An int is not a std::exception and has no text to offer, so a fixed sentence stands in.
    EXPECT_EQ(Fehlertext(std::make_exception_ptr(42)), "Ein unerwarteter Fehler ist aufgetreten.");
}

// After a lost connection or an unreadable reply the server may already have carried out the
// write. The other errors come before the command is sent or are a clear refusal by the server.
TEST(Datenbank, NurEinFehlerNachDemAbschickenLaesstOffenObGeschriebenWurde) {
    struct Fall {
        const char* name;
        std::uint32_t domaene;
        std::uint32_t code;
        bool ungewiss;
    };
    // The domain alone does not decide: MONGOC_ERROR_STREAM is uncertain with the socket code, but
    // certain when connecting or resolving the name failed.
    for (const auto& fall : std::vector<Fall>{
             {"Verbindung abgebrochen oder Antwortzeit abgelaufen", MONGOC_ERROR_STREAM,
              MONGOC_ERROR_STREAM_SOCKET, true},
             {"unlesbare Antwort", MONGOC_ERROR_PROTOCOL, MONGOC_ERROR_PROTOCOL_INVALID_REPLY, true},
             {"kein Server gefunden", MONGOC_ERROR_SERVER_SELECTION, MONGOC_ERROR_SERVER_SELECTION_FAILURE,
              false},
             {"Verbindung abgewiesen", MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_CONNECT, false},
             {"Verbindung nicht aufgebaut", MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_NOT_ESTABLISHED, false},
             {"Rechnername unbekannt", MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_NAME_RESOLUTION, false},
             {"Anmeldung abgelehnt", MONGOC_ERROR_CLIENT, MONGOC_ERROR_CLIENT_AUTHENTICATE, false},
             {"doppelter Schlüssel", MONGOC_ERROR_SERVER, 11000, false},
         }) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(MongoFehler(fall.domaene, fall.code, "Failed to send \"insert\" command").AusgangUngewiss(),
                  fall.ungewiss);
    }
}

// The relay hands the index build to the server and holds every answer: the first request outlasts the
// connection's answer time, the set-up asks again through a client that waits longer, and the build's
// answer (let go once that second request is there) ends the set-up.
TEST(Datenbank, EinIndexbauDerLaengerDauertAlsEineAntwortWirdAbgewartet) {
    ORDAVIN_BRAUCHT_MONGO();
    using Ordavin::Test::MongoRelais;
    using namespace std::chrono_literals;
    // This connection goes straight to the server and stays usable whatever the relay holds back;
    // only db below runs through the relay.
    TestDatenbank test;
    MongoRelais relais(test.Angaben().Server, test.Angaben().Port);
    const Datenbank db(test.AngabenUeber(relais));
    // The set-up must start from a client with the ordinary answer time, or the first request
    // would not run out as the test needs.
    EXPECT_EQ(db.Verbindung().Antwortzeit(), Verbindungsangaben::Antwortzeit);

    // Set before the set-up starts, or the first createIndexes could get its answer at once.
    relais.Eingreifen("createIndexes", MongoRelais::Eingriff::AntwortHalten);
    auto lauf = std::async(std::launch::async, [&] { db.Einrichten({}); });
    // Declared after lauf and therefore destroyed before it. If an ASSERT leaves the test early,
    // the held answers are released first; the future's destructor waits for the set-up, which
    // might otherwise still be waiting for them.
    const struct Freigabe {
        MongoRelais& relais;
        ~Freigabe() { relais.Freigeben(); }
    } freigabe{relais};
    ASSERT_TRUE(relais.WartenAufEingriffe(2, 60s)) << "no second request for the index build";
    // Both requests reached the server: the relay kept back the answers, not the commands.
    EXPECT_EQ(relais.Zugestellt("createIndexes"), 2);
    relais.Freigeben();
    // The bounded wait turns a set-up that hangs into a failure; get() alone would block without
    // end.
    ASSERT_EQ(lauf.wait_for(30s), std::future_status::ready);
    // get() rethrows whatever Einrichten threw in its thread.
    EXPECT_NO_THROW(lauf.get());
    EXPECT_EQ(IndexNamen(*test, "rezepte"),
              (std::vector<std::string>{"_id_", "altversion", "gdt_kennung", "patient_datum"}));
    EXPECT_EQ(IndexNamen(*test, "versand"), (std::vector<std::string>{"_id_", "rezept_zeit"}));
}

TEST(Datenbank, EinBenutzerOhneKennwortBekommtEinenDeutschenSatz) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(ScramBenutzer);
    TestDatenbank db;
    auto ohneKennwort = db.Angaben();
    ohneKennwort.Benutzer = "ordavin";
    // The password is an optional: reset means none was given, which is not the same as an empty
    // text.
    ohneKennwort.Kennwort.reset();
    const auto meldung = Datenbank(ohneKennwort).PruefenUndEinrichten({});
    ASSERT_TRUE(meldung);
    EXPECT_EQ(meldung->find("UTF-16"), std::string::npos) << *meldung;
    // Either sentence is accepted: the first belongs to an error of the SCRAM domain, the second
    // to a refused client login.
    EXPECT_TRUE(meldung->starts_with("Die Anmeldung an der Datenbank ging nicht") ||
                meldung->starts_with("Benutzer oder Kennwort der Datenbank stimmen nicht"))
        << *meldung;
}

TEST(Datenbank, KeinServerErreichbar) {
    // Nothing listens on port 1 of loopback; the client gives up after its 5-second selection time-out.
    Verbindungsangaben angaben;
    angaben.Server = "127.0.0.1";
    angaben.Port = 1;
    // The message names host and port, unlike the general sentence for a failed server selection.
    EXPECT_EQ(Datenbank(angaben).PruefenUndEinrichten({}),
              "Keine Verbindung zu 127.0.0.1:1. Läuft der Datenbankdienst auf dem Praxisrechner, und ist der "
              "Rechner "
              "im Netz erreichbar?");
}
