#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The key text of one index document: "a:<DokumentId>:<language>" for an article in one language,
/// "e:<DokumentId>" for a book entry with an article number, "l:<list id>" for one known by its list id.
/// Keys compare by their text; an absent text behaves as the empty one.
struct WikiSearchKey {
    std::optional<std::string> Value;

    static WikiSearchKey Article(std::int64_t dokumentId, std::optional<std::string_view> language);
    static WikiSearchKey Entry(std::int64_t dokumentId);
    static WikiSearchKey ListEntry(std::string_view listId);

    /// The key of a book entry ("e:" or "l:" and at least two characters).
    bool IsEntry() const;
    /// The number of an "a:" or "e:" key; none when it does not parse.
    std::optional<std::int64_t> DokumentId() const;
    /// The language of an "a:" key (the rest after the second colon, further colons included); none when
    /// it is empty.
    std::optional<std::string> Language() const;

    /// The key text; the empty text for an absent one.
    std::string_view Text() const { return Value ? std::string_view(*Value) : std::string_view(); }

    bool operator==(const WikiSearchKey& other) const { return Text() == other.Text(); }
};

/// A key prints as its text alone.
inline void PrintValue(std::string& out, const WikiSearchKey& key) {
    out += key.Text();
}

} // namespace KAVIRON::Wiki::Client::Core::Search
