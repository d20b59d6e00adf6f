// Backup and restore of 100,000 prescription-shaped documents (about 1 KB each, positions with
// Decimal128) in five collections, each beside a bare libmongoc loop over the same documents in the same
// run, taking turns (SideBySide.h): "Sichern" beside reading every collection into a file; "Zurückspielen"
// beside the same work done bare (those files inserted in ordered batches of 500 into temporary
// collections, which then take the live ones' names with renameCollection and dropTarget), and beside
// merely dropping the collections and inserting the files back. Needs the MongoDB-protocol server of
// scripts/test: ORDAVIN_TEST_MONGO_URI as scripts/servers/secantusdb prints it.
#include "SideBySide.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <Ordavin.Kern/Sicherung/Zurueckspiellauf.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

namespace fs = std::filesystem;
using Ordavin::Kern::Datenbank::BsonDokument;
using Ordavin::Kern::Datenbank::MongoDatenbank;
using Ordavin::Kern::Datenbank::MongoVerbindung;
using Ordavin::Kern::Sicherung::Datensicherung;

constexpr int Sammlungen = 5;
constexpr int ProSammlung = 20000;
constexpr std::int64_t Gesamt = std::int64_t{Sammlungen} * ProSammlung;

std::string Sammlungsname(int i) {
    return "rezepte" + std::to_string(i);
}

// Resident and peak resident memory of this process in KiB.
std::pair<double, double> Speicher() {
    std::ifstream status("/proc/self/status");
    std::string zeile;
    double rss = 0, spitze = 0;
    while (std::getline(status, zeile)) {
        if (zeile.rfind("VmRSS:", 0) == 0)
            rss = std::stod(zeile.substr(6));
        if (zeile.rfind("VmHWM:", 0) == 0)
            spitze = std::stod(zeile.substr(6));
    }
    return {rss, spitze};
}

BsonDokument Rezept(int nummer) {
    BsonDokument d;
    bson_oid_t oid;
    bson_oid_init(&oid, nullptr);
    BSON_APPEND_OID(d.get(), "_id", &oid);
    BSON_APPEND_UTF8(d.get(), "patient", ("Patientin Nummer " + std::to_string(nummer)).c_str());
    BSON_APPEND_DATE_TIME(d.get(), "erstellt", 1709605800000 + nummer);
    BSON_APPEND_INT64(d.get(), "nummer", nummer);
    bson_t positionen;
    BSON_APPEND_ARRAY_BEGIN(d.get(), "positionen", &positionen);
    for (int p = 0; p < 6; ++p) {
        bson_t position;
        const std::string schluessel = std::to_string(p);
        bson_append_document_begin(&positionen, schluessel.c_str(), -1, &position);
        BSON_APPEND_UTF8(&position, "pzn", std::to_string(1000000 + nummer * 7 + p).c_str());
        BSON_APPEND_UTF8(&position, "name", "Ibuprofen 400 mg Filmtabletten, 50 Stück N2");
        BSON_APPEND_INT32(&position, "menge", p + 1);
        bson_decimal128_t preis;
        bson_decimal128_from_string((std::to_string(nummer % 100) + "." + std::to_string(10 + p)).c_str(),
                                    &preis);
        BSON_APPEND_DECIMAL128(&position, "preis", &preis);
        BSON_APPEND_UTF8(&position, "dosierung", "1-0-1, nach dem Essen");
        bson_append_document_end(&positionen, &position);
    }
    bson_append_array_end(d.get(), &positionen);
    BSON_APPEND_UTF8(d.get(), "notiz", std::string(200, 'n').c_str());
    return d;
}

struct Umgebung {
    std::unique_ptr<MongoVerbindung> verbindung;
    std::string name;
    fs::path ordner;
    std::unique_ptr<MongoDatenbank> db;

    static Umgebung* Holen() {
        static std::unique_ptr<Umgebung> umgebung = [] {
            std::unique_ptr<Umgebung> u;
            const char* uri = std::getenv("ORDAVIN_TEST_MONGO_URI");
            if (uri == nullptr)
                return u;
            u = std::make_unique<Umgebung>();
            u->verbindung = Ordavin::Kern::Datenbank::Datenbank::Client(uri);
            u->name = "ordavin_bench_" + std::to_string(::getpid());
            u->db = std::make_unique<MongoDatenbank>(*u->verbindung, u->name);
            u->ordner = fs::temp_directory_path() / ("ordavin-bench-" + std::to_string(::getpid()));
            fs::create_directories(u->ordner);
            u->Fuellen();
            return u;
        }();
        return umgebung.get();
    }

    void Fuellen() const {
        db->Verwerfen({});
        int nummer = 0;
        for (int s = 0; s < Sammlungen; ++s) {
            std::vector<BsonDokument> stapel;
            for (int i = 0; i < ProSammlung; ++i) {
                stapel.push_back(Rezept(nummer++));
                if (stapel.size() == 1000) {
                    db->Sammlung(Sammlungsname(s)).EinfuegenViele(stapel, {});
                    stapel.clear();
                }
            }
        }
    }

    ~Umgebung() {
        try {
            db->Verwerfen({});
        } catch (...) {
        }
        std::error_code ignoriert;
        fs::remove_all(ordner, ignoriert);
    }
};

void Berichten(benchmark::State& state, std::int64_t dokumente, std::uintmax_t bytes) {
    state.counters["Dokumente/s"] =
        benchmark::Counter(static_cast<double>(dokumente) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["Archiv_MB"] = static_cast<double>(bytes) / 1e6;
    const auto [rss, spitze] = Speicher();
    state.counters["RSS_MiB"] = rss / 1024;
    state.counters["Spitze_MiB"] = spitze / 1024;
}

fs::path Archivpfad(const Umgebung& u) {
    return u.ordner / "ordavin-2026-03-05-023000.zip";
}

fs::path Blankdatei(const Umgebung& u, int s) {
    return u.ordner / ("blank-" + std::to_string(s) + ".bson");
}

// The bare read: every document of every collection through a libmongoc cursor into a file per collection.
void BlankLesen(const Umgebung& u) {
    const auto sitzung = u.verbindung->Ausleihen();
    for (int s = 0; s < Sammlungen; ++s) {
        std::unique_ptr<FILE, int (*)(FILE*)> datei(std::fopen(Blankdatei(u, s).c_str(), "wb"), &std::fclose);
        mongoc_collection_t* sammlung =
            mongoc_client_get_collection(sitzung.Client(), u.name.c_str(), Sammlungsname(s).c_str());
        bson_t leer = BSON_INITIALIZER;
        mongoc_cursor_t* cursor = mongoc_collection_find_with_opts(sammlung, &leer, nullptr, nullptr);
        const bson_t* d = nullptr;
        while (mongoc_cursor_next(cursor, &d))
            std::fwrite(bson_get_data(d), 1, d->len, datei.get());
        mongoc_cursor_destroy(cursor);
        mongoc_collection_destroy(sammlung);
    }
}

// The file of BlankLesen for collection `s` inserted into collection `ziel` in ordered batches of 500, as
// the restore does.
void DateiEinfuegen(mongoc_client_t* client, const Umgebung& u, int s, const std::string& ziel) {
    bson_reader_t* leser = bson_reader_new_from_file(Blankdatei(u, s).c_str(), nullptr);
    mongoc_collection_t* sammlung = mongoc_client_get_collection(client, u.name.c_str(), ziel.c_str());
    // void pointers: a vector of bson_t pointers would drop the type's alignment attribute.
    std::vector<const void*> stapel;
    bool ende = false;
    const auto schreiben = [&] {
        mongoc_collection_insert_many(sammlung, reinterpret_cast<const bson_t**>(stapel.data()),
                                      stapel.size(), nullptr, nullptr, nullptr);
        for (const void* d : stapel)
            bson_destroy(const_cast<bson_t*>(static_cast<const bson_t*>(d)));
        stapel.clear();
    };
    while (const bson_t* d = bson_reader_read(leser, &ende)) {
        stapel.push_back(bson_copy(d));
        if (stapel.size() == 500)
            schreiben();
    }
    if (!stapel.empty())
        schreiben();
    mongoc_collection_destroy(sammlung);
    bson_reader_destroy(leser);
}

// The bare insert: the collections dropped, then the files of BlankLesen inserted back into them.
void BlankEinfuegen(const Umgebung& u) {
    const auto sitzung = u.verbindung->Ausleihen();
    for (int s = 0; s < Sammlungen; ++s) {
        mongoc_collection_t* sammlung =
            mongoc_client_get_collection(sitzung.Client(), u.name.c_str(), Sammlungsname(s).c_str());
        mongoc_collection_drop(sammlung, nullptr);
        mongoc_collection_destroy(sammlung);
    }
    for (int s = 0; s < Sammlungen; ++s)
        DateiEinfuegen(sitzung.Client(), u, s, Sammlungsname(s));
}

struct Zeiten {
    double Einfuegen = 0;
    double Umbenennen = 0;
};

// The restore's work done bare: the files of BlankLesen inserted into temporary collections named as the
// restore names them, which then replace the live collections, each in one renameCollection with
// dropTarget. Adds the seconds of both parts to `zeiten`.
void BlankZurueckspielen(const Umgebung& u, Zeiten& zeiten) {
    const auto sitzung = u.verbindung->Ausleihen();
    const Ordavin::Kern::Sicherung::Zurueckspiellauf lauf{
        Ordavin::Kern::Datenbank::NeueObjectId(), {}, {}, {}};
    zeiten.Einfuegen += SideBySide::Seconds([&] {
        for (int s = 0; s < Sammlungen; ++s)
            DateiEinfuegen(sitzung.Client(), u, s, lauf.Gefuellt(static_cast<std::size_t>(s)));
    });
    zeiten.Umbenennen += SideBySide::Seconds([&] {
        for (int s = 0; s < Sammlungen; ++s) {
            bson_t befehl = BSON_INITIALIZER;
            BSON_APPEND_UTF8(&befehl, "renameCollection",
                             (u.name + "." + lauf.Gefuellt(static_cast<std::size_t>(s))).c_str());
            BSON_APPEND_UTF8(&befehl, "to", (u.name + "." + Sammlungsname(s)).c_str());
            BSON_APPEND_BOOL(&befehl, "dropTarget", true);
            bson_error_t fehler;
            if (!mongoc_client_command_simple(sitzung.Client(), "admin", &befehl, nullptr, nullptr, &fehler))
                std::fprintf(stderr, "renameCollection: %s\n", fehler.message);
            bson_destroy(&befehl);
        }
    });
}

// What both restore benchmarks start from: a fresh backup of the collections as they are, and the bare
// side's files of the same documents.
fs::path ArchivUndBlankdateien(const Umgebung& u) {
    auto archiv = Archivpfad(u);
    Datensicherung::Sichern(*u.db, archiv, std::nullopt, std::nullopt, {});
    BlankLesen(u);
    return archiv;
}

// "Sichern" beside the bare read of the same documents, in turns within one run.
void SichernGegenBlankLesen(benchmark::State& state) {
    auto* u = Umgebung::Holen();
    if (u == nullptr)
        return state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
    for (auto _ : state)
        SideBySide::Round(
            state,
            [&] {
                benchmark::DoNotOptimize(
                    Datensicherung::Sichern(*u->db, Archivpfad(*u), std::nullopt, std::nullopt, {}));
            },
            [&] { BlankLesen(*u); });
    Berichten(state, Gesamt, fs::file_size(Archivpfad(*u)));
}

// What the restore's check pass does: the manifest, then every document of every entry read and checked.
void ZurueckspielenPruefen(benchmark::State& state) {
    auto* u = Umgebung::Holen();
    if (u == nullptr)
        return state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
    const auto archiv = Archivpfad(*u);
    if (!fs::exists(archiv))
        Datensicherung::Sichern(*u->db, archiv, std::nullopt, std::nullopt, {});
    for (auto _ : state) {
        Datensicherung::Lesen(archiv);
        int code = 0;
        zip_t* z = zip_open(archiv.c_str(), ZIP_RDONLY, &code);
        for (zip_int64_t i = 0; i + 1 < zip_get_num_entries(z, 0); ++i) {
            zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
            auto folge = Datensicherung::Dokumente([f](std::uint8_t* ziel, std::size_t laenge) {
                return static_cast<std::size_t>(zip_fread(f, ziel, laenge));
            });
            while (folge.Naechstes()) {
            }
            zip_fclose(f);
        }
        zip_discard(z);
    }
    Berichten(state, Gesamt, fs::file_size(archiv));
}

// "Zurückspielen" beside the same work done bare, in turns within one run. The bare side's inserts and
// renames are timed apart (counters einfuegen_s, umbenennen_s and the renames' share of it,
// anteil_umbenennen): how long a rename takes depends on the server.
void ZurueckspielenGegenGleicheArbeit(benchmark::State& state) {
    auto* u = Umgebung::Holen();
    if (u == nullptr)
        return state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
    const auto archiv = ArchivUndBlankdateien(*u);
    Zeiten zeiten;
    for (auto _ : state)
        SideBySide::Round(
            state,
            [&] { benchmark::DoNotOptimize(Datensicherung::Zurueckspielen(*u->db, archiv, nullptr, {})); },
            [&] { BlankZurueckspielen(*u, zeiten); });
    state.counters["einfuegen_s"] = zeiten.Einfuegen;
    state.counters["umbenennen_s"] = zeiten.Umbenennen;
    state.counters["anteil_umbenennen"] = zeiten.Umbenennen / (zeiten.Einfuegen + zeiten.Umbenennen);
    Berichten(state, Gesamt, fs::file_size(archiv));
}

// "Zurückspielen" beside the bare drop and insert of the same documents, in turns within one run.
void ZurueckspielenGegenBlankEinfuegen(benchmark::State& state) {
    auto* u = Umgebung::Holen();
    if (u == nullptr)
        return state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
    const auto archiv = ArchivUndBlankdateien(*u);
    for (auto _ : state)
        SideBySide::Round(
            state,
            [&] { benchmark::DoNotOptimize(Datensicherung::Zurueckspielen(*u->db, archiv, nullptr, {})); },
            [&] { BlankEinfuegen(*u); });
    Berichten(state, Gesamt, fs::file_size(archiv));
}

} // namespace

// Three rounds: each side of a round moves all 100,000 documents.
BENCHMARK(SichernGegenBlankLesen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(ZurueckspielenPruefen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ZurueckspielenGegenGleicheArbeit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(ZurueckspielenGegenBlankEinfuegen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK_MAIN();
