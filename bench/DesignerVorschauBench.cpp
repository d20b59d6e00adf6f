// The layout designer's preview after one edit, with the wait for quiet left out: the layout from the
// editors (three scripts serialised), the template, the sample prescription rendered to PNG at 84 dpi on
// the thread pool, and at most two pages decoded on this thread. Three layouts: the proposal for a new
// one, one with an uploaded picture of about 1 MB in its header, and one that runs to three pages. Each
// repetition is one edit and its preview; the p95 row is the goal's figure.
// Run by hand:
//   build-rel/bench/ordavin_designer_vorschau_bench
// Goal: p95 below 150 ms warm, so that the preview follows typing within about 0.4 s.
#include "OhneFenster.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin/Dialoge/Dialoge.h>
#include <Ordavin/ViewModels/DrucklayoutViewModel.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <Velmora.Core/Dezimal.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Ordavin::ViewModels::DrucklayoutViewModel;
using Ordavin::ViewModels::Vorlagenbereich;

double P95(const std::vector<double>& werte) {
    auto sortiert = werte;
    std::sort(sortiert.begin(), sortiert.end());
    return sortiert[static_cast<std::size_t>(0.95 * static_cast<double>(sortiert.size() - 1) + 0.5)];
}

/// A PNG of noise, which does not pack: about 1 MB.
std::vector<std::uint8_t> GrossesBild() {
    QImage bild(580, 580, QImage::Format_RGB888);
    QRandomGenerator zufall(44);
    for (int y = 0; y < bild.height(); ++y) {
        auto* zeile = bild.scanLine(y);
        for (int x = 0; x < bild.width() * 3; ++x)
            zeile[x] = static_cast<uchar>(zufall.bounded(256));
    }
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return {png.begin(), png.end()};
}

/// A header whose bottom padding leaves room for little of the prescription on each page.
const char* const HoherKopf =
    R"({"Version":1,"Nodes":[{"Type":"column","Children":[{"Type":"item","Children":[{"Type":"row","Children":[)"
    R"({"Type":"relativeItem","Children":[{"Type":"column","Children":[{"Type":"item","Children":[)"
    R"({"Type":"paddingBottom","NumberValue":102,"Children":[]},)"
    R"({"Type":"text","TextValue":"Hohe Kopfzeile","Children":[]}]}]}]}]}]}]}]})";

enum class Fall { Vorschlag = 0, MitBild = 1, DreiSeiten = 2 };

Ordavin::Kern::Modell::Drucklayout Layout(Fall fall) {
    auto layout = Ordavin::Kern::Druck::Drucklayouts::Vorschlag("Rezept A5");
    if (fall == Fall::DreiSeiten) {
        layout.Kopf = HoherKopf;
        layout.Fuss.reset();
    }
    return layout;
}

void BM_EineAenderungBisZurVorschau(benchmark::State& state) {
    const auto fall = static_cast<Fall>(state.range(0));
    Ordavin::Dialoge::Dialoge dialoge(nullptr);
    DrucklayoutViewModel vm(nullptr, dialoge, Layout(fall));
    if (fall == Fall::MitBild) {
        const auto bytes = GrossesBild();
        vm.StrukturAufbauen();
        vm.InhaltHinzufuegen(DrucklayoutViewModel::Typ::Image);
        const auto inhalt = Velmora::PrintDesigner::Core::LayoutScriptBearbeitung::Inhalt(vm.Block());
        inhalt->ByteValue = bytes;
        inhalt->TextValue = "";
        state.counters["Bildbytes"] = static_cast<double>(bytes.size());
    }
    // Warm: fonts, glyph caches and the thread pool.
    Bench::Warten(vm.Vorschau());
    if (vm.hatVorschaufehler())
        throw std::runtime_error(vm.vorschaufehlerText().toStdString());
    const auto seiten = DrucklayoutViewModel::Seitenbilder(
        DrucklayoutViewModel::Beispielrezept(DrucklayoutViewModel::Musterbehandler({}),
                                             std::chrono::year{2026} / 12 / 17),
        DrucklayoutViewModel::Musterbehandler({}), Ordavin::Kern::Druck::Druckvorlage{vm.Aktuell(), {}, {}});
    int schritt = 0;
    for (auto _ : state) {
        // One edit, as typing into a margin field gives, then the preview the delay would start.
        vm.setRandOben(Velmora::Core::Dezimal::Parse(++schritt % 2 ? "11" : "10"));
        Bench::Warten(vm.Vorschau());
    }
    if (vm.hatVorschaufehler())
        throw std::runtime_error(vm.vorschaufehlerText().toStdString());
    state.counters["Seiten"] = static_cast<double>(seiten.size());
    state.counters["gezeigt"] = static_cast<double>(vm.seiten().size());
}
BENCHMARK(BM_EineAenderungBisZurVorschau)
    ->ArgName("Vorschlag0_Bild1_DreiSeiten2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("p95", P95)
    ->DisplayAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window opens.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Ordavin::Kern::Druck::PdfEinrichtung::Einrichten();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
