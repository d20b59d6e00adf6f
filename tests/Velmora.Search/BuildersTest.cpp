/*
 * Runs the writer and searcher builders against real files in temporary folders. Chained calls
 * collect the settings, Build turns them into a writer or a searcher, and what was written is read
 * back by searching or by plain SQL. The order of calls counts: weight and storage settings go to
 * the last field of the document type selected at that moment. Writers are disposed before their
 * file is opened for searching. Refused settings are told apart by exception type, parameter name
 * or message.
 */
#include "SearchFiles.h"

#include <Velmora.Search/UsageErrors.h>
#include <cmath>
#include <limits>

using namespace Velmora::Search;
using namespace Velmora::Search::Builders;
using namespace IndexFiles;

TEST(IndexWriterBuilder, BuildsTheWriterTheShelfWriterConfigures) {
    TempFolder folder;
    const std::string path = folder.File("shelf.db");
    IndexWriterBuilder builder;
    builder.WithDatabaseFile(path)
        .WithStemming(false)
        .WithDiacriticsRemoval(DiacriticsRemoval::Full)
        .WithPrefixIndex({3, 2, 3})
        .WithCjkSeparation(true)
        .WithApplicationSchema("app-1")
        .WithDocumentType("wiki")
        .WithDefaultDocumentType("wiki");
    // WithWeight and NotStored act on the field just added, so they have to follow their own
    // WithField. The order of this list becomes the order of the schema's fields and of the
    // searcher's weights.
    for (const auto& [name, weight] : std::vector<std::pair<std::string, float>>{
             {"names", 5}, {"synonyms", 3}, {"keywords", 3}, {"ingredients", 2}, {"text", 1}})
        builder.WithField(name).WithWeight(weight).NotStored();
    {
        // The block ends the writer's life before the raw connection and the searcher open the
        // same file.
        auto writer = builder.Build();
        EXPECT_EQ(writer->DatabasePath(), path);
        // The lengths were given as {3, 2, 3}: they come out sorted and without the repeated 3.
        EXPECT_EQ(writer->Options().Prefix(), "2 3");
        EXPECT_FALSE(writer->Options().Stemming());
        EXPECT_TRUE(writer->Options().CjkSeparation());
        // An empty name asks for the default document type, here "wiki".
        const auto& schema = writer->GetSchema("");
        EXPECT_EQ(schema.DocumentType, "wiki");
        ASSERT_EQ(schema.Fields.size(), 5u);
        // The third value is the weight and the last one says whether the text is stored, which
        // NotStored() turned off.
        EXPECT_EQ(schema.Fields[0], (FieldConfig{"names", true, 5, false}));
        EXPECT_EQ(schema.Fields[4], (FieldConfig{"text", true, 1, false}));
        // "lang" is not a configured field. It is still kept with the document, as the hit shows
        // below, while "names" can be searched but not read back.
        writer->NewDocument().SetField("names", "Ginseng").SetField("lang", "de").WithKey("k").Upsert();
        writer->Optimize();
        writer->Commit();
        writer->Dispose();
    }
    RawDb db(path);
    EXPECT_EQ(db.Scalar("SELECT value FROM search_meta WHERE key = 'application_schema'"), "app-1");

    auto engine = SearcherBuilder().WithDatabaseFile(path).WithDefaultDocumentType("wiki").Build();
    EXPECT_EQ(engine->CurrentSchema()->Weights, (std::vector<float>{5, 3, 3, 2, 1}));
    // "gin" finds "Ginseng": the term matches the start of a word and ignores case.
    const auto hits = engine->Find().InField("names").Match("gin").Run();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Key(), "k");
    EXPECT_TRUE(hits[0].HasField("lang"));
    EXPECT_FALSE(hits[0].HasField("names"));
    engine->Dispose();
}

TEST(IndexWriterBuilder, PathsResolveWithoutDoubledSeparators) {
    // An empty folder gives the bare file name. Otherwise a "/" is put in between, unless the
    // folder already ends in a slash or a backslash.
    EXPECT_EQ(IndexWriterBuilder::ResolveDatabasePath(""), "search.db");
    EXPECT_EQ(IndexWriterBuilder::ResolveDatabasePath("/d"), "/d/search.db");
    EXPECT_EQ(IndexWriterBuilder::ResolveDatabasePath("/d/"), "/d/search.db");
    EXPECT_EQ(IndexWriterBuilder::ResolveDatabasePath("d\\"), "d\\search.db");

    TempFolder folder;
    // Neither "new" nor "index" exists yet, so Build has to create both levels before it can open
    // the file.
    const std::string directory = (folder.Path() / "new" / "index").string();
    auto writer = IndexWriterBuilder().WithPath(directory + "/").WithField("a").Build();
    EXPECT_EQ(writer->DatabasePath(), directory + "/search.db");
    writer->Dispose();
    EXPECT_TRUE(fs::exists(directory + "/search.db"));
    auto engine = SearcherBuilder().WithPath(directory).Build();
    EXPECT_EQ(engine->DatabasePath(), directory + "/search.db");

    // A file named alone gets its folder created as well.
    const std::string file = (folder.Path() / "other" / "x.db").string();
    // The file named last wins over the folder set by WithPath: the index appears in "other".
    IndexWriterBuilder().WithPath(directory).WithDatabaseFile(file).WithField("a").Build()->Dispose();
    EXPECT_TRUE(fs::exists(file));
}

// A refused call must leave the builder as it was. That is why the first Build below still
// complains about a missing path, although WithDatabaseFile(" ") was tried.
TEST(IndexWriterBuilder, SettingsAreCheckedWhenMadeAndFailuresChangeNothing) {
    IndexWriterBuilder builder;
    const auto paramOf = [](const std::function<void()>& action) -> std::string {
        try {
            action();
        } catch (const ArgumentError& error) {
            return error.ParamName();
        }
        return "<none>";
    };
    EXPECT_EQ(paramOf([&] { builder.WithDatabaseFile(" "); }), "filePath");
    EXPECT_EQ(paramOf([&] { builder.WithApplicationSchema(""); }), "schemaTag");
    EXPECT_EQ(paramOf([&] { builder.WithDiacriticsRemoval(static_cast<DiacriticsRemoval>(7)); }), "mode");
    EXPECT_EQ(paramOf([&] { builder.WithPrefixIndex({0}); }), "lengths");
    EXPECT_EQ(paramOf([&] { builder.WithDocumentType("a-b"); }), "documentType");
    EXPECT_EQ(paramOf([&] { builder.WithDefaultDocumentType(" wiki"); }), "documentType");
    // FTS5 reserves the column names rank and rowid; the upper-case ROWID shows that the check
    // ignores case.
    EXPECT_EQ(paramOf([&] { builder.WithField("rank"); }), "fieldName");
    EXPECT_EQ(paramOf([&] { builder.WithField("ROWID"); }), "fieldName");
    EXPECT_EQ(paramOf([&] { builder.WithField("documents_fts"); }), "fieldName");
    // Names that are no UTF-8 are no identifiers either: an argument error, not a text error.
    EXPECT_EQ(paramOf([&] { builder.WithDocumentType("wiki\xff"); }), "documentType");
    // A lead byte without its continuation byte. The field name below holds an encoded surrogate,
    // which UTF-8 does not allow either.
    EXPECT_EQ(paramOf([&] { builder.WithDefaultDocumentType("\xc3"); }), "documentType");
    EXPECT_EQ(paramOf([&] { builder.WithField("name\xed\xa0\x80"); }), "fieldName");
    EXPECT_EQ(paramOf([&] { builder.WithField("\xff "); }), "fieldName");

    // Path and fields are both missing here, and the path is reported first.
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { builder.Build(); }),
              "Index path must be specified with WithPath() or WithDatabaseFile()");
    TempFolder folder;
    builder.WithPath(folder.Path().string());
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { builder.Build(); }),
              "At least one field must be specified with WithField()");

    // WithWeight and NotStored act on the current type's last field, even when another type has fields.
    builder.WithDocumentType("other").WithField("x");
    // Document type names ignore case: "OTHER" selects "other" again, so the weight goes to its
    // field x.
    builder.WithDocumentType("OTHER").WithWeight(2);
    builder.WithDocumentType("third");
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { builder.WithWeight(1); }),
              "WithWeight() must be called after WithField()");
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { builder.NotStored(); }),
              "NotStored() must be called after WithField()");

    builder.WithDocumentType("other");
    // Zero is a valid weight, and so is negative zero, which compares equal to it.
    for (const float weight : {0.0f, -0.0f})
        EXPECT_NO_THROW(builder.WithWeight(weight));
    // NaN compares false with every number, so a plain test for "less than 0" would let it
    // through.
    for (const float weight :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.5f})
        EXPECT_THROW(builder.WithWeight(weight), ArgumentOutOfRange);
    // The accepted zeros above have changed the weight of x, so it is set to 2 again for the
    // comparison with the schema below.
    builder.WithWeight(2);

    // Without fields the initial default type is dropped and the first type with fields is the default.
    auto writer = builder.Build();
    EXPECT_EQ(writer->GetSchema("").DocumentType, "other");
    EXPECT_EQ(writer->GetSchema("").Fields, (std::vector<FieldConfig>{{"x", true, 2, true}}));
    // "third" was selected but never got a field, so the writer does not know it.
    EXPECT_THROW(writer->GetSchema("third"), InvalidOperation);
    writer->Dispose();
}

TEST(SearcherBuilder, NeedsAPathAndAnIdentifierAsDocumentType) {
    SearcherBuilder builder;
    EXPECT_EQ(MessageOf<InvalidOperation>([&] { builder.Build(); }),
              "Index path must be specified with WithPath() or WithDatabaseFile()");
    EXPECT_THROW(builder.WithDatabaseFile(""), ArgumentError);
    // Names are not trimmed: "wiki " is refused rather than taken as "wiki".
    EXPECT_THROW(builder.WithDefaultDocumentType("wiki "), ArgumentError);
    EXPECT_THROW(builder.WithDefaultDocumentType("wiki\xff"), ArgumentError);
    // An empty folder counts as no path at all, whereas an empty file name is refused as an
    // argument.
    EXPECT_THROW(builder.WithPath("").Build(), InvalidOperation);

    TempFolder folder;
    const std::string path = folder.File("search.db");
    SearchFiles::WriteIndex(path, {{"a", "ginseng", ""}});
    // Blank is the default document type, whose tables the file has.
    auto engine = builder.WithDefaultDocumentType("  ").WithDatabaseFile(path).Build();
    EXPECT_EQ(engine->Find().Match("ginseng").Run().size(), 1u);
}

TEST(IndexWriterBuilder, ASchemaTagThatIsNoUtf8IsAnArgumentErrorAndAFilePathIsBytes) {
    IndexWriterBuilder builder;
    try {
        builder.WithApplicationSchema("schema\xff");
        ADD_FAILURE() << "a schema tag that is no UTF-8 was taken";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "schemaTag");
    }
    // On Linux a file name is bytes: one that is no UTF-8 is a file name like any other.
    TempFolder folder;
    const std::string path = folder.File("suche-\xff.db");
    auto writer = builder.WithDatabaseFile(path).WithField("title").Build();
    writer->NewDocument().SetField("title", "Ginseng").WithKey("k").Upsert();
    // There is no Commit before this. The search below still finds the document, so Dispose has to
    // keep what was written.
    writer->Dispose();
    auto engine = SearcherBuilder().WithDatabaseFile(path).Build();
    EXPECT_EQ(engine->Find().Match("ginseng").Run().size(), 1u);
    // The last text is U+3000, the ideographic space: blank means Unicode white space too, not
    // just ASCII.
    for (const std::string blank : {"", " \t", "\xe3\x80\x80"})
        EXPECT_THROW(SearcherBuilder().WithDatabaseFile(blank), ArgumentError);
    EXPECT_NO_THROW(SearcherBuilder().WithDatabaseFile("\xff"));
}
