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

// One forgiving pass over the HTML of a template — not a full HTML parser. It knows comments,
// declarations and processing instructions, start tags with attributes, end tags, the raw content of
// script and style elements, and the nesting of lists and tables; for every field it records where the
// field stands, why nothing may be inserted there when that is so, and the innermost list item or table
// row around it.
//
// The scanner works on the bytes of the UTF-8 text: every character it looks for is ASCII, so byte
// positions serve for the walk and for copying. A field's place carries both its byte span (`Offset`,
// `Size`) and its position in UTF-16 code units (`Index`, `Length`), which the field model reports.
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
    std::optional<FieldMatch> TakeMatchAt(std::size_t position);
    bool IsMatchAt(std::size_t position) const;
    void TakeMatchesBefore(std::size_t position, HtmlBlockFieldUse use, std::string_view reason);
    Place AddPlace(const FieldMatch& match, HtmlBlockFieldUse use, std::optional<std::string> reason,
                   std::vector<Place>* target);
    bool IsEndTagOf(std::size_t position, std::string_view name) const;
    std::size_t Comment(std::size_t position);
    std::size_t EndTag(std::size_t position);
    /// The position after the tag and the raw-text element it opens ("script", "style" or none).
    std::pair<std::size_t, std::string_view> StartTag(std::size_t position);
    Place AttributePlace(const FieldMatch& match, const std::string& tag, const std::string& name,
                         bool atStart, bool unquoted) const;
    std::size_t SkipWhitespace(std::size_t position) const;
    static bool IsNameChar(char c);
    std::shared_ptr<Element> InnermostRepeat() const;
    void Open(const std::string& tag, std::size_t start);
    void CloseOpen(std::string_view tag, std::initializer_list<std::string_view> boundaries,
                   std::size_t start);
    void Close(const std::string& tag, std::size_t start, std::size_t end);
    void PopAbove(std::ptrdiff_t index, std::size_t end);

    /// The white space character at the position: its length in bytes, 0 when there is none.
    std::size_t WhitespaceAt(std::size_t position) const;

    std::string_view html_;
    std::vector<FieldMatch> matches_;
    std::size_t nextMatch_ = 0;
    std::vector<std::shared_ptr<Element>> openElements_;
    std::vector<Place> places_;
    std::vector<std::shared_ptr<Element>> elements_;
};

} // namespace Velmora::Blocks
