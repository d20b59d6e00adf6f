#include "HtmlBlockFieldScanner.h"

#include "HtmlDecode.h"
#include "InvariantCase.h"
#include "Regex.h"
#include "WhiteSpace.h"

#include <Velmora.Core/Text.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <tuple>

namespace Velmora::Blocks {
namespace {

using Use = HtmlBlockFieldUse;

constexpr std::string_view StructureTags[] = {"li", "tr", "ul", "ol", "table", "tbody", "thead", "tfoot"};

template <typename Set> bool Contains(const Set& set, std::string_view name) {
    return std::find(std::begin(set), std::end(set), name) != std::end(set);
}

std::int32_t Utf16Units(std::string_view text) {
    return static_cast<std::int32_t>(Core::Text::Utf16Length(text));
}

// The byte length of the character at the position (at least 1).
std::size_t CharLength(std::string_view text, std::size_t position) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto i = static_cast<std::int32_t>(position);
    UChar32 c = 0;
    U8_NEXT(s, i, static_cast<std::int32_t>(text.size()), c);
    return static_cast<std::size_t>(i) - position;
}

// The characters that may follow the name in an end tag that closes a script or style element, as a
// browser reads it.
bool EndsEndTagName(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>';
}

} // namespace

HtmlBlockFields::Scanner::Scanner(std::string_view html) : html_(html) {
    std::size_t position = 0;
    // UTF-16 positions are counted on from the previous match, so the text is counted once.
    std::size_t countedBytes = 0;
    std::int32_t countedUnits = 0;
    // The first search checks that the text is UTF-8 (and throws when it is not); the later ones
    // need not check it again.
    for (auto match = FieldPattern().Find(html_, position); match;
         match = FieldPattern().FindNext(html_, position)) {
        const auto rawName = *match->Group(1);
        const auto rawKind = match->Group(2);
        // The length limits count UTF-16 code units, the pattern counts characters: a name or kind over
        // the limit is no field text at this position.
        if (Utf16Units(rawName) > 120 || (rawKind && Utf16Units(*rawKind) > 40)) {
            position = match->Begin() + 1;
            continue;
        }
        position = match->End();
        auto name = NormalizeName(rawName);
        const auto nameUnits = Utf16Units(name);
        if (nameUnits == 0 || nameUnits > 60 || !NamePattern().IsMatch(name))
            continue;
        countedUnits += Utf16Units(html_.substr(countedBytes, match->Begin() - countedBytes));
        countedBytes = match->Begin();
        FieldMatch accepted;
        accepted.Index = countedUnits;
        accepted.Length = Utf16Units(html_.substr(match->Begin(), match->End() - match->Begin()));
        accepted.Name = std::move(name);
        if (rawKind)
            accepted.KindText = std::string(Core::Text::Trim(HtmlDecode(*rawKind)));
        accepted.Offset = match->Begin();
        accepted.Size = match->End() - match->Begin();
        matches_.push_back(std::move(accepted));
    }
}

HtmlBlockFields::ScanResult HtmlBlockFields::Scanner::Run() {
    if (matches_.empty())
        return {};
    std::size_t a = 0;
    std::string_view rawText;
    while (a < html_.size()) {
        if (const auto match = TakeMatchAt(a)) {
            if (rawText.empty())
                AddPlace(*match, Use::Text, std::nullopt, nullptr);
            else
                AddPlace(*match, Use::None,
                         rawText == "script" ? "in einem Skript" : "in Stilangaben (<style>)", nullptr);
            a += match->Size;
            continue;
        }
        if (html_[a] == '<' && (rawText.empty() || IsEndTagOf(a, rawText))) {
            rawText = {};
            const char next = a + 1 < html_.size() ? html_[a + 1] : '\0';
            if (html_.substr(a, 4) == "<!--") {
                a = Comment(a);
                continue;
            }
            if (next == '!' || next == '?') {
                const auto close = html_.find('>', a);
                a = close == std::string_view::npos ? html_.size() : close + 1;
                TakeMatchesBefore(a, Use::None, "in einer Deklaration");
                continue;
            }
            if (a + 2 < html_.size() && next == '/' && Core::Text::IsAsciiLetter(html_[a + 2])) {
                a = EndTag(a);
                continue;
            }
            if (Core::Text::IsAsciiLetter(next)) {
                std::tie(a, rawText) = StartTag(a);
                continue;
            }
        }
        ++a;
    }
    TakeMatchesBefore(std::string_view::npos, Use::None, "an einer unklaren Stelle");
    PopAbove(-1, html_.size());
    return {std::move(places_), std::move(elements_)};
}

std::optional<HtmlBlockFields::FieldMatch> HtmlBlockFields::Scanner::TakeMatchAt(std::size_t position) {
    if (!IsMatchAt(position))
        return std::nullopt;
    return matches_[nextMatch_++];
}

bool HtmlBlockFields::Scanner::IsMatchAt(std::size_t position) const {
    return nextMatch_ < matches_.size() && matches_[nextMatch_].Offset == position;
}

void HtmlBlockFields::Scanner::TakeMatchesBefore(std::size_t position, HtmlBlockFieldUse use,
                                                 std::string_view reason) {
    while (nextMatch_ < matches_.size() && matches_[nextMatch_].Offset < position)
        AddPlace(matches_[nextMatch_++], use, std::string(reason), nullptr);
}

HtmlBlockFields::Place HtmlBlockFields::Scanner::AddPlace(const FieldMatch& match, HtmlBlockFieldUse use,
                                                          std::optional<std::string> reason,
                                                          std::vector<Place>* target) {
    Place place;
    place.Index = match.Index;
    place.Length = match.Length;
    place.Name = match.Name;
    place.KindText = match.KindText;
    place.Kind = ParseKind(match.KindText);
    place.Use = use;
    place.Reason = std::move(reason);
    place.Repeat = InnermostRepeat();
    place.Offset = match.Offset;
    place.Size = match.Size;
    (target != nullptr ? *target : places_).push_back(place);
    return place;
}

bool HtmlBlockFields::Scanner::IsEndTagOf(std::size_t position, std::string_view name) const {
    const auto after = position + 2 + name.size();
    if (after > html_.size() || html_[position + 1] != '/')
        return false;
    // Tag names are ASCII, and a browser compares them so: «</ſcript>» ends no script.
    if (!Core::Text::EqualsIgnoreAsciiCase(html_.substr(position + 2, name.size()), name))
        return false;
    return after == html_.size() || EndsEndTagName(html_[after]);
}

std::size_t HtmlBlockFields::Scanner::Comment(std::size_t position) {
    const auto at = [&](std::size_t i) { return i < html_.size() ? html_[i] : '\0'; };
    // «<!--[if …]>» and the like: what follows counts as ordinary content.
    if (at(position + 4) == '[')
        return position + 4;
    if (at(position + 4) == '>')
        return position + 5;
    if (at(position + 4) == '-' && at(position + 5) == '>')
        return position + 6;
    const auto close = html_.find("-->", position + 4);
    const auto end = close == std::string_view::npos ? html_.size() : close + 3;
    TakeMatchesBefore(end, Use::None, "in einem Kommentar");
    return end;
}

std::size_t HtmlBlockFields::Scanner::EndTag(std::size_t position) {
    auto nameEnd = position + 2;
    while (nameEnd < html_.size() && IsNameChar(html_[nameEnd]))
        ++nameEnd;
    const auto name = Core::Text::AsciiLower(html_.substr(position + 2, nameEnd - position - 2));
    const auto close = html_.find('>', nameEnd);
    const auto end = close == std::string_view::npos ? html_.size() : close + 1;
    TakeMatchesBefore(end, Use::None, "in einem Tag");
    Close(name, position, end);
    return end;
}

std::pair<std::size_t, std::string_view> HtmlBlockFields::Scanner::StartTag(std::size_t position) {
    auto e = position + 1;
    while (e < html_.size() && IsNameChar(html_[e]))
        ++e;
    const auto tag = Core::Text::AsciiLower(html_.substr(position + 1, e - position - 1));
    std::vector<Place> tagPlaces;
    std::size_t after = html_.size();
    while (e < html_.size()) {
        if (const auto match = TakeMatchAt(e)) {
            AddPlace(*match, Use::None, "in einem Tag außerhalb eines Attributwerts", &tagPlaces);
            e += match->Size;
            continue;
        }
        const char c = html_[e];
        if (c == '>') {
            after = e + 1;
            break;
        }
        if (c == '/' && e + 1 < html_.size() && html_[e + 1] == '>') {
            after = e + 2;
            break;
        }
        if (const auto space = WhitespaceAt(e); space > 0 || c == '/') {
            e += std::max<std::size_t>(space, 1);
            continue;
        }
        // An attribute: its name takes the first character whatever it is.
        const auto nameStart = e;
        e += CharLength(html_, e);
        while (e < html_.size() && WhitespaceAt(e) == 0 && html_[e] != '/' && html_[e] != '=' &&
               html_[e] != '>' && !IsMatchAt(e))
            e += CharLength(html_, e);
        const auto name = LowerInvariant(html_.substr(nameStart, e - nameStart));
        e = SkipWhitespace(e);
        if (e >= html_.size() || html_[e] != '=')
            continue;
        const auto v = SkipWhitespace(e + 1);
        if (v < html_.size() && (html_[v] == '"' || html_[v] == '\'')) {
            const auto close = html_.find(html_[v], v + 1);
            const auto valueEnd = close == std::string_view::npos ? html_.size() : close;
            while (nextMatch_ < matches_.size() && matches_[nextMatch_].Offset < valueEnd) {
                const auto& match = matches_[nextMatch_++];
                const bool atStart = match.Offset > v && IsBlank(html_.substr(v + 1, match.Offset - v - 1));
                tagPlaces.push_back(AttributePlace(match, tag, name, atStart, false));
            }
            e = close == std::string_view::npos ? html_.size() : close + 1;
        } else {
            auto w = v;
            while (w < html_.size() && WhitespaceAt(w) == 0 && html_[w] != '>') {
                if (const auto match = TakeMatchAt(w)) {
                    tagPlaces.push_back(AttributePlace(*match, tag, name, w == v, true));
                    w += match->Size;
                } else {
                    w += CharLength(html_, w);
                }
            }
            e = w;
        }
    }
    Open(tag, position);
    const auto repeat = InnermostRepeat();
    for (auto& place : tagPlaces) {
        place.Repeat = repeat;
        places_.push_back(std::move(place));
    }
    // A browser ignores "/>" on an HTML script or style element and reads raw text up to its end tag,
    // so the scan does too: a field after «<script/>» must not count as text content.
    if (tag == "script")
        return {after, "script"};
    if (tag == "style")
        return {after, "style"};
    return {after, {}};
}

HtmlBlockFields::Place HtmlBlockFields::Scanner::AttributePlace(const FieldMatch& match,
                                                                const std::string& tag,
                                                                const std::string& name, bool atStart,
                                                                bool unquoted) const {
    const auto colon = name.rfind(':');
    const std::string_view local =
        colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
    Place place;
    place.Index = match.Index;
    place.Length = match.Length;
    place.Name = match.Name;
    place.KindText = match.KindText;
    place.Kind = ParseKind(match.KindText);
    place.Attribute = name;
    place.Unquoted = unquoted;
    place.Offset = match.Offset;
    place.Size = match.Size;

    static constexpr std::string_view AnimatedValues[] = {"to", "from", "values", "by", "attributename"};
    const bool refused = name.starts_with("on") || name == "srcdoc" ||
                         (tag == "meta" && (name == "content" || name == "http-equiv")) ||
                         (Contains(AnimationElements, tag) && Contains(AnimatedValues, local));
    const bool link = Contains(LinkAttributes, local);
    const bool image = Contains(ImageAttributes, local);
    if (refused) {
        place.Use = Use::None;
        place.Reason = "im Attribut „" + name + "“";
    } else if (!link && !image) {
        place.Use = Use::Attribute;
    } else if (atStart) {
        place.Use = image ? Use::ImageAddress : Use::LinkAddress;
    } else {
        place.Use = Use::Attribute;
        place.InsideAddress = true;
    }
    return place;
}

std::size_t HtmlBlockFields::Scanner::SkipWhitespace(std::size_t position) const {
    while (position < html_.size()) {
        const auto space = WhitespaceAt(position);
        if (space == 0)
            break;
        position += space;
    }
    return position;
}

bool HtmlBlockFields::Scanner::IsNameChar(char c) {
    return Core::Text::IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
           c == '_';
}

std::shared_ptr<HtmlBlockFields::Element> HtmlBlockFields::Scanner::InnermostRepeat() const {
    for (auto it = openElements_.rbegin(); it != openElements_.rend(); ++it)
        if ((*it)->Tag == "li" || (*it)->Tag == "tr")
            return *it;
    return nullptr;
}

void HtmlBlockFields::Scanner::Open(const std::string& tag, std::size_t start) {
    if (!Contains(StructureTags, tag))
        return;
    if (tag == "li") {
        CloseOpen("li", {"ul", "ol"}, start);
    } else if (tag == "tr") {
        CloseOpen("tr", {"table", "tbody", "thead", "tfoot"}, start);
    } else if (tag == "tbody" || tag == "thead" || tag == "tfoot") {
        // A new table section closes whatever is still open inside the table.
        for (auto i = static_cast<std::ptrdiff_t>(openElements_.size()) - 1; i >= 0; --i) {
            if (openElements_[static_cast<std::size_t>(i)]->Tag == "table") {
                PopAbove(i, start);
                break;
            }
        }
    }
    auto element = std::make_shared<Element>();
    element->Tag = tag;
    element->Start = start;
    openElements_.push_back(element);
    if (tag == "li" || tag == "tr")
        elements_.push_back(std::move(element));
}

void HtmlBlockFields::Scanner::CloseOpen(std::string_view tag,
                                         std::initializer_list<std::string_view> boundaries,
                                         std::size_t start) {
    for (auto i = static_cast<std::ptrdiff_t>(openElements_.size()) - 1; i >= 0; --i) {
        const auto& open = openElements_[static_cast<std::size_t>(i)]->Tag;
        if (open == tag) {
            PopAbove(i - 1, start);
            return;
        }
        if (Contains(boundaries, open))
            return;
    }
}

void HtmlBlockFields::Scanner::Close(const std::string& tag, std::size_t start, std::size_t end) {
    if (!Contains(StructureTags, tag))
        return;
    for (auto i = static_cast<std::ptrdiff_t>(openElements_.size()) - 1; i >= 0; --i) {
        if (openElements_[static_cast<std::size_t>(i)]->Tag == tag) {
            PopAbove(i, start);
            openElements_.back()->End = end;
            openElements_.pop_back();
            return;
        }
    }
}

void HtmlBlockFields::Scanner::PopAbove(std::ptrdiff_t index, std::size_t end) {
    while (static_cast<std::ptrdiff_t>(openElements_.size()) > index + 1) {
        openElements_.back()->End = end;
        openElements_.pop_back();
    }
}

std::size_t HtmlBlockFields::Scanner::WhitespaceAt(std::size_t position) const {
    const auto* s = reinterpret_cast<const std::uint8_t*>(html_.data());
    auto i = static_cast<std::int32_t>(position);
    UChar32 c = 0;
    U8_NEXT(s, i, static_cast<std::int32_t>(html_.size()), c);
    return c >= 0 && u_isUWhiteSpace(c) ? static_cast<std::size_t>(i) - position : 0;
}

} // namespace Velmora::Blocks
