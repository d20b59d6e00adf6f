/*
 * Turns field values and id lists into JSON text by appending to one string. StoredFields walks
 * the name and value pairs and sends each value through a visitor that picks the JSON form by the
 * type held. Names and texts share one quoting routine. A value that JSON cannot carry ends the
 * call with an ArgumentError, and the partly built text is dropped with it.
 */
#include "Velmora.Search/SearchJson.h"

#include "Velmora.Core/JsonReader.h"
#include "Velmora.Core/JsonWriter.h"
#include "Velmora.Core/Text.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Search::SearchJson {

namespace {

// The check comes before the opening quote, so bad text leaves the output untouched. Field names
// pass through here too, so an invalid name is also reported under "value".
void AppendString(std::string& out, std::string_view text) {
    if (!Core::Text::IsValidUtf8(text))
        throw ArgumentError("The text is not valid UTF-8.", "value");
    out += '"';
    Core::AppendJsonEscapedSparingly(out, text);
    out += '"';
}

void AppendValue(std::string& out, const FieldValue& value) {
    struct Visitor {
        std::string& out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(bool v) const { out += v ? "true" : "false"; }
        void operator()(std::int64_t v) const { out += std::to_string(v); }
        void operator()(double v) const {
            if (!std::isfinite(v))
                throw ArgumentError("NaN and infinite numbers cannot be written as JSON.", "value");
            Core::AppendJsonDouble(out, v);
        }
        // A float has its own overload because widening it would show digits that it never had:
        // 0.1f as a double is 0.10000000149011612.
        void operator()(float v) const {
            if (!std::isfinite(v))
                throw ArgumentError("NaN and infinite numbers cannot be written as JSON.", "value");
            Core::AppendJsonFloat(out, v);
        }
        void operator()(const std::string& v) const { AppendString(out, v); }
        void operator()(const std::vector<std::string>& v) const {
            out += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0)
                    out += ',';
                AppendString(out, v[i]);
            }
            out += ']';
        }
        // The text is parsed before anything is appended, and the parser's error is rethrown as
        // ArgumentError so that callers meet one error type for bad values.
        void operator()(const RawJson& v) const {
            try {
                const auto parsed = Core::ReadJson(v.Text);
                out += parsed.Source(v.Text);
            } catch (const Core::JsonReadError& error) {
                throw ArgumentError(std::string("The JSON value does not parse: ") + error.what(), "value");
            }
        }
    };
    std::visit(Visitor{out}, value.Value());
}

} // namespace

std::string StoredFields(const std::vector<std::pair<std::string, FieldValue>>& values,
                         std::span<const std::string> leftOut) {
    std::string out = "{";
    for (const auto& [name, value] : values) {
        if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end())
            continue;
        // Tests what has been written instead of the loop position, because leading entries may be
        // left out: with a=1 left out and b=true the result is {"b":true}, without a stray comma.
        if (out.size() > 1)
            out += ',';
        AppendString(out, name);
        out += ':';
        AppendValue(out, value);
    }
    out += '}';
    return out;
}

std::string IdList(std::span<const std::int64_t> ids) {
    std::string out;
    // Two brackets and an estimate of eight bytes an id, enough for seven digits and a comma;
    // longer ids merely make the string grow.
    out.reserve(2 + ids.size() * 8);
    out += '[';
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(ids[i]);
    }
    out += ']';
    return out;
}

} // namespace Velmora::Search::SearchJson
