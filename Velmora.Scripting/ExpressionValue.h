#pragma once

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Time.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Velmora::Scripting {

/// A date and time of day without a time zone, as print variables carry them.
using DateTime = std::chrono::local_time<std::chrono::microseconds>;

/// 0001-01-01 00:00:00: the value a date field holds before anything was entered.
inline constexpr DateTime ZeroDateTime{std::chrono::local_days{std::chrono::year{1} / 1 / 1}};

using Bytes = std::vector<std::uint8_t>;

/// One value of the expression language; std::monostate is the absent value (null).
using ExpressionValue =
    std::variant<std::monostate, bool, std::int64_t, Core::Dezimal, double, std::string, DateTime, Bytes>;

inline bool IsAbsent(const ExpressionValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

std::chrono::year_month_day DatePart(DateTime value);
Core::TimeOfDay TimePart(DateTime value);

/// The value's ordinary text in de-DE: 12,50 for a decimal, True, 08.12.2026 00:00:00; an absent value
/// gives an empty text. Bytes have no text form and raise an ExpressionException.
std::string ValueText(const ExpressionValue& value);

/// A number as a German reader writes it: optional sign, digits with "." grouping thousands, "," before
/// the fraction ("-1.234,5"), white space around it allowed; nothing for any other text.
std::optional<Core::Dezimal> ReadGermanNumber(std::string_view text);

} // namespace Velmora::Scripting
