/*
 * Builds German text for numbers, dates and times from fixed patterns and name tables, without
 * consulting a locale. Numbers are formatted elsewhere and at most get their point exchanged for a
 * comma. The date functions build on each other: Instant and LocalDateTime split a time point into
 * day and time of day and hand both to DateTime, which joins Date, ShortTime and the seconds.
 */
#include "GermanFormat.h"

#include "JsonWriter.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace Velmora::Core::GermanFormat {
namespace {

std::string WithComma(std::string text) {
    // Text without a point, such as 3 or 1E+20, passes unchanged.
    if (const auto p = text.find('.'); p != std::string::npos)
        text[p] = ',';
    return text;
}

} // namespace

std::string Amount(const Dezimal& value) {
    return value.Format(2, ',');
}

std::string Decimal(const Dezimal& value) {
    return WithComma(value.ToString());
}

std::string Double(double value) {
    std::string text;
    AppendJsonDouble(text, value);
    return WithComma(text);
}

std::string Float(float value) {
    std::string text;
    AppendJsonFloat(text, value);
    return WithComma(text);
}

std::string Date(std::chrono::year_month_day date) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return buffer;
}

std::string LongDate(std::chrono::year_month_day date) {
    static constexpr std::array<std::string_view, 12> months{"Januar",    "Februar", "März",     "April",
                                                             "Mai",       "Juni",    "Juli",     "August",
                                                             "September", "Oktober", "November", "Dezember"};
    const auto month = static_cast<unsigned>(date.month());
    // A year_month_day can hold a month outside 1 to 12; the check keeps the index within the
    // table and shows "?" instead, as in "5. ? 2025".
    const std::string_view name = month >= 1 && month <= 12 ? months[month - 1] : std::string_view("?");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %04d", static_cast<int>(date.year()));
    return std::to_string(static_cast<unsigned>(date.day())) + ". " + std::string(name) + buffer;
}

std::string WeekdayLongDate(std::chrono::year_month_day date) {
    static constexpr std::array<std::string_view, 7> weekdays{"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                              "Donnerstag", "Freitag", "Samstag"};
    // c_encoding counts from Sunday as 0, so the table must begin with Sonntag. 5 March 2025 gives
    // 3, Mittwoch.
    const std::chrono::weekday weekday{std::chrono::sys_days(date)};
    return std::string(weekdays[weekday.c_encoding()]) + ", " + LongDate(date);
}

std::string ShortTime(TimeOfDay time) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", time.Hours(), time.Minutes());
    return buffer;
}

std::string DateTime(std::chrono::year_month_day date, TimeOfDay time) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, ":%02d", time.Seconds());
    return Date(date) + " " + ShortTime(time) + buffer;
}

std::string Instant(Velmora::Core::Instant instant) {
    // Rounding down, not towards zero, keeps the time of day non-negative before 1970: one second
    // before the epoch is day -1 with 86399 seconds left, shown as 31.12.1969 23:59:59 +00:00.
    const auto day = std::chrono::floor<std::chrono::days>(instant);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant - day);
    return DateTime(std::chrono::year_month_day(day), TimeOfDay(seconds)) + " +00:00";
}

std::string LocalDateTime(Velmora::Core::LocalDateTime reading) {
    const auto day = std::chrono::floor<std::chrono::days>(reading);
    // Fractions of a second are cut off, never rounded up, so 23:59:59.9 stays on its day.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(reading - day);
    return DateTime(std::chrono::year_month_day(day), TimeOfDay(seconds));
}

} // namespace Velmora::Core::GermanFormat
