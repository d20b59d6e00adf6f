/*
 * Converts parsed JSON values into C++ values through a set of reader functions, one per target
 * type. Conversion is strict: a value of another JSON kind is refused with a JsonConversionError,
 * never coerced. The numeric readers share one parser that works on the raw number text, and the
 * optional ones for booleans and numbers wrap a plain reader and turn JSON null into an empty
 * optional. Each accessor builds its reader on the first call as a function-local static and
 * returns a reference to it, so the reference stays usable after the call and concurrent first
 * calls are safe.
 */
#include "Velmora.Search/SearchFieldJsonContext.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Velmora::Search::SearchFieldJsonContext {

namespace {

// The object case leaves the switch for the final return, so the function has a result on every
// path. The names carry their article because they are put into the message as they stand.
const char* KindName(Core::JsonValue::Kind kind) {
    switch (kind) {
    case Core::JsonValue::Kind::Null:
        return "null";
    case Core::JsonValue::Kind::Bool:
        return "a boolean";
    case Core::JsonValue::Kind::Number:
        return "a number";
    case Core::JsonValue::Kind::String:
        return "a string";
    case Core::JsonValue::Kind::Array:
        return "an array";
    case Core::JsonValue::Kind::Object:
        break;
    }
    return "an object";
}

// Being noreturn, it lets callers use the value right after the kind check without an else branch.
// A string given to the boolean reader yields "The JSON value (a string) could not be converted to
// a boolean."
[[noreturn]] void Refuse(const Core::JsonValue& value, const char* wanted) {
    throw JsonConversionError(std::string("The JSON value (") + KindName(value.kind) +
                              ") could not be converted to " + wanted + ".");
}

/// The whole raw number text as T, or a conversion error: "1.5" is no integer, "1e400" no double.
template <typename T> T ParseNumber(const Core::JsonValue& value, const char* wanted) {
    // A number inside quotes is a string in JSON and is refused here.
    if (!value.IsNumber())
        Refuse(value, wanted);
    T number{};
    const char* begin = value.text.data();
    const char* end = begin + value.text.size();
    // from_chars ignores the locale and stops at the first character that does not fit. For "1.5"
    // as an integer it reports success after the 1, so only the comparison of stop with end
    // catches the rest. A value outside the range of T comes back as an error code.
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end)
        throw JsonConversionError("The JSON number " + value.text + " could not be converted to " + wanted +
                                  ".");
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars also accepts texts such as "inf" and "nan" without an error, so finiteness
        // needs its own check.
        if (!std::isfinite(number))
            throw JsonConversionError("The JSON number " + value.text + " is out of range for " + wanted +
                                      ".");
    }
    return number;
}

// Null becomes an empty optional, which stays distinct from the empty string.
std::optional<std::string> ReadText(const Core::JsonValue& value) {
    if (value.IsNull())
        return std::nullopt;
    if (!value.IsString())
        Refuse(value, "text");
    return value.text;
}

// Null is handled before the inner reader runs, because the plain readers refuse it. The closure
// owns its reader, so it does not depend on the lifetime of the argument.
template <typename T> JsonTypeInfo<std::optional<T>> OptionalOf(JsonTypeInfo<T> reader) {
    return [reader = std::move(reader)](const Core::JsonValue& value) -> std::optional<T> {
        if (value.IsNull())
            return std::nullopt;
        return reader(value);
    };
}

} // namespace

const JsonTypeInfo<bool>& Boolean() {
    static const JsonTypeInfo<bool> reader = [](const Core::JsonValue& value) {
        if (!value.IsBool())
            Refuse(value, "a boolean");
        return value.boolean;
    };
    return reader;
}

const JsonTypeInfo<std::optional<bool>>& OptionalBoolean() {
    static const auto reader = OptionalOf(Boolean());
    return reader;
}

// 2147483648 is one past the range and throws instead of wrapping.
const JsonTypeInfo<std::int32_t>& Int32() {
    static const JsonTypeInfo<std::int32_t> reader = [](const Core::JsonValue& value) {
        return ParseNumber<std::int32_t>(value, "a 32-bit integer");
    };
    return reader;
}

// Parsed straight from the text rather than through a double, so integers above 2^53 keep all
// their digits.
const JsonTypeInfo<std::int64_t>& Int64() {
    static const JsonTypeInfo<std::int64_t> reader = [](const Core::JsonValue& value) {
        return ParseNumber<std::int64_t>(value, "a 64-bit integer");
    };
    return reader;
}

const JsonTypeInfo<std::optional<std::int64_t>>& OptionalInt64() {
    static const auto reader = OptionalOf(Int64());
    return reader;
}

const JsonTypeInfo<double>& Double() {
    static const JsonTypeInfo<double> reader = [](const Core::JsonValue& value) {
        return ParseNumber<double>(value, "a 64-bit floating-point number");
    };
    return reader;
}

const JsonTypeInfo<std::optional<double>>& OptionalDouble() {
    static const auto reader = OptionalOf(Double());
    return reader;
}

// Parsed directly as a float, so the float range applies: "1e39" is refused here although the
// double reader takes it.
const JsonTypeInfo<float>& Single() {
    static const JsonTypeInfo<float> reader = [](const Core::JsonValue& value) {
        return ParseNumber<float>(value, "a 32-bit floating-point number");
    };
    return reader;
}

const JsonTypeInfo<std::optional<std::string>>& String() {
    static const JsonTypeInfo<std::optional<std::string>> reader = ReadText;
    return reader;
}

// Null in place of the list gives an empty optional, while a null inside it becomes an empty
// element at its position. One element of another kind fails the whole list.
const JsonTypeInfo<std::optional<TextList>>& Texts() {
    static const JsonTypeInfo<std::optional<TextList>> reader =
        [](const Core::JsonValue& value) -> std::optional<TextList> {
        if (value.IsNull())
            return std::nullopt;
        if (!value.IsArray())
            Refuse(value, "a list of texts");
        TextList texts;
        texts.reserve(value.elements.size());
        for (const auto& element : value.elements)
            texts.push_back(ReadText(element));
        return texts;
    };
    return reader;
}

// Converts only the outer level: the members stay JSON values for the caller to read. If a name
// occurs twice among the members, the later value wins.
const JsonTypeInfo<std::optional<JsonObject>>& Object() {
    static const JsonTypeInfo<std::optional<JsonObject>> reader =
        [](const Core::JsonValue& value) -> std::optional<JsonObject> {
        if (value.IsNull())
            return std::nullopt;
        if (!value.IsObject())
            Refuse(value, "an object");
        JsonObject members;
        for (const auto& [name, member] : value.members)
            members.insert_or_assign(name, member);
        return members;
    };
    return reader;
}

// Passes the value through as a copy, whatever its kind; null stays a JSON null and nothing is
// refused.
const JsonTypeInfo<Core::JsonValue>& Element() {
    static const JsonTypeInfo<Core::JsonValue> reader = [](const Core::JsonValue& value) { return value; };
    return reader;
}

} // namespace Velmora::Search::SearchFieldJsonContext
