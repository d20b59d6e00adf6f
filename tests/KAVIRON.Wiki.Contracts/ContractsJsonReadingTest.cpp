/*
 * Pins down how JSON text is read into the contract records, mostly through tables of small
 * inputs. A row names a helper that reads the input as one record type and writes it back; Check
 * then looks for an expected piece in the written text, or for the path carried by the
 * ContractsJsonError. Separate tests cover null and missing members, members that refuse null, and
 * the equality of an empty object with a new record. Because values are judged by their written
 * form, a change in writing can fail these rows too.
 */
#include "ContractsTestSupport.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using ContractsTests::ReadWrite;
using KAVIRON::Wiki::Contracts::ContractsJsonContext;
using KAVIRON::Wiki::Contracts::ContractsJsonError;

namespace {

using Via = std::string (*)(std::string_view);

// This helper and those below differ only in the record type they read as the root. They share the
// signature of Via, so a table row can pick its record by naming one of them.
std::string Request(std::string_view j) {
    return ReadWrite(ContractsJsonContext::ShelfUpdateRequest(), j);
}
std::string Response(std::string_view j) {
    return ReadWrite(ContractsJsonContext::ShelfUpdateResponse(), j);
}
std::string Manifest(std::string_view j) {
    return ReadWrite(ContractsJsonContext::ShelfManifest(), j);
}
std::string Changelog(std::string_view j) {
    return ReadWrite(ContractsJsonContext::ChangelogDto(), j);
}
std::string Book(std::string_view j) {
    return ReadWrite(ContractsJsonContext::BookDto(), j);
}
std::string Article(std::string_view j) {
    return ReadWrite(ContractsJsonContext::ArticleDto(), j);
}
std::string Catalog(std::string_view j) {
    return ReadWrite(ContractsJsonContext::WikiCatalog(), j);
}
std::string Names(std::string_view j) {
    return ReadWrite(ContractsJsonContext::NameSet(), j);
}

/// Reading `input` either gives a value whose written form contains `written`, or fails at `failsAt`.
struct Case {
    std::string what;
    Via via;
    std::string input;
    // Only a part of the output, so that a row shows just what it is about. An empty string would
    // be found in any output and prove nothing.
    std::string written;
    // Decides which way Check goes: empty means the input must be readable, anything else is the
    // exact path the error must carry.
    std::string failsAt;
};

// Leaves failsAt empty, which sends the row down the branch that expects a value.
Case Gives(std::string what, Via via, std::string input, std::string written) {
    return {std::move(what), via, std::move(input), std::move(written), {}};
}
// The path must not be empty, or Check would expect a successful read; a failure at the root is
// written "$".
Case FailsAt(std::string what, Via via, std::string input, std::string path) {
    return {std::move(what), via, std::move(input), {}, std::move(path)};
}

// Runs the rows in order. A wrong path, a missing piece of output or a read that should have
// failed is recorded and the loop goes on, while an exception in a row that expects a value ends
// it. In a row that expects a failure, only ContractsJsonError is caught; an exception of another
// type leaves this function.
void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // Adds the row's description and input to failure messages, since the line number is the
        // same for all rows.
        SCOPED_TRACE(c.what + ": " + c.input);
        if (c.failsAt.empty()) {
            std::string written;
            // ASSERT returns from Check when the read throws, so the remaining rows of that table
            // do not run.
            ASSERT_NO_THROW(written = c.via(c.input));
            EXPECT_NE(written.find(c.written), std::string::npos) << written;
        } else {
            try {
                const auto written = c.via(c.input);
                ADD_FAILURE() << "read without failure: " << written;
            } catch (const ContractsJsonError& e) {
                EXPECT_EQ(e.Path(), c.failsAt) << e.what();
            }
        }
    }
}

// An article whose recipe holds one variant with one ingredient of these members.
std::string Ingredient(std::string_view members) {
    // Errors in these members are therefore reported below $.Recipe.Variants[0].Ingredients[0].
    return R"({"Recipe":{"Variants":[{"Ingredients":[{)" + std::string(members) + "}]}]}}";
}

// The object counts as the first level, so Nested(64) writes 63 opening and 63 closing brackets.
// The smallest useful argument is 2: with 1 the member has no value and the text is no JSON, and
// with 0 the count turns negative and becomes a huge size in the cast.
std::string Nested(int levels) {
    // An object holding an undeclared member, then arrays down to `levels` levels in all.
    return R"({"Extra":)" + std::string(static_cast<std::size_t>(levels - 1), '[') +
           std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}

// The row that turns 12:00+05:00 into 09:00+02:00 needs Berlin's summer time as local time, hence
// this base.
class ContractsJsonReading : public ContractsTests::InBerlin {};

} // namespace

// The path tells two sorts of failure apart. A value that is sound JSON but does not fit its
// member is reported at that member, as $.Platform for the number 3. Text that breaks the syntax,
// the encoding or the depth limit is reported at "$" however deep the fault lies, as for the lone
// surrogate in the same member.
TEST_F(ContractsJsonReading, EdgeCasesOfTheReadingRules) {
    // Shared by the rows on undeclared members and on member order. Both give their members in
    // another order or with extras, yet must be written alike: declared members only, in a fixed
    // order, with the absent ones as null.
    const std::string installed =
        R"({"Installed":[{"Code":"a","Number":3}],"ClientVersion":null,"Platform":null})";
    // The limits are tried at their edges: 2147483648 is 2^31, one more than a 32-bit integer
    // holds, 9223372036854775808 is 2^63 and 79228162514264337593543950336 is 2^96. In the time
    // row, 12:00 at +05:00 is 07:00 UTC and so 09:00 at +02:00. Several expected pieces end in a
    // comma or brace on purpose: without it, "Amount":1500 would also be found in "Amount":15000.
    Check({
        // Null, and values of the wrong kind.
        Gives("null text stays absent", Request, R"({"Installed":[{"Code":null}]})",
              R"([{"Code":null,"Number":0}])"),
        FailsAt("null integer", Request, R"({"Installed":[{"Number":null}]})", "$.Installed[0].Number"),
        FailsAt("string for integer", Request, R"({"Installed":[{"Number":"3"}]})", "$.Installed[0].Number"),
        FailsAt("integer with fraction", Request, R"({"Installed":[{"Number":3.0}]})",
                "$.Installed[0].Number"),
        FailsAt("integer with exponent", Request, R"({"Installed":[{"Number":3e0}]})",
                "$.Installed[0].Number"),
        FailsAt("beyond 32 bits", Request, R"({"Installed":[{"Number":2147483648}]})",
                "$.Installed[0].Number"),
        Gives("lowest 32-bit integer", Request, R"({"Installed":[{"Number":-2147483648}]})",
              R"("Number":-2147483648)"),
        Gives("minus zero", Request, R"({"Installed":[{"Number":-0}]})", R"("Number":0})"),
        FailsAt("number for text", Request, R"({"Platform":3})", "$.Platform"),
        FailsAt("flag for text", Request, R"({"Platform":true})", "$.Platform"),
        FailsAt("string for flag", Response, R"({"Shelves":[{"Installed":"true"}]})",
                "$.Shelves[0].Installed"),
        FailsAt("number for flag", Response, R"({"Shelves":[{"Installed":1}]})", "$.Shelves[0].Installed"),
        FailsAt("null for a size that is not optional", Response, R"({"Shelves":[{"Size":null}]})",
                "$.Shelves[0].Size"),
        FailsAt("object for list", Request, R"({"Installed":{}})", "$.Installed"),
        FailsAt("array for record", Request, "[]", "$"),
        FailsAt("string for record", Request, R"("{}")", "$"),

        // Member names, order and repetition.
        Gives("lower-case name is dropped", Request, R"({"Installed":[{"code":"a"}]})",
              R"([{"Code":"","Number":0}])"),
        Gives("a repeated member's last value wins", Request, R"({"Installed":[{"Code":"a","Code":"b"}]})",
              R"("Code":"b")"),
        Gives("undeclared members are skipped", Request,
              R"({"Neu":[true,{"x":null}],)"
              R"("Installed":[{"Extra":{"x":[1,{"y":"3"}]},"Code":"a","Number":3}]})",
              installed),
        Gives("any member order", Request, R"({"Platform":null,"Installed":[{"Number":3,"Code":"a"}]})",
              installed),
        Gives("missing list keeps its default", Request, "{}", R"("Installed":[])"),
        Gives("null list stays absent", Request, R"({"Installed":null})", R"("Installed":null)"),
        Gives("null element stays", Request, R"({"Installed":[null]})", R"("Installed":[null])"),
        Gives("literal null is no record", Request, "null", "null"),
        Gives("white space around the value", Request, " \r\n\t{} ", R"({"Installed":[])"),

        // Syntax and limits.
        FailsAt("block comment", Request, R"({/* x */"Installed":[]})", "$"),
        FailsAt("line comment", Request, "{\"Installed\":[] // x\n}", "$"),
        FailsAt("trailing comma in object", Request, R"({"Installed":[],})", "$"),
        FailsAt("trailing comma in array", Request, R"({"Installed":[null,]})", "$"),
        Gives("64 levels", Request, Nested(64), R"("Installed":[])"),
        FailsAt("65 levels", Request, Nested(65), "$"),
        FailsAt("a second value", Request, "{} {}", "$"),
        FailsAt("empty text", Request, "", "$"),
        FailsAt("invalid UTF-8", Request, "{\"Platform\":\"\xC3\"}", "$"),
        FailsAt("unpaired surrogate escape", Request, R"({"Platform":"\uD83D"})", "$"),
        Gives("paired surrogate escape", Request, R"({"Platform":"\uD83D\uDE00"})",
              R"("Platform":"\uD83D\uDE00")"),

        // 64-bit ids never pass through a double.
        Gives("id above 2^53", Book, R"({"Entries":[{"DokumentId":9007199254740993}]})",
              R"("DokumentId":9007199254740993)"),
        Gives("largest 64-bit id", Response, R"({"Shelves":[{"Size":9223372036854775807}]})",
              R"("Size":9223372036854775807)"),
        FailsAt("beyond 64 bits", Response, R"({"Shelves":[{"Size":9223372036854775808}]})",
                "$.Shelves[0].Size"),
        FailsAt("id with fraction", Book, R"({"Entries":[{"DokumentId":9007199254740993.0}]})",
                "$.Entries[0].DokumentId"),

        // Decimals keep their scale; doubles take their shortest form.
        Gives("decimal keeps its scale", Article, Ingredient(R"("Amount":1.50)"), R"("Amount":1.50,)"),
        Gives("decimal with exponent", Article, Ingredient(R"("Amount":1.5E+3)"), R"("Amount":1500,)"),
        Gives("decimal with negative exponent", Article, Ingredient(R"("Amount":1e-2)"), R"("Amount":0.01,)"),
        FailsAt("decimal beyond 96 bits", Article, Ingredient(R"("Amount":79228162514264337593543950336)"),
                "$.Recipe.Variants[0].Ingredients[0].Amount"),
        FailsAt("string for decimal", Article, R"({"Recipe":{"PackageSize":{"Amount":"1.50"}}})",
                "$.Recipe.PackageSize.Amount"),
        Gives("double", Article, Ingredient(R"("Order":0.1)"), R"("Order":0.1,)"),
        Gives("large double", Article, Ingredient(R"("Order":100000000000000000000)"), R"("Order":1E+20,)"),
        Gives("double below the smallest", Article, Ingredient(R"("Order":1e-400)"), R"("Order":0,)"),
        FailsAt("double beyond the largest", Article, Ingredient(R"("Order":1e400)"),
                "$.Recipe.Variants[0].Ingredients[0].Order"),

        // Times.
        Gives("date alone is midnight, unspecified", Changelog, R"({"CreatedAt":"2024-05-01"})",
              R"("CreatedAt":"2024-05-01T00:00:00",)"),
        Gives("offset becomes the machine's local time", Changelog,
              R"({"CreatedAt":"2024-05-01T12:00:00+05:00"})", R"("CreatedAt":"2024-05-01T09:00:00+02:00",)"),
        Gives("UTC stays UTC", Changelog, R"({"CreatedAt":"2024-05-01T12:00:00.5Z"})",
              R"("CreatedAt":"2024-05-01T12:00:00.5Z",)"),
        FailsAt("number for time", Changelog, R"({"CreatedAt":20240501})", "$.CreatedAt"),
        FailsAt("time not in the form", Changelog, R"({"CreatedAt":"01.05.2024"})", "$.CreatedAt"),
        FailsAt("null time", Changelog, R"({"CreatedAt":null})", "$.CreatedAt"),

        // Paths through maps.
        FailsAt("map value of the wrong kind", Names, R"({"Values":{"a b":1}})", "$.Values['a b']"),
        FailsAt("map as array", Catalog, R"({"NameSystems":[{"Label":["de"]}]})", "$.NameSystems[0].Label"),
    });
}

// Which members turn JSON null into an empty value and which keep it differs per record.
TEST_F(ContractsJsonReading, NullAndMissingMembersPerRecord) {
    // Three outcomes have to be kept apart. Null may become an empty value, as with the article's
    // Keywords, which are written as []. It may stay null, as with the Installed list of a
    // request. A missing member takes the record's default instead, so a change without Kind is
    // written as "correction" while a null Kind stays null. Even members of the same name differ:
    // Size may be null in a manifest but not in a release of the response.
    Check({
        Gives("article names", Article, R"({"Names":null})",
              R"("Names":{"Values":{},"Synonyms":{},"Sources":[],"Groups":[]})"),
        Gives("article translations", Article, R"({"Translations":null})", R"("Translations":{})"),
        Gives("article keywords", Article, R"({"Keywords":null})", R"("Keywords":[])"),
        Gives("article id null", Article, R"({"Id":null})", R"({"Id":null,)"),
        Gives("article id missing", Article, "{}", R"({"Id":"",)"),
        Gives("article recipe", Article, R"({"Recipe":null})", R"("Recipe":null)"),
        Gives("recipe variants", Article, R"({"Recipe":{"Variants":null}})", R"("Variants":[])"),
        Gives("variant ingredients", Article, R"({"Recipe":{"Variants":[{"Ingredients":null}]}})",
              R"("Ingredients":[])"),
        Gives("ingredient amount", Article, Ingredient(R"("Amount":null)"), R"("Amount":null)"),
        Gives("translation from an empty object", Article, R"({"Translations":{"en":{"Neu":1}}})",
              R"({"en":{"Content":null,"CautionText":null,"Status":null,"OutdatedBlockIds":null}})"),
        Gives("book entries null", Book, R"({"Entries":null})", R"("Entries":[]})"),
        Gives("book title translations", Book, R"({"TitleTranslations":null})",
              R"("TitleTranslations":null)"),
        Gives("book entry names", Book, R"({"Entries":[{"Names":null}]})", R"("Names":null)"),
        Gives("change list entries null", Changelog, R"({"Entries":null})", R"("Entries":null})"),
        Gives("change kind null", Changelog, R"({"Entries":[{"Kind":null}]})", R"({"Kind":null,)"),
        Gives("change kind missing", Changelog, R"({"Entries":[{}]})", R"({"Kind":"correction",)"),
        Gives("manifest format missing", Manifest, "{}", R"({"Format":"kavwiki-regal","FormatVersion":1,)"),
        Gives("manifest format null", Manifest, R"({"Format":null})", R"({"Format":null,)"),
        Gives("manifest lists null", Manifest, R"({"Languages":null,"Books":null})",
              R"("Languages":null,"Books":null)"),
        Gives("manifest size null", Manifest, R"({"Size":null})", R"("Size":null)"),
        Gives("manifest size 0", Manifest, R"({"Size":0})", R"("Size":0)"),
        Gives("manifest book without title", Manifest, R"({"Books":[{"Id":"b"}]})",
              R"([{"Id":"b","Title":null}])"),
        Gives("answer lists missing", Response, "{}", R"("Shelves":[],"Unavailable":[])"),
        Gives("answer lists null", Response, R"({"Shelves":null,"Unavailable":null})",
              R"("Shelves":null,"Unavailable":null)"),
        Gives("release without installed", Response, R"({"Shelves":[{"Neu":{"a":1}}]})",
              R"("Installed":false})"),
        Gives("catalog default language missing", Catalog, "{}", R"("DefaultLanguage":"de"})"),
        Gives("catalog default language null", Catalog, R"({"DefaultLanguage":null})",
              R"("DefaultLanguage":null})"),
        Gives("catalog lists null", Catalog, R"({"Languages":null})", R"("Languages":null,)"),
        Gives("catalog label null", Catalog, R"({"BookGroups":[{"Label":null}]})", R"("Label":null)"),
        Gives("name set values null", Names, R"({"Values":null})", R"({"Values":{},)"),
        Gives("name source key null", Names, R"({"Sources":[{"Key":null,"DokumentIds":null}]})",
              R"([{"Key":null,"Value":"","DokumentIds":[]}])"),
        Gives("name group parts null", Names, R"({"Groups":[{"Parts":null}]})", R"([{"Parts":[]}])"),
        Gives("map key twice keeps the last value", Names, R"({"Values":{"a":"1","b":"2","a":"3"}})",
              R"({"Values":{"a":"3","b":"2"},)"),
        FailsAt("null document id of a source", Names, R"({"Sources":[{"DokumentIds":[1,null]}]})",
                "$.Sources[0].DokumentIds[1]"),
    });
}

// The counterpart to the rows above: numbers, flags and times that are not optional have no way to
// hold null, so the read must fail rather than fall back to the default a missing member would
// get.
TEST_F(ContractsJsonReading, MembersThatCannotBeNullFailOnNull) {
    // One bad member per input, so a failure to throw points at that member. The paths are not
    // compared here, only the type of the error.
    const std::pair<Via, const char*> cases[] = {
        {Article, R"({"DokumentId":null})"},
        {Article, R"({"IsImportant":null})"},
        {Article, R"({"IsCaution":null})"},
        {Article, R"({"Version":null})"},
        {Article, R"({"LastModifiedAt":null})"},
        {Article, R"({"Recipe":{"IsRecipeSource":null}})"},
        {Article, R"({"Recipe":{"Variants":[{"Ingredients":[{"Order":null}]}]}})"}, // an ingredient's order
        {Article, R"({"Recipe":{"PackageSize":{"Amount":null}}})"},
        {Book, R"({"IsSource":null})"},
        {Book, R"({"LastModifiedAt":null})"},
        {Book, R"({"Entries":[{"SortOrder":null}]})"},
        {Changelog, R"({"Number":null})"},
        {Changelog, R"({"Entries":[{"DokumentId":null}]})"},
        {Manifest, R"({"FormatVersion":null})"},
        {Manifest, R"({"CatalogVersion":null})"},
        {Catalog, R"({"Version":null})"},
        {Catalog, R"({"Languages":[{"Order":null}]})"},
        {Catalog, R"({"NameSystems":[{"HiddenWithoutPinyin":null}]})"},
        {Catalog, R"({"NameSourceTitles":[{"DokumentId":null}]})"},
    };
    // An input that reads without failure, or throws something other than ContractsJsonError, is
    // recorded, and the loop goes on to the next.
    for (const auto& [via, input] : cases)
        EXPECT_THROW(via(input), ContractsJsonError) << input;
}

// Compares whole records, so a member whose default after reading differs from the one set by its
// constructor shows up even when no row above names it. This matters for defaults that are not
// empty, such as the manifest's Format "kavwiki-regal" and the catalog's DefaultLanguage "de".
TEST_F(ContractsJsonReading, AnEmptyObjectReadsAsANewRecord) {
    using namespace KAVIRON::Wiki::Contracts;
    // The result of Read is compared directly with a record, so a read that returned none would
    // fail here as well.
    EXPECT_EQ(ContractsJsonContext::Read(ContractsJsonContext::ArticleDto(), "{}"), Dto::ArticleDto());
    EXPECT_EQ(ContractsJsonContext::Read(ContractsJsonContext::ShelfManifest(), "{}"),
              Regale::ShelfManifest());
    EXPECT_EQ(ContractsJsonContext::Read(ContractsJsonContext::WikiCatalog(), "{}"), Settings::WikiCatalog());
}
