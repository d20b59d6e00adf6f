/*
 * Reads one block from JSON, writes it back in compact form and compares the text and the recorded
 * warnings with a table. Check drives every test here and gets the text from ReadAndWrite, which
 * replaces an unreadable block by its reason and path. Since the whole block is written, a row
 * also fixes the order of members, their defaults and which of them are left out. The tests divide
 * the value forms among them: numbers, texts and booleans, enumerations, link items, bytes and
 * GUIDs, and lists and maps.
 */
#include "BlockTestSupport.h"

#include <Velmora.Blocks/UnknownBlock.h>
#include <gtest/gtest.h>

using namespace Velmora::Blocks;
using BlockTest::Compact;
using BlockTest::DefaultLink;
using BlockTest::ReadOne;
using BlockTest::WarningRecorder;

namespace {

// One row of a table. Rows that expect a failure often leave out the Id, because only the reason
// is compared then.
struct Case {
    std::string input;
    /// The block written compact, or "Unknown: " and the reason when it could not be read.
    std::string expected;
    // Left out, it demands that the block is read without any warning, apart from the general
    // report that Check removes for unreadable blocks.
    std::vector<std::string> warnings = {};
};

// Gives one of three texts: a marker for no block at all, the reason of an unreadable block, or
// the compact JSON. All are plain strings, so a row that expected JSON shows the reason when
// reading fails.
std::string ReadAndWrite(const std::string& input) {
    const auto block = ReadOne(input);
    if (block == nullptr)
        return "(kein Block)";
    // Tested before writing, so that the reason is compared and not what the unreadable block
    // would be written as. A missing reason leaves the prefix alone.
    if (const auto* unknown = dynamic_cast<const UnknownBlock*>(block.get()))
        return "Unknown: " + unknown->Reason.value_or("");
    return Compact(*block);
}

// An unreadable block reports that, with its kind; the reason says what and where.
void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // A new recorder for each row, created before the block is read, so that warnings do not
        // carry over from the row before.
        WarningRecorder recorder;
        EXPECT_EQ(ReadAndWrite(c.input), c.expected) << c.input;
        // Taken only after the reading above, which is where the warnings arise.
        auto warnings = recorder.Take();
        // The general report is dropped only when the row expects a failure and this is the sole
        // warning. With a second warning beside it both stay and the comparison fails, so an
        // unexpected one cannot hide behind it. The size is checked before the first element is
        // read.
        if (c.expected.starts_with("Unknown: ") && warnings.size() == 1 &&
            warnings[0].find("konnte nicht gelesen werden und bleibt unverändert erhalten (+Fehler)") !=
                std::string::npos)
            warnings.clear();
        EXPECT_EQ(warnings, c.warnings) << c.input;
    }
}

// Shared by Heading and LinkItem rows; each row adds the path of the member that failed.
const std::string Int32 = "Der Wert ist keine ganze Zahl im 32-Bit-Bereich";

} // namespace

// Text is accepted where it is a plain whole number with an optional sign, so "+4" and "-007"
// become 4 and -7, but blanks, hexadecimal and empty text are refused. A number written with a
// fraction or exponent is refused even when its value is whole, as with 1.0 and 1e1. Null is an
// error here, whereas an absent member keeps the default of its kind: 2 for Level, 20 for Height.
TEST(BlockMemberForms, NumbersAlsoAsStringsButNeverWithFractionsOutOfRangeOrNull) {
    // The expected heading up to the number; end supplies the rest. Id and Order come after the
    // block's own members, wherever the input had them.
    const std::string heading = R"({"BlockType":"Heading","Text":"","Level":)";
    const std::string end = R"(,"Id":"B","Order":0})";
    // The edges are tested on both sides. -2147483648 is the smallest 32-bit value and is read,
    // while 2147483648 is one above the largest and is refused. FileSize has 64 bits, so five
    // thousand million fits, and 9223372036854775808 is the first value that does not, with its
    // own wording of the reason. Negative heights and sizes pass, since only the number's form and
    // width are checked.
    Check({
        {R"({"BlockType":"Heading","Id":"B"})", heading + "2" + end},
        {R"({"BlockType":"Heading","Id":"B","Level":"3"})", heading + "3" + end},
        {R"({"BlockType":"Heading","Id":"B","Level":"+4"})", heading + "4" + end},
        {R"({"BlockType":"Heading","Id":"B","Level":"-007"})", heading + "-7" + end},
        {R"({"BlockType":"Heading","Id":"B","Level":-0})", heading + "0" + end},
        {R"({"BlockType":"Heading","Id":"B","Level":-2147483648})", heading + "-2147483648" + end},
        {R"({"BlockType":"Heading","Level":1.5})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":1.0})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":1e1})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":2147483648})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":"1.5"})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":" 4"})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":"0x10"})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":""})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":null})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Heading","Level":true})", "Unknown: " + Int32 + " (Pfad: $.Level)"},
        {R"({"BlockType":"Spacer","Id":"B"})", R"({"BlockType":"Spacer","Height":20,"Id":"B","Order":0})"},
        {R"({"BlockType":"Spacer","Id":"B","Height":-5})",
         R"({"BlockType":"Spacer","Height":-5,"Id":"B","Order":0})"},
        {R"({"BlockType":"Spacer","Id":"B","Order":"3"})",
         R"({"BlockType":"Spacer","Height":20,"Id":"B","Order":3})"},
        {R"({"BlockType":"Attachment","Id":"B","FileSize":5000000000})",
         R"({"BlockType":"Attachment","FileName":"","FileUrl":"","FileType":"","FileSize":5000000000,)"
         R"("Description":"","Id":"B","Order":0})"},
        {R"({"BlockType":"Attachment","Id":"B","FileSize":"-5000000000"})",
         R"({"BlockType":"Attachment","FileName":"","FileUrl":"","FileType":"","FileSize":-5000000000,)"
         R"("Description":"","Id":"B","Order":0})"},
        {R"({"BlockType":"Attachment","FileSize":9223372036854775808})",
         "Unknown: Der Wert ist keine ganze Zahl im 64-Bit-Bereich (Pfad: $.FileSize)"},
    });
}

// Both number types accept JSON numbers and text but differ in what they keep: a floating-point
// value is written in its shortest form, while a decimal keeps its trailing zeros.
TEST(BlockMemberForms, FloatingPointAndDecimalNumbers) {
    // The latitude appears twice because Coordinates is written from Latitude and Longitude. Every
    // accepted number therefore has to show in both places.
    const auto link = [](const std::string& latitude) {
        return R"({"BlockType":"Link","LinkItem":{"Title":"","Description":"","Type":"Article",)"
               R"("TargetId":"","Url":"","Latitude":)" +
               latitude + R"(,"Longitude":0,"Coordinates":[)" + latitude +
               R"(,0],"ShowMap":false,"MapHeight":300,"Email":"","Phone":""},"Id":"B","Order":0})";
    };
    // Expected table with one row and one cell. IntegerValue is always there with its default 0,
    // even though the input does not name it.
    const auto cell = [](const std::string& decimal) {
        return R"({"BlockType":"Table","Columns":[],"Rows":[{"Id":"00000000-0000-0000-0000-000000000001",)"
               R"("Cells":{"00000000-0000-0000-0000-000000000002":{"DecimalValue":)" +
               decimal + R"(,"IntegerValue":0}}}],"ShowHeader":true,"Id":"B","Order":0})";
    };
    // The input gives LinkItemValue as null, and a null member is not written, so the expected
    // cell holds only its numbers. The argument is raw JSON: quotes in it make the value a text.
    const auto cellInput = [](const std::string& decimal) {
        return R"({"BlockType":"Table","Id":"B","Rows":[{"Id":"00000000-0000-0000-0000-000000000001",)"
               R"("Cells":{"00000000-0000-0000-0000-000000000002":{"LinkItemValue":null,"DecimalValue":)" +
               decimal + "}}}]}";
    };
    // The same reason serves for overflow, for special names such as NaN and for malformed text.
    const std::string noDouble =
        "Unknown: Der Wert ist keine endliche Gleitkommazahl (Pfad: $.LinkItem.Latitude)";
    // Only the path, because decimals have two reasons: not a decimal at all, or too large for
    // one. List entries appear in the path by index in brackets, map entries by their key after a
    // dot.
    const std::string noDecimal = "(Pfad: $.Rows[0].Cells.00000000-0000-0000-0000-000000000002.DecimalValue)";
    // Too small and too large are treated differently: 1e-400 becomes 0, but 1e400 has no finite
    // value and fails. For decimals 2.50 stays 2.50, -0.000 loses its sign but not its places, and
    // 1.5E+3 is written out as 1500. The largest decimal is 2 to the power of 96, less 1, which is
    // the value ending in 335; the next one, ending in 336, does not fit. Text with a leading
    // blank is refused, as for whole numbers.
    Check({
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Latitude":48.5}})", link("48.5")},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Latitude":"-48.5e0"}})", link("-48.5")},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Latitude":"+1E2"}})", link("100")},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Latitude":1e-400}})", link("0")},
        {R"({"BlockType":"Link","LinkItem":{"Latitude":1e400}})", noDouble},
        {R"({"BlockType":"Link","LinkItem":{"Latitude":"Infinity"}})", noDouble},
        {R"({"BlockType":"Link","LinkItem":{"Latitude":"NaN"}})", noDouble},
        {R"({"BlockType":"Link","LinkItem":{"Latitude":".5"}})", noDouble},
        {R"({"BlockType":"Link","LinkItem":{"Latitude":"1,5"}})", noDouble},
        {R"({"BlockType":"Link","LinkItem":{"Latitude":null}})", noDouble},
        {cellInput("2.50"), cell("2.50")},
        {cellInput("\"2.50\""), cell("2.50")},
        {cellInput("-0.000"), cell("0.000")},
        {cellInput("1.5E+3"), cell("1500")},
        {cellInput("79228162514264337593543950335"), cell("79228162514264337593543950335")},
        {cellInput("79228162514264337593543950336"),
         "Unknown: Der Wert passt nicht in eine Dezimalzahl " + noDecimal},
        {cellInput("\" 1\""), "Unknown: Der Wert ist keine Dezimalzahl " + noDecimal},
        {cellInput("null"), "Unknown: Der Wert ist keine Dezimalzahl " + noDecimal},
    });
}

// Null and absent are different states. Content given as null stays null and is left out when
// written, while an absent Content comes back as an empty text; the same holds for Id and Title.
// Reading and writing a block thus does not turn one into the other.
TEST(BlockMemberForms, TextsBoolsAndUnknownMembers) {
    // A repeated member takes its last value, so Content "a" and then "b" gives "b". Member names
    // are matched with their case: "content" is as unknown as "Fremd", and both are dropped
    // without a warning. An Id may be any text and need not look like a GUID, but a number is not
    // converted to text. Booleans are stricter than numbers: "false" in quotes and 0 both make the
    // block unreadable.
    Check({
        {R"({"BlockType":"Text","Id":"B","Content":null})",
         R"({"BlockType":"Text","Style":"Normal","Id":"B","Order":0})"},
        {R"({"BlockType":"Text","Id":"B","Content":"a","Content":"b"})",
         R"({"BlockType":"Text","Content":"b","Style":"Normal","Id":"B","Order":0})"},
        {R"({"BlockType":"Text","Id":"B","Fremd":{"x":[1]},"content":"klein"})",
         R"({"BlockType":"Text","Content":"","Style":"Normal","Id":"B","Order":0})"},
        {R"({"BlockType":"Text","Id":null})",
         R"({"BlockType":"Text","Content":"","Style":"Normal","Order":0})"},
        {R"({"BlockType":"Text","Id":"beliebig { }"})",
         R"({"BlockType":"Text","Content":"","Style":"Normal","Id":"beliebig { }","Order":0})"},
        {R"({"BlockType":"Text","Id":5})", "Unknown: Der Wert ist kein JSON-Text (Pfad: $.Id)"},
        {R"({"BlockType":"Text","Content":{}})", "Unknown: Der Wert ist kein JSON-Text (Pfad: $.Content)"},
        {R"({"BlockType":"InfoCard","Id":"B","Title":null})",
         R"({"BlockType":"InfoCard","Content":"","Type":"Info","Id":"B","Order":0})"},
        {R"({"BlockType":"Table","Id":"B","ShowHeader":false})",
         R"({"BlockType":"Table","Columns":[],"Rows":[],"ShowHeader":false,"Id":"B","Order":0})"},
        {R"({"BlockType":"Table","ShowHeader":"false"})",
         "Unknown: Der Wert ist weder true noch false (Pfad: $.ShowHeader)"},
        {R"({"BlockType":"Table","ShowHeader":0})",
         "Unknown: Der Wert ist weder true noch false (Pfad: $.ShowHeader)"},
        {R"({"BlockType":"Html","Id":"B","Name":"N","TemplateId":null})",
         R"({"BlockType":"Html","Html":"","Name":"N","Id":"B","Order":0})"},
    });
}

// A bad enumeration value does not make the block unreadable. It falls back to the member with the
// value 0, and a warning is given only when a text or number was there that could not be matched;
// null, true, objects and arrays fall back silently.
TEST(BlockMemberForms, EnumerationsAreReadTolerantly) {
    // The expected block, with the name in the spelling in which it is written, whatever case or
    // number the input used.
    const auto text = [](const char* style) {
        return std::string(R"({"BlockType":"Text","Content":"","Style":")") + style +
               R"(","Id":"B","Order":0})";
    };
    // The style is inserted as raw JSON, so 2 and "2" in quotes are different inputs: a number and
    // a text.
    const auto input = [](const char* style) {
        return std::string(R"({"BlockType":"Text","Id":"B","Style":)") + style + "}";
    };
    // The warning quotes the value as it was given: " Zitat " keeps its blanks although they are
    // trimmed for the lookup.
    const auto byName = [](const char* value) {
        return "Unbekannter Wert '" + std::string(value) + "' für TextStyle - Standardwert verwendet";
    };
    // For numbers the warning does not repeat the value, so 7, -1 and 1.0 give the same text.
    const std::string byNumber = "Unbekannter Zahlenwert für TextStyle - Standardwert verwendet";
    // Text is trimmed, including a no-break space, then matched by name without case or as a whole
    // number; lists such as "Quote, Code" are not taken apart. For JSON numbers only the low 32
    // bits count: 4294967297 is 2 to the power of 32, plus 1, and reads as 1, Quote, without a
    // warning, while twenty nines exceed 64 bits and fall back. The spellings LowerAplha,
    // UpperAplha and DecimalNumer are what is read and written; LowerAlpha is not known and
    // becomes Disc. Numbers work across kinds, as 9 for the list style and 1 for ImagePosition
    // show.
    Check({
        {input("\"quote\""), text("Quote")},
        {input("\"QUOTE\""), text("Quote")},
        {input("\"1\""), text("Quote")},
        {input("\" Code \""), text("Code")},
        {input("\"\\tCode\\u00A0\""), text("Code")},
        {input("\"+2\""), text("Code")},
        {input("2"), text("Code")},
        {input("4294967297"), text("Quote")},
        {input("null"), text("Normal")},
        {input("true"), text("Normal")},
        {input("{\"x\":1}"), text("Normal")},
        {input("[1]"), text("Normal")},
        {input("\"Zitat\""), text("Normal"), {byName("Zitat")}},
        {input("\" Zitat \""), text("Normal"), {byName(" Zitat ")}},
        {input("\"Quote, Code\""), text("Normal"), {byName("Quote, Code")}},
        {input("\"1.0\""), text("Normal"), {byName("1.0")}},
        {input("\"\""), text("Normal"), {byName("")}},
        {input("7"), text("Normal"), {byNumber}},
        {input("-1"), text("Normal"), {byNumber}},
        {input("1.0"), text("Normal"), {byNumber}},
        {input("1e0"), text("Normal"), {byNumber}},
        {input("99999999999999999999"), text("Normal"), {byNumber}},
        {R"({"BlockType":"Divider","Id":"B","Style":"DOTTED"})",
         R"({"BlockType":"Divider","Style":"Dotted","Id":"B","Order":0})"},
        {R"({"BlockType":"InfoCard","Id":"B","Type":"Fehler"})",
         R"({"BlockType":"InfoCard","Title":"","Content":"","Type":"Info","Id":"B","Order":0})",
         {"Unbekannter Wert 'Fehler' für InfoCardType - Standardwert verwendet"}},
        // The fallback is the member with the value 0, not the kind's default Center.
        {R"({"BlockType":"Image","Id":"B","Alignment":"Middle"})",
         R"({"BlockType":"Image","ImageUrl":"","ImageMimeType":"","Caption":"","Alignment":"Left",)"
         R"("Width":100,"Id":"B","Order":0})",
         {"Unbekannter Wert 'Middle' für ImageAlignment - Standardwert verwendet"}},
        {R"({"BlockType":"Image","Id":"B","Alignment":null})",
         R"({"BlockType":"Image","ImageUrl":"","ImageMimeType":"","Caption":"","Alignment":"Left",)"
         R"("Width":100,"Id":"B","Order":0})"},
        {R"({"BlockType":"Video","Id":"B","Alignment":"right"})",
         R"({"BlockType":"Video","VideoUrl":"","Caption":"","Alignment":"Right","Width":10,"Id":"B",)"
         R"("Order":0})"},
        {R"({"BlockType":"Video","Id":"B","Alignment":"Mitte"})",
         R"({"BlockType":"Video","VideoUrl":"","Caption":"","Alignment":"Left","Width":10,"Id":"B",)"
         R"("Order":0})",
         {"Unbekannter Wert 'Mitte' für VideoAlignment - Standardwert verwendet"}},
        {R"({"BlockType":"ImageText","Id":"B","ImagePosition":1})",
         R"({"BlockType":"ImageText","ImageUrl":"","ImageMimeType":"","Text":"","ImagePosition":"Right",)"
         R"("ImageWidth":20,"Id":"B","Order":0})"},
        {R"({"BlockType":"Button","Id":"B","LinkItem":null,"Alignment":"Right"})",
         R"({"BlockType":"Button","Alignment":"Left","Id":"B","Order":0})",
         {"Unbekannter Wert 'Right' für ButtonAlignment - Standardwert verwendet"}},
        {R"({"BlockType":"List","Id":"B","Style":"lowerAPLHA"})",
         R"({"BlockType":"List","Items":[],"Style":"LowerAplha","Id":"B","Order":0})"},
        {R"({"BlockType":"List","Id":"B","Style":"LowerAlpha"})",
         R"({"BlockType":"List","Items":[],"Style":"Disc","Id":"B","Order":0})",
         {"Unbekannter Wert 'LowerAlpha' für ListStyle - Standardwert verwendet"}},
        {R"({"BlockType":"List","Id":"B","Style":9})",
         R"({"BlockType":"List","Items":[],"Style":"UpperAplha","Id":"B","Order":0})"},
        {R"({"BlockType":"DataDefinition","Id":"B","Style":"bold"})",
         R"({"BlockType":"DataDefinition","Style":"Bold","Groups":[],"Id":"B","Order":0})"},
        {R"({"BlockType":"ComparisonTable","Id":"B","ListStyle":"Fancy"})",
         R"({"BlockType":"ComparisonTable","LeftColumnTitle":"Links","RightColumnTitle":"Rechts",)"
         R"("ShowHeader":true,"ListStyle":"Disc","Rows":[],"Id":"B","Order":0})",
         {"Unbekannter Wert 'Fancy' für ListStyle - Standardwert verwendet"}},
        {R"({"BlockType":"Gallery","Id":"B","Items":[{"Type":"Audio"},{"Type":1}]})",
         R"({"BlockType":"Gallery","Items":[{"Type":"Image","Url":"","MimeType":"","Caption":""},)"
         R"({"Type":"Video","Url":"","MimeType":"","Caption":""}],"Id":"B","Order":0})",
         {"Unbekannter Wert 'Audio' für GalleryItemType - Standardwert verwendet"}},
        {R"({"BlockType":"Table","Id":"B","Columns":[)"
         R"({"Id":"00000000-0000-0000-0000-000000000001","Type":"decimalnumer"},)"
         R"({"Id":"00000000-0000-0000-0000-000000000002","Type":"Number"}]})",
         R"({"BlockType":"Table","Columns":[)"
         R"({"Id":"00000000-0000-0000-0000-000000000001","Name":"","Type":"DecimalNumer","Width":0,)"
         R"("SelectionItems":[],"DecimalFormat":"G"},)"
         R"({"Id":"00000000-0000-0000-0000-000000000002","Name":"","Type":"Text","Width":0,)"
         R"("SelectionItems":[],"DecimalFormat":"G"}],"Rows":[],"ShowHeader":true,"Id":"B","Order":0})",
         {"Unbekannter Wert 'Number' für TableColumnType - Standardwert verwendet"}},
    });
}

// Covers the nested link object, whose members follow the same rules as those of a block, but with
// LinkItem in the path.
TEST(BlockMemberForms, LinkItems) {
    // Wraps a written link item in its block, so that a row only states the item.
    const auto link = [](const std::string& item) {
        return R"({"BlockType":"Link","LinkItem":)" + item + R"(,"Id":"B","Order":0})";
    };
    // Differs from the untouched item in Type alone; both the number 2 and the name in lower case
    // must lead to it.
    const std::string typeCoordinates =
        R"({"Title":"","Description":"","Type":"Coordinates","TargetId":"","Url":"","Latitude":0,)"
        R"("Longitude":0,"Coordinates":[0,0],"ShowMap":false,"MapHeight":300,"Email":"","Phone":""})";
    // Without LinkItem, or with an empty object, the block gets a complete default item; with null
    // it has none, and the member is left out. Coordinates in the input is ignored in whatever
    // form, even as text, because the pair is derived when writing. KeepTitle is the opposite: it
    // is read and must be a real boolean, yet it does not appear in the output. An unknown Type
    // only warns, while a wrong form of MapHeight, Title or the item itself makes the whole block
    // unreadable.
    Check({
        {R"({"BlockType":"Link","Id":"B"})", link(DefaultLink)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":null})", R"({"BlockType":"Link","Id":"B","Order":0})"},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{}})", link(DefaultLink)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Coordinates":[1,2]}})", link(DefaultLink)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Coordinates":"kaputt"}})", link(DefaultLink)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"KeepTitle":false}})", link(DefaultLink)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Type":2}})", link(typeCoordinates)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Type":"coordinates"}})", link(typeCoordinates)},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Type":7}})",
         link(DefaultLink),
         {"Unbekannter Zahlenwert für LinkType - Standardwert verwendet"}},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Type":"Karte"}})",
         link(DefaultLink),
         {"Unbekannter Wert 'Karte' für LinkType - Standardwert verwendet"}},
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Title":null,"Phone":null}})",
         link(R"({"Description":"","Type":"Article","TargetId":"","Url":"","Latitude":0,"Longitude":0,)"
              R"("Coordinates":[0,0],"ShowMap":false,"MapHeight":300,"Email":""})")},
        // A nested object given twice is made anew: the second does not merge into the first.
        {R"({"BlockType":"Link","Id":"B","LinkItem":{"Title":"a"},"LinkItem":{"Url":"u"}})",
         link(R"({"Title":"","Description":"","Type":"Article","TargetId":"","Url":"u","Latitude":0,)"
              R"("Longitude":0,"Coordinates":[0,0],"ShowMap":false,"MapHeight":300,"Email":"","Phone":""})")},
        {R"({"BlockType":"Link","LinkItem":{"KeepTitle":"true"}})",
         "Unknown: Der Wert ist weder true noch false (Pfad: $.LinkItem.KeepTitle)"},
        {R"({"BlockType":"Link","LinkItem":{"MapHeight":true}})",
         "Unknown: " + Int32 + " (Pfad: $.LinkItem.MapHeight)"},
        {R"({"BlockType":"Link","LinkItem":{"Title":[]}})",
         "Unknown: Der Wert ist kein JSON-Text (Pfad: $.LinkItem.Title)"},
        {R"({"BlockType":"Link","LinkItem":"https://x"})",
         "Unknown: Der Wert ist kein JSON-Objekt (Pfad: $.LinkItem)"},
    });
}

// Both forms are texts with a strict syntax, and a violation makes the block unreadable instead of
// leaving the member at its default.
TEST(BlockMemberForms, BytesAndGuids) {
    // The argument is the whole ImageData member with its comma, or nothing when the member is not
    // written. Alignment is Center here because the input leaves it out.
    const auto image = [](const std::string& data) {
        return R"({"BlockType":"Image","ImageUrl":"",)" + data +
               R"("ImageMimeType":"","Caption":"","Alignment":"Center","Width":100,"Id":"B","Order":0})";
    };
    // The id is placed between quotes, so the null case cannot use this and is written out in the
    // table.
    const auto row = [](const std::string& id) {
        return R"({"BlockType":"ComparisonTable","Id":"B","Rows":[{"Id":")" + id + R"("}]})";
    };
    // The two item lists are absent from the input and are still written, as empty lists.
    const auto rowWritten = [](const std::string& id) {
        return R"({"BlockType":"ComparisonTable","LeftColumnTitle":"Links","RightColumnTitle":"Rechts",)"
               R"("ShowHeader":true,"ListStyle":"Disc","Rows":[{"Id":")" +
               id + R"(","LeftItems":[],"RightItems":[]}],"Id":"B","Order":0})";
    };
    // Wrong form, wrong digits and null share this reason; the path leads through the list index
    // to the member.
    const std::string noGuid = "Unknown: Der Wert ist keine GUID aus 32 Hexadezimalziffern in der Form "
                               "8-4-4-4-12 (Pfad: $.Rows[0].Id)";
    // Also given for a JSON array of numbers, so bytes are accepted only as text.
    const std::string noBase64 = "Unknown: Der Wert ist kein Base64-Text (Pfad: $.ImageData)";
    // Base64 must be complete: "AQI" lacks its padding, and neither blanks nor the URL alphabet
    // with "-" and "_" is accepted. A GUID needs its hyphens and takes no braces; upper-case
    // digits are read but written in lower case. The row with the leading blank has one digit
    // fewer, so it is still 36 characters long and would pass a check of the length alone.
    Check({
        {R"({"BlockType":"Image","Id":"B","ImageData":""})", image(R"("ImageData":"",)")},
        {R"({"BlockType":"Image","Id":"B","ImageData":"AQID"})", image(R"("ImageData":"AQID",)")},
        {R"({"BlockType":"Image","Id":"B","ImageData":"AQ=="})", image(R"("ImageData":"AQ==",)")},
        {R"({"BlockType":"Image","Id":"B","ImageData":null})", image("")},
        {R"({"BlockType":"Image","ImageData":"AQI"})", noBase64},
        {R"({"BlockType":"Image","ImageData":"AQ I="})", noBase64},
        {R"({"BlockType":"Image","ImageData":"AQ-_"})", noBase64},
        {R"({"BlockType":"Image","ImageData":[1,2]})", noBase64},
        {row("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"), rowWritten("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9")},
        {row("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), rowWritten("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9")},
        {row("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"), noGuid},
        {row("0a1b2c3d4e5f60718293a4b5c6d7e8f9"), noGuid},
        {row("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg"), noGuid},
        {row(" 0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f"), noGuid},
        {R"({"BlockType":"ComparisonTable","Rows":[{"Id":null}]})", noGuid},
    });
}

// Lists and maps keep null apart from empty, as texts do: an absent list is written empty, a null
// one is left out. A null entry inside a list or map stays in its place, so the entries after it
// keep their positions.
TEST(BlockMemberForms, ListsMapsAndTheirNullEntries) {
    // Serves as the id of rows, items and groups; the second GUID is used as a column key in
    // Cells.
    const std::string g1 = "00000000-0000-0000-0000-000000000001";
    const std::string g2 = "00000000-0000-0000-0000-000000000002";
    // How a cell is written when its link is null and no number was given.
    const std::string cell = R"({"DecimalValue":0,"IntegerValue":0})";
    // The argument is the raw JSON of the Cells member, so a row can also pass null entries or an
    // empty map. Cells that are null themselves need their own expected text, because the member
    // then disappears.
    const auto table = [&](const std::string& cells) {
        return R"({"BlockType":"Table","Columns":[],"Rows":[{"Id":")" + g1 + R"(","Cells":)" + cells +
               R"(}],"ShowHeader":true,"Id":"B","Order":0})";
    };
    const auto tableInput = [&](const std::string& cells) {
        return R"({"BlockType":"Table","Id":"B","Rows":[{"Id":")" + g1 + R"(","Cells":)" + cells + "}]}";
    };
    // Takes the Values member with its comma, or nothing. Unlike Cells, an empty Values is left
    // out just as a null one is.
    const auto html = [](const std::string& values) {
        return R"({"BlockType":"Html","Html":"",)" + values + R"("Id":"B","Order":0})";
    };
    // Cell keys are compared as GUIDs, so the forms ending in AB and ab are one column: it keeps
    // the first place and takes the last cell, 12. Html values are joined in two steps. In a 1, A
    // 2, a 3 the exact repeat first makes a 3 in its old place; then A, now after it, joins
    // ignoring case and leaves a with 2, where a single pass would leave 3. The first spelling
    // stays, and the rule also covers letters outside ASCII, such as the umlaut pair.
    Check({
        {R"({"BlockType":"Gallery","Id":"B"})", R"({"BlockType":"Gallery","Items":[],"Id":"B","Order":0})"},
        {R"({"BlockType":"Gallery","Id":"B","Items":null})", R"({"BlockType":"Gallery","Id":"B","Order":0})"},
        {R"({"BlockType":"Gallery","Id":"B","Items":[{"Url":"a"},null,{"Url":"b"}]})",
         R"({"BlockType":"Gallery","Items":[{"Type":"Image","Url":"a","MimeType":"","Caption":""},null,)"
         R"({"Type":"Image","Url":"b","MimeType":"","Caption":""}],"Id":"B","Order":0})"},
        {R"({"BlockType":"Gallery","Items":{}})", "Unknown: Der Wert ist kein JSON-Array (Pfad: $.Items)"},
        {R"({"BlockType":"Gallery","Items":[5]})",
         "Unknown: Der Wert ist kein JSON-Objekt (Pfad: $.Items[0])"},
        {R"({"BlockType":"List","Id":"B","Items":[{"Id":")" + g1 + R"(","LinkItem":null,"SubItems":null}]})",
         R"({"BlockType":"List","Items":[{"Id":")" + g1 +
             R"(","Text":"","Icon":"","SubItemStyle":"Circle","IsChecked":false,"IsLink":false}],)"
             R"("Style":"Disc","Id":"B","Order":0})"},
        {R"({"BlockType":"List","Items":[{"IsChecked":"true"}]})",
         "Unknown: Der Wert ist weder true noch false (Pfad: $.Items[0].IsChecked)"},
        {R"({"BlockType":"List","Items":[{"SubItems":[{"SubItems":[{"Id":"x"}]}]}]})",
         "Unknown: Der Wert ist keine GUID aus 32 Hexadezimalziffern in der Form 8-4-4-4-12 "
         "(Pfad: $.Items[0].SubItems[0].SubItems[0].Id)"},
        {R"({"BlockType":"Form","Id":"B","Items":[{"Id":")" + g1 + R"(","LinkItem":null,"Caption":"C"}]})",
         R"({"BlockType":"Form","Items":[{"Id":")" + g1 +
             R"(","Caption":"C","Text":"","IsLink":false}],"Id":"B","Order":0})"},
        {R"({"BlockType":"DataDefinition","Id":"B","Groups":[{"Id":")" + g1 + R"(","Definitions":[null]}]})",
         R"({"BlockType":"DataDefinition","Style":"Normal","Groups":[{"Id":")" + g1 +
             R"(","Term":"","TermIcon":"","Definitions":[null]}],"Id":"B","Order":0})"},
        {tableInput("{}"), table("{}")},
        {tableInput("null"), R"({"BlockType":"Table","Columns":[],"Rows":[{"Id":")" + g1 +
                                 R"("}],"ShowHeader":true,"Id":"B","Order":0})"},
        {tableInput(R"({")" + g2 + R"(":null})"), table(R"({")" + g2 + R"(":null})")},
        {tableInput(R"({"00000000-0000-0000-0000-0000000000AB":{"LinkItemValue":null}})"),
         table(R"({"00000000-0000-0000-0000-0000000000ab":)" + cell + "}")},
        // The same column twice: the first place, the last cell.
        {tableInput(R"({"00000000-0000-0000-0000-0000000000AB":{"LinkItemValue":null,"IntegerValue":1},)"
                    R"(")" +
                    g2 +
                    R"(":null,)"
                    R"("00000000-0000-0000-0000-0000000000ab":{"LinkItemValue":null,"IntegerValue":"12"}})"),
         table(R"({"00000000-0000-0000-0000-0000000000ab":{"DecimalValue":0,"IntegerValue":12},)"
               R"(")" +
               g2 + R"(":null})")},
        {tableInput(R"({")" + g2 + R"(":{"LinkItemValue":null,"StringValue":""}})"),
         table(R"({")" + g2 + R"(":{"StringValue":"","DecimalValue":0,"IntegerValue":0}})")},
        {tableInput(R"({"{00000000-0000-0000-0000-000000000002}":null})"),
         "Unknown: Der Name ist keine GUID aus 32 Hexadezimalziffern in der Form 8-4-4-4-12 "
         "(Pfad: $.Rows[0].Cells.{00000000-0000-0000-0000-000000000002})"},
        {tableInput(R"({"00000000000000000000000000000002":null})"),
         "Unknown: Der Name ist keine GUID aus 32 Hexadezimalziffern in der Form 8-4-4-4-12 "
         "(Pfad: $.Rows[0].Cells.00000000000000000000000000000002)"},
        {tableInput("[]"), "Unknown: Der Wert ist kein JSON-Objekt (Pfad: $.Rows[0].Cells)"},
        {R"({"BlockType":"Html","Id":"B","Values":null})", html("")},
        {R"({"BlockType":"Html","Id":"B","Values":{}})", html("")},
        {R"({"BlockType":"Html","Id":"B","Values":{"Dosis":"1","Menge":null,"dosis":"2"}})",
         html(R"("Values":{"Dosis":"2","Menge":null},)")},
        // As written first (a name twice keeps its first place and last value), then ignoring case.
        {R"({"BlockType":"Html","Id":"B","Values":{"a":"1","A":"2","a":"3"}})",
         html(R"("Values":{"a":"2"},)")},
        {R"({"BlockType":"Html","Id":"B","Values":{"\u00E4":"1","\u00C4":"2"}})",
         html(R"("Values":{"\u00E4":"2"},)")},
        {R"({"BlockType":"Html","Values":{"x":5}})",
         "Unknown: Der Wert ist kein JSON-Text (Pfad: $.Values.x)"},
        {R"({"BlockType":"Html","Values":[]})", "Unknown: Der Wert ist kein JSON-Objekt (Pfad: $.Values)"},
    });
}
