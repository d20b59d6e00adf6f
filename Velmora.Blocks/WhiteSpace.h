#pragma once

#include <optional>
#include <string>
#include <string_view>

// White space in the Unicode sense (the White_Space property: the no-break space and the line and
// paragraph separators included), as every block text rule means it.
namespace Velmora::Blocks {

/// Empty or white space only. Text that is no UTF-8 is not blank.
bool IsBlank(std::string_view text);
inline bool IsBlank(const std::string& text) {
    return IsBlank(std::string_view(text));
}
/// Null counts as blank.
bool IsBlank(const std::optional<std::string>& text);

/// The text without the white space at its end.
std::string_view TrimEnd(std::string_view text);

} // namespace Velmora::Blocks
