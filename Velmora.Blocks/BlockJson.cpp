/*
 * Reads and writes the single values of block JSON: text, truth values, numbers, GUIDs, bytes and
 * map keys. The templates for lists, maps and records reach these functions by overload resolution
 * on the member's type. Each Read checks the form before it assigns, so a failure leaves the
 * target as it was and leaves through Fail as a BlockReadError.
 */
#include "BlockJson.h"

#include "NumberText.h"

#include <Velmora.Core/Base64.h>
#include <limits>

namespace Velmora::Blocks::BlockJson {
namespace {

// A JSON number as written, or a JSON string that holds one.
std::optional<std::int64_t> Integer(const JsonValue& value) {
    if (value.IsNumber())
        return NumberText::IntegerFromJsonNumber(value.text);
    if (value.IsString())
        return NumberText::IntegerFromText(value.text);
    return std::nullopt;
}

} // namespace

// Never returns, which is why callers may dereference their optional right after the check.
void Fail(std::string problem) {
    throw BlockReadError(std::move(problem));
}

void Read(const JsonValue& value, std::string& out) {
    if (!value.IsString())
        Fail("Der Wert ist kein JSON-Text");
    out = value.text;
}

void Read(const JsonValue& value, bool& out) {
    if (!value.IsBool())
        Fail("Der Wert ist weder true noch false");
    out = value.boolean;
}

void Read(const JsonValue& value, std::int32_t& out) {
    const auto number = Integer(value);
    // Tested in 64 bits before the cast: 2147483648 is a valid integer here but one too large for
    // the target, and would otherwise change its value.
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        Fail("Der Wert ist keine ganze Zahl im 32-Bit-Bereich");
    out = static_cast<std::int32_t>(*number);
}

void Read(const JsonValue& value, std::int64_t& out) {
    const auto number = Integer(value);
    if (!number)
        Fail("Der Wert ist keine ganze Zahl im 64-Bit-Bereich");
    out = *number;
}

void Read(const JsonValue& value, double& out) {
    std::optional<double> number;
    if (value.IsNumber() || (value.IsString() && NumberText::IsDecimalText(value.text)))
        number = NumberText::ToDouble(value.text);
    if (!number)
        Fail("Der Wert ist keine endliche Gleitkommazahl");
    out = *number;
}

void Read(const JsonValue& value, Core::Dezimal& out) {
    if (value.IsNumber() || (value.IsString() && NumberText::IsDecimalText(value.text))) {
        // The error is translated because ReadWithin catches only BlockReadError, to which it adds
        // the path of the member.
        try {
            out = Core::Dezimal::Parse(value.text);
            return;
        } catch (const Core::DezimalFehler&) {
            Fail("Der Wert passt nicht in eine Dezimalzahl");
        }
    }
    Fail("Der Wert ist keine Dezimalzahl");
}

void Read(const JsonValue& value, Guid& out) {
    const auto guid = value.IsString() ? Guid::Parse(value.text) : std::nullopt;
    if (!guid)
        Fail("Der Wert ist keine GUID aus 32 Hexadezimalziffern in der Form 8-4-4-4-12");
    out = *guid;
}

// As a non-template this wins over the list template, so bytes are read from one string and not
// from an array of numbers.
void Read(const JsonValue& value, std::vector<std::uint8_t>& out) {
    auto bytes = value.IsString() ? Core::Base64::Decode(value.text) : std::nullopt;
    if (!bytes)
        Fail("Der Wert ist kein Base64-Text");
    out = std::move(*bytes);
}

void ReadKey(std::string_view name, std::string& key) {
    key = name;
}

void ReadKey(std::string_view name, Guid& key) {
    const auto guid = Guid::Parse(name);
    if (!guid)
        Fail("Der Name ist keine GUID aus 32 Hexadezimalziffern in der Form 8-4-4-4-12");
    key = *guid;
}

std::string KeyText(const std::string& key) {
    return key;
}
std::string KeyText(const Guid& key) {
    return key.ToString();
}

// A bare char pointer would choose the bool overload instead, since pointer to bool is a standard
// conversion; pass a string or a view.
void Write(JsonWriter& writer, std::string_view value) {
    writer.String(value);
}
void Write(JsonWriter& writer, bool value) {
    writer.Bool(value);
}
void Write(JsonWriter& writer, std::int32_t value) {
    writer.Int(value);
}
void Write(JsonWriter& writer, std::int64_t value) {
    writer.Int(value);
}
void Write(JsonWriter& writer, double value) {
    writer.Double(value);
}
void Write(JsonWriter& writer, const Core::Dezimal& value) {
    writer.Decimal(value);
}
void Write(JsonWriter& writer, const Guid& value) {
    writer.String(value.ToString());
}
// Preferred to the list template, matching the Read for bytes.
void Write(JsonWriter& writer, const std::vector<std::uint8_t>& value) {
    writer.String(Core::Base64::Encode(value));
}

} // namespace Velmora::Blocks::BlockJson
