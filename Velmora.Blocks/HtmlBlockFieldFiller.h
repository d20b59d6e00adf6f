#pragma once

#include "HtmlBlockFieldScanner.h"
#include "HtmlBlockFields.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velmora::Blocks {

/// Writes a filled template: copies the HTML, replaces each field by its value formatted for its kind
/// and encoded for its place, repeats a list item or table row once per line of the `List` values
/// inside it, and writes placeholders where the options ask for them. One filler serves one `Render`.
class HtmlBlockFields::Filler {
public:
    /// Repeated elements nested deeper than this are not followed: a crafted template could otherwise
    /// exhaust the stack.
    static constexpr int MaxRepeatDepth = 64;
    /// Nested repetitions multiply: a few levels of long lists could otherwise exhaust memory and time.
    static constexpr std::size_t MaxFilledSize = std::size_t{64} * 1024 * 1024;

    /// Everything passed in must outlive the filler.
    Filler(std::string_view html, const ScanResult& scan, const HtmlBlockFieldMap& fields,
           const HtmlValueMap& lookup, const HtmlBlockFillOptions& options);

    /// The filled HTML. Throws HtmlBlockFillError beyond MaxRepeatDepth or MaxFilledSize.
    std::string Render();

private:
    /// A span of the HTML that is handled specially: a repeated element or a field's place (bytes).
    struct Segment {
        const Element* Repeated = nullptr;
        const Place* FieldPlace = nullptr;
        std::size_t Start = 0;
        std::size_t End = 0;
    };
    /// The values of one repetition by field name (ignoring case); none at the top level.
    using RowValues = HtmlValueMap;

    void Render(std::string& buffer, std::size_t from, std::size_t to, const Element* skip,
                const RowValues* rowValues, int depth) const;
    /// Hands the values of each row of the element to `render` in turn, as they are made (a long list
    /// never holds all its rows at once); returns the number of rows.
    std::size_t Rows(const Element& element, const RowValues* rowValues,
                     const std::function<void(const RowValues&)>& render) const;
    std::string Replacement(const Place& place, const RowValues* rowValues) const;
    std::optional<std::string> Format(HtmlBlockFieldKind kind, const std::optional<std::string>& value,
                                      const Place& place, bool inRow) const;
    std::string Placeholder(const HtmlBlockField& field, const Place& place) const;
    static std::string PlaceholderImage(std::string_view name);
    std::optional<std::string> AutomaticValue(std::string_view name) const;
    static void Append(std::string& buffer, std::string_view text);

    std::string_view html_;
    const HtmlBlockFieldMap& fields_;
    const HtmlValueMap& lookup_;
    const HtmlBlockFillOptions& options_;
    /// Per repeated element, the names of its repeated fields in the order of first addition.
    std::vector<std::pair<const Element*, std::vector<std::string>>> repeatNames_;
    std::unordered_map<const Element*, std::size_t> repeatIndex_;
    /// Sorted by start, and for equal starts the longer first, so an element comes before what it holds.
    std::vector<Segment> segments_;
};

} // namespace Velmora::Blocks
