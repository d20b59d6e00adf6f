#pragma once

#include "WikiSearchMatcher.h"
#include "WikiSearchTextPart.h"

#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// Picks the text part of an article that a text hit jumps to.
class WikiSearchJump {
public:
    struct Best {
        bool Found = false;
        std::optional<WikiSearchTextPart> Part;
        std::optional<std::string> Snippet;
    };

    /// The part with the most matched terms, the earlier on a tie; stops at the first part that
    /// matches every term.
    static Best BestPart(const std::vector<WikiSearchTextPart>& parts, const WikiSearchMatcher& matcher);
};

} // namespace KAVIRON::Wiki::Client::Core::Search
