// An index file as the search engine finds it on disk, whatever its bytes: opening it for searching and
// for writing, and searching it, fail only with the engine's documented errors (the index format errors,
// SQLite's errors of a damaged file, the usage errors), never with anything else and never by crashing;
// so does reading the tokens and row sizes of its columns.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <Velmora.Search/SearchIndexException.h>
#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/UsageErrors.h>
#include <algorithm>
#include <fstream>

using namespace Velmora::Search;
namespace fs = std::filesystem;

namespace {

/// Runs the step; the errors a damaged or foreign file may give end it quietly.
template <typename Step> void Tolerating(Step&& step) {
    try {
        step();
    } catch (const SqliteError&) {
    } catch (const InvalidOperation&) { // the index format errors among them
    } catch (const ArgumentError&) {
    } catch (const FileNotFound&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        static OrdavinFuzz::Folder folder;
        const auto file = folder.Path() / "search.db";
        for (const auto* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(file.string() + suffix);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }

        Tolerating([&] {
            const auto engine = Builders::SearcherBuilder().WithDatabaseFile(file.string()).Build();
            Tolerating([&] { engine->Find().Match("ginseng").WithSnippets().Run(); });
            Tolerating([&] { engine->Find().InField("title").Match("wurzel tee").Or().Match("a").Run(); });
            Tolerating([&] {
                // The tokens of every column as the index's own tokenizer cuts its text: each belongs to
                // a row whose size the file lists, whatever else the file says.
                const auto columns = engine->CurrentSchema()->Columns;
                std::size_t rows = 0;
                const auto sizes = engine->TokenizeFields(columns, [&](std::size_t row, std::size_t field,
                                                                       std::string_view) {
                    OrdavinFuzz::Check(field < columns.size(), "a token of a field that was not asked for");
                    rows = std::max(rows, row + 1);
                });
                if (sizes)
                    OrdavinFuzz::Check(rows <= sizes->Ids.size() && sizes->Ids.size() == sizes->Sizes.size(),
                                       "a token of a row without its size");
            });
            engine->Dispose();
        });
        Tolerating([&] {
            const auto writer = Builders::IndexWriterBuilder()
                                    .WithDatabaseFile(file.string())
                                    .WithField("title")
                                    .WithField("body")
                                    .Build();
            Tolerating([&] { writer->NewDocument().SetField("title", "Ginseng").WithKey("k").Upsert(); });
            writer->Dispose();
        });
    });
}
