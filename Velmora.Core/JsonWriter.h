#pragma once

#include "Dezimal.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Core {

class JsonWriteError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Appends `text` (UTF-8) as the inside of a JSON string with the program's escaping: control
/// characters, DEL, every character outside ASCII and each of " & ' + < > ` as \uXXXX with upper-case
/// hex (two escapes for a character beyond U+FFFF), backslash and \b \t \n \f \r in their short
/// forms. The output is pure ASCII. Throws JsonWriteError on invalid UTF-8.
void AppendJsonEscaped(std::string& out, std::string_view text);

/// The sparing escaping of texts that stay readable (the search index's stored fields): every assigned
/// character of the Basic Multilingual Plane stays as it is, letters of every script and & ' + < > `
/// included; the quotation mark and the backslash get their short forms, and so do \b \t \n \f \r;
/// other control characters (C0, DEL, C1) and unassigned code points become \uXXXX with upper-case hex,
/// a character beyond U+FFFF the two escapes of its surrogate pair. Throws JsonWriteError on invalid
/// UTF-8.
void AppendJsonEscapedSparingly(std::string& out, std::string_view text);

/// Appends a double in its shortest round-trip form, switching to exponent notation the way the
/// program's files always had it: 0.1, 10, 1E+20, 1E-05. Throws JsonWriteError on NaN or infinity.
void AppendJsonDouble(std::string& out, double value);

/// The same for single precision: the shortest text that reads back to the same float (12.3f gives 12.3).
void AppendJsonFloat(std::string& out, float value);

/// Streaming writer for the one JSON dialect every file of the program uses. Compact, or indented by
/// two spaces per level with CR LF line ends (name and value then separated by ": ").
class JsonWriter {
public:
    enum class Layout { Compact, Indented };

    explicit JsonWriter(Layout layout = Layout::Compact) : layout_(layout) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Name(std::string_view name);

    JsonWriter& String(std::string_view value);
    JsonWriter& Null();
    JsonWriter& Bool(bool value);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& UInt(std::uint64_t value);
    JsonWriter& Double(double value);
    JsonWriter& Float(float value);
    /// A decimal with its own scale, never in exponent notation: 1.50 stays 1.50.
    JsonWriter& Decimal(const Dezimal& value);
    /// A number passed through in the notation it was read in (1.50, -2E+3, 1e400 stay as they are).
    /// Throws JsonWriteError when the text is no JSON number.
    JsonWriter& Number(std::string_view jsonNumber);

    /// The text written so far; the writer stays usable.
    const std::string& Text() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    struct Level {
        bool isObject;
        bool empty = true;
    };

    void BeforeValue();
    void BeginContainer(char open, bool isObject);
    void EndContainer(char close, bool isObject);
    void NewLine();

    Layout layout_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterName_ = false;
};

} // namespace Velmora::Core
