/*
 * Checks how a hit turns its stored JSON fields into typed values and how SearchJson writes stored
 * fields and id lists. Get and Read take the same type descriptions, but Read throws where a value
 * does not fit, while Get answers with the default of the type. A hit is not changed when snippets
 * are added; a new one is made that shares its fields.
 */
#include "IndexFiles.h"

#include <Velmora.Search/SearchFieldJsonContext.h>
#include <Velmora.Search/SearchJson.h>
#include <Velmora.Search/SearchResult.h>

using namespace Velmora::Search;
namespace Json = SearchFieldJsonContext;

namespace {

/// A hit whose stored document is this JSON object.
SearchResult Hit(const std::string& json) {
    SearchResult::FieldMap fields;
    for (auto& [name, value] : Velmora::Core::ReadJson(json).members)
        fields.insert_or_assign(name, value);
    // The fixed id, score and key are compared again in the snippet test below.
    return SearchResult(3, 1.5f, std::move(fields), "key");
}

} // namespace

// The default depends on the description: false for Boolean, 0 for the plain numbers, and nullopt
// for texts, lists and the optional types.
TEST(SearchResult, GetReadsStoredValuesAndGivesTheDefaultForWhatDoesNotFit) {
    const auto hit = Hit(R"({"lang":"de","langs":"[\"de\",\"en\"]","list":["a",null],"map":"  {\"a\":1}",)"
                         R"("oops":"{oops","none":null,"flag":true,"word":"abc","n":42,"half":1.5,)"
                         R"("big":3000000000,"huge":1e400,"empty":"  ","arr":[1]})");
    using Texts = Json::TextList;
    EXPECT_EQ(hit.Get("lang", Json::String()), "de");
    // Field names are case-sensitive here, unlike the names of snippets.
    EXPECT_EQ(hit.Get("Lang", Json::String()), std::nullopt);
    EXPECT_EQ(hit.Get("missing", Json::Boolean()), false);
    // A list or object stored as JSON text inside a string reads like the list or object itself, unless
    // text is asked for.
    EXPECT_EQ(hit.Get("langs", Json::Texts()), (Texts{"de", "en"}));
    EXPECT_EQ(hit.Get("langs", Json::String()), "[\"de\",\"en\"]");
    EXPECT_EQ(hit.Get("list", Json::Texts()), (Texts{"a", std::nullopt}));
    // Leading spaces do not stop the string from being read as an object.
    ASSERT_TRUE(hit.Get("map", Json::Object()));
    EXPECT_EQ(hit.Get("map", Json::Object())->at("a").text, "1");
    // The text starts like an object but does not parse, so the default is returned instead of an
    // error.
    EXPECT_EQ(hit.Get("oops", Json::Texts()), std::nullopt);
    EXPECT_EQ(hit.Get("empty", Json::Texts()), std::nullopt);
    EXPECT_EQ(hit.Get("none", Json::Boolean()), false);
    EXPECT_EQ(hit.Get("none", Json::String()), std::nullopt);
    EXPECT_EQ(hit.Get("none", Json::OptionalInt64()), std::nullopt);
    EXPECT_EQ(hit.Get("flag", Json::Boolean()), true);
    EXPECT_EQ(hit.Get("flag", Json::OptionalBoolean()), true);
    EXPECT_EQ(hit.Get("flag", Json::String()), std::nullopt);
    EXPECT_EQ(hit.Get("word", Json::Int64()), 0);
    EXPECT_EQ(hit.Get("n", Json::Int64()), 42);
    EXPECT_EQ(hit.Get("n", Json::Int32()), 42);
    EXPECT_EQ(hit.Get("n", Json::OptionalInt64()), 42);
    EXPECT_EQ(hit.Get("n", Json::Double()), 42.0);
    EXPECT_EQ(hit.Get("n", Json::String()), std::nullopt);
    // A fraction is not cut down to 1; it does not fit an integer at all.
    EXPECT_EQ(hit.Get("half", Json::Int64()), 0);
    EXPECT_EQ(hit.Get("half", Json::Single()), 1.5f);
    EXPECT_EQ(hit.Get("half", Json::OptionalDouble()), 1.5);
    // 3000000000 is above the 32-bit maximum of 2147483647. The result is 0, not a wrapped number,
    // and Int64 still reads the value.
    EXPECT_EQ(hit.Get("big", Json::Int32()), 0);
    EXPECT_EQ(hit.Get("big", Json::Int64()), 3000000000);
    // 1e400 is beyond the range of a double, and the default is given rather than infinity.
    EXPECT_EQ(hit.Get("huge", Json::Double()), 0.0);
    // One number among the elements makes the whole list unfit, whereas the null in "list" above
    // is accepted as an empty entry.
    EXPECT_EQ(hit.Get("arr", Json::Texts()), std::nullopt);
    EXPECT_EQ(hit.Get("arr", Json::Element()).elements.size(), 1u);

    // A stored null counts as present, although Get returns the default for it. HasField is the
    // way to tell it from a missing field.
    EXPECT_TRUE(hit.HasField("none"));
    EXPECT_FALSE(hit.HasField("Lang"));
    EXPECT_FALSE(hit.HasField("missing"));
}

TEST(SearchResult, ReadRaisesWhatGetTurnsIntoTheDefault) {
    const auto hit = Hit(R"({"oops":"{oops","word":"abc"})");
    // There are two kinds of failure: text that is not valid JSON gives JsonReadError, and a value
    // of the wrong type gives JsonConversionError.
    EXPECT_THROW(SearchResult::Read(hit.Fields().at("oops"), Json::Texts()), Velmora::Core::JsonReadError);
    EXPECT_THROW(SearchResult::Read(hit.Fields().at("word"), Json::Int64()), JsonConversionError);
    // Asked for as text, the string is never parsed, so its broken JSON does not matter.
    EXPECT_EQ(SearchResult::Read(hit.Fields().at("oops"), Json::String()), "{oops");

    // Other errors of a type description pass unchanged.
    const JsonTypeInfo<int> failing = [](const Velmora::Core::JsonValue&) -> int {
        throw std::logic_error("reader fault");
    };
    EXPECT_THROW(hit.Get("word", failing), std::logic_error);

    // An empty description is a mistake of the caller, so Get raises it instead of returning a
    // default, even when the field does not exist.
    const JsonTypeInfo<bool> missing;
    EXPECT_EQ(IndexFiles::MessageOf<ArgumentError>([&] { hit.Get("word", missing); }),
              "A JSON type description is required.");
    EXPECT_THROW(hit.Get("absent", missing), ArgumentError);
    EXPECT_THROW(SearchResult::Read(hit.Fields().at("word"), missing), ArgumentError);
}

TEST(SearchResult, SnippetsMakeANewHitWithTheSameValues) {
    const auto hit = Hit(R"({"a":1})");
    EXPECT_TRUE(hit.Snippets().empty());
    EXPECT_TRUE(hit.MatchedFields().empty());
    const auto withSnippets = hit.WithSnippets(SnippetInfo{{{"Names", "<mark>x</mark>"}}, {"Names", "text"}});
    EXPECT_EQ(withSnippets.Id(), 3u);
    EXPECT_EQ(withSnippets.Score(), 1.5f);
    EXPECT_EQ(withSnippets.Key(), "key");
    // Equal addresses show that both hits share one field map and that the values are not copied.
    EXPECT_EQ(&withSnippets.Fields(), &hit.Fields());
    EXPECT_EQ(withSnippets.Snippets().at("names"), "<mark>x</mark>");
    EXPECT_EQ(withSnippets.MatchedFields(), (std::vector<std::string>{"Names", "text"}));
    EXPECT_TRUE(hit.Snippets().empty());
}

TEST(SearchJson, StoredFieldsKeepAssignedBmpCharactersAndEscapeControlsAndUnassignedCodePoints) {
    const std::vector<std::pair<std::string, FieldValue>> values{
        {"lang", FieldValue(std::string("de"))},
        {"langs", FieldValue(std::vector<std::string>{"de", "en"})},
        {"flag", FieldValue(false)},
        {"text", FieldValue(std::string("Größe <b> & 'x'+\"\\ 当\t\x7f\u0085\u00A0\u0378\uFDD0😀"))},
    };
    // Letters and the no-break space stay as they are. The unassigned U+0378 and the noncharacter
    // U+FDD0 are escaped, and the emoji U+1F600, outside the BMP, becomes its surrogate pair D83D
    // DE00.
    EXPECT_EQ(SearchJson::StoredFields(values), "{\"lang\":\"de\",\"langs\":[\"de\",\"en\"],\"flag\":false,"
                                                "\"text\":\"Größe <b> & 'x'+\\\"\\\\ 当\\t"
                                                "\\u007F\\u0085\u00A0\\u0378\\uFDD0\\uD83D\\uDE00\"}");
    // Invalid UTF-8 is refused here, while SearchText::Prepare replaces it.
    EXPECT_THROW(SearchJson::StoredFields({{"text", FieldValue(std::string("\xff"))}}), ArgumentError);
}

TEST(SearchJson, IdListIsACompactJsonArray) {
    EXPECT_EQ(SearchJson::IdList({}), "[]");
    const std::vector<std::int64_t> one{-5};
    EXPECT_EQ(SearchJson::IdList(one), "[-5]");
    // The ids keep the order they were given in; they are not sorted.
    const std::vector<std::int64_t> three{12, 7, 40};
    EXPECT_EQ(SearchJson::IdList(three), "[12,7,40]");
}
