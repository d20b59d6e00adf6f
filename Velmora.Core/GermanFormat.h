#pragma once

#include "Dezimal.h"
#include "Time.h"

#include <chrono>
#include <cstdint>
#include <string>

// Numbers, amounts and dates as German readers expect them (de-DE), fixed whatever the locale of the
// machine: decimal comma, no thousands grouping, "dd.MM.yyyy".
namespace Velmora::Core::GermanFormat {

/// "0.##": at most two decimals, rounded half away from zero, trailing zeros dropped; 12,5 and 3.
std::string Amount(const Dezimal& value);

/// The decimal with its own scale and a decimal comma: 1,50.
std::string Decimal(const Dezimal& value);

/// Shortest round-trip form with a decimal comma: 0,1; 12,5; 1E+20.
std::string Double(double value);

/// The same for single precision: 12,3.
std::string Float(float value);

/// "dd.MM.yyyy".
std::string Date(std::chrono::year_month_day date);

/// "d. MMMM yyyy" with the German month name: 5. März 2025.
std::string LongDate(std::chrono::year_month_day date);

/// "dddd, d. MMMM yyyy" with the German weekday and month names: Mittwoch, 5. März 2025.
std::string WeekdayLongDate(std::chrono::year_month_day date);

/// "HH:mm".
std::string ShortTime(TimeOfDay time);

/// "dd.MM.yyyy HH:mm:ss".
std::string DateTime(std::chrono::year_month_day date, TimeOfDay time);

/// "dd.MM.yyyy HH:mm:ss +00:00": an instant shown in UTC with its offset.
std::string Instant(Velmora::Core::Instant instant);

/// "dd.MM.yyyy HH:mm:ss": a reading without a time zone.
std::string LocalDateTime(Velmora::Core::LocalDateTime reading);

} // namespace Velmora::Core::GermanFormat
