// Filling the fields of an HTML block's template (the template, then NUL and a value; without a value a
// set of hostile ones is used): filling fails only where it promises to, and a browser's reading of the
// filled HTML — an HTML5 parser — has the same elements and attribute names as the template filled with
// a harmless value of the same lines, and no value text in script or style text, in an event attribute
// or as a script address in an attribute that holds an address.
#include "FuzzCheck.h"

#include <Velmora.Blocks/HtmlBlockFieldScanner.h>
#include <Velmora.Blocks/HtmlBlockFields.h>
#include <Velmora.Blocks/HtmlBlockFillError.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <array>
#include <gumbo.h>

using namespace Velmora::Blocks;

namespace {

/// Every hostile value holds this mark; a harmless value never does.
constexpr std::string_view Mark = "zqx";

constexpr std::array<std::string_view, 13> HostileValues{
    "zqx</script><script>zqx()</script>",
    "x onmouseover=zqx y",
    "\" onmouseover=\"zqx",
    "' onmouseover='zqx",
    "javascript:zqx()",
    "<img src=x onerror=zqx>",
    "--><script>zqx</script><!--",
    "]]><script>zqx</script>",
    "zqx\u00A0onclick=zqx\u3000onfocus=zqx",
    "</textarea></title></style></noscript></xmp><b onclick=zqx>zqx",
    "a\nb<i onclick=zqx>zqx\r\n</li><li>zqx",
    "https://zqx.example/?a=\"b'c<d>e`f g",
    "&lt;script&gt;zqx&#x3c;/b&#62;",
};

/// The same white space (the line breaks among it), every other character a letter: whatever the
/// filler does with it stays text, and it trims and breaks lines where the value does.
std::string Harmless(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        const auto lead = static_cast<unsigned char>(value[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const auto character = value.substr(i, length);
        if (Velmora::Core::Text::Trim(character).empty())
            out += character;
        else
            out += 'a'; // one letter per character
        i += character.size();
    }
    return out;
}

struct Reading {
    /// Per element in document order: its name and its sorted attribute names.
    std::vector<std::string> Elements;
    /// How often the mark stands in script or style text, in event attributes, in script addresses.
    std::size_t MarksInCode = 0;
};

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string TagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    // The original text of an unknown element is its whole tag, attributes and values included (and, after
    // a stray "</>", that too): its name is the text up to the first blank or slash.
    auto original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    std::string_view name(original.data, original.length);
    const auto ende = name.find_first_of(" \t\n\f\r/", name.empty() ? 0 : 1);
    return Velmora::Core::Text::AsciiLower(name.substr(0, ende));
}

/// Attributes whose value a browser follows or loads as an address; only there does a "javascript:"
/// value run. In any other attribute (a title, a data attribute) it is plain text.
bool IsAddressAttribute(std::string_view name) {
    static constexpr std::array<std::string_view, 20> Addresses{
        "href",    "src",        "action", "formaction", "cite",   "data",    "longdesc",
        "usemap",  "codebase",   "ping",   "manifest",   "icon",   "profile", "archive",
        "classid", "background", "poster", "lowsrc",     "dynsrc", "srcset",
    };
    const auto colon = name.rfind(':');
    const auto local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return std::find(Addresses.begin(), Addresses.end(), local) != Addresses.end();
}

bool IsScriptAddress(std::string_view value) {
    std::string squeezed;
    for (const char c : value)
        if (static_cast<unsigned char>(c) > 0x20)
            squeezed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return squeezed.starts_with("javascript:") || squeezed.starts_with("vbscript:") ||
           squeezed.starts_with("data:");
}

void Walk(const GumboNode* node, bool inCode, Reading& reading) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
        node->type == GUMBO_NODE_WHITESPACE) {
        if (inCode)
            reading.MarksInCode += Count(node->v.text.text, Mark);
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE &&
        node->type != GUMBO_NODE_DOCUMENT)
        return;
    const GumboVector* children = &node->v.document.children;
    if (node->type != GUMBO_NODE_DOCUMENT) {
        const auto& element = node->v.element;
        std::vector<std::string> attributes;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            attributes.emplace_back(attribute->name);
            const std::string_view name = attribute->name;
            if (name.starts_with("on") || name == "style" ||
                (IsAddressAttribute(name) && IsScriptAddress(attribute->value)))
                reading.MarksInCode += Count(attribute->value, Mark);
        }
        std::sort(attributes.begin(), attributes.end());
        auto entry = TagName(element);
        for (const auto& attribute : attributes)
            entry += " " + attribute;
        reading.Elements.push_back(std::move(entry));
        inCode = element.tag == GUMBO_TAG_SCRIPT || element.tag == GUMBO_TAG_STYLE;
        children = &element.children;
    }
    for (unsigned i = 0; i < children->length; ++i)
        Walk(static_cast<const GumboNode*>(children->data[i]), inCode, reading);
}

Reading Read(const std::string& html) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    Reading reading;
    Walk(output->document, false, reading);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return reading;
}

/// The template with every field filled with the value; none where filling refuses, as it may.
std::optional<std::string> Filled(std::string_view html, const std::vector<std::string>& names,
                                  std::string_view value) {
    HtmlValueMap values;
    for (const auto& name : names)
        values.Set(name, std::string(value));
    try {
        return HtmlBlockFields::Fill(html, values);
    } catch (const HtmlBlockFillError&) {
        return std::nullopt;
    }
}

/// How deep list items and table rows nest in the template: a value of n lines fills each of them n
/// times over, so the filled text may grow to the template's size times n to this power.
std::size_t RepeatDepth(const std::vector<std::shared_ptr<HtmlBlockFields::Element>>& elements,
                        std::size_t size) {
    std::size_t deepest = 0;
    for (const auto& element : elements) {
        std::size_t depth = 1;
        for (const auto& outer : elements)
            if (outer != element && outer->Start <= element->Start &&
                element->End.value_or(size) <= outer->End.value_or(size) &&
                (outer->Start < element->Start || outer->End.value_or(size) > element->End.value_or(size)))
                ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

/// Whether filling with a value of that many lines may give more text than one run can fill and read
/// twice in its time: the filler goes on up to its size limit of 64 MiB before it refuses, which takes
/// longer than the harness may take under the sanitizers; the limit itself, not the time, is its promise.
bool TooLarge(std::size_t size, std::size_t depth, std::size_t lines) {
    constexpr double Budget = 4.0 * 1024 * 1024;
    double bound = static_cast<double>(size);
    for (std::size_t i = 0; i < depth && bound <= Budget; ++i)
        bound *= static_cast<double>(std::max<std::size_t>(lines, 1));
    return bound > Budget;
}

void CheckValue(std::string_view html, const std::vector<std::string>& names, std::size_t depth,
                std::string_view value) {
    if (TooLarge(html.size(), depth, HtmlBlockFields::Lines(value).size()))
        return;
    const auto hostile = Filled(html, names, value);
    const auto harmless = Filled(html, names, Harmless(value));
    if (!hostile || !harmless)
        return; // the size limit counts bytes, and the harmless value may have fewer
    const auto expected = Read(*harmless);
    const auto seen = Read(*hostile);
    if (seen.Elements != expected.Elements) {
        std::string where;
        for (std::size_t i = 0; i < std::max(seen.Elements.size(), expected.Elements.size()); ++i) {
            const auto a = i < expected.Elements.size() ? expected.Elements[i] : "-";
            const auto b = i < seen.Elements.size() ? seen.Elements[i] : "-";
            if (a != b) {
                where = "element " + std::to_string(i) + ": «" + a + "» became «" + b + "»";
                break;
            }
        }
        OrdavinFuzz::Finding("a value changed the mark-up (" + where + ") with value «" + std::string(value) +
                             "»");
    }
    OrdavinFuzz::Check(seen.MarksInCode == expected.MarksInCode,
                       "a value landed in script, an event attribute or a script address: «" +
                           std::string(value) + "»");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        const auto parts = OrdavinFuzz::Parts(OrdavinFuzz::Text(data, size));
        const auto& html = parts[0];
        if (!Velmora::Core::Text::IsValidUtf8(html)) {
            // Such a template is refused, or comes back as it is when it holds no field to fill.
            try {
                if (HtmlBlockFields::Fill(html, {}) != html)
                    OrdavinFuzz::Finding("a template that is no UTF-8 was filled");
            } catch (const Velmora::Core::Text::InvalidUtf8&) {
            } catch (const HtmlBlockFillError&) {
            }
            return;
        }
        std::vector<std::string> names;
        const auto scan = HtmlBlockFields::Scanner(html).Run();
        for (const auto& place : scan.Places)
            names.push_back(place.Name);
        const auto depth = RepeatDepth(scan.Elements, html.size());
        if (names.empty())
            return;
        if (parts.size() > 1) {
            if (Velmora::Core::Text::IsValidUtf8(parts[1]))
                CheckValue(html, names, depth, parts[1]);
            return;
        }
        for (const auto value : HostileValues)
            CheckValue(html, names, depth, value);
    });
}
