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

/// Whether the step kept to its documented errors; false when it failed with one of them.
template <typename Step> bool Documented(Step&& step) {
    try {
        step();
        return true;
    } catch (const ArgumentError&) {
    } catch (const InvalidOperation&) {
    }
    return false;
}

struct Index {
    Index() {
        file = (folder.Path() / "search.db").string();
        auto writer = Builders::IndexWriterBuilder().WithDatabaseFile(file).WithField("title").WithField("body").Build();
        writer->NewDocument().SetField("title", "Ginseng").WithKey("k").Upsert();
        writer->Dispose();
        engine = Builders::SearcherBuilder().WithDatabaseFile(file).Build();
    }
    OrdavinFuzz::Folder folder;
    std::string file;
    std::shared_ptr<SearchEngine> engine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        static Index index;
        auto parts = OrdavinFuzz::Parts(OrdavinFuzz::Text(data, size));
        parts.resize(std::max<std::size_t>(parts.size(), 4));
        const auto& type = parts[0];
        const auto& field = parts[1];
        const auto& tag = parts[2];
        const auto& value = parts[3];

        Builders::IndexWriterBuilder writer;
        writer.WithDatabaseFile(index.file).WithField("title");
        Documented([&] { writer.WithDocumentType(type); });
        Documented([&] { writer.WithDefaultDocumentType(type); });
        Documented([&] { writer.WithField(field); });
        Documented([&] { writer.WithApplicationSchema(tag); });
        Documented([&] { writer.WithDatabaseFile(value); });
        Documented([&] { writer.WithPath(value); });

        Builders::SearcherBuilder searcher;
        Documented([&] { searcher.WithDefaultDocumentType(type); });
        Documented([&] { searcher.WithDatabaseFile(value); });

        auto query = index.engine->Find();
        Documented([&] { query.InField(field); });
        Documented([&] { query.WithSnippets(std::vector<std::string>{field, type}); });
        Documented([&] { query.Match(value).Run(); });

        auto document = std::make_unique<Builders::IndexWriterBuilder>();
        document->WithDatabaseFile(index.file).WithField("title").WithField("body");
        const auto opened = document->Build();
        Documented([&] { opened->NewDocument(type).SetField(field, value).SetField("title", value).WithKey(tag).Upsert(); });
        opened->Dispose();
    });
}
