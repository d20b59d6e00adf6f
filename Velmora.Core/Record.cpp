/*
 * Renders dates, times of day, points in time and durations as text with zero-padded fields.
 * InstantText relies on LocalDateTimeText, which splits its reading into day, whole seconds and
 * fraction and has DateText and TimeText write the first two. TimeSpanText works alone, on plain
 * integer arithmetic.
 */
#include "Record.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Velmora::Core::Json {

std::string DateText(std::chrono::year_month_day date) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

std::string TimeText(TimeOfDay time) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.Hours(), time.Minutes(), time.Seconds());
    return buffer;
}

std::string InstantText(Instant instant) {
    // The count since the epoch is taken over with no time zone applied; the Z marks the result as
    // UTC.
    return LocalDateTimeText(LocalDateTime{instant.time_since_epoch()}) + "Z";
}

std::string LocalDateTimeText(LocalDateTime reading) {
    // floor rounds towards the past, so the time since midnight is not negative even before the
    // epoch.
    const auto day = std::chrono::floor<std::chrono::days>(reading);
    const auto sinceMidnight = reading - day;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceMidnight);
    std::string text = DateText(std::chrono::year_month_day(day)) + "T" + TimeText(TimeOfDay(seconds));
    // Seven fraction digits (100 ns), trailing zeros dropped.
    auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(sinceMidnight - seconds).count() * 10;
    // 250 ms are 2500000 ticks, printed as .2500000 and trimmed to .25. As ticks is not zero, a
    // digit remains and the trimming stops before the point.
    if (ticks != 0) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(ticks));
        std::string fraction = buffer;
        while (fraction.back() == '0')
            fraction.pop_back();
        text += fraction;
    }
    return text;
}

std::string TimeSpanText(std::chrono::milliseconds span) {
    std::string text = span.count() < 0 ? "-" : "";
    // Counted as a positive number of milliseconds; the lowest value has no positive counterpart.
    auto rest = span.count() < 0 ? 0 - static_cast<std::uint64_t>(span.count())
                                 : static_cast<std::uint64_t>(span.count());
    // Splits off the units from the smallest up: 90061001 ms give 1.01:01:01.001, one day and one
    // of each smaller unit.
    const auto fraction = rest % 1000;
    rest /= 1000;
    const auto seconds = rest % 60;
    rest /= 60;
    const auto minutes = rest % 60;
    rest /= 60;
    const auto hours = rest % 24;
    const auto days = rest / 24;
    char buffer[64];
    if (days > 0)
        text += std::to_string(days) + ".";
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", static_cast<unsigned>(hours),
                  static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    text += buffer;
    // Unlike the fraction of a date and time, this one keeps its three digits: half a second is
    // .500.
    if (fraction > 0) {
        std::snprintf(buffer, sizeof buffer, ".%03u", static_cast<unsigned>(fraction));
        text += buffer;
    }
    return text;
}

} // namespace Velmora::Core::Json
