// Shelf files of the library client on generated shelves: writing a release with its index, opening it
// with the reader as the library does (meta records, article heads, books), and a name query.
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <RegalGenerator.h>
#include <Velmora.Search/SearchBuilder.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalReader;

std::filesystem::path Folder() {
    static const auto folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("ordavin-regal-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

/// A shelf of the fixed core and `extra` generated herbs, written once per size.
std::string Shelf(int extra) {
    const auto path = (Folder() / ("regal-" + std::to_string(extra) + ".regal")).string();
    if (!std::filesystem::exists(path))
        TestRegale::Schreiben(TestRegale::Erzeugen({.ZusatzArtikel = extra}), path);
    return path;
}

void BM_WriteShelf(benchmark::State& state) {
    const auto content = TestRegale::Erzeugen({.ZusatzArtikel = static_cast<int>(state.range(0))});
    const auto path = (Folder() / "schreiben.regal").string();
    for (auto _ : state) {
        std::filesystem::remove(path);
        TestRegale::Schreiben(content, path);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(content.Artikel.size()));
}
BENCHMARK(BM_WriteShelf)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OpenShelf(benchmark::State& state) {
    const auto path = Shelf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto reader = RegalReader::Oeffnen(path);
        benchmark::DoNotOptimize(reader->ArtikelKoepfe());
        benchmark::DoNotOptimize(reader->Buecher());
    }
}
BENCHMARK(BM_OpenShelf)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_NameQuery(benchmark::State& state) {
    const auto reader = RegalReader::Oeffnen(Shelf(static_cast<int>(state.range(0))));
    const auto engine = reader->Suche();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->Find().InField("names").Match("ren shen").Take(20).Run());
    engine->Dispose();
}
BENCHMARK(BM_NameQuery)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}
