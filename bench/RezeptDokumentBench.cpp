// What a prescription document costs: the first font set-up of a process, the PDF of a 40-position
// prescription (alone, and beside QPdfWriter drawing the same text runs with the same fonts on pages of
// the same size), page images at the designer's, the previews' and print resolution, and a preview and
// a PDF composed at the same time on two threads. Run by hand:
//   build-rel/bench/ordavin_rezeptdokument_bench
// Goals: PDF (warm) below 40 ms and at most 1.5 times the bare QPdfWriter, a 110-dpi preview page below
// 50 ms.
#include "SideBySide.h"

#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <Velmora.Core/Dezimal.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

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

// What the pages of a laid-out document draw, as a bare program would draw it: text runs (text, font,
// colour and baseline point) and filled areas, in points.
struct Lauf {
    QPointF Punkt;
    QString Text;
    QFont Schrift;
    QColor Farbe;
};
struct Flaeche {
    QRectF Ort;
    QColor Farbe;
};
using Seite = std::vector<std::variant<Lauf, Flaeche>>;

// A paint device that keeps what is drawn on it instead of drawing it.
class Aufnahme : public QPaintEngine {
public:
    Aufnahme() : QPaintEngine(QPaintEngine::AllFeatures) {}
    Seite Zuege;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& zustand) override {
        if (zustand.state() & QPaintEngine::DirtyBrush)
            pinsel_ = zustand.brush();
        if (zustand.state() & QPaintEngine::DirtyPen)
            stift_ = zustand.pen();
        if (zustand.state() & QPaintEngine::DirtyTransform && !zustand.transform().isIdentity())
            throw std::logic_error("the pages draw with a transformation");
    }
    void drawRects(const QRectF* rechtecke, int anzahl) override {
        if (stift_.style() != Qt::NoPen)
            throw std::logic_error("the pages draw a border");
        for (int i = 0; i < anzahl; ++i)
            Zuege.emplace_back(Flaeche{rechtecke[i], pinsel_.color()});
    }
    void drawTextItem(const QPointF& punkt, const QTextItem& text) override {
        Zuege.emplace_back(Lauf{punkt, text.text(), text.font(), stift_.color()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {
        throw std::logic_error("the pages draw a picture");
    }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        throw std::logic_error("the pages draw a picture");
    }
    Type type() const override { return QPaintEngine::User; }

private:
    QBrush pinsel_;
    QPen stift_;
};

class Aufnahmegeraet : public QPaintDevice {
public:
    Aufnahmegeraet(double breiteMm, double hoeheMm) : breite_(breiteMm), hoehe_(hoeheMm) {}
    QPaintEngine* paintEngine() const override { return &aufnahme_; }
    Seite Zuege() const { return aufnahme_.Zuege; }

protected:
    int metric(PaintDeviceMetric was) const override {
        switch (was) {
        case PdmWidth:
            return static_cast<int>(breite_ * 72 / 25.4);
        case PdmHeight:
            return static_cast<int>(hoehe_ * 72 / 25.4);
        case PdmWidthMM:
            return static_cast<int>(breite_);
        case PdmHeightMM:
            return static_cast<int>(hoehe_);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    double breite_, hoehe_;
    mutable Aufnahme aufnahme_;
};

// The PDF that QPdfWriter makes of the same runs and areas on pages of the same size, with its title and
// creator: each run shaped and drawn by QPainter::drawText, each area filled, the fonts embedded.
QByteArray BlankesPdf(const std::vector<Seite>& seiten, double breiteMm, double hoeheMm) {
    QByteArray daten;
    QBuffer puffer(&daten);
    puffer.open(QIODevice::WriteOnly);
    QPdfWriter schreiber(&puffer);
    schreiber.setPageSize(
        QPageSize(QSizeF(breiteMm, hoeheMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    schreiber.setPageMargins(QMarginsF(0, 0, 0, 0));
    schreiber.setTitle(QStringLiteral("Rezept für Anna Berger"));
    schreiber.setCreator(QStringLiteral("Ordavin"));
    QPainter maler(&schreiber);
    // Device units, so that each font takes its point size at the writer's resolution.
    const double faktor = schreiber.resolution() / 72.0;
    for (std::size_t s = 0; s < seiten.size(); ++s) {
        if (s > 0)
            schreiber.newPage();
        for (const auto& zug : seiten[s]) {
            if (const auto* f = std::get_if<Flaeche>(&zug)) {
                maler.fillRect(QRectF(f->Ort.topLeft() * faktor, f->Ort.size() * faktor), f->Farbe);
            } else {
                const auto& lauf = std::get<Lauf>(zug);
                maler.setFont(lauf.Schrift);
                maler.setPen(lauf.Farbe);
                maler.drawText(lauf.Punkt * faktor, lauf.Text);
            }
        }
    }
    maler.end();
    return daten;
}

// The prescription's PDF beside the bare QPdfWriter drawing what its pages draw.
void BM_Pdf40PositionenGegenQPdfWriter(benchmark::State& state) {
    const Druck::RezeptDokument dokument(Rezept40(), std::nullopt, Standardvorlage());
    const auto d = dokument.Dokument();
    const auto satz = d.Setzen();
    std::vector<Seite> seiten;
    std::size_t laeufe = 0;
    for (int s = 1; s <= satz.Seitenzahl(); ++s) {
        Aufnahmegeraet geraet(satz.BreiteMm, satz.HoeheMm);
        QPainter maler(&geraet);
        satz.Zeichnen(maler, s);
        maler.end();
        seiten.push_back(geraet.Zuege());
        for (const auto& zug : seiten.back())
            laeufe += std::holds_alternative<Lauf>(zug) ? 1 : 0;
    }
    // Warm: fonts and glyph caches loaded on both sides.
    benchmark::DoNotOptimize(d.Pdf());
    benchmark::DoNotOptimize(BlankesPdf(seiten, satz.BreiteMm, satz.HoeheMm));
    for (auto _ : state)
        SideBySide::MedianRound(
            state, 11, [&] { benchmark::DoNotOptimize(d.Pdf()); },
            [&] { benchmark::DoNotOptimize(BlankesPdf(seiten, satz.BreiteMm, satz.HoeheMm)); });
    state.counters["Seiten"] = satz.Seitenzahl();
    state.counters["Laeufe"] = static_cast<double>(laeufe);
}
BENCHMARK(BM_Pdf40PositionenGegenQPdfWriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();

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
