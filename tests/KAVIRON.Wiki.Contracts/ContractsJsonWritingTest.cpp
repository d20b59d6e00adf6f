/*
 * Checks the exact JSON text that ContractsJsonContext::Write produces, and the type table it can
 * be asked for. The writing tests fill a record, pass it with its type handle such as
 * ArticleDto(), and compare the text byte for byte, so a renamed, moved or dropped member shows up
 * at once. Values that JSON cannot carry must end in a ContractsJsonError whose path leads to the
 * value. The last test looks types up by their typeid and expects nullptr for those outside the
 * registry.
 */
#include "ContractsTestSupport.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <typeindex>

using namespace KAVIRON::Wiki::Contracts;

// Written by hand: every member in declared order, absent ones as null, empty lists as [].
TEST(ContractsJsonWriting, NewRecordsWriteEveryMemberWithItsDefault) {
    Dto::ArticleDto article;
    Dto::RecipeVariantDto variant;
    // One ingredient has to be added by hand: an empty list would come out as [] and show nothing
    // of the ingredient's members.
    variant.Ingredients.emplace_back(Dto::IngredientDto());
    Dto::RecipeDto recipe;
    // The variant is copied into the recipe, and the recipe into the article below, so each must
    // be complete before it is handed on.
    recipe.Variants.emplace_back(variant);
    recipe.PackageSize = Dto::PackageSizeDto();
    article.Recipe = recipe;
    // The raw strings join into one literal without white space between members. The same name can
    // have different defaults: DokumentId is 0 in the article but null in the ingredient.
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::ArticleDto(), article),
              R"({"Id":"","DokumentId":0,"Kind":null,"Title":null,)"
              R"("Names":{"Values":{},"Synonyms":{},"Sources":[],"Groups":[]},)"
              R"("IsImportant":false,"IsCaution":false,)"
              R"("CautionText":null,"Content":null,"Translations":{},)"
              R"("Recipe":{"IsRecipeSource":false,"Variants":[{"Unit":null,"Notes":null,"Ingredients":[)"
              R"({"Substance":null,"Amount":null,"Unit":null,"Notes":null,"Order":0,"DokumentId":null,)"
              R"("Role":null}]}],)"
              R"("Content":null,"Dosage":null,"Notes":null,"PreparationMethod":null,)"
              R"("PackageSize":{"Amount":0,"Unit":null}},)"
              R"("Keywords":[],"Version":0,"LastModifiedAt":"0001-01-01T00:00:00"})");

    Dto::BookDto book;
    book.Entries.emplace_back(Dto::BookEntryDto());
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::BookDto(), book),
              R"({"Id":"","Title":null,"Subtitle":null,"TitleTranslations":null,"SubtitleTranslations":null,)"
              R"("Description":null,"Icon":null,"Color":null,"Group":null,"IsSource":false,)"
              R"("LastModifiedAt":"0001-01-01T00:00:00",)"
              R"("Entries":[{"ListId":"","ParentId":null,"ArticleId":null,)"
              R"("DokumentId":null,"Kind":null,"Names":null,"Title":null,"TitleOverride":null,"Color":null,)"
              R"("SortOrder":0}]})");

    Dto::ChangelogDto changelog;
    // Entries is reached through ->, so this relies on a new changelog already holding a list; the
    // same goes for Shelves below.
    changelog.Entries->emplace_back(Dto::ChangelogEntryDto());
    // Kind is the one text of a new entry that is not null: it starts as "correction".
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::ChangelogDto(), changelog),
              R"({"Number":0,"PreviousNumber":null,"CreatedAt":"0001-01-01T00:00:00","Entries":[)"
              R"({"Kind":"correction","DokumentId":0,"Title":null,"Language":null,"Text":null}]})");

    // Format and FormatVersion start as "kavwiki-regal" and 1, so changing either default fails
    // here.
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), Regale::ShelfManifest()),
              R"({"Format":"kavwiki-regal","FormatVersion":1,"MinClientVersion":null,"Code":"","Number":0,)"
              R"("Name":null,"NameTranslations":null,"Description":null,"CreatedAt":"0001-01-01T00:00:00",)"
              R"("CatalogVersion":0,"Languages":[],"Books":[],"ArticleCount":0,"AssetCount":0,)"
              R"("FileName":null,)"
              R"("Size":null,"Sha256":null})");

    EXPECT_EQ(
        ContractsJsonContext::Write(ContractsJsonContext::ShelfUpdateRequest(), Regale::ShelfUpdateRequest()),
        R"({"Installed":[],"ClientVersion":null,"Platform":null})");

    Regale::ShelfUpdateResponse response;
    response.Shelves->emplace_back(Regale::ShelfUpdateRelease());
    // The texts of a new release start as "" and not as null, unlike the optional texts of the
    // manifest above.
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::ShelfUpdateResponse(), response),
              R"({"ServerTime":"0001-01-01T00:00:00","Shelves":[{"Code":"","Number":0,"Manifest":"",)"
              R"("Signature":"","FileUrl":"","FileName":"","Size":0,"Sha256":"","Installed":false}],)"
              R"("Unavailable":[]})");

    // A new catalog already names "standard" as its default profile. The small catalogs of the
    // resolver tests depend on that, as they never set it.
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::WikiCatalog(), Settings::WikiCatalog()),
              R"({"Version":0,"SavedAt":null,"Languages":[],"NameSystems":[],"ArticleKinds":[],)"
              R"("Sections":[],)"
              R"("BookGroups":[],"Profiles":[],"NameSourceTitles":[],"DefaultProfile":"standard",)"
              R"("DefaultLanguage":"de"})");
}

TEST(ContractsJsonWriting, AbsentRecordsListsAndTextsAreWrittenAsNull) {
    // The whole document may be absent too; the text is then the bare word null.
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::ArticleDto(), std::nullopt), "null");

    Regale::ShelfManifest manifest;
    // These three members hold a value in a new manifest, so null appears only after reset.
    // FormatVersion is left alone and stays 1.
    manifest.Format.reset();
    manifest.Code.reset();
    manifest.Languages.reset();
    // An absent list element keeps its place as null and is not skipped, so the positions of its
    // neighbours would not shift.
    manifest.Books->push_back(std::nullopt);
    EXPECT_EQ(ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), manifest),
              R"({"Format":null,"FormatVersion":1,"MinClientVersion":null,"Code":null,"Number":0,)"
              R"("Name":null,"NameTranslations":null,"Description":null,"CreatedAt":"0001-01-01T00:00:00",)"
              R"("CatalogVersion":0,"Languages":null,"Books":[null],"ArticleCount":0,"AssetCount":0,)"
              R"("FileName":null,)"
              R"("Size":null,"Sha256":null})");
}

TEST(ContractsJsonWriting, TextsMapKeysAndNumbersUseTheProgramsForms) {
    Regale::ShelfManifest manifest;
    // A new manifest has no translations, so the map must be created before Set can be called on
    // it.
    manifest.NameTranslations.emplace();
    manifest.NameTranslations->Set("Größe", "<a href='x'>&+`</a>\\\"\t\x7F");
    // These four bytes are U+1F600, which needs two escapes. 0x1F600 - 0x10000 = 0xF600; its upper
    // ten bits 0x3D give D83D, its lower ten bits 0x200 give DE00.
    manifest.NameTranslations->Set("zh", "\xF0\x9F\x98\x80");
    const auto json = ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), manifest);
    EXPECT_NE(json.find(R"("NameTranslations":{"Gr\u00F6\u00DFe":)"
                        R"("\u003Ca href=\u0027x\u0027\u003E\u0026\u002B\u0060\u003C/a\u003E)"
                        R"(\\\u0022\t\u007F","zh":"\uD83D\uDE00"})"),
              std::string::npos)
        << json;

    // The manifest text of an update answer is a string that holds JSON.
    Regale::ShelfUpdateResponse response;
    Regale::ShelfUpdateRelease release;
    release.Manifest = R"({"Code":"a"})";
    response.Shelves->push_back(release);
    // The inner quotes are escaped, so a reader decodes the answer once to get the manifest text
    // and parses that text a second time.
    EXPECT_NE(ContractsJsonContext::Write(ContractsJsonContext::ShelfUpdateResponse(), response)
                  .find(R"("Manifest":"{\u0022Code\u0022:\u0022a\u0022}")"),
              std::string::npos);
}

TEST(ContractsJsonWriting, FailsOnNaNInfinityAndBrokenTextWithThePath) {
    Dto::ArticleDto article;
    // Each emplace returns a reference to the new element, which lets one chain build article,
    // recipe, variant and ingredient.
    article.Recipe.emplace()
        .Variants.emplace_back(Dto::RecipeVariantDto())
        ->Ingredients.emplace_back(Dto::IngredientDto());
    // The reference points into the nested lists. It stays valid because nothing is added to them
    // afterwards.
    auto& ingredient = *article.Recipe->Variants[0]->Ingredients[0];
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ingredient.Order = bad;
        try {
            ContractsJsonContext::Write(ContractsJsonContext::ArticleDto(), article);
            // Reached only when Write returned without throwing. ADD_FAILURE records this and lets
            // the loop go on to the next value.
            ADD_FAILURE() << bad;
        } catch (const ContractsJsonError& e) {
            // The path starts at $ for the document, joins members with dots and counts list
            // elements from 0.
            EXPECT_EQ(e.Path(), "$.Recipe.Variants[0].Ingredients[0].Order");
        }
    }

    Dto::ArticleDto text;
    // The valid first keyword puts the broken one at index 1, which shows that the path counts
    // elements.
    text.Keywords = {"gut", "\xED\xA0\xBD"}; // a lone high surrogate, encoded as if it were a character
    try {
        ContractsJsonContext::Write(ContractsJsonContext::ArticleDto(), text);
        ADD_FAILURE();
    } catch (const ContractsJsonError& e) {
        EXPECT_EQ(e.Path(), "$.Keywords[1]");
    }
}

TEST(ContractsJsonTypeInfo, KnowsTheRegistryTypesAndNothingElse) {
    const auto* article = ContractsJsonContext::GetTypeInfo(typeid(Dto::ArticleDto));
    ASSERT_NE(article, nullptr);
    // The addresses are compared: lookup by type and the typed handle must lead to the same
    // object, not to two equal ones.
    EXPECT_EQ(article, ContractsJsonContext::ArticleDto().Info);
    EXPECT_EQ(article->Kind, JsonValueKind::Record);
    EXPECT_EQ(article->RecordName, "ArticleDto");
    // ASSERT stops the test here on a wrong count, since the indexes 4 and 13 below could
    // otherwise run past the end.
    ASSERT_EQ(article->Members.size(), 14u);
    EXPECT_EQ(article->Members[4].Name, "Names");
    // The encoded name already includes the quotes and the colon that stand before the value.
    EXPECT_EQ(article->Members[4].EncodedName, R"("Names":)");
    EXPECT_EQ(article->Members[4].Type, std::type_index(typeid(Names::NameSet)));
    EXPECT_EQ(article->Members[13].Name, "LastModifiedAt");

    // Lookup goes by the exact C++ type, so a type with std::optional around it is a different
    // entry from the one without.
    const std::type_index known[] = {
        typeid(Translations::TranslationText),
        typeid(std::vector<std::optional<Settings::SectionDefinition>>),
        typeid(std::optional<std::vector<std::optional<Names::NameGroupPart>>>),
        typeid(std::vector<std::int64_t>),
        typeid(std::vector<std::optional<std::string>>),
        typeid(TextMap<std::optional<Translations::TranslationText>>),
        typeid(TextMap<std::optional<std::vector<std::optional<std::string>>>>),
        typeid(std::optional<std::string>),
        typeid(std::optional<std::int32_t>),
        typeid(double),
        typeid(std::optional<Velmora::Core::Dezimal>),
        typeid(std::optional<DateTime>),
    };
    for (const auto& type : known)
        EXPECT_NE(ContractsJsonContext::GetTypeInfo(type), nullptr) << type.name();

    const auto* map =
        ContractsJsonContext::GetTypeInfo(typeid(TextMap<std::optional<Settings::NameTemplates>>));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Kind, JsonValueKind::Map);
    // The element type of a map includes its std::optional, so the lookup of an element must ask
    // for the optional type.
    EXPECT_EQ(map->Element, std::type_index(typeid(std::optional<Settings::NameTemplates>)));

    // Several of these are near misses: double is known but std::optional<double> is not, and
    // ArticleDto is known but a list of them is not. Knowing a type does not make its lists, maps
    // or optionals known.
    const std::type_index unknown[] = {
        typeid(float),
        typeid(std::optional<double>),
        typeid(std::vector<std::optional<Names::NameSet>>),
        typeid(std::vector<std::optional<Dto::ArticleDto>>),
        typeid(TextMap<std::int32_t>),
        typeid(std::vector<std::int32_t>),
    };
    for (const auto& type : unknown)
        EXPECT_EQ(ContractsJsonContext::GetTypeInfo(type), nullptr) << type.name();
}
