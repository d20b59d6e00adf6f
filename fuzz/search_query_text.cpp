// What a user types into the search engine (NUL-separated clauses; a clause starting with "|" joins with
// OR, one starting with "@" goes to the title field): every query the builder writes is accepted by the
// real FTS5 index, and a document holding exactly the typed words is found by them.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Velmora.Core/Text.h>
#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/QueryText.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Search/SearchEngine.h>
#include <Velmora.Search/UsageErrors.h>
#include <algorithm>
#include <memory>

using namespace Velmora::Search;

namespace {

struct Index {
    explicit Index(bool cjk) {
        const auto file = (folder.Path() / "search.db").string();
        writer = Builders::IndexWriterBuilder()
                     .WithDatabaseFile(file)
                     .WithCjkSeparation(cjk)
                     .WithStemming(false) // typed words meet the stored words unchanged
                     .WithField("title")
                     .WithWeight(5)
                     .WithField("body")
                     .Build();
        writer->NewDocument()
            .SetField("title", "Ginseng")
            .SetField("body", "Wurzel")
            .WithKey("fest")
            .Upsert();
        engine = Builders::SearcherBuilder().WithDatabaseFile(file).Build();
    }
    OrdavinFuzz::Folder folder;
    std::unique_ptr<IndexWriter> writer;
    std::shared_ptr<SearchEngine> engine;
};

Index& TheIndex(bool cjk) {
    static Index plain(false);
    static Index separated(true);
    return cjk ? separated : plain;
}

bool Found(const std::vector<SearchResult>& results, std::string_view key) {
    return std::any_of(results.begin(), results.end(),
                       [&](const auto& result) { return result.Key() == key; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        const bool cjk = (data[0] & 1) != 0;
        auto& index = TheIndex(cjk);
        const auto clauses = OrdavinFuzz::Parts(OrdavinFuzz::Text(data + 1, size - 1));

        for (const auto& clause : clauses) {
            const auto terms = QueryText::TokenizeTerms(clause, cjk);
            OrdavinFuzz::Check(terms.size() <= QueryText::MaxTerms, "more terms than the limit");
            for (const auto& term : terms) {
                OrdavinFuzz::Check(!term.Tokens.empty(), "a term without tokens");
                for (const auto& token : term.Tokens)
                    OrdavinFuzz::Check(!token.empty() && Velmora::Core::Text::IsValidUtf8(token),
                                       "an empty token or one that is no UTF-8");
            }
        }

        auto builder = index.engine->Find();
        for (const auto& clause : clauses) {
            std::string_view text = clause;
            if (text.starts_with('|')) {
                builder.Or();
                text.remove_prefix(1);
            }
            if (text.starts_with('@')) {
                builder.InField("title");
                text.remove_prefix(1);
            }
            try {
                builder.Match(text);
            } catch (const InvalidOperation&) {
                // nested too deeply for FTS5: the builder keeps the earlier query
            }
        }
        // Throws nothing: FTS5 accepts whatever the builder wrote.
        builder.Take(3).Run();

        // The first clause as a document's body is found by the same clause as a query.
        const auto& words = clauses.front();
        if (!Velmora::Core::Text::IsValidUtf8(words) || QueryText::TokenizeTerms(words, cjk).empty())
            return;
        index.writer->NewDocument().SetField("title", "").SetField("body", words).WithKey("eingabe").Upsert();
        OrdavinFuzz::Check(Found(index.engine->Find().Match(words).Take(-1).Run(), "eingabe"),
                           "a document is not found by its own words");
    });
}
