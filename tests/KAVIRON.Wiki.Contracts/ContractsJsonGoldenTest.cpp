/*
 * Holds the contract records against stored JSON files, in two ways. A table-driven test reads
 * each listed fixture into its record, writes it back and demands identical text. The other tests
 * read the article, book and update response fixtures and compare single values, chosen where
 * precision, null, order or white space could get lost. The tests share a base that fixes the
 * surroundings for local times, because the expected offsets depend on them.
 */
#include "ContractsTestSupport.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

using ContractsTests::Fixture;
using ContractsTests::ReadWrite;
using KAVIRON::Wiki::Contracts::ContractsJsonContext;
using KAVIRON::Wiki::Contracts::DateTimeKind;

namespace {

// Holds a plain function pointer, so rows for different record types fit one array; the lambdas in
// the table must stay without captures to convert to it.
struct Golden {
    const char* file;
    std::string (*readWrite)(std::string_view);
};

const Golden Fixtures[] = {
    {"article.json", [](std::string_view j) { return ReadWrite(ContractsJsonContext::ArticleDto(), j); }},
    {"book.json", [](std::string_view j) { return ReadWrite(ContractsJsonContext::BookDto(), j); }},
    {"changelog.json", [](std::string_view j) { return ReadWrite(ContractsJsonContext::ChangelogDto(), j); }},
    {"shelf-manifest.json",
     [](std::string_view j) { return ReadWrite(ContractsJsonContext::ShelfManifest(), j); }},
    {"shelf-update-request.json",
     [](std::string_view j) { return ReadWrite(ContractsJsonContext::ShelfUpdateRequest(), j); }},
    {"shelf-update-response.json",
     [](std::string_view j) { return ReadWrite(ContractsJsonContext::ShelfUpdateResponse(), j); }},
    {"catalog.json", [](std::string_view j) { return ReadWrite(ContractsJsonContext::WikiCatalog(), j); }},
};

// The expected offsets of two hours in summer and one in winter hold only where local time follows
// Berlin's rules, so keep this base for tests that read times.
class GoldenJson : public ContractsTests::InBerlin {};

} // namespace

TEST_F(GoldenJson, EveryRecordFixtureReadsAndWritesBackByteForByte) {
    for (const auto& golden : Fixtures) {
        const auto text = Fixture(golden.file);
        // Two empty texts would say nothing about the record, so an empty fixture ends the test
        // here, before the rows after it.
        ASSERT_FALSE(text.empty()) << golden.file;
        EXPECT_EQ(golden.readWrite(text), text) << golden.file;
    }
}

// The round trip alone would not notice a value that is carried through wrongly in both directions.
TEST_F(GoldenJson, ArticleFixtureReadsIntoItsValues) {
    const auto article =
        ContractsJsonContext::Read(ContractsJsonContext::ArticleDto(), Fixture("article.json"));
    // The lines below dereference the result, so the test has to stop here when no record was
    // read.
    ASSERT_TRUE(article);
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double would
    // give 9007199254740992.
    EXPECT_EQ(article->DokumentId, 9007199254740993);
    // The blanks at both ends must survive, since reading does not trim; that is left to
    // CautionRules::Text.
    EXPECT_EQ(article->CautionText, " Nicht in der Schwangerschaft & Stillzeit ");
    EXPECT_EQ(article->Content, R"([{"Id":"b1","Order":1.50,"Text":"<p>Hallo</p>"}])");
    EXPECT_EQ(*article->Names.Values.Find("hanzi"), "逍遥散");
    EXPECT_EQ(article->Names.Sources[0]->DokumentIds.at(1), 9007199254740993);
    // The key is present with a null value: Find reaches the entry, and the entry itself is empty.
    EXPECT_FALSE(*article->Translations.Find("zh"));
    EXPECT_EQ((*article->Translations.Find("en"))->OutdatedBlockIds->at(1), "#cave");
    EXPECT_EQ(article->Keywords.at(2), "Qi😀");

    const auto& variant = *article->Recipe->Variants.at(0);
    EXPECT_FALSE(article->Recipe->Variants.at(1));
    // Guards the indexing below, which goes up to element 3.
    ASSERT_EQ(variant.Ingredients.size(), 4u);
    // Amounts are compared as text because 9.50 and 9.5 are equal as numbers, and only the text
    // shows that the scale was kept.
    EXPECT_EQ(variant.Ingredients[0]->Amount->ToString(), "9.50");
    EXPECT_EQ(variant.Ingredients[1]->Amount->ToString(), "0.1");
    EXPECT_EQ(variant.Ingredients[1]->Order, -0.5);
    EXPECT_EQ(variant.Ingredients[1]->Notes, "geschnitten\tfein");
    EXPECT_EQ(variant.Ingredients[2]->Order, 1e20);
    EXPECT_EQ(variant.Ingredients[2]->DokumentId, 9223372036854775807);
    EXPECT_FALSE(variant.Ingredients[3]);
    EXPECT_EQ(article->Recipe->Dosage, "3 × täglich + 1 'Tee' `warm`");
    EXPECT_EQ(article->Recipe->PackageSize->Amount.ToString(), "100.000");

    EXPECT_EQ(article->LastModifiedAt.Kind(), DateTimeKind::Local);
    EXPECT_EQ(article->LastModifiedAt.Offset(), std::chrono::hours(2));
}

TEST_F(GoldenJson, BookFixtureKeepsItsTreeAsGiven) {
    const auto book = ContractsJsonContext::Read(ContractsJsonContext::BookDto(), Fixture("book.json"));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->Entries.size(), 4u);
    EXPECT_EQ(book->Entries[0]->SortOrder, 20) << "entries keep the order of the array, not of SortOrder";
    EXPECT_EQ(book->Entries[1]->DokumentId, 9007199254740993);
    EXPECT_FALSE(book->Entries[2]->ListId);
    EXPECT_EQ(book->Entries[2]->ParentId, "fehlt") << "a parent that names no entry is kept";
    ASSERT_TRUE(book->TitleTranslations);
    EXPECT_EQ(book->TitleTranslations->size(), 3u) << "map keys are case-sensitive";
    EXPECT_EQ(*book->TitleTranslations->Find("Größe"), "x");
    // The repeated hour: 02:30 in winter time, one hour after the other 02:30 of that night.
    EXPECT_EQ(book->LastModifiedAt.Offset(), std::chrono::hours(1));
}

TEST_F(GoldenJson, UpdateAnswerKeepsTheManifestTextExactlyAsSent) {
    const auto answer = ContractsJsonContext::Read(ContractsJsonContext::ShelfUpdateResponse(),
                                                   Fixture("shelf-update-response.json"));
    ASSERT_TRUE(answer);
    // Refers into answer, which has to outlive its uses.
    const auto& release = *answer->Shelves->at(0);
    // White space and all: the signature covers exactly these characters.
    const std::string sent = R"({ "Format" : "kavwiki-regal","Number":12,"Name":"Größe & Co" })";
    EXPECT_EQ(release.Manifest, sent);
    EXPECT_EQ(release.Signature, "MEUCIQDd+Z/abc==");
    EXPECT_EQ(release.Size, 9223372036854775807);

    // The manifest travels as a string inside the response, so it takes a second read with its own
    // record type.
    const auto manifest =
        ContractsJsonContext::Read(ContractsJsonContext::ShelfManifest(), *release.Manifest);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->Number, 12);
    EXPECT_EQ(manifest->Name, "Größe & Co");
    EXPECT_EQ(manifest->Code, "") << "members the manifest text lacks keep their defaults";
    EXPECT_TRUE(answer->Shelves->at(1)->Installed);
}
