#pragma once

#include "WikiSearchDocument.h"

#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/IndexWriter.h>
#include <array>
#include <string_view>
#include <utility>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The full-text index of a shelf: its tokenizer settings, its one document type and five weighted
/// searchable fields, none of them stored, and the values stored with each document.
class WikiSearchSchema {
public:
    static constexpr std::string_view SchemaTag = "kavwiki-search-1";
    static constexpr std::string_view DocumentType = "wiki";
    static constexpr std::array<std::pair<std::string_view, float>, 5> Fields = {{
        {"names", 5.0f},
        {"synonyms", 3.0f},
        {"keywords", 3.0f},
        {"ingredients", 2.0f},
        {"text", 1.0f},
    }};
    /// The columns a search of names only looks at.
    static constexpr std::array<std::string_view, 3> NameFields = {"names", "synonyms", "keywords"};

    /// Sets up a writer's builder whose file path is already set. An index inside a shelf file keeps its
    /// schema as written and the file's own journal; a separate index is rebuilt on a schema change
    /// and uses a write-ahead journal.
    static Velmora::Search::Builders::IndexWriterBuilder&
    Configure(Velmora::Search::Builders::IndexWriterBuilder& builder, bool insideShelfFile);
    static Velmora::Search::Builders::SearcherBuilder&
    Configure(Velmora::Search::Builders::SearcherBuilder& builder);

    /// Adds the document, or replaces the one with the same key. Throws the engine's errors (a disposed
    /// writer, a writer without the type) and ArgumentError ("key") for a document without key.
    static void Write(Velmora::Search::IndexWriter& writer, const WikiSearchDocument& document);
};

} // namespace KAVIRON::Wiki::Client::Core::Search
