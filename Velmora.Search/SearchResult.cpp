/*
 * Builds search hits whose maps and lists sit behind shared pointers to constant data. Copying a
 * hit therefore shares its fields, and adding snippets makes a new hit instead of changing the old
 * one. The accessors dereference these pointers unchecked, so every constructor path must set
 * them.
 */
#include "Velmora.Search/SearchResult.h"

namespace Velmora::Search {

namespace {

// One empty map serves all hits without snippets, which saves an allocation for each hit and keeps
// snippets_ from being null.
const std::shared_ptr<const SearchResult::SnippetMap>& NoSnippets() {
    static const auto empty = std::make_shared<const SearchResult::SnippetMap>();
    return empty;
}

const std::shared_ptr<const std::vector<std::string>>& NoMatches() {
    static const auto empty = std::make_shared<const std::vector<std::string>>();
    return empty;
}

} // namespace

SearchResult::SearchResult(std::uint32_t id, float score, FieldMap fields, std::optional<std::string> key)
    : id_(id), score_(score), key_(std::move(key)),
      fields_(std::make_shared<const FieldMap>(std::move(fields))), snippets_(NoSnippets()),
      matched_(NoMatches()) {}

SearchResult SearchResult::OverSharedFields(std::uint32_t id, float score,
                                            std::shared_ptr<const FieldMap> fields,
                                            std::optional<std::string> key) {
    // A null pointer becomes an empty map, since Fields and HasField would otherwise dereference
    // null.
    if (!fields)
        return SearchResult(id, score, FieldMap(), std::move(key));
    return SearchResult(SharedFields{}, id, score, std::move(fields), std::move(key));
}

SearchResult::SearchResult(SharedFields, std::uint32_t id, float score,
                           std::shared_ptr<const FieldMap> fields, std::optional<std::string> key)
    : id_(id), score_(score), key_(std::move(key)), fields_(std::move(fields)), snippets_(NoSnippets()),
      matched_(NoMatches()) {}

SearchResult SearchResult::WithSnippets(const SnippetInfo& snippets) const {
    SearchResult result = *this;
    result.snippets_ = std::make_shared<const SnippetMap>(snippets.Snippets);
    result.matched_ = std::make_shared<const std::vector<std::string>>(snippets.Matched);
    return result;
}

// Get calls this before it looks up the name, so a missing description throws even when the field
// is not stored.
void SearchResult::CheckTypeInfo(bool present) {
    if (!present)
        throw ArgumentError("A JSON type description is required.", "typeInfo");
}

// Looks at the first character only and does not parse: "[draft" passes, then fails in ReadJson,
// which Get turns into the default.
bool SearchResult::HoldsEmbeddedJson(const Core::JsonValue& value) {
    if (!value.IsString())
        return false;
    const auto trimmed = Core::Text::Trim(value.text);
    return !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
}

} // namespace Velmora::Search
