/*
 * Checks how HtmlBlockFields::Fill replaces fields written as [[Name]] or [[Name:Kind]] in an HTML
 * template, comparing the result byte for byte with expected text or counting the markup
 * characters in it. The outcome depends on three things taken together: the field's kind, the
 * place where it stands (text, quoted or unquoted attribute, address, comment, script) and the
 * fill options. The helpers at the top build the value map and the options, and rebuild or decode
 * the placeholders that Fill writes. The first tests are tables of template, values and result.
 * Later ones combine hostile values with many places, fill random templates from a fixed seed, and
 * probe the limits and errors. The tests share no mutable state, so their order does not matter.
 */
#include <Velmora.Blocks/HtmlBlockFieldFiller.h>
#include <Velmora.Blocks/HtmlBlockFields.h>
#include <Velmora.Blocks/HtmlBlockFillError.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Velmora::Blocks;

namespace {

using Entries = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Sets the entries in list order. An entry holding nullopt is still passed to Set, so a test can
// have a name that is present without a value as well as a name that is missing.
HtmlValueMap Values(const Entries& entries) {
    HtmlValueMap map;
    for (const auto& [key, value] : entries)
        map.Set(key, value);
    return map;
}

// Puts the function behind a shared pointer to const, so copies of the options share one function
// object. Two calls of this helper give options that compare unequal even for the same lambda
// text, because the comparison goes by that object.
HtmlBlockFillOptions Automatic(std::function<std::optional<std::string>(std::string_view)> function,
                               bool markAutomatic = false, bool markEmpty = false) {
    HtmlBlockFillOptions options;
    options.Automatic = std::make_shared<const HtmlBlockAutomaticValue>(std::move(function));
    options.MarkAutomatic = markAutomatic;
    options.MarkEmpty = markEmpty;
    return options;
}

HtmlBlockFillOptions MarkEmpty() {
    HtmlBlockFillOptions options;
    options.MarkEmpty = true;
    return options;
}

// Repeats the filler's span for a missing value byte for byte, so a change of its style has to be
// made here too. The name goes in unencoded, which suits only names without markup characters. It
// must be the name as shown: [[Vor&nbsp;name]] is expected as "Vor name".
const std::string Placeholder(const std::string& name) {
    return "<span style=\"background:#fff3cd;color:#664d03;border-radius:3px;padding:0 3px\">" + name +
           "</span>";
}

// Turns each percent escape back into one byte, so "%C3%9C" becomes the two UTF-8 bytes of "Ü".
// The two characters after a percent sign must be hexadecimal digits, since std::stoi throws when
// it finds none.
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // For "%41" the index is 0 and 0 + 2 < 3 holds, so the last possible escape is still
        // decoded. A percent sign with fewer than two characters after it is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            // Skips the two digits; the loop's own increment passes the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Counts bytes. That is exact for the ASCII characters asked for here, because no byte of a
// multi-byte UTF-8 character has an ASCII value.
std::size_t CountOf(std::string_view text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of non-ASCII characters have where char is signed.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// A list field inside a list item or table row repeats that element once per line that is not
// blank. With no such line the element disappears. Outside a repeatable element the lines are
// joined instead, by line breaks in text and by ", " in an attribute.
TEST(HtmlFieldFiller, FillsTemplatesAsTheExamplesShow) {
    // Several list fields in one row advance together by line number, and a row is dropped only if
    // its line is blank in all of them. Names "A", "", "C" with doses "", "", "3" give the rows
    // (A, empty) and (C, 3): the second line is blank in both. A shorter list leaves empty cells
    // at the end, as with three names and two doses.
    const struct {
        std::string html;
        // Keys match field names regardless of case and of the amount or kind of white space: "x"
        // fills [[X]], and "vor  name" with two spaces fills [[Vor&nbsp;name]].
        Entries values;
        std::string filled;
    } cases[] = {
        {"", {}, ""},
        {"<p>Hallo</p>", {{"X", "y"}}, "<p>Hallo</p>"},
        {"<p>[[ ]] [[a_b]] [[a:b:c]]</p>", {{"a_b", "y"}}, "<p>[[ ]] [[a_b]] [[a:b:c]]</p>"},
        {"<ul><li>[[Mittel:Liste]]</li></ul>", {{"Mittel", "A\nB"}}, "<ul><li>A</li><li>B</li></ul>"},
        {"<ul><li>[[Mittel:Liste]]</li></ul>", {{"Mittel", "A\n\nB"}}, "<ul><li>A</li><li>B</li></ul>"},
        {"<ul><li>[[Mittel:Liste]]</li></ul>",
         {{"Mittel", " A \r\n\t\r\nB "}},
         "<ul><li>A</li><li>B</li></ul>"},
        {"<table><tr><td>[[Name:Liste]]</td><td>[[Dosis:Liste]]</td></tr></table>",
         {{"Name", "A\nB\nC"}, {"Dosis", "1\n2"}},
         "<table><tr><td>A</td><td>1</td></tr><tr><td>B</td><td>2</td></tr><tr><td>C</td><td></td></tr></"
         "table>"},
        {"<table><tr><td>[[Name:Liste]]</td><td>[[Dosis:Liste]]</td></tr></table>",
         {{"Name", "A\n\nC"}, {"Dosis", "\n\n3"}},
         "<table><tr><td>A</td><td></td></tr><tr><td>C</td><td>3</td></tr></table>"},
        {"<ul><li>[[Mittel:Liste]]</li></ul>", {}, "<ul></ul>"},
        {"<ul><li>[[Mittel:Liste]]</li></ul>", {{"Mittel", " \n "}}, "<ul></ul>"},
        {"<ul><li>[[Mittel:Liste]]</li></ul>", {{"Mittel", std::nullopt}}, "<ul></ul>"},
        {"<ul><li>[[M:Liste]]<li>fest</ul>", {{"M", "A\nB"}}, "<ul><li>A<li>B<li>fest</ul>"},
        {"<ul><li>[[M:Liste]] ([[M]])</li></ul>", {{"M", "A\nB"}}, "<ul><li>A (A)</li><li>B (B)</li></ul>"},
        {"<ul><li>[[M:Liste]]</li><li>[[M:Liste]]!</li></ul>",
         {{"M", "A\nB"}},
         "<ul><li>A</li><li>B</li><li>A!</li><li>B!</li></ul>"},
        {"<p>[[Mittel:Liste]]</p>", {{"Mittel", "A\nB"}}, "<p>A<br>B</p>"},
        {"<p title='[[Mittel:Liste]]'>", {{"Mittel", "A\n\nB"}}, "<p title='A, B'>"},
        {"<p>[[Notiz:Text]]</p>", {{"Notiz", "a\n\nb"}}, "<p>a<br><br>b</p>"},
        {"<p>[[Notiz:Text]]</p>", {{"Notiz", "\n a  \n\nb \n"}}, "<p>a<br><br>b</p>"},
        {"<p title=\"[[Notiz:Text]]\">", {{"Notiz", "a \n\nb"}}, "<p title=\"a b\">"},
        {"<p>[[Notiz]]</p>", {{"Notiz", "a\n\nb"}}, "<p>a b</p>"},
        {"<p>[[Notiz]]</p>", {{"Notiz", " a\u00A0\t b "}}, "<p>a b</p>"},
        {"<p>[[X]]</p>", {{"X", "<b>&"}}, "<p>&lt;b&gt;&amp;</p>"},
        {"<p>[[X:Text]]</p>", {{"X", "a\n<script>\nb"}}, "<p>a<br>&lt;script&gt;<br>b</p>"},
        {"<p>[[X]]</p>", {{"x", "klein"}}, "<p>klein</p>"},
        {"<p>[[Vor&nbsp;name]]</p>", {{"vor  name", "Eva"}}, "<p>Eva</p>"},
        {"<a href='[[Ziel:Link]]'>x</a>", {{"Ziel", "https://h/p"}}, "<a href='https://h/p'>x</a>"},
        {"<a href='[[Ziel:Link]]'>x</a>", {{"Ziel", " https://h/p "}}, "<a href='https://h/p'>x</a>"},
        {"<a href='[[Ziel:Link]]'>x</a>", {{"Ziel", "ftp://h"}}, "<a href=''>x</a>"},
        {"<a href='[[Ziel]]'>x</a>", {{"Ziel", "mailto:a@b"}}, "<a href='mailto:a@b'>x</a>"},
        {"<a href='https://h/s?q=[[Begriff]]'>",
         {{"Begriff", "a b&c"}},
         "<a href='https://h/s?q=a%20b%26c'>"},
        {"<a href='https://h/s?q=[[Begriff]]'>", {{"Begriff", "ä~"}}, "<a href='https://h/s?q=%C3%A4~'>"},
        {"<img src=[[Foto:Bild]]>", {{"Foto", "a b.png"}}, "<img src=a&#32;b.png>"},
        {"<img src='[[Foto:Bild]]'>", {{"Foto", "data:image/png;base64,AA"}}, "<img src=''>"},
        {"<img src='[[Foto]]'>", {{"Foto", "bilder/a.png"}}, "<img src='bilder/a.png'>"},
        // A browser reads "<!--[" as a comment like any other.
        {"<!--[[X]]-->", {{"X", "y"}}, "<!--[[X]]-->"},
        {"<!-- [[X]] --><p onclick='[[X]]'>[[X]]", {{"X", "y"}}, "<!-- [[X]] --><p onclick='[[X]]'>y"},
        // A value would put CSS of its own on the element: a style attribute is refused like an event one.
        {"<div style=\"[[Name]]\">[[Name]]</div>",
         {{"Name", "color:red;position:fixed;inset:0;background:url(https://h/x.png)"}},
         "<div style=\"[[Name]]\">color:red;position:fixed;inset:0;background:url(https://h/x.png)</div>"},
        {"<p>[[Datum:Datum]]</p>", {{"Datum", "2024-03-05"}}, "<p>5. März 2024</p>"},
        {"<p>[[Datum:Datum]]</p>", {{"Datum", "5.3.2024"}}, "<p></p>"},
        {"<p title=[[D:Datum]]>", {{"D", "2024-03-05"}}, "<p title=5.&#32;März&#32;2024>"},
        {"<a href='[[D:Datum]]'>", {{"D", "2024-03-05"}}, "<a href=''>"},
        {"<p>[[Bild:Bild]]</p>", {{"Bild", "https://h/a.png"}}, "<p>https://h/a.png</p>"},
        {"<p>[[Bild:Bild]]</p>", {{"Bild", "c:/a.png"}}, "<p></p>"},
        {"<ul><li>[[A:Liste]]<ul><li>[[B:Liste]]</li></ul></li></ul>",
         {{"A", "1\n2"}, {"B", "x\ny"}},
         "<ul><li>1<ul><li>x</li><li>y</li></ul></li><li>2<ul><li>x</li><li>y</li></ul></li></ul>"},
        {"<table><tr><td>[[A:Liste]]</td></tr><tr><td>[[A:Liste]]</td></tr></table>",
         {{"A", "1\n2"}},
         "<table><tr><td>1</td></tr><tr><td>2</td></tr><tr><td>1</td></tr><tr><td>2</td></tr></table>"},
        {"<ul><li title='[[A:Liste]]'>x</li></ul>",
         {{"A", "1\n2"}},
         "<ul><li title='1'>x</li><li title='2'>x</li></ul>"},
        {"ä\U0001D11E[[X]]ö", {{"X", "\U0001D400"}}, "ä\U0001D11E\U0001D400ö"},
    };
    // The template is printed on failure, since the cases have no names of their own.
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::Fill(c.html, Values(c.values)), c.filled) << c.html;
}

// An unquoted value that stays empty would let a browser take what follows the white space as the value:
// the next attribute would vanish into it. So an empty one is written as "".
TEST(HtmlFieldFiller, AnEmptyUnquotedValueKeepsTheFollowingAttributes) {
    // The quotation marks appear only if the whole value is empty and white space follows. With
    // ">" next, nothing can be swallowed, so "title=" stays bare. In "a[[X]]" the "a" already
    // fills the value, and for [[X]][[Y]] the decision falls after both fields, giving one pair
    // and not two. A template with a quotation mark inside an unquoted value keeps its field
    // unfilled.
    const struct {
        std::string html;
        Entries values;
        std::string filled;
    } cases[] = {
        {"<p title=[[X]] class=a>", {}, "<p title=\"\" class=a>"},
        {"<p title=[[X]] class=a>", {{"X", "y"}}, "<p title=y class=a>"},
        {"<a href=[[Z:Link]]\nrel=x>", {{"Z", "javascript:alert(1)"}}, "<a href=\"\"\nrel=x>"},
        {"<p title=[[X]][[Y]] class=a>", {}, "<p title=\"\" class=a>"},
        {"<p title=[[X]][[Y]] class=a>", {{"Y", "2"}}, "<p title=2 class=a>"},
        {"<p title=[[X]]>", {}, "<p title=>"},
        {"<p title=a[[X]] class=a>", {}, "<p title=a class=a>"},
        {"<p onclick=[[X]] class=a>", {}, "<p onclick=[[X]] class=a>"},
        {"<p title=[[X]]\"a\">", {{"X", "y"}}, "<p title=[[X]]\"a\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::Fill(c.html, Values(c.values)), c.filled) << c.html;
}

// A "<br>" or "<span>" of the filler would end SVG and MathML content, and the browser would read what
// follows as HTML; there lines are joined as in an attribute. An image value without a scheme of its own
// must not take one from the template's text after it, and a srcset value must be one address.
TEST(HtmlFieldFiller, FilledValuesKeepForeignContentAndAddressesAsTheyAre) {
    // The mn element differs from svg text because HTML parsing allows HTML content inside it, so
    // a line break element does not end the MathML there. For images, "javascript" before the
    // template's ":x" would read as a scheme and is refused, while "a/b" passes because a slash
    // before the colon rules a scheme out. In srcset, a space or comma in the value would start a
    // descriptor or a second address.
    const struct {
        std::string html;
        Entries values;
        std::string filled;
    } cases[] = {
        {"<svg><text>[[X:Text]]</text></svg>", {{"X", "a\n\nb"}}, "<svg><text>a b</text></svg>"},
        {"<math><mn>[[X:Text]]</mn></math>", {{"X", "a\nb"}}, "<math><mn>a<br>b</mn></math>"},
        {"<svg><text>[[X:Liste]]</text></svg>", {{"X", "a\nb"}}, "<svg><text>a, b</text></svg>"},
        {"<img src='[[X:Bild]]:x'>", {{"X", "javascript"}}, "<img src=':x'>"},
        {"<img src='[[X:Bild]]:x'>", {{"X", "a/b"}}, "<img src='a/b:x'>"},
        {"<img src='[[X:Bild]].png'>", {{"X", "a"}}, "<img src='a.png'>"},
        {"<img srcset='[[X:Bild]] 2x'>", {{"X", "/a.png 1x, javascript:x"}}, "<img srcset=' 2x'>"},
        {"<img srcset='[[X:Bild]] 2x'>", {{"X", "/a.png"}}, "<img srcset='/a.png 2x'>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::Fill(c.html, Values(c.values)), c.filled) << c.html;
    // A missing value in SVG text gets no placeholder even with MarkEmpty, because the placeholder
    // is itself a span.
    EXPECT_EQ(HtmlBlockFields::Fill("<svg><text>[[X]]</text></svg>", {}, MarkEmpty()),
              "<svg><text></text></svg>");
}

// With MarkEmpty a row whose lists are all empty is kept once to show the field names, where the
// default options would remove it. Blank values and unreadable dates count as missing. Attributes
// stay empty, since no element can stand inside them.
TEST(HtmlFieldFiller, PlaceholdersMarkWhatHasNoUsableValue) {
    const struct {
        std::string html;
        Entries values;
        std::string filled;
    } cases[] = {
        {"<ul><li>[[Mittel:Liste]]</li></ul>", {}, "<ul><li>" + Placeholder("Mittel") + "</li></ul>"},
        {"<p>[[Vor&nbsp;name]]</p>", {{"Vor name", " "}}, "<p>" + Placeholder("Vor name") + "</p>"},
        {"<p>[[D:Datum]]</p>", {{"D", "gestern"}}, "<p>" + Placeholder("D") + "</p>"},
        {"<a href='[[Z:Link]]' title='[[T]]'>", {}, "<a href='' title=''>"},
        {"<p>[[X]]<!-- [[X]] --></p>", {}, "<p>" + Placeholder("X") + "<!-- [[X]] --></p>"},
        {"<ul><li>[[A:Liste]] [[B:Liste]]</li></ul>",
         {{"B", ""}},
         "<ul><li>" + Placeholder("A") + " " + Placeholder("B") + "</li></ul>"},
        {"<ul><li>[[A:Liste]]</li></ul>", {{"A", "1"}}, "<ul><li>1</li></ul>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBlockFields::Fill(c.html, Values(c.values), MarkEmpty()), c.filled) << c.html;
}

TEST(HtmlFieldFiller, AnEmptyImageShowsAPlaceholderPictureWithTheFieldName) {
    const auto filled = HtmlBlockFields::Fill("<img src='[[Foto:Bild]]'>", {}, MarkEmpty());
    const std::string prefix = "<img src='data:image/svg+xml,";
    // Both ends are asserted and not just expected, because the substr below relies on their
    // lengths.
    ASSERT_TRUE(filled.starts_with(prefix)) << filled;
    ASSERT_TRUE(filled.ends_with("'>")) << filled;
    // The 2 takes off the closing quotation mark and the ">".
    const auto data = filled.substr(prefix.size(), filled.size() - prefix.size() - 2);
    // The allowed characters are the unreserved ones of a URL plus the percent sign. None of them
    // can end an attribute value, whether it is quoted or not.
    EXPECT_EQ(data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos)
        << "percent-encoded throughout";
    EXPECT_EQ(
        PercentDecode(data),
        "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='150' viewBox='0 0 400 150'>"
        "<rect width='400' height='150' fill='#fff3cd'/><text x='200' y='82' font-family='Arial,sans-serif' "
        "font-size='24' text-anchor='middle' fill='#664d03'>Foto</text></svg>");

    // A name with spaces and a non-ASCII letter shows that the name itself is percent-encoded as
    // UTF-8 and comes back whole after decoding.
    const auto named = HtmlBlockFields::Fill("<img src=[[Foto vom Übergang:Bild]]>", {}, MarkEmpty());
    EXPECT_NE(PercentDecode(named).find(">Foto vom Übergang</text>"), std::string::npos) << named;
    // The search starts at index 5 because the space after "<img" is at index 4; any later one
    // would end the unquoted value.
    EXPECT_EQ(named.find(' ', 5), std::string::npos) << "unquoted: nothing ends the value";
}

// Automatic values take precedence over stored ones and go in as finished HTML, without the
// encoding that stored values get.
TEST(HtmlFieldFiller, AutomaticValuesReplaceStoredOnesAsTheyAre) {
    // Compares the name exactly, yet the template's [[praxis]] is expected to get the answer too.
    // Matching across case is therefore the filler's work and not this function's.
    const auto praxis = [](std::string_view name) -> std::optional<std::string> {
        if (name == "Praxis")
            return "<b>Praxis</b>";
        if (name == "Mittel")
            return "A\nB";
        // No answer means that the stored value is used, as for "Andere", which becomes "z".
        return std::nullopt;
    };
    // "Praxis" and "Mittel" are stored as well, with other texts, so a result showing those would
    // reveal the wrong precedence.
    const auto values = Values({{"Praxis", "gespeichert"}, {"Mittel", "X\nY"}, {"Andere", "z"}});
    const std::string html =
        "<p>[[Praxis]]</p><p title='[[praxis]]'>[[Andere]]</p><ul><li>[[Mittel:Liste]]</li></ul>";
    EXPECT_EQ(HtmlBlockFields::Fill(html, values, Automatic(praxis)),
              "<p><b>Praxis</b></p><p title='<b>Praxis</b>'>z</p><ul><li>A\nB</li></ul>")
        << "inserted unencoded, and a list with an automatic value repeats nothing";
    // The mark for automatic values has colours of its own, different from those of the
    // placeholder for missing ones, and wraps the value without encoding it.
    const std::string blue = "<span style=\"background:#e7f1ff;color:#084298;border-radius:3px;padding:0 "
                             "3px\"><b>Praxis</b></span>";
    EXPECT_EQ(
        HtmlBlockFields::Fill(html, values, Automatic(praxis, true)),
        "<p>" + blue + "</p><p title='<b>Praxis</b>'>z</p><ul><li>" +
            "<span style=\"background:#e7f1ff;color:#084298;border-radius:3px;padding:0 3px\">A\nB</span>" +
            "</li></ul>")
        << "marked at text places only";
}

TEST(HtmlFieldFiller, AnAutomaticAddressMustStillBeAnAllowedOne) {
    // The inner lambda captures the value by copy, because it outlives the call that received it.
    // It gives the same answer for every field name.
    const auto answer = [](std::string value) {
        return [value](std::string_view) -> std::optional<std::string> { return value; };
    };
    const struct {
        std::string html;
        std::string value;
        std::string filled;
        // The result with both marks switched on. It differs only for the refused image, which
        // then gets the placeholder picture; a refused link stays empty.
        std::string filledMarked;
    } cases[] = {
        {"<a href='[[Z:Link]]'>", "https://praxis.example/", "<a href='https://praxis.example/'>",
         "<a href='https://praxis.example/'>"},
        {"<a href='[[Z:Link]]'>", "javascript:alert(1)", "<a href=''>", "<a href=''>"},
        {"<a href='[[Z]]'>", " https://x", "<a href=''>", "<a href=''>"},
        {"<img src='[[F:Bild]]'>", "bilder/a.png", "<img src='bilder/a.png'>", "<img src='bilder/a.png'>"},
        {"<img src='[[F:Bild]]'>", "data:text/html,<script>", "<img src=''>", "(Platzhalterbild)"},
        {"<a href='https://h/?q=[[Z]]'>", "javascript:alert(1)",
         "<a href='https://h/?q=javascript:alert(1)'>", "<a href='https://h/?q=javascript:alert(1)'>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlBlockFields::Fill(c.html, {}, Automatic(answer(c.value))), c.filled)
            << c.html << " " << c.value;
        auto marked = HtmlBlockFields::Fill(c.html, {}, Automatic(answer(c.value), true, true));
        // The long picture data is reduced to a short token, since its content has a test of its
        // own.
        if (marked.starts_with("<img src='data:image/svg+xml,"))
            marked = "(Platzhalterbild)";
        EXPECT_EQ(marked, c.filledMarked) << c.html << " " << c.value;
    }
}

TEST(HtmlFieldFiller, FillOptionsCompareTheAutomaticFunctionByIdentity) {
    const auto a = Automatic([](std::string_view) { return std::nullopt; });
    // The copy holds the same function object and is therefore equal until a flag is changed.
    auto b = a;
    EXPECT_EQ(a, b);
    b.MarkEmpty = true;
    EXPECT_NE(a, b);
    // The same lambda text in a new function object counts as different.
    EXPECT_NE(a, Automatic([](std::string_view) { return std::nullopt; }));
    EXPECT_EQ(HtmlBlockFields::DefaultOptions, HtmlBlockFillOptions{});
    // Here the pointer is set but the std::function behind it is empty. Calling that would throw
    // std::bad_function_call, so a check of the pointer alone would not be enough.
    HtmlBlockFillOptions empty;
    empty.Automatic = std::make_shared<const HtmlBlockAutomaticValue>();
    EXPECT_EQ(HtmlBlockFields::Fill("<p>[[X]]</p>", Values({{"X", "y"}}), empty), "<p>y</p>")
        << "an empty function supplies nothing";
}

TEST(HtmlFieldFiller, MarkUpInValuesIsEncodedOrRefusedAtEveryKindOfPlace) {
    // None of these values is blank and each has one line, so a list field makes exactly one row
    // and the counts below can be compared directly with the template's.
    const std::vector<std::string> hostile = {
        "<script>alert(1)</script>",
        "\"><script>alert(1)</script>",
        "' onmouseover='alert(1)",
        " onerror=alert(1) x=`y`",
        "javascript:alert(1)",
        " JaVaScRiPt:alert(1)",
        "\tjavascript:alert(1)",
        "&#106;avascript:alert(1)",
        "https://h/\" onmouseover=\"alert(1)",
        "https://h/ onmouseover=alert(1)",
        "//h/a.png' onerror='alert(1)",
    };
    // "unquoted" adds the characters that matter in an attribute value without quotation marks;
    // "address" adds the checks for a script scheme. The last place holds fields only where
    // nothing may be filled, so it must come back without additions.
    const struct {
        std::string html;
        bool unquoted;
        bool address;
    } places[] = {
        {"<p>[[X]]</p>", false, false},
        {"<p>[[X:Text]]</p>", false, false},
        {"<p>[[X:Liste]]</p>", false, false},
        {"<ul><li>[[X:Liste]]</li></ul>", false, false},
        {"<p>[[X:Datum]]</p>", false, false},
        {"<p>[[X:Link]]</p>", false, false},
        {"<p>[[X:Bild]]</p>", false, false},
        {"<p title='[[X]]'>", false, false},
        {"<p title=\"[[X:Text]]\">", false, false},
        {"<p title=[[X]]>", true, false},
        {"<p title=[[X:Liste]]>", true, false},
        {"<a href='[[X:Link]]'>", false, true},
        {"<a href=\"[[X]]\">", false, true},
        {"<a href=[[X:Link]]>", true, true},
        {"<img src='[[X:Bild]]'>", false, true},
        {"<img src=[[X:Bild]]>", true, true},
        {"<img src=\"[[X:Text]]\">", false, true},
        {"<a href='https://h/?q=[[X]]'>", false, true},
        {"<a href=https://h/?q=[[X:Text]]>", true, true},
        {"<p onclick='[[X]]'><script>[[X]]</script><!-- [[X]] -->", false, false},
    };
    for (const auto& place : places) {
        for (const auto& value : hostile) {
            // The placeholders written with MarkEmpty are a second way for text to get into the
            // result, so each value is tried with and without them.
            for (const auto& options : {HtmlBlockFields::DefaultOptions, MarkEmpty()}) {
                const auto filled = HtmlBlockFields::Fill(place.html, Values({{"X", value}}), options);
                const auto where = place.html + " ← " + value;
                // The characters whose number may not change. The template has some of its own, so
                // the check is for equal counts and not for zero.
                std::string markup = "<>\"'";
                if (place.unquoted)
                    markup += " \t\n=`";
                for (const char c : markup) {
                    // A placeholder span brings its own "<", ">" and double quotation marks.
                    if (options.MarkEmpty && !place.unquoted && c != '\'' && c != '`')
                        continue;
                    EXPECT_EQ(CountOf(filled, c), CountOf(place.html, c))
                        << "'" << c << "' added: " << where << " → " << filled;
                }
                // In the templates "<script>" is followed by a field and never by "a", so this
                // text can come only from a value, either inserted whole or filled in inside the
                // script element.
                EXPECT_EQ(Lower(filled).find("<script>a"), std::string::npos) << where;
                // As plain text "javascript:" is harmless and may appear, so it is looked for only
                // where a browser would take the value as an address.
                if (place.address) {
                    EXPECT_EQ(Lower(filled).find("javascript:"), std::string::npos)
                        << where << " → " << filled;
                    // A browser decodes "&#106;" to "j", so an ampersand left unencoded would hide
                    // the scheme from the search above.
                    EXPECT_EQ(filled.find("&#106;avascript:"), std::string::npos) << where << " → " << filled;
                }
            }
        }
    }
}

// Random templates from the pieces that matter to the scan, filled with values of one line each, so that
// every field is written once: whatever the mark-up, a value adds none of the characters that make it.
TEST(HtmlFieldFiller, NoMarkUpEverMakesAValueAddMarkUpCharacters) {
    static constexpr std::string_view Pieces[] = {
        "<p>",
        "</p>",
        "<ul>",
        "</ul>",
        "<li>",
        "</li>",
        "<table>",
        "<tr>",
        "<td>",
        "</tr>",
        "</table>",
        "<tbody>",
        "<a href='",
        "<a href=\"",
        "<a href=",
        "<img src='",
        "<img src=",
        " title='",
        " title=",
        "'",
        "\"",
        ">",
        "/>",
        " ",
        "\n",
        "<!--",
        "-->",
        "<!--[",
        "<!",
        "<?",
        "<script>",
        "</script>",
        "<style>",
        "</style>",
        "<script/>",
        "</",
        "<",
        "=",
        "https://h/?q=",
        "x",
        "ä",
        " onclick='",
        "<svg><set to='",
        "<meta content=",
        "[[A]]",
        "[[A:Liste]]",
        "[[B:Text]]",
        "[[C:Link]]",
        "[[D:Bild]]",
        "[[E:Datum]]",
        "[[a:liste]]",
        "[[",
        "]]",
        "[[F:Menge]]",
    };
    // Each value carries quotation marks or angle brackets except the date, which has to be
    // readable to be written at all.
    const auto values = Values({{"A", "\"'<x>`= javascript:1"},
                                {"B", "<b>'\"</b>"},
                                {"C", "https://h/\"'<>` ="},
                                {"D", "a.png\"'<> ="},
                                {"E", "2024-03-05"},
                                {"F", "'\"<>"}});
    // The seed is fixed and std::mt19937 is specified exactly, so the same templates come up on
    // every run. Taking the remainder keeps this true across standard libraries, whose
    // distribution classes may differ.
    std::mt19937 random(20240305);
    for (int round = 0; round < 3000; ++round) {
        std::string html;
        // Gives 0 to 23 pieces, so the empty template occurs as well.
        const auto count = random() % 24;
        for (std::uint32_t i = 0; i < count; ++i)
            html += Pieces[random() % std::size(Pieces)];
        std::string filled;
        ASSERT_NO_THROW(filled = HtmlBlockFields::Fill(html, values)) << html;
        // An unquoted value left empty is written as "" (the filler's own quotation marks).
        const auto withoutEmptyValues = [](std::string text) {
            // The search resumes at the position of the removal, where the next pair may now
            // stand. A run of three quotation marks loses two and keeps one.
            for (auto at = text.find("\"\""); at != std::string::npos; at = text.find("\"\"", at))
                text.erase(at, 2);
            return text;
        };
        // Pairs are removed from the template too, because neighbouring pieces can form one there;
        // otherwise the two counts would not be comparable.
        for (const char c : std::string_view("<>\"'"))
            ASSERT_EQ(CountOf(withoutEmptyValues(filled), c), CountOf(withoutEmptyValues(html), c))
                << "'" << c << "' added: " << html << " → " << filled;
        // With MarkEmpty just the absence of an exception is checked, since placeholders bring
        // markup characters of their own.
        ASSERT_NO_THROW(HtmlBlockFields::Fill(html, values, MarkEmpty())) << html;
    }
}

TEST(HtmlFieldFiller, RepetitionsNestedDeeperThanTheLimitFailWithTheFillersError) {
    // Each level has its own field, F0 outermost, so each list item is a repetition inside the one
    // before.
    const auto nested = [](int depth) {
        std::string html;
        for (int i = 0; i < depth; ++i)
            html += "<ul><li>[[F" + std::to_string(i) + ":Liste]]";
        for (int i = 0; i < depth; ++i)
            html += "</li></ul>";
        return html;
    };
    // One line for each field gives one row per level, so the result does not multiply and only
    // the depth is tested.
    const auto allSet = [](int depth) {
        HtmlValueMap values;
        for (int i = 0; i < depth; ++i)
            values.Set("F" + std::to_string(i), "x");
        return values;
    };
    const int limit = HtmlBlockFields::Filler::MaxRepeatDepth;
    // The value is pinned because the error text expected below names 64.
    ASSERT_EQ(limit, 64);

    const auto filled = HtmlBlockFields::Fill(nested(limit), allSet(limit));
    // Each level writes one "x" and the markup contains none, so 64 of them prove that the
    // innermost level was reached.
    EXPECT_EQ(CountOf(filled, 'x'), static_cast<std::size_t>(limit));
    // Placeholder rows are kept, so missing values reach the full depth too, and one level more
    // fails just as it does with values.
    EXPECT_NO_THROW(HtmlBlockFields::Fill(nested(limit), {}, MarkEmpty()));
    EXPECT_THROW(HtmlBlockFields::Fill(nested(limit + 1), allSet(limit + 1)), HtmlBlockFillError);
    EXPECT_THROW(HtmlBlockFields::Fill(nested(limit + 1), {}, MarkEmpty()), HtmlBlockFillError);
    // Without values the outermost list item is removed with everything in it, before the deeper
    // levels count.
    EXPECT_EQ(HtmlBlockFields::Fill(nested(limit + 1), {}), "<ul></ul>")
        << "nothing to repeat goes no deeper";

    // Deep mark-up without repeated fields, or with fields that do not repeat, is no repetition at all.
    std::string deep;
    // The elements are left open, which gives 5000 nested levels. The limit counts repeated
    // elements and not the nesting of the markup.
    for (int i = 0; i < 5000; ++i)
        deep += "<ul><li>[[F:Text]]";
    EXPECT_NO_THROW(HtmlBlockFields::Fill(deep, Values({{"F", "a\nb"}})));
    // That it throws is checked above; this second call is there to read the message.
    try {
        HtmlBlockFields::Fill(nested(limit + 1), allSet(limit + 1));
    } catch (const HtmlBlockFillError& error) {
        EXPECT_STREQ(
            error.what(),
            "Die Vorlage verschachtelt wiederholte Zeilen tiefer als 64 Ebenen und wird nicht gefüllt.");
    }
}

TEST(HtmlFieldFiller, RepetitionsThatMultiplyBeyondTheSizeLimitFail) {
    // With 1000 lines in both lists the dots alone would come to 1000 × 1000 × 10000, or ten
    // thousand million bytes. With two outer lines they come to about 20 million, which has to
    // pass.
    const std::string html =
        "<ul><li>[[A:Liste]]<ul><li>[[B:Liste]]" + std::string(10000, '.') + "</li></ul></li></ul>";
    // The last "\n" leaves a blank line at the end, which makes no row.
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "z\n";
    EXPECT_THROW(HtmlBlockFields::Fill(html, Values({{"A", lines}, {"B", lines}})), HtmlBlockFillError);
    const auto filled = HtmlBlockFields::Fill(html, Values({{"A", "1\n2"}, {"B", lines}}));
    // The inner 1000 rows are written under each of the two outer ones, hence 2000. The letter "z"
    // occurs nowhere else.
    EXPECT_EQ(CountOf(filled, 'z'), 2000u);
}

TEST(HtmlFieldFiller, AFailureOfTheAutomaticFunctionPassesToTheCaller) {
    std::atomic<int> calls = 0;
    const auto options = Automatic([&](std::string_view) -> std::optional<std::string> {
        ++calls;
        throw std::runtime_error("Praxisdaten fehlen");
    });
    EXPECT_THROW(HtmlBlockFields::Fill("<p>[[X]]</p>", {}, options), std::runtime_error);
    // Just a lower bound, so how often the filler asks for a name is left open.
    EXPECT_GT(calls.load(), 0);
    // Reset so that the next check sees calls of the second template only.
    calls = 0;
    EXPECT_EQ(HtmlBlockFields::Fill("<p>Hallo</p>", {}, options), "<p>Hallo</p>");
    EXPECT_EQ(calls.load(), 0) << "HTML without fields is not scanned";
}

TEST(HtmlFieldFiller, TextThatIsNoUtf8FailsWithTheTextError) {
    // The byte C3 opens a two-byte character, but "[" cannot continue it. The field is what makes
    // the filler read the text and notice this.
    EXPECT_THROW(HtmlBlockFields::Fill("<p>\xC3[[X]]</p>"), Velmora::Core::Text::InvalidUtf8);
    EXPECT_EQ(HtmlBlockFields::Fill("<p>\xC3</p>"), "<p>\xC3</p>") << "without fields nothing is read";
}
