// The prescriptions page's view model at work, without a window, against the MongoDB-protocol test server
// (ORDAVIN_TEST_MONGO_URI as scripts/servers/secantusdb prints it):
// - the patient list of a practice with 10,000 prescriptions of 3,000 patients: the first visit
//   (practitioners, the patient query, 500 rows) and a load for one typed search word, each warm, and
//   the store's patient query alone for the server's share;
// - a patient with 200 prescriptions chosen: from the choice to the prescription list filled and the
//   first preview (A5, 110 dpi) shown.
// Each case reports p50 and p95 in milliseconds as counters, which scripts/bench prints as rows of
// their own instead of Google Benchmark's mean.
#include "OhneFenster.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/ViewModels/RezepteSeiteViewModel.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Bench;
using namespace Ordavin;
using namespace std::chrono;
using Kern::Modell::Position;
using Kern::Modell::Rezept;
using Velmora::Core::TimeOfDay;
using ViewModels::RezepteSeiteViewModel;

constexpr int Rezepte = 10'000;
constexpr int Patienten = 3'000;

Kern::Modell::PatientDaten Patient(int i) {
    static const char* const nachnamen[] = {"Müller",  "Schmidt",  "Schneider", "Fischer", "Weber",
                                            "Meyer",   "Wagner",   "Becker",    "Schulz",  "Hoffmann",
                                            "Schäfer", "Koch",     "Bauer",     "Richter", "Klein",
                                            "Wolf",    "Schröder", "Neumann",   "Schwarz", "Zimmermann"};
    static const char* const vornamen[] = {"Anna",  "Erika", "Jonas", "Lea",    "Paul", "Marie",
                                           "Felix", "Emma",  "Lukas", "Sophie", "Ben",  "Mia"};
    Kern::Modell::PatientDaten p;
    p.Nachname = std::string(nachnamen[i % 20]) + (i >= 20 ? "-" + std::to_string(i / 20) : "");
    p.Vorname = vornamen[i % 12];
    p.Geburtsdatum = year_month_day(sys_days(1950y / January / 1d) + days(i * 7 % 25'000));
    p.Nummer = std::to_string(10'000 + i);
    return p;
}

Rezept Verordnung(const Kern::Modell::PatientDaten& patient, int nummer, int arzneien) {
    Rezept r;
    r.Patient = patient;
    r.Datum = year_month_day(sys_days(2015y / January / 1d) + days(nummer % 3650));
    r.Uhrzeit = TimeOfDay(8 + nummer % 10, nummer % 60, 0);
    r.BehandlerName = "Dr. Li";
    for (int i = 0; i < arzneien; ++i) {
        Position p;
        p.Name = "Kraut " + std::to_string(i);
        p.Menge = Velmora::Core::Dezimal::Parse("6");
        p.Einheit = "g";
        r.Positionen.push_back(std::move(p));
    }
    return r;
}

/// A practice database on the test server, filled once per run, and the work environment over it.
struct Praxis {
    std::string name;
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    fs::path ordner;
    std::shared_ptr<Arbeitsumgebung> umgebung;
    StilleDialoge dialoge;

    Praxis(const char* uri, const std::string& art,
           const std::function<void(Kern::Datenbank::Datenbank&)>& fuellen)
        : name("ordavin_" + art + "_bench_" + std::to_string(::getpid())),
          db(std::make_shared<Kern::Datenbank::Datenbank>(Kern::Datenbank::Datenbank::Client(uri), name)),
          ordner(fs::temp_directory_path() / name) {
        fs::create_directories(ordner);
        db->Einrichten({});
        fuellen(*db);
        umgebung = std::make_shared<Arbeitsumgebung>(
            Kern::Einstellungen::ArbeitsplatzEinstellungen{}, std::make_shared<OffenerSchutz>(),
            []() -> std::shared_ptr<Kern::Bibliothek::IBibliothek> { return nullptr; }, db,
            ordner / "arbeitsplatz.json");
    }
    ~Praxis() {
        try {
            db->Verbindung().Befehl(name, Kern::Datenbank::BsonDokument::AusJson(R"({"dropDatabase": 1})"),
                                    {});
        } catch (...) {
        }
        umgebung->Dispose().wait();
        std::error_code egal;
        fs::remove_all(ordner, egal);
    }
};

std::unique_ptr<Praxis>& Gross() {
    static std::unique_ptr<Praxis> praxis;
    return praxis;
}

std::unique_ptr<Praxis>& EinPatient() {
    static std::unique_ptr<Praxis> praxis;
    return praxis;
}

Praxis* GrossePraxis(benchmark::State& state) {
    const char* uri = std::getenv("ORDAVIN_TEST_MONGO_URI");
    if (!uri) {
        state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
        return nullptr;
    }
    if (!Gross())
        Gross() = std::make_unique<Praxis>(uri, "rezepteseite", [](Kern::Datenbank::Datenbank& db) {
            for (int i = 0; i < 3; ++i) {
                Kern::Modell::Behandler b;
                b.Name = "Dr. Behandler " + std::to_string(i);
                db.Behandler().Speichern(b, {});
            }
            std::vector<Rezept> stapel;
            for (int i = 0; i < Rezepte; ++i) {
                stapel.push_back(Verordnung(Patient(i % Patienten), i, 4));
                if (stapel.size() == 1000) {
                    db.Rezepte().Uebernehmen(stapel, {});
                    stapel.clear();
                }
            }
        });
    return Gross().get();
}

void Messen(benchmark::State& state, const std::function<void()>& vorher,
            const std::function<QFuture<void>()>& start, const std::function<bool()>& fertig) {
    std::vector<double> zeiten;
    for (auto _ : state) {
        vorher();
        const auto beginn = steady_clock::now();
        auto lauf = start();
        if (!Warten([&] { return lauf.isFinished() && fertig(); })) {
            state.SkipWithError("die Seite wurde nicht fertig");
            break;
        }
        const double ms = duration<double, std::milli>(steady_clock::now() - beginn).count();
        zeiten.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    Perzentile(state, std::move(zeiten));
}

void ErsterBesuch(benchmark::State& state) {
    auto* praxis = GrossePraxis(state);
    if (!praxis)
        return;
    std::unique_ptr<RezepteSeiteViewModel> vm;
    const auto neu = [&] {
        vm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vm = std::make_unique<RezepteSeiteViewModel>(praxis->umgebung, praxis->dialoge);
    };
    // Warm: the connection pool open and the server's plan for the query made.
    neu();
    auto warm = vm->Aktivieren();
    Warten(warm);
    Messen(
        state, neu, [&] { return vm->Aktivieren(); },
        [&] { return vm->patienten()->anzahl() == RezepteSeiteViewModel::HoechstePatienten; });
    vm.reset();
}
BENCHMARK(ErsterBesuch)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

/// The store's patient query alone, without the page: the server's share of the first visit.
void PatientenAbfrage(benchmark::State& state) {
    auto* praxis = GrossePraxis(state);
    if (!praxis)
        return;
    (void)praxis->db->Rezepte().Patienten(std::nullopt, RezepteSeiteViewModel::HoechstePatienten, {});
    Messen(
        state, [] {},
        [&] {
            (void)praxis->db->Rezepte().Patienten(std::nullopt, RezepteSeiteViewModel::HoechstePatienten, {});
            return QtFuture::makeReadyFuture();
        },
        [] { return true; });
}
BENCHMARK(PatientenAbfrage)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void Suchwort(benchmark::State& state) {
    auto* praxis = GrossePraxis(state);
    if (!praxis)
        return;
    RezepteSeiteViewModel vm(praxis->umgebung, praxis->dialoge);
    auto erst = vm.Aktivieren();
    Warten(erst);
    const QString woerter[] = {QStringLiteral("schm"), QStringLiteral("anna"), QStringLiteral("wagner-1"),
                               QStringLiteral("1234")};
    std::size_t i = 0;
    // The 200 ms wait after the last keystroke is the user's; the clock runs from the query's start.
    Messen(
        state, [&] { vm.setSuchtext(woerter[i++ % std::size(woerter)]); },
        [&] { return vm.PatientenLaden(); }, [&] { return !vm.laedtPatienten(); });
}
BENCHMARK(Suchwort)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

void RezepteUndVorschau(benchmark::State& state) {
    const char* uri = std::getenv("ORDAVIN_TEST_MONGO_URI");
    if (!uri)
        return state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
    if (!EinPatient())
        EinPatient() =
            std::make_unique<Praxis>(uri, "rezepteseite_patient", [](Kern::Datenbank::Datenbank& db) {
                std::vector<Rezept> stapel;
                for (int i = 0; i < 200; ++i)
                    stapel.push_back(Verordnung(Patient(7), i, 12));
                db.Rezepte().Uebernehmen(stapel, {});
            });
    auto& praxis = *EinPatient();
    RezepteSeiteViewModel vm(praxis.umgebung, praxis.dialoge);
    auto erst = vm.Aktivieren();
    // The only patient is chosen: that first round warms the server and the fonts.
    Warten([&] { return erst.isFinished() && vm.seiten()->anzahl() > 0 && !vm.laedtVorschau(); });
    auto* zeile = vm.patienten()->at(0);
    Messen(
        state, [&] { vm.setAusgewaehlterPatient(nullptr); },
        [&] {
            vm.setAusgewaehlterPatient(zeile);
            return QtFuture::makeReadyFuture();
        },
        [&] { return vm.rezepte()->anzahl() == 200 && vm.seiten()->anzahl() > 0 && !vm.laedtVorschau(); });
}
BENCHMARK(RezepteUndVorschau)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The preview renders text, which needs the fonts of a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Gross().reset();
    EinPatient().reset();
    return 0;
}
