// The print dialog's preview step (template, prescription document, PNG pages at 110 dpi, decoded to
// pictures) for a one-page and a three-page prescription, beside the bare render of the same document
// to page pictures in the same run. Each repetition is one preview; the p95 row is the goal's figure.
// Run by hand:
//   build-rel/bench/ordavin_druckvorschau_bench
// Goal: p95 below 250 ms warm for one page.
#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <Ordavin/ViewModels/DruckViewModel.h>
#include <QGuiApplication>
#include <Velmora.Core/Dezimal.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace {

using namespace Ordavin::Kern;

Modell::Rezept Rezept(int positionen) {
    Modell::Rezept r;
    Modell::PatientDaten p;
    p.Vorname = "Anna";
    p.Nachname = "Berger";
    p.Ort = "Berlin";
    r.Patient = p;
    r.Datum = std::chrono::year{2026} / 12 / 8;
    r.BehandlerName = "Dr. Lena Wu";
    for (int i = 0; i < positionen; ++i) {
        Modell::Position pos;
        pos.Name = "Kraut " + std::to_string(i);
        pos.Menge = Velmora::Core::Dezimal::Parse(std::to_string(3 + i % 9) + ".5");
        pos.Einheit = "g";
        r.Positionen.push_back(pos);
    }
    r.Einnahmehinweis = "Zweimal täglich eine Tasse";
    return r;
}

Druck::Druckvorlage Vorlage() {
    Druck::Druckvorlage v;
    v.Layout = Druck::Drucklayouts::Vorschlag("Standard");
    return v;
}

/// Positions for that many pages of the standard layout.
int Positionen(int seiten) {
    return seiten == 1 ? 12 : 58;
}

double P95(const std::vector<double>& werte) {
    auto sortiert = werte;
    std::sort(sortiert.begin(), sortiert.end());
    return sortiert[static_cast<std::size_t>(0.95 * static_cast<double>(sortiert.size() - 1) + 0.5)];
}

/// One and three pages, one preview per repetition, so that the p95 row is that of single previews.
void Einzeln(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(3)->Iterations(1)->Repetitions(40)->ComputeStatistics("p95", P95)->ReportAggregatesOnly();
    b->Unit(benchmark::kMillisecond);
}

void BM_Vorschau(benchmark::State& state) {
    const auto rezept = Rezept(Positionen(static_cast<int>(state.range(0))));
    const auto vorlage = Vorlage();
    // Warm: fonts and glyph caches loaded.
    const auto seiten = Ordavin::ViewModels::DruckViewModel::Vorschaubilder(rezept, std::nullopt, vorlage);
    if (static_cast<int>(seiten.size()) != state.range(0))
        throw std::logic_error("unexpected page count " + std::to_string(seiten.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Ordavin::ViewModels::DruckViewModel::Vorschaubilder(rezept, std::nullopt, vorlage));
    state.counters["Seiten"] = static_cast<double>(seiten.size());
}
BENCHMARK(BM_Vorschau)->Apply(Einzeln);

// The same document rendered to pictures only: no PNG round trip.
void BM_BlossGerendert(benchmark::State& state) {
    const Druck::RezeptDokument dokument(Rezept(Positionen(static_cast<int>(state.range(0)))), std::nullopt,
                                         Vorlage());
    const auto d = dokument.Dokument();
    benchmark::DoNotOptimize(d.Bilder(Ordavin::ViewModels::DruckViewModel::VorschauDpi));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Bilder(Ordavin::ViewModels::DruckViewModel::VorschauDpi));
}
BENCHMARK(BM_BlossGerendert)->Apply(Einzeln);

} // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window opens.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Druck::PdfEinrichtung::Einrichten();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
