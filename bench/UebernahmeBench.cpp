// Take-over of a generated Sorvenic database (10,000 prescriptions in RTF, 2,000 send-history rows, 200
// favourites, 50 practitioners, 500 notes) into an empty practice database, then a second run in which
// every row is known already; beside a bare copy in the same run: the same rows read with libpq and the
// same number of documents inserted with libmongoc in batches of 500. Needs the PostgreSQL and the
// MongoDB-protocol servers of scripts/servers (ORDAVIN_TEST_POSTGRES and ORDAVIN_TEST_MONGO_URI); the
// steps' times go to the error output, the three cases to scripts/bench's table.
#include <Ordavin.Kern/Altdaten/Altdatenuebernahme.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Diagnose/Altdatenprobe.h>
#include <Ordavin.Kern/Diagnose/Testregal.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Ordavin::Kern;
using Datenbank::BsonDokument;
using Uhr = std::chrono::steady_clock;

// These counts repeat the generate_series bounds in Fuellung, so both have to change together.
// Zeilen comes to 10000 + 2000 + 200 + 50 + 500 = 12750 and is the numerator of each
// rows-per-second figure.
constexpr int Rezepte = 10000, Versand = 2000, Favoriten = 200, Behandler = 50, Notizen = 500;
constexpr int Zeilen = Rezepte + Versand + Favoriten + Behandler + Notizen;

// Rows made on the server: the prescriptions' RTF has 10 to 40 lines with Unicode and code-page escapes.
constexpr const char* Fuellung = R"sql(
TRUNCATE "Emailverlauf", "Rezept", "Arzt", "StammEmailempfaenger", "StammSignatur", "ChinRezeptFavorit",
    "Bibliotheknotiz", "StammDrucklayout";
INSERT INTO "Arzt" ("OID", "Name", "SmtpServer", "SmtpPort", "SmtpSslMode", "Signatur")
    SELECT g, 'Dr. Behandler ' || g, NULL, 0, 0, 'Mit freundlichen Grüßen' FROM generate_series(1, 50) g;
INSERT INTO "Rezept" ("OID", "PatientId", "Inhaltsstoffe", "Datum", "Abnahmezeit", "Signatur", "Vorname",
    "Nachname", "Strasse", "Ort", "Telefon", "Geburtsdatum", "Geschlecht", "Darreichungsform", "Rezeptart", "Arzt")
    SELECT g, (g % 3000)::text,
        '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20 '
            || repeat('Angelicae sinensis radix (D\u257?nggu\u299?) 9 g\par Paeoniae radix alba (B\''e1ish\''e1o) 12 g\par ',
                      5 + g % 16) || '}',
        timestamp '2015-01-01' + g * interval '5 hours', '093015', 'da tal. dos. Nr. VII', 'Erika',
        'Mustermann ' || (g % 3000), 'Lindenstraße ' || (g % 90), '12345 Musterstadt', '0711 987654',
        timestamp '1950-01-01' + (g % 20000) * interval '1 day', 1 + g % 2, 1 + g % 2, 1, 1 + g % 50
    FROM generate_series(1, 10000) g;
INSERT INTO "Emailverlauf" ("OID", "Datum", "Nachricht", "Status", "Recipient", "Rezept", "Patient")
    SELECT g, timestamp '2015-01-01' + g * interval '25 hours', 'Anbei das Rezept.', 1 + g % 2,
        'Apotheke am Markt <rezepte@apotheke-am-markt.example>', g * 5, 'Erika Mustermann'
    FROM generate_series(1, 2000) g;
INSERT INTO "ChinRezeptFavorit" ("OID", "Bezeichnung", "Inhalt", "Signatur", "Kommentar", "Gruppe")
    SELECT g, 'Favorit ' || g,
        '{\rtf1\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20 Angelicae sinensis radix (D\u257?nggu\u299?) 9 g\par Paeoniae radix alba (B\''e1ish\''e1o) 12 g\par}',
        '2 x täglich', 'Bewährt', CASE WHEN g % 2 = 0 THEN 'Rohdroge' ELSE 'Granulat' END
    FROM generate_series(1, 200) g;
INSERT INTO "Bibliotheknotiz" ("OID", "Notiz", "DokumentId")
    SELECT g, '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20 Nicht l\''e4nger als vier Wochen geben.\par}',
        1001 + g % 7 FROM generate_series(1, 500) g;
)sql";

// The tables the bare copy reads, with the rows the take-over reads of them.
constexpr const char* Tabellen[] = {"Arzt", "Rezept", "Emailverlauf", "ChinRezeptFavorit", "Bibliotheknotiz"};

// Names and owns what the measurement leaves on the two servers and on disk. The process id in
// each name keeps runs at the same time apart. server and mongoUri have to be set before the
// methods are called; the destructor clears up even when Anlegen fails halfway.
struct Umgebung {
    Altdaten::PgVerbindungsangaben server;
    std::string altname = "ordavin_bench_alt_" + std::to_string(::getpid());
    std::string praxisname = "ordavin_bench_praxis_" + std::to_string(::getpid());
    std::string blankname = "ordavin_bench_blank_" + std::to_string(::getpid());
    std::string mongoUri;
    fs::path ordner = fs::temp_directory_path() / ("ordavin-bench-uebernahme-" + std::to_string(::getpid()));

    // Works on a copy, so that server keeps pointing at the database it was given: PostgreSQL can
    // neither create nor drop a database from a connection to that same database.
    Altdaten::PgVerbindungsangaben Alt() const {
        auto angaben = server;
        angaben.Setzen("dbname", altname);
        return angaben;
    }
    // The same old database as Alt, in the form the take-over expects. server must hold host, port
    // and user, whose values are read without a test; a password may be absent and then the field
    // keeps its default.
    Altdaten::AltZugang Zugang() const {
        Altdaten::AltZugang zugang;
        zugang.Server = *server.Wert("host");
        zugang.Port = std::stoi(*server.Wert("port"));
        zugang.Datenbank = altname;
        zugang.Benutzer = *server.Wert("user");
        if (const auto* kennwort = server.Wert("password"))
            zugang.Kennwort = *kennwort;
        return zugang;
    }
    Datenbank::Verbindungsangaben Praxis() const {
        Datenbank::Verbindungsangaben angaben;
        // The strings libmongoc hands out below belong to this URI object, so it has to live until
        // the fields are filled.
        Datenbank::MongoUri uri(mongoc_uri_new(mongoUri.c_str()));
        // The hosts form a linked list and just its first entry is used, so a URI naming several
        // servers leads to the first.
        const auto* host = mongoc_uri_get_hosts(uri.get());
        angaben.Server = host->host;
        angaben.Port = host->port;
        if (const char* b = mongoc_uri_get_username(uri.get()))
            angaben.Benutzer = b;
        if (const char* k = mongoc_uri_get_password(uri.get()))
            angaben.Kennwort = k;
        if (const char* quelle = mongoc_uri_get_auth_source(uri.get()))
            angaben.Anmeldedatenbank = quelle;
        // The database name is praxisname, whatever database the URI itself may name.
        angaben.Datenbankname = praxisname;
        return angaben;
    }

    // The order matters: the database is created over the server connection, then the probe sets
    // up its tables, and then Fuellung truncates and fills them, which fails on a table that does
    // not exist.
    void Anlegen() {
        auto verbindung = Altdaten::PgVerbindung::Oeffnen(server, {});
        verbindung.Ausfuehren("CREATE DATABASE " + Altdaten::PgBezeichner(altname) + " ENCODING 'UTF8'", {});
        Diagnose::Altdatenprobe::Anlegen(Alt(), {});
        Altdaten::PgVerbindung::Oeffnen(Alt(), {}).Ausfuehren(Fuellung, {});
    }

    // Each server has its own try block, so that one that cannot be reached does not keep the
    // other from being cleared. Nothing may escape, since an exception leaving a destructor ends
    // the program.
    ~Umgebung() {
        try {
            // FORCE ends connections still open to the old database, which would otherwise make
            // the DROP fail.
            Altdaten::PgVerbindung::Oeffnen(server, {})
                .Ausfuehren("DROP DATABASE IF EXISTS " + Altdaten::PgBezeichner(altname) + " WITH (FORCE)",
                            {});
        } catch (...) {
        }
        try {
            const auto verbindung = Datenbank::Datenbank::Client(mongoUri);
            for (const auto& name : {praxisname, blankname})
                Datenbank::MongoDatenbank(*verbindung, name).Verwerfen({});
        } catch (...) {
        }
        std::error_code ignoriert;
        fs::remove_all(ordner, ignoriert);
    }
};

// The bare copy: every row of the five tables read with libpq, each a document of its columns as texts,
// inserted in batches of 500.
double BlankKopieren(const Umgebung& u) {
    // The clock starts before either connection is made, so connecting counts towards the bare
    // copy's time.
    const auto beginn = Uhr::now();
    const auto angaben = u.Alt();
    std::vector<const char*> schluessel, werte;
    for (const auto& [s, w] : angaben.Eintraege()) {
        schluessel.push_back(s.c_str());
        werte.push_back(w.c_str());
    }
    // PQconnectdbParams takes two parallel arrays and stops at the null keyword, so the closing
    // entry is part of the call's contract.
    schluessel.push_back(nullptr);
    werte.push_back(nullptr);
    // libpq returns an object even for a failed connection, and that too has to go through
    // PQfinish. The error text below is copied into the exception before this happens.
    std::unique_ptr<PGconn, void (*)(PGconn*)> pg(PQconnectdbParams(schluessel.data(), werte.data(), 0),
                                                  &PQfinish);
    if (PQstatus(pg.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg.get()));
    const auto verbindung = Datenbank::Datenbank::Client(u.mongoUri);
    const auto sitzung = verbindung->Ausleihen();
    for (const char* tabelle : Tabellen) {
        const std::string abfrage =
            "SELECT * FROM " + Altdaten::PgBezeichner(tabelle) + " WHERE \"GCRecord\" IS NULL";
        const auto lesen = Uhr::now();
        // PQexec returns once the whole result is in the client's memory, so the time printed for
        // the read covers the transfer of all the rows and none of the inserting.
        std::unique_ptr<PGresult, void (*)(PGresult*)> ergebnis(PQexec(pg.get(), abfrage.c_str()), &PQclear);
        if (PQresultStatus(ergebnis.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(pg.get()));
        const double sekunden = std::chrono::duration<double>(Uhr::now() - lesen).count();
        std::fprintf(stderr, "  bare read of %-17s %8.3f s\n", tabelle, sekunden);
        mongoc_collection_t* sammlung =
            mongoc_client_get_collection(sitzung.Client(), u.blankname.c_str(), tabelle);
        // A vector of bson_t pointers would drop the type's alignment attribute; the driver only reads them.
        std::vector<BsonDokument> stapel;
        std::vector<const void*> zeiger;
        // Sends the batch and empties it. The pointers are collected anew each time, because those
        // of the last batch point to documents already destroyed. An empty batch is passed over:
        // the 10000 prescriptions fill 20 batches exactly, and the closing call then finds nothing
        // left.
        const auto schreiben = [&] {
            zeiger.clear();
            for (const auto& d : stapel)
                zeiger.push_back(d.get());
            bson_error_t fehler;
            if (!stapel.empty() &&
                !mongoc_collection_insert_many(sammlung, reinterpret_cast<const bson_t**>(zeiger.data()),
                                               zeiger.size(), nullptr, nullptr, &fehler))
                throw std::runtime_error(fehler.message);
            stapel.clear();
        };
        const int zeilen = PQntuples(ergebnis.get()), spalten = PQnfields(ergebnis.get());
        for (int z = 0; z < zeilen; ++z) {
            BsonDokument d;
            // A NULL column is left out of the document, while an empty text is kept. PQgetvalue
            // gives an empty string for both, so PQgetisnull has to decide.
            for (int s = 0; s < spalten; ++s)
                if (!PQgetisnull(ergebnis.get(), z, s))
                    bson_append_utf8(d.get(), PQfname(ergebnis.get(), s), -1,
                                     PQgetvalue(ergebnis.get(), z, s), PQgetlength(ergebnis.get(), z, s));
            stapel.push_back(std::move(d));
            if (stapel.size() == 500)
                schreiben();
        }
        // Sends the remainder below 500; for the 50 practitioners and the 200 favourites this is
        // the one insert that takes place.
        schreiben();
        mongoc_collection_destroy(sammlung);
    }
    return std::chrono::duration<double>(Uhr::now() - beginn).count();
}

// The steps can add up to less than gesamt, since the time before the first progress report
// belongs to no step.
struct Laufzeit {
    double gesamt = 0;
    std::vector<std::pair<std::string, double>> schritte;
    Altdaten::UebernahmeErgebnis ergebnis;
};

// Times one take-over through its progress reports: a report with a new step name ends the step
// before it and starts the next. The objects are built before the clock starts, so their
// construction is not measured.
Laufzeit Uebernehmen(const Umgebung& u, const Datenbank::Datenbank& praxis,
                     Bibliothek::IBibliothek& bibliothek) {
    // Drawn once per process, so that the second run works with the same key as the first. Being
    // static, it needs no capture in the lambda below.
    static const std::string schluessel = Sicherheit::Praxisschluessel::Neu();
    Altdaten::Altdatenbank altdatenbank(u.Zugang());
    Altdaten::Altdatenuebernahme uebernahme(
        altdatenbank, praxis, &bibliothek, [] { return schluessel; }, "PC-Bench");
    Laufzeit lauf;
    const auto beginn = Uhr::now();
    auto schritt = beginn;
    lauf.ergebnis = uebernahme.Ausfuehren(
        [&](const Altdaten::UebernahmeStand& stand) {
            // "Rezepte (500 von 10000)" and the like belong to their step.
            const auto name = stand.Schritt.substr(0, stand.Schritt.find(" ("));
            // "Rezepte (500 von 10000)" is cut to "Rezepte"; a name without " (" stays whole, as
            // find then gives npos. The comparison is with the last entry alone, so a step that
            // came back later would get a second entry.
            if (!lauf.schritte.empty() && lauf.schritte.back().first == name)
                return;
            const auto jetzt = Uhr::now();
            if (!lauf.schritte.empty())
                lauf.schritte.back().second = std::chrono::duration<double>(jetzt - schritt).count();
            schritt = jetzt;
            // Opened with zero seconds; the next new step or the end of the run fills in the
            // duration.
            lauf.schritte.emplace_back(name, 0.0);
        },
        {});
    const auto ende = Uhr::now();
    // No further report follows the last step, so it is closed here.
    if (!lauf.schritte.empty())
        lauf.schritte.back().second = std::chrono::duration<double>(ende - schritt).count();
    lauf.gesamt = std::chrono::duration<double>(ende - beginn).count();
    return lauf;
}

// The rate is taken over the fixed Zeilen, not over the counts in the result, which keeps it
// comparable with the bare copy's.
void Zeigen(const char* name, const Laufzeit& lauf) {
    std::fprintf(stderr, "%s: %.2f s, %.0f rows/s, %d new, %d known\n", name, lauf.gesamt,
                 Zeilen / lauf.gesamt, lauf.ergebnis.Neu(), lauf.ergebnis.SchonDa);
    for (const auto& [schritt, sekunden] : lauf.schritte)
        std::fprintf(stderr, "  %-24s %8.3f s\n", schritt.c_str(), sekunden);
}

// The cases run with manual time, so SetIterationTime supplies the time reported. A ratio below 1
// means ours was quicker: 2 s against 8 s gives 0.25, and 12750 / 2 = 6375 rows per second.
void Setzen(benchmark::State& state, double ours, double baseline) {
    state.SetIterationTime(ours);
    state.counters["ours"] = ours;
    state.counters["baseline"] = baseline;
    state.counters["ratio"] = ours / baseline;
    state.counters["Zeilen/s"] = Zeilen / ours;
}

struct Messung {
    double blank = 0;
    Laufzeit erster, zweiter;
};

// Both runs and the bare copy once per process; the cases report their parts.
const Messung& Messen() {
    // Whichever case runs first pays for the measurement, and the other gets the stored result.
    // Should the lambda throw, the static stays uninitialised and the next call starts afresh.
    static const Messung messung = [] {
        Messung m;
        // Declared ahead of the library and the practice database, so that it is destroyed after
        // them and drops the databases last.
        Umgebung u;
        // getenv gives null for an unset variable; main has tested both before any case can run.
        u.server = Altdaten::PgVerbindungsangaben::AusText(std::getenv("ORDAVIN_TEST_POSTGRES"));
        u.mongoUri = std::getenv("ORDAVIN_TEST_MONGO_URI");
        u.Anlegen();
        Bibliothek::BibliotheksOptionen optionen;
        optionen.Datenordner = (u.ordner / "Bibliothek").string();
        Bibliothek::WikiBibliothek bibliothek(std::move(optionen));
        bibliothek.Starten({});
        if (auto fehler =
                bibliothek.RegalEinspielen(Diagnose::Testregal::Bauen((u.ordner / "bau").string(), 1), {}))
            throw std::runtime_error(*fehler);
        {
            const Datenbank::Datenbank praxis(u.Praxis());
            // The bare copy writes to a database of its own, so the first run still meets an empty
            // practice database. The second run has to follow on the same one, since the first
            // run's rows are what it finds known.
            m.blank = BlankKopieren(u);
            m.erster = Uebernehmen(u, praxis, bibliothek);
            m.zweiter = Uebernehmen(u, praxis, bibliothek);
            // The two halves of the prescriptions' step when all are known: reading the old rows and
            // looking up the old numbers already taken over.
            auto beginn = Uhr::now();
            Altdaten::Altdatenbank altdatenbank(u.Zugang());
            const auto alte = altdatenbank.Rezepte({}).size();
            const double lesen = std::chrono::duration<double>(Uhr::now() - beginn).count();
            beginn = Uhr::now();
            const auto bekannte = Datenbank::Altnummern::Lesen(praxis.Rezepte().Sammlung(), {}).size();
            const double nachschlagen = std::chrono::duration<double>(Uhr::now() - beginn).count();
            std::fprintf(stderr, "reading %zu old prescriptions: %.3f s; looking up %zu known ones: %.3f s\n",
                         alte, lesen, bekannte, nachschlagen);
        }
        bibliothek.Dispose();
        std::fprintf(stderr, "bare copy: %.2f s, %.0f rows/s\n", m.blank, Zeilen / m.blank);
        std::fprintf(stderr, "(the reads above are part of the bare copy)\n");
        Zeigen("first run", m.erster);
        Zeigen("second run", m.zweiter);
        return m;
    }();
    return messung;
}

void ErsterLauf(benchmark::State& state) {
    const auto& m = Messen();
    for (auto _ : state)
        Setzen(state, m.erster.gesamt, m.blank);
}

// Against the first run: the goal is below a tenth.
void ZweiterLauf(benchmark::State& state) {
    const auto& m = Messen();
    for (auto _ : state)
        Setzen(state, m.zweiter.gesamt, m.erster.gesamt);
}

// One iteration and one repetition suffice, as the loop merely hands over stored seconds. Without
// UseManualTime the table would show the time of that hand-over.
BENCHMARK(ErsterLauf)
    ->Name("Uebernahme/erster_Lauf_gegen_Blankkopie")
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime();
BENCHMARK(ZweiterLauf)
    ->Name("Uebernahme/zweiter_Lauf_gegen_ersten")
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Tested before any benchmark runs, because Messen uses both values unchecked. An empty
    // variable counts as unset.
    for (const char* variable : {"ORDAVIN_TEST_POSTGRES", "ORDAVIN_TEST_MONGO_URI"}) {
        const char* wert = std::getenv(variable);
        if (wert == nullptr || *wert == '\0') {
            // "ORDAVIN_TEST_" has 13 characters, so index 13 is the first letter after it: P for
            // the PostgreSQL variable, M for the other. A further variable starting with P would
            // get the wrong hint.
            std::fprintf(stderr,
                         "ordavin_uebernahme_bench: %s is not set: start the %s server with "
                         "scripts/servers/%s start DIR and export the lines it prints\n",
                         variable, variable[13] == 'P' ? "PostgreSQL" : "MongoDB-protocol",
                         variable[13] == 'P' ? "postgresql" : "secantusdb");
            return 2;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
