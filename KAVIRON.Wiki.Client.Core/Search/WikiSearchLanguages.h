#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The entries of a document's language list: a language, with "*" after it for a draft.
class WikiSearchLanguages {
public:
    /// The language and whether it is a draft; ("", false) for an absent or empty entry.
    static std::pair<std::string, bool> Parse(std::optional<std::string_view> entry);
};

} // namespace KAVIRON::Wiki::Client::Core::Search
