/*
 * Builds the blank-argument error and checks text and path arguments, throwing at the first rule
 * that fails.
 */
#include "Velmora.Search/UsageErrors.h"

#include "Velmora.Core/Text.h"

namespace Velmora::Search {

ArgumentError BlankArgument(const std::string& paramName) {
    return ArgumentError("The value cannot be an empty string or composed entirely of whitespace.",
                         paramName);
}

void RequireText(std::string_view text, const std::string& paramName) {
    // Tested before blankness, so malformed bytes get their own message and IsBlank sees only
    // valid UTF-8.
    if (!Core::Text::IsValidUtf8(text))
        throw ArgumentError("The value is not valid UTF-8.", paramName);
    if (Core::Text::IsBlank(text))
        throw BlankArgument(paramName);
}

void RequireFilePath(std::string_view path, const std::string& paramName) {
    if (Core::Text::TrimBytes(path).empty())
        throw BlankArgument(paramName);
}

} // namespace Velmora::Search
