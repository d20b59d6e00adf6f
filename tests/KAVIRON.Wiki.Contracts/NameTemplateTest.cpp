/*
 * Checks the name template language from its text to the finished name. Parsing is tried through
 * both entry points, TryParse with its out parameters and the throwing Parse, and the key
 * occurrences and node tree are compared with hand-written ones. Rendering takes one path: Render
 * parses the text, wraps a NameSet in NameSetValues and fills the slots under a NameRenderContext
 * that carries language, fallbacks, suppressed systems and transform. The tests share no state;
 * small helpers build the inputs afresh.
 */
#include "NamesTestPrinting.h"

#include <KAVIRON.Wiki.Contracts/Names/NameSetValues.h>
#include <KAVIRON.Wiki.Contracts/Names/NameTemplate.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Names = KAVIRON::Wiki::Contracts::Names;
using Names::NameRenderContext;
using Names::NameTemplate;
using Names::NameTemplateError;

namespace {

// Holds TryParse to its contract on each call: return value, template and error must agree, so
// exactly one of template and error is set. Both checks only record a failure, so the caller still
// gets the error to compare.
std::optional<NameTemplateError> ErrorOf(std::string_view text) {
    std::optional<NameTemplate> parsed;
    std::optional<NameTemplateError> error;
    const bool parses = NameTemplate::TryParse(text, parsed, error);
    EXPECT_EQ(parses, !error.has_value());
    EXPECT_NE(parsed.has_value(), error.has_value());
    return error;
}

// Wraps one slot in the given number of groups, so two levels give [[{a}]]. The slot inside lets a
// render show that a value gets out through all levels.
std::string Nested(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') + "{a}" +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Keys are written without the braces of a template: a system such as lat, or system and language
// such as name:de.
Names::NameSet NamesOf(std::initializer_list<std::pair<const char*, const char*>> values) {
    Names::NameSet names;
    for (const auto& [key, value] : values)
        names.Values.Set(key, std::string(value));
    return names;
}

// Uses the throwing Parse, so a faulty template ends the test with an exception instead of passing
// for an empty result.
std::string Render(std::string_view text, const Names::NameSet& names, const NameRenderContext& context) {
    return NameTemplate::Parse(text).Render(Names::NameSetValues(names), context);
}

// German without fallbacks, suppressed systems or transform, so {name:*} can only be filled from
// name:de.
NameRenderContext InGerman() {
    return NameRenderContext{"de", {}, std::nullopt, {}};
}

} // namespace

TEST(NameTemplateParse, EverySyntaxErrorHasItsGermanMessageAndPosition) {
    const struct {
        std::string text;
        // Zero-based. It points at the offending character, or at the opener when a bracket is
        // never closed: x{lat| reports 1, the brace, and not the end of the text. For {name:de:x}
        // it is 8, the second colon, and for Nested(33) it is 32, the first bracket beyond the
        // limit.
        std::int32_t position;
        // Compared word for word, so a changed parser message needs a change here. Uppercase
        // errors quote just the faulty half of the key: {name:DE} names DE and offers de, without
        // the system. An escaped clef is quoted whole, although it takes two code units.
        std::string message;
    } cases[] = {
        {R"(abc\)", 3, R"(„\“ am Ende der Vorlage; als Text „\\“ schreiben.)"},
        {R"(a\n)", 1, R"(„\n“ ist kein gültiges Escape; erlaubt sind \{ \} \[ \] \| und \\.)"},
        {"a\\\U0001D11E", 1,
         "„\\\U0001D11E“ ist kein gültiges Escape; erlaubt sind \\{ \\} \\[ \\] \\| und \\\\."},
        {"a}b", 1, R"(„}“ ohne öffnendes „{“; als Text „\}“ schreiben.)"},
        {"[a}]", 2, R"(„}“ ohne öffnendes „{“; als Text „\}“ schreiben.)"},
        {"a]", 1, R"(„]“ ohne öffnendes „[“; als Text „\]“ schreiben.)"},
        {"a|b", 1, R"(„|“ ist nur in {…} und […] erlaubt; als Text „\|“ schreiben.)"},
        {Nested(33), 32, "Optionale Teile sind zu tief verschachtelt (höchstens 32 Ebenen)."},
        {"x[{a}", 1, "„[“ wird nicht mit „]“ geschlossen."},
        {"[a|b", 0, "„[“ wird nicht mit „]“ geschlossen."},
        {"{}", 0, "Leerer Platzhalter „{}“."},
        {"ab{}", 2, "Leerer Platzhalter „{}“."},
        {"{a b}", 2, "Leerraum ist in {…} nicht erlaubt."},
        {"{lat\u00A0}", 4, "Leerraum ist in {…} nicht erlaubt."},
        {"{a[b}", 2,
         "„[“ ist in {…} nicht erlaubt (fehlt davor ein „}“?); Schlüssel bestehen aus a–z, 0–9, „_“, „-“, "
         "„:“ und „*“."},
        {"{a{b}", 2,
         "„{“ ist in {…} nicht erlaubt (fehlt davor ein „}“?); Schlüssel bestehen aus a–z, 0–9, „_“, „-“, "
         "„:“ und „*“."},
        {R"({a\})", 2,
         R"(„\“ ist in {…} nicht erlaubt (fehlt davor ein „}“?); Schlüssel bestehen aus a–z, 0–9, „_“, „-“, „:“ und „*“.)"},
        {"abc{", 3, "„{“ wird nicht mit „}“ geschlossen."},
        {"x{lat|", 1, "„{“ wird nicht mit „}“ geschlossen."},
        {"{a||b}", 3, "Leere Alternative im Platzhalter (z. B. „{a||b}“)."},
        {"{a|}", 3, "Leere Alternative im Platzhalter (z. B. „{a||b}“)."},
        {"{|a}", 1, "Leere Alternative im Platzhalter (z. B. „{a||b}“)."},
        {"{:de}", 1, "Vor „:“ fehlt das Namenssystem."},
        {"{name:}", 5, "Nach „:“ fehlt die Sprache (z. B. „de“ oder „*“)."},
        {"{name:de:x}", 8, "Ein Schlüssel hat höchstens ein „:“."},
        {"{Lat}", 1, "Großbuchstaben sind in Schlüsseln nicht erlaubt („Lat“ → „lat“)."},
        {"{laT}", 3, "Großbuchstaben sind in Schlüsseln nicht erlaubt („laT“ → „lat“)."},
        {"{name:DE}", 6, "Großbuchstaben sind in Schlüsseln nicht erlaubt („DE“ → „de“)."},
        {"{1lat}", 1, "Namenssystem muss mit einem Kleinbuchstaben a–z beginnen („1lat“)."},
        {"{name:_de}", 6, "Sprache muss mit einem Kleinbuchstaben a–z beginnen („_de“)."},
        {"{name:de*}", 8, "Ungültiges Zeichen „*“ in Sprache „de*“; erlaubt sind a–z, 0–9 und „-“."},
        {"{la-t}", 3, "Ungültiges Zeichen „-“ in Namenssystem „la-t“; erlaubt sind a–z, 0–9 und „_“."},
        {"{lät}", 2, "Ungültiges Zeichen „ä“ in Namenssystem „lät“; erlaubt sind a–z, 0–9 und „_“."},
        // Positions count UTF-16 code units: € is one, the clef a surrogate pair of two.
        {"€{a b}", 3, "Leerraum ist in {…} nicht erlaubt."},
        {"\U0001D11E{a b}", 4, "Leerraum ist in {…} nicht erlaubt."},
    };
    for (const auto& c : cases) {
        const auto error = ErrorOf(c.text);
        // Stops here on a missing error, because the next lines dereference the optional.
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->Position, c.position) << c.text;
        EXPECT_EQ(error->Message, c.message) << c.text;
        try {
            // Parse must fail on the same texts with an equal error. ADD_FAILURE is reached only
            // when it returns normally, and what() carries the message alone, without the
            // position.
            NameTemplate::Parse(c.text);
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const Names::NameTemplateException& e) {
            EXPECT_EQ(e.Error(), *error);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(NameTemplateParse, NoTextIsAnErrorAndTheEmptyTextIsATemplate) {
    std::optional<NameTemplate> parsed;
    std::optional<NameTemplateError> error;
    EXPECT_FALSE(NameTemplate::TryParse(std::nullopt, parsed, error));
    EXPECT_EQ(error, (NameTemplateError{0, "Keine Vorlage angegeben."}));
    EXPECT_FALSE(parsed);

    // Both out parameters are reused: error still holds the failure from above, so the check below
    // shows that a successful TryParse clears it.
    ASSERT_TRUE(NameTemplate::TryParse("", parsed, error));
    EXPECT_TRUE(parsed->Nodes().empty());
    EXPECT_FALSE(error);
    EXPECT_EQ(parsed->Render(Names::NameSetValues(NamesOf({{"lat", "Radix"}})), InGerman()), "");
}

TEST(NameTemplateParse, ThirtyTwoNestedGroupsAreTheLimit) {
    // 32 levels parse and still deliver the value; the error table has the other side of the
    // limit, where 33 fail.
    EXPECT_FALSE(ErrorOf(Nested(32)));
    EXPECT_EQ(Render(Nested(32), NamesOf({{"a", "A"}}), InGerman()), "A");
}

TEST(NameTemplateParse, KeepsKeysWithPositionsAndTheShapeOfTheTemplate) {
    // The backslash turns the middle bracket into plain text, so the template reads as slot,
    // group, literal bracket, group.
    const auto parsed = NameTemplate::Parse("{lat|name:*}[ ({pinyin})]\\[[x]");
    EXPECT_EQ(parsed.ToString(), "{lat|name:*}[ ({pinyin})]\\[[x]");
    EXPECT_EQ(parsed.Keys(), (std::vector<std::string>{"lat", "name:*", "pinyin"}));
    // An occurrence holds the full key, its system, the language if one is written, and the
    // position. Positions point at the key itself: pinyin starts at 16, after its brace at 15, and
    // name:* at 5, after the bar at 4.
    const std::vector<NameTemplate::KeyOccurrence> occurrences = {
        {"lat", "lat", std::nullopt, 1}, {"name:*", "name", "*", 5}, {"pinyin", "pinyin", std::nullopt, 16}};
    EXPECT_EQ(parsed.Occurrences(), occurrences);

    using Node = NameTemplate::Node;
    // The alternatives of a slot stay in written order in one SlotNode. A group holds a list of
    // alternatives, each a node list of its own, hence the extra braces, followed by the HasSlots
    // flag. The flag is false for [x], which holds literal text alone. The escaped bracket arrives
    // without its backslash.
    const std::vector<Node> nodes = {
        Node{NameTemplate::SlotNode{{occurrences[0], occurrences[1]}}},
        Node{NameTemplate::OptionalNode{
            {{Node{NameTemplate::TextNode{" ("}}, Node{NameTemplate::SlotNode{{occurrences[2]}}},
              Node{NameTemplate::TextNode{")"}}}},
            true}},
        Node{NameTemplate::TextNode{"["}},
        Node{NameTemplate::OptionalNode{{{Node{NameTemplate::TextNode{"x"}}}}, false}},
    };
    EXPECT_EQ(parsed.Nodes(), nodes);

    // HasSlots looks through inner groups: the outer group has no slot of its own, yet counts as
    // having one through [{a}].
    const auto nested = NameTemplate::Parse("[x[{a}]]");
    EXPECT_TRUE(std::get<NameTemplate::OptionalNode>(nested.Nodes().front().Value).HasSlots);
}

TEST(NameTemplateRender, FillsPlaceholdersAndShowsOptionalPartsOnlyWithTheirNames) {
    const auto full = NamesOf(
        {{"pinyin", "Dang Gui"}, {"name:de", "Engelwurz"}, {"lat", "Radix"}, {"name:en", "Angelica"}});
    // Trace of {lat|name:*}[ ({pinyin})] with this set: neither alternative of the slot has a
    // value, so it yields nothing; the group yields a blank and (Dang Gui), and the leading blank
    // is trimmed. An empty slot outside a group does not spoil the rest.
    const auto pinyinOnly = NamesOf({{"pinyin", "Dang Gui"}});
    const auto pinyinAndGerman = NamesOf({{"pinyin", "Dang Gui"}, {"name:de", "Engelwurz"}});
    // With one code missing, [{punkt_de}/{punkt_lat} ] disappears as a whole, Lu 7 and the slash
    // included, and only Lieque stays.
    const auto oneCode = NamesOf({{"punkt_de", "Lu 7"}, {"name:de", "Lieque"}});
    const auto twoCodes = NamesOf({{"punkt_de", "Lu 7"}, {"punkt_lat", "P7"}, {"name:de", "Lieque"}});
    const auto none = NamesOf({});
    // Literal text never makes a name by itself: if no slot gets a value, the result is empty.
    // Beside a filled slot a group without slots does show, as in [Nr. ]{lat}. Alternatives of a
    // group are tried from the left, so [{hanzi}|-] falls to the dash when hanzi is missing. A
    // failing inner group takes the outer one with it, so [ x[{hanzi}]] leaves no x behind.
    const struct {
        std::string what;
        std::string text;
        // Refers to one of the sets above, so rows can share a set without copying it.
        const Names::NameSet& names;
        std::string result;
    } cases[] = {
        {"German name, then Pinyin", "{lat|name:*}[ ({pinyin})]", pinyinAndGerman, "Engelwurz (Dang Gui)"},
        {"Latin name first", "{lat|name:*}[ ({pinyin})]", full, "Radix (Dang Gui)"},
        {"Pinyin part alone, blank dropped", "{lat|name:*}[ ({pinyin})]", pinyinOnly, "(Dang Gui)"},
        {"group fails as a whole", "[{punkt_de}/{punkt_lat} ]{name:*}", oneCode, "Lieque"},
        {"group with both codes", "[{punkt_de}/{punkt_lat} ]{name:*}", twoCodes, "Lu 7/P7 Lieque"},
        {"fixed word with name", "Akupunktur {name:*}", oneCode, "Akupunktur Lieque"},
        {"fixed word without name", "Akupunktur {name:*}", pinyinOnly, ""},
        {"literal text only", "Fertigarznei", full, ""},
        {"empty template", "", full, ""},
        {"literal group shows beside a name", "[Nr. ]{lat}", full, "Nr. Radix"},
        {"escaped brackets", "\\[{lat}\\]", full, "[Radix]"},
        {"escaped brackets without a name", "\\[{lat}\\]", none, ""},
        {"blanks between values collapse", "{lat}   {hanzi}  {pinyin}", full, "Radix Dang Gui"},
        {"second alternative of a group", "[{hanzi}|{pinyin}|-] {lat}", full, "Dang Gui Radix"},
        {"literal alternative of a group", "[{hanzi}|-] {lat}", full, "- Radix"},
        {"nested group without its name fails the outer one", "{lat}[ x[{hanzi}]]", full, "Radix"},
        {"nested group with its name", "{lat}[ x[{pinyin}]]", full, "Radix xDang Gui"},
        {"key with a language", "{name:en}", full, "Angelica"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Render(c.text, c.names, InGerman()), c.result) << c.what;
}

TEST(NameTemplateRender, StarKeysFollowTheLanguageAndItsFallbacks) {
    const auto names = NamesOf({{"name:de", "Engelwurz"}, {"name:en", "Angelica"}, {"lat", "Radix"}});
    EXPECT_EQ(Render("{name:*}", names, {"en", {"de"}, std::nullopt, {}}), "Angelica");
    // There is no Spanish name and the empty fallback is passed over, so en is found before de is
    // tried.
    EXPECT_EQ(Render("{name:*}", names, {"es", {"", "en", "de"}, std::nullopt, {}}), "Angelica");
    EXPECT_EQ(Render("{name:*}", names, {"", {"en"}, std::nullopt, {}}), "Angelica");
    // With no language to try, and likewise for fr without fallbacks, the slot stays empty: a name
    // in some other language is not used as a last resort.
    EXPECT_EQ(Render("{name:*}", names, {"", {}, std::nullopt, {}}), "");
    EXPECT_EQ(Render("{name:*}", names, {"fr", {}, std::nullopt, {}}), "");
}

TEST(NameTemplateRender, SuppressedSystemsAreSkippedAndValuesPassTheTransform) {
    const auto names = NamesOf({{"pinyin", "Dang Gui"}, {"lat", "Radix"}});
    // Suppression acts on the system, and the slot moves on to its next alternative as if the name
    // were missing. Suppressing lat changes nothing, because pinyin already fills the slot.
    EXPECT_EQ(Render("{pinyin|lat}", names, {"de", {}, std::vector<std::string>{"pinyin"}, {}}), "Radix");
    EXPECT_EQ(Render("{pinyin|lat}", names, {"de", {}, std::vector<std::string>{"lat"}, {}}), "Dang Gui");

    // The transform gets the system of the alternative that won, here pinyin and not hanzi, which
    // is listed first. Literal text such as the slash bypasses it and stays untagged.
    const Names::NameValueTransform tagged([](std::string_view system, std::string_view name) {
        return std::string(system) + "=" + std::string(name);
    });
    EXPECT_EQ(Render("{hanzi|pinyin}[ / {lat}]", names, {"de", {}, std::nullopt, tagged}),
              "pinyin=Dang Gui / lat=Radix");
}
