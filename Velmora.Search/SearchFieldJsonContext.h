#pragma once

#include "Velmora.Search/SearchResult.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How stored values read back as the kinds of value the writer stores: flags, integers, floating-point
// numbers, texts, lists of texts and JSON objects, and the optional forms. Numbers are read only from
// JSON numbers, and an optional form reads null as none; anything else that does not fit throws
// JsonConversionError, which SearchResult::Get turns into the type's default.
namespace Velmora::Search::SearchFieldJsonContext {

/// A list of texts as stored; a null entry is none.
using TextList = std::vector<std::optional<std::string>>;
/// A JSON object's members by name; a later duplicate wins.
using JsonObject = std::map<std::string, Core::JsonValue, std::less<>>;

const JsonTypeInfo<bool>& Boolean();
const JsonTypeInfo<std::optional<bool>>& OptionalBoolean();
const JsonTypeInfo<std::int32_t>& Int32();
const JsonTypeInfo<std::int64_t>& Int64();
const JsonTypeInfo<std::optional<std::int64_t>>& OptionalInt64();
const JsonTypeInfo<double>& Double();
const JsonTypeInfo<std::optional<double>>& OptionalDouble();
const JsonTypeInfo<float>& Single();
/// null reads as none.
const JsonTypeInfo<std::optional<std::string>>& String();
const JsonTypeInfo<std::optional<TextList>>& Texts();
const JsonTypeInfo<std::optional<JsonObject>>& Object();
/// The value itself, whatever its kind.
const JsonTypeInfo<Core::JsonValue>& Element();

} // namespace Velmora::Search::SearchFieldJsonContext
