// What every search keystroke and every shelf index build costs on the name side: preparing names
// (search keys, ranking forms, index forms) and ranking them against a typed query, over 10,000
// generated names of all five normalisations. Run by hand:
//   build-rel/bench/kaviron_names_bench
// items_per_second is names per second.
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchName.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchQuery.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchText.h>
#include <benchmark/benchmark.h>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

namespace Names = KAVIRON::Wiki::Contracts::Names;

// Corpus deals the names out over five kinds in turn, so this gives 2,000 of each. The item counts
// below use it as the corpus size.
constexpr std::size_t NameCount = 10000;

// A name together with the normalisation that the calls under test receive with it.
struct GeneratedName {
    std::string Text;
    std::string Normalization;
};

std::string Joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const auto& part : parts)
        text += part;
    return text;
}

// A fixed mix like a shelf's: Pinyin with and without tone marks, German and Latin names with umlauts
// and ß, point codes, characters and untouched names.
const std::vector<GeneratedName>& Corpus() {
    // Built once, on the first call, and then shared by all benchmarks. Callers get a reference
    // that stays valid until the program ends.
    static const std::vector<GeneratedName> corpus = [] {
        const char* syllables[] = {"Dāng", "guī",  "Shēn", "rén",   "Huáng", "qí",  "Lǜ",
                                   "dòu",  "Bái",  "zhú",  "Chuān", "xiōng", "Gān", "cǎo",
                                   "Fú",   "líng", "Dà",   "zǎo",   "Jú",    "huā"};
        const char* words[] = {"Süßholz", "Wurzel", "Ginseng",   "Rinde",    "Blüte",   "Öl",
                               "Straße",  "Radix",  "Angelicae", "sinensis", "Fructus", "Äpfel",
                               "Kräuter", "Tee",    "Samen",     "Müsli"};
        const char* characters[] = {"当", "归", "人", "参", "黄", "芪", "白", "术", "甘", "草"};
        const char* meridians[] = {"LU", "Di", "Ma", "MP", "He", "Dü", "Bl", "Ni", "KS", "3E", "Gb", "Le"};
        // The fixed seed gives the same names in every run, so that figures from different runs
        // can be compared. Any added or removed draw changes all names after it.
        std::mt19937 random(20240607);
        // Takes the list by reference because std::size needs the array itself, not a pointer to
        // it. The plain remainder is used since the standard fixes the output of mt19937, but not
        // that of its distributions.
        const auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
        std::vector<GeneratedName> names;
        for (std::size_t i = 0; i < NameCount; ++i) {
            switch (i % 5) {
            case 0:
                // The braces matter: a braced list is evaluated from left to right, so the draws
                // happen in a fixed order. As ordinary function arguments their order would be up
                // to the compiler. The space appears in about half the names, as in "Dāngguī Shēn"
                // beside "DāngguīShēn".
                names.push_back(
                    {Joined({pick(syllables), pick(syllables), random() % 2 ? " " : "", pick(syllables)}),
                     "pinyin"});
                break;
            case 1:
                names.push_back({Joined({pick(words), "-", pick(words), " ", pick(words)}), "text"});
                break;
            case 2:
                // Numbers run from 1 to 67. With 12 prefixes that makes 804 possible codes for
                // 2,000 names, so codes repeat in the corpus.
                names.push_back({Joined({pick(meridians), " ", std::to_string(random() % 67 + 1)}), "code"});
                break;
            case 3:
                // Three draws from ten characters allow 1,000 different names, so these repeat as
                // well.
                names.push_back({Joined({pick(characters), pick(characters), pick(characters)}), "hanzi"});
                break;
            default:
                names.push_back({Joined({pick(words), " ", pick(words)}), "none"});
                break;
            }
        }
        return names;
    }();
    return corpus;
}

const std::vector<Names::WikiSearchName>& Prepared() {
    // Prepares each name once, in corpus order, so that NameQuery can measure ranking without this
    // work.
    static const std::vector<Names::WikiSearchName> prepared = [] {
        std::vector<Names::WikiSearchName> names;
        for (const auto& name : Corpus())
            names.push_back(Names::WikiSearchName::Of(name.Text, name.Normalization));
        return names;
    }();
    return prepared;
}

void SearchKeys(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& name : Corpus())
            benchmark::DoNotOptimize(Names::WikiSearchText::Key(name.Text, name.Normalization));
    // The product is unsigned because NameCount is, hence the cast to the signed type that the
    // counter takes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * NameCount));
}

// Times the same call with which Prepared fills its list, here with the results thrown away.
void RankingForms(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& name : Corpus())
            benchmark::DoNotOptimize(Names::WikiSearchName::Of(name.Text, name.Normalization));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * NameCount));
}

void IndexForms(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& name : Corpus())
            benchmark::DoNotOptimize(Names::WikiSearchText::IndexForms(name.Text, name.Normalization));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * NameCount));
}

// One keystroke: the typed text parsed once, then ranked against every prepared name.
void NameQuery(benchmark::State& state, const char* typed) {
    // Fetched before the loop, so that preparing the names is not counted as part of a keystroke.
    const auto& names = Prepared();
    std::int64_t matches = 0;
    for (auto _ : state) {
        const auto query = Names::WikiSearchQuery::Parse(typed);
        // A negative rank means no match. Every name is ranked, with no early end after enough
        // hits.
        for (const auto& name : names)
            matches += query.Rank(&name) >= 0 ? 1 : 0;
    }
    // Uses the sum, so that the ranking cannot be optimised away. It runs over all iterations and
    // is therefore not the number of hits of one query.
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * NameCount));
}

// Parses the typed text and writes it out again as a query text. No names are involved, so no item
// rate is set and only the time is reported.
void IndexQueryText(benchmark::State& state, const char* typed) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Names::WikiSearchIndexQuery::Parse(typed).ToString());
}

} // namespace

BENCHMARK(SearchKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(RankingForms)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexForms)->Unit(benchmark::kMillisecond);
// The second argument only labels the row, as in "NameQuery/pinyin_syllables"; the third is the
// typed text. It has no tone marks, while the corpus holds "Dāng" and "guī".
BENCHMARK_CAPTURE(NameQuery, pinyin_syllables, "dang gui")->Unit(benchmark::kMillisecond);
// Typed with "ue" and "ss", where the corpus has "Süßholz".
BENCHMARK_CAPTURE(NameQuery, german_word, "Suessholz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NameQuery, point_code, "LU 7")->Unit(benchmark::kMillisecond);
// Mixes a German word, syllables and a point code in one query. The unit is microseconds, as a
// single short text is handled per iteration instead of 10,000 names.
BENCHMARK_CAPTURE(IndexQueryText, mixed, "Strasse dang gui lv LU 7")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
