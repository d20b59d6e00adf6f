// The prescription editor's search box: names only, 12 hits, over 1 and 3 generated shelves of 10,000
// articles each, warm (the same search object again) and cold (a freshly loaded library), next to the
// bare FTS5 query "MATCH … ORDER BY bm25 LIMIT 12" on the same files in the same run. Prints p50 and p95
// in milliseconds per kind of query.
#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiShelfSearch.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <KAVIRON.Wiki.Contracts/Settings/RecipeTypes.h>
#include <RegalGenerator.h>
#include <Regalliste.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using KAVIRON::Wiki::Client::Core::Library::ShelfLibrary;
using KAVIRON::Wiki::Client::Core::Regale::IShelfSource;
using KAVIRON::Wiki::Client::Core::Regale::ShelfFile;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchScope;
using KAVIRON::Wiki::Client::Core::Search::WikiShelfSearch;
using KAVIRON::Wiki::Contracts::Names::WikiSearchIndexQuery;
using KAVIRON::Wiki::Contracts::Settings::RecipeTypes;

constexpr int ArticlesPerShelf = 10'000;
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

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

/// The bare query on one file: its FTS5 table, MATCH, bm25 order, 12 rows.
class BareShelf {
public:
    explicit BareShelf(const std::string& path) {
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

WikiSearchRequest EditorRequest(const std::string& query) {
    WikiSearchRequest request;
    request.Query = query;
    request.Scope = WikiSearchScope::Names;
    request.Language = "de";
    request.RecipeTypes = std::vector<std::string>{
        std::string(RecipeTypes::Herb), std::string(RecipeTypes::Formula), std::string(RecipeTypes::Patent)};
    request.IncludeTerms = false;
    request.IncludeEntries = false;
    request.Take = 12;
    return request;
}

} // namespace

int main() {
    Folder folder;
    std::vector<ShelfFile> files;
    std::string fullName;
    for (int index = 0; index < 3; ++index) {
        const std::string code = "regal-" + std::to_string(index);
        const auto path = (folder.Path / (code + "-1.regal")).string();
        TestRegale::Optionen options;
        options.Code = code;
        options.ZusatzArtikel = ArticlesPerShelf;
        options.Seed = static_cast<unsigned>(index + 1);
        const auto content = TestRegale::Erzeugen(options);
        if (fullName.empty())
            fullName = content.Artikel.back().Title.value_or("");
        TestRegale::Schreiben(content, path);
        files.push_back({code, 1, path});
    }

    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
        {"2-letter prefix", {"ra", "gi", "lu", "ko", "ta"}},
        {"full name", {fullName, "Ren Shen", "Dang Gui", "Huang Qi", "Gan Cao"}},
        {"Pinyin pair", {"ren shen", "dang gui", "huang qi", "bai zhu", "gan cao"}},
        {"one CJK character", {"人", "草", "归", "芪", "术"}},
        {"umlauts", {"süßholz", "tragantwurzel", "mitte-stärkende", "ginsengwürzel", "östlich"}},
    };

    std::printf("%-8s %-18s %9s %9s %9s %9s %9s %9s %7s\n", "shelves", "query", "warm p50", "warm p95",
                "cold p50", "cold p95", "bare p50", "bare p95", "ratio");
    for (const int shelfCount : {1, 3}) {
        const std::vector<ShelfFile> used(files.begin(), files.begin() + shelfCount);
        auto library = std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(used));
        library->EnsureLoaded();
        WikiShelfSearch search(library);
        std::vector<std::unique_ptr<BareShelf>> bare;
        for (const auto& file : used)
            bare.push_back(std::make_unique<BareShelf>(file.Path));

        for (const auto& [kind, queries] : kinds) {
            std::vector<double> warm, cold, baseline;
            for (const auto& query : queries) {
                const auto request = EditorRequest(query);
                const auto match = WikiSearchIndexQuery::Parse(query).ToString();
                search.Search(request);
                for (auto& shelf : bare)
                    shelf->Run(match);
                for (int round = 0; round < WarmRounds; ++round) {
                    warm.push_back(Milliseconds([&] { search.Search(request); }));
                    baseline.push_back(Milliseconds([&] {
                        for (auto& shelf : bare)
                            shelf->Run(match);
                    }));
                }
                for (int round = 0; round < ColdRounds; ++round) {
                    auto fresh =
                        std::make_shared<ShelfLibrary>(std::make_shared<TestRegale::Regalliste>(used));
                    fresh->EnsureLoaded();
                    WikiShelfSearch freshSearch(fresh);
                    cold.push_back(Milliseconds([&] { freshSearch.Search(request); }));
                }
            }
            const auto warm95 = Percentile(warm, 0.95);
            const auto bare95 = Percentile(baseline, 0.95);
            std::printf("%-8d %-18s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f\n", shelfCount, kind.c_str(),
                        Percentile(warm, 0.5), warm95, Percentile(cold, 0.5), Percentile(cold, 0.95),
                        Percentile(baseline, 0.5), bare95, warm95 / bare95);
        }
    }
    return 0;
}
