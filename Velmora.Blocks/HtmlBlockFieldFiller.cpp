/*
 * Turns a template into finished HTML in two passes: a scanner finds the field places and the list
 * items and rows, then the filler copies the text from front to back and swaps each place for its
 * value. The constructor merges places and repeated elements into one sorted list of byte
 * segments, which the recursive Render walks, using Rows for an element and Replacement for a
 * place. Replacement chooses the value, Format shapes and encodes it, and Placeholder steps in
 * when nothing usable is left. Output goes through Append, which holds it to the size limit.
 */
#include "HtmlBlockFieldFiller.h"

#include "HtmlBlockFillError.h"
#include "InvariantCase.h"
#include "Regex.h"
#include "WhiteSpace.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace Velmora::Blocks {
namespace {

using Kind = HtmlBlockFieldKind;
using Use = HtmlBlockFieldUse;
using Core::Text::Trim;

// Span pastes these styles into a double-quoted attribute without escaping them, so they must not
// contain a double quote.
constexpr std::string_view AutomaticStyle =
    "background:#e7f1ff;color:#084298;border-radius:3px;padding:0 3px";
constexpr std::string_view PlaceholderStyle =
    "background:#fff3cd;color:#664d03;border-radius:3px;padding:0 3px";

// Neither argument is escaped here. The content is inserted as HTML, so plain text has to be
// encoded by the caller, as Placeholder does with a field name.
std::string Span(std::string_view style, std::string_view content) {
    return "<span style=\"" + std::string(style) + "\">" + std::string(content) + "</span>";
}

// The data-string escaping of RFC 3986: a text inside an address brings no delimiters of its own.
std::string PercentEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The shift below needs an unsigned byte: where char is signed, a UTF-8 byte such as 0xC3
        // would be negative and index outside Hex. As unsigned it gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (Core::Text::IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

// A srcset holds a list of image candidates, separated by commas, each an address and white space before
// its size: a value there must be one address, or it would bring candidates that were never checked.
bool AddsCandidates(const HtmlBlockFields::Place& place, std::string_view address) {
    const auto& name = place.Attribute ? *place.Attribute : std::string();
    // Cuts off a namespace prefix at the last colon, so "x:srcset" is held to the same rule as
    // "srcset".
    const auto colon = name.rfind(':');
    const auto local =
        colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
    return local == "srcset" && address.find_first_of(" \t\n\f\r,") != std::string_view::npos;
}

// Empty parts are kept: {"a", "", "b"} joined by "<br>" gives "a<br><br>b", so a blank line in a
// text value survives.
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

std::string HtmlBlockFields::Fill(std::string_view html, const HtmlValueMap& values,
                                  const HtmlBlockFillOptions& options) {
    if (html.empty())
        return {};
    // A text without "[[" is returned byte for byte and never reaches the scanner, so it is not
    // checked for UTF-8 either.
    if (html.find("[[") == std::string_view::npos)
        return std::string(html);
    Scanner scanner(html);
    const auto scan = scanner.Run();
    if (scan.Places.empty())
        return std::string(html);
    // The filler keeps references to the scan, the fields and the lookup, so they are named locals
    // that live until Render has returned.
    const auto fields = BuildFields(scan.Places);
    const auto lookup = Lookup(values);
    return Filler(html, scan, fields, lookup, options).Render();
}

HtmlBlockFields::Filler::Filler(std::string_view html, const ScanResult& scan,
                                const HtmlBlockFieldMap& fields, const HtmlValueMap& lookup,
                                const HtmlBlockFillOptions& options)
    : html_(html), fields_(fields), lookup_(lookup), options_(options) {
    // Finds out which List fields drive the repetition of each item or row. An element without
    // such a field gets no entry and is copied like any other HTML.
    for (const auto& place : scan.Places) {
        if (place.Use == Use::None || !place.Repeat)
            continue;
        // Used without a null check: the fields must have been built from the same scan, as Fill
        // does.
        const auto* field = fields_.Find(place.Name);
        // A field with an automatic value has one value for every line: it repeats nothing.
        if (field->Kind != Kind::List || AutomaticValue(field->Name))
            continue;
        // Gives a new element the next slot in the vector, while a second field of the same
        // element finds the slot already there.
        const auto [it, added] = repeatIndex_.try_emplace(place.Repeat.get(), repeatNames_.size());
        if (added)
            repeatNames_.emplace_back(place.Repeat.get(), std::vector<std::string>{});
        auto& names = repeatNames_[it->second].second;
        // A name that occurs twice in one row, even in different case, is kept once, so Rows
        // splits its value once.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return EqualsIgnoreCase(name, field->Name); }))
            names.push_back(field->Name);
    }
    for (const auto& [element, names] : repeatNames_)
        segments_.push_back({element, nullptr, element->Start, element->End.value_or(html_.size())});
    // Refused places become segments too; Replacement then gives back their text unchanged.
    for (const auto& place : scan.Places)
        segments_.push_back({nullptr, &place, place.Offset, place.Offset + place.Size});
    // Render searches this order by start with a binary search and then walks forward, so the list
    // must stay as it is from here on.
    std::stable_sort(segments_.begin(), segments_.end(), [](const Segment& a, const Segment& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.End > b.End;
    });
}

std::string HtmlBlockFields::Filler::Render() {
    std::string buffer;
    buffer.reserve(html_.size() + 256);
    // The top level covers the whole text, has no element to skip and no row values, so its fields
    // take the looked-up values.
    Render(buffer, 0, html_.size(), nullptr, nullptr, 0);
    return buffer;
}

// Writes the bytes from `from` up to `to`. For a row this is the span of the repeated element
// itself, and `skip` names that element: without it, its own segment would start another
// repetition inside each row until the depth limit is hit.
void HtmlBlockFields::Filler::Render(std::string& buffer, std::size_t from, std::size_t to,
                                     const Element* skip, const RowValues* rowValues, int depth) const {
    // Everything in the range before pos has been dealt with; each handled segment moves pos to
    // its own end.
    auto pos = from;
    // Where in the buffer the unquoted attribute value being written began.
    std::optional<std::size_t> unquotedValue;
    // Segments that start before `from` lie in what is already written.
    auto it =
        std::lower_bound(segments_.begin(), segments_.end(), from,
                         [](const Segment& segment, std::size_t start) { return segment.Start < start; });
    for (; it != segments_.end(); ++it) {
        const auto& segment = *it;
        // Passes over what lies inside an element that was just repeated, since the nested calls
        // have written it already.
        if (segment.Start < pos)
            continue;
        if (segment.Start >= to)
            break;
        if (segment.Repeated != nullptr) {
            // An element that reaches past the range has its places handled one by one as they come.
            if (segment.Repeated == skip || segment.End > to)
                continue;
            Append(buffer, html_.substr(pos, segment.Start - pos));
            const auto renderRow = [&](const RowValues& row) {
                // The top level has depth 0, so 64 nested repetitions are written and a row one
                // level deeper throws.
                if (depth >= MaxRepeatDepth)
                    throw HtmlBlockFillError("Die Vorlage verschachtelt wiederholte Zeilen tiefer als " +
                                             std::to_string(MaxRepeatDepth) +
                                             " Ebenen und wird nicht gefüllt.");
                Render(buffer, segment.Start, segment.End, segment.Repeated, &row, depth + 1);
            };
            // Without any row and without MarkEmpty the element disappears from the output, tags
            // included.
            if (Rows(*segment.Repeated, rowValues, renderRow) == 0 && options_.MarkEmpty) {
                // Written once, with a placeholder for every repeated field.
                auto row = rowValues != nullptr ? *rowValues : RowValues{};
                // The empty strings count as row values, so Replacement uses them and does not
                // fall back to the looked-up list.
                for (const auto& name : repeatNames_[repeatIndex_.at(segment.Repeated)].second)
                    row.Set(name, std::string());
                renderRow(row);
            }
            pos = segment.End;
        } else {
            const auto& place = *segment.FieldPlace;
            Append(buffer, html_.substr(pos, place.Offset - pos));
            if (place.StartsUnquotedValue)
                unquotedValue = buffer.size();
            // In "alt=[[A]][[B]] title=x" the check below acts at [[B]], the last field of the
            // run: if neither field wrote anything, the buffer is as long as it was at [[A]], and
            // a pair of quotes is added.
            Append(buffer, Replacement(place, rowValues));
            // An unquoted value left empty before white space would make a browser read the next attribute
            // as the value.
            if (place.QuoteIfEmpty && unquotedValue == buffer.size())
                Append(buffer, "\"\"");
            pos = segment.End;
        }
    }
    if (pos < to)
        Append(buffer, html_.substr(pos, to - pos));
}

// Reads the lists side by side, line i of each into row i, for as many rows as the longest list
// has lines. Lists "a, b, c" and "1, 2" on separate lines give the rows (a, 1), (b, 2) and (c,
// empty).
std::size_t HtmlBlockFields::Filler::Rows(const Element& element, const RowValues* rowValues,
                                          const std::function<void(const RowValues&)>& render) const {
    const auto& names = repeatNames_[repeatIndex_.at(&element)].second;
    std::vector<std::vector<std::string>> lines;
    std::size_t count = 0;
    for (const auto& name : names) {
        // A value of an enclosing repetition is one line already: it is not split again.
        if (const auto* inRow = rowValues != nullptr ? rowValues->Find(name) : nullptr) {
            lines.push_back({inRow->value_or("")});
        } else {
            // A missing or null value is read as empty text; it brings no row by itself, because
            // rows without any value are dropped below.
            const auto* value = lookup_.Find(name);
            lines.push_back(HtmlBlockFields::Lines(value != nullptr && *value ? **value : std::string()));
        }
        count = std::max(count, lines.back().size());
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Starts from a copy of the outer values, so a nested row still sees the fields of the
        // repetitions around it.
        auto row = rowValues != nullptr ? *rowValues : RowValues{};
        bool anyValue = false;
        for (std::size_t n = 0; n < names.size(); ++n) {
            auto value = i < lines[n].size() ? std::string(Trim(lines[n][i])) : std::string();
            anyValue = anyValue || !value.empty();
            row.Set(names[n], std::move(value));
        }
        // A line that is blank in each list writes no row and is not counted. The index still
        // moves on, so the lists stay aligned.
        if (!anyValue)
            continue;
        render(row);
        ++used;
    }
    return used;
}

std::string HtmlBlockFields::Filler::Replacement(const Place& place, const RowValues* rowValues) const {
    if (place.Use == Use::None)
        return std::string(html_.substr(place.Offset, place.Size));
    const auto& field = *fields_.Find(place.Name);
    if (auto automatic = AutomaticValue(field.Name)) {
        // The function answers with HTML for its place, which is inserted as it is; only an address must
        // still be one that is allowed to stand there.
        const bool refused = (place.Use == Use::LinkAddress && !IsAllowedLink(*automatic)) ||
                             (place.Use == Use::ImageAddress && !IsAllowedImage(*automatic));
        // An automatic answer is final: when its address is refused, the stored value is not tried
        // instead.
        if (refused)
            return options_.MarkEmpty ? Placeholder(field, place) : std::string();
        // The coloured span is HTML, so it is added in ordinary text only; in an attribute or in
        // SVG text it would not be read as a span.
        if (options_.MarkAutomatic && place.Use == Use::Text && !place.InForeignText)
            return Span(AutomaticStyle, *automatic);
        return std::move(*automatic);
    }
    const auto* inRow = rowValues != nullptr ? rowValues->Find(field.Name) : nullptr;
    // A name present in the row wins even if its value is empty, so a blank line in one list does
    // not bring back the whole list.
    const auto* stored = inRow != nullptr ? inRow : lookup_.Find(field.Name);
    auto text = Format(field.Kind, stored != nullptr ? *stored : std::nullopt, place, inRow != nullptr);
    if (!text)
        return options_.MarkEmpty ? Placeholder(field, place) : std::string();
    return std::move(*text);
}

// Works in two steps: the kind turns the value into plain text in t, then the place decides how t
// is checked and encoded. Text and List return early where line breaks can be shown, because their
// "<br>" must not be encoded. A null result means that the value is blank or not allowed here.
std::optional<std::string> HtmlBlockFields::Filler::Format(HtmlBlockFieldKind kind,
                                                           const std::optional<std::string>& value,
                                                           const Place& place, bool inRow) const {
    if (IsBlank(value))
        return std::nullopt;
    std::string t;
    // Inside a row a List value is one line already, so it is treated as a Line.
    switch (inRow && kind == Kind::List ? Kind::Line : kind) {
    case Kind::Text: {
        auto lines = HtmlBlockFields::Lines(Trim(*value));
        for (auto& line : lines)
            line = std::string(TrimEnd(line));
        if (place.Use == Use::Text && !place.InForeignText) {
            for (auto& line : lines)
                line = Encode(line);
            return Join(lines, "<br>");
        }
        // Where no break can be shown, blank lines are dropped and the rest joined, so "a", "" and
        // "b" become "a b".
        std::erase_if(lines, [](const std::string& line) { return line.empty(); });
        t = Join(lines, " ");
        break;
    }
    case Kind::List: {
        std::vector<std::string> lines;
        for (const auto& line : HtmlBlockFields::Lines(*value))
            if (const auto trimmed = Trim(line); !trimmed.empty())
                lines.emplace_back(trimmed);
        if (lines.empty())
            return std::nullopt;
        if (place.Use == Use::Text && !place.InForeignText) {
            for (auto& line : lines)
                line = Encode(line);
            return Join(lines, "<br>");
        }
        t = Join(lines, ", ");
        break;
    }
    case Kind::Link:
        t = Trim(*value);
        // Checked here for the kind and again below for the place: a Link may stand in plain text,
        // and a field of another kind may stand in an address.
        if (!IsAllowedLink(t))
            return std::nullopt;
        break;
    case Kind::Date: {
        const auto date = TryParseDate(*value);
        if (!date)
            return std::nullopt;
        t = FormatDate(*date);
        break;
    }
    case Kind::Image:
        t = Trim(*value);
        if (!IsAllowedImage(t))
            return std::nullopt;
        break;
    case Kind::Line:
        t = Trim(SpaceRunPattern().Replace(*value, " "));
        break;
    }

    switch (place.Use) {
    case Use::Text:
        return Encode(t);
    case Use::LinkAddress:
        return IsAllowedLink(t) ? std::optional(EncodeAttribute(t, place.Unquoted)) : std::nullopt;
    // In src="[[A]]:x" the value "data" would become the scheme "data:", so it is refused, while
    // "/a.png" passes this test because its slash comes before the colon.
    case Use::ImageAddress:
        // A value without a scheme of its own must not become one with the template's text after it.
        return IsAllowedImage(t) && !AddsCandidates(place, t) &&
                       !(place.ColonFollows && t.find_first_of(":/?#") == std::string::npos)
                   ? std::optional(EncodeAttribute(t, place.Unquoted))
                   : std::nullopt;
    case Use::Attribute:
        // Inside an address "a/b" becomes "a%2Fb", so the value fills its part of the address
        // without changing how the address is divided.
        return EncodeAttribute(place.InsideAddress ? PercentEncode(t) : t, place.Unquoted);
    case Use::None:
        break;
    }
    return std::nullopt;
}

std::string HtmlBlockFields::Filler::Placeholder(const HtmlBlockField& field, const Place& place) const {
    switch (place.Use) {
    case Use::Text:
        return place.InForeignText ? std::string() : Span(PlaceholderStyle, Encode(field.Name));
    case Use::ImageAddress:
        return EncodeAttribute(PlaceholderImage(field.Name), place.Unquoted);
    default:
        // A link or another attribute without a value stays empty.
        return {};
    }
}

std::string HtmlBlockFields::Filler::PlaceholderImage(std::string_view name) {
    // A 400 by 150 pale yellow rectangle with the field's name centred in dark brown.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='150' viewBox='0 0 400 150'>"
        "<rect width='400' height='150' fill='#fff3cd'/>"
        "<text x='200' y='82' font-family='Arial,sans-serif' font-size='24' text-anchor='middle' "
        "fill='#664d03'>" +
        Encode(name) + "</text></svg>";
    // The name is encoded for the SVG first and the finished SVG for the address second; the
    // reverse order would leave the name's entities with a bare "&" and "#" in the address.
    return "data:image/svg+xml," + PercentEncode(svg);
}

std::optional<std::string> HtmlBlockFields::Filler::AutomaticValue(std::string_view name) const {
    // Either the option or the function it holds may be empty; both mean that there are no
    // automatic values. The function is asked again at each fillable place and in each row, so its
    // answers for one name should agree.
    if (!options_.Automatic || !*options_.Automatic)
        return std::nullopt;
    return (*options_.Automatic)(name);
}

void HtmlBlockFields::Filler::Append(std::string& buffer, std::string_view text) {
    // Tested before the text is added, so the buffer never holds more than the limit; reaching it
    // exactly is allowed. Nested rows write to the same buffer, so the limit covers the whole
    // output.
    if (buffer.size() + text.size() > MaxFilledSize)
        throw HtmlBlockFillError("Die gefüllte Vorlage würde größer als " +
                                 std::to_string(MaxFilledSize / (1024 * 1024)) +
                                 " MiB und wird nicht gefüllt.");
    buffer.append(text);
}

} // namespace Velmora::Blocks
