/*
 * Decides where in a template a field may be filled by following the HTML with a state machine
 * like a browser's tokenizer. The constructor collects the field texts; Run walks the text, and
 * PlaceField judges each field by the state reached there. Fields inside a tag wait in tag_ until
 * EmitTag knows their list item or row, which Open and Close track on a stack. Where a browser's
 * reading cannot be foreseen, BecomeUncertain stops the walk and the remaining fields are refused.
 * Run moves the results out, so a scanner serves one run.
 */
#include "HtmlBlockFieldScanner.h"

#include "HtmlDecode.h"
#include "InvariantCase.h"
#include "Regex.h"
#include "WhiteSpace.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace Velmora::Blocks {
namespace {

using Use = HtmlBlockFieldUse;

// The elements kept on the stack of open elements: "li" and "tr" can be repeated, the others limit
// which open item or row a new tag may close.
constexpr std::string_view StructureTags[] = {"li", "tr", "ul", "ol", "table", "tbody", "thead", "tfoot"};

// Start tags that end SVG and MathML content: the browser closes the foreign elements and reads the tag
// as HTML ("font" only with one of the attributes "color", "face" or "size").
constexpr std::string_view BreakoutTags[] = {
    "b",     "big",   "blockquote", "body",   "br",   "center", "code",  "dd", "div",  "dl",   "dt",
    "em",    "embed", "h1",         "h2",     "h3",   "h4",     "h5",    "h6", "head", "hr",   "i",
    "img",   "li",    "listing",    "menu",   "meta", "nobr",   "ol",    "p",  "pre",  "ruby", "s",
    "small", "span",  "strong",     "strike", "sub",  "sup",    "table", "tt", "u",    "ul",   "var"};

// Start tags that change how a browser reads what follows; inside a select element browsers differ in
// whether they are read at all.
constexpr std::string_view ContentModelTags[] = {"title",     "textarea", "style",    "xmp",
                                                 "iframe",    "noembed",  "noframes", "noscript",
                                                 "plaintext", "svg",      "math"};

// "script" is absent because it has states of its own, "title" and "textarea" because fields in
// their content can be filled.
constexpr std::string_view RawTextTags[] = {"style", "xmp", "iframe", "noembed", "noframes"};

// Compares exactly, so tag and attribute names must be in lower case before they get here.
template <typename Set> bool Contains(const Set& set, std::string_view name) {
    return std::find(std::begin(set), std::end(set), name) != std::end(set);
}

// Index and Length of a place count these units, while Offset and Size count bytes: "ü" is one
// unit but two bytes.
std::int32_t Utf16Units(std::string_view text) {
    return static_cast<std::int32_t>(Core::Text::Utf16Length(text));
}

// The white space of the HTML tokenizer; a carriage return counts because the browser reads it as a line
// feed.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Changes A to Z only, so the result depends on no locale and the bytes of other UTF-8 characters
// pass unchanged.
char AsciiLowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Collects the accepted fields in text order, which the cursor nextMatch_ relies on. The text is
// held as a view and must outlive the scanner.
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
            // Moves on by one byte and not past the match, so a shorter field that begins inside
            // this one can still be found.
            position = match->Begin() + 1;
            continue;
        }
        // From here on a field refused for its name is passed over whole, unlike the overlong one
        // above.
        position = match->End();
        auto name = NormalizeName(rawName);
        const auto nameUnits = Utf16Units(name);
        // The limit of 120 applies to the name as written, this one to the normalized name: 100
        // written units pass if normalizing leaves 1 to 60.
        if (nameUnits == 0 || nameUnits > 60 || !NamePattern().IsMatch(name))
            continue;
        // Adds the units since the start of the last accepted field, because countedBytes is set
        // to a start and not to an end. In "ü [[A]]" the field begins at byte 3 and gets index 2.
        countedUnits += Utf16Units(html_.substr(countedBytes, match->Begin() - countedBytes));
        countedBytes = match->Begin();
        FieldMatch accepted;
        accepted.Index = countedUnits;
        accepted.Length = Utf16Units(html_.substr(match->Begin(), match->End() - match->Begin()));
        accepted.Name = std::move(name);
        // Decoded before it is trimmed, so that a space written as "&#32;" at the edge is removed
        // as well.
        if (rawKind)
            accepted.KindText = std::string(Core::Text::Trim(HtmlDecode(*rawKind)));
        accepted.Offset = match->Begin();
        accepted.Size = match->End() - match->Begin();
        matches_.push_back(std::move(accepted));
    }
}

HtmlBlockFields::ScanResult HtmlBlockFields::Scanner::Run() {
    // Without fields nothing would use the elements, so the text is not walked.
    if (matches_.empty())
        return {};
    std::size_t position = 0;
    while (position < html_.size() && !uncertain_) {
        // A true result means that position has moved past the field. After false the field is
        // recorded all the same, and Step reads its characters as part of the HTML, as a browser
        // will when they stay in the text.
        if (IsMatchAt(position) && PlaceField(position))
            continue;
        Step(position);
    }
    if (inTag_) {
        // A tag cut off by the end of the text is dropped by a browser; its fields are recorded all the same.
        const auto repeat = InnermostRepeat();
        for (auto& place : tag_.Places) {
            place.Repeat = repeat;
            places_.push_back(std::move(place));
        }
        inTag_ = false;
    }
    // After an early stop the fields that were not reached are recorded as refused. This has to
    // come before the stack is emptied, while the items and rows that may hold them are still
    // open.
    TakeMatchesBefore(std::string_view::npos, Use::None, "an einer unklaren Stelle");
    // A list item or row that runs to the end of the text is repeated as it stands; unless the text ends
    // in plain HTML content, a copy would begin inside a comment, a tag, script or the like.
    if (uncertain_ || state_ != State::Data || !foreign_.empty())
        BecomeUncertain();
    PopAbove(-1, html_.size());
    // Withdraws fields accepted earlier in an item or row that was still open at the unclear spot:
    // filling them would repeat an element whose real end is not known. Elements closed before
    // that spot keep their fields.
    for (auto& place : places_) {
        if (place.Use == Use::None || !place.Repeat ||
            std::find(uncertainElements_.begin(), uncertainElements_.end(), place.Repeat.get()) ==
                uncertainElements_.end())
            continue;
        place.Use = Use::None;
        place.Reason = "an einer unklaren Stelle";
        place.InsideAddress = false;
    }
    return {std::move(places_), std::move(elements_)};
}

// Moves the cursor on, so a match can be taken once only; whoever takes it has to record a place
// for it.
std::optional<HtmlBlockFields::FieldMatch> HtmlBlockFields::Scanner::TakeMatchAt(std::size_t position) {
    if (!IsMatchAt(position))
        return std::nullopt;
    return matches_[nextMatch_++];
}

// Looks at the next match alone. If the walk stepped over the start of a match without taking it,
// no later match would be recognized.
bool HtmlBlockFields::Scanner::IsMatchAt(std::size_t position) const {
    return nextMatch_ < matches_.size() && matches_[nextMatch_].Offset == position;
}

// Takes each match that begins before the position, even if it reaches beyond it.
void HtmlBlockFields::Scanner::TakeMatchesBefore(std::size_t position, HtmlBlockFieldUse use,
                                                 std::string_view reason) {
    while (nextMatch_ < matches_.size() && matches_[nextMatch_].Offset < position)
        AddPlace(matches_[nextMatch_++], use, std::string(reason), nullptr);
}

// With a target the place goes to the tag being read, and the Repeat set here is provisional: it
// is assigned again when the tag ends.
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

// Takes the field at position and judges it by the current state. True means it will be filled and
// position is behind it; false leaves position where it was. Leaving the switch by a break leads
// to the common refusal at the end.
bool HtmlBlockFields::Scanner::PlaceField(std::size_t& position) {
    const auto match = *TakeMatchAt(position);
    // A browser ignores the attributes of an end tag, so fields in them are not filled.
    const bool inStartTag = inTag_ && !tag_.IsEnd;
    switch (state_) {
    case State::Data: {
        // Inside SVG or MathML a script or style element does not change the tokenizer state, so
        // being in Data is not enough to rule them out.
        if (InForeign("script") || InForeign("style"))
            break;
        AddPlace(match, Use::Text, std::nullopt, nullptr);
        // Foreign text must get no HTML such as a "<br>", except in an integration point like
        // foreignObject. The flag is set on the stored place because AddPlace returns a copy.
        places_.back().InForeignText = !foreign_.empty() && !IsIntegrationPoint(foreign_.back());
        position += match.Size;
        return true;
    }
    case State::Rcdata:
        AddPlace(match, Use::Text, std::nullopt, nullptr);
        position += match.Size;
        return true;
    case State::AttributeValueDouble:
    case State::AttributeValueSingle: {
        if (!inStartTag)
            break;
        // Blank text after the quote does not count: in href=" [[A]]" the field still begins the
        // address and brings its scheme.
        const bool atStart = IsBlank(html_.substr(valueStart_, match.Offset - valueStart_));
        auto place = AttributePlace(match, tag_.Name, attributeName_, atStart, false);
        // This can withdraw the use just chosen, so it has to run before the result is tested.
        CheckAddress(place, state_ == State::AttributeValueDouble ? '"' : '\'');
        const bool filled = place.Use != Use::None;
        // Refused places are kept too, so each field is reported; the next CheckAddress in the
        // same value looks for earlier fields here.
        tag_.Places.push_back(std::move(place));
        if (filled)
            position += match.Size;
        return filled;
    }
    case State::BeforeAttributeValue:
    case State::AttributeValueUnquoted: {
        if (!inStartTag)
            break;
        // Right after "=" the field begins the value. In the unquoted state a character or another
        // field already stands before it.
        const bool atStart = state_ == State::BeforeAttributeValue;
        auto place = AttributePlace(match, tag_.Name, attributeName_, atStart, true);
        // Step sets this when it reads the first character of a value, which it does not get to
        // see when a field is filled there.
        if (atStart)
            valueStart_ = match.Offset;
        CheckAddress(place, '\0');
        if (atStart) {
            // The fields that begin the value, one right after the other, and what follows them.
            auto runEnd = match.Offset + match.Size;
            // For "alt=[[A]][[B]] title=x" this moves the end behind [[B]], and the character
            // after it is the space. The search begins at nextMatch_ because the current field has
            // been taken already.
            for (auto next = nextMatch_; next < matches_.size() && matches_[next].Offset == runEnd; ++next)
                runEnd += matches_[next].Size;
            const char after = runEnd < html_.size() ? html_[runEnd] : '\0';
            unquotedRunEnd_ = runEnd;
            unquotedRunBeforeSpace_ = IsSpace(after);
            place.StartsUnquotedValue = true;
            // Left empty, the value would be read as a quoted one that the template never meant.
            if (place.Use != Use::None && (after == '"' || after == '\'')) {
                place.Use = Use::None;
                place.Reason = "an einer unklaren Stelle";
                place.InsideAddress = false;
            }
        }
        // Holds for the last field of the run only. In "alt=[[A]]x[[B]] y" the run ends behind
        // [[A]], so [[B]] never matches it.
        place.QuoteIfEmpty = unquotedRunBeforeSpace_ && match.Offset + match.Size == unquotedRunEnd_;
        const bool filled = place.Use != Use::None;
        tag_.Places.push_back(std::move(place));
        // A filled field stands for the first character of the value. If the state stayed as it
        // was, a space after the field would be taken for space before the value.
        if (filled) {
            position += match.Size;
            state_ = State::AttributeValueUnquoted;
        }
        return filled;
    }
    default:
        break;
    }
    const auto reason = RefusalReason();
    // Inside a tag the refused place waits with the tag's other places, which keeps all of them in
    // text order.
    AddPlace(match, Use::None, reason, inTag_ ? &tag_.Places : nullptr);
    return false;
}

std::string HtmlBlockFields::Scanner::RefusalReason() const {
    switch (state_) {
    case State::Data:
        // PlaceField fills ordinary text itself, so in this state only fields within a foreign
        // script or style element come here.
        return InForeign("script") ? "in einem Skript" : "in Stilangaben (<style>)";
    case State::Rawtext:
    case State::RcdataLessThan:
    case State::RawtextLessThan:
    case State::RawEndTagOpen:
    case State::RawEndTagName:
        if (rawTag_ == "script")
            return "in einem Skript";
        if (rawTag_ == "style")
            return "in Stilangaben (<style>)";
        // The content of these two is fillable; what is refused is a spot where "<" may have begun
        // their end tag.
        if (rawTag_ == "title" || rawTag_ == "textarea")
            return "an einer unklaren Stelle";
        return "im unverarbeiteten Inhalt von <" + rawTag_ + ">";
    case State::Plaintext:
        return "im unverarbeiteten Inhalt von <plaintext>";
    case State::ScriptData:
    case State::ScriptDataLessThan:
    case State::ScriptDataEscapeStart:
    case State::ScriptDataEscapeStartDash:
    case State::ScriptDataEscaped:
    case State::ScriptDataEscapedDash:
    case State::ScriptDataEscapedDashDash:
    case State::ScriptDataEscapedLessThan:
    case State::ScriptDataDoubleEscapeStart:
    case State::ScriptDataDoubleEscaped:
    case State::ScriptDataDoubleEscapedDash:
    case State::ScriptDataDoubleEscapedDashDash:
    case State::ScriptDataDoubleEscapedLessThan:
    case State::ScriptDataDoubleEscapeEnd:
        return "in einem Skript";
    case State::TagName:
    case State::BeforeAttributeName:
    case State::AttributeName:
    case State::AfterAttributeName:
    case State::BeforeAttributeValue:
    case State::AttributeValueDouble:
    case State::AttributeValueSingle:
    case State::AttributeValueUnquoted:
    case State::AfterAttributeValueQuoted:
    case State::SelfClosingStartTag:
        // The value states are listed above because of end tags, whose attribute values are
        // refused like the rest of the tag.
        return tag_.IsEnd ? "in einem Tag" : "in einem Tag außerhalb eines Attributwerts";
    case State::MarkupDeclarationOpen:
    case State::Doctype:
        return "in einer Deklaration";
    case State::BogusComment:
        // Set when the state is entered, because declarations such as "<?" and malformed end tags
        // such as "</3" both lead to it.
        return std::string(bogusReason_);
    case State::CommentStart:
    case State::CommentStartDash:
    case State::Comment:
    case State::CommentLessThan:
    case State::CommentLessThanBang:
    case State::CommentLessThanBangDash:
    case State::CommentLessThanBangDashDash:
    case State::CommentEndDash:
    case State::CommentEnd:
    case State::CommentEndBang:
        return "in einem Kommentar";
    case State::CdataSection:
    case State::CdataSectionBracket:
    case State::CdataSectionEnd:
        return "in einem CDATA-Abschnitt";
    case State::Rcdata:
    case State::TagOpen:
    case State::EndTagOpen:
        break;
    }
    // Right after "<" a value would decide whether a tag begins.
    return "an einer unklaren Stelle";
}

// Handles one character in the current state and keeps to the tokenizer rules of the HTML
// standard, since a field is judged by where a browser would be at that point. The position must
// be inside the text.
void HtmlBlockFields::Scanner::Step(std::size_t& position) {
    const char c = html_[position];
    const auto next = [&](State state) {
        state_ = state;
        ++position;
    };
    // Leaves the character to be read again in the new state. As position does not move, such
    // changes must not form a circle, or Run would never end.
    const auto reconsume = [&](State state) { state_ = state; };
    const bool alpha = Core::Text::IsAsciiLetter(c);
    switch (state_) {
    case State::Data:
    case State::Rcdata:
    case State::Rawtext:
    case State::ScriptData:
        if (c != '<') {
            ++position;
            break;
        }
        // Kept in case a tag begins here: a repeated element has to start at its "<", which is
        // passed by the time the tag name is known.
        lessThan_ = position;
        next(state_ == State::Data      ? State::TagOpen
             : state_ == State::Rcdata  ? State::RcdataLessThan
             : state_ == State::Rawtext ? State::RawtextLessThan
                                        : State::ScriptDataLessThan);
        break;
    // Nothing leaves this state, so the rest of the text counts as unprocessed content.
    case State::Plaintext:
        ++position;
        break;

    case State::TagOpen:
        if (c == '!') {
            next(State::MarkupDeclarationOpen);
        } else if (c == '/') {
            next(State::EndTagOpen);
        } else if (alpha) {
            BeginTag(false, lessThan_);
            reconsume(State::TagName);
        } else if (c == '?') {
            bogusReason_ = "in einer Deklaration";
            reconsume(State::BogusComment);
        } else {
            // Before any other character "<" is plain text, as in "a < b".
            reconsume(State::Data);
        }
        break;
    case State::EndTagOpen:
        if (alpha) {
            BeginTag(true, lessThan_);
            reconsume(State::TagName);
        } else if (c == '>') {
            // "</>" yields neither a tag nor a comment.
            next(State::Data);
        } else {
            bogusReason_ = "in einem Kommentar";
            reconsume(State::BogusComment);
        }
        break;
    case State::TagName:
        // At ">" the position is moved on before EmitTag gets it, because the end of an element
        // lies behind that character. EmitTag also sets the state that follows.
        if (IsSpace(c))
            next(State::BeforeAttributeName);
        else if (c == '/')
            next(State::SelfClosingStartTag);
        else if (c == '>')
            EmitTag(++position);
        else {
            tag_.Name += AsciiLowerChar(c);
            ++position;
        }
        break;
    case State::BeforeAttributeName:
        if (IsSpace(c)) {
            ++position;
        } else if (c == '/' || c == '>') {
            reconsume(State::AfterAttributeName);
        } else {
            // "=" here begins an attribute name of its own.
            attributeStart_ = position;
            next(State::AttributeName);
        }
        break;
    case State::AttributeName:
        if (IsSpace(c) || c == '/' || c == '>') {
            EndAttributeName(position);
            reconsume(State::AfterAttributeName);
        } else if (c == '=') {
            // The name is stored before the value begins, because a field in the value is judged
            // by it.
            EndAttributeName(position);
            next(State::BeforeAttributeValue);
        } else {
            ++position;
        }
        break;
    case State::AfterAttributeName:
        if (IsSpace(c)) {
            ++position;
        } else if (c == '/') {
            next(State::SelfClosingStartTag);
        } else if (c == '=') {
            // Spaces may stand before "=", as in "href = x"; the name stored last is still the one
            // this value belongs to.
            next(State::BeforeAttributeValue);
        } else if (c == '>') {
            EmitTag(++position);
        } else {
            attributeStart_ = position;
            reconsume(State::AttributeName);
        }
        break;
    case State::BeforeAttributeValue:
        if (IsSpace(c)) {
            ++position;
        } else if (c == '"' || c == '\'') {
            // CheckAddress reads the address from here up to the field, so the quote itself is
            // left out.
            valueStart_ = position + 1;
            next(c == '"' ? State::AttributeValueDouble : State::AttributeValueSingle);
        } else if (c == '>') {
            EmitTag(++position);
        } else {
            valueStart_ = position;
            reconsume(State::AttributeValueUnquoted);
        }
        break;
    case State::AttributeValueDouble:
    case State::AttributeValueSingle:
        if (c == (state_ == State::AttributeValueDouble ? '"' : '\''))
            next(State::AfterAttributeValueQuoted);
        else
            ++position;
        break;
    case State::AttributeValueUnquoted:
        // A "/" is part of an unquoted value, so "<a title=b/>" does not count as self-closing.
        if (IsSpace(c))
            next(State::BeforeAttributeName);
        else if (c == '>')
            EmitTag(++position);
        else
            ++position;
        break;
    case State::AfterAttributeValueQuoted:
        // A missing space is tolerated: in title="a"class="b" the second name begins right after
        // the quote.
        if (IsSpace(c))
            next(State::BeforeAttributeName);
        else if (c == '/')
            next(State::SelfClosingStartTag);
        else if (c == '>')
            EmitTag(++position);
        else
            reconsume(State::BeforeAttributeName);
        break;
    case State::SelfClosingStartTag:
        if (c == '>') {
            // Matters for SVG and MathML, where "/>" really closes the element; StartTagRead
            // ignores it for HTML elements.
            tag_.SelfClosing = true;
            EmitTag(++position);
        } else {
            reconsume(State::BeforeAttributeName);
        }
        break;

    case State::MarkupDeclarationOpen: {
        // Near the end of the text this is shorter than 7 bytes and the comparisons simply fail,
        // so no separate length check is needed.
        const auto ahead = html_.substr(position, 7);
        std::size_t length = 0;
        if (ahead.starts_with("--")) {
            length = 2;
            state_ = State::CommentStart;
        } else if (Core::Text::EqualsIgnoreAsciiCase(ahead, "doctype")) {
            length = 7;
            state_ = State::Doctype;
        } else if (ahead == "[CDATA[" && !foreign_.empty()) {
            // CDATA sections exist in foreign content only. In HTML the same characters fall to
            // the last branch and form a comment that ends at the next ">".
            length = 7;
            state_ = State::CdataSection;
        } else {
            bogusReason_ = "in einer Deklaration";
            state_ = State::BogusComment;
        }
        // A field that begins inside what the browser looks ahead at stays as written.
        TakeMatchesBefore(position + length, Use::None, "in einer Deklaration");
        // For a bogus comment the length is 0, so the current character is read again and a ">"
        // right here ends it.
        position += length;
        break;
    }
    case State::BogusComment:
    case State::Doctype:
        if (c == '>')
            state_ = State::Data;
        ++position;
        break;
    case State::CommentStart:
        // A browser reads "<!-->" and "<!--->" as complete comments, so a ">" ends the comment
        // already at this point and in the next state.
        if (c == '-')
            next(State::CommentStartDash);
        else if (c == '>')
            next(State::Data);
        else
            reconsume(State::Comment);
        break;
    case State::CommentStartDash:
        if (c == '-')
            next(State::CommentEnd);
        else if (c == '>')
            next(State::Data);
        else
            reconsume(State::Comment);
        break;
    case State::Comment:
        if (c == '<')
            next(State::CommentLessThan);
        else if (c == '-')
            next(State::CommentEndDash);
        else
            ++position;
        break;
    case State::CommentLessThan:
        if (c == '!')
            next(State::CommentLessThanBang);
        else if (c == '<')
            ++position;
        else
            reconsume(State::Comment);
        break;
    case State::CommentLessThanBang:
        if (c == '-')
            next(State::CommentLessThanBangDash);
        else
            reconsume(State::Comment);
        break;
    case State::CommentLessThanBangDash:
        if (c == '-')
            next(State::CommentLessThanBangDashDash);
        else
            reconsume(State::CommentEndDash);
        break;
    case State::CommentLessThanBangDashDash:
        // The dashes of a second "<!--" count towards the end of the comment, so "<!-- <!-->" is
        // closed by its last character.
        reconsume(State::CommentEnd);
        break;
    case State::CommentEndDash:
        if (c == '-')
            next(State::CommentEnd);
        else
            reconsume(State::Comment);
        break;
    case State::CommentEnd:
        // Further dashes keep the state, so "--->" ends a comment just as "-->" does; "--!>" ends
        // it by way of the next state.
        if (c == '>')
            next(State::Data);
        else if (c == '!')
            next(State::CommentEndBang);
        else if (c == '-')
            ++position;
        else
            reconsume(State::Comment);
        break;
    case State::CommentEndBang:
        if (c == '-')
            next(State::CommentEndDash);
        else if (c == '>')
            next(State::Data);
        else
            reconsume(State::Comment);
        break;

    case State::CdataSection:
        if (c == ']')
            next(State::CdataSectionBracket);
        else
            ++position;
        break;
    case State::CdataSectionBracket:
        if (c == ']')
            next(State::CdataSectionEnd);
        else
            reconsume(State::CdataSection);
        break;
    case State::CdataSectionEnd:
        // Of several brackets the last two count, so "]]]>" ends the section too.
        if (c == ']')
            ++position;
        else if (c == '>')
            next(State::Data);
        else
            reconsume(State::CdataSection);
        break;

    case State::RcdataLessThan:
    case State::RawtextLessThan:
        // The end tag states are shared by several kinds of raw content; this remembers where to
        // return when "</" turns out to begin no matching end tag.
        rawReturn_ = state_ == State::RcdataLessThan ? State::Rcdata : State::Rawtext;
        if (c == '/') {
            buffer_.clear();
            next(State::RawEndTagOpen);
        } else {
            reconsume(rawReturn_);
        }
        break;
    case State::RawEndTagOpen:
        reconsume(alpha ? State::RawEndTagName : rawReturn_);
        break;
    case State::RawEndTagName:
        // Only the end tag of the element that was opened ends its content: within a style element
        // "</b>" leaves "b" in the buffer, which does not match, and stays content.
        if ((IsSpace(c) || c == '/' || c == '>') && buffer_ == rawTag_) {
            BeginTag(true, lessThan_);
            // The TagName state is skipped on this path, so the name has to be set by hand.
            tag_.Name = rawTag_;
            if (c == '>')
                EmitTag(++position);
            else
                next(c == '/' ? State::SelfClosingStartTag : State::BeforeAttributeName);
        } else if (alpha) {
            buffer_ += AsciiLowerChar(c);
            ++position;
        } else {
            reconsume(rawReturn_);
        }
        break;

    case State::ScriptDataLessThan:
        rawReturn_ = State::ScriptData;
        if (c == '/') {
            buffer_.clear();
            next(State::RawEndTagOpen);
        } else if (c == '!') {
            // "<!--" in a script leads to the escaped states, in which a nested "<script>" keeps
            // the next "</script>" from ending the element.
            next(State::ScriptDataEscapeStart);
        } else {
            reconsume(State::ScriptData);
        }
        break;
    case State::ScriptDataEscapeStart:
        if (c == '-')
            next(State::ScriptDataEscapeStartDash);
        else
            reconsume(State::ScriptData);
        break;
    case State::ScriptDataEscapeStartDash:
        // The two dashes of "<!--" already count as those of an ending, so "<!-->" leaves the
        // escaped part at once.
        if (c == '-')
            next(State::ScriptDataEscapedDashDash);
        else
            reconsume(State::ScriptData);
        break;
    case State::ScriptDataEscaped:
    case State::ScriptDataEscapedDash:
    case State::ScriptDataEscapedDashDash:
        if (c == '-') {
            next(state_ == State::ScriptDataEscaped ? State::ScriptDataEscapedDash
                                                    : State::ScriptDataEscapedDashDash);
        } else if (c == '<') {
            // A real end tag can begin here, so its start is kept. The double-escaped states below
            // need no such note, as "</script>" merely leads them back to the escaped state.
            lessThan_ = position;
            next(State::ScriptDataEscapedLessThan);
        } else if (c == '>' && state_ == State::ScriptDataEscapedDashDash) {
            next(State::ScriptData);
        } else {
            next(State::ScriptDataEscaped);
        }
        break;
    case State::ScriptDataEscapedLessThan:
        rawReturn_ = State::ScriptDataEscaped;
        if (c == '/') {
            buffer_.clear();
            next(State::RawEndTagOpen);
        } else if (alpha) {
            buffer_.clear();
            reconsume(State::ScriptDataDoubleEscapeStart);
        } else {
            reconsume(State::ScriptDataEscaped);
        }
        break;
    case State::ScriptDataDoubleEscapeStart:
    case State::ScriptDataDoubleEscapeEnd: {
        const bool starting = state_ == State::ScriptDataDoubleEscapeStart;
        if (IsSpace(c) || c == '/' || c == '>') {
            const bool script = buffer_ == "script";
            // Equal values mean double-escaped. Going in, "script" gives true and true and enters
            // it, while "b" stays escaped; coming out, "script" gives false and true and leaves
            // it, while "b" stays double-escaped.
            next(starting == script ? State::ScriptDataDoubleEscaped : State::ScriptDataEscaped);
        } else if (alpha) {
            buffer_ += AsciiLowerChar(c);
            ++position;
        } else {
            reconsume(starting ? State::ScriptDataEscaped : State::ScriptDataDoubleEscaped);
        }
        break;
    }
    case State::ScriptDataDoubleEscaped:
    case State::ScriptDataDoubleEscapedDash:
    case State::ScriptDataDoubleEscapedDashDash:
        if (c == '-') {
            next(state_ == State::ScriptDataDoubleEscaped ? State::ScriptDataDoubleEscapedDash
                                                          : State::ScriptDataDoubleEscapedDashDash);
        } else if (c == '<') {
            next(State::ScriptDataDoubleEscapedLessThan);
        } else if (c == '>' && state_ == State::ScriptDataDoubleEscapedDashDash) {
            // A full "-->" leads out of both levels at once.
            next(State::ScriptData);
        } else {
            next(State::ScriptDataDoubleEscaped);
        }
        break;
    case State::ScriptDataDoubleEscapedLessThan:
        if (c == '/') {
            buffer_.clear();
            next(State::ScriptDataDoubleEscapeEnd);
        } else {
            reconsume(State::ScriptDataDoubleEscaped);
        }
        break;
    }
}

void HtmlBlockFields::Scanner::BeginTag(bool isEnd, std::size_t start) {
    inTag_ = true;
    // Begins with a fresh tag, so no name, attribute or place of the previous one carries over.
    tag_ = Tag{};
    tag_.IsEnd = isEnd;
    tag_.Start = start;
}

void HtmlBlockFields::Scanner::EndAttributeName(std::size_t end) {
    const auto written = html_.substr(attributeStart_, end - attributeStart_);
    attributeName_ = LowerInvariant(written);
    // This list, read for the "font" test, lowers ASCII letters only, as a browser does. The
    // current name goes through LowerInvariant instead and is the one that AttributePlace checks.
    tag_.AttributeNames.push_back(Core::Text::AsciiLower(written));
}

void HtmlBlockFields::Scanner::EmitTag(std::size_t end) {
    inTag_ = false;
    // Set before the tag is read, because StartTagRead may replace it with a script, raw text or
    // similar state.
    state_ = State::Data;
    if (tag_.IsEnd) {
        // The places of an end tag belong to what is open before it closes anything.
        const auto repeat = InnermostRepeat();
        for (auto& place : tag_.Places) {
            place.Repeat = repeat;
            places_.push_back(std::move(place));
        }
        rawTag_.clear();
        // With foreign elements open, the end tag is matched against those alone, and the stack of
        // lists and tables stays untouched.
        if (!foreign_.empty()) {
            EndTagRead();
        } else {
            Close(tag_.Name, tag_.Start, end);
            // An open select is a mere flag, while templates nest and are counted; the test for a
            // positive depth keeps a stray "</template>" from going below zero.
            if (tag_.Name == "select")
                selectOpen_ = false;
            else if (tag_.Name == "template" && templateDepth_ > 0)
                --templateDepth_;
        }
        return;
    }
    // Runs before the places get their element, so a field in the attributes of an "li" tag
    // belongs to that very item and is repeated with it.
    StartTagRead();
    const auto repeat = InnermostRepeat();
    for (auto& place : tag_.Places) {
        place.Repeat = repeat;
        places_.push_back(std::move(place));
    }
}

// Works out what a start tag means for the text behind it. Foreign content is dealt with first,
// then the tags that cannot be judged, and only then the element stack and the state for the
// content.
void HtmlBlockFields::Scanner::StartTagRead() {
    const auto& name = tag_.Name;
    if (!foreign_.empty()) {
        const auto& current = foreign_.back();
        // In an integration point the browser reads start tags as HTML again, with rules of its own.
        if (IsIntegrationPoint(current) || current.Tag == "annotation-xml") {
            BecomeUncertain();
            return;
        }
        const auto& attributes = tag_.AttributeNames;
        const bool breakout =
            Contains(BreakoutTags, name) ||
            (name == "font" && std::any_of(attributes.begin(), attributes.end(), [](const std::string& a) {
                 return a == "color" || a == "face" || a == "size";
             }));
        if (!breakout) {
            // A child takes over the SVG flag of its parent, by which IsIntegrationPoint later
            // tells the SVG names from the MathML ones.
            if (!tag_.SelfClosing)
                foreign_.push_back({name, current.Svg});
            return;
        }
        // The tag is not used up by this: it goes on below as ordinary HTML and may open a list,
        // for example.
        foreign_.clear();
    }
    if ((selectOpen_ && Contains(ContentModelTags, name)) || name == "noscript" || name == "frameset" ||
        (templateDepth_ > 0 && (name == "col" || name == "colgroup"))) {
        // Whether the browser reads such a tag at all, or reads it with scripting, is not the template's to
        // decide.
        BecomeUncertain();
        return;
    }
    Open(name, tag_.Start);
    if (name == "select")
        selectOpen_ = true;
    else if (name == "template")
        ++templateDepth_;
    else if ((name == "svg" || name == "math") && !tag_.SelfClosing)
        foreign_.push_back({name, name == "svg"});
    // The browser ignores "/>" on these HTML elements and reads their content as it always does.
    if (name == "script") {
        // RawEndTagName compares with this name to recognize the end of the content.
        rawTag_ = name;
        state_ = State::ScriptData;
    } else if (Contains(RawTextTags, name)) {
        rawTag_ = name;
        state_ = State::Rawtext;
    } else if (name == "title" || name == "textarea") {
        rawTag_ = name;
        state_ = State::Rcdata;
    } else if (name == "plaintext") {
        state_ = State::Plaintext;
    }
}

void HtmlBlockFields::Scanner::EndTagRead() {
    const auto& name = tag_.Name;
    // "</p>" and "</br>" leave foreign content in current browsers but not in older ones; another end tag
    // that closes no foreign element is read as HTML and may close one all the same.
    if (name != "p" && name != "br") {
        // Goes from the innermost element outwards and closes the match with all it holds: with
        // "svg", "g" and "a" open, "</g>" leaves "svg" alone.
        for (auto i = foreign_.size(); i-- > 0;) {
            if (foreign_[i].Tag == name) {
                foreign_.resize(i);
                return;
            }
        }
    }
    BecomeUncertain();
}

// Stops the walk and notes the items and rows open at this moment, whose true end is now unknown.
// A second call may add an element twice, which does no harm to a list that is merely searched.
// The plain pointers stay valid because elements_ shares ownership of each "li" and "tr".
void HtmlBlockFields::Scanner::BecomeUncertain() {
    uncertain_ = true;
    for (const auto& element : openElements_)
        if (element->Tag == "li" || element->Tag == "tr")
            uncertainElements_.push_back(element.get());
}

// Judges a field by the address around it. For an image address that begins with the field it just
// notes whether a colon may follow, as the decision needs the value. A field further in is refused
// if the scheme before it is not allowed or if the field could be part of a scheme. A quote of
// '\0' stands for an unquoted value.
void HtmlBlockFields::Scanner::CheckAddress(Place& place, char quote) const {
    if (place.Use == Use::ImageAddress) {
        place.ColonFollows = MayEndScheme(place.Offset + place.Size, quote);
        return;
    }
    if (!place.InsideAddress)
        return;
    const auto& name = *place.Attribute;
    const bool srcset = name == "srcset" || name.ends_with(":srcset");
    // The scheme of the address, as a browser finds it: C0 controls and spaces before it and tabs and line
    // breaks in it do not count. A field before this one adds no ":", "/", "?" or "#" of its own: its
    // value is an allowed address (whose scheme then counts) or is percent-encoded.
    std::string scheme;
    bool begun = false;
    // Decided for the address being read: the scheme is allowed (or there is none), or it is not.
    std::optional<bool> allowed;
    for (auto q = valueStart_; q < place.Offset;) {
        // Only fields that will be filled are jumped over. A refused one stays in the text, so its
        // characters are read as part of the address.
        const auto before = std::find_if(tag_.Places.begin(), tag_.Places.end(),
                                         [&](const Place& p) { return p.Offset == q && p.Use != Use::None; });
        if (before != tag_.Places.end()) {
            q += before->Size;
            begun = true;
            continue;
        }
        const char c = html_[q++];
        if (srcset && c == ',') {
            // Each candidate of a srcset is an address of its own.
            scheme.clear();
            begun = false;
            allowed.reset();
        } else if (allowed) {
            continue;
        } else if ((!begun && static_cast<unsigned char>(c) <= 0x20) || c == '\t' || c == '\n' || c == '\r') {
            continue;
        } else if (c == '/' || c == '?' || c == '#' || (srcset && IsSpace(c))) {
            // Once one of these comes before a colon, the address is relative and can have no
            // scheme any more; in a srcset a space ends the address altogether.
            allowed = true;
        } else if (c == ':') {
            // The whole scheme is compared, without regard to case: "HTTPS" passes, "xhttps" does
            // not.
            const auto lower = Core::Text::AsciiLower(scheme);
            allowed = lower == "http" || lower == "https" || lower == "mailto" || lower == "tel" ||
                      lower == "articlelink";
        } else {
            scheme += c;
            begun = true;
        }
    }
    if (allowed) {
        if (!*allowed) {
            place.Use = Use::None;
            place.Reason = "im Attribut „" + name + "“";
            place.InsideAddress = false;
        }
        return;
    }
    // No scheme yet: the value would be part of one if a ":" followed.
    if (MayEndScheme(place.Offset + place.Size, quote)) {
        // In href="ab[[A]]:c" template and value would form a scheme together, so the field is
        // refused; in href="ab[[A]]/c" the slash comes first and it is kept.
        place.Use = Use::None;
        place.Reason = "im Attribut „" + name + "“";
        place.InsideAddress = false;
    }
}

// Tells whether a colon may come before a "/", "?" or "#", the end of the value or the end of the
// text. The field being judged has already been taken, so the search from nextMatch_ on finds
// later fields only.
bool HtmlBlockFields::Scanner::MayEndScheme(std::size_t position, char quote) const {
    for (auto q = position; q < html_.size(); ++q) {
        // What a field after this one brings is not known yet.
        if (std::any_of(matches_.begin() + static_cast<std::ptrdiff_t>(nextMatch_), matches_.end(),
                        [&](const FieldMatch& m) { return m.Offset == q; }))
            return true;
        const char c = html_[q];
        if (quote != '\0' ? c == quote : (IsSpace(c) || c == '>'))
            return false;
        if (c == '/' || c == '?' || c == '#')
            return false;
        if (c == ':')
            return true;
    }
    return false;
}

// Tag names arrive in lower case, which is why foreignObject is compared as "foreignobject".
bool HtmlBlockFields::Scanner::IsIntegrationPoint(const ForeignElement& element) {
    // An annotation-xml element is one only with some encodings; it never counts here.
    return element.Svg ? (element.Tag == "foreignobject" || element.Tag == "desc" || element.Tag == "title")
                       : (element.Tag == "mi" || element.Tag == "mo" || element.Tag == "mn" ||
                          element.Tag == "ms" || element.Tag == "mtext");
}

// Searches all open foreign elements and not just the innermost, so a field in an element nested
// inside an SVG script is refused too.
bool HtmlBlockFields::Scanner::InForeign(std::string_view tag) const {
    return std::any_of(foreign_.begin(), foreign_.end(),
                       [&](const ForeignElement& element) { return element.Tag == tag; });
}

// Chooses the use from the names of tag and attribute and from the position in the value. Repeat
// stays unset, because the element is known only when the tag ends.
HtmlBlockFields::Place HtmlBlockFields::Scanner::AttributePlace(const FieldMatch& match,
                                                                const std::string& tag,
                                                                const std::string& name, bool atStart,
                                                                bool unquoted) const {
    const auto colon = name.rfind(':');
    // Judged by the part after the last colon, so "xlink:href" is treated like "href".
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

    // In an animation element these set the value of another attribute or choose which one it is,
    // so their own names do not show where a text ends up.
    static constexpr std::string_view AnimatedValues[] = {"to", "from", "values", "by", "attributename"};
    // A value in a style attribute would add CSS of its own (a fixed layer over the page, a background
    // loaded from anywhere), as one in an event attribute would add script.
    const bool refused = name.starts_with("on") || name == "srcdoc" || local == "style" ||
                         (tag == "meta" && (name == "content" || name == "http-equiv")) ||
                         (Contains(AnimationElements, tag) && Contains(AnimatedValues, local));
    const bool link = Contains(LinkAttributes, local);
    const bool image = Contains(ImageAttributes, local);
    // Tested before the address lists, so a refused attribute stays refused even if it is named
    // there too.
    if (refused) {
        place.Use = Use::None;
        place.Reason = "im Attribut „" + name + "“";
    } else if (!link && !image) {
        place.Use = Use::Attribute;
    } else if (atStart) {
        // At the start the value brings its own scheme and must be an allowed address as a whole.
        // A name found in both lists counts as an image.
        place.Use = image ? Use::ImageAddress : Use::LinkAddress;
    } else {
        place.Use = Use::Attribute;
        // Further in, the value is a mere piece of the address: CheckAddress looks at what
        // surrounds it, and the filler percent-encodes it.
        place.InsideAddress = true;
    }
    return place;
}

// Searches from the inside out, so in nested lists a field belongs to the nearest item. Null means
// that it stands in no item or row.
std::shared_ptr<HtmlBlockFields::Element> HtmlBlockFields::Scanner::InnermostRepeat() const {
    for (auto it = openElements_.rbegin(); it != openElements_.rend(); ++it)
        if ((*it)->Tag == "li" || (*it)->Tag == "tr")
            return *it;
    return nullptr;
}

// Applies the HTML rules for omitted end tags before it puts the new element on the stack. In
// "<li>a<li>b" the first item ends at byte 5, where the second begins.
void HtmlBlockFields::Scanner::Open(const std::string& tag, std::size_t start) {
    if (!Contains(StructureTags, tag))
        return;
    if (tag == "li") {
        CloseOpen("li", {"ul", "ol"}, start);
    } else if (tag == "tr") {
        // The boundaries keep a row of an inner table from closing the row that holds this table.
        CloseOpen("tr", {"table", "tbody", "thead", "tfoot"}, start);
    } else if (tag == "tbody" || tag == "thead" || tag == "tfoot") {
        // A new table section closes whatever is still open inside the table.
        for (auto i = static_cast<std::ptrdiff_t>(openElements_.size()) - 1; i >= 0; --i) {
            if (openElements_[static_cast<std::size_t>(i)]->Tag == "table") {
                // The table itself stays open; what is closed is the previous section with the
                // rows and lists left open in it.
                PopAbove(i, start);
                break;
            }
        }
    }
    // Shared, because the stack, the result and the places all refer to the same object: an end
    // set later has to reach each of them, and the filler tells elements apart by address.
    auto element = std::make_shared<Element>();
    element->Tag = tag;
    element->Start = start;
    openElements_.push_back(element);
    // Only items and rows are handed on, in the order of their start tags; the other elements
    // serve as boundaries.
    if (tag == "li" || tag == "tr")
        elements_.push_back(std::move(element));
}

void HtmlBlockFields::Scanner::CloseOpen(std::string_view tag,
                                         std::initializer_list<std::string_view> boundaries,
                                         std::size_t start) {
    for (auto i = static_cast<std::ptrdiff_t>(openElements_.size()) - 1; i >= 0; --i) {
        const auto& open = openElements_[static_cast<std::size_t>(i)]->Tag;
        if (open == tag) {
            // One less than the index, so the found element is closed together with everything
            // inside it.
            PopAbove(i - 1, start);
            return;
        }
        // An item or row beyond the boundary belongs to an outer list or table and stays open.
        if (Contains(boundaries, open))
            return;
    }
}

// Elements still open inside end where the end tag begins, the element itself where it ends: in
// "<ul><li>a</ul>" the item ends at byte 9 and the list at byte 14. An end tag that matches no
// open element changes nothing.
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

// Closes what lies above the index, innermost first, and leaves the element at the index open. The
// index is signed so that -1 can stand for closing everything, as at the end of the text.
void HtmlBlockFields::Scanner::PopAbove(std::ptrdiff_t index, std::size_t end) {
    while (static_cast<std::ptrdiff_t>(openElements_.size()) > index + 1) {
        openElements_.back()->End = end;
        openElements_.pop_back();
    }
}

} // namespace Velmora::Blocks
