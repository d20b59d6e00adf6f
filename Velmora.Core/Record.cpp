#include "Record.h"

#include <cstdio>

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
    return LocalDateTimeText(LocalDateTime{instant.time_since_epoch()}) + "Z";
}

std::string LocalDateTimeText(LocalDateTime reading) {
    const auto day = std::chrono::floor<std::chrono::days>(reading);
    const auto sinceMidnight = reading - day;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceMidnight);
    std::string text = DateText(std::chrono::year_month_day(day)) + "T" + TimeText(TimeOfDay(seconds));
    // Seven fraction digits (100 ns), trailing zeros dropped.
    auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(sinceMidnight - seconds).count() * 10;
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

} // namespace Velmora::Core::Json
