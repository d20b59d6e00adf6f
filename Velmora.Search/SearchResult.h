#pragma once

#include "Velmora.Core/JsonReader.h"
#include "Velmora.Core/Text.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/UsageErrors.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Velmora::Search {

/// The snippets of one hit, as the engine reads them.
struct SnippetInfo {
    /// Field name as spelled in the index → snippet HTML, for the wanted fields that matched.
    std::map<std::string, std::string, NameLess> Snippets;
    /// Every field that matched, in column order.
    std::vector<std::string> Matched;

    bool operator==(const SnippetInfo&) const = default;
};

/// A stored JSON value that does not read as the type asked for: the wrong kind of value, a number out
/// of range, null where a value is needed.
class JsonConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How a T is read from a stored JSON value. Throws JsonConversionError when the value cannot be read
/// as a T; SearchFieldJsonContext has one for every kind of value the writer stores.
template <typename T> using JsonTypeInfo = std::function<T(const Core::JsonValue&)>;

/// One hit of a search: the document's id, score and key, its stored fields, and the snippets and
/// matched fields when the query asked for them. Never changes once built; any thread may read it.
class SearchResult {
public:
    /// Stored field name → value; names compare exactly.
    using FieldMap = std::map<std::string, Core::JsonValue, std::less<>>;
    /// Field name → snippet HTML; names compare without regard to case.
    using SnippetMap = std::map<std::string, std::string, NameLess>;

    SearchResult(std::uint32_t id, float score, FieldMap fields,
                 std::optional<std::string> key = std::nullopt);
    /// A hit over stored fields that other hits of the same document share; they never change.
    static SearchResult OverSharedFields(std::uint32_t id, float score,
                                         std::shared_ptr<const FieldMap> fields,
                                         std::optional<std::string> key = std::nullopt);

    /// The document id: the row id in the full-text table and the doc_id in the data table.
    std::uint32_t Id() const { return id_; }
    /// Relevance, higher is better: the negated bm25 rank with the field weights.
    float Score() const { return score_; }
    /// The document's key; none for a document without one or a file without key column.
    const std::optional<std::string>& Key() const { return key_; }
    const FieldMap& Fields() const { return *fields_; }
    /// Empty when no snippets were asked for or found.
    const SnippetMap& Snippets() const { return *snippets_; }
    /// The searchable fields in which the query matched, in column order; empty without snippets.
    const std::vector<std::string>& MatchedFields() const { return *matched_; }

    /// The same hit with these snippets and matched fields.
    SearchResult WithSnippets(const SnippetInfo& snippets) const;

    /// Whether the document stores a value under exactly this name.
    bool HasField(std::string_view name) const { return fields_->find(name) != fields_->end(); }

    /// The stored value as a T; T's default (none, false, 0) when the document stores no such value or
    /// the value cannot be read as a T. Throws ArgumentError ("typeInfo") without a type description.
    template <typename T> T Get(std::string_view name, const JsonTypeInfo<T>& typeInfo) const;

    /// One JSON value as a T. A JSON string whose text starts (after white space) with "{" or "[" is
    /// read as the JSON in it, unless T is text: writers store lists and objects that way too. Every
    /// failure is raised: JsonConversionError, Core::JsonReadError for malformed embedded JSON.
    template <typename T> static T Read(const Core::JsonValue& value, const JsonTypeInfo<T>& typeInfo);

private:
    template <typename T>
    static constexpr bool IsText =
        std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>;

    struct SharedFields {};
    SearchResult(SharedFields, std::uint32_t id, float score, std::shared_ptr<const FieldMap> fields,
                 std::optional<std::string> key);

    static void CheckTypeInfo(bool present);
    static bool HoldsEmbeddedJson(const Core::JsonValue& value);

    std::uint32_t id_;
    float score_;
    std::optional<std::string> key_;
    std::shared_ptr<const FieldMap> fields_;
    std::shared_ptr<const SnippetMap> snippets_;
    std::shared_ptr<const std::vector<std::string>> matched_;
};

template <typename T> T SearchResult::Get(std::string_view name, const JsonTypeInfo<T>& typeInfo) const {
    CheckTypeInfo(static_cast<bool>(typeInfo));
    const auto found = fields_->find(name);
    if (found == fields_->end())
        return T{};
    try {
        return Read(found->second, typeInfo);
    } catch (const JsonConversionError&) {
        return T{};
    } catch (const Core::JsonReadError&) {
        return T{};
    }
}

template <typename T> T SearchResult::Read(const Core::JsonValue& value, const JsonTypeInfo<T>& typeInfo) {
    CheckTypeInfo(static_cast<bool>(typeInfo));
    if constexpr (!IsText<T>) {
        if (HoldsEmbeddedJson(value))
            return typeInfo(Core::ReadJson(value.text));
    }
    return typeInfo(value);
}

} // namespace Velmora::Search
