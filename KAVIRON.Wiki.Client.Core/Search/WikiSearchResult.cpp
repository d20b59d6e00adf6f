/*
 * Turns one match reason into display text and makes results that carry only a notice.
 */
#include "WikiSearchResult.h"

#include <Velmora.Core/Text.h>

namespace KAVIRON::Wiki::Client::Core::Search {

std::string WikiSearchFinding::Text() const {
    if (!Value || Velmora::Core::Text::Trim(*Value).empty())
        return Label;
    // Trimming only tests for blankness; the value keeps its own outer spaces here.
    return Label + ": " + *Value;
}

WikiSearchResult WikiSearchResult::Empty(std::optional<std::string> notice) {
    WikiSearchResult result;
    result.Notice = std::move(notice);
    return result;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
