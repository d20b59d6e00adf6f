/*
 * Pins down the helper functions of HtmlBlockFields one by one, mostly with tables of an input and
 * its expected result. The cases cover field names and kinds, value lookup, dates, link and image
 * addresses, encoding and line splitting. The tests share no state, and Values and Entries merely
 * convert between lists and an HtmlValueMap. In the table loops a failing case prints its input
 * and the remaining cases still run.
 */
#include <Velmora.Blocks/HtmlBlockFields.h>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Velmora::Blocks;
using Kind = HtmlBlockFieldKind;

namespace {

// Sets the entries in the order given, which matters where keys collide. A nullopt value stands
// for null and is different from an empty text.
HtmlValueMap Values(std::initializer_list<std::pair<std::string, std::optional<std::string>>> entries) {
    HtmlValueMap map;
    for (const auto& [key, value] : entries)
        map.Set(key, value);
    return map;
}

// Copies the entries in iteration order, so comparing the result checks the order of the map as
// well as its content.
std::vector<std::pair<std::string, std::optional<std::string>>> Entries(const HtmlValueMap& map) {
    return {map.begin(), map.end()};
}

} // namespace

TEST(HtmlBlockFieldHelpers, NamesDecodeReferencesCollapseWhiteSpaceAndTrim) {
    // References are decoded before white space is collapsed, so two "&nbsp;" end as one blank.
    // "&#x44;" is "D" and "&#33;" is "!". An unknown name, a surrogate, the number zero and a
    // reference without its semicolon stay as they were written.
    const struct {
        std::string raw;
        std::string name;
    } cases[] = {
        {"Dosis", "Dosis"},
        {"  Datum der   Einnahme ", "Datum der Einnahme"},
        {"Vor&nbsp;&nbsp;name", "Vor name"},
        {"Vor\u00A0\u2003name", "Vor name"},
        {"Vor&amp;Nach", "Vor&Nach"},
        {"&#x44;osis&#33;", "Dosis!"},
        {"&unbekannt; &#xD800; &#0;", "&unbekannt; &#xD800; &#0;"},
        {"&auml", "&auml"},
        {"\t\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::NormalizeName(c.raw), c.name) << c.raw;
}

TEST(HtmlBlockFieldHelpers, KindWordsInAnyCaseAndOtherWordsAreNoKind) {
    // A missing or blank kind means Line, whereas a word that is not known gives nullopt, so a
    // caller can tell "not stated" from "wrong". The words are German, hence "date" is no kind.
    const struct {
        std::optional<std::string> text;
        std::optional<Kind> kind;
    } cases[] = {
        {std::nullopt, Kind::Line}, {"", Kind::Line},        {"  ", Kind::Line},       {"zeile", Kind::Line},
        {"Text", Kind::Text},       {"LISTE", Kind::List},   {" link ", Kind::Link},   {"DaTuM", Kind::Date},
        {"bild", Kind::Image},      {"Menge", std::nullopt}, {"Bilder", std::nullopt}, {"date", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::ParseKind(c.text), c.kind) << c.text.value_or("(null)");
    EXPECT_EQ(HtmlBlockFields::KindName(Kind::Line), "Zeile");
    EXPECT_EQ(HtmlBlockFields::KindName(Kind::List), "Liste");
    EXPECT_EQ(HtmlBlockFields::KindName(Kind::Date), "Datum");
    EXPECT_EQ(HtmlBlockFields::KindName(Kind::Image), "Bild");
}

TEST(HtmlBlockFieldHelpers, LookupNormalisesKeysDropsBlankOnesAndLetTheLaterEntryWin) {
    HtmlValueMap values;
    values.Set("dosis", "1");
    values.Set("Vor&amp;Nach", "x");
    values.Set("  ", "leer");
    values.Set("Vor\u00A0name", std::nullopt);
    values.Set(" Vor  name ", "2");
    values.Set("DOSIS", "2");
    // "dosis" and "DOSIS" are one key: the entry keeps its first spelling and position but takes
    // the later value "2". In the same way " Vor  name " replaces the null set under the spelling
    // with a no-break space.
    EXPECT_EQ(Entries(HtmlBlockFields::Lookup(values)),
              (std::vector<std::pair<std::string, std::optional<std::string>>>{
                  {"dosis", "2"}, {"Vor&Nach", "x"}, {"Vor name", "2"}}));
    EXPECT_TRUE(HtmlBlockFields::Lookup({}).empty());
    EXPECT_EQ(Entries(HtmlBlockFields::Lookup(Values({{"A", std::nullopt}}))),
              (std::vector<std::pair<std::string, std::optional<std::string>>>{{"A", std::nullopt}}))
        << "a null value is kept";
}

TEST(HtmlBlockFieldHelpers, DatesOnlyInTheExactFormAndOnlyWhenTheyExist) {
    using namespace std::chrono;
    // White space around the date is accepted, but the form within is strict. "+024-03-05" has the
    // right length and still fails, and full-width digits do not count as digits. Year 0 is
    // refused although year_month_day itself considers it valid, so a check with ok() alone would
    // not be enough.
    const struct {
        std::optional<std::string> text;
        std::optional<year_month_day> date;
    } cases[] = {
        {"2024-03-05", 2024y / March / 5},
        {" 2024-03-05\u00A0", 2024y / March / 5},
        {"0001-01-01", 1y / January / 1},
        {"9999-12-31", 9999y / December / 31},
        {"2024-02-29", 2024y / February / 29},
        {"2023-02-29", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-3-5", std::nullopt},
        {"05.03.2024", std::nullopt},
        {"2024-03-05T10:00", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"+024-03-05", std::nullopt},
        {"2024/03/05", std::nullopt},
        {"２０２４-03-05", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::TryParseDate(c.text), c.date) << c.text.value_or("(null)");
}

TEST(HtmlBlockFieldHelpers, DatesAreWrittenInGermanWithoutLeadingZeros) {
    using namespace std::chrono;
    // Neither the day nor the year is padded: 5 stays "5" and the year 987 keeps three digits.
    EXPECT_EQ(HtmlBlockFields::FormatDate(2024y / March / 5), "5. März 2024");
    EXPECT_EQ(HtmlBlockFields::FormatDate(987y / December / 24), "24. Dezember 987");
    EXPECT_EQ(HtmlBlockFields::FormatDate(1y / January / 1), "1. Januar 1");
}

TEST(HtmlBlockFieldHelpers, LinkAddressesNeedAnAllowedSchemeAndSomethingAfterIt) {
    // The scheme must stand at the very start, in any case, with at least one character after it;
    // a leading blank is not trimmed away. The last case has a long s (U+017F), which Unicode case
    // folding turns into "s", so the comparison must ignore case for ASCII letters only.
    const struct {
        std::string text;
        bool allowed;
    } cases[] = {
        {"https://x", true},
        {"HTTPS://x", true},
        {"http://x", true},
        {"HtTp://x", true},
        {"mailto:a@b", true},
        {"tel:1", true},
        {"articlelink://a", true},
        {"ArticleLink://a", true},
        {"https://", false},
        {"http://", false},
        {"tel:", false},
        {"mailto:", false},
        {"articlelink://", false},
        {"ftp://x", false},
        {" https://x", false},
        {"https:/x", false},
        {"javascript:alert(1)", false},
        {"JavaScript://%0aalert(1)", false},
        {"data:text/html,x", false},
        {"/relativ", false},
        {"", false},
        {"httpſ://x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::IsAllowedLink(c.text), c.allowed) << c.text;
}

TEST(HtmlBlockFieldHelpers, ImageAddressesAreHttpOrReferencesWithoutScheme) {
    // A colon marks a scheme only if it comes before any "/", "?" or "#". Therefore "a.png?x=1:2"
    // and "a#b:c" are references, while "c:/a.png" is refused. The tab in "java\tscript:" does not
    // hide the scheme, because browsers drop tabs from an address.
    const struct {
        std::string text;
        bool allowed;
    } cases[] = {
        {"https://x", true},
        {"HTTP://x", true},
        {"bilder/a.png", true},
        {"/a.png", true},
        {"//cdn/a.png", true},
        {"a.png?x=1:2", true},
        {"a#b:c", true},
        {"a.png", true},
        {"https://", false},
        {"data:image/png;base64,AAAA", false},
        {"tel:123", false},
        {"ftp://h/a.png", false},
        {"c:/a.png", false},
        {"javascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"", false},
        {" a.png", false},
        {"\u00A0a.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::IsAllowedImage(c.text), c.allowed) << c.text;
}

TEST(HtmlBlockFieldHelpers, EncodingForTextQuotedAndUnquotedValues) {
    EXPECT_EQ(HtmlBlockFields::Encode("Tom's & Jerry <b>"), "Tom&#39;s &amp; Jerry &lt;b&gt;");
    // An ampersand is encoded even where it already begins a reference, so "&amp;" in a value is
    // shown as those five characters and not as "&".
    EXPECT_EQ(HtmlBlockFields::Encode("&amp; \"x\" ä`="), "&amp;amp; &quot;x&quot; ä`=");
    // The second argument tells whether the attribute value stands without quotes. There a blank
    // would end the value, so white space, "=" and the backtick become numeric references; between
    // quotes they can stay as they are.
    EXPECT_EQ(HtmlBlockFields::EncodeAttribute("a b=c", true), "a&#32;b&#61;c");
    EXPECT_EQ(HtmlBlockFields::EncodeAttribute("a b=c", false), "a b=c");
    EXPECT_EQ(HtmlBlockFields::EncodeAttribute("`x`\t\u00A0\u3000\"<", true),
              "&#96;x&#96;&#9;&#160;&#12288;&quot;&lt;");
    EXPECT_EQ(HtmlBlockFields::EncodeAttribute("`x`\t\"<", false), "`x`\t&quot;&lt;");
}

TEST(HtmlBlockFieldHelpers, EveryKindOfLineBreakEndsALineAndEmptyLinesRemain) {
    // "\r\n" is one break but "\n\r" is two, which leaves an empty line between them. A break at
    // the end adds a last empty line, and an empty text still has one line. The vertical tab is
    // white space but ends no line.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\fb\u0085c\u2028d\u2029e", {"a", "b", "c", "d", "e"}},
        {"a\n", {"a", ""}},
        {"a\vb", {"a\vb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::Lines(c.text), c.lines) << c.text;
}
