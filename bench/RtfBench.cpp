// RtfText::Umwandeln over generated prescription texts and over one large RTF with picture and binary
// data: microseconds per text and megabytes per second.
#include <Ordavin.Kern/Rtf/RtfText.h>
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Ordavin::Kern::Rtf::RtfText;

/// Like the prescriptions of Sorvenic: 10 to 40 lines, code page 1252 and Unicode escapes, a GBK font.
std::vector<std::string> Rezepttexte(int anzahl) {
    std::mt19937 zufall(57);
    std::vector<std::string> texte;
    texte.reserve(static_cast<std::size_t>(anzahl));
    for (int i = 0; i < anzahl; ++i) {
        std::string rtf =
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}}"
            "{\\*\\generator Sorvenic;}\\pard\\plain\\f0\\fs20 ";
        const auto zeilen = 10 + zufall() % 31;
        for (unsigned z = 0; z < zeilen; ++z)
            rtf += "Angelicae sinensis radix (D\\u257?nggu\\u299?) " + std::to_string(3 + zufall() % 12) +
                   " g sp\\'e4ter zugeben \\f1\\'b5\\'b1\\'b9\\'e9\\f0\\par ";
        rtf += "}";
        texte.push_back(std::move(rtf));
    }
    return texte;
}

/// About 2 MB: text paragraphs, a hex picture and raw \bin data.
std::string GrossesRtf() {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 ";
    std::mt19937 zufall(58);
    while (rtf.size() < 2'000'000) {
        rtf += "Paeoniae radix alba (B\\'e1ish\\'e1o) 12 g\\par ";
        rtf += "{\\pict\\pngblip ";
        for (int i = 0; i < 2000; ++i)
            rtf += "0123456789abcdef"[zufall() % 16];
        rtf += "}";
        rtf += "\\bin512 ";
        for (int i = 0; i < 512; ++i)
            rtf += static_cast<char>('A' + zufall() % 26);
        rtf += "\\par ";
    }
    rtf += "}";
    return rtf;
}

void Rezepte(benchmark::State& state) {
    const auto texte = Rezepttexte(10'000);
    std::size_t bytes = 0;
    for (const auto& t : texte)
        bytes += t.size();
    for (auto _ : state)
        for (const auto& t : texte)
            benchmark::DoNotOptimize(RtfText::Umwandeln(t));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texte.size()));
}
BENCHMARK(Rezepte)->Unit(benchmark::kMillisecond);

void GrossesDokument(benchmark::State& state) {
    const auto rtf = GrossesRtf();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfText::Umwandeln(rtf));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(GrossesDokument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
