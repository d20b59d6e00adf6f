// The prescription editor's search box: names only, 12 hits, over 1 and 3 generated shelves of 10,000
// articles each, warm (the same search object again) and cold (a freshly loaded library), next to the
// bare FTS5 query "MATCH … ORDER BY bm25 LIMIT 12" on the same files in the same run (warm: on open
// connections; cold: connections opened and statements prepared for the query). Both library rows
// search with the shelves' prefix tables and the subjects' names ready, as a running program does once
// its background has read, made or prepared them. Prints p50 and p95 in milliseconds per kind of query, and
// the ratio of the p95 in wall time and in processor time of the whole process (the search's queries run on
// the pool; the machine may be shared). Two more rows show what the prefix table of one shelf costs: making
// it from the shelf's index, and reading it back from its file; their names carry the table's size. Two
// moments of the 2-letter prefix over 3 shelves have rows of their own, next to the bare query on the same
// files: "just installed" (an update installs a new release of a shelf through the shelf store, and the
// prefixes are searched the moment the library shows it) and "without table" (a start that finds the
// shelves without their prefix tables, searched before the background has made them).
//
// scripts/bench calls every benchmark with Google Benchmark's flags; this one takes --benchmark_filter
// (a regular expression over its case names) and --benchmark_out (a file in Google Benchmark's JSON form
// with one row per case and percentile: ours, baseline and their ratio, in seconds, and the same in
// processor time for the warm rows) and ignores the others. ORDAVIN_BENCH_ARTIKEL_JE_REGAL sets another
// number of articles per shelf (e.g. 100000 for the large library); the case names then carry it.
#include <EditorSuche.h>
#include <KAVIRON.Wiki.Client.Core/Library/LibraryShelf.h>
#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <KAVIRON.Wiki.Client.Core/Options/ShelfClientOptions.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchPrefixTable.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiShelfSearch.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <RegalGenerator.h>
#include <Regalliste.h>
#include <Velmora.Core/JsonWriter.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using KAVIRON::Wiki::Client::Core::Library::ShelfLibrary;
using KAVIRON::Wiki::Client::Core::Regale::IShelfSource;
using KAVIRON::Wiki::Client::Core::Regale::ShelfFile;
using KAVIRON::Wiki::Client::Core::Regale::ShelfStore;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchPrefixTable;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest;
using KAVIRON::Wiki::Client::Core::Search::WikiShelfSearch;
using KAVIRON::Wiki::Contracts::Names::WikiSearchIndexQuery;

constexpr int DefaultArticlesPerShelf = 10'000;
constexpr int WarmRounds = 30;
constexpr int ColdRounds = 5;

struct Folder {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("ordavin-suche-bench-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(Path); }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Wall and processor time of one call, in milliseconds.
struct Timing {
    std::vector<double> Wall;
    std::vector<double> Processor;

    void Measure(const std::function<void()>& work) {
        const double processor = ProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        Wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        Processor.push_back((ProcessSeconds() - processor) * 1e3);
    }
};

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

/// The bare query on one file: its FTS5 table, MATCH, bm25 order, 12 rows.
class BareShelf {
public:
    explicit BareShelf(const std::string& path) {
        // Read-only like the engine's connections; the statement is prepared here, once.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("open");
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE sql LIKE '%USING fts5%'", -1, &find,
                           nullptr);
        if (sqlite3_step(find) != SQLITE_ROW)
            throw std::runtime_error("no fts5 table");
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(find, 0));
        sqlite3_finalize(find);
        const auto sql = "SELECT rowid FROM \"" + table + "\" WHERE \"" + table +
                         "\" MATCH ?1 ORDER BY bm25(\"" + table + "\") LIMIT 12";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &query_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~BareShelf() {
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }
    BareShelf(const BareShelf&) = delete;
    BareShelf& operator=(const BareShelf&) = delete;

    int Run(const std::string& match) {
        sqlite3_reset(query_);
        sqlite3_bind_text(query_, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(query_) == SQLITE_ROW)
            ++rows;
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

/// The flags of Google Benchmark that scripts/bench passes.
struct Flags {
    std::optional<std::string> Filter;
    std::optional<std::string> Out;

    static Flags Parse(int argc, char** argv) {
        Flags flags;
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            const auto value = [&](std::string_view name) -> std::optional<std::string> {
                if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=')
                    return std::nullopt;
                return std::string(arg.substr(name.size() + 1));
            };
            if (auto filter = value("--benchmark_filter"))
                flags.Filter = std::move(filter);
            else if (auto out = value("--benchmark_out"))
                flags.Out = std::move(out);
        }
        return flags;
    }
};

/// Google Benchmark's filter: an extended regular expression that must occur in the case name.
class CaseFilter {
public:
    explicit CaseFilter(const std::optional<std::string>& pattern) {
        if (!pattern || pattern->empty())
            return;
        if (regcomp(&regex_, pattern->c_str(), REG_EXTENDED | REG_NOSUB) != 0)
            throw std::invalid_argument("--benchmark_filter: no regular expression: " + *pattern);
        compiled_ = true;
    }
    ~CaseFilter() {
        if (compiled_)
            regfree(&regex_);
    }
    CaseFilter(const CaseFilter&) = delete;
    CaseFilter& operator=(const CaseFilter&) = delete;

    bool Matches(const std::string& name) const {
        return !compiled_ || regexec(&regex_, name.c_str(), 0, nullptr, 0) == 0;
    }

private:
    regex_t regex_{};
    bool compiled_ = false;
};

/// One row of the table that scripts/bench prints: a percentile of ours against the same of the baseline.
struct Row {
    std::string Name;
    double Ours = 0;
    /// None for a row of our own time only.
    std::optional<double> Baseline = 0;
    std::optional<double> OursProcessor;
    std::optional<double> BaselineProcessor;
};

void WriteRows(const std::string& path, const std::vector<Row>& rows) {
    Velmora::Core::JsonWriter json;
    json.BeginObject().Name("context").BeginObject().Name("executable").String("kaviron_shelf_search_bench");
    json.EndObject().Name("benchmarks").BeginArray();
    for (const auto& row : rows) {
        json.BeginObject()
            .Name("name")
            .String(row.Name)
            .Name("run_name")
            .String(row.Name)
            .Name("run_type")
            .String("iteration")
            .Name("repetitions")
            .Int(1)
            .Name("repetition_index")
            .Int(0)
            .Name("iterations")
            .Int(1)
            .Name("real_time")
            .Double(row.Ours)
            .Name("cpu_time")
            .Double(row.OursProcessor.value_or(row.Ours))
            .Name("time_unit")
            .String("ms");
        if (row.Baseline)
            json.Name("ours")
                .Double(row.Ours / 1e3)
                .Name("baseline")
                .Double(*row.Baseline / 1e3)
                .Name("ratio")
                .Double(row.Ours / *row.Baseline);
        if (row.Baseline && row.OursProcessor && row.BaselineProcessor)
            json.Name("ours_cpu")
                .Double(*row.OursProcessor / 1e3)
                .Name("baseline_cpu")
                .Double(*row.BaselineProcessor / 1e3)
                .Name("ratio_cpu")
                .Double(*row.OursProcessor / *row.BaselineProcessor);
        json.EndObject();
    }
    json.EndArray().EndObject();
    std::ofstream(path) << json.Text();
}

WikiSearchRequest EditorRequest(const std::string& query) {
    WikiSearchRequest request;
    request.Query = query;
    TestRegale::WieDerEditor(request);
    return request;
}

} // namespace

int main(int argc, char** argv) {
    const auto flags = Flags::Parse(argc, argv);
    const CaseFilter filter(flags.Filter);
    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
        {"2-letter prefix", {"ra", "gi", "lu", "ko", "ta"}},
        {"full name", {"", "Ren Shen", "Dang Gui", "Huang Qi", "Gan Cao"}},
        {"Pinyin pair", {"ren shen", "dang gui", "huang qi", "bai zhu", "gan cao"}},
        {"one CJK character", {"人", "草", "归", "芪", "术"}},
        {"umlauts", {"süßholz", "tragantwurzel", "mitte-stärkende", "ginsengwürzel", "östlich"}},
        // Latin names share their first words ("Radix …", "Herba …"): every generated one holds "Radix".
        {"shared first word + prefix", {"radix gi", "radix gin", "radix ko", "radix ta", "radix phel"}},
    };
    const std::vector<std::string> percentiles = {"warm p50", "warm p95", "cold p50", "cold p95"};
    int articlesPerShelf = DefaultArticlesPerShelf;
    if (const char* size = std::getenv("ORDAVIN_BENCH_ARTIKEL_JE_REGAL")) {
        articlesPerShelf = std::atoi(size);
        if (articlesPerShelf <= 0) {
            std::cerr << "ORDAVIN_BENCH_ARTIKEL_JE_REGAL must be a number of articles above 0\n";
            return 2;
        }
    }
    const std::string prefix = articlesPerShelf == DefaultArticlesPerShelf
                                   ? "ShelfSearch/"
                                   : "ShelfSearch " + std::to_string(articlesPerShelf) + "/";
    const auto caseName = [&prefix](int shelves, const std::string& kind, const std::string& percentile) {
        return prefix + std::to_string(shelves) + (shelves == 1 ? " shelf/" : " shelves/") + kind + "/" +
               percentile;
    };
    const auto wanted = [&](int shelves, const std::string& kind) {
        return std::ranges::any_of(percentiles,
                                   [&](const auto& p) { return filter.Matches(caseName(shelves, kind, p)); });
    };
    // Only the shelves that the chosen cases search are made.
    int shelvesNeeded = 0;
    for (const int shelves : {1, 3})
        for (const auto& kind : kinds)
            if (wanted(shelves, kind.first))
                shelvesNeeded = shelves;
    // The two moments of a shelf without its prefix table, over 3 shelves: just after an update installed
    // it, and at a start that finds it without its table.
    const std::string installedKind = "2-letter prefix just installed";
    const std::string withoutTableKind = "2-letter prefix without table";
    const auto wantedMoment = [&](const std::string& kind) {
        return filter.Matches(caseName(3, kind, "p50")) || filter.Matches(caseName(3, kind, "p95"));
    };
    if (wantedMoment(installedKind) || wantedMoment(withoutTableKind))
        shelvesNeeded = 3;
    if (shelvesNeeded == 0 && filter.Matches(prefix + "prefix table/make"))
        shelvesNeeded = 1;
    if (shelvesNeeded == 0)
        return 0;

    Folder folder;
    std::vector<ShelfFile> files;
    std::string fullName;
    for (int index = 0; index < shelvesNeeded; ++index) {
        const std::string code = "regal-" + std::to_string(index);
        const auto path = (folder.Path / (code + "-1.regal")).string();
        TestRegale::Optionen options;
        options.Code = code;
        options.ZusatzArtikel = articlesPerShelf;
        options.Seed = static_cast<unsigned>(index + 1);
        const auto content = TestRegale::Erzeugen(options);
        if (fullName.empty())
            fullName = content.Artikel.back().Title.value_or("");
        TestRegale::Schreiben(content, path);
        files.push_back({code, 1, path});
    }
    auto named = kinds;
    named[1].second[0] = fullName;

    std::vector<Row> rows;
    // What the prefix table of one shelf costs: made from the shelf's index (each round anew, the file
    // beside the shelf removed first), and read back from that file by a freshly loaded library.
    const std::string buildCase = prefix + "prefix table/";
    if (filter.Matches(buildCase + "make") || filter.Matches(buildCase + "read")) {
        const std::vector<ShelfFile> one(files.begin(), files.begin() + 1);
        Timing make, read;
        std::size_t bytes = 0;
        for (int round = 0; round < ColdRounds; ++round) {
            std::filesystem::remove(WikiSearchPrefixTable::FileOf(one.front().Path));
            auto library = std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(one));
            const auto shelf = library->EnsureLoaded()->Shelves().front();
            make.Measure([&] { bytes = shelf->WaitForPrefixes()->Bytes(); });
            auto again = std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(one));
            const auto reopened = again->EnsureLoaded()->Shelves().front();
            read.Measure([&] { reopened->WaitForPrefixes(); });
        }
        char size[64];
        std::snprintf(size, sizeof size, "%.2f MB", static_cast<double>(bytes) / 1e6);
        std::printf("prefix table of 1 shelf: %s, made in %.0f ms (p50), read in %.1f ms (p50)\n", size,
                    Percentile(make.Wall, 0.5), Percentile(read.Wall, 0.5));
        rows.push_back({buildCase + "make (1 shelf, " + size + ")", Percentile(make.Wall, 0.5), std::nullopt,
                        Percentile(make.Processor, 0.5), std::nullopt});
        rows.push_back({buildCase + "read (1 shelf, " + size + ")", Percentile(read.Wall, 0.5), std::nullopt,
                        Percentile(read.Processor, 0.5), std::nullopt});
    }
    // Every library below searches with its shelves' prefix tables and its subjects' names ready, as a
    // running program does once its background has read, made or prepared them.
    const auto ready = [](ShelfLibrary& library) {
        const auto snapshot = library.EnsureLoaded();
        for (const auto& shelf : snapshot->Shelves())
            shelf->WaitForPrefixes();
        snapshot->PrepareNames();
    };
    std::printf("%-8s %-26s %9s %9s %9s %9s %7s %9s %9s %9s %9s %7s %7s\n", "shelves", "query", "warm p50",
                "warm p95", "bare p50", "bare p95", "ratio", "cold p50", "cold p95", "bcold50", "bcold95",
                "ratio", "cpu r.");
    for (const int shelfCount : {1, 3}) {
        if (shelfCount > shelvesNeeded)
            break;
        const std::vector<ShelfFile> used(files.begin(), files.begin() + shelfCount);
        auto library = std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(used));
        ready(*library);
        WikiShelfSearch search(library);
        std::vector<std::unique_ptr<BareShelf>> bare;
        for (const auto& file : used)
            bare.push_back(std::make_unique<BareShelf>(file.Path));

        for (const auto& [kind, queries] : named) {
            if (!wanted(shelfCount, kind))
                continue;
            Timing warm, cold, baseline, baselineCold;
            for (const auto& query : queries) {
                const auto request = EditorRequest(query);
                const auto match = WikiSearchIndexQuery::Parse(query).ToString();
                search.Search(request);
                for (auto& shelf : bare)
                    shelf->Run(match);
                // The two sides take turns, so that a busy moment of the machine slows both alike.
                for (int round = 0; round < WarmRounds; ++round) {
                    const auto ours = [&] { warm.Measure([&] { search.Search(request); }); };
                    const auto theirs = [&] {
                        baseline.Measure([&] {
                            for (auto& shelf : bare)
                                shelf->Run(match);
                        });
                    };
                    if (round % 2 == 0) {
                        ours();
                        theirs();
                    } else {
                        theirs();
                        ours();
                    }
                }
                for (int round = 0; round < ColdRounds; ++round) {
                    auto fresh =
                        std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(used));
                    ready(*fresh);
                    WikiShelfSearch freshSearch(fresh);
                    cold.Measure([&] { freshSearch.Search(request); });
                    baselineCold.Measure([&] {
                        for (const auto& file : used)
                            BareShelf(file.Path).Run(match);
                    });
                }
            }
            const auto at = [](const std::vector<double>& values, double share) {
                return Percentile(values, share);
            };
            const double warm50 = at(warm.Wall, 0.5), warm95 = at(warm.Wall, 0.95);
            const double bare50 = at(baseline.Wall, 0.5), bare95 = at(baseline.Wall, 0.95);
            const double cold50 = at(cold.Wall, 0.5), cold95 = at(cold.Wall, 0.95);
            const double bareCold50 = at(baselineCold.Wall, 0.5), bareCold95 = at(baselineCold.Wall, 0.95);
            std::printf("%-8d %-26s %9.2f %9.2f %9.2f %9.2f %7.2f %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n",
                        shelfCount, kind.c_str(), warm50, warm95, bare50, bare95, warm95 / bare95, cold50,
                        cold95, bareCold50, bareCold95, cold95 / bareCold95,
                        at(warm.Processor, 0.95) / at(baseline.Processor, 0.95));
            std::fflush(stdout);
            rows.push_back({caseName(shelfCount, kind, "warm p50"), warm50, bare50, at(warm.Processor, 0.5),
                            at(baseline.Processor, 0.5)});
            rows.push_back({caseName(shelfCount, kind, "warm p95"), warm95, bare95, at(warm.Processor, 0.95),
                            at(baseline.Processor, 0.95)});
            rows.push_back(
                {caseName(shelfCount, kind, "cold p50"), cold50, bareCold50, std::nullopt, std::nullopt});
            rows.push_back(
                {caseName(shelfCount, kind, "cold p95"), cold95, bareCold95, std::nullopt, std::nullopt});
        }
    }
    const auto twoLetters =
        std::ranges::find_if(kinds, [](const auto& kind) { return kind.first == "2-letter prefix"; })->second;
    const auto momentRows = [&](const std::string& kind, const Timing& ours, const Timing& bare) {
        const auto at = [](const std::vector<double>& values, double share) {
            return Percentile(values, share);
        };
        std::printf(
            "%-8d %-32s p50 %9.2f p95 %9.2f   bare p50 %9.2f p95 %9.2f   ratio p95 %7.2f  (%zu searches)\n",
            3, kind.c_str(), at(ours.Wall, 0.5), at(ours.Wall, 0.95), at(bare.Wall, 0.5), at(bare.Wall, 0.95),
            at(ours.Wall, 0.95) / at(bare.Wall, 0.95), ours.Wall.size());
        std::fflush(stdout);
        rows.push_back({caseName(3, kind, "p50"), at(ours.Wall, 0.5), at(bare.Wall, 0.5),
                        at(ours.Processor, 0.5), at(bare.Processor, 0.5)});
        rows.push_back({caseName(3, kind, "p95"), at(ours.Wall, 0.95), at(bare.Wall, 0.95),
                        at(ours.Processor, 0.95), at(bare.Processor, 0.95)});
    };

    // Just installed: each round an update installs a new release of the first shelf through the shelf
    // store, and the 2-letter prefixes are searched the moment the library shows it; the bare query runs
    // on the same three files after each search.
    if (wantedMoment(installedKind)) {
        KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions options;
        options.ShelvesDirectory = (folder.Path / "regale").string();
        const auto store = std::make_shared<ShelfStore>(options);
        std::filesystem::create_directories(store->DownloadDirectory());
        const auto install = [&](const std::string& code, std::int32_t number, const std::string& path) {
            KAVIRON::Wiki::Client::Core::Regale::InstalledShelf entry;
            entry.Code = code;
            entry.Number = number;
            entry.Size = static_cast<std::int64_t>(std::filesystem::file_size(path));
            store->Install(entry, path);
        };
        for (const auto& file : files) {
            const auto download = store->DownloadDirectory() / std::filesystem::path(file.Path).filename();
            std::filesystem::copy_file(file.Path, download);
            install(file.Code, file.Number, download.string());
        }
        auto library = std::make_shared<ShelfLibrary>(store);
        std::mutex changedLock;
        std::condition_variable changed;
        std::shared_ptr<const KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot> shown;
        library->Changed().Abonnieren(
            [&](const KAVIRON::Wiki::Client::Core::Library::LibraryChangedEventArgs& args) {
                std::lock_guard guard(changedLock);
                shown = args.Current;
                changed.notify_all();
            });
        ready(*library);
        WikiShelfSearch search(library);
        for (const auto& query : twoLetters)
            search.Search(EditorRequest(query));
        Timing ours, bare;
        for (int round = 0; round < ColdRounds; ++round) {
            const std::int32_t number = 2 + round;
            TestRegale::Optionen release;
            release.Code = files.front().Code;
            release.Nummer = number;
            release.ZusatzArtikel = articlesPerShelf;
            release.Seed = 1;
            const auto download =
                store->DownloadDirectory() / (release.Code + "-" + std::to_string(number) + ".regal");
            TestRegale::Schreiben(TestRegale::Erzeugen(release), download.string());
            install(release.Code, number, download.string());
            std::shared_ptr<const KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot> snapshot;
            {
                std::unique_lock guard(changedLock);
                changed.wait(guard, [&] {
                    return shown && std::ranges::any_of(shown->Shelves(), [&](const auto& shelf) {
                               return shelf->File().Code == release.Code && shelf->File().Number == number;
                           });
                });
                snapshot = shown;
            }
            std::vector<std::unique_ptr<BareShelf>> bareShelves;
            for (const auto& shelf : snapshot->Shelves())
                bareShelves.push_back(std::make_unique<BareShelf>(shelf->File().Path));
            for (const auto& query : twoLetters) {
                const auto request = EditorRequest(query);
                const auto match = WikiSearchIndexQuery::Parse(query).ToString();
                ours.Measure([&] { search.Search(request); });
                bare.Measure([&] {
                    for (auto& shelf : bareShelves)
                        shelf->Run(match);
                });
            }
            // The next round begins with every table of this one ready.
            for (const auto& shelf : snapshot->Shelves())
                shelf->WaitForPrefixes();
        }
        momentRows(installedKind, ours, bare);
        library->Dispose();
    }

    // Without table: a start that finds the shelves without their prefix tables (copied in by hand). Each
    // round removes the three table files, loads a fresh library and searches the 2-letter prefixes while
    // the background makes the tables; a search that ended after any of them was ready is not counted.
    if (wantedMoment(withoutTableKind)) {
        const std::vector<ShelfFile> used(files.begin(), files.begin() + 3);
        std::vector<std::unique_ptr<BareShelf>> bareShelves;
        for (const auto& file : used)
            bareShelves.push_back(std::make_unique<BareShelf>(file.Path));
        Timing ours, bare;
        int late = 0;
        for (int round = 0; round < ColdRounds; ++round) {
            for (const auto& file : used)
                std::filesystem::remove(WikiSearchPrefixTable::FileOf(file.Path));
            auto library = std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(used));
            const auto snapshot = library->EnsureLoaded();
            WikiShelfSearch search(library);
            for (const auto& query : twoLetters) {
                const auto request = EditorRequest(query);
                const auto match = WikiSearchIndexQuery::Parse(query).ToString();
                Timing one;
                one.Measure([&] { search.Search(request); });
                if (std::ranges::any_of(snapshot->Shelves(), [](const auto& shelf) {
                        return shelf->Prefixes()->Current() != nullptr;
                    })) {
                    ++late;
                    continue;
                }
                ours.Wall.push_back(one.Wall.front());
                ours.Processor.push_back(one.Processor.front());
                bare.Measure([&] {
                    for (auto& shelf : bareShelves)
                        shelf->Run(match);
                });
            }
            library->Dispose();
        }
        if (late > 0)
            std::printf("without table: %d searches ended after a table was ready and are not counted\n",
                        late);
        if (!ours.Wall.empty())
            momentRows(withoutTableKind, ours, bare);
        // The tables again, for whatever runs after.
        auto library = std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(used));
        ready(*library);
    }

    std::erase_if(rows, [&](const Row& row) { return !filter.Matches(row.Name); });
    if (flags.Out)
        WriteRows(*flags.Out, rows);
    return 0;
}
