#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Core {

class JsonWriter;

/// Malformed JSON: what was wrong and the byte offset where reading stopped.
class JsonReadError : public std::runtime_error {
public:
    JsonReadError(const std::string& what, std::size_t offset)
        : std::runtime_error(what + " (at byte " + std::to_string(offset) + ")"), offset_(offset) {}
    std::size_t Offset() const { return offset_; }

private:
    std::size_t offset_;
};

/// One JSON value as it stood in its source: numbers keep their raw text (so 64-bit ids and decimal
/// scales survive), objects keep their members in source order with duplicates, and every value knows
/// the span of source text it came from.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    /// The decoded text of a string, or the raw text of a number.
    std::string text;
    std::vector<JsonValue> elements;
    std::vector<std::pair<std::string, JsonValue>> members;
    /// Byte offsets of this value's source text: [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;

    // Declared, so that asking whether the member pairs can be made by default does not need this
    // type complete (clang refuses the implicit one while the type is being defined).
    JsonValue() = default;

    bool IsNull() const { return kind == Kind::Null; }
    bool IsObject() const { return kind == Kind::Object; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsString() const { return kind == Kind::String; }
    bool IsNumber() const { return kind == Kind::Number; }
    bool IsBool() const { return kind == Kind::Bool; }

    /// The last member of that exact name (a later duplicate wins), or nullptr.
    const JsonValue* Find(std::string_view name) const;
    /// The source text of this value within the text it was read from.
    std::string_view Source(std::string_view document) const { return document.substr(begin, end - begin); }
};

struct JsonReadOptions {
    /// Nesting deeper than this fails.
    std::size_t maxDepth = 64;
    bool allowComments = false;
    bool allowTrailingCommas = false;
    /// A \u escape of a surrogate without its partner reads as U+FFFD instead of failing.
    bool replaceLoneSurrogates = false;
};

/// Reads one JSON value, surrounded at most by white space; strict RFC 8259 syntax unless the options
/// relax it. Invalid UTF-8 and, unless the options allow them, escapes that leave a surrogate unpaired
/// fail.
JsonValue ReadJson(std::string_view text, const JsonReadOptions& options = {});

/// Reads the one JSON value that starts at `offset` (white space before it is skipped) and moves
/// `offset` just past it; whatever follows is the caller's. Spans stay offsets into the whole `text`,
/// so a document can be walked value by value with only one value's tree held at a time.
JsonValue ReadJsonAt(std::string_view text, std::size_t& offset, const JsonReadOptions& options = {});

/// Writes the same JSON value; only white space and the escaping of strings may differ from its source.
void WriteJson(JsonWriter& writer, const JsonValue& value);

} // namespace Velmora::Core
