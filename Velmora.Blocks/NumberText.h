#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The number texts block JSON accepts: JSON numbers as read (raw text), and numbers written inside JSON
// strings, which documents of older editors hold ("Order": "3").
namespace Velmora::Blocks::NumberText {

/// The value of a JSON number without fraction or exponent; none for 1.0, 1e2 or beyond 64 bits.
std::optional<std::int64_t> IntegerFromJsonNumber(std::string_view raw);

/// An optional sign and decimal digits, nothing around them ("+3", "-007"); none beyond 64 bits.
std::optional<std::int64_t> IntegerFromText(std::string_view text);

/// An optional sign, digits, an optional fraction and an optional exponent ("-2.50", "1E+3"), nothing
/// around them: the floating-point and decimal numbers a JSON string may hold. No named values.
bool IsDecimalText(std::string_view text);

/// The double of a JSON number or of a text that IsDecimalText accepts; none when it is too large
/// for a finite double (one too close to zero becomes zero).
std::optional<double> ToDouble(std::string_view text);

} // namespace Velmora::Blocks::NumberText
