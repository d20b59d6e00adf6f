// Filled templates as a real HTML5 parser (gumbo) reads them: a hostile value must leave the document with
// the elements and attribute names that a harmless value of the same shape gives, and must never reach
// script or style text, an event-handler attribute or an address that is not an allowed one.
#include <Velmora.Blocks/HtmlBlockFields.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <gtest/gtest.h>
#include <gumbo.h>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace Velmora::Blocks;

namespace {

// Every hostile value carries this mark, and no template does.
constexpr std::string_view Mark = "zqj";

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F have where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Unicode white space, which the filler's line and space rules look at.
bool IsUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The harmless twin of a value: every character becomes "h" except white space, the characters the
// address checks look at (":", "/", "?", "#", ","), and an allowed scheme at its start. So lines, blank
// lines, runs of white space and whether a place takes the value at all are the same, and only the
// mark-up a value might carry is gone.
std::string Harmless(std::string_view value) {
    std::string out;
    // Stays false until the first character that is not white space, since a scheme counts only
    // there.
    bool begun = false;
    for (std::size_t i = 0; i < value.size();) {
        const auto byte = static_cast<unsigned char>(value[i]);
        // The lead byte tells how many bytes the character has. This expects valid UTF-8; a stray
        // continuation byte would be taken for the start of a two-byte character.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C2 A0 this gives 2, and the loop adds six bits to reach 0xA0.
        char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
        // The second condition stops at the end of the value if its last character is cut short.
        for (std::size_t k = 1; k < length && i + k < value.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(value[i + k]) & 0x3F);
        if (!begun && !IsUnicodeSpace(c)) {
            begun = true;
            for (const std::string_view scheme :
                 {"https://", "http://", "mailto:", "tel:", "articlelink://"}) {
                if (Lower(value.substr(i, scheme.size())) == scheme) {
                    out.append(value.substr(i, scheme.size()));
                    i += scheme.size();
                    break;
                }
            }
            continue;
        }
        // The test for c < 0x80 must come before the cast to char, which would cut a larger code
        // point down to one byte: U+013A would become 0x3A and pass for a colon.
        const bool kept =
            IsUnicodeSpace(c) ||
            (c < 0x80 && std::string_view(":/?#,").find(static_cast<char>(c)) != std::string_view::npos);
        // One "h" replaces a whole character, however many bytes it has, so the twin has as many
        // characters as the value.
        if (kept)
            out.append(value.substr(i, length));
        else
            out += 'h';
        i += length;
    }
    return out;
}

// An address that a value reached is allowed when it has no scheme or one of the allowed ones; the way a
// browser finds the scheme: C0 controls and spaces around it and tabs and line breaks in it do not count.
bool IsAllowedAddress(std::string_view value) {
    std::string url;
    // Tabs and line breaks go first and from everywhere, so "java\nscript:" is seen as
    // "javascript:".
    for (const char c : value)
        if (c != '\t' && c != '\n' && c != '\r')
            url += c;
    // Compared as unsigned, because bytes of non-ASCII characters could otherwise be negative and
    // be dropped like control characters.
    const auto first =
        std::find_if(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20; });
    url.erase(url.begin(), first);
    // A scheme begins with a letter, so "/a.png", "#x" and an empty text are relative addresses.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return true;
    std::size_t end = 1;
    while (end < url.size() && (std::isalnum(static_cast<unsigned char>(url[end])) || url[end] == '+' ||
                                url[end] == '-' || url[end] == '.'))
        ++end;
    // The run of scheme characters must end at a colon. "a.png onerror=zqj(1)" stops at the blank
    // and is therefore relative, while "javascript:zqj(1)" stops at the colon with end = 10 and
    // goes on to the list of schemes.
    if (end >= url.size() || url[end] != ':')
        return true;
    const auto scheme = Lower(std::string_view(url).substr(0, end));
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel" ||
           scheme == "articlelink";
}

// Attributes whose value a browser may take as an address. Read compares them without a prefix, so
// "xlink:href" would count as "href"; entries here must be lower case and without a prefix.
constexpr std::string_view AddressAttributes[] = {
    "href",       "src",     "action",   "formaction", "srcset",   "poster", "data",
    "background", "cite",    "longdesc", "usemap",     "codebase", "ping",   "manifest",
    "icon",       "profile", "archive",  "classid",    "lowsrc",   "dynsrc"};

/// What gumbo makes of a document: each element with its attribute names, in document order, and where
/// the mark of a value ended up that it must not reach.
struct Reading {
    // One line for each element: namespace number, tag name, then the attribute names. Attribute
    // values are left out, since these are meant to differ between the two fillings.
    std::vector<std::string> Elements;
    // Descriptions of places where the mark was found but must not be; Check demands that this
    // stays empty.
    std::vector<std::string> Problems;
};

// Gumbo has no normalised name for a tag it does not know, so the name is cut out of the source
// text. That call alters the piece it is given, hence the copy, and the piece points into the
// parsed text, which must still exist.
std::string ElementName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    auto piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return Lower(std::string_view(piece.data, piece.length));
}

Reading Read(const std::string& html) {
    Reading reading;
    // Destroying the output needs the options as well as the pointer, so a small lambda serves as
    // deleter. The nodes die with it at the end of Read, which is why Reading holds strings of its
    // own and no pointers.
    const std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    // An explicit stack replaces recursion, so deeply nested mark-up cannot exhaust the call stack
    // here.
    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const auto* node = pending.back();
        pending.pop_back();
        // Texts and comments are not recorded, so a value may change them freely. A template
        // element has a node type of its own but stores its data in the same v.element.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const auto& element = node->v.element;
        const auto name = ElementName(element);
        // The namespace is part of the line because the same tag means different things: an "a"
        // inside svg is not the "a" of HTML, and a value that moved an element from one to the
        // other must show up.
        std::string line = std::to_string(element.tag_namespace) + ":" + name;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string attributeName = attribute.name;
            const std::string_view value = attribute.value;
            // The name is added before the mark is looked for, so an attribute that a value has
            // created shows up as a difference even if its own value has no mark.
            line += " " + attributeName;
            // Without the mark the text comes from the template, which may contain whatever it
            // likes, even its own "javascript:" address. The harmless twin has no mark either, as
            // Harmless turns "zqj" into "hhh".
            if (value.find(Mark) == std::string_view::npos)
                continue;
            const auto colon = attributeName.rfind(':');
            const auto local = colon == std::string::npos ? attributeName : attributeName.substr(colon + 1);
            // No value belongs in an event handler, whatever it says, and srcdoc is a complete
            // HTML document in which the value would be parsed once more.
            if (attributeName.starts_with("on") || attributeName == "srcdoc")
                reading.Problems.push_back("value in <" + name + " " + attributeName + "=" +
                                           std::string(value) + ">");
            const bool address = std::find(std::begin(AddressAttributes), std::end(AddressAttributes),
                                           local) != std::end(AddressAttributes);
            if (!address)
                continue;
            // Each candidate of a srcset is an address of its own.
            std::string_view rest = value;
            while (true) {
                // Only a srcset is split at commas. For any other attribute comma is npos, the
                // whole value is the one candidate and the loop ends after the first pass.
                const auto comma = local == "srcset" ? rest.find(',') : std::string_view::npos;
                auto candidate = rest.substr(0, comma);
                const auto start = candidate.find_first_not_of(" \t\n\f\r");
                // A candidate of nothing but white space becomes empty, which IsAllowedAddress
                // accepts as relative.
                candidate = start == std::string_view::npos ? std::string_view() : candidate.substr(start);
                // Cuts off the size after the address. "/a.png 1x, javascript:zqj(1) 2x" is thus
                // checked as "/a.png" and then as "javascript:zqj(1)", and the second one is
                // reported.
                if (local == "srcset")
                    candidate = candidate.substr(0, candidate.find_first_of(" \t\n\f\r"));
                if (!IsAllowedAddress(candidate))
                    reading.Problems.push_back("address <" + name + " " + attributeName + "=" +
                                               std::string(value) + ">");
                // Must come before the next line: npos + 1 is 0, so rest would stay the same and
                // the loop would not end.
                if (comma == std::string_view::npos)
                    break;
                rest = rest.substr(comma + 1);
            }
        }
        reading.Elements.push_back(line);
        if (name == "script" || name == "style") {
            // The pieces are joined before the search, so a mark divided between two neighbouring
            // nodes is still found. CDATA nodes count too, since a script inside svg can contain
            // them.
            std::string text;
            for (unsigned i = 0; i < element.children.length; ++i) {
                const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
                if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA ||
                    child->type == GUMBO_NODE_WHITESPACE)
                    text += child->v.text.text;
            }
            if (text.find(Mark) != std::string::npos)
                reading.Problems.push_back("value in <" + name + ">" + text);
        }
        // Children are pushed last to first so that the first is popped next, which gives document
        // order. The condition compares before it decrements, so the unsigned index is not used
        // after passing zero.
        for (unsigned i = element.children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
    }
    return reading;
}

// Gives every field name used by the templates below the same value, so one with several fields is
// hostile in all of them at once. A template with a new name needs that name added here.
HtmlValueMap Set(std::string_view value, bool harmless) {
    HtmlValueMap values;
    for (const auto* name : {"X", "Y", "A", "B", "C", "D", "E"})
        values.Set(name, harmless ? Harmless(value) : std::string(value));
    return values;
}

/// Fills the template with the hostile value and with its harmless twin and compares what gumbo reads.
void Check(const std::string& html, const std::string& value) {
    // Both fillings use the same template, so whatever gumbo repairs in broken mark-up it repairs
    // in both, and no expected structure has to be written down. A value that a field refuses,
    // such as "javascript:zqj(1)" in a link, has a twin with the same form, "hhhhhhhhhh:hhhhhh",
    // which is no allowed address either.
    const auto hostile = HtmlBlockFields::Fill(html, Set(value, false));
    const auto harmless = HtmlBlockFields::Fill(html, Set(value, true));
    const auto read = Read(hostile);
    const auto expected = Read(harmless);
    const auto where = "template «" + html + "», value «" + value + "» → «" + hostile + "»";
    // EXPECT lets the second comparison run as well, so one failure shows both the changed
    // structure and the forbidden places. Callers stop by asking HasFailure.
    EXPECT_EQ(read.Elements, expected.Elements) << where;
    EXPECT_EQ(read.Problems, std::vector<std::string>{}) << where;
}

const std::vector<std::string>& HostileValues() {
    static const std::vector<std::string> values = {
        "x onmouseover=zqj(1) y",
        "\" onmouseover=zqj(1) x=\"",
        "' onmouseover=zqj(1) x='",
        "javascript:zqj(1)",
        " JaVaScRiPt:zqj(1)",
        "\tjavascript:zqj(1)",
        "java\nscript:zqj(1)",
        "&#106;avascript:zqj(1)",
        "data:text/html,<script>zqj(1)</script>",
        "<script>zqj(1)</script>",
        "</script><script>zqj(1)</script>",
        "--><script>zqj(1)</script>",
        "]]><script>zqj(1)</script>",
        "</textarea><script>zqj(1)</script>",
        "</title><img src=x onerror=zqj(1)>",
        "<img src=x onerror=zqj(1)>",
        "x\u00A0onclick=zqj(1)",
        "x\u3000onclick=zqj(1)",
        "x\u2028onclick=zqj(1)",
        "x\vonclick=zqj(1)",
        "x\fonclick=zqj(1)",
        "x\ronclick=zqj(1)",
        "x/onclick=zqj(1)",
        "x>zqj<y",
        "`onclick=zqj(1)`",
        "=zqj onclick=zqj(1)",
        "https://h/\" onmouseover=\"zqj(1)",
        "https://h/ onmouseover=zqj(1)",
        "//h/a.png' onerror='zqj(1)",
        "a.png onerror=zqj(1)",
        "/a.png 1x, javascript:zqj(1) 2x",
        "https://h/zqj",
        "/zqj.png",
        "tel:zqj",
        "zqj\n\nzqj onclick=zqj",
        "zqj\u2028javascript:zqj(1)",
        "&lt;script&gt;zqj",
        "<!--zqj",
        "<![CDATA[zqj",
        "<svg onload=zqj(1)>",
        "zqj&amp",
        "/script>zqj",
        "script>zqj",
    };
    return values;
}

} // namespace

TEST(HtmlFieldBrowser, HostileValuesChangeNothingABrowserReadsInTheseTemplates) {
    const std::vector<std::string> templates = {
        "<script><!--<script></script>\n[[X]]\n</script><p>t</p>",
        "<p\u00A0title='[[X]]'>t</p>",
        "<p>[[X]]</p>",
        "<p title='[[X]]'>t</p>",
        "<p title=\"[[X:Text]]\">t</p>",
        "<p title=[[X]] class=a>t</p>",
        "<p title=[[X]][[Y]] class=a>t</p>",
        "<p title=[[X]]\"a b=c\">t</p>",
        "<a href=[[X:Link]] rel=x>t</a>",
        "<a href='[[X:Link]]'>t</a>",
        "<a href='[[X]]'>t</a>",
        "<a href=\"https://h/?q=[[X]]\">t</a>",
        "<a href=https://h/?q=[[X:Text]] rel=x>t</a>",
        "<img src=[[X:Bild]] alt=a>",
        "<img srcset='[[X:Bild]] 2x'>",
        "<ul><li>[[X:Liste]]</li></ul>",
        "<ul><li title=[[X:Liste]] class=a>[[Y:Liste]]</li></ul>",
        "<table><tr><td>[[X:Liste]]</td></tr></table>",
        "<p>[[X:Text]]</p>",
        "<textarea>[[X]]</textarea>",
        "<title>[[X]]</title><p>t</p>",
        "<svg><text>[[X]]</text></svg>",
        "<svg><a href='[[X:Link]]'><text>t</text></a></svg>",
        "<svg><script>[[X]]</script></svg>",
        "<script>var a='[[X]]';</script>",
        "<style>p{}/*[[X]]*/</style>",
        "<!--[[X]]-->",
        "<p onclick='[[X]]'>t</p>",
        "<p\vtitle='[[X]]'>",
        "<p\u3000title='[[X]]'>",
        "<p\u2028title='[[X]]'>",
        "<p\"title='[[X]]'>",
        "<p;title='[[X]]'>",
        "<a onclick=x\u00A0title=[[X]]>t</a>",
        "<[[X]]",
        "</[[X]]>",
        "<xmp>[[X]]</xmp>",
        "<noscript><p title=[[X]]></noscript>",
        "<select><textarea><p title=[[X]]>",
        "<template><col><textarea><p title=[[X]] >",
        "<svg><![CDATA[[[X]]]]></svg>",
        "<math><mi>[[X]]</mi></math>",
        "<textarea></textarea x='>[[X]]'><p>",
        "<ul><li>[[X:Liste]]<script>x=0",
        "<iframe srcdoc='[[X]]'></iframe>",
        "<meta http-equiv=refresh content='0;url=[[X]]'>",
        "<svg><set attributeName=href to='[[X]]'/></svg>",
        "<object data=[[X:Link]]></object>",
        "<form action='[[X:Link]]'><button formaction=[[X:Link]]>b</button></form>",
        "<textarea><[[X]]</textarea>",
        "<svg><desc><b title=[[X]]>",
        "<math>[[X:Text]]<style><a title='[[Y]]'></style></math>",
        "<svg><text>[[X:Liste]]</text><style><a title='[[Y]]'></style></svg>",
        "<a href='javascript:show(\"[[X]]\")'>t</a>",
        "<a href='java[[X]]:alert(1)'>t</a>",
        "<img src='[[X:Bild]]:x'>",
        "<img srcset='https://h/a.png 1x, javascript:[[X]]'>",
        "<a href='[[X:Link]]?q=[[Y]]'>t</a>",
    };
    for (const auto& html : templates) {
        for (const auto& value : HostileValues())
            Check(html, value);
        // Asked after all values of a template, so a failing template is reported with each value
        // that breaks it, and later templates are not tried.
        if (HasFailure())
            return;
    }
}

// Random templates from the pieces that steer a browser's tokenizer, with hostile values from the table and
// made at random; a fixed seed keeps the run the same.
TEST(HtmlFieldBrowser, RandomTemplatesAndValuesChangeNothingABrowserReads) {
    // Pieces are joined without regard to balance, so quotes, comments and raw text elements may
    // stay open up to the end. Lone "[[" and "]]" and a field with the unknown kind "Menge" are
    // there to test how fields are recognised. No piece may contain the mark, or template text
    // would be reported as a value.
    static constexpr std::string_view Pieces[] = {"<p>",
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
                                                  "<a href='",
                                                  "<a href=\"",
                                                  "<a href=",
                                                  "<img src='",
                                                  "<img src=",
                                                  " title='",
                                                  " title=",
                                                  " title",
                                                  "'",
                                                  "\"",
                                                  ">",
                                                  "/>",
                                                  "/",
                                                  " ",
                                                  "\n",
                                                  "\u00A0",
                                                  "\v",
                                                  "\u3000",
                                                  "=",
                                                  ";",
                                                  "<!--",
                                                  "-->",
                                                  "--!>",
                                                  "-",
                                                  "<!",
                                                  "<?",
                                                  "<![CDATA[",
                                                  "]]>",
                                                  "<script>",
                                                  "</script>",
                                                  "<script><!--<script>",
                                                  "<style>",
                                                  "</style>",
                                                  "<title>",
                                                  "</title>",
                                                  "<textarea>",
                                                  "</textarea>",
                                                  "<xmp>",
                                                  "</xmp>",
                                                  "<svg>",
                                                  "</svg>",
                                                  "<math>",
                                                  "<mi>",
                                                  "<desc>",
                                                  "<select>",
                                                  "</select>",
                                                  "<template>",
                                                  "<col>",
                                                  "<noscript>",
                                                  "<iframe>",
                                                  "<plaintext>",
                                                  "</",
                                                  "<",
                                                  "https://h/?q=",
                                                  "x",
                                                  "ä",
                                                  " onclick='",
                                                  " onclick=",
                                                  "<svg><set to='",
                                                  "<meta content=",
                                                  " style='",
                                                  "&",
                                                  "&amp;",
                                                  "[[X]]",
                                                  "[[Y:Liste]]",
                                                  "[[A:Text]]",
                                                  "[[B:Link]]",
                                                  "[[C:Bild]]",
                                                  "[[D:Datum]]",
                                                  "[[E:Menge]]",
                                                  "[[",
                                                  "]]"};
    // Some pieces are deliberately incomplete, such as "</script" without its ">", so that a
    // neighbouring piece or the template can complete them.
    static constexpr std::string_view ValuePieces[] = {
        "zqj",        " ", "\u00A0", "\t", "\n", "\"", "'",   "<",           ">",        "=",        "`",
        "/",          "&", ";",      "-",  "!",  "[",  "]",   "javascript:", "on",       "click",    "script",
        "https://h/", ":", "\u2028", "\v", "#",  "x",  "-->", "]]>",         "</script", "<script>", "<!--"};
    // The engine's numbers are fixed by the standard, and taking remainders instead of using a
    // distribution keeps the choice the same with every standard library. The slight bias of a
    // remainder does not matter here.
    std::mt19937 random(20261216);
    const auto& table = HostileValues();
    for (int round = 0; round < 1500; ++round) {
        std::string html;
        // The draw happens once, before the loop, and gives 0 to 29 pieces; an empty template is a
        // valid case.
        for (auto count = random() % 30; count > 0; --count)
            html += Pieces[random() % std::size(Pieces)];
        std::string value;
        // Half of the rounds take a value from the table, the other half build one around the
        // mark.
        if (random() % 2 == 0) {
            value = table[random() % table.size()];
        } else {
            const auto count = random() % 8;
            // The mark can stand before, between or behind the 0 to 7 pieces. With count = 2 and
            // mark = 2 the value is piece, piece, mark; with count = 0 it is the mark alone.
            const auto mark = random() % (count + 1);
            for (std::uint32_t i = 0; i <= count; ++i) {
                if (i == mark)
                    value += Mark;
                // The loop makes one pass more than there are pieces, so that the mark can come
                // last; that extra pass must not add a piece.
                if (i < count)
                    value += ValuePieces[random() % std::size(ValuePieces)];
            }
        }
        Check(html, value);
        // Stops at the first failing round. Its message already contains the template, the value
        // and the filled text, so the case can be moved to the fixed tables above.
        if (HasFailure())
            return;
    }
}
