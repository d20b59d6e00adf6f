#pragma once

// Index files written through the library's own builders, and engines over them, for the tests of the
// read side.
#include "IndexFiles.h"

#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <memory>
#include <string>
#include <vector>

namespace SearchFiles {

struct Doc {
    std::string Key;
    std::string Title;
    std::string Body;
};

/// A builder for the fields title (weight 5) and body (weight 1) of the default document type.
inline Velmora::Search::Builders::IndexWriterBuilder TitleAndBody(const std::string& path, bool cjk = false) {
    Velmora::Search::Builders::IndexWriterBuilder builder;
    builder.WithDatabaseFile(path).WithCjkSeparation(cjk).WithField("title").WithWeight(5).WithField("body");
    return builder;
}

/// Writes the documents in one batch; each stores its title as "t" and its position as "n".
inline void Write(Velmora::Search::IndexWriter& writer, const std::vector<Doc>& docs) {
    auto batch = writer.BeginBatch();
    for (std::size_t i = 0; i < docs.size(); ++i)
        writer.NewDocument()
            .SetField("title", docs[i].Title)
            .SetField("body", docs[i].Body)
            .SetField("n", static_cast<std::int64_t>(i))
            .WithKey(docs[i].Key)
            .Upsert();
    batch.Commit();
}

inline void WriteIndex(const std::string& path, const std::vector<Doc>& docs, bool cjk = false) {
    auto writer = TitleAndBody(path, cjk).Build();
    Write(*writer, docs);
    writer->Dispose();
}

inline std::shared_ptr<Velmora::Search::SearchEngine> OpenEngine(const std::string& path) {
    return Velmora::Search::Builders::SearcherBuilder().WithDatabaseFile(path).Build();
}

inline std::vector<std::string> Keys(const std::vector<Velmora::Search::SearchResult>& results) {
    std::vector<std::string> keys;
    for (const auto& result : results)
        keys.push_back(result.Key().value_or("<none>"));
    return keys;
}

inline Velmora::Search::SqliteConnectionSettings EngineConnection(const std::string& path) {
    return Velmora::Search::SqliteConnectionSettings{path, Velmora::Search::SqliteOpenMode::ReadOnly, true,
                                                     std::chrono::seconds(1)};
}

} // namespace SearchFiles
