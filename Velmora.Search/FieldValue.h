#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Velmora::Search {

/// A JSON value given as its text; stored unchanged in the document.
struct RawJson {
    std::string Text;
    bool operator==(const RawJson&) const = default;
};

/// The value of one document field: nothing, a boolean, a number, a text, a list of texts or a JSON
/// value. Every kind has a JSON form in the stored document and a text form for the index.
class FieldValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, float, std::string,
                                 std::vector<std::string>, RawJson>;

    FieldValue() = default;
    FieldValue(std::nullptr_t) {}
    FieldValue(bool value) : value_(value) {}
    template <std::signed_integral I>
        requires(!std::same_as<I, bool>)
    FieldValue(I value) : value_(static_cast<std::int64_t>(value)) {}
    FieldValue(std::uint8_t value) : value_(static_cast<std::int64_t>(value)) {}
    FieldValue(std::uint16_t value) : value_(static_cast<std::int64_t>(value)) {}
    FieldValue(std::uint32_t value) : value_(static_cast<std::int64_t>(value)) {}
    FieldValue(double value) : value_(value) {}
    FieldValue(float value) : value_(value) {}
    FieldValue(std::string value) : value_(std::move(value)) {}
    FieldValue(std::string_view value) : value_(std::string(value)) {}
    FieldValue(const char* value) : value_(std::string(value)) {}
    FieldValue(std::vector<std::string> value) : value_(std::move(value)) {}
    FieldValue(RawJson value) : value_(std::move(value)) {}

    const Storage& Value() const { return value_; }
    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

    bool operator==(const FieldValue&) const = default;

private:
    Storage value_;
};

} // namespace Velmora::Search
