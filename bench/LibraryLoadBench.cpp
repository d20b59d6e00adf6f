// Loading the library: opening 1 and 5 generated shelves of 10,000 articles each and merging them into
// one view, as the first start of the program does.
#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <RegalGenerator.h>
#include <Regalliste.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using KAVIRON::Wiki::Client::Core::Library::ShelfLibrary;
using KAVIRON::Wiki::Client::Core::Regale::IShelfSource;
using KAVIRON::Wiki::Client::Core::Regale::ShelfFile;

constexpr int ArticlesPerShelf = 10'000;

/// The folder of the generated shelves, removed when the benchmark ends.
struct Folder {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("ordavin-bibliothek-bench-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(Path); }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

/// Shelf number `index` (its own code and names), written on first use.
ShelfFile Shelf(int index) {
    static Folder folder;
    const std::string code = "regal-" + std::to_string(index);
    const auto path = (folder.Path / (code + "-1.regal")).string();
    if (!std::filesystem::exists(path)) {
        TestRegale::Optionen options;
        options.Code = code;
        options.ZusatzArtikel = ArticlesPerShelf;
        options.Seed = static_cast<unsigned>(index + 1);
        TestRegale::Schreiben(TestRegale::Erzeugen(options), path);
    }
    return {code, 1, path};
}

void BM_LoadLibrary(benchmark::State& state) {
    std::vector<ShelfFile> files;
    for (int i = 0; i < state.range(0); ++i)
        files.push_back(Shelf(i));
    const auto source = std::make_shared<TestRegale::Regalliste>(files);
    for (auto _ : state) {
        ShelfLibrary library(source);
        const auto snapshot = library.EnsureLoaded();
        if (snapshot->Shelves().size() != files.size())
            state.SkipWithError("a shelf did not load");
        benchmark::DoNotOptimize(snapshot->ArticleHeads().size());
        state.PauseTiming();
        library.Dispose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * ArticlesPerShelf);
}
BENCHMARK(BM_LoadLibrary)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
