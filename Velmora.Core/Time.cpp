/*
 * Reads the system clock, as a UTC instant in microseconds and as local wall time in whole
 * seconds.
 */
#include "Time.h"

#include <ctime>

namespace Velmora::Core {

Instant UtcNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::chrono::local_seconds LocalNow() {
    const std::time_t jetzt = std::time(nullptr);
    std::tm lokal{};
    localtime_r(&jetzt, &lokal);
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
    const local_days tag{year(lokal.tm_year + 1900) / month(static_cast<unsigned>(lokal.tm_mon + 1)) /
                         day(static_cast<unsigned>(lokal.tm_mday))};
    return tag + hours(lokal.tm_hour) + minutes(lokal.tm_min) + seconds(lokal.tm_sec);
}

} // namespace Velmora::Core
