#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace Velmora::Core {

/// A moment in UTC. Microseconds reach from year 1 to 9999, which stored dates need.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

/// A date and time of day as a clock on the wall reads it, without a time zone (a database's
/// "timestamp"), to the microsecond.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

/// The zero instant, 0001-01-01T00:00:00Z: what a record holds before it has a real time.
inline constexpr Instant ZeroInstant{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

/// Now, in UTC.
Instant UtcNow();

/// Now on the machine's wall clock (its time zone through the C library; GCC 12 has no zone database).
std::chrono::local_seconds LocalNow();

/// Time of day to the second. (std::chrono::hh_mm_ss cannot be compared, which records need.)
class TimeOfDay {
public:
    constexpr TimeOfDay() = default;
    constexpr TimeOfDay(int hours, int minutes, int seconds)
        : seconds_(static_cast<std::int32_t>((hours * 60 + minutes) * 60 + seconds)) {}
    constexpr explicit TimeOfDay(std::chrono::seconds sinceMidnight)
        : seconds_(static_cast<std::int32_t>(sinceMidnight.count() % 86400)) {}

    constexpr int Hours() const { return seconds_ / 3600; }
    constexpr int Minutes() const { return seconds_ / 60 % 60; }
    constexpr int Seconds() const { return seconds_ % 60; }
    constexpr std::chrono::seconds SinceMidnight() const { return std::chrono::seconds(seconds_); }

    constexpr auto operator<=>(const TimeOfDay&) const = default;

private:
    std::int32_t seconds_ = 0;
};

} // namespace Velmora::Core
