/*
 * Converts the single JSON values, such as texts, numbers and times, and words the errors for all
 * of them. Numbers are read from their original text and not through a double, so large integers
 * and decimals keep their digits. A value that does not fit ends in a Failure with an empty path,
 * which the callers in the header fill in on the way out. Writers append directly to the output,
 * so after a failure it holds an unfinished piece and has to be discarded.
 */
#include "ContractsJsonCodec.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace KAVIRON::Wiki::Contracts::JsonCodec {
namespace {

// Describes the value found for an error message. A flag is named by its value, so the message
// reads "expected a string, found true".
std::string_view KindName(const JsonValue& json) {
    switch (json.kind) {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::Bool:
        return json.boolean ? "true" : "false";
    case JsonValue::Kind::Number:
        return "a number";
    case JsonValue::Kind::String:
        return "a string";
    case JsonValue::Kind::Array:
        return "an array";
    case JsonValue::Kind::Object:
        return "an object";
    }
    return "a value";
}

// Compares ASCII ranges directly, independent of the locale. A name with an umlaut is therefore
// not plain and gets the quoted form in a path.
bool IsPlainName(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

template <typename I> I ReadInteger(const JsonValue& json, std::string_view kind) {
    if (!json.IsNumber())
        FailExpected(kind, json);
    const std::string& text = json.text;
    if (text.find_first_of(".eE") != std::string::npos)
        Fail("expected " + std::string(kind) + ", found a number with a fraction or an exponent: " + text);
    I value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end is compared too, because from_chars stops quietly at the first character it cannot
    // use.
    if (error != std::errc() || end != text.data() + text.size())
        Fail("the number " + text + " is out of the range of " + std::string(kind));
    return value;
}

// from_chars reports both overflow and underflow as out of range. The power of ten of the first
// significant digit tells them apart: an underflow (below 1E-300) rounds to zero, an overflow fails.
bool BelowOne(std::string_view text) {
    // Expects the text of a valid JSON number: it must not be empty, and a digit has to follow the
    // exponent sign.
    std::size_t i = text.front() == '-' ? 1 : 0;
    long long power = -1;
    bool seenPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            seenPoint = true;
            continue;
        }
        if (text[i] != '0')
            break;
        // Each zero after the point moves the first significant digit one place down. For
        // 0.00012e-320 the power goes from -1 to -4, and with the exponent it is -324, so the
        // number is below one.
        if (seenPoint)
            --power;
    }
    long long integerDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && !seenPoint; ++i)
        ++integerDigits;
    // Digits before the point decide instead if there are any: 12e400 has two, which gives power 1
    // and a sum of 401, so it is an overflow.
    if (integerDigits > 0)
        power = integerDigits - 1;
    long long exponent = 0;
    if (const auto e = text.find_first_of("eE"); e != std::string_view::npos) {
        std::size_t j = e + 1;
        const bool negative = text[j] == '-';
        if (text[j] == '+' || text[j] == '-')
            ++j;
        // The cap keeps an exponent of any length from overflowing the counter, while its sign
        // still decides the result.
        for (; j < text.size(); ++j)
            exponent = std::min(exponent * 10 + (text[j] - '0'), 1'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    return power + exponent < 0;
}

} // namespace

void Fail(std::string description) {
    // Failure does not derive from std::exception, so a handler for that type does not catch it.
    throw Failure{std::move(description), {}};
}

void FailExpected(std::string_view expected, const JsonValue& found) {
    Fail("expected " + std::string(expected) + ", found " + std::string(KindName(found)));
}

std::string PathStep(std::string_view name) {
    if (IsPlainName(name))
        return "." + std::string(name);
    // Quotes and backslashes are escaped so that the end of the name stays clear: it's becomes
    // ['it\'s'].
    std::string step = "['";
    for (const char c : name) {
        if (c == '\'' || c == '\\')
            step += '\\';
        step += c;
    }
    return step + "']";
}

std::string PathStep(std::size_t index) {
    return "[" + std::to_string(index) + "]";
}

// Prepares the name with its quotes and colon, so Code becomes "Code": and can be appended as it
// is.
std::string EncodedName(std::string_view name) {
    std::string encoded = "\"";
    Velmora::Core::AppendJsonEscaped(encoded, name);
    return encoded + "\":";
}

void WriteText(std::string& out, std::string_view text) {
    out += '"';
    try {
        Velmora::Core::AppendJsonEscaped(out, text);
    } catch (const Velmora::Core::JsonWriteError&) {
        Fail("the text is not valid UTF-8 (an unpaired surrogate or a broken sequence)");
    }
    out += '"';
}

void WriteInteger(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
    // of room and its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void WriteDouble(std::string& out, double value) {
    if (!std::isfinite(value))
        Fail("NaN and the infinities cannot be written as JSON numbers");
    Velmora::Core::AppendJsonDouble(out, value);
}

void WriteDecimal(std::string& out, const Velmora::Core::Dezimal& value) {
    out += value.ToString();
}

// A time is no free text: its form holds only digits, "-", ":", "T", ".", "Z" and the offset's sign,
// which is written as it is.
void WriteTime(std::string& out, const DateTime& value) {
    out += '"';
    out += value.ToText();
    out += '"';
}

// Converts nothing: a number or null fails here. Null is accepted only where ReadValue handles it
// before calling.
std::string ReadText(const JsonValue& json) {
    if (!json.IsString())
        FailExpected("a string", json);
    return json.text;
}

bool ReadFlag(const JsonValue& json) {
    if (!json.IsBool())
        FailExpected("true or false", json);
    return json.boolean;
}

std::int32_t ReadInt32(const JsonValue& json) {
    return ReadInteger<std::int32_t>(json, "a 32-bit integer");
}

std::int64_t ReadInt64(const JsonValue& json) {
    return ReadInteger<std::int64_t>(json, "a 64-bit integer");
}

double ReadDouble(const JsonValue& json) {
    if (!json.IsNumber())
        FailExpected("a number", json);
    const std::string& text = json.text;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A tiny number becomes zero and keeps its sign: -1e-400 gives -0.0, while 1e400 goes on to
    // the failure below.
    if (error == std::errc::result_out_of_range && BelowOne(text))
        return text.front() == '-' ? -0.0 : 0.0;
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        Fail("the number " + text + " is out of the range of a double");
    return value;
}

Velmora::Core::Dezimal ReadDecimal(const JsonValue& json) {
    if (!json.IsNumber())
        FailExpected("a decimal number", json);
    try {
        // Parses the original text, so 0.1 is not first rounded to the nearest double.
        return Velmora::Core::Dezimal::Parse(json.text);
    } catch (const Velmora::Core::DezimalFehler&) {
        Fail("the number " + json.text + " is out of the range of a decimal");
    }
}

DateTime ReadTime(const JsonValue& json) {
    if (!json.IsString())
        FailExpected("a date and time string", json);
    // A bad time shows as an empty result and not as an exception, hence the check.
    const auto time = DateTime::Parse(json.text);
    if (!time)
        Fail("\"" + json.text +
             "\" is not a date and time in the form yyyy-MM-ddTHH:mm:ss.fffffff with Z or an offset");
    return *time;
}

} // namespace KAVIRON::Wiki::Contracts::JsonCodec
