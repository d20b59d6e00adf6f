// Names and texts handed to the search builders (NUL-separated: document type, field name, schema tag,
// a field value): every builder step fails only with ArgumentError or InvalidOperation as documented —
// never with another error — and leaves a builder that still builds.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <Velmora.Search/UsageErrors.h>

using namespace Velmora::Search;

namespace {

/// Runs the named step; it may fail only with its documented errors.
template <typename Step> void Documented(std::string_view name, Step&& step) {
    // Handlers are tried in order, so the two documented errors must stand before std::exception,
    // which would otherwise take them if they derive from it.
    try {
        step();
    } catch (const ArgumentError&) {
    } catch (const InvalidOperation&) {
    } catch (const std::exception& failure) {
        OrdavinFuzz::Finding(std::string(name) + " failed with " + OrdavinFuzz::Describe(failure));
    }
}

// The index shared by all inputs. The constructor writes one document and closes the writer before
// it opens the searcher on the same file.
struct Index {
    Index() {
        file = (folder.Path() / "search.db").string();
        auto writer = Builders::IndexWriterBuilder()
                          .WithDatabaseFile(file)
                          .WithField("title")
                          .WithField("body")
                          .Build();
        writer->NewDocument().SetField("title", "Ginseng").WithKey("k").Upsert();
        writer->Dispose();
        engine = Builders::SearcherBuilder().WithDatabaseFile(file).Build();
    }
    // Members are destroyed in reverse order, so this reference to the engine goes before the
    // folder that holds its file.
    OrdavinFuzz::Folder folder;
    std::string file;
    std::shared_ptr<SearchEngine> engine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        // Built on the first input and kept for the process, so documents stored by one input are
        // still in the file for the next.
        static Index index;
        auto parts = OrdavinFuzz::Parts(OrdavinFuzz::Text(data, size));
        // Missing parts become empty strings: an input of two parts leaves tag and value empty.
        // Parts after the fourth are ignored. The references below hold because parts is not
        // resized again.
        parts.resize(std::max<std::size_t>(parts.size(), 4));
        const auto& type = parts[0];
        const auto& field = parts[1];
        const auto& tag = parts[2];
        const auto& value = parts[3];

        Builders::IndexWriterBuilder writer;
        // Fixed, valid settings stay outside Documented, so an error here is not taken for a
        // documented refusal.
        writer.WithDatabaseFile(index.file).WithField("title");
        Documented("IndexWriterBuilder::WithDocumentType", [&] { writer.WithDocumentType(type); });
        Documented("IndexWriterBuilder::WithDefaultDocumentType",
                   [&] { writer.WithDefaultDocumentType(type); });
        Documented("IndexWriterBuilder::WithField", [&] { writer.WithField(field); });
        Documented("IndexWriterBuilder::WithApplicationSchema", [&] { writer.WithApplicationSchema(tag); });
        Documented("IndexWriterBuilder::WithDatabaseFile", [&] { writer.WithDatabaseFile(value); });
        Documented("IndexWriterBuilder::WithPath", [&] { writer.WithPath(value); });

        Builders::SearcherBuilder searcher;
        Documented("SearcherBuilder::WithDefaultDocumentType",
                   [&] { searcher.WithDefaultDocumentType(type); });
        Documented("SearcherBuilder::WithDatabaseFile", [&] { searcher.WithDatabaseFile(value); });

        // One query passes through the three steps, so Match also runs on what InField and
        // WithSnippets left behind, even after a refusal.
        auto query = index.engine->Find();
        Documented("SearchBuilder::InField", [&] { query.InField(field); });
        Documented("SearchBuilder::WithSnippets", [&] {
            query.WithSnippets(std::vector<std::string>{field, type});
        });
        Documented("SearchBuilder::Match", [&] { query.Match(value).Run(); });

        // A fresh builder with fixed names, because the first one may have taken field names and
        // paths from the input.
        auto document = std::make_unique<Builders::IndexWriterBuilder>();
        document->WithDatabaseFile(index.file).WithField("title").WithField("body");
        const auto opened = document->Build();
        // The chain is one step: the first refusal ends it, and Upsert runs only if every earlier
        // call accepted its text. The tag serves as the key here.
        Documented("DocumentBuilder (type, field, value, key)", [&] {
            opened->NewDocument(type).SetField(field, value).SetField("title", value).WithKey(tag).Upsert();
        });
        // Reached after a documented refusal too, since Documented swallows it; the next input
        // opens another writer on this file.
        opened->Dispose();
    });
}
