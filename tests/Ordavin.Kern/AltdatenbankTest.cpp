/*
 * Exercises the reading side of the old database: how connection details are built, how tables are
 * read, how values are converted and which errors reach the user. Most database tests follow one
 * path: a TestAltdatenbank is filled through Sql, its Zugang opens an Altdatenbank, and the reader
 * calls are compared with rows worked out by hand. Faults show in two ways, since Pruefen returns
 * a message while the reading calls throw. The PgVerbindung tests go below that layer and check
 * time limits, stop tokens and the extraction of the SQLSTATE. Tests that need a server begin with
 * ORDAVIN_BRAUCHT_POSTGRES, and the others run without one.
 */
#include "TestAltdatenbank.h"

#include <Ordavin.Kern/Altdaten/AltWerte.h>
#include <Ordavin.Kern/Altdaten/AltdatenFehler.h>
#include <Ordavin.Kern/Altdaten/Altdatenbank.h>
#include <StummerServer.h>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace Ordavin::Kern::Altdaten;
using Ordavin::Test::TestAltdatenbank;
using Velmora::Core::LocalDateTime;
using namespace std::chrono;

// Builds a wall-clock time without any zone. With the defaults it is midnight of the day, which is
// also what a plain date column is expected to read as.
LocalDateTime Um(year_month_day tag, hours h = hours(0), minutes m = minutes(0), seconds s = seconds(0),
                 microseconds us = microseconds(0)) {
    return LocalDateTime{local_days{tag}.time_since_epoch()} + h + m + s + us;
}

using Ordavin::Test::StummerServer;

TEST(AltZugang, StandardIstDerZugangVonSorvenic) {
    EXPECT_EQ(AltZugang::Standard(),
              (AltZugang{"localhost", 5432, "patientgdt5", "kavirongdt5", std::nullopt}));
}

// Compares the complete set of connection parameters, so a keyword that is added, lost or changed
// by a password shows up as a difference.
TEST(AltZugang, DieVerbindungTraegtJedenWertEinzelnUndDasKennwortNurWennEsEinesGibt) {
    AltZugang zugang{"sorvenic-pc", 5433, "patientgdt5", "kavirongdt5", std::nullopt};
    // The options value matters for the reader: PostgreSQL then starts each transaction of the
    // session read-only unless told otherwise, and returns dates in ISO form whatever the server's
    // own setting is. The port is passed as text, so 5433 becomes "5433".
    const PgVerbindungsangaben ohne{
        {"host", "sorvenic-pc"},
        {"port", "5433"},
        {"dbname", "patientgdt5"},
        {"user", "kavirongdt5"},
        {"application_name", "Ordavin Übernahme"},
        {"connect_timeout", "15"},
        {"client_encoding", "UTF8"},
        {"options", "-c default_transaction_read_only=on -c DateStyle=ISO"},
    };
    EXPECT_EQ(zugang.Verbindung(), ohne);
    // An empty password counts as no password: the parameter is left out, not sent with an empty
    // value.
    zugang.Kennwort = "";
    EXPECT_EQ(zugang.Verbindung(), ohne);
    // A blank and a quote stay inside the one value.
    zugang.Kennwort = "a b' host=anderswo";
    auto mit = ohne;
    mit.Setzen("password", "a b' host=anderswo");
    EXPECT_EQ(zugang.Verbindung(), mit);

    // The constructor itself rejects a port of zero or below. No server is needed for this,
    // because the exception comes before any connection is opened.
    for (const int port : {0, -1}) {
        zugang.Port = port;
        EXPECT_THROW(Altdatenbank{zugang}, std::invalid_argument) << port;
    }
}

// Both types hold a password, and their text forms may end up in messages or logs. The access
// details are compared as a whole, while the practitioner's text is checked just for the masked
// field and for the absence of "geheim", so its other fields can change without breaking this
// test.
TEST(AltZugang, DieTextformenZeigenKeinKennwort) {
    const AltZugang zugang{"localhost", 5432, "patientgdt5", "kavirongdt5", "geheim-1"};
    EXPECT_EQ(Velmora::Core::ToPrintable(zugang),
              "AltZugang { Server = localhost, Port = 5432, Datenbank = patientgdt5, Benutzer = kavirongdt5, "
              "Kennwort = *** }");
    AltArzt arzt;
    arzt.Oid = 1;
    arzt.Name = "Dr. Beispiel";
    arzt.SmtpPasswort = "geheim-2";
    const auto text = Velmora::Core::ToPrintable(arzt);
    EXPECT_NE(text.find("SmtpPasswort = ***"), std::string::npos) << text;
    EXPECT_EQ(text.find("geheim"), std::string::npos) << text;
}

// Older and incomplete schemas, as the reader must take them: each table of this database differs from
// Sorvenic's in its own way.
constexpr const char* Toleranzschema = R"sql(
-- "Titel" and "Arzt" are missing; "Geburtsdatum" holds text; row 2 is deleted.
CREATE TABLE "Rezept" ("OID" int4, "PatientId" varchar(100), "Inhaltsstoffe" text, "Datum" timestamp,
    "Abnahmezeit" varchar(100), "Signatur" text, "Vorname" text, "Nachname" text, "Namenszusatz" text,
    "Strasse" varchar(100), "Ort" text, "Telefon" text, "Geburtsdatum" text, "Geschlecht" int4,
    "Darreichungsform" int4, "Rezeptart" int4, "GCRecord" int4);
INSERT INTO "Rezept" ("OID", "PatientId", "Inhaltsstoffe", "Datum", "Geburtsdatum", "Geschlecht", "GCRecord")
    VALUES (3, '4711', 'Dāngguī 9 g', '2024-03-05 09:30:15.25', 'kein Datum', 2, NULL),
           (1, NULL, NULL, NULL, NULL, NULL, NULL),
           (2, '4711', 'gelöscht', NULL, NULL, 1, 7);
-- No "GCRecord"; a lower-case "oid" is no "OID"; numbers as text and as booleans.
CREATE TABLE "Arzt" ("oid" int4, "Name" text, "SmtpPort" text, "SmtpSslMode" bool);
INSERT INTO "Arzt" VALUES (5, 'B', ' -12 ', false), (6, 'A', '7', true);
-- Floating and decimal values round halves to the even neighbour.
CREATE TABLE "StammSignatur" ("OID" float8, "Signatur" text, "GCRecord" int4);
INSERT INTO "StammSignatur" VALUES (3.5, 'drei', NULL), (2.5, 'zwei', NULL);
CREATE TABLE "Bibliotheknotiz" ("OID" int8, "Notiz" text, "DokumentId" numeric);
INSERT INTO "Bibliotheknotiz" VALUES (1, 'a', -2.5), (2, 'b', 0.5), (3, 'c', 1.5);
-- A date in a time column; numbers of other widths.
CREATE TABLE "Emailverlauf" ("OID" int2, "Datum" date, "Status" int8, "Rezept" oid);
INSERT INTO "Emailverlauf" VALUES (1, '2024-03-05', 5, 1);
-- Only in another schema than the connection's.
CREATE SCHEMA andere;
CREATE TABLE andere."ChinRezeptFavorit" ("OID" int4, "Bezeichnung" text);
INSERT INTO andere."ChinRezeptFavorit" VALUES (1, 'anderswo');
)sql";

// Reads one database in which each table deviates differently. The rule behind the expectations is
// that a missing table gives no rows, a missing column gives the field's default, and a value of a
// usable type is converted instead of failing the run.
TEST(Altdatenbank, LiestAeltereUndUnvollstaendigeSchemasTolerant) {
    ORDAVIN_BRAUCHT_POSTGRES();
    TestAltdatenbank db;
    db.Sql(Toleranzschema);
    Altdatenbank alt(db.Zugang());

    EXPECT_EQ(alt.Pruefen({}), std::nullopt);
    // The counts follow the schema above: three prescriptions minus the one with a GCRecord make
    // 2, two practitioners, no recipients because that table is missing, two text blocks, no
    // favourites because their table lies in another schema, one history entry and three notes.
    EXPECT_EQ(alt.Bestand({}), (AltBestand{2, 2, 0, 2, 0, 1, 3}));

    const auto rezepte = alt.Rezepte({});
    // The rows were inserted in the order 3, 1, 2. Row 2 carries a GCRecord and is skipped, and
    // the other two come back sorted by OID, so index 0 is row 1 and index 1 is row 3.
    ASSERT_EQ(rezepte.size(), 2u);
    // Row 1 has nothing but its OID, so it must equal a default AltRezept with that number set.
    // This covers the null handling of all columns at once.
    AltRezept leer;
    leer.Oid = 1;
    EXPECT_EQ(rezepte[0], leer);
    EXPECT_EQ(rezepte[1].Oid, 3);
    EXPECT_EQ(rezepte[1].Inhaltsstoffe, "Dāngguī 9 g");
    // The fraction .25 of a second in the inserted text has to survive as 250000 microseconds.
    EXPECT_EQ(rezepte[1].Datum, Um(2024y / 3 / 5, 9h, 30min, 15s, 250000us));
    EXPECT_EQ(rezepte[1].Geburtsdatum, std::nullopt); // text in a time column, without an error
    EXPECT_EQ(rezepte[1].Titel, std::nullopt);        // missing column
    EXPECT_EQ(rezepte[1].Arzt, 0);
    EXPECT_EQ(rezepte[1].Geschlecht, 2);

    // The column is called "oid" in lower case, which is a different name to PostgreSQL once
    // quoted. Both rows therefore read as Oid 0, and the test sorts by name to get a fixed order
    // before it looks at single rows.
    auto behandler = alt.Behandler({});
    std::sort(behandler.begin(), behandler.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
    ASSERT_EQ(behandler.size(), 2u);
    EXPECT_EQ(behandler[0].Oid, 0);
    // Numbers may arrive as text or as booleans: '7' gives 7, ' -12 ' loses its blanks and gives
    // -12, true gives 1 and false gives 0.
    EXPECT_EQ(behandler[0].SmtpPort, 7);
    EXPECT_EQ(behandler[0].SmtpSslMode, 1);
    EXPECT_EQ(behandler[1].Oid, 0);
    EXPECT_EQ(behandler[1].SmtpPort, -12);
    EXPECT_EQ(behandler[1].SmtpSslMode, 0);
    EXPECT_EQ(behandler[1].SmtpServer, std::nullopt);

    EXPECT_EQ(alt.Empfaenger({}), std::vector<AltEmpfaenger>{});
    EXPECT_EQ(alt.Favoriten({}), std::vector<AltFavorit>{});
    // The OIDs are floating-point here. 3.5 and 2.5 go to their even neighbours 4 and 2, and the
    // rows come in the order of their numbers although 3.5 was inserted first.
    EXPECT_EQ(alt.Textbausteine({}),
              (std::vector<AltTextbaustein>{{2, "zwei", std::nullopt}, {4, "drei", std::nullopt}}));
    // Decimal halves follow the same rule: -2.5 gives -2, 0.5 gives 0 and 1.5 gives 2. Rounding
    // away from zero would give -3, 1 and 2.
    EXPECT_EQ(alt.Notizen({}), (std::vector<AltNotiz>{{1, "a", -2}, {2, "b", 0}, {3, "c", 2}}));
    // A date without a time becomes midnight of that day. The smallint, bigint and oid columns all
    // fit the 32-bit fields, and the columns missing from the table stay empty.
    EXPECT_EQ(alt.Versand({}), (std::vector<AltVerlauf>{
                                   {1, Um(2024y / 3 / 5), std::nullopt, 5, std::nullopt, 1, std::nullopt}}));
}

// The table "Rezept" decides whether a database is accepted at all. Other tables alone are not
// enough, but an empty "Rezept" is, so a practice without prescriptions can still be read.
TEST(Altdatenbank, OhneTabelleRezeptIstEsKeineDatenbankVonSorvenicMitLeererAberSchon) {
    ORDAVIN_BRAUCHT_POSTGRES();
    TestAltdatenbank db;
    db.Sql(R"(CREATE TABLE "Arzt" ("OID" int4, "Name" text); INSERT INTO "Arzt" VALUES (1, 'A');)");
    Altdatenbank alt(db.Zugang());
    EXPECT_EQ(alt.Pruefen({}),
              "In der Datenbank „" + db.Name() +
                  "“ stehen keine Rezepte von Sorvenic. Bitte den Namen der Datenbank prüfen.");

    // The same Altdatenbank object is asked again after the table was created, so its first
    // verdict must not be remembered.
    db.Sql(R"(CREATE TABLE "Rezept" ("OID" int4, "GCRecord" int4))");
    EXPECT_EQ(alt.Pruefen({}), std::nullopt);
    // Zero prescriptions and one practitioner. The "Arzt" table has no GCRecord column, and its
    // row still counts as present.
    EXPECT_EQ(alt.Bestand({}), (AltBestand{0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(alt.Rezepte({}), std::vector<AltRezept>{});
}

// Tolerance ends at a value that cannot become a 32-bit number: reading it as 0 would silently
// point a note at the wrong document. Each case puts one value into DokumentId and expects either
// the number or an exact message.
TEST(Altdatenbank, EinZahlwertOhneGanzeZahlEndetDasLesenUndEinUnmoeglicherTypIstMeldungD) {
    ORDAVIN_BRAUCHT_POSTGRES();
    TestAltdatenbank db;
    Altdatenbank alt(db.Zugang());
    struct Fall {
        const char* typ;
        const char* wert;
        std::optional<std::int32_t> ergebnis; // none: the read fails
        const char* fehler;                   // the message of the failure
    };
    // The rows cover blanks and a plus sign, the smallest 32-bit number, text that is no number,
    // numbers outside the range such as 2147483648 (one above the maximum), NaN, and types without
    // a conversion to a number. The message repeats the value as text, which is why 1e300 appears
    // as 1e+300.
    const Fall faelle[] = {
        {"text", "' +42 '", 42, nullptr},
        {"varchar(20)", "'-2147483648'", -2147483648, nullptr},
        {"text", "'abc'", std::nullopt, "Der Text „abc“ ist keine ganze Zahl (Sorvenic)."},
        {"text", "''", std::nullopt, "Der Text „“ ist keine ganze Zahl (Sorvenic)."},
        {"text", "'2147483648'", std::nullopt,
         "Der Wert „2147483648“ passt nicht in eine ganze Zahl von 32 Bit (Sorvenic)."},
        {"int8", "3000000000", std::nullopt,
         "Der Wert „3000000000“ passt nicht in eine ganze Zahl von 32 Bit (Sorvenic)."},
        {"numeric", "'NaN'", std::nullopt,
         "Der Wert „NaN“ passt nicht in eine ganze Zahl von 32 Bit (Sorvenic)."},
        {"float8", "1e300", std::nullopt,
         "Der Wert „1e+300“ passt nicht in eine ganze Zahl von 32 Bit (Sorvenic)."},
        {"bytea", "'\\x01'", std::nullopt,
         "Die Tabelle „Bibliotheknotiz“ von Sorvenic ließ sich nicht lesen (Ein Wert vom Typ bytea lässt "
         "sich nicht "
         "in eine Zahl umwandeln)."},
        {"interval", "'1 day'", std::nullopt,
         "Die Tabelle „Bibliotheknotiz“ von Sorvenic ließ sich nicht lesen (Ein Wert vom Typ interval lässt "
         "sich "
         "nicht in eine Zahl umwandeln)."},
        {"time", "'10:15'", std::nullopt,
         "Die Tabelle „Bibliotheknotiz“ von Sorvenic ließ sich nicht lesen (Ein Wert vom Typ time lässt sich "
         "nicht "
         "in eine Zahl umwandeln)."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(std::string(fall.typ) + " " + fall.wert);
        // The table is dropped and created anew with another column type while the same
        // Altdatenbank stays in use. The reader therefore has to look at the column type on each
        // read and must not keep it from the previous case.
        db.Sql(
            std::string(
                R"(DROP TABLE IF EXISTS "Bibliotheknotiz"; CREATE TABLE "Bibliotheknotiz" ("DokumentId" )") +
            fall.typ + "); INSERT INTO \"Bibliotheknotiz\" VALUES (" + fall.wert + ");");
        if (fall.ergebnis) {
            // The table has no column but DokumentId, so the OID reads as 0 and the note text is
            // empty.
            EXPECT_EQ(alt.Notizen({}), (std::vector<AltNotiz>{{0, std::nullopt, *fall.ergebnis}}));
            continue;
        }
        try {
            alt.Notizen({});
            // Without this line a read that wrongly succeeds would leave the try block quietly and
            // the case would pass.
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const AltwertFehler& e) {
            EXPECT_STREQ(e.what(), fall.fehler);
        } catch (const AltdatenFehler& e) {
            EXPECT_STREQ(e.what(), fall.fehler);
            // The wrapping error must carry the exception that led to it, so that the technical
            // reason is not lost behind the user's message.
            EXPECT_TRUE(e.Ursache());
        }
    }
}

// Each case starts from working access details and spoils exactly one of them. The expected text
// must come back from Pruefen as a return value and from Rezepte as an exception, word for word
// the same.
TEST(Altdatenbank, VerbindungsfehlerWerdenZuDenMeldungenFuerDenBenutzer) {
    ORDAVIN_BRAUCHT_POSTGRES();
    TestAltdatenbank db;
    db.Sql(R"(CREATE TABLE "Rezept" ("OID" int4))");
    const auto richtig = db.Zugang();
    // The server object lives just inside this lambda, and its port number is all that remains.
    // The case "niemand hört zu" relies on nobody listening on that port by the time it runs.
    const auto frei = [] {
        StummerServer s;
        return s.Port();
    }();
    struct Fall {
        const char* name;
        std::function<void(AltZugang&)> aendern;
        std::string meldung;
        // Empty where no server answered: an SQLSTATE is sent by the server, so an unreachable
        // port or an unknown host cannot have one.
        std::optional<std::string> sqlState;
    };
    // The first case presupposes a server that checks passwords, because one that trusts its
    // clients would let "falsch" in, and a test login named ordavin-test, which the message
    // quotes. The last case uses the top-level domain .invalid, which is reserved and never
    // resolves.
    const std::vector<Fall> faelle = {
        {"falsches Kennwort", [](AltZugang& z) { z.Kennwort = "falsch"; },
         "Benutzer oder Kennwort für die Datenbank von Sorvenic stimmen nicht (Benutzer „ordavin-test“). "
         "Bitte "
         "prüfen.",
         "28P01"},
        {"unbekannte Datenbank", [](AltZugang& z) { z.Datenbank = "gibtesnicht"; },
         "Die Datenbank „gibtesnicht“ gibt es auf „" + richtig.Server +
             "“ nicht. Bitte den Namen prüfen (Sorvenic nutzt „patientgdt5“).",
         "3D000"},
        {"niemand hört zu", [&](AltZugang& z) { z.Port = frei; },
         "Der Datenbankserver „" + richtig.Server + "“ (Port " + std::to_string(frei) +
             ") ist nicht erreichbar. Bitte prüfen, ob der Rechner mit Sorvenic läuft und der Name stimmt.",
         std::nullopt},
        {"unbekannter Rechner", [](AltZugang& z) { z.Server = "sorvenic.invalid"; },
         "Der Datenbankserver „sorvenic.invalid“ (Port " + std::to_string(richtig.Port) +
             ") ist nicht erreichbar. Bitte prüfen, ob der Rechner mit Sorvenic läuft und der Name stimmt.",
         std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A copy, so that the change of one case does not leak into the next.
        auto zugang = richtig;
        fall.aendern(zugang);
        Altdatenbank alt(zugang);
        EXPECT_EQ(alt.Pruefen({}), fall.meldung);
        try {
            alt.Rezepte({});
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const AltdatenFehler& e) {
            EXPECT_EQ(e.what(), fall.meldung);
            try {
                // The cause is an exception pointer, and rethrowing it is the way to look at its
                // type. It must not be null here, since std::rethrow_exception requires a real
                // exception.
                std::rethrow_exception(e.Ursache());
            } catch (const PgFehler& ursache) {
                EXPECT_EQ(ursache.SqlState(), fall.sqlState) << ursache.what();
            }
        }
        // A failed connection reaches the caller of the count in the wrapped form too, unlike an
        // SQL error inside the count, which the test on missing read rights covers.
        EXPECT_THROW(alt.Bestand({}), AltdatenFehler);
    }
    // The unchanged details still work at the end, so the failures above come from the changed
    // value and not from the server.
    EXPECT_EQ(Altdatenbank(richtig).Pruefen({}), std::nullopt);
}

// A role of its own with fewer rights, made by the superuser and removed after its database.
class Leserolle {
public:
    explicit Leserolle(const std::string& kennwort) : name_(Ordavin::Test::EindeutigerName("ordavin_leser")) {
        // A utility statement takes no parameters: the password goes in as a literal, quotes doubled.
        std::string literal = "'";
        // Each single quote becomes two, as SQL literals need it: ein Kennwort' host=anderswo
        // turns into 'ein Kennwort'' host=anderswo'.
        for (const char c : kennwort)
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        Admin().Ausfuehren("CREATE ROLE " + PgBezeichner(name_) + " LOGIN PASSWORD " + literal + "'", {});
    }
    // An exception that left a destructor would end the whole test program, so a failed DROP ROLE
    // is swallowed. The role then stays on the server, and because each name is unique it does not
    // get in the way of later runs.
    ~Leserolle() {
        try {
            Admin().Ausfuehren("DROP ROLE " + PgBezeichner(name_), {});
        } catch (...) {
        }
    }
    const std::string& Name() const { return name_; }

private:
    // Opens a new superuser connection for each statement. It dereferences the optional connection
    // details, so the environment variable must be set before a Leserolle is created; the test
    // below checks that first and skips otherwise.
    static PgVerbindung Admin() {
        return PgVerbindung::Oeffnen(*Ordavin::Test::PostgresAngaben("ORDAVIN_TEST_POSTGRES_ADMIN"), {});
    }
    std::string name_;
};

TEST(Altdatenbank, EineTabelleOhneLeserechtIstMeldungDUndKeineFehlendeTabelle) {
    ORDAVIN_BRAUCHT_POSTGRES();
    if (!Ordavin::Test::PostgresAngaben("ORDAVIN_TEST_POSTGRES_ADMIN"))
        GTEST_SKIP() << "no superuser of the PostgreSQL test server (ORDAVIN_TEST_POSTGRES_ADMIN is not set)";
    // A blank and a quote in the password add no keyword to the connection.
    const std::string kennwort = "ein Kennwort' host=anderswo";
    // Must be declared before db. Locals are destroyed in reverse order, so the database and the
    // GRANT in it go first; PostgreSQL refuses to drop a role while privileges still refer to it.
    const Leserolle rolle(kennwort);
    TestAltdatenbank db;
    db.Sql(R"(CREATE TABLE "Rezept" ("OID" int4, "GCRecord" int4); INSERT INTO "Rezept" VALUES (1, NULL);
              CREATE TABLE "Arzt" ("OID" int4, "Name" text, "GCRecord" int4); INSERT INTO "Arzt" VALUES (1, 'A', NULL);
              GRANT SELECT ON "Rezept" TO )" +
           PgBezeichner(rolle.Name()));
    auto zugang = db.Zugang();
    zugang.Benutzer = rolle.Name();
    zugang.Kennwort = kennwort;
    Altdatenbank alt(zugang);

    // The check passes because the role may read "Rezept". The missing right on "Arzt" shows
    // itself when that table is read, and it must not be treated as a missing table, which would
    // silently give an empty list.
    EXPECT_EQ(alt.Pruefen({}), std::nullopt);
    EXPECT_EQ(alt.Rezepte({}).size(), 1u);
    try {
        alt.Behandler({});
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const AltdatenFehler& e) {
        EXPECT_STREQ(e.what(),
                     "Die Tabelle „Arzt“ von Sorvenic ließ sich nicht lesen (42501: permission denied "
                     "for table Arzt).");
    }
    // The count passes the client's error on.
    try {
        alt.Bestand({});
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const PgFehler& e) {
        EXPECT_EQ(e.SqlState(), "42501");
    }
}

// Needs no server: the standard access details are never used to connect. A second Dispose has no
// effect, and a call afterwards throws a logic error instead of returning a message, because it is
// a mistake in the program and not something the user can put right.
TEST(Altdatenbank, NachDisposeOeffnetNichtsMehr) {
    Altdatenbank alt(AltZugang::Standard());
    alt.Dispose();
    alt.Dispose();
    EXPECT_THROW(alt.Pruefen({}), std::logic_error);
}

// The attempt to connect to this server does not complete by itself, so just the time limit or the
// stop token can end it. Both ways are tried in turn with the same details.
TEST(PgVerbindung, DasVerbindenHatSeineGrenzeUndLaesstSichAbbrechen) {
    StummerServer stumm;
    PgVerbindungsangaben angaben{{"host", "127.0.0.1"},
                                 {"port", std::to_string(stumm.Port())},
                                 {"user", "x"},
                                 {"connect_timeout", "2"}};
    auto beginn = steady_clock::now();
    try {
        PgVerbindung::Oeffnen(angaben, {});
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const PgFehler& e) {
        EXPECT_STREQ(e.what(), "timeout expired");
    }
    // The bounds enclose the configured limit of 2 seconds: ending earlier would mean another
    // failure, and 4 seconds leave room for a slow machine.
    EXPECT_GE(steady_clock::now() - beginn, 2s);
    EXPECT_LT(steady_clock::now() - beginn, 4s);

    std::stop_source stop;
    // Declared after the stop source, so the thread is joined before the source it uses is
    // destroyed.
    std::jthread abbrechen([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    beginn = steady_clock::now();
    EXPECT_THROW(PgVerbindung::Oeffnen(angaben, stop.get_token()), Velmora::Core::OperationCanceled);
    // One second lies below the connect limit of 2 seconds. Together with the exception type this
    // shows that the stop request ended the attempt and not the timeout.
    EXPECT_LT(steady_clock::now() - beginn, 1s);
}

TEST(PgVerbindung, EinLaufenderBefehlWirdAbgebrochen) {
    ORDAVIN_BRAUCHT_POSTGRES();
    auto verbindung = PgVerbindung::Oeffnen(*Ordavin::Test::PostgresAngaben(), {});
    std::stop_source stop;
    std::jthread abbrechen([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const auto beginn = steady_clock::now();
    // The statement would run for 20 seconds. Ending within 5 proves that the stop request, made
    // after 200 milliseconds, reaches a command that is already under way.
    EXPECT_THROW(verbindung.Ausfuehren("SELECT pg_sleep(20)", stop.get_token()),
                 Velmora::Core::OperationCanceled);
    EXPECT_LT(steady_clock::now() - beginn, 5s);
}

// The code is found by its form and place after the severity, not by the word FATAL, which the
// server translates. Other numbers in the text, such as the port 5432 or the address, must not be
// taken for it, and a message without a code gives an empty result.
TEST(PgVerbindung, DerSqlStateStehtInDerAusfuehrlichenMeldung) {
    EXPECT_EQ(
        PgVerbindung::SqlStateIn("connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: "
                                 "password authentication failed for user \"x\""),
        "28P01");
    EXPECT_EQ(PgVerbindung::SqlStateIn("FATAL:  3D000: database \"y\" does not exist"), "3D000");
    EXPECT_EQ(PgVerbindung::SqlStateIn("SCHWERWIEGEND:  28000: keine pg_hba.conf-Eintrag"), "28000");
    EXPECT_EQ(PgVerbindung::SqlStateIn("could not connect: Connection refused"), std::nullopt);
    EXPECT_EQ(PgVerbindung::SqlStateIn("FATAL:  password authentication failed"), std::nullopt);
}

} // namespace
