/*
 * Brings the parts of a template field into forms that can be compared and written out: names and
 * kind words are normalised, dates parsed and formatted, addresses checked, values encoded or
 * split into lines. Nothing is kept between calls except three regular expressions, each built on
 * first use. The address checks answer yes or no and change nothing, so an accepted address still
 * has to be encoded for its place. Parsers answer text they do not accept with an empty optional.
 */
#include "HtmlBlockFields.h"

#include "HtmlDecode.h"
#include "InvariantCase.h"
#include "Regex.h"
#include "WhiteSpace.h"

#include <Velmora.Core/Text.h>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Blocks {
namespace {

using Core::Text::Trim;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Expects ASCII digits and checks neither that nor overflow; TryParseDate tests the characters
// first and passes at most four. "08" gives 0, then 0 * 10 + 8 = 8.
unsigned DigitsValue(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

// The prefix with its letters in either case and its punctuation exact, and at least one character
// after it.
bool StartsWithScheme(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() &&
           Core::Text::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Decodes a whole code point, since white space can take several bytes: U+00A0 is C2 A0. The text
// must not be empty, because U8_NEXT reads the first byte without a length check. Malformed UTF-8
// gives a negative code and counts as no white space.
bool StartsWithWhiteSpace(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(s, i, static_cast<std::int32_t>(text.size()), c);
    return c >= 0 && u_isUWhiteSpace(c);
}

} // namespace

// Group 1 is the raw name, group 2 the raw kind. Both exclude brackets, angle brackets, quotation
// marks and "=", so a match cannot reach across a tag or a quoted value's end. "[[Name:]]" matches
// with an empty kind, which ParseKind reads as Line; "[[a:b:c]]" does not match.
const Regex& HtmlBlockFields::FieldPattern() {
    static const Regex pattern(R"re(\[\[([^\[\]<>:"'=]{1,120})(?::([^\[\]<>:"'=]{0,40}))?\]\])re");
    return pattern;
}

const Regex& HtmlBlockFields::NamePattern() {
    static const Regex pattern(R"re(^[\p{L}\p{N}][\p{L}\p{M}\p{N} \-]*$)re");
    return pattern;
}

const Regex& HtmlBlockFields::SpaceRunPattern() {
    static const Regex pattern(R"re(\s+)re");
    return pattern;
}

HtmlValueMap HtmlBlockFields::Lookup(const HtmlValueMap& values) {
    HtmlValueMap lookup;
    for (const auto& [key, value] : values)
        if (!IsBlank(key))
            lookup.Set(NormalizeName(key), value);
    return lookup;
}

// Decoding comes first so that "&nbsp;" is already white space when runs are collapsed; trimming
// comes last and removes the single space left at either end. Letter case is kept. The result is
// copied before the temporary that Trim reads is destroyed.
std::string HtmlBlockFields::NormalizeName(std::string_view text) {
    return std::string(Trim(SpaceRunPattern().Replace(HtmlDecode(text), " ")));
}

std::optional<HtmlBlockFieldKind> HtmlBlockFields::ParseKind(std::optional<std::string_view> text) {
    if (!text)
        return HtmlBlockFieldKind::Line;
    const auto trimmed = Trim(*text);
    if (trimmed.empty())
        return HtmlBlockFieldKind::Line;
    const auto word = LowerInvariant(trimmed);
    // Entries must be lower case, as they are compared with the lowered word: " DATUM " becomes
    // "datum" and gives Date. Keep them in step with KindName, whose words parse back to the same
    // kinds.
    static constexpr std::pair<std::string_view, HtmlBlockFieldKind> Words[] = {
        {"zeile", HtmlBlockFieldKind::Line}, {"text", HtmlBlockFieldKind::Text},
        {"liste", HtmlBlockFieldKind::List}, {"link", HtmlBlockFieldKind::Link},
        {"datum", HtmlBlockFieldKind::Date}, {"bild", HtmlBlockFieldKind::Image},
    };
    for (const auto& [candidate, kind] : Words)
        if (word == candidate)
            return kind;
    return std::nullopt;
}

std::string_view HtmlBlockFields::KindName(HtmlBlockFieldKind kind) {
    switch (kind) {
    case HtmlBlockFieldKind::Line:
        return "Zeile";
    case HtmlBlockFieldKind::Text:
        return "Text";
    case HtmlBlockFieldKind::List:
        return "Liste";
    case HtmlBlockFieldKind::Link:
        return "Link";
    case HtmlBlockFieldKind::Date:
        return "Datum";
    case HtmlBlockFieldKind::Image:
        return "Bild";
    }
    // Reached only by a value that is no enumerator; the fallback is the same kind that ParseKind
    // gives for absent text.
    return "Zeile";
}

std::optional<std::chrono::year_month_day>
HtmlBlockFields::TryParseDate(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    const auto t = Trim(*text);
    // The length test must stand first: it keeps the fixed indices here and below within the text.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!IsDigit(t[i]))
            return std::nullopt;
    const auto year = static_cast<int>(DigitsValue(t.substr(0, 4)));
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(DigitsValue(t.substr(5, 2))),
                                           std::chrono::day(DigitsValue(t.substr(8, 2)))};
    // ok() refuses days that do not exist, such as 2023-02-29, but accepts the year 0, hence the
    // separate test. The upper limit of 9999 follows from the four digits.
    if (year < 1 || !date.ok())
        return std::nullopt;
    return date;
}

// The date needs a month from 1 to 12, because the month indexes MonthNames unchecked: March is 3
// and reads entry 2.
std::string HtmlBlockFields::FormatDate(std::chrono::year_month_day date) {
    return std::to_string(static_cast<unsigned>(date.day())) + ". " +
           std::string(MonthNames[static_cast<unsigned>(date.month()) - 1]) + " " +
           std::to_string(static_cast<int>(date.year()));
}

// Relative references and fragments such as "#top" are refused here, unlike in IsAllowedImage. The
// prefix has to start at the first character, so a leading space also leads to refusal.
bool HtmlBlockFields::IsAllowedLink(std::string_view text) {
    for (const std::string_view prefix : {"https://", "http://", "mailto:", "tel:", "articlelink://"})
        if (StartsWithScheme(text, prefix))
            return true;
    return false;
}

bool HtmlBlockFields::IsAllowedImage(std::string_view text) {
    if (StartsWithScheme(text, "https://") || StartsWithScheme(text, "http://"))
        return true;
    // The empty test has to come first, as StartsWithWhiteSpace needs at least one byte.
    if (text.empty() || StartsWithWhiteSpace(text))
        return false;
    // A reference without scheme: whatever stands before a "/", "?" or "#" cannot be a scheme.
    const auto colon = text.find(':');
    // "bilder/a:b.png" passes because "/" precedes the colon; "data:image/png" fails because only
    // "data" does.
    return colon == std::string_view::npos ||
           text.substr(0, colon).find_first_of("/?#") != std::string_view::npos;
}

// Going byte by byte is enough: the five characters are ASCII and never occur inside a multi-byte
// UTF-8 sequence. Apply it once per value, since existing references are encoded again: "&amp;"
// becomes "&amp;amp;".
std::string HtmlBlockFields::Encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The second pass runs over encoded text and leaves the references of the first intact, as they
// contain none of the characters it replaces. In the reverse order Encode would turn the "&" of
// "&#32;" into "&amp;". Unquoted, "a b=c" gives "a&#32;b&#61;c".
std::string HtmlBlockFields::EncodeAttribute(std::string_view text, bool unquoted) {
    auto encoded = Encode(text);
    if (!unquoted)
        return encoded;
    std::string out;
    out.reserve(encoded.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(encoded.data());
    const auto length = static_cast<std::int32_t>(encoded.size());
    for (std::int32_t i = 0; i < length;) {
        const auto start = i;
        UChar32 c = 0;
        // Moves i past the sequence just read, which is what advances the loop. Malformed bytes
        // give a negative c and are copied as they stand.
        U8_NEXT(s, i, length, c);
        // Every white space character lies in the Basic Multilingual Plane: its code is one UTF-16 unit.
        if (c >= 0 && (u_isUWhiteSpace(c) || c == '=' || c == '`'))
            out += "&#" + std::to_string(c) + ";";
        else
            out.append(encoded, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    return out;
}

std::vector<std::string> HtmlBlockFields::Lines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto rest = text.substr(i);
        // Counted in bytes: U+0085 takes two in UTF-8, U+2028 and U+2029 three. The pair "\r\n" is
        // tested before its single characters, or it would count as two breaks. "a\r\n\nb" gives
        // "a", "" and "b".
        std::size_t breakLength = 0;
        if (rest.starts_with("\r\n"))
            breakLength = 2;
        else if (rest[0] == '\r' || rest[0] == '\n' || rest[0] == '\f')
            breakLength = 1;
        else if (rest.starts_with("\u0085") || rest.starts_with("\u2028") || rest.starts_with("\u2029"))
            breakLength = rest.starts_with("\u0085") ? 2 : 3;
        if (breakLength == 0) {
            lines.back() += rest[0];
            continue;
        }
        lines.emplace_back();
        // One less than the break, because the loop's own increment adds the last byte.
        i += breakLength - 1;
    }
    return lines;
}

} // namespace Velmora::Blocks
