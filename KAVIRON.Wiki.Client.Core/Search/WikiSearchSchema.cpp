/*
 * Defines how a shelf's full-text index is written and searched. One Configure prepares the writer
 * with the tokenizer settings and weighted fields, the other gives the searcher the same default
 * document type, and Write turns one document into an index entry. The field names set in Write
 * must stay in step with Fields and with the names WikiSearchStored reads back.
 */
#include "WikiSearchSchema.h"

#include <Velmora.Search/UsageErrors.h>

namespace KAVIRON::Wiki::Client::Core::Search {

using Velmora::Search::Builders::IndexWriterBuilder;
using Velmora::Search::Builders::SearcherBuilder;

IndexWriterBuilder& WikiSearchSchema::Configure(IndexWriterBuilder& builder, bool insideShelfFile) {
    builder.WithStemming(false)
        .WithDiacriticsRemoval(Velmora::Search::DiacriticsRemoval::Full)
        .WithPrefixIndex({2, 3})
        .WithCjkSeparation(true)
        .WithApplicationSchema(SchemaTag)
        .WithDocumentType(DocumentType)
        .WithDefaultDocumentType(DocumentType);
    // Weights come from Fields, so a match in "names" (5) counts more than one in "text" (1).
    for (const auto& [field, weight] : Fields)
        builder.WithField(field).WithWeight(weight).NotStored();
    if (!insideShelfFile)
        builder.RecreateOnSchemaChange().WithWriteAheadLog();
    return builder;
}

SearcherBuilder& WikiSearchSchema::Configure(SearcherBuilder& builder) {
    return builder.WithDefaultDocumentType(DocumentType);
}

void WikiSearchSchema::Write(Velmora::Search::IndexWriter& writer, const WikiSearchDocument& document) {
    // The result is not needed: the call makes a writer without this type fail before the key is
    // checked.
    writer.GetSchema(DocumentType);
    if (!document.Key || document.Key->Text().empty())
        throw Velmora::Search::BlankArgument("key");
    auto builder = writer.NewDocument(DocumentType);
    builder.WithKey(document.Key->Text());
    // The five searchable fields are set even when empty; the values below are written only when
    // they hold something.
    builder.SetField("names", document.Names)
        .SetField("synonyms", document.Synonyms)
        .SetField("keywords", document.Keywords)
        .SetField("ingredients", document.Ingredients)
        .SetField("text", document.Text);
    if (document.DokumentId)
        builder.SetField("dok", *document.DokumentId);
    if (document.ArticleId && !document.ArticleId->empty())
        builder.SetField("id", *document.ArticleId);
    if (document.Language && !document.Language->empty())
        builder.SetField("lang", *document.Language);
    if (!document.Languages.empty())
        builder.SetField("langs", document.Languages);
    if (document.Kind && !document.Kind->empty())
        builder.SetField("kind", *document.Kind);
    if (!document.IngredientRefs.empty())
        builder.SetField("ing", document.IngredientRefs);
    if (!document.KeywordTerms.empty())
        builder.SetField("kw", document.KeywordTerms);
    // Flags are stored only when true, and a reader takes a missing "draft" as false.
    if (document.IsEntry)
        builder.SetField("entry", true);
    if (document.IsDraft)
        builder.SetField("draft", true);
    builder.Upsert();
}

} // namespace KAVIRON::Wiki::Client::Core::Search
