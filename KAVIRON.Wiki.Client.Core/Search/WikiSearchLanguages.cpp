/*
 * Splits a language entry from its draft mark. Only one trailing "*" is removed: "de*" gives
 * ("de", true), "*" gives ("", true).
 */
#include "WikiSearchLanguages.h"

namespace KAVIRON::Wiki::Client::Core::Search {

std::pair<std::string, bool> WikiSearchLanguages::Parse(std::optional<std::string_view> entry) {
    if (!entry || entry->empty())
        return {std::string(), false};
    if (entry->back() == '*')
        return {std::string(entry->substr(0, entry->size() - 1)), true};
    return {std::string(*entry), false};
}

} // namespace KAVIRON::Wiki::Client::Core::Search
