/*
 * Builds the index's key texts and reads them back. The two-character prefix selects the form, and
 * the readers check it before they cut the text, so a key of another form yields none instead of a
 * wrong value.
 */
#include "WikiSearchKey.h"

#include "InvariantInteger.h"

#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

WikiSearchKey WikiSearchKey::Article(std::int64_t dokumentId, std::optional<std::string_view> language) {
    // The second colon stands even without a language, so every article key has three parts.
    std::string text = "a:" + std::to_string(dokumentId) + ":";
    if (language)
        text.append(*language);
    return WikiSearchKey{std::move(text)};
}

WikiSearchKey WikiSearchKey::Entry(std::int64_t dokumentId) {
    return WikiSearchKey{"e:" + std::to_string(dokumentId)};
}

WikiSearchKey WikiSearchKey::ListEntry(std::string_view listId) {
    return WikiSearchKey{"l:" + std::string(listId)};
}

bool WikiSearchKey::IsEntry() const {
    const auto text = Text();
    return text.size() >= 2 && (text.starts_with("e:") || text.starts_with("l:"));
}

std::optional<std::int64_t> WikiSearchKey::DokumentId() const {
    const auto text = Text();
    if (!(text.starts_with("a:") || text.starts_with("e:")))
        return std::nullopt;
    const auto rest = text.substr(2);
    // The number ends at the next colon or at the end of the text: "a:12:de" and "e:12" both give
    // 12.
    return ParseInvariantInt64(rest.substr(0, rest.find(':')));
}

std::optional<std::string> WikiSearchKey::Language() const {
    const auto text = Text();
    if (!text.starts_with("a:"))
        return std::nullopt;
    // The search starts behind the prefix, whose own colon would otherwise be found first. For
    // "a:12:" the second colon is the last character, so there is no language.
    const auto second = text.find(':', 2);
    if (second == std::string_view::npos || second + 1 >= text.size())
        return std::nullopt;
    return std::string(text.substr(second + 1));
}

} // namespace KAVIRON::Wiki::Client::Core::Search
