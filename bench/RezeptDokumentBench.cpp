// What a prescription document costs: the first font set-up of a process, the PDF of a 40-position
// prescription, page images at the designer's, the previews' and print resolution, and a preview and a
// PDF composed at the same time on two threads. Run by hand:
//   build-rel/bench/ordavin_rezeptdokument_bench
// Goals: PDF (warm) below 100 ms, a 110-dpi preview page below 50 ms.
#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <QGuiApplication>
#include <Velmora.Core/Dezimal.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

using namespace Ordavin::Kern;

Modell::Rezept Rezept40() {
    Modell::Rezept r;
    Modell::PatientDaten p;
    p.Vorname = "Anna";
    p.Nachname = "Berger";
    p.Strasse = "Lindenweg 3";
    p.Postleitzahl = "10115";
    p.Ort = "Berlin";
    p.Telefon = "030 1234";
    r.Patient = p;
    r.Datum = std::chrono::year{2026} / 12 / 8;
    r.BehandlerName = "Dr. Lena Wu";
    r.Rezepturen = {{1, "Si Wu Tang 四物汤"}, {2, "Xiao Yao San 逍遥散"}};
    for (int i = 0; i < 40; ++i) {
        Modell::Position pos;
        pos.Name = "Kraut " + std::to_string(i) + (i % 5 == 0 ? " 茯苓" : "");
        pos.Menge = Velmora::Core::Dezimal::Parse(std::to_string(3 + i % 9) + ".5");
        pos.Einheit = "g";
        if (i < 8)
            pos.AusRezeptur = 1;
        else if (i >= 20 && i < 26)
            pos.AusRezeptur = 2;
        if (i % 7 == 0)
            pos.Hinweis = "zuletzt zugeben";
        r.Positionen.push_back(pos);
    }
    r.AnzahlTagesdosen = 7;
    r.Zubereitungshinweis = "In 500 ml Wasser\n30 Minuten kochen";
    r.Einnahmehinweis = "Zweimal täglich eine Tasse";
    return r;
}

Druck::Druckvorlage Standardvorlage() {
    Druck::Druckvorlage v;
    v.Layout = Druck::Drucklayouts::Vorschlag("Standard");
    return v;
}

// The first call of a process pays for the font set-up; later calls return at once. One iteration only,
// since the set-up cannot be undone.
void BM_ErsteEinrichtung(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Druck::PdfEinrichtung::Einrichten();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ErsteEinrichtung)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void BM_Pdf40Positionen(benchmark::State& state) {
    const Druck::RezeptDokument dokument(Rezept40(), std::nullopt, Standardvorlage());
    const auto d = dokument.Dokument();
    benchmark::DoNotOptimize(d.Pdf()); // warm: fonts and glyph caches loaded
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Pdf());
}
BENCHMARK(BM_Pdf40Positionen)->Unit(benchmark::kMillisecond);

// All pages at the resolution; divide by the counter "Seiten" for the time of one page.
void BM_Seitenbilder(benchmark::State& state) {
    const Druck::RezeptDokument dokument(Rezept40(), std::nullopt, Standardvorlage());
    const auto d = dokument.Dokument();
    const double dpi = static_cast<double>(state.range(0));
    const std::size_t seiten = d.Bilder(dpi).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Bilder(dpi));
    state.counters["Seiten"] = static_cast<double>(seiten);
}
BENCHMARK(BM_Seitenbilder)->Arg(84)->Arg(110)->Arg(300)->Unit(benchmark::kMillisecond);

// The print dialog's preview and the filed PDF of the same document, composed at once.
void BM_VorschauUndPdfZugleich(benchmark::State& state) {
    const Druck::RezeptDokument dokument(Rezept40(), std::nullopt, Standardvorlage());
    const auto d = dokument.Dokument();
    benchmark::DoNotOptimize(d.Pdf());
    for (auto _ : state) {
        std::thread vorschau([&] { benchmark::DoNotOptimize(d.Bilder(110)); });
        benchmark::DoNotOptimize(d.Pdf());
        vorschau.join();
    }
}
BENCHMARK(BM_VorschauUndPdfZugleich)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Drawing needs the font database of a Gui application; run without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
