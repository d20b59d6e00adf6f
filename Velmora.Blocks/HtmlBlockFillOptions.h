#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// Supplies the automatic value of a field by its name, or none when it has none. It may be called
/// several times for one name, so it should give the same answer each time.
using HtmlBlockAutomaticValue = std::function<std::optional<std::string>(std::string_view name)>;

/// How a template is filled. Two option sets are equal when they share the same automatic function
/// object (identity, not behaviour) and the same flags.
struct HtmlBlockFillOptions {
    /// Absent when null. A value it gives replaces the stored value at every occurrence of that field; it
    /// is inserted as the HTML it is, so the function answers with text that is valid where it goes.
    std::shared_ptr<const HtmlBlockAutomaticValue> Automatic;
    /// A field without a usable value shows a placeholder instead of nothing.
    bool MarkEmpty = false;
    /// An automatic value in the text content is wrapped in a marking span.
    bool MarkAutomatic = false;

    bool operator==(const HtmlBlockFillOptions&) const = default;
};

} // namespace Velmora::Blocks
