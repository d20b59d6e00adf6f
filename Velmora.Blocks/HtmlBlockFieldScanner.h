#pragma once

#include "HtmlBlockFields.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One pass over the HTML of a template that reads it the way a browser's HTML tokenizer does: the
// states of the WHATWG tokenizer for tags, attribute names and values, comments, declarations, RCDATA,
// raw text, script data (escaped and double-escaped included) and CDATA sections, with as much of the
// tree builder as decides which of them applies (raw-text elements, SVG and MathML content). For every
// field it records where the field stands, why nothing may be inserted there when that is so, and the
// innermost list item or table row around it. A field is filled only where a value cannot change what
// the browser reads: in text, RCDATA and attribute values. Where the reading depends on more than the
// scan follows (an ignored start tag, scripting, integration points), every field from there on is
// refused rather than guessed.
//
// The scanner works on the bytes of the UTF-8 text: every character that moves the tokenizer is ASCII,
// so byte positions serve for the walk and for copying. A field's place carries both its byte span
// (`Offset`, `Size`) and its position in UTF-16 code units (`Index`, `Length`), which the field model
// reports.
namespace Velmora::Blocks {

/// One accepted field text, in document order.
struct HtmlBlockFields::FieldMatch {
    /// Position of the first "[" and length of the whole field text, in UTF-16 code units.
    std::int32_t Index = 0;
    std::int32_t Length = 0;
    /// The normalised name.
    std::string Name;
    /// The decoded, trimmed kind text; none when the field has no ":" part.
    std::optional<std::string> KindText;
    /// The same span in bytes of the UTF-8 text.
    std::size_t Offset = 0;
    std::size_t Size = 0;
};

/// A list, table or table section element, or a list item or table row, which the filler repeats. Its
/// extent runs from the "<" of its start tag to `End` (exclusive, bytes): after its end tag, up to the
/// "<" of the tag that closes it implicitly, or to the end of the text.
struct HtmlBlockFields::Element {
    std::string Tag;
    std::size_t Start = 0;
    /// None while the element is open.
    std::optional<std::size_t> End;
};

/// One occurrence of a field as the scanner records it.
struct HtmlBlockFields::Place {
    std::int32_t Index = 0;
    std::int32_t Length = 0;
    std::string Name;
    std::optional<std::string> KindText;
    /// None when the kind text is no kind word.
    std::optional<HtmlBlockFieldKind> Kind;
    HtmlBlockFieldUse Use = HtmlBlockFieldUse::Text;
    /// For an occurrence inside an attribute value, a refused one included: the lower-cased attribute
    /// name as written, prefix included.
    std::optional<std::string> Attribute;
    /// For `None`: the German phrase saying where the field stands ("in einem Kommentar").
    std::optional<std::string> Reason;
    /// The innermost list item or table row around the place; shared with the scan's elements, so an
    /// end found later is seen here too.
    std::shared_ptr<Element> Repeat;
    /// The attribute value holding the field is not in quotation marks.
    bool Unquoted = false;
    /// In a link or image address, but not at its start (then `Use` is `Attribute`).
    bool InsideAddress = false;
    /// In the text of SVG or MathML content, where a tag such as "<br>" or "<span>" would end that content:
    /// the value is written without mark-up of the filler's own.
    bool InForeignText = false;
    /// At the start of an image address, text follows that may hold a ":" before any "/", "?" or "#": a
    /// value without a scheme of its own would become the scheme.
    bool ColonFollows = false;
    /// The field begins an unquoted attribute value.
    bool StartsUnquotedValue = false;
    /// The field ends the fields that begin an unquoted value, and white space follows: when they leave the
    /// value empty, it is written as "" so that a browser does not take the next attribute as the value.
    bool QuoteIfEmpty = false;
    std::size_t Offset = 0;
    std::size_t Size = 0;
};

struct HtmlBlockFields::ScanResult {
    /// Every place, in document order.
    std::vector<Place> Places;
    /// Every list item and table row, in the order of their start tags, with their final ends.
    std::vector<std::shared_ptr<Element>> Elements;
};

class HtmlBlockFields::Scanner {
public:
    /// Collects the field texts of the HTML, which must outlive the scanner. Throws
    /// Core::Text::InvalidUtf8 for text that is no UTF-8.
    explicit Scanner(std::string_view html);

    /// Walks the HTML once; called once.
    ScanResult Run();

private:
    enum class State : std::uint8_t {
        Data,
        Rcdata,
        Rawtext,
        ScriptData,
        Plaintext,
        TagOpen,
        EndTagOpen,
        TagName,
        BeforeAttributeName,
        AttributeName,
        AfterAttributeName,
        BeforeAttributeValue,
        AttributeValueDouble,
        AttributeValueSingle,
        AttributeValueUnquoted,
        AfterAttributeValueQuoted,
        SelfClosingStartTag,
        MarkupDeclarationOpen,
        BogusComment,
        Doctype,
        CommentStart,
        CommentStartDash,
        Comment,
        CommentLessThan,
        CommentLessThanBang,
        CommentLessThanBangDash,
        CommentLessThanBangDashDash,
        CommentEndDash,
        CommentEnd,
        CommentEndBang,
        CdataSection,
        CdataSectionBracket,
        CdataSectionEnd,
        RcdataLessThan,
        RawtextLessThan,
        RawEndTagOpen,
        RawEndTagName,
        ScriptDataLessThan,
        ScriptDataEscapeStart,
        ScriptDataEscapeStartDash,
        ScriptDataEscaped,
        ScriptDataEscapedDash,
        ScriptDataEscapedDashDash,
        ScriptDataEscapedLessThan,
        ScriptDataDoubleEscapeStart,
        ScriptDataDoubleEscaped,
        ScriptDataDoubleEscapedDash,
        ScriptDataDoubleEscapedDashDash,
        ScriptDataDoubleEscapedLessThan,
        ScriptDataDoubleEscapeEnd,
    };
    /// The tag being read.
    struct Tag {
        bool IsEnd = false;
        /// ASCII letters lower-cased, as a browser names it.
        std::string Name;
        std::size_t Start = 0;
        bool SelfClosing = false;
        std::vector<std::string> AttributeNames;
        std::vector<Place> Places;
    };
    /// An open SVG or MathML element.
    struct ForeignElement {
        std::string Tag;
        bool Svg = false;
    };

    std::optional<FieldMatch> TakeMatchAt(std::size_t position);
    bool IsMatchAt(std::size_t position) const;
    void TakeMatchesBefore(std::size_t position, HtmlBlockFieldUse use, std::string_view reason);
    Place AddPlace(const FieldMatch& match, HtmlBlockFieldUse use, std::optional<std::string> reason,
                   std::vector<Place>* target);
    Place AttributePlace(const FieldMatch& match, const std::string& tag, const std::string& name,
                         bool atStart, bool unquoted) const;

    /// Records the field at the position; true when it takes a value and the scan has stepped over it.
    bool PlaceField(std::size_t& position);
    /// Why nothing is inserted in the current state; none where a value may stand.
    std::string RefusalReason() const;
    /// One step of the tokenizer at the position; the position stays where a state reconsumes.
    void Step(std::size_t& position);
    void BeginTag(bool isEnd, std::size_t start);
    void EndAttributeName(std::size_t end);
    void EmitTag(std::size_t end);
    void StartTagRead();
    void EndTagRead();
    /// The reading from here on depends on more than the scan follows.
    void BecomeUncertain();
    bool InForeign(std::string_view tag) const;
    /// Checks the place of a field in an address against the template's text around it: inside an address
    /// the value must not belong to a scheme that is not allowed; at the start of an image address the
    /// text after it must not end a scheme. `quote` ends the value, or none for an unquoted one.
    void CheckAddress(Place& place, char quote) const;
    /// Whether the template's text from the position to the end of the value may end a scheme.
    bool MayEndScheme(std::size_t position, char quote) const;
    /// An element in whose text the browser reads tags as HTML without leaving the foreign content.
    static bool IsIntegrationPoint(const ForeignElement& element);

    std::shared_ptr<Element> InnermostRepeat() const;
    void Open(const std::string& tag, std::size_t start);
    void CloseOpen(std::string_view tag, std::initializer_list<std::string_view> boundaries,
                   std::size_t start);
    void Close(const std::string& tag, std::size_t start, std::size_t end);
    void PopAbove(std::ptrdiff_t index, std::size_t end);

    std::string_view html_;
    std::vector<FieldMatch> matches_;
    std::size_t nextMatch_ = 0;
    std::vector<std::shared_ptr<Element>> openElements_;
    std::vector<Place> places_;
    std::vector<std::shared_ptr<Element>> elements_;

    State state_ = State::Data;
    /// Where the current raw-text end tag would take the scan back to when it is none.
    State rawReturn_ = State::Data;
    /// The element whose end tag ends the RCDATA, raw text or script data being read.
    std::string rawTag_;
    /// The letters read after "</" in raw text, or after "<" in escaped script data.
    std::string buffer_;
    /// The position of the last "<" that may begin a tag.
    std::size_t lessThan_ = 0;
    bool inTag_ = false;
    Tag tag_;
    std::size_t attributeStart_ = 0;
    std::string attributeName_;
    std::size_t valueStart_ = 0;
    /// The end of the fields that begin the current unquoted value, and whether white space follows.
    std::size_t unquotedRunEnd_ = 0;
    bool unquotedRunBeforeSpace_ = false;
    std::string_view bogusReason_;
    std::vector<ForeignElement> foreign_;
    bool selectOpen_ = false;
    int templateDepth_ = 0;
    bool uncertain_ = false;
    /// List items and table rows whose end the scan cannot know: their fields are refused.
    std::vector<const Element*> uncertainElements_;
};

} // namespace Velmora::Blocks
