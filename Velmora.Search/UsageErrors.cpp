#include "Velmora.Search/UsageErrors.h"

namespace Velmora::Search {

ArgumentError BlankArgument(const std::string& paramName) {
    return ArgumentError("The value cannot be an empty string or composed entirely of whitespace.",
                         paramName);
}

} // namespace Velmora::Search
