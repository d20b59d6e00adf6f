/*
 * Feeds short HTML templates to the field scanner and compares what it reports with literal
 * expectations. Scan gives the places and the list items or rows of a template; Fields and
 * FieldList carry the places on through BuildFields, so a test picks the stage it needs. Where
 * turns a place into one line of text, which lets the classification tests be plain tables of
 * template and expected line. The later tests follow the same path to names, limits, positions,
 * grouping, messages and repetition.
 */
#include <Velmora.Blocks/HtmlBlockFieldScanner.h>
#include <Velmora.Blocks/HtmlBlockFields.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Velmora::Blocks;
using Use = HtmlBlockFieldUse;
using Kind = HtmlBlockFieldKind;

namespace {

// The scanner is a temporary, and one test passes a literal whose std::string is gone before the
// result is read. The result must therefore own what it holds and not point into the template.
HtmlBlockFields::ScanResult Scan(const std::string& html) {
    return HtmlBlockFields::Scanner(html).Run();
}

// Only the places go on to BuildFields; the element list is dropped here. Whether a field repeats
// can therefore be learned only from what the places carry themselves.
HtmlBlockFieldMap Fields(const std::string& html) {
    return HtmlBlockFields::BuildFields(Scan(html).Places);
}

// Tests index the returned vector, so they rely on the map iterating in the order in which names
// first appear: Dosis, Vor name, Beginn comes out in that order and not sorted.
std::vector<HtmlBlockField> FieldList(const std::string& html) {
    std::vector<HtmlBlockField> fields;
    // The loop keeps the temporary map alive until it ends; the copies in the vector outlive it.
    for (const auto& [name, field] : Fields(html))
        fields.push_back(field);
    return fields;
}

/// Where a place stands, in one line: its use, then the attribute and the reason when it has them.
std::string Where(const HtmlBlockFields::Place& place) {
    // The parts are appended in a fixed order, and expected strings must follow it: a field inside
    // an unquoted href reads "Attribute inside unquoted [href]".
    std::string out = Velmora::Core::EnumName(place.Use);
    if (place.InsideAddress)
        out += " inside";
    if (place.Unquoted)
        out += " unquoted";
    // Places outside an attribute have no name, so it is tested before it is read. The name is
    // printed as stored: TITLE in a template must come out as title, which makes lower-casing the
    // scanner's job.
    if (place.Attribute)
        out += " [" + *place.Attribute + "]";
    // The reason is a German phrase with its preposition, and the same phrase returns inside the
    // messages: "in einem Kommentar" reappears as "Es steht in einem Kommentar; dort wird nichts
    // eingesetzt." A changed wording has to be carried through both sets of tables.
    if (place.Reason)
        out += " " + *place.Reason;
    return out;
}

/// A template with one field and where that field stands.
struct WhereCase {
    std::string html;
    std::string where;
};

// Taking the array by reference lets N be deduced, so a table needs no count. The fatal assertion
// leaves only this helper, not the calling test, which goes on with whatever follows the call.
template <std::size_t N> void ExpectOnePlace(const WhereCase (&cases)[N]) {
    for (const auto& c : cases) {
        const auto result = Scan(c.html);
        // Must be fatal: with no place, the next line would read past the end of an empty vector.
        ASSERT_EQ(result.Places.size(), 1u) << c.html;
        EXPECT_EQ(Where(result.Places[0]), c.where) << c.html;
    }
}

} // namespace

// Near misses share the table with the plain cases. A "<" before a space or a digit opens no tag,
// so the field after it is still text, and a comment that closes right after its opening is
// complete, so what follows it is text too. An attribute value that is never closed is classified
// like a closed one.
TEST(HtmlFieldScanner, EachPlaceIsClassifiedByWhereItStands) {
    // For addresses the text before the field decides. Literal blanks and tabs are skipped, so the
    // field still stands at the start; a blank written as a character reference counts as content,
    // so the same field stands inside and becomes an ordinary attribute value. Names are compared
    // whole: data-href is no address, while xlink:href is one and xlink:style is refused like
    // style. Event handlers are recognised by their "on" prefix, even when nothing follows it.
    const WhereCase cases[] = {
        // Text content, also where the scan cannot tell more.
        {"[[X]]", "Text"},
        {"<p>[[X]]</p>", "Text"},
        {"<p>a < [[X]] <3 <</p>", "Text"},
        {"<textarea>[[X]]</textarea>", "Text"},
        {"<!-->[[X]]", "Text"},
        {"<!--->[[X]]", "Text"},
        {"<script>a</script>[[X]]", "Text"},
        {"<SCRIPT>a</ScRiPt >[[X]]", "Text"},
        {"<style>a</style/>[[X]]", "Text"},
        // Attribute values.
        {"<p title='[[X]]'>", "Attribute [title]"},
        {"<p title=\"a [[X]] b\">", "Attribute [title]"},
        {"<p title=[[X]]>", "Attribute unquoted [title]"},
        {"<p title = [[X]]>", "Attribute unquoted [title]"},
        {"<p TITLE=x[[X]]y>", "Attribute unquoted [title]"},
        {"<p data-href='[[X]]'>", "Attribute [data-href]"},
        {"<meta name='[[X]]'>", "Attribute [name]"},
        {"<p/title='[[X]]'>", "Attribute [title]"},
        {"<p title='[[X]]", "Attribute [title]"},
        // Addresses, at their start or inside them.
        {"<a href='[[X]]'>", "LinkAddress [href]"},
        {"<a HREF='[[X]]'>", "LinkAddress [href]"},
        {"<a href=\" \t[[X]]\">", "LinkAddress [href]"},
        {"<a xlink:href='[[X]]'>", "LinkAddress [xlink:href]"},
        {"<a href=[[X]]>", "LinkAddress unquoted [href]"},
        {"<form action='[[X]]'>", "LinkAddress [action]"},
        {"<object data='[[X]]'>", "LinkAddress [data]"},
        {"<img src='[[X]]'>", "ImageAddress [src]"},
        {"<img srcset=\"[[X]] 2x\">", "ImageAddress [srcset]"},
        {"<video poster=[[X]]>", "ImageAddress unquoted [poster]"},
        {"<a href='https://h/?q=[[X]]'>", "Attribute inside [href]"},
        {"<a href=https://h/?q=[[X]]>", "Attribute inside unquoted [href]"},
        {"<img src='&#32;[[X]]'>", "Attribute inside [src]"},
        // Places where nothing is ever inserted.
        {"<p onclick='[[X]]'>", "None [onclick] im Attribut „onclick“"},
        {"<p ONMOUSEOVER=[[X]]>", "None unquoted [onmouseover] im Attribut „onmouseover“"},
        {"<p on='[[X]]'>", "None [on] im Attribut „on“"},
        {"<iframe srcdoc='[[X]]'>", "None [srcdoc] im Attribut „srcdoc“"},
        {"<div style=\"[[Name]]\">", "None [style] im Attribut „style“"},
        {"<p STYLE='color:[[X]]'>", "None [style] im Attribut „style“"},
        {"<svg><rect xlink:style=[[X]]>", "None unquoted [xlink:style] im Attribut „xlink:style“"},
        {"<meta content='[[X]]'>", "None [content] im Attribut „content“"},
        {"<meta http-equiv='[[X]]'>", "None [http-equiv] im Attribut „http-equiv“"},
        {"<svg><set to='[[X]]'/></svg>", "None [to] im Attribut „to“"},
        {"<svg><animate attributeName='[[X]]'>", "None [attributename] im Attribut „attributename“"},
        {"<svg><animate xlink:values='[[X]]'>", "None [xlink:values] im Attribut „xlink:values“"},
        {"<script>var x='[[X]]';</script>", "None in einem Skript"},
        {"<script type='module'>[[X]]", "None in einem Skript"},
        {"<script>a</scripts>[[X]]</script>", "None in einem Skript"},
        {"<style>p{}/*[[X]]*/</style>", "None in Stilangaben (<style>)"},
        {"<!-- [[X]] -->", "None in einem Kommentar"},
        {"<!-- [[X]]", "None in einem Kommentar"},
        {"<!--[[X]]-->", "None in einem Kommentar"},
        {"<!--[if IE]>[[X]]<![endif]-->", "None in einem Kommentar"},
        {"<!DOCTYPE [[X]]>", "None in einer Deklaration"},
        {"<?xml [[X]]?>", "None in einer Deklaration"},
        {"<div [[X]]>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<div title[[X]]='a'>", "None in einem Tag außerhalb eines Attributwerts"},
        {"</p [[X]]>", "None in einem Tag"},
    };
    // This loop does not use ExpectOnePlace, because a template without any place should show up
    // here as a readable mismatch.
    for (const auto& c : cases) {
        const auto result = Scan(c.html);
        ASSERT_LE(result.Places.size(), 1u) << c.html;
        // The empty case is tested before the first place is read. No row expects "(keine
        // Stelle)", so a missing place fails with that text beside the expected line.
        EXPECT_EQ(result.Places.empty() ? "(keine Stelle)" : Where(result.Places[0]), c.where) << c.html;
    }
}

// A browser keeps reading script text where a script element only looks closed, so no field there may
// count as text content.
TEST(HtmlFieldScanner, ScriptTextEndsOnlyWhereABrowserEndsIt) {
    // Three readings are told apart. A slash in the start tag does not close a script or style
    // element in HTML. The end tag's name must match exactly in ASCII letters: script-x and
    // scriptö are other names, and the long s does not count as an s although Unicode case folding
    // would equate them. After the name, a tab or a slash ends it, but a vertical tab does not.
    const WhereCase cases[] = {
        {"<script/>[[X]]</script>", "None in einem Skript"},
        {"<style/>[[X]]</style>", "None in Stilangaben (<style>)"},
        {"<script>a</script-x>[[X]]</script>", "None in einem Skript"},
        {"<script>a</scriptö>[[X]]</script>", "None in einem Skript"},
        {"<script>a</ſcript>[[X]]</script>", "None in einem Skript"},
        {"<script>a</script\v>[[X]]</script>", "None in einem Skript"},
        {"<script>a</script\t>[[X]]", "Text"},
        {"<script>a</script/>[[X]]", "Text"},
    };
    ExpectOnePlace(cases);
}

// Script data ends only where a browser ends it: after "<!--" a "<script>" opens a double-escaped part in
// which "</script>" ends nothing but that part.
TEST(HtmlFieldScanner, EscapedAndDoubleEscapedScriptDataStayScript) {
    // Trace of the second row: the comment opening makes the script text escaped, the inner start
    // tag makes it double-escaped, and the end tag only steps back to escaped, so X is still
    // script. In the fifth row the comment close leaves both levels at once, and the next end tag
    // really ends the element. An inner tag named scripts, or an opening with one hyphen too few,
    // starts no such level, and style and title elements do not have them at all.
    const WhereCase cases[] = {
        {"<script><!--<script></script>\n[[X]]\n</script><p>t</p>", "None in einem Skript"},
        {"<script><!--<script></script>[[X]]", "None in einem Skript"},
        {"<script><!--<SCRIPT/></script>[[X]]</script>", "None in einem Skript"},
        {"<script><!--<script>a</script >b[[X]]</script>", "None in einem Skript"},
        {"<script><!--<script>--></script>[[X]]", "Text"},
        {"<script><!--<scripts></script>[[X]]", "Text"},
        {"<script><!--</script>[[X]]", "Text"},
        {"<script><!-- a --></script>[[X]]", "Text"},
        {"<script><!--<script>a</script>--></script>[[X]]", "Text"},
        {"<script><!-<script></script>[[X]]", "Text"},
        {"<style><!--<script></style>[[X]]", "Text"},
        {"<title><!--</title>[[X]]", "Text"},
    };
    ExpectOnePlace(cases);
}

// A tag name or attribute ends only at ASCII white space, "/" or ">", as a browser reads it: other white
// space and punctuation belong to the name, and a field there never takes a value.
TEST(HtmlFieldScanner, TagAndAttributeNamesEndWhereABrowserEndsThem) {
    // The vertical tab, the no-break space, U+3000 and U+2028 stay part of a name, while form feed
    // and carriage return separate. This changes the outcome: in onclick=x, no-break space,
    // title=X the value of onclick has not ended, so X is refused as handler code instead of being
    // accepted as a title. A closing quote does end a value, so href may follow title="x" without
    // a space. Inside an end tag quotes still hide a ">", so a field after it is in the tag and
    // not in the text.
    const WhereCase cases[] = {
        {"<p\u00A0title='[[X]]'>t</p>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p\vtitle='[[X]]'>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p\u3000title='[[X]]'>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p\u2028title='[[X]]'>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p\"title='[[X]]'>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p;title='[[X]]'>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p\ftitle='[[X]]'>", "Attribute [title]"},
        {"<p\rtitle='[[X]]'>", "Attribute [title]"},
        {"<p title\u00A0='[[X]]'>", "Attribute [title\u00a0]"},
        {"<a onclick=x\u00A0title=[[X]]>", "None unquoted [onclick] im Attribut „onclick“"},
        {"<a onclick=x\vtitle=[[X]]>", "None unquoted [onclick] im Attribut „onclick“"},
        {"<a href=\u00A0[[X]]>", "Attribute inside unquoted [href]"},
        {"<p title=x\u2028[[X]]>", "Attribute unquoted [title]"},
        {"<a title=\"x\"href=[[X]]>", "LinkAddress unquoted [href]"},
        {"<p title='a'[[X]]>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p =[[X]]>", "None in einem Tag außerhalb eines Attributwerts"},
        {"<p title=[[X]]\"a\">", "None unquoted [title] an einer unklaren Stelle"},
        {"<[[X]]", "None an einer unklaren Stelle"},
        {"</[[X]]>", "None an einer unklaren Stelle"},
        {"</3[[X]]>", "None in einem Kommentar"},
        {"<![[X]]>", "None in einer Deklaration"},
        {"<!doctype html [[X]]>", "None in einer Deklaration"},
        {"</p title='>[[X]]'>", "None in einem Tag"},
        {"<!--a--!>[[X]]", "Text"},
        {"<!--a<!--b-->[[X]]", "Text"},
        {"<!--a--!-->[[X]]", "Text"},
        {"<textarea><[[X]]", "None an einer unklaren Stelle"},
        {"<textarea></[[X]]", "None an einer unklaren Stelle"},
        {"<textarea></textarea x='>[[X]]'>", "None in einem Tag"},
    };
    ExpectOnePlace(cases);
}

// Raw text, SVG and MathML content, and the places where a browser's reading depends on more than the
// template (an ignored start tag, scripting, integration points): there every field from then on is
// refused, and a list item or row whose end cannot be known repeats nothing.
TEST(HtmlFieldScanner, ContentModelsAndUnclearReadingsAreFollowedOrRefused) {
    // The same tag reads differently inside SVG. There a self-closed script is really closed, and
    // textarea is an ordinary element, so the b tag in it is markup and its title an attribute;
    // after the closing svg tag textarea holds only text, and the same characters are text. A
    // CDATA section exists only in SVG or MathML and needs its own bracket: with two brackets
    // before X the field takes that bracket, and a declaration remains. A noscript element makes
    // later fields unclear even after it has closed.
    const WhereCase cases[] = {
        {"<xmp>[[X]]</xmp>", "None im unverarbeiteten Inhalt von <xmp>"},
        {"<iframe><p>[[X]]</iframe>", "None im unverarbeiteten Inhalt von <iframe>"},
        {"<noembed>[[X]]", "None im unverarbeiteten Inhalt von <noembed>"},
        {"<noframes>[[X]]", "None im unverarbeiteten Inhalt von <noframes>"},
        {"<plaintext></plaintext>[[X]]", "None im unverarbeiteten Inhalt von <plaintext>"},
        {"<xmp></xmp>[[X]]", "Text"},
        {"<svg><script>[[X]]</script></svg>", "None in einem Skript"},
        {"<svg><script><a>[[X]]</a></script></svg>", "None in einem Skript"},
        {"<svg><style>[[X]]</style></svg>", "None in Stilangaben (<style>)"},
        {"<svg><script/>[[X]]</svg>", "Text"},
        {"<svg><title>[[X]]</title></svg>", "Text"},
        {"<svg><text>[[X]]</text></svg><p>", "Text"},
        {"<svg><![CDATA[[[X]]]]></svg>", "None in einem CDATA-Abschnitt"},
        {"<svg><![CDATA[[X]]]]></svg>", "None in einer Deklaration"},
        {"<![CDATA[[[X]]]]>", "None in einer Deklaration"},
        {"<math><mi><![CDATA[ ]]>[[X]]</mi></math>", "Text"},
        {"<svg><p><style>[[X]]", "None in Stilangaben (<style>)"},
        {"<svg><font color=red><textarea>[[X]]", "Text"},
        {"<svg><font><textarea>[[X]]", "Text"},
        {"<svg><textarea>[[X]]</textarea></svg>", "Text"},
        {"<svg><textarea><b title='[[X]]'>", "Attribute [title]"},
        {"<svg></svg><textarea><b title='[[X]]'>", "Text"},
        {"<svg><desc><b>[[X]]", "None an einer unklaren Stelle"},
        {"<math><mi><b>[[X]]", "None an einer unklaren Stelle"},
        {"<svg><g></div>[[X]]", "None an einer unklaren Stelle"},
        {"<svg></p>[[X]]", "None an einer unklaren Stelle"},
        {"<select><style>[[X]]</style>", "None an einer unklaren Stelle"},
        {"<select><textarea>[[X]]", "None an einer unklaren Stelle"},
        {"<select></select><textarea>[[X]]", "Text"},
        {"<noscript>[[X]]</noscript>", "None an einer unklaren Stelle"},
        {"<noscript></noscript><p>[[X]]", "None an einer unklaren Stelle"},
        {"<template><col><textarea>[[X]]", "None an einer unklaren Stelle"},
        {"<frameset><p>[[X]]", "None an einer unklaren Stelle"},
    };
    // The repeat cases below run even when a row of this table fails.
    ExpectOnePlace(cases);

    // A place is judged by what follows it as well. In the second row the list item is still open
    // when a script begins and never ends, so the field before the script is refused afterwards;
    // in the first row the item was already closed and its field stays text. With nested lists
    // only the item left open loses its field: the outer one is refused, the inner one kept.
    const struct {
        std::string html;
        // One entry for each place, in the order of the template.
        std::vector<std::string> uses;
    } repeats[] = {
        {"<ul><li>[[A:Liste]]</li></ul><script>", {"Text"}},
        {"<ul><li>[[A:Liste]]<script>", {"None an einer unklaren Stelle"}},
        {"<ul><li>[[A:Liste]]<!--", {"None an einer unklaren Stelle"}},
        {"<ul><li>[[A:Liste]]<p title='", {"None an einer unklaren Stelle"}},
        {"<ul><li>[[A:Liste]]<svg>", {"None an einer unklaren Stelle"}},
        {"<ul><li>[[A:Liste]]</li><li>[[B:Liste]]<noscript>", {"Text", "None an einer unklaren Stelle"}},
        {"<ul><li>[[A:Liste]]<ul><li>[[B:Liste]]</li></ul><noscript>",
         {"None an einer unklaren Stelle", "Text"}},
    };
    for (const auto& c : repeats) {
        std::vector<std::string> uses;
        // Looping over a member of the temporary result keeps the whole result alive. Putting a
        // function call that returns a reference between them would not.
        for (const auto& place : Scan(c.html).Places)
            uses.push_back(Where(place));
        EXPECT_EQ(uses, c.uses) << c.html;
    }
}

// A value inside an address is percent-encoded, but it must not stand in an address whose scheme is not an
// allowed one (a browser decodes a "javascript:" address before it runs it), nor complete a scheme with the
// template's text after it.
TEST(HtmlFieldScanner, AValueNeverStandsInOrCompletesASchemeThatIsNotAllowed) {
    // Schemes are compared the way a browser reads them: leading blanks are dropped, tabs and line
    // breaks within are removed, and case is ignored, so the split and mixed-case Java Script row
    // is refused. A value can also finish a scheme: "script" inserted into java, X, ":alert(1)"
    // would give javascript. A "#" before the field or a "/" between it and the colon rules that
    // out. In srcset each candidate after a comma is an address of its own.
    const WhereCase cases[] = {
        {"<a href='javascript:show(\"[[X]]\")'>", "None [href] im Attribut „href“"},
        {"<a href=' \tJava\nScript:[[X]]'>", "None [href] im Attribut „href“"},
        {"<a href=data:text/html,[[X]]>", "None unquoted [href] im Attribut „href“"},
        {"<a href='java[[X]]:alert(1)'>", "None [href] im Attribut „href“"},
        {"<a href='x[[X]][[Y]]'>", "None [href] im Attribut „href“"},
        {"<img srcset='https://h/a.png 1x, javascript:[[X]]'>", "None [srcset] im Attribut „srcset“"},
        {"<a href='HTTPS://h/?q=[[X]]'>", "Attribute inside [href]"},
        {"<a href='mailto:[[X]]'>", "Attribute inside [href]"},
        {"<a href='bild-[[X]].png'>", "Attribute inside [href]"},
        {"<a href='#[[X]]:x'>", "Attribute inside [href]"},
        {"<a href='x[[X]]/y:z'>", "Attribute inside [href]"},
        {"<a href='[[Z:Link]]?q=[[X]]'>", "Attribute inside [href]"},
        {"<img srcset='a.png 1x, b[[X]].png 2x'>", "Attribute inside [srcset]"},
    };
    for (const auto& c : cases) {
        const auto result = Scan(c.html);
        // The field is looked up by name because two rows hold a second field, which
        // ExpectOnePlace would reject.
        const auto place = std::find_if(result.Places.begin(), result.Places.end(),
                                        [](const HtmlBlockFields::Place& p) { return p.Name == "X"; });
        // Fatal, since the iterator is dereferenced on the next line.
        ASSERT_NE(place, result.Places.end()) << c.html;
        EXPECT_EQ(Where(*place), c.where) << c.html;
    }
}

// A name starts with a letter or a digit; hyphens, blanks and combining marks may come later but
// not first. At most one colon is accepted, and it separates the kind. References are decoded
// before the check, so a name made only of a no-break space is empty and no field. Surplus
// brackets on either side stay text and do not hide the field or the one after it.
TEST(HtmlFieldScanner, OnlyAcceptableNamesAreFieldsAndTheirTextStaysOtherwise) {
    // The longest accepted name: one more letter makes the field plain text, while blanks around
    // it do not count.
    const std::string name60(60, 'a');
    const struct {
        std::string html;
        std::vector<std::string> names;
    } cases[] = {
        {"[[ ]]", {}},
        {"[[-x]]", {}},
        {"[[a_b]]", {}},
        {"[[a.b]]", {}},
        {"[[a:b:c]]", {}},
        {"[[&nbsp;]]", {}},
        {"[[" + name60 + "]]", {name60}},
        {"[[" + name60 + "b]]", {}},
        {"[[  " + name60 + "  ]]", {name60}},
        {"[[Grüße-1 x]]", {"Grüße-1 x"}},
        {"[[e\u0301x]]", {"e\u0301x"}},
        {"[[\u0301x]]", {}},
        {"[[1a]]", {"1a"}},
        {"[[[Dosis]]]", {"Dosis"}},
        {"[[a]][[b]]", {"a", "b"}},
        {"[[a]]]][[b]]", {"a", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& place : Scan(c.html).Places)
            names.push_back(place.Name);
        // Comparing whole vectors checks number, order and spelling together, and an empty one
        // means that the text holds no field.
        EXPECT_EQ(names, c.names) << c.html;
    }
}

TEST(HtmlFieldScanner, TheRawLengthLimitsCountUtf16Units) {
    // 1 + 118 + 1 characters are at most 120, but the two letters beyond U+FFFF take two units each.
    const std::string astral = "\U0001D400";
    // The content has 2 + spaces + 2 UTF-16 units. With 116 spaces that is exactly 120; with 117
    // it is 121 and refused, although only 119 characters. Counting UTF-8 bytes would give 124 for
    // the first and refuse it wrongly. The accepted name also shows that a run of blanks does not
    // count in full against the limit of 60.
    const auto field = [&](std::size_t spaces) {
        return "[[" + astral + std::string(spaces, ' ') + astral + "]]";
    };
    EXPECT_EQ(Scan(field(116)).Places.size(), 1u);
    EXPECT_EQ(Scan(field(117)).Places.size(), 0u);
    EXPECT_EQ(Scan(field(118)).Places.size(), 0u);
    // The kind has its own limit of 40 units. An unknown kind within it still makes a field; one
    // unit more and the whole text is no field.
    EXPECT_EQ(Scan("[[a:" + std::string(40, 'x') + "]]").Places.size(), 1u);
    EXPECT_EQ(Scan("[[a:" + std::string(41, 'x') + "]]").Places.size(), 0u);
    EXPECT_EQ(Scan("[[a:" + std::string(19, 'x') + astral + "]]").Places.size(), 1u);
    // 39 letters and one character of two units are 41 units in only 40 characters, so this is
    // refused.
    EXPECT_EQ(Scan("[[a:" + std::string(39, 'x') + astral + "]]").Places.size(), 0u);
}

TEST(HtmlFieldScanner, PositionsCountUtf16UnitsOfTheText) {
    // In units: the umlaut is 1, the clef 2 and the p tag 3, so the first field starts at 6 and is
    // 9 long. Its closing tag ends at 19, the field with the two-unit letter takes 6, and the 10
    // units up to the quote lead to 35. In bytes the first field would start at 9.
    const auto fields = FieldList("ä\U0001D11E<p>[[Dosis]]</p>[[\U0001D400]]<a title='[[Dosis:zeile]]'>");
    ASSERT_EQ(fields.size(), 2u);
    // Start, length, use and attribute. Both places belong to Dosis, since the first name gathers
    // later ones wherever they stand.
    EXPECT_EQ(fields[0].Places, (std::vector<HtmlBlockFieldPlace>{{6, 9, Use::Text, std::nullopt},
                                                                  {35, 15, Use::Attribute, "title"}}));
    EXPECT_EQ(fields[1].Places, (std::vector<HtmlBlockFieldPlace>{{19, 6, Use::Text, std::nullopt}}));
}

TEST(HtmlFieldScanner, FieldsGroupByNameIgnoringCaseAndTakeTheFirstNameAndKind) {
    // The no-break space reference in "Vor name" is decoded and treated as a blank, so it meets
    // the later "vor name". That second place names no kind and therefore does not contradict
    // Date, whereas "liste" contradicts the line that Dosis started with.
    const auto fields =
        FieldList("[[ Dosis ]] [[DOSIS:liste]] [[Vor&nbsp;name:Datum]] [[vor name]] [[Beginn:]]");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Name, "Dosis");
    EXPECT_EQ(fields[0].Kind, Kind::Line);
    EXPECT_EQ(fields[0].Places.size(), 2u);
    EXPECT_EQ(fields[0].Problem,
              "Das Feld steht mehrmals mit verschiedener Art; es gilt die erste („Zeile“).");
    EXPECT_EQ(fields[1].Name, "Vor name");
    EXPECT_EQ(fields[1].Kind, Kind::Date);
    EXPECT_EQ(fields[1].Problem, std::nullopt);
    EXPECT_EQ(fields[2].Name, "Beginn");
    EXPECT_EQ(fields[2].Kind, Kind::Line) << "an empty kind is a line";
    EXPECT_EQ(fields[2].Problem, std::nullopt);

    // The kind is trimmed, decoded and compared without regard to case: the reference for 0x44 is
    // a D, so the third field is a date as well. The seven names differ so that none are grouped.
    const auto kinds =
        FieldList("[[Beginn: datum]][[b:DATUM]][[c:&#x44;atum]][[d:Text]][[e:Liste]][[f:Link]][[g:Bild]]");
    std::vector<Kind> seen;
    for (const auto& field : kinds)
        seen.push_back(field.Kind);
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::Date, Kind::Date, Kind::Date, Kind::Text, Kind::List, Kind::Link,
                                       Kind::Image}));
}

// The sentences come in a fixed order: unknown kind, differing kinds, places that take nothing,
// then a wrong kind for an address. The last row has three places in comments but one sentence
// about them, so equal reasons are reported once. An unknown kind counts as a line, which is why
// Menge after a plain X raises no contradiction. A correct image place does not silence the
// message for a wrong one.
TEST(HtmlFieldScanner, DiagnosticsAreCompleteGermanSentencesInTheirOrder) {
    const struct {
        std::string html;
        std::optional<std::string> problem;
    } cases[] = {
        {"[[Dosis:Menge]]", "Unbekannte Art „Menge“: Das Feld gilt als eine Zeile. Möglich sind Text, Liste, "
                            "Link, Datum und Bild."},
        {"[[X:Text]][[X:Liste]]",
         "Das Feld steht mehrmals mit verschiedener Art; es gilt die erste („Text“)."},
        {"[[X:Text]][[x]][[X: ]]", std::nullopt},
        {"[[X]][[X:Zeile]][[X:Menge]]", std::nullopt},
        {"[[X]][[X:Menge]][[X:Text]]",
         "Das Feld steht mehrmals mit verschiedener Art; es gilt die erste („Zeile“)."},
        {"<p>[[X]]</p><!-- [[X]] -->", "Es steht in einem Kommentar; dort wird nichts eingesetzt."},
        {"<a href='[[Ziel]]'>",
         "Es steht am Anfang einer Link-Adresse: Bitte die Art „Link“ angeben, z. B. [[Ziel: Link]]."},
        {"<img src='[[Foto]]'>",
         "Es steht am Anfang einer Bildadresse: Bitte die Art „Bild“ angeben, z. B. [[Foto: Bild]]."},
        {"<p>[[Foto:Bild]]</p>",
         "Ein Bild-Feld wirkt nur als Adresse eines Bildes, z. B. <img src=\"[[Foto: Bild]]\">."},
        {"<p title='[[Foto:Bild]]'>",
         "Ein Bild-Feld wirkt nur als Adresse eines Bildes, z. B. <img src=\"[[Foto: Bild]]\">."},
        {"<img src='[[Foto:Bild]]'><a href='x/[[Foto:Bild]]'>",
         "Ein Bild-Feld wirkt nur als Adresse eines Bildes, z. B. <img src=\"[[Foto: Bild]]\">."},
        {"<a href='[[Ziel:Link]]'>x</a><a href='[[ziel]]'>", std::nullopt},
        {"<img src='[[Foto:Bild]]'><img src=[[Foto]]>", std::nullopt},
        {"<p>[[X:Foo]]</p><!-- [[x]] --><script>[[X]]</script><!--[[X]]--><!-- [[X]] --><a "
         "href='[[X:Bild]]'>",
         "Unbekannte Art „Foo“: Das Feld gilt als eine Zeile. Möglich sind Text, Liste, Link, Datum und "
         "Bild. "
         "Das Feld steht mehrmals mit verschiedener Art; es gilt die erste („Zeile“). "
         "Es steht in einem Kommentar; dort wird nichts eingesetzt. "
         "Es steht in einem Skript; dort wird nichts eingesetzt. "
         "Es steht am Anfang einer Link-Adresse: Bitte die Art „Link“ angeben, z. B. [[X: Link]]."},
    };
    for (const auto& c : cases) {
        const auto fields = FieldList(c.html);
        // Spellings such as X and x must fall into one field; otherwise the messages would be
        // spread over several.
        ASSERT_EQ(fields.size(), 1u) << c.html;
        EXPECT_EQ(fields[0].Problem, c.problem) << c.html;
    }
}

TEST(HtmlFieldScanner, AFieldIsFillableWhenOnePlaceTakesAValue) {
    EXPECT_TRUE(FieldList("<p>[[X]]</p><!-- [[X]] -->")[0].IsFillable());
    EXPECT_FALSE(FieldList("<!-- [[X]] --><p onclick='[[X]]'>")[0].IsFillable());
    // The printed form shows the type word for the list of places, not its entries, and includes
    // the computed IsFillable.
    EXPECT_EQ(
        Velmora::Core::ToPrintable(FieldList("<!-- [[X]] -->")[0]),
        "HtmlBlockField { Name = X, Kind = Line, Places = Liste, Repeats = False, Problem = Es steht in "
        "einem Kommentar; dort wird nichts eingesetzt., IsFillable = False }");
}

// Three conditions must hold together: the kind is a list, the place takes a value, and it lies in
// an open li or tr. An attribute of the item's own start tag counts as inside, a comment in the
// item does not, and a stray end tag opens nothing.
TEST(HtmlFieldScanner, ListFieldsInsideItemsOrRowsRepeat) {
    const struct {
        std::string html;
        bool repeats;
    } cases[] = {
        {"<ul><li>[[M:Liste]]</li></ul>", true},
        {"<table><tr><td>[[M:liste]]</td></tr></table>", true},
        {"<ul><li title='[[M:Liste]]'>x</li></ul>", true},
        {"<ul><li>[[M]]</li></ul>", false},
        {"<ul><li>[[M:Text]]</li></ul>", false},
        {"<p>[[M:Liste]]</p>", false},
        {"<ul><li><!-- [[M:Liste]] --></li></ul>", false},
        {"<ul><li>a</li>[[M:Liste]]</ul>", false},
        {"<ul><li>a<li>[[M:Liste]]</ul>", true},
        {"</li>[[M:Liste]]", false},
    };
    // With at, a template that yields no field throws and fails the test instead of reading out of
    // range.
    for (const auto& c : cases)
        EXPECT_EQ(FieldList(c.html).at(0).Repeats, c.repeats) << c.html;
}

// An explicit end tag belongs to the element: li opens at 4, its tag ends at 8, the letter at 9
// and the end tag at 14. An implied end stops before the tag that causes it, so the second row
// ends its first item at 9, where the next begins. A nested list or table shields the outer item,
// and an item still open at the end of the text ends there. These offsets are bytes, unlike the
// field positions.
TEST(HtmlFieldScanner, ListItemsAndRowsEndWhereTheMarkUpEndsThem) {
    const struct {
        std::string html;
        /// Each item or row as tag, start and end in bytes.
        std::vector<std::string> elements;
    } cases[] = {
        {"<ul><li>a</li></ul>[[X]]", {"li 4-14"}},
        {"<ul><li>a<li>b</ul>[[X]]", {"li 4-9", "li 9-14"}},
        {"<ul><li>a<ul><li>b</ul>c</li></ul>[[X]]", {"li 4-29", "li 13-18"}},
        {"<ol><li>a<ul><li>b<li>c</ul></ol>[[X]]", {"li 4-28", "li 13-18", "li 18-23"}},
        {"<table><tr><td>a<tr><td>b</table>[[X]]", {"tr 7-16", "tr 16-25"}},
        {"<table><tr><td>a<tbody><tr>b</table>[[X]]", {"tr 7-16", "tr 23-28"}},
        {"<table><tr><td><table><tr>a</table>b</tr></table>[[X]]", {"tr 7-41", "tr 22-27"}},
        {"</li><ul><li>a</li></li></ul>[[X]]", {"li 9-19"}},
        {"<li>[[X]]<li/>b", {"li 0-9", "li 9-15"}},
        {"<ul><li>[[X]]", {"li 4-13"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> elements;
        // Elements are listed by where they start, so an outer item precedes the ones in it. An
        // unset end would print as "offen", which no row expects.
        for (const auto& element : Scan(c.html).Elements)
            elements.push_back(element->Tag + " " + std::to_string(element->Start) + "-" +
                               (element->End ? std::to_string(*element->End) : "offen"));
        EXPECT_EQ(elements, c.elements) << c.html;
    }
}

TEST(HtmlFieldScanner, EachPlaceKnowsItsInnermostItemOrRow) {
    // B stands in the inner item's own start tag and already belongs to it; D comes after the
    // inner list and belongs to the outer item again.
    const auto result = Scan("<ul><li>[[A]]<ul><li title='[[B]]'>[[C]]</li></ul>[[D]]</li></ul>[[E]]");
    ASSERT_EQ(result.Elements.size(), 2u);
    // Borrowed pointers, valid as long as result lives. Comparing addresses checks that a place
    // refers to the very object in the element list, not to an equal copy.
    std::vector<const HtmlBlockFields::Element*> repeats;
    for (const auto& place : result.Places)
        repeats.push_back(place.Repeat.get());
    const auto* outer = result.Elements[0].get();
    const auto* inner = result.Elements[1].get();
    EXPECT_EQ(repeats, (std::vector<const HtmlBlockFields::Element*>{outer, inner, inner, outer, nullptr}));
}
