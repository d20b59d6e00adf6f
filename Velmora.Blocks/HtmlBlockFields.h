#pragma once

#include "HtmlBlock.h"
#include "HtmlBlockField.h"
#include "HtmlBlockFillOptions.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Blocks {

class Regex;

/// Template fields in the HTML of an HTML block: a field is written "[[Name]]" or "[[Name:Art]]" with
/// the German kind word. This finds the fields, tells where each stands and what is wrong with it, and
/// fills them so that no value can break the mark-up: every value is encoded for its place, addresses
/// must pass the allow checks, and a list item or table row is repeated per line of a list value.
///
/// Texts are UTF-8 (a text that is not fails with Core::Text::InvalidUtf8); positions reported in the
/// field model count UTF-16 code units.
class HtmlBlockFields {
public:
    HtmlBlockFields() = delete;

    // The scanner's view of a template (HtmlBlockFieldScanner.h) and the filler (HtmlBlockFieldFiller.h).
    struct FieldMatch;
    struct Element;
    struct Place;
    struct ScanResult;
    class Scanner;
    class Filler;

    static constexpr std::array<std::string_view, 12> MonthNames{
        "Januar", "Februar", "März",      "April",   "Mai",      "Juni",
        "Juli",   "August",  "September", "Oktober", "November", "Dezember",
    };
    /// Attributes whose value is a link address; looked up with lower-cased names, like the two below.
    static constexpr std::array<std::string_view, 14> LinkAttributes{
        "href",     "action", "formaction", "cite", "data",    "longdesc", "usemap",
        "codebase", "ping",   "manifest",   "icon", "profile", "archive",  "classid",
    };
    /// Attributes whose value is an image (or other embedded resource) address.
    static constexpr std::array<std::string_view, 6> ImageAttributes{
        "src", "background", "poster", "lowsrc", "dynsrc", "srcset",
    };
    /// SVG animation elements, which can set any attribute, an address or an event handler included.
    static constexpr std::array<std::string_view, 5> AnimationElements{
        "animate", "set", "animatemotion", "animatetransform", "animatecolor",
    };
    static inline const HtmlBlockFillOptions DefaultOptions{};

    /// Field values by normalised name (compared ignoring case): entries with a blank key are dropped, a
    /// later entry replaces an earlier one of the same normalised name, values stay as they are.
    static HtmlValueMap Lookup(const HtmlValueMap& values);

    /// Character references decoded, every run of white space one space, trimmed: «Vor&nbsp;&nbsp;name»
    /// and «Vor name» are the same name.
    static std::string NormalizeName(std::string_view text);

    /// The kind a kind word names (any letter case, white space around it ignored); absent or empty
    /// text is `Line`; none for a word that is no kind.
    static std::optional<HtmlBlockFieldKind> ParseKind(std::optional<std::string_view> text);

    /// The German word of a kind ("Zeile", "Text", "Liste", "Link", "Datum", "Bild").
    static std::string_view KindName(HtmlBlockFieldKind kind);

    /// A date written exactly "yyyy-MM-dd" (white space around it ignored) that exists, years 1 to 9999.
    static std::optional<std::chrono::year_month_day> TryParseDate(std::optional<std::string_view> text);

    /// "5. März 2024"; the year without leading zeros.
    static std::string FormatDate(std::chrono::year_month_day date);

    /// An http, https, mailto, tel or library-article address with something after its scheme; the
    /// scheme's letters in either case. Not trimmed.
    static bool IsAllowedLink(std::string_view text);

    /// An http or https address with something after its scheme, or a reference without scheme: no ":"
    /// at all, or a "/", "?" or "#" before the first one. Never text that is empty or starts with white
    /// space.
    static bool IsAllowedImage(std::string_view text);

    /// "&", "<", ">", the double quotation mark and the apostrophe as character references.
    static std::string Encode(std::string_view text);

    /// `Encode`, and for an unquoted value also white space, "=" and the grave accent as numeric
    /// references, so that the text cannot end the value.
    static std::string EncodeAttribute(std::string_view text, bool unquoted);

    /// The lines of a text; every kind of line break ends a line and empty lines remain (the empty text is
    /// one empty line).
    static std::vector<std::string> Lines(std::string_view text);

    /// The scanner's places grouped into fields with their German diagnostics, in the order of first
    /// occurrence.
    static HtmlBlockFieldMap BuildFields(const std::vector<Place>& places);

    /// The template with every field filled. HTML without "[[" comes back unchanged. Throws
    /// HtmlBlockFillError for a template whose repetitions nest too deep or would grow too large, and
    /// Core::Text::InvalidUtf8 for one that is no UTF-8; no other mark-up or value makes it fail.
    static std::string Fill(std::string_view html, const HtmlValueMap& values = {},
                            const HtmlBlockFillOptions& options = DefaultOptions);

private:
    /// `[[`, a raw name of 1 to 120 characters, optionally ":" and a raw kind of 0 to 40, `]]`.
    static const Regex& FieldPattern();
    /// A letter or digit, then letters, combining marks, digits, spaces and hyphens.
    static const Regex& NamePattern();
    static const Regex& SpaceRunPattern();
};

} // namespace Velmora::Blocks
