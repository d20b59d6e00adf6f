/*
 * Builds JSON text in one string and refuses calls that would break its structure. Value methods
 * pass through BeforeValue, which writes the comma and line break that are due, and then append
 * their own text. For object members Name does this work and sets a flag, so that the value after
 * it skips the separators. A stack of open containers tells what is due and whether a call fits.
 * Strings go through one escaping loop with two policies, and floating-point numbers are converted
 * to their shortest digits and then laid out.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Core {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendUnitEscape(std::string& out, std::uint32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += HexDigits[(unit >> shift) & 0xF];
}

// Sees only what the switch in AppendEscaped leaves over; the backslash and the controls with
// short forms are written by then.
bool NeedsUnitEscape(UChar32 c) {
    switch (c) {
    case '"':
    case '&':
    case '\'':
    case '+':
    case '<':
    case '>':
    case '`':
        return true;
    default:
        return c < 0x20 || c >= 0x7F;
    }
}

// Controls are escaped whatever their block; what the Unicode version of the ICU build does not know
// yet is escaped too, so that no reader has to guess at it.
bool NeedsSparingUnitEscape(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c > 0xFFFF || u_charType(c) == U_UNASSIGNED;
}

// In the switch, `continue` means the character is written and `break` means the policy chosen by
// the template argument decides about it.
template <bool Sparingly> void AppendEscaped(std::string& out, std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const auto start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past the whole sequence and makes c negative when it is ill-formed.
        // `start` keeps the beginning, so an unescaped character is copied as its original bytes.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            throw JsonWriteError("Text ist kein gültiges UTF-8");
        switch (c) {
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '"':
            if constexpr (Sparingly) {
                out += "\\\"";
                continue;
            }
            break;
        default:
            break;
        }
        if (!(Sparingly ? NeedsSparingUnitEscape(c) : NeedsUnitEscape(c))) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else if (c > 0xFFFF) {
            AppendUnitEscape(out, U16_LEAD(c));
            AppendUnitEscape(out, U16_TRAIL(c));
        } else {
            AppendUnitEscape(out, static_cast<std::uint32_t>(c));
        }
    }
}

} // namespace

void AppendJsonEscaped(std::string& out, std::string_view text) {
    AppendEscaped<false>(out, text);
}

void AppendJsonEscapedSparingly(std::string& out, std::string_view text) {
    AppendEscaped<true>(out, text);
}

namespace {

// Lays out shortest round-trip digits (as std::to_chars gives them in scientific form): plain notation
// for decimal exponents from -4 to 14, otherwise d.dddE+XX with at least two exponent digits.
void AppendShortest(std::string& out, std::string_view sci) {
    // The sign is set aside so that the digits can be laid out without regard to it.
    const bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    const auto ePos = sci.find('e');
    std::string digits;
    // Without the point, the digits stand for d.ddd times ten to the exponent: 12.3 arrives as
    // 1.23e+01 and becomes "123" with exponent 1.
    for (const char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars reads a minus sign but rejects a plus, so the plus is stepped over.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);

    if (negative)
        out += '-';
    // Comes after the sign, so negative zero is written as -0.
    if (digits == "0") {
        out += '0';
        return;
    }
    // 1e14 is still written as 100000000000000 and 1e15 as 1E+15; 0.0001 stays plain and 0.00001
    // becomes 1E-05.
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
        return;
    }
    // 1.5e-03 has digits "15" and exponent -3, so two zeros follow the point: 0.0015.
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    // The number of digits before the point. With exponent 1 it is 2: "123" is split into 12.3,
    // and "1" is filled up to 10.
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out += '.';
        out.append(digits, intDigits);
    }
}

// A template so that a float is converted as a float. Widened to double, 12.3f would need the
// digits 12.300000190734863 to read back.
template <typename F> void AppendFloating(std::string& out, F value) {
    if (!std::isfinite(value))
        throw JsonWriteError("NaN und Unendlich lassen sich nicht als JSON schreiben");
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // the conversion fits. to_chars writes no terminator; the length comes from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    AppendShortest(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// The number grammar of RFC 8259: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const auto from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Catches leftovers: "012" stops after its zero and fails here. Empty text has already failed
    // for want of a digit.
    return i == text.size();
}

} // namespace

void AppendJsonDouble(std::string& out, double value) {
    AppendFloating(out, value);
}

void AppendJsonFloat(std::string& out, float value) {
    AppendFloating(out, value);
}

// The indent follows the number of levels open at the time of the call, so pushing or popping
// before or after it matters.
void JsonWriter::NewLine() {
    out_ += "\r\n";
    out_.append(levels_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
    // Name has already written the separators for this value; only the flag is left to clear.
    if (afterName_) {
        afterName_ = false;
        return;
    }
    if (levels_.empty())
        return;
    auto& level = levels_.back();
    // Within an object, a value is accepted only through the flag handled above.
    if (level.isObject)
        throw JsonWriteError("Wert ohne Namen in einem JSON-Objekt");
    if (!level.empty)
        out_ += ',';
    level.empty = false;
    if (layout_ == Layout::Indented)
        NewLine();
}

// The container is itself a value of the level around it, so BeforeValue must run before the new
// level is pushed.
void JsonWriter::BeginContainer(char open, bool isObject) {
    BeforeValue();
    out_ += open;
    levels_.push_back({isObject});
}

void JsonWriter::EndContainer(char close, bool isObject) {
    // Refuses three things: nothing open, a container of the other kind, and a name still waiting
    // for its value.
    if (levels_.empty() || levels_.back().isObject != isObject || afterName_)
        throw JsonWriteError("JSON-Verschachtelung falsch geschlossen");
    // Read before the pop discards it. Popping before NewLine lines the closing bracket up with
    // the line that opened it; an empty container closes directly as {} or [].
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (layout_ == Layout::Indented && !empty)
        NewLine();
    out_ += close;
}

JsonWriter& JsonWriter::BeginObject() {
    BeginContainer('{', true);
    return *this;
}
JsonWriter& JsonWriter::EndObject() {
    EndContainer('}', true);
    return *this;
}
JsonWriter& JsonWriter::BeginArray() {
    BeginContainer('[', false);
    return *this;
}
JsonWriter& JsonWriter::EndArray() {
    EndContainer(']', false);
    return *this;
}

// Names are escaped like string values but not checked for duplicates.
JsonWriter& JsonWriter::Name(std::string_view name) {
    if (levels_.empty() || !levels_.back().isObject || afterName_)
        throw JsonWriteError("Name außerhalb eines JSON-Objekts");
    auto& level = levels_.back();
    if (!level.empty)
        out_ += ',';
    level.empty = false;
    if (layout_ == Layout::Indented)
        NewLine();
    out_ += '"';
    AppendJsonEscaped(out_, name);
    out_ += layout_ == Layout::Indented ? "\": " : "\":";
    afterName_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    out_ += '"';
    AppendJsonEscaped(out_, value);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::UInt(std::uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

// NaN and infinity throw after BeforeValue has run, so a separator already written stays in the
// text.
JsonWriter& JsonWriter::Double(double value) {
    BeforeValue();
    AppendJsonDouble(out_, value);
    return *this;
}

JsonWriter& JsonWriter::Float(float value) {
    BeforeValue();
    AppendJsonFloat(out_, value);
    return *this;
}

JsonWriter& JsonWriter::Decimal(const Dezimal& value) {
    BeforeValue();
    // Appended without a check, so ToString has to give a valid JSON number.
    out_ += value.ToString();
    return *this;
}

JsonWriter& JsonWriter::Number(std::string_view jsonNumber) {
    // Checked before BeforeValue, so a refused text leaves the writer as it was.
    if (!IsJsonNumber(jsonNumber))
        throw JsonWriteError("Keine JSON-Zahl: \"" + std::string(jsonNumber) + "\"");
    BeforeValue();
    out_ += jsonNumber;
    return *this;
}

} // namespace Velmora::Core
