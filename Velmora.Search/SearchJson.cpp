#include "Velmora.Search/SearchJson.h"

#include "Velmora.Core/JsonReader.h"
#include "Velmora.Core/JsonWriter.h"
#include "Velmora.Core/Text.h"
#include "Velmora.Search/UsageErrors.h"

#include <cmath>

namespace Velmora::Search::SearchJson {

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

void AppendUnit(std::string& out, unsigned unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += Hex[(unit >> shift) & 0xF];
}

void AppendString(std::string& out, std::string_view text) {
    if (!Core::Text::IsValidUtf8(text))
        throw ArgumentError("The text is not valid UTF-8.", "value");
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++i;
        } else if (byte < 0x20) {
            switch (byte) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                AppendUnit(out, byte);
            }
            ++i;
        } else if (byte >= 0xF0) {
            // Four bytes: a character beyond the BMP, written as its surrogate pair.
            const char32_t c = ((byte & 0x07u) << 18) |
                               ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                               ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                               (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            const char32_t v = c - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
            i += 4;
        } else {
            out += static_cast<char>(byte);
            ++i;
        }
    }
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

std::string StoredFields(const std::vector<std::pair<std::string, FieldValue>>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendString(out, values[i].first);
        out += ':';
        AppendValue(out, values[i].second);
    }
    out += '}';
    return out;
}

std::string IdList(std::span<const std::int64_t> ids) {
    std::string out;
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
